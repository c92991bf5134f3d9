/*
 * Carries the values set on a renderer over to the instructions that its canvas batches. A setter
 * stores its value, marks a group in `dirtySyncTypes` and queues the renderer at the canvas that
 * holds its push record. The canvas later calls `CheckTRSChange`, which marks moved nodes, and
 * `SyncDirtyElements`, which copies the marked groups into as many as four records: push and pop,
 * for the main layer and the sub-renderer. Attaching to a canvas marks nearly every group again,
 * and whatever changes the set or sequence of records asks for a new order instead.
 */
#include "ui/canvas/canvas_renderer.h"

#include <cstdint>

#include "core/containers/object_pool.h"
#include "core/scheduling/frame_time.h"
#include "object/com_block.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/override_canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"

namespace skiff {
namespace {

using enum SyncTypeFlag;

// `SyncBounds` is missing because `Sync` copies nothing for it, and `ForceSync` because a renderer
// attached while its node is inactive should wait until the node is active.
constexpr SyncTypeFlag kEveryValue =
    SyncTransform | SyncMaterial | SyncClipRect | SyncVertexPtr | SyncColor | SyncInheritedAlpha | SyncCulling;
/// More changes in a row than this make a renderer count as moving.
constexpr int kMovingThreshold = 200;
// `CountChange` stores up to one more than the threshold, 201 here, and that too must fit.
static_assert(kMovingThreshold < UINT8_MAX, "a move count is kept in a byte");
/// A mesh change continues a run if it comes within this many frames.
constexpr int kMeshChangeGap = 2;

ObjectPool<RGUICanvasSubRenderer> rendererPool{&RGUICanvasSubRenderer::Release};

/// A canvas is placed in its parent's order at its first renderer, so the parents may have to look again too.
void MarkOrderDirtyUpwards(RenderableCanvasBase* canvas) {
    if (!canvas) return;
    canvas->SetOrderDirty();
    for (RenderableCanvasBase* parent = canvas->GetParentCanvas(); parent; parent = parent->GetParentCanvas()) {
        parent->SetOrderDirty();
        // The climb ends at the first ancestor that has records of its own, after marking it. With
        // canvas C inside an empty B inside a filled A, all three are marked, but nothing above A.
        if (!parent->GetCanvasData().rendererDatas.empty()) break;
    }
}

// Swaps one renderer's part of a canvas's sum: with a sum of 100, a share going from 30 to 50
// gives 120. If the sum has been started afresh and is below the old share, the difference stops
// at 0, so the sum becomes 50.
void ReplaceShare(int& sum, int& share, int newShare) {
    if (newShare == share) return;
    sum = std::max(sum - std::exchange(share, newShare), 0) + newShare;
}

}  // namespace

RGUICanvasSubRenderer* RGUICanvasSubRenderer::GetFromPool() {
    return rendererPool.Get();
}

void RGUICanvasSubRenderer::ReleaseToPool(RGUICanvasSubRenderer* renderer) {
    rendererPool.Release(renderer);
}

void RGUICanvasSubRenderer::Release() {
    meshData = nullptr;
    meshID = 0;
    rendererTexture = nullptr;
    rendererTextureIsA8Format = false;
    pushRendererData.Clear();
    if (popRendererData) popRendererData->Clear();
}

bool RGUICanvasSubRenderer::SetTexture(RTexture* texture) {
    // A destroyed texture counts as none.
    if (rendererTexture == texture) return false;
    rendererTexture = texture;
    // Worked out once here, as syncs read it often. The reference is tested first, so the format
    // of a destroyed texture is never asked for.
    rendererTextureIsA8Format =
        rendererTexture && dynamic_cast<RTexture2D*>(texture) && texture->GetFormat() == host::TextureFormat::Alpha8;
    return true;
}

// Null drops the mesh but leaves the last `meshID` standing; only `Release` sets that to 0.
void RGUICanvasSubRenderer::SetMesh(RGUIGraphicMesh* mesh) {
    meshData = mesh;
    if (mesh) meshID = mesh->meshID;
}

int RGUICanvasSubRenderer::GetVertexCount() const {
    return meshData ? meshData->vertexCount : 0;
}

int RGUICanvasSubRenderer::GetIndexCount() const {
    return meshData ? meshData->indexCount : 0;
}

RGUIRendererData& RGUICanvasSubRenderer::GetRecord(InstructionType instructionType) {
    if (instructionType == InstructionType::PushInstruction) return pushRendererData;
    // Whoever may cause this allocation has to call `UpdateHasMoreRecords` afterwards, or `Sync`
    // will pass the new record by.
    if (!popRendererData) popRendererData = std::make_unique<RGUIRendererData>();
    return *popRendererData;
}

// Life

RGUICanvasRenderer::~RGUICanvasRenderer() {
    RGUICanvasSubRenderer::ReleaseToPool(subRenderer);
}

void RGUICanvasRenderer::NoneReadInPool() {
    node->canvasRenderer = this;
    // It may be added to a node that a rect mask has clipped already.
    if (node->HasFlag(RGUINodeFlag::RectMas2DVaildRect)) EnableRectClipping(node->clipRect);
}

void RGUICanvasRenderer::OnEnableInNodeTree() {
    moveCounter = meshChangeCounter = lastMeshChangeFrame = 0;
    SetFlag(CanvasRendererFlag::Moving, false);
    UpdateTRSHierarchy();
    CheckSdfTextLossyScaleChange(*node->transform);
    UpdateOverrideCanvasParent();
}

void RGUICanvasRenderer::OnDisableInNodeTree() {
    if (useOverrideCanvas) RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder).RemoveRenderer(this);
    // A graphic culls its renderer in the UI pass, which is cheaper than a new order. Nobody does so for the others.
    if (!isEnabled || !node->comBlock->TryGetGraphicCom()) RequestNewOrder();
}

void RGUICanvasRenderer::OnDestroyInNodeTree() {
    RequestNewOrder();
    SetParentCanvas(nullptr);
}

// Goes by the canvas whose list holds the push record, which can differ from `parentCanvas` after
// a move in the tree. An unattached renderer asks for nothing.
void RGUICanvasRenderer::RequestNewOrder() {
    if (RGUICanvasData* data = main.pushRendererData.canvasData) data->dirtyFlag |= CanvasDirtyFlag::OrderDirty;
}

void RGUICanvasRenderer::Release() {
    if (node) node->canvasRenderer = nullptr;
    main.Release();
    RGUICanvasSubRenderer::ReleaseToPool(std::exchange(subRenderer, nullptr));
    // Computed rather than set to false, since `main` keeps its pop record through a release.
    UpdateHasMoreRecords();
    dirtySyncTypes = SyncTypeNone;
    syncQueueMark = 0;
    flag = CanvasRendererFlag::None;
    shouldCull = rectClipping = hasPopInstruction = useOverrideCanvas = false;
    lastCheckTRSFrame = moveCounter = meshChangeCounter = lastMeshChangeFrame = 0;
    maximumPotentialVerts = maximumPotentialIndices = overrideCanvasOrder = 0;
    // No finite scale equals this, so the first check of a text counts as a change unless
    // `SetIsText` has stored the real scale before it.
    currentLossyScaleY = -kInfinity;
    clipRect = {};
    meshBounds.Init();
    m_Color = Color::White();
    pushMaterial = popMaterial = nullptr;
    parentCanvas = nullptr;
}

// Values

void RGUICanvasRenderer::DirtySyncTypeFlag(SyncTypeFlag bits) {
    dirtySyncTypes |= bits;
    // Without a canvas the bits just gather; attaching queues the renderer.
    if (RGUICanvasData* data = main.pushRendererData.canvasData) data->QueueSync(*this);
}

void RGUICanvasRenderer::SetColor(Color color) {
    m_Color = color;
    DirtySyncTypeFlag(SyncColor);
}

RMaterial* RGUICanvasRenderer::GetMaterial() const {
    return pushMaterial.Get();
}

void RGUICanvasRenderer::SetMaterial(RMaterial* material) {
    if (SetMaterialNoSync(material, true)) DirtySyncTypeFlag(SyncMaterial);
}

void RGUICanvasRenderer::SetMaterial(RMaterial* material, RTexture* texture) {
    const bool isMaterialChanged = SetMaterialNoSync(material, true);
    // The texture call comes first in the condition because it must run even when the material has
    // changed.
    if (SetTextureNoSync(texture) || isMaterialChanged) DirtySyncTypeFlag(SyncMaterial);
}

void RGUICanvasRenderer::SetPopMaterial(RMaterial* material) {
    if (SetMaterialNoSync(material, false)) DirtySyncTypeFlag(SyncMaterial);
}

bool RGUICanvasRenderer::SetMaterialNoSync(RMaterial* material, bool isPushMat) {
    return std::exchange(isPushMat ? pushMaterial : popMaterial, material) != material;
}

RTexture* RGUICanvasRenderer::GetTexture() const {
    return main.rendererTexture.Get();
}

void RGUICanvasRenderer::SetTexture(RTexture* texture) {
    if (main.SetTexture(texture)) DirtySyncTypeFlag(SyncMaterial);
}

void RGUICanvasRenderer::SetSubTexture(RTexture* texture) {
    if (subRenderer && subRenderer->SetTexture(texture)) DirtySyncTypeFlag(SyncMaterial);
}

void RGUICanvasRenderer::SetMesh(RGUIGraphicMesh* mesh) {
    main.SetMesh(mesh);
    meshBounds = mesh ? RGUIMinMaxAABB(mesh->bounds) : RGUIMinMaxAABB();
    // The same pointer counts as a change too, since the mesh may have been refilled.
    CountMeshChange();
}

void RGUICanvasRenderer::SetSubMesh(RGUIGraphicMesh* mesh) {
    if (!subRenderer) return;
    subRenderer->SetMesh(mesh);
    CountMeshChange();
}

void RGUICanvasRenderer::SetSubRenderer(RGUICanvasSubRenderer* value) {
    // Handing in the current one again must not send it back to the pool while it is in use.
    if (value == subRenderer) return;
    RGUICanvasSubRenderer::ReleaseToPool(std::exchange(subRenderer, value));
    UpdateHasMoreRecords();
    RequestNewOrder();
}

void RGUICanvasRenderer::Clear() {
    SetMesh(nullptr);
    SetTexture(nullptr);
    SetColor(Color::White());
    DirtySyncTypeFlag(SyncMaterial | ForceSync);
}

void RGUICanvasRenderer::SetCull(bool cull) {
    if (std::exchange(shouldCull, cull) != cull) DirtySyncTypeFlag(SyncCulling);
}

void RGUICanvasRenderer::SetCullImmediate(bool cull) {
    // An equal value is not enough to stop here: after `SetCull(true)` the instruction may still
    // hold false until the next sync, so a pending bit lets `SetCullImmediate(true)` through.
    if (cull == shouldCull && !HasAny(dirtySyncTypes, SyncCulling)) return;
    shouldCull = cull;
    if (RGUICanvasData* data = main.pushRendererData.canvasData) {
        // The build looks only at the records of queued renderers, when nothing else changed.
        data->QueueSync(*this);
        Sync(SyncCulling, *node->transform);
    }
}

void RGUICanvasRenderer::EnableRectClipping(const Rect& rect) {
    if (rectClipping && clipRect == rect) return;
    rectClipping = true;
    clipRect = rect;
    DirtySyncTypeFlag(SyncClipRect);
}

void RGUICanvasRenderer::DisableRectClipping() {
    if (!rectClipping) return;
    rectClipping = false;
    DirtySyncTypeFlag(SyncClipRect);
}

void RGUICanvasRenderer::SetHasPopInstruction(bool value) {
    // Pop records are attached only while the canvas orders its list, so a sync alone could not
    // add or drop them.
    if (std::exchange(hasPopInstruction, value) != value && parentCanvas) parentCanvas->SetOrderDirty();
}

void RGUICanvasRenderer::SetIsText(bool value) {
    SetFlag(CanvasRendererFlag::Text, value);
    main.pushRendererData.isText = value;
    if (main.popRendererData) main.popRendererData->isText = value;
    // Storing the present scale keeps the next check from rebuilding the text for a scale that has
    // not changed.
    if (value) currentLossyScaleY = node->transform->GetLossyScale().y;
}

void RGUICanvasRenderer::SetIsFullScreenRender(bool value) {
    constexpr float kCenterTolerance = 0.5f;
    constexpr Vector2 kScreen{720, 1280};
    const RGUIRectTransform* rect = value && node ? node->rectTransform : nullptr;
    // Judged only at the time of the call; a later move or resize does not alter the flag. A
    // centred node of 720 by 1280 qualifies, one of 719 by 1280 does not.
    SetFlag(CanvasRendererFlag::FullScreen,
            rect && RGUIMathEx::Approximately(rect->GetLocalPosition().XY(), {}, kCenterTolerance) &&
                rect->GetSizeDelta().x >= kScreen.x && rect->GetSizeDelta().y >= kScreen.y);
}

float RGUICanvasRenderer::GetInheritedAlpha() const {
    return RGUICanvas::CalculateNestedAlpha(node, nullptr, 1);
}

SyncFlag RGUICanvasRenderer::GetSyncFlag() const {
    SyncFlag handles = main.pushRendererData.IsValid() ? SyncFlag::SyncPushHandle : SyncFlag::SyncNone;
    if (main.popRendererData && main.popRendererData->IsValid()) handles |= SyncFlag::SyncPopHandle;
    return handles;
}

// Changes

template <class Counter>
void RGUICanvasRenderer::CountChange(Counter& counter) {
    // The count stops at 201: 199 becomes 200, which is not yet moving, 200 becomes 201, which is,
    // and 201 stays. Moves and mesh changes share the `Moving` bit, so the one counted last
    // decides.
    counter = static_cast<Counter>(std::min<int>(counter, kMovingThreshold) + 1);
    SetFlag(CanvasRendererFlag::Moving, counter > kMovingThreshold);
}

void RGUICanvasRenderer::CountMeshChange() {
    DirtySyncTypeFlag(SyncVertexPtr);
    // After a change in frame 10, one in frame 12 continues the run, while one in frame 13 starts
    // over.
    if (std::exchange(lastMeshChangeFrame, SRPTime::frameCount) + kMeshChangeGap < SRPTime::frameCount) {
        meshChangeCounter = 0;
    } else {
        CountChange(meshChangeCounter);
    }
}

bool RGUICanvasRenderer::CheckTRSChange(const NodeView& view) {
    // A node without a rect transform yields 0, which is never above the last checked frame, so it
    // never counts as moved.
    const int version = view.rectTransform ? view.rectTransform->GetChangedFrameCount(lastCheckTRSFrame) : 0;
    if (version <= lastCheckTRSFrame) {
        moveCounter = 0;
        return false;
    }
    lastCheckTRSFrame = version;
    UpdateTRSHierarchy();
    CheckSdfTextLossyScaleChange(*view.transform);
    CountChange(moveCounter);
    return true;
}

void RGUICanvasRenderer::CheckSdfTextLossyScaleChange(const host::Transform& transform) {
    if (!HasAny(flag, CanvasRendererFlag::Text)) return;
    // An upright node's scale can be read off its matrix, which spares a moving text the rotations of all its parents.
    const Vector4& up = transform.GetLocalToWorldMatrix().columns[1];
    const float scaleY = up.x == 0 && up.z == 0 && up.y > 0 ? up.y : transform.GetLossyScale().y;
    // The new scale is stored before the text is told, so `GetLossyScaleY` is already up to date
    // when the text rebuilds.
    if (std::exchange(currentLossyScaleY, scaleY) == scaleY) return;
    if (RGUIText* text = node->comBlock->TryGetTextCom()) text->SetVertexDirty();
}

void RGUICanvasRenderer::SyncDirtyElements(const RGUICanvasData& parentCanvasData, const NodeView& view) {
    // If the push record now stands in another canvas's list, the bits are left for that canvas to
    // consume. They also stay while the node is inactive, unless `ForceSync` is among them.
    if (dirtySyncTypes == SyncTypeNone || main.pushRendererData.canvasData != &parentCanvasData) return;
    if (view.isActive || HasAny(dirtySyncTypes, ForceSync))
        Sync(std::exchange(dirtySyncTypes, SyncTypeNone), *view.transform);
}

void RGUICanvasRenderer::Sync(SyncTypeFlag bits, const host::Transform& transform) {
    if (HasAny(bits, SyncCulling | SyncVertexPtr)) UpdatePotentialMeshCounts();
    // Found once for all the records, as it depends only on the node. Without the bit, the 1 is
    // never copied.
    const float alpha = HasAny(bits, SyncInheritedAlpha) ? GetInheritedAlpha() : 1;
    SyncRecord(bits, main, main.pushRendererData, pushMaterial, alpha, transform);
    if (!hasMoreRecords) return;
    if (main.popRendererData) SyncRecord(bits, main, *main.popRendererData, popMaterial, alpha, transform);
    if (subRenderer) {
        SyncRecord(bits, *subRenderer, subRenderer->pushRendererData, pushMaterial, alpha, transform);
        if (subRenderer->popRendererData)
            SyncRecord(bits, *subRenderer, *subRenderer->popRendererData, popMaterial, alpha, transform);
    }
}

void RGUICanvasRenderer::SyncRecord(SyncTypeFlag bits, const RGUICanvasSubRenderer& layer, RGUIRendererData& record,
                                    const Ref<RMaterial>& material, float inheritedAlpha,
                                    const host::Transform& transform) const {
    if (!record.IsValid()) return;
    // The builder finds a changed clip rectangle or texture by itself; only it cannot see into a material.
    UIInstruction& instruction =
        record.GetInstruction(true, record.instruction.isMaterialDirty || HasAny(bits, SyncMaterial));
    // Moves, colours and new meshes of the same size the build can write in place; these may change the batches.
    bool changesBatches = HasAny(bits, SyncCulling) && instruction.cull != shouldCull;
    changesBatches |=
        HasAny(bits, SyncClipRect) && (instruction.rectClipping != rectClipping || instruction.clipRect != clipRect);
    changesBatches |=
        HasAny(bits, SyncMaterial) && material &&
        (instruction.material != material || instruction.texture != layer.rendererTexture ||
         instruction.usingA8Texture != layer.rendererTextureIsA8Format || instruction.rendererFlag != flag);
    // The comparisons above must come before the copies below, which make both sides equal.
    if (changesBatches) record.canvasData->isRebatchDue = true;
    if (HasAny(bits, SyncTransform)) instruction.transform = transform.GetLocalToWorldMatrix();
    if (HasAny(bits, SyncCulling)) instruction.cull = shouldCull;
    if (HasAny(bits, SyncVertexPtr)) {
        instruction.meshData = layer.meshData;
        instruction.meshID = layer.meshID;
        // Set even for the same mesh, whose content may be new.
        instruction.isIndexDirty = true;
    }
    if (HasAny(bits, SyncClipRect)) {
        instruction.rectClipping = rectClipping;
        instruction.clipRect = clipRect;
    }
    if (HasAny(bits, SyncColor)) instruction.color = m_Color;
    if (HasAny(bits, SyncInheritedAlpha)) instruction.inheritedAlpha = inheritedAlpha;
    // With a null material the whole group keeps its former values, texture and flags included.
    if (HasAny(bits, SyncMaterial) && material) {
        instruction.material = material;
        instruction.texture = layer.rendererTexture;
        instruction.usingA8Texture = layer.rendererTextureIsA8Format;
        instruction.rendererFlag = flag;
    }
}

// Needs an attached push record, which both paths into `Sync` check. A main mesh of 4 vertices and
// a sub-mesh of 8 count 12, or 24 with a pop instruction, and 0 when culled.
void RGUICanvasRenderer::UpdatePotentialMeshCounts() {
    RGUICanvasData& data = *main.pushRendererData.canvasData;
    const int draws = shouldCull ? 0 : hasPopInstruction ? 2 : 1;
    const int vertices = main.GetVertexCount() + (subRenderer ? subRenderer->GetVertexCount() : 0);
    const int indices = main.GetIndexCount() + (subRenderer ? subRenderer->GetIndexCount() : 0);
    ReplaceShare(data.vertexCount, maximumPotentialVerts, vertices * draws);
    ReplaceShare(data.indexCount, maximumPotentialIndices, indices * draws);
}

// Canvases

void RGUICanvasRenderer::AttachToCanvas(RenderableCanvasBase& canvas, InstructionType instructionType) {
    // A renderer on an override canvas is attached by that canvas through
    // `AttachToOverrideCanvas`, so the node's canvas must not take its records.
    if (useOverrideCanvas) return;
    parentCanvas = &canvas;
    AttachToOverrideCanvas(canvas, instructionType);
}

void RGUICanvasRenderer::AttachToOverrideCanvas(RenderableCanvasBase& canvas, InstructionType instructionType) {
    for (RGUICanvasSubRenderer* layer : {&main, subRenderer}) {
        if (!layer) break;
        RGUIRendererData& record = layer->GetRecord(instructionType);
        // It may come straight from a canvas that has yet to let go of it.
        if (record.IsValid()) record.Clear();
        record.renderer = this;
        record.isText = HasAny(flag, CanvasRendererFlag::Text);
        canvas.GetCanvasData().Attach(record);
    }
    // `GetRecord` may just have made a pop record.
    UpdateHasMoreRecords();
    // With no share on the books, the next count adds the full numbers to the canvas rather than a
    // difference.
    maximumPotentialVerts = maximumPotentialIndices = 0;
    // Queued again with the new place of its push record, even if it waits in this canvas's queue already.
    syncQueueMark = 0;
    DirtySyncTypeFlag(kEveryValue);
}

void RGUICanvasRenderer::SetParentCanvas(RenderableCanvasBase* newParent) {
    // The canvas that it leaves sorts again, which takes its share off that canvas's sums.
    if (newParent != parentCanvas) maximumPotentialVerts = maximumPotentialIndices = 0;
    // Null detaches it even from an override canvas; any other parent gives way to the override
    // canvas.
    parentCanvas =
        newParent && useOverrideCanvas ? &RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder) : newParent;
}

void RGUICanvasRenderer::UpdateOverrideCanvasParent() {
    if (useOverrideCanvas) {
        // The canvas being left is marked before the pointer to it is overwritten.
        MarkOrderDirtyUpwards(parentCanvas);
        RGUIUnrealCanvas& canvas = RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder);
        canvas.AddRenderer(this);
        parentCanvas = &canvas;
    } else {
        parentCanvas = node->GetCanvas();
    }
    MarkOrderDirtyUpwards(parentCanvas);
}

void RGUICanvasRenderer::SetUseOverrideCanvas(bool use, int canvasOrder) {
    if (use == useOverrideCanvas && canvasOrder == overrideCanvasOrder) return;
    // The canvas of the order left behind is asked for even if the renderer never joined it, which makes it.
    if (canvasOrder != overrideCanvasOrder || !use)
        RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder).RemoveRenderer(this);
    // Stored only after the removal above, which needs the old order to find the canvas.
    useOverrideCanvas = use;
    overrideCanvasOrder = canvasOrder;
    // An inactive renderer only remembers the choice and joins the canvas in `OnEnableInNodeTree`.
    if (IsActiveAndEnabled()) UpdateOverrideCanvasParent();
}

bool RGUICanvasRenderer::OnParentChanged() {
    // Both the canvas left and the one entered must sort again, so the marking is done on each
    // side of the switch.
    MarkOrderDirtyUpwards(parentCanvas);
    SetParentCanvas(node->GetCanvas());
    MarkOrderDirtyUpwards(parentCanvas);
    UpdateTRSHierarchy();
    return !parentCanvas;
}

void RGUICanvasRenderer::OnTransformChildrenChanged(RGUINode* changeNode) {
    if (RGUICanvas* canvas = changeNode ? changeNode->GetCanvas() : nullptr) canvas->SetOrderDirty();
}

}  // namespace skiff
