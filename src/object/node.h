#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/prefetch.h"
#include "host/math/rect.h"
#include "object/com.h"

namespace skiff {

class RGUICanvas;
class RGUICanvasRenderer;
class RGUIComBlock;
class RGUIEntity;
class RGUINodeTreeBatcher;
class RGUIRectTransform;

namespace host {
class Animation;
class Animator;
class ParticleSystem;
}  // namespace host

/// `None`: made, but its awake batch has not run. `UnAwake`: made inactive, and wakes at its first enable.
/// `Awake`: between the awake and enable sweeps. `Destroy`: waiting to be released.
SKIFF_ENUM(ActiveState, int32_t, None, UnAwake, Awake, Enable, Disable, Destroy);

/// `Awake` to `RectTransformDimensionsChange` tell components what changed since the node last rendered.
// clang-format off
SKIFF_FLAGS(RGUINodeFlag, int32_t,
    None = 0,
    Dirty = 1 << 0,
    Awake = 1 << 1,
    ParentTransformPathChange = 1 << 2,
    ParentNodeChange = 1 << 3,
    CanvasNodeChange = 1 << 4,
    ActiveStateChange = 1 << 5,
    RectTransformDimensionsChange = 1 << 6,
    LayoutChange = 1 << 7,
    UseRectMas2DClipRect = 1 << 8,
    RectMas2DVaildRect = 1 << 9,
    RectMask2DCull = 1 << 10,
    Gray = 1 << 11,
    ForceActiveOff = 1 << 12,
    WaitDestroyGo = 1 << 13,
    WaitDestroyGoRoot = 1 << 14,
    WaitRelease = 1 << 15,
    OffUILogic = 1 << 16,
    IgnoreDirty = 1 << 17,
    LogicRootTransfom = 1 << 18,
    ForceLayoutElement = 1 << 19,
    ResumeUILogic = 1 << 20,
    AwakeAndWaitEnable = 1 << 21,
    LayoutGroupChild = 1 << 22,
    ChildrenSortOptimize = 1 << 23);
// clang-format on

/// Where a query appends what it finds: any `std::vector<T*>` whose `T` is a base of the kind that was asked for.
class ComList {
public:
    template <class T>
    ComList(std::vector<T*>& list)
        : list(&list),
          append([](void* to, RGUICom* com) { static_cast<std::vector<T*>*>(to)->push_back(static_cast<T*>(com)); }) {}

    void Add(RGUICom* com) const { append(list, com); }

private:
    void* list;
    void (*append)(void* list, RGUICom* com);
};

/// The runtime's own mirror of one scene object: its place in the tree, its state and its components.
///
/// RGUINodeTree owns every node and uses it again after its release, so keep a `Handle` (or the `nodeId`) across
/// frames. Re-parent through the transform, and the node follows. A node whose destruction was asked for is in no
/// child chain, but keeps its own links: a walk over siblings may destroy the one that it stands on.
///
/// What the walks of a frame read fills its first cache line, which the alignment keeps whole.
class alignas(kCacheLineSize) RGUINode final : public Pooled {
public:
    static constexpr Rect kNoClipRect{-1000, -1000, 2000, 2000};

    /// The parent of every node whose host parent has none. It has no scene object and no components.
    static inline RGUINode* rootNode = nullptr;

    /// Whether any of these bits is set.
    bool HasFlag(RGUINodeFlag bits) const { return HasAny(flag, bits); }
    void SetFlag(RGUINodeFlag bits, bool isSet = true) {
        CountActivityChange(bits);
        flag = isSet ? flag | bits : flag & ~bits;
    }
    void ClearFlag(RGUINodeFlag bits) {
        CountActivityChange(bits);
        flag &= ~bits;
    }
    /// The one writer of `activeState`.
    void SetActiveState(ActiveState value) {
        activeState = value;
        ++activityChanges;
    }
    /// Grows whenever `IsActive` may have changed for any node, so that a reader of many nodes can tell that none did.
    static uint64_t GetActivityChanges() { return activityChanges; }
    /// Grows whenever `IsActive`, `transform` or `rectTransform` may have changed for any node, so that a reader that
    /// keeps those of many nodes can tell that its copies still hold.
    static uint64_t GetLinkOrActivityChanges() { return activityChanges + linkChanges; }
    /// The one writer of `rectTransform` besides `Clear`.
    void SetRectTransform(RGUIRectTransform* value) {
        rectTransform = value;
        ++linkChanges;
    }

    bool IsActive() const {
        return activeState == ActiveState::Enable ||
               (activeState == ActiveState::Awake && HasFlag(RGUINodeFlag::AwakeAndWaitEnable));
    }
    bool IsDestroy() const { return activeState == ActiveState::Destroy; }
    bool IsDie() const { return IsDestroy() || HasFlag(RGUINodeFlag::WaitDestroyGo); }
    /// Walks and queries pass over such a node and all below it.
    bool IsInValid() const { return IsDie() || activeState == ActiveState::None; }
    /// Whether the node is still in the use that had this id.
    bool IsNodeValid(int id) const { return id >= 1 && entity && id == nodeId; }
    bool IsExistsChildNode() const { return firstChild != nullptr; }
    /// Parks the node if its logic root has just been switched off.
    bool IsOffUILogic();

    /// Null if the host has destroyed it.
    host::GameObject* GetGameObject() const;
    /// The scene object's name, for messages.
    std::string_view GetName() const;
    std::string GetDebugName() const;

    // Only nodes that are made or moved below this one afterwards take note.
    void MarkLogicRootTransform();
    void UnmarkLogicRootTransform();

    void SetForceActiveOff(bool isOff) { SetFlag(RGUINodeFlag::ForceActiveOff, isOff); }
    /// The object stays off while `ForceActiveOff` is set.
    void SetGoActive(bool isActive);

    void SetTransformParent(host::Transform* parentTransform, bool worldPositionStays);
    void SetTransformParent(RGUINode* parentNode, bool worldPositionStays);
    int GetTransformChildCount() const;
    /// An index out of range means last.
    void SetTransformSiblingIndex(int index);
    void SetTransformAsFirstSibling();
    void SetTransformAsLastSibling();

    /// The canvas that draws this node.
    RGUICanvas* GetCanvas();
    void SetCanvas(RGUICanvas* canvas) { nodeCanvas = canvas; }
    /// The canvas on this very node.
    RGUICanvas* GetSelfCanvas() const;

    // A graphic that is enabled and not maskable refuses both.
    void SetClipRect(bool useClipRect, bool validRect, const Rect& rect);
    /// `SetClipRect` for a node that is rendering now, which needs no second visit for it.
    void ApplyClipRect(bool useClipRect, bool validRect, const Rect& rect);
    /// Only stores it, for the children to inherit.
    void KeepClipRect(bool useClipRect, bool validRect, const Rect& rect);
    bool IsOutOfRectClip();
    bool RaycastInParentMask(Vector2 uiPoint, host::Camera* eventCamera) const;
    /// The number of stencil masks between the node and its canvas.
    int GetStencilDepth() const;

    RGUICom* GetCom(ComType kind) const;
    /// Null for a kind that has no class.
    RGUICom* GetOrAddCom(ComType kind) const;
    template <class T>
    T* GetCom() const {
        return static_cast<T*>(GetCom(T::kComType));
    }
    template <class T>
    T* GetOrAddCom() const {
        return static_cast<T*>(GetOrAddCom(T::kComType));
    }

    // Upwards, nearest first.
    RGUICom* GetComInParentNodes(ComType kind, bool includeSelf, bool includeInactive) const;
    void GetComsInParentNodes(ComType kind, ComList coms, bool includeSelf, bool includeInactive) const;

    // Downwards, a node before its descendants.
    /// Does not look below an inactive child unless asked to.
    RGUICom* GetComInChildrenNodes(ComType kind, bool includeSelf, bool includeInactive, bool isRecursion) const;
    RGUICom* InnerGetComInChildren(ComType kind, bool includeInactive, bool isRecursion) const;
    /// The node's own component is taken even if the node is inactive.
    void GetComsInChildrenNodes(ComType kind, ComList coms, bool includeSelf, bool isRecursion,
                                bool includeInactive) const;
    void InnerGetComsInChildren(ComType kind, ComList coms, bool isRecursion, bool includeInactive) const;
    void GetRenderersInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const;
    void InnerGetRendererComsInChildren(ComList coms, bool includeInactive) const;
    void GetMeshRendererInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const;
    void GetMeshFilterInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const;
    void GetSkinnedMeshRendererInChildrenNodes(ComList coms, bool includeSelf, bool includeInactive) const;

    // The host components behind a kind, found in the host's hierarchy. Nothing for a kind that has none.
    host::Component* GetComponentInParent(ComType kind, bool includeInactive) const;
    host::Component* GetComponentInChildren(ComType kind, bool includeInactive) const;
    std::vector<host::Component*> GetComponentsInChildren(ComType kind, bool includeInactive) const;
    // Host components that have no kind of their own, on the scene object and all below it.
    std::vector<host::ParticleSystem*> GetParticleSystemsInChildren(bool includeInactive) const;
    std::vector<host::Animator*> GetAnimatorsInChildren(bool includeInactive) const;
    std::vector<host::Animation*> GetAnimationsInChildren(bool includeInactive) const;

    /// Replaces the list by the valid children, in the host's order.
    void GetOrderlyNodeList(std::vector<RGUINode*>& nodeList) const;
    /// By the names that the nodes were made with. The empty path is this node.
    RGUINode* FindChildNodeByPath(std::string_view path);
    RGUINode* FindChildNodeByName(std::string_view name, bool isRecursion) const;

    /// Another node of the same instance. Answers only while the instance links, wakes and is first enabled.
    RGUINode* GetLinkEntityNode(int linkId) const;
    std::vector<RGUINode*> GetLinkEntityNodes(std::span<const int16_t> linkIds) const;
    /// The component of one kind on a linked node.
    template <class T>
    T* GetLinkCom(int linkId) const {
        const RGUINode* linked = GetLinkEntityNode(linkId);
        return linked ? linked->GetCom<T>() : nullptr;
    }

    // The tree's own bookkeeping: these change the links and leave the transforms alone.
    void AddChildNode(RGUINode* node);
    void RemoveChildNodeInDestroy(RGUINode* node);
    void ChangeParentNode(RGUINode* newParent);
    void UpdateNodeInParentPathChange();
    void SetNodeSiblingIndex(int index);
    void SetNodeAsFirstSibling();
    void SetNodeAsLastSibling();
    void OnRemoveLuaReference();
    /// Holds the object and its entity, and takes the object's transform, until `Clear`.
    void Attach(host::GameObject& object, RGUIEntity& objectEntity);
    void Clear();
    /// Null in the pool.
    RGUIEntity* GetEntity() const { return entity; }

    ~RGUINode() override;

    // What the walks of a frame read comes first, up to `rectTransform`.
    /// Written through `SetFlag` and `ClearFlag`, and `activeState` through `SetActiveState`, which count the changes
    /// that `IsActive` reads.
    RGUINodeFlag flag = RGUINodeFlag::None;
    // A byte holds every state, and the two flags below fill the rest of its word: thousands of nodes live at once,
    // and so a node keeps to three cache lines.
    ActiveState activeState : 8 = ActiveState::None;
    bool isInChain = false;
    /// A destroy batch had to spare the node, because a creation job was still working on it.
    bool isDestroyDeferred = false;
    /// 0 for the root.
    int depth = 0;
    RGUINode* parent = nullptr;
    RGUINode* firstChild = nullptr;
    RGUINode* nextBrother = nullptr;
    /// Readable until the node's release, even if the host destroys the object. Written only by `Attach` and `Clear`.
    host::Transform* transform = nullptr;
    /// Set by the rect transform itself when it reads its data, through `SetRectTransform`.
    RGUIRectTransform* rectTransform = nullptr;
    RGUICanvasRenderer* canvasRenderer = nullptr;
    RGUIComBlock* comBlock = nullptr;
    RGUINode* logicRootNode = nullptr;
    /// The nearest node with a canvas, this one included.
    RGUINode* canvasNode = nullptr;
    /// What `GetCanvas` last found.
    RGUICanvas* nodeCanvas = nullptr;
    /// In canvas space, from the rect masks above.
    Rect clipRect = kNoClipRect;

    RGUINode* lastChild = nullptr;
    RGUINode* prevBrother = nullptr;

private:
    /// The node is one of the entity's holders from `Attach` to `Clear`, so that what the walks read through it stays
    /// readable after the host destroys it. Written only by them, since a pointer set by any other path would let go of
    /// a hold that it never took. It keeps its place among the fields that the walks read.
    RGUIEntity* entity = nullptr;

public:
    RGUINodeTreeBatcher* awakeBathcher = nullptr;
    RGUINodeTreeBatcher* destoryBatcher = nullptr;
    /// Names this use of the node; 0 in the pool.
    int nodeId = 0;
    /// How many nodes of its template lie below this one.
    int linkChildrenCount = 0;

private:
    friend class RGUINodeCreater;
    friend class RGUINodeTree;
    friend class RGUINodeTreeBatcher;

    /// Null `next` means last.
    void LinkBefore(RGUINode* next);
    void Unlink();
    void MoveBefore(RGUINode* next);
    void BreakCycleThrough(RGUINode* newParent) const;
    /// Takes the place among the siblings that the transform has.
    void FollowHostOrder();
    bool IsClippable() const;
    static void CountActivityChange(RGUINodeFlag bits) {
        if (HasAny(bits, RGUINodeFlag::AwakeAndWaitEnable)) ++activityChanges;
    }

    static inline uint64_t activityChanges = 0;
    /// Counts the writes of `transform` and `rectTransform`.
    static inline uint64_t linkChanges = 0;

    Ref<host::GameObject> heldObject;
    /// The logic root in whose list of parked nodes this one stands.
    RGUINode* parkedUnder = nullptr;
    /// The node's place in its destroy batch. Joining again leaves the earlier entry behind.
    int destroyIndex = 0;
    /// The last UI pass that visited the node.
    uint32_t lastPass = 0;
};
static_assert(sizeof(RGUINode) == 3 * kCacheLineSize);

}  // namespace skiff
