/*
 * Supplies a recycling scroller with cell count, sizes and views, passing the questions on to
 * callbacks. Linking resolves the cell template and registers this object as the scroller's
 * delegate. A cell from GetCellView carries a callback that leads back to RefreshCell, which hands
 * it to the script with its current indices.
 */
#include "ui/widgets/scroll/list_simple_delegate.h"

#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "ui/widgets/scroll/cell_view.h"

namespace skiff {

void RGUIListViewSimpleDelegate::ReadInPool(int index) {
    settings = RGUIListViewSimpleDelegateComDataPool::GetItem(*this, index);
}

void RGUIListViewSimpleDelegate::OnLinkInNodeTree() {
    // The template is linked before the scroller learns of its delegate, so GetCellPrefab reflects
    // the link by then.
    cellTemplate.Link(*this, settings.cell);
    auto* scroller = GetCom<RGUIRecyclingScroller>();
    if (!scroller)
        return Log::Error("[RGUIListViewSimpleDelegate] {0} needs a recycling scroller on its node", node->GetName());
    scroller->SetDelegate(this);
}

void RGUIListViewSimpleDelegate::Release() {
    cellTemplate.Release();
    settings = {};
    numberOfCellsDel = nullptr;
    cellSizeDel = nullptr;
    cellRefreshDel = nullptr;
}

host::GameObject* RGUIListViewSimpleDelegate::GetCellPrefab() const {
    return cellTemplate.prefab.Get();
}

void RGUIListViewSimpleDelegate::SetCellPrefab(host::GameObject* prefab) {
    // Only the prefab changes. A use taken by loading is still given back by name on release.
    cellTemplate.prefab = prefab;
}

int RGUIListViewSimpleDelegate::GetNumberOfCells(RGUIRecyclingScroller&) {
    return numberOfCellsDel();
}

float RGUIListViewSimpleDelegate::GetCellViewSize(RGUIRecyclingScroller& scroller, int dataIndex) {
    // The callback's size wins, even when it is 0. Without one, the record's width serves a
    // scroller on axis 0 and its height the other: a cell of 100 by 40 counts as 40 in a vertical
    // list.
    const std::optional<int> size = cellSizeDel(dataIndex);
    if (size) return static_cast<float>(*size);
    return scroller.GetAxis() == 0 ? settings.cellWidth : settings.cellHeight;
}

RGUIRecyclingScrollerCellView* RGUIListViewSimpleDelegate::GetCellView(RGUIRecyclingScroller& scroller, int, int) {
    auto* cell = dynamic_cast<RGUIListViewCell*>(scroller.GetCellView(GetCellPrefab()));
    // The result is null both when the scroller gives no view and when the view is not an
    // RGUIListViewCell. A cell that already has its callback goes back unchanged.
    if (!cell || cell->refreshCell) return cell;

    // Cells stay with their scroller, and know their own indices, so the callback is made only once.
    cell->refreshCell = [self = Handle(this), cell] {
        if (self) self->RefreshCell(*cell);
    };
    return cell;
}

void RGUIListViewSimpleDelegate::RefreshCell(RGUIListViewCell& cell) {
    std::optional<std::string> failure;
    if (cellRefreshDel) {
        // The indices are read from the cell at the time of the call, so a reused cell is filled
        // for its present place.
        failure = cellRefreshDel(cell, cell.dataIndex, cell.cellIndex);
    } else {
        failure = "CellRefreshDel is not set";
        Log::Error("{0}", *failure);
    }
    if (!failure) return;
    // The failure has been logged on its own already; this says where it happened.
    Log::Error("cellPrefab {0}, cellLinkId:{1}, name:{2}\n{3}", GetCellPrefab() ? GetCellPrefab()->GetName() : "",
               cellTemplate.GetLinkId(), node->GetName(), *failure);
}

void RGUIListViewSimpleDelegate::GetInspectorInfo(InspectorInfo& info) const {
    info = {cellTemplate.GetAbName(), cellTemplate.GetAssetName(), cellTemplate.prefab.Get()};
}

}  // namespace skiff
