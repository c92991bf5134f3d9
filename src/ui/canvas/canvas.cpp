/*
 * Gathers the renderers under a node into an ordered record list, turns that list into batches and
 * draws them with rising sorting orders. Canvases form a tree: one with an order of its own is
 * registered with RGUICanvasManager, and another sits in its parent's nestedCanvases and is
 * updated and drawn from there. Dirty flags on canvasData link the steps: changes set them,
 * UpdateBatches redoes what they ask for, and Render reads the result. A nested canvas holds its
 * place through an injection record that becomes a marker batch, and markers are matched to
 * nestedCanvases by position, so both have to keep the same order.
 */
#include "ui/canvas/canvas.h"

#include <limits>

#include "core/containers/object_pool.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "render/pipeline/cameras.h"
#include "ui/canvas/batching/batches.h"
#include "ui/canvas/batching/record_order.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/render_manager.h"

namespace skiff {
namespace {

using enum CanvasDirtyFlag;

// The starting node is not tested itself, but an invalid child is skipped together with its whole
// subtree.
void SetOrderDirtyRecursion(const RGUINode& node) {
    if (RGUICanvas* canvas = node.GetSelfCanvas()) canvas->SetOrderDirty();
    for (const RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        if (!child->IsInValid()) SetOrderDirtyRecursion(*child);
    }
}

/// Batches are handed from canvas to canvas as they are enabled, so that a view that opens and closes its canvases
/// keeps reusing the same few. Never destroyed: canvases may give theirs back while the program ends.
ObjectPool<RGUIBatches>& GetBatchesPool() {
    static auto& batchesPool = *new ObjectPool<RGUIBatches>(&RGUIBatches::Release);
    return batchesPool;
}

/// Hands a subtree to the canvas that was added above it, as far down as the next canvases.
void Adopt(RGUINode& node, RGUINode& canvasNode) {
    // Both canvas links are set before the callbacks run, so that a callback that looks up its
    // canvas finds the new one.
    node.canvasNode = &canvasNode;
    node.nodeCanvas = canvasNode.nodeCanvas;
    node.GetEntity()->OnCanvasHierarchyChanged();
    if (node.canvasRenderer) node.canvasRenderer->OnParentChanged();
    for (RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        // A child that is its own canvasNode begins another canvas. Its subtree keeps its owner,
        // and only that canvas is told to look for its parent again.
        if (child->canvasNode != child) {
            if (child->rectTransform) Adopt(*child, canvasNode);
        } else if (RGUICanvas* nested = child->GetSelfCanvas()) {
            nested->OnParentChanged();
        }
    }
}

}  // namespace

// Life

RGUICanvas::RGUICanvas() = default;

RGUICanvas::~RGUICanvas() {
    GetBatchesPool().Release(std::exchange(batches, nullptr));
}

const RGUIBatches& RGUICanvas::GetBatches() const {
    // One empty instance serves the canvases that hold no batches, which is their state outside
    // the span from enable to disable.
    static const RGUIBatches none;
    return batches ? *batches : none;
}

float RGUICanvas::GetPlaneDistance() {
    return RGUIRenderManager::kPlaneDistance;
}

void RGUICanvas::NoneReadInPool() {
    node->SetCanvas(this);
    // Adopt copies this node's nodeCanvas down the subtree, so the canvas has to be set on the
    // node first. If the node already is its own canvasNode, there is nothing to take over.
    if (node->canvasNode != node) Adopt(*node, *node);
}

void RGUICanvas::ReadInPool(int index) {
    const CanvasItem& item = RGUICanvasComDataPool::GetItem(*this, index);
    node->SetCanvas(this);
    // The fields are written directly, without the setters, so nothing is marked dirty or moved
    // between lists here. OnEnableInNodeTree does that later.
    canvasOverrideSorting = item.overrideSorting;
    canvasSortingOrder = item.sortingOrder;
    additionalShaderChannelsFlag = item.additionalShaderChannels;
    m_RenderMode = item.updateRenderMode;
    cameraLinkId = item.cameraLinkId;
    useTextOrderOptimize = item.useTextOrderOptimize;
}

void RGUICanvas::OnLinkInNodeTree() {
    // A camera link takes precedence even when it leads to no game object: the base view's camera
    // is not used instead, and the camera stays as it was.
    if (cameraLinkId != CanvasItem::kNoLink) {
        const RGUINode* linked = node->GetLinkEntityNode(cameraLinkId);
        if (linked && linked->GetGameObject()) SetCamera(linked->GetGameObject()->GetComponent<host::Camera>());
    } else if (HasAny(node->GetEntity()->createFlag, NodeCreateFlag::BaseView)) {
        if (!baseViewCamera) baseViewCamera = Cameras::GetUiCamera();
        SetCamera(baseViewCamera.Get());
    }
}

void RGUICanvas::OnEnableInNodeTree() {
    if (!batches) batches = GetBatchesPool().Get();
    // Placed first with the parent it has, which is none after a disable. CanvasHierarchyChanged
    // then looks for the real parent and moves it there. SyncTransformParent returns early when it
    // finds no parent, so without this call a root canvas would never be registered.
    EnterPlace();
    CanvasHierarchyChanged();
    UpdateCanvasRectTransform(true);
    SetCanvasDataDirty();
    if (parentCanvas) parentCanvas->SetCanvasDataDirty();
    for (RGUICanvas* nested : nestedCanvases) nested->SetCanvasDataDirty();
}

void RGUICanvas::OnDisableInNodeTree() {
    // LeavePlace needs parentCanvas to know which list to leave, so the pointer is cleared only
    // afterwards.
    LeavePlace();
    parentCanvas = nullptr;
    CanvasHierarchyChanged();
    canvasData.ClearCanvasData();
    canvasData.dirtyFlag |= BatchDirty;
    GetBatchesPool().Release(std::exchange(batches, nullptr));
    for (RGUICanvas* nested : nestedCanvases) nested->ReleaseBatches();
    if (node->rectTransform) node->rectTransform->RemoveDrivenProperty(DrivenProperties::All);
}

// Empties the batches here and below but keeps the RGUIBatches objects, unlike a disable, which
// hands its own back to the pool. BatchDirty makes the next update fill them again.
void RGUICanvas::ReleaseBatches() {
    if (batches) batches->Release();
    canvasData.dirtyFlag |= BatchDirty;
    for (RGUICanvas* nested : nestedCanvases) nested->ReleaseBatches();
}

// Tells neither the manager nor the parent, so LeavePlace has to have run before parentCanvas is
// lost here. The batches are not touched: disabling or destruction returns them.
void RGUICanvas::Release() {
    canvasData.Release();
    nestedCanvases.clear();
    nestedCanvasHandle.Clear();
    parentCanvas = nullptr;
    canvasCamera = nullptr;
    m_RenderMode = RenderMode::WorldSpace;
    cameraLinkId = CanvasItem::kNoLink;
    canvasScaleFactor = 1;
    additionalShaderChannelsFlag = AdditionalCanvasShaderChannels::None;
    canvasSortingOrder = nestedRenderDepth = renderIndex = 0;
    canvasOverrideSorting = isForceRenderOff = isOptimizeBatchSorting = useTextOrderOptimize = isMainView = false;
}

// The tree of canvases

void RGUICanvas::EnterPlace() {
    if (HasOwnOrder()) return RGUICanvasManager::AddCanvas(this);
    // Listed twice, a canvas would be updated and drawn twice, and the matching of markers to
    // nested canvases would slip.
    if (std::ranges::count(parentCanvas->nestedCanvases, this) == 0) parentCanvas->nestedCanvases.push_back(this);
    parentCanvas->SetOrderDirty();
}

// The list is picked from the current state, so SyncTransformParent and SetOverrideSorting change
// that state only between LeavePlace and EnterPlace.
void RGUICanvas::LeavePlace() {
    if (HasOwnOrder()) return RGUICanvasManager::RemoveCanvas(this);
    if (std::erase(parentCanvas->nestedCanvases, this) > 0) parentCanvas->SetOrderDirty();
}

void RGUICanvas::SyncTransformParent() {
    RGUICanvas* found = nullptr;
    for (RGUINode* above = node->parent; above && !found; above = above->parent) found = above->GetCanvas();
    // An unchanged parent keeps the canvas's position in the list and spares the parent a new
    // order.
    if (found == parentCanvas) return;
    LeavePlace();
    parentCanvas = found;
    EnterPlace();
}

void RGUICanvas::CanvasHierarchyChanged() {
    node->GetEntity()->OnCanvasHierarchyChanged();
    SetOrderDirty();
    if (IsActiveAndEnabled()) SyncTransformParent();
}

void RGUICanvas::OnParentChanged() {
    // One that has yet to be enabled finds its parent then.
    if (!isEnabled || node->activeState != ActiveState::Enable) return;
    SyncTransformParent();
    UpdateCanvasRectTransform(true);
}

RGUICanvas* RGUICanvas::GetRootCanvas() const {
    return parentCanvas ? parentCanvas->GetRootCanvas() : const_cast<RGUICanvas*>(this);
}

RGUICanvas* RGUICanvas::GetOrderOverrideCanvas() const {
    // Ends at the latest at a canvas without a parent, since that one has to have its own order.
    return HasOwnOrder() ? const_cast<RGUICanvas*>(this) : parentCanvas->GetOrderOverrideCanvas();
}

// Settings

int RGUICanvas::GetNodeId() const {
    return node ? node->nodeId : 0;
}

Vector2 RGUICanvas::GetRenderingDisplaySize() {
    return host::Window::GetSize().ToVector2();
}

RenderMode RGUICanvas::GetRenderMode() const {
    const RGUICanvas& root = *GetRootCanvas();
    // The root decides for the whole tree. A root set to ScreenSpaceCamera without a camera
    // reports ScreenSpaceOverlay, but its stored mode stays, so it applies again once a camera is
    // set.
    const bool lacksCamera = root.m_RenderMode == RenderMode::ScreenSpaceCamera && !root.canvasCamera;
    return lacksCamera ? RenderMode::ScreenSpaceOverlay : root.m_RenderMode;
}

void RGUICanvas::SetOverrideSorting(bool value) {
    if (!parentCanvas || value == canvasOverrideSorting) return;
    LeavePlace();
    canvasOverrideSorting = value;
    EnterPlace();
}

void RGUICanvas::SetSortingOrder(int order) {
    // Ignored for a canvas in its parent's list, which is drawn where its marker stands.
    if (!HasOwnOrder()) return;
    canvasSortingOrder = order;
    RGUICanvasManager::SortList();
}

void RGUICanvas::SetAdditionalShaderChannels(AdditionalCanvasShaderChannels value) {
    if (std::exchange(additionalShaderChannelsFlag, value) != value) SetCanvasDataDirty();
}

int RGUICanvas::GetDrawLayer() const {
    if (GetRenderMode() != RenderMode::WorldSpace) return RGameLayers::GetUI();
    const host::GameObject* object = GetRootCanvas()->node->GetGameObject();
    return object ? object->GetLayer() : RGameLayers::GetUI();
}

bool RGUICanvas::GetForceRenderOff() const {
    return isForceRenderOff || (parentCanvas && parentCanvas->GetForceRenderOff());
}

void RGUICanvas::SetForceRenderOff(bool value) {
    if (!node || node->IsInValid()) return;
    // The subtree is marked because GetForceRenderOff also asks the parents. While off,
    // UpdateBatchOrder leaves a canvas's list empty, so it has to be gathered again afterwards.
    if (isForceRenderOff != value) SetOrderDirtyRecursion(*node);
    // The renderers are brought up to date each time it is forced off, so that they stand as they last were.
    if (value) canvasData.UpdateCanvasRenderers();
    isForceRenderOff = value;
}

void RGUICanvas::SetUseTextOrderOptimize(bool value) {
    if (std::exchange(useTextOrderOptimize, value) != value) SetOrderDirty();
}

void RGUICanvas::SetOptimizeBatchSorting(bool value, bool ignoreChild) {
    isOptimizeBatchSorting = value;
    // Reaches only canvases on direct children, not deeper ones. Nothing is marked dirty, so the
    // value takes effect at the next build.
    for (const RGUINode* child = ignoreChild ? nullptr : node->firstChild; child; child = child->nextBrother) {
        if (RGUICanvas* canvas = child->GetSelfCanvas()) canvas->isOptimizeBatchSorting = value;
    }
}

// A frame

void RGUICanvas::UpdateBatches() {
    const bool isNewOrder = canvasData.IsDirty(OrderDirty);
    if (isNewOrder) UpdateBatchOrder();
    canvasData.StartRendererWalk();
    // Texts are grouped by material, so the walk has to finish before they are compared, and the
    // moved records need new numbers. For example, image A, text M1, image B, text M2, text M1
    // becomes A, B, M1, M1, M2.
    if (isNewOrder && useTextOrderOptimize) {
        canvasData.FinishRendererWalk();
        OptimizeCanvasRenderersOrder(canvasData.rendererDatas);
        canvasData.RenumberRecords();
    }
    PerformBatch();
    for (RGUICanvas* nested : nestedCanvases) nested->UpdateBatches();

    // UpdateBatchOrder sets this flag on the canvas that owns the order. It is tested after the
    // nested canvases have updated, so the numbering runs over their finished lists.
    if (!canvasData.IsDirty(EventIndexDirty)) return;
    int index = 0;
    UpdateEventIndexesRecursive(index);
    canvasData.dirtyFlag &= ~EventIndexDirty;
}

void RGUICanvas::UpdateBatchOrder() {
    canvasData.ClearCanvasData();
    canvasData.dirtyFlag |= BatchDirty;
    for (RGUICanvas* nested : nestedCanvases) nested->nestedRenderDepth = kNotPlaced;
    // Returns only after the list is cleared and BatchDirty set, so a canvas that is forced off
    // loses its old batches at the next build.
    if (GetForceRenderOff()) return;

    int depth = 0;
    AddRenderersToCanvas(*node, depth);
    // Those that no renderer placed keep their mark and go last, among themselves in the order they had, so that the
    // batches and event indexes they are handed stay where they were.
    std::ranges::stable_sort(nestedCanvases, {}, [](const RGUICanvas* nested) {
        // Nested canvases with the depths kNotPlaced, 1 and 0 come out as 0, 1 and the unplaced
        // one, which matches the sequence of their injection records.
        return nested->nestedRenderDepth == kNotPlaced ? std::numeric_limits<int>::max() : nested->nestedRenderDepth;
    });
    GetOrderOverrideCanvas()->canvasData.dirtyFlag |= EventIndexDirty;
}

void RGUICanvas::AddRenderersToCanvas(RGUINode& start, int& depth) {
    if (!start.IsActive()) return;
    RGUICanvas* owner = start.GetCanvas();
    const bool isList = enableSortingOptimize && owner == this && start.HasFlag(RGUINodeFlag::ChildrenSortOptimize);
    // When this fails it has attached nothing, so the ordinary walk can take the same node without
    // doubling records.
    if (isList && AddScrollRectRenderersToCanvas(start, *this)) return;

    RGUICanvasRenderer* renderer =
        owner && start.canvasRenderer && start.canvasRenderer->isEnabled ? start.canvasRenderer : nullptr;
    // The first enabled renderer of another canvas marks that canvas's place, and the descent ends
    // there. Nodes of that canvas without a renderer are passed through until one is found.
    if (renderer && owner != this) return InjectNestedCanvas(*owner, depth);
    if (renderer) renderer->AttachToCanvas(*this, InstructionType::PushInstruction);
    for (RGUINode* child = start.firstChild; child; child = child->nextBrother) AddRenderersToCanvas(*child, depth);
    // The pop closes what the push opened around the children: a parent P with children a and b
    // gives push P, push a, push b, pop P.
    if (renderer && renderer->GetHasPopInstruction()) renderer->AttachToCanvas(*this, InstructionType::PopInstruction);
}

void RGUICanvas::InjectNestedCanvas(RGUICanvas& owner, int& depth) {
    // The owner may lie several levels down. If this canvas holds A and A holds B, a renderer of B
    // climbs to A, and A takes the place here.
    RGUICanvas* nested = &owner;
    while (nested && nested->parentCanvas != this) nested = nested->parentCanvas;
    // No place is given to a canvas outside this one's tree, to one that sorts by itself, or a
    // second time to one already placed by an earlier renderer.
    if (!nested || nested->canvasOverrideSorting || nested->nestedRenderDepth != kNotPlaced) return;
    nested->nestedRenderDepth = depth++;
    UIInstruction& injection = nested->nestedCanvasHandle.instruction;
    injection.isCanvasInjectionIndex = true;
    injection.transform = nested->node->transform->GetLocalToWorldMatrix();
    canvasData.Attach(nested->nestedCanvasHandle);
}

void RGUICanvas::PerformBatch() {
    // The walk goes ahead alone only until it meets a change; from there on the build takes it along.
    canvasData.WalkRenderersUntilBatchDirty();
    if (!canvasData.IsDirty(BatchDirty)) return;
    if (CalculateCanvasAlpha() > 0) {
        RGUIBatchManager::StartUIBatch(*batches, canvasData, isOptimizeBatchSorting);
    } else {
        batches->Release();
    }
    // At zero alpha no build takes the walk along, so the remaining renderers are brought up to
    // date here. The flags are cleared afterwards because the walk can still set BatchDirty.
    canvasData.FinishRendererWalk();
    canvasData.dirtyFlag &= ~BatchOrderDirty;
}

float RGUICanvas::CalculateCanvasAlpha() const {
    return CalculateNestedAlpha(node, nullptr, 1);
}

float RGUICanvas::CalculateNestedAlpha(const RGUINode* childNode, const RGUINode* parentNode, float inheritedAlpha) {
    float alpha = 1;
    // Groups multiply on the way up: 0.5 below 0.8 gives 0.4. If the lower one ignores its parents
    // the result is 0.5, and inheritedAlpha is left out as well.
    for (const RGUINode* above = childNode; above && above != parentNode && above->comBlock; above = above->parent) {
        const RGUICanvasGroup* group = above->comBlock->TryGetCanvasGroupCom();
        if (!group || !group->isEnabled) continue;
        alpha *= group->GetAlpha();
        if (group->ignoreParentGroups) return alpha;
    }
    return alpha * inheritedAlpha;
}

void RGUICanvas::UpdateEventIndexesRecursive(int& index) {
    auto nested = nestedCanvases.begin();
    for (RGUIRendererData* record : canvasData.rendererDatas) {
        // A record that now belongs to another canvas's data takes no index here.
        if (record->canvasData != &canvasData) continue;
        // Indexes run on through nested canvases: a record, an injected canvas with two records
        // and another record get 0, then 1 and 2, then 3.
        if (record->instruction.isCanvasInjectionIndex && nested != nestedCanvases.end()) {
            (*nested++)->UpdateEventIndexesRecursive(index);
        } else {
            record->absoluteIndex = index++;
        }
    }
}

void RGUICanvas::Render(CanvasPass& pass) {
    if (GetForceRenderOff()) return;
    pass.vertexCount += batches->vertexCount;
    pass.indexCount += batches->indexCount;

    const int sortingOrder = GetSortingOrder();
    const int layer = GetDrawLayer();
    // Advances by one at each marker batch, in step with the sorted list. Canvases left over
    // without a marker are drawn after the last batch.
    auto nested = nestedCanvases.begin();
    for (RGUIBatchItem& batch : batches->GetItems()) {
        if (!batch.canvasInjectionIndex) {
            ++pass.batchCount;
            // The offset is raised before use: with a sorting order of 10 and an offset of 0, the
            // first two batches are drawn at 11 and 12. It lives in the pass, so a nested canvas
            // drawn in between goes on from it.
            batch.Draw(WrapAdd(++pass.orderOffset, sortingOrder), layer).OnRenderUpdate();
        } else if (nested != nestedCanvases.end()) {
            (*nested++)->Render(pass);
        }
    }
    while (nested != nestedCanvases.end()) (*nested++)->Render(pass);
    pass.Advance();
}

}  // namespace skiff
