/*
 * Runs the life of one scroller cell, above all the wait for a template that is instantiated
 * asynchronously. StartAsyncCreate registers the cell for a check before canvases render, and that
 * check polls the request until it fails or finishes. On success the cell takes over its layout
 * data and is filled or hidden; on failure or destruction the request is cancelled.
 */
#include "ui/widgets/scroll/cell_view.h"

#include "object/entity.h"
#include "object/node_objects.h"
#include "object/runners.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {

void RGUIRecyclingScrollerCellView::StartAsyncCreate(int id) {
    // The flag lasts only as long as the wait; the finishing branch clears it.
    node->SetFlag(RGUINodeFlag::ForceLayoutElement);
    asyncCreaterId = id;
    if (IsAsyncCreating()) RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUIRecyclingScrollerCellView::EndAsyncCreate() {
    asyncCreaterId = 0;
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
}

void RGUIRecyclingScrollerCellView::OnPreWillRenderCanvases() {
    if (!IsAsyncCreating()) return;
    bool isError = false;
    const RGUINode* finished = RGUIGameObjects::TryGetAsyncInstantiateGameObject(asyncCreaterId, isError);
    // A failed request takes the same way out as destruction: polling stops and the id is
    // cancelled.
    if (isError) return OnDestroyInNodeTree();
    if (!finished) return;

    node->ClearFlag(RGUINodeFlag::ForceLayoutElement);
    // The id is zeroed before the fill, so IsAsyncCreating is already false when OnRefreshCellView
    // runs.
    EndAsyncCreate();
    ResumeLayoutElementData();
    // A cell recycled during the wait has active false, so it is hidden and not filled with data
    // it no longer stands for.
    active ? OnRefreshCellView() : node->SetGoActive(false);
}

void RGUIRecyclingScrollerCellView::ResumeLayoutElementData() {
    auto* element = GetOrAddCom<RGUILayoutElement>();
    RGUIData* data = node->GetEntity()->rguiData.Get();
    if (!data) return;
    for (const RGUIData::ComItem& item : data->GetComItems(node->GetEntity()->GetComblockId())) {
        if (item.poolType != ComType::LayoutElement || item.poolIndex < 0) continue;
        // Reading the record overwrites the element's minimum size, so the present values are
        // saved and put back afterwards.
        const Vector2 minSize(element->GetMinWidth(), element->GetMinHeight());
        element->OnReadInPool(data, item.poolIndex);
        element->SetMinWidth(minSize.x);
        element->SetMinHeight(minSize.y);
    }
}

void RGUIRecyclingScrollerCellView::OnDestroyInNodeTree() {
    if (!IsAsyncCreating()) return;
    // EndAsyncCreate zeroes the field, so the id is copied for the cancel call.
    const int id = asyncCreaterId;
    EndAsyncCreate();
    RGUIGameObjects::TryCancelAsyncInstantiateGameObject(id, false);
}

void RGUIRecyclingScrollerCellView::OnRecycle() {
    active = false;
    cellIndex = dataIndex = 0;
}

void RGUIRecyclingScrollerCellView::Release() {
    OnRecycle();
    cellIdentifier.clear();
    asyncCreaterId = 0;
}

void RGUIListViewCell::Release() {
    RGUIRecyclingScrollerCellView::Release();
    // An empty callback is what lets a delegate install its own when the cell is used again.
    refreshCell = nullptr;
}

}  // namespace skiff
