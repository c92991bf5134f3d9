#pragma once

#include <memory>

#include "host/base/prefetch.h"
#include "object/com.h"
#include "ui/canvas/canvas_data.h"
#include "ui/canvas/ui_math.h"

namespace skiff {

class RenderableCanvasBase;

/// The groups of values that a canvas renderer has yet to copy into its instructions.
// clang-format off
SKIFF_FLAGS(SyncTypeFlag, int,
    SyncTypeNone = 0, SyncTransform = 1, SyncBounds = 2, SyncMaterial = 4, SyncClipRect = 8, SyncVertexPtr = 16,
    SyncColor = 32, SyncInheritedAlpha = 64, SyncCulling = 128, ForceSync = 256);
/// Which of a canvas renderer's records stand in a canvas's list.
SKIFF_FLAGS(SyncFlag, int, SyncNone = 0, SyncPushHandle = 1, SyncPopHandle = 2, SyncBothHandles = 3);
// clang-format on

/// One mesh with its texture, and the records that draw it. A canvas renderer has one built in, and may be given a
/// second from the pool, which is drawn right after the first with the same material.
class RGUICanvasSubRenderer {
public:
    static RGUICanvasSubRenderer* GetFromPool();
    /// Null is ignored.
    static void ReleaseToPool(RGUICanvasSubRenderer* renderer);

    void Release();
    /// Whether that changed it.
    bool SetTexture(RTexture* texture);
    void SetMesh(RGUIGraphicMesh* mesh);
    int GetVertexCount() const;
    int GetIndexCount() const;

private:
    friend class RGUICanvasRenderer;
    friend struct RGUICanvasData;

    RGUIRendererData& GetRecord(InstructionType instructionType);

    /// First, so that a canvas renderer can give it a cache line of its own. The two small fields after it lie in the
    /// bytes that its instruction leaves unused at its end, which keeps a canvas renderer to six cache lines.
    [[no_unique_address]] RGUIRendererData pushRendererData;
    bool rendererTextureIsA8Format = false;
    uint32_t meshID = 0;
    RGUIGraphicMesh* meshData = nullptr;
    Ref<RTexture> rendererTexture;
    /// Made for the first mask that needs it, and kept.
    std::unique_ptr<RGUIRendererData> popRendererData;
};

/// Connects a node's graphic to the batches of its canvas. Setters only store a value and note what changed; the canvas
/// collects the changes once a frame. It borrows its meshes.
///
/// A canvas visits every renderer in every frame in which anything moved, so what that visit reads of a renderer that
/// moved fills the first cache line, and its push record, whose head and moved values come first, starts the second.
class alignas(kCacheLineSize) RGUICanvasRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CanvasRenderer;

    ~RGUICanvasRenderer() override;

    void NoneReadInPool() override;
    void ReadInPool(int /*index*/) override { NoneReadInPool(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;

    /// For a mesh that does not use its vertex colours.
    Color GetColor() const { return m_Color; }
    void SetColor(Color color);
    RMaterial* GetMaterial() const;
    void SetMaterial(RMaterial* material);
    void SetMaterial(RMaterial* material, RTexture* texture);
    void SetPopMaterial(RMaterial* material);
    // These two store a value without noting the change, for a caller that notes its changes together. Whether the
    // value changed.
    bool SetMaterialNoSync(RMaterial* material, bool isPushMat);
    bool SetTextureNoSync(RTexture* texture) { return main.SetTexture(texture); }
    /// Call after changing a value inside the material.
    void ForctMaterialDirty() { DirtySyncTypeFlag(SyncTypeFlag::SyncMaterial); }
    RTexture* GetTexture() const;
    void SetTexture(RTexture* texture);
    RGUIGraphicMesh* GetMesh() const { return main.meshData; }
    /// Call again whenever the mesh's content changes.
    void SetMesh(RGUIGraphicMesh* mesh);
    const RGUIMinMaxAABB& GetMeshBounds() const { return meshBounds; }
    /// No mesh, no texture, white; it takes effect even while the node is inactive.
    void Clear();

    RGUICanvasSubRenderer* GetSubRenderer() const { return subRenderer; }
    /// Takes it over, and gives the previous one back to the pool. Null leaves none.
    void SetSubRenderer(RGUICanvasSubRenderer* value);
    // These two do nothing without a sub-renderer.
    void SetSubMesh(RGUIGraphicMesh* mesh);
    void SetSubTexture(RTexture* texture);

    bool GetCull() const { return shouldCull; }
    void SetCull(bool cull);
    /// Takes effect even while the node is inactive.
    void SetCullImmediate(bool cull);
    /// In world space.
    void EnableRectClipping(const Rect& rect);
    void DisableRectClipping();
    bool GetHasPopInstruction() const { return hasPopInstruction; }
    void SetHasPopInstruction(bool value);

    CanvasRendererFlag GetFlag() const { return flag; }
    void SetIsText(bool value);
    void SetIsSkeleton(bool value) { SetFlag(CanvasRendererFlag::Skeleton, value); }
    /// Lets the canvas manager skip all that lies below, provided that the node does cover the screen.
    void SetIsFullScreenRender(bool value);
    /// The node's vertical world scale when its text was last told of it.
    float GetLossyScaleY() const { return currentLossyScaleY; }
    /// Higher is drawn later; -1 while it is in no node canvas.
    int GetAbsoluteDepth() const { return main.pushRendererData.absoluteIndex; }
    /// The product of the canvas groups at and above the node.
    float GetInheritedAlpha() const;
    SyncFlag GetSyncFlag() const;

    void DirtySyncTypeFlag(SyncTypeFlag bits);
    void OnCanvasGroupChanged() { DirtySyncTypeFlag(SyncTypeFlag::SyncInheritedAlpha); }
    void UpdateTRSHierarchy() { DirtySyncTypeFlag(SyncTypeFlag::SyncTransform | SyncTypeFlag::SyncClipRect); }
    void SetUseOverrideCanvas(bool use, int canvasOrder);

    // The node tree's notifications.
    /// True if it is left without a canvas.
    bool OnParentChanged();
    /// The node has other children, or has them in another order.
    static void OnTransformChildrenChanged(RGUINode* changeNode);
    /// Its place among its siblings changed: the canvas that draws it sorts again.
    void UpdateSiblingHierarchy() { RequestNewOrder(); }

    // For the canvases.
    /// Appends its records of that type, unless it belongs to an override canvas.
    void AttachToCanvas(RenderableCanvasBase& canvas, InstructionType instructionType);
    void AttachToOverrideCanvas(RenderableCanvasBase& canvas, InstructionType instructionType);
    /// What a canvas's visit needs of the node, which a canvas that keeps them spares the visit from reading the node.
    struct NodeView {
        host::Transform* transform = nullptr;
        RGUIRectTransform* rectTransform = nullptr;
        bool isActive = false;
    };
    /// Whether the node has moved since the last call.
    bool CheckTRSChange(const NodeView& view);
    void SyncDirtyElements(const RGUICanvasData& parentCanvasData, const NodeView& view);

private:
    friend struct RGUICanvasData;

    void SetFlag(CanvasRendererFlag bits, bool isSet) { flag = isSet ? flag | bits : flag & ~bits; }
    void RequestNewOrder();
    /// Counts one more change in a row, and sets `Moving` by the count.
    template <class Counter>
    void CountChange(Counter& counter);
    void CountMeshChange();
    void UpdateHasMoreRecords() { hasMoreRecords = main.popRendererData || subRenderer; }
    void CheckSdfTextLossyScaleChange(const host::Transform& transform);
    void SetParentCanvas(RenderableCanvasBase* newParent);
    void UpdateOverrideCanvasParent();
    void UpdatePotentialMeshCounts();
    void Sync(SyncTypeFlag bits, const host::Transform& transform);
    void SyncRecord(SyncTypeFlag bits, const RGUICanvasSubRenderer& layer, RGUIRendererData& record,
                    const Ref<RMaterial>& material, float inheritedAlpha, const host::Transform& transform) const;

    // What a canvas's visit reads and writes when the node has moved: this line, and the head and the first fields of
    // the push record in `main`, which start the next. The bytes come first so that they fill the gap at the end of
    // the component's own fields, which leaves room before the record for the queue mark that a move writes.
    /// Never above one more than the threshold of `Moving`.
    uint8_t moveCounter = 0;
    CanvasRendererFlag flag = CanvasRendererFlag::None;
    bool rectClipping : 1 = false;
    /// There is a pop record or a sub-renderer, so that a sync of the push record alone need look no further.
    bool hasMoreRecords : 1 = false;
    SyncTypeFlag dirtySyncTypes = SyncTypeFlag::SyncTypeNone;
    int lastCheckTRSFrame = 0;
    float currentLossyScaleY = -kInfinity;
    Rect clipRect;
    /// That of the queue of its canvas that holds it (`RGUICanvasData::QueueSync`).
    uint64_t syncQueueMark = 0;
    RGUICanvasSubRenderer main;

    bool shouldCull = false;
    bool hasPopInstruction = false;
    // These two fill the gap before the pointers, which keeps a renderer to six cache lines.
    bool useOverrideCanvas = false;
    int meshChangeCounter = 0;
    RGUICanvasSubRenderer* subRenderer = nullptr;
    Color m_Color = Color::White();
    Ref<RMaterial> pushMaterial;
    Ref<RMaterial> popMaterial;
    RenderableCanvasBase* parentCanvas = nullptr;
    // What it has added to its canvas's sums.
    int maximumPotentialVerts = 0;
    int maximumPotentialIndices = 0;
    RGUIMinMaxAABB meshBounds;
    int overrideCanvasOrder = 0;
    int lastMeshChangeFrame = 0;
};
// Thousands live at once, each in the storage of its kind: a seventh line would be all but empty.
static_assert(sizeof(RGUICanvasRenderer) == 6 * kCacheLineSize);

inline void RGUICanvasData::QueueSync(RGUICanvasRenderer& renderer) {
    if (renderer.syncQueueMark == syncQueueMark) return;
    renderer.syncQueueMark = syncQueueMark;
    syncQueue.push_back({renderer.main.pushRendererData.listIndex, &renderer});
}

}  // namespace skiff
