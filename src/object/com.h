#pragma once

#include "host/base/handle.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "object/com_type.h"

namespace skiff {

namespace host {
class Camera;
class Component;
class GameObject;
class Transform;
}  // namespace host

class BasePipelineContext;
class RGUIData;
class RGUIGraphicMesh;
class RGUIGraphicMeshIdentifier;
class RGUINode;

/// What a component asks of a layout on one axis. A negative value asks nothing.
struct LayoutSize {
    float minSize = 0;
    float preferredSize = 0;
    float flexibleSize = 0;
};

/// Base of every component of a node. "Adding a component" in docs/architecture.md says how to write one.
///
/// Components are pooled and never freed while a game runs: whoever may outlive one keeps a `Handle`. A concrete
/// class names its kind as `static constexpr ComType kComType`, which the typed lookups use.
///
/// Its life: `ReadInPool` or `NoneReadInPool`; link; awake; enable and disable by turns; destroy; `Release`. A node
/// that never woke gets neither awake nor destroy. The base hooks do nothing, so overrides need not call them.
class RGUICom : public Pooled {
public:
    /// Restores the defaults for the next user. `node` is still set, but other nodes may be gone.
    virtual void Release() {}
    /// Takes the defaults of a component that has no record.
    virtual void NoneReadInPool() {}
    /// Copies record `index` of its kind's data pool; see `GetItem` in object/data/data_pool.h.
    virtual void ReadInPool(int /*index*/) {}
    /// Every node of the instance has read its data, and `RGUINode::GetLinkEntityNode` answers.
    virtual void OnLinkInNodeTree() {}
    virtual void OnAwakeInNodeTree() {}
    virtual void OnEnableInNodeTree() {}
    virtual void OnDisableInNodeTree() {}
    virtual void OnDestroyInNodeTree() {}

    // Called only while registered with RGUIRunners.
    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnPreWillRenderCanvases() {}
    virtual void OnPostWillRenderCanvases() {}
    virtual void OnCameraRenderBegin(BasePipelineContext& /*pipelineContext*/) {}
    virtual void OnCameraRenderEnd(host::Camera* /*camera*/) {}

    /// The host component that this one wraps, if any.
    virtual host::Component* GetComponent() const { return nullptr; }
    virtual bool IsActiveAndEnabled() const { return isEnabled && IsNodeActive(); }
    virtual bool IsRaycastLocationValid(Vector2 /*screenPoint*/, host::Camera* /*eventCamera*/) { return true; }

    /// Axis 0 is horizontal.
    virtual LayoutSize GetLayoutElementSize(int /*axis*/) { return {}; }
    virtual int GetLayoutPriority() const { return 0; }

    // Asked of the kinds in ComFamilies::meshModiferTypes.
    virtual void ModifyMesh(RGUIGraphicMesh& /*mesh*/) {}
    /// Adds this modifier's settings to the key of a shared mesh. False if the mesh must not be shared.
    virtual bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& /*meshIdentifier*/) { return false; }
    virtual void TryGenerateModifyMeshCount(int& /*vertexCount*/) {}

    // The steps of the UI pass, for a node that was marked with RGUINodeTree::SetDirty.
    virtual void OnCalcLayout() {}
    virtual void OnControlLayout() {}
    virtual void OnRender() {}

    // For an effect or a model that is drawn between the layers of a canvas.
    virtual int GetLogicSortingOrder() { return 0; }
    /// Gives how many orders the model takes.
    virtual int SetRenderOrderOffset(int /*orderOffset*/) { return 0; }
    virtual int GetRenderIndex() { return 0; }
    virtual void SetRenderIndex(int /*index*/) {}
    virtual void OnRenderUpdate() {}

    /// A negative index means that there is no record.
    void OnReadInPool(RGUIData* data, int index);
    void OnReleaseInPool();
    void OnRemoveLuaRefrence();

    bool IsEnabled() const { return isEnabled; }
    void SetIsEnabled(bool value, bool triggerEnable = true);
    /// Grows whenever `IsEnabled` changes for any component, so that a reader of many components can tell that none
    /// did, even of one switched without being told.
    static uint64_t GetEnabledChanges() { return enabledChanges; }
    bool IsNodeActive() const;

    // All null while the component is idle.
    RGUINode* GetNode() const { return node; }
    host::GameObject* GetGameObject() const;
    host::Transform* GetTransform() const;
    RGUICom* GetCom(ComType kind) const;
    RGUICom* GetOrAddCom(ComType kind) const;
    template <class T>
    T* GetCom() const {
        return static_cast<T*>(GetCom(T::kComType));
    }
    template <class T>
    T* GetOrAddCom() const {
        return static_cast<T*>(GetOrAddCom(T::kComType));
    }

    // The small fields fill the gap after the pool's generation, but for one byte, which comes last: a kind's own
    // fields then start right after it, four bytes earlier than they would after a gap.
    /// `Max` while idle.
    ComType comType = ComType::Max;
    bool isEnabled = true;

private:
    friend class RunnerSet;

    // One bit for each runner set: whether the component wants its calls, and whether the set still lists it.
    uint8_t wantedRunners = 0;
    uint8_t listedRunners = 0;

    static inline uint64_t enabledChanges = 0;

public:
    RGUINode* node = nullptr;
    /// The file that the component was read from. It stays readable even after the registry has dropped it.
    Ref<RGUIData> rguiData;
    /// Whether this is an `RGUIGraphic`, for the whole of its life: a node's graphic is asked for on every rebuild, and
    /// a cast through the types would cost more than the rest of the question.
    bool isGraphic = false;
};

}  // namespace skiff
