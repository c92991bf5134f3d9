// Which cells exist, and where they sit.

#include <algorithm>

#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"

namespace skiff {
namespace {

/// Cells of next to no size would need endless copies to fill a looping list's view.
constexpr int kMaxCellsToFillView = 4096;

/// A script may have destroyed it.
bool IsUsable(const Handle<RGUIRecyclingScrollerCellView>& cellView) {
    return cellView && !cellView->node->IsDie();
}

}  // namespace

// Each step feeds the next: sizes, extra copies for a loop, cell ends, content length, loop
// bounds, then cells and position. The content length is set before `SetScrollPosition`, which
// turns a position into a share of the scroll range.
void RGUIRecyclingScroller::_Resize(bool keepPosition, bool isReloadData) {
    if (!IsBuilt()) return;
    const float oldPosition = state._scrollPosition, viewSize = GetScrollRectSize();
    const float total = _AddCellViewSizes();
    // Measuring called the delegate, whose code may have torn the container down.
    if (!IsBuilt()) return;

    state._loopFirstCellIndex = 0;
    state._loopLastCellIndex = -1;
    if (settings.loop && _cellViewSizeArray.Count > 0) {
        const int count = _cellViewSizeArray.Count;
        if (total > 0 && total < viewSize) {
            // A total of 300 in a view of 1000 gives 3.33, rounded up to 4 extra copies, so the
            // block is 1500 long and covers the view. With 10 cells the limit is 409 copies.
            _DuplicateCellViewSizes(CeilToInt(std::min<float>(viewSize / total, kMaxCellsToFillView / count)), count);
        }
        // The block so far becomes the first of three. With 5 cells, the middle copy is cells 5 to
        // 9 of 15, with a full copy on either side to scroll into.
        state._loopFirstCellIndex = _cellViewSizeArray.Count;
        state._loopLastCellIndex = 2 * state._loopFirstCellIndex - 1;
        _DuplicateCellViewSizes(2, state._loopFirstCellIndex);
    }
    _CalculateCellViewOffsets();

    Vector2 size = _container->GetSizeDelta();
    size[GetAxis()] = _cellViewOffsetArray.Last() + padding->GetSum(GetAxis());
    _container->SetSizeDelta(size, true);

    if (settings.loop) {
        using enum CellViewPositionEnum;
        const float halfGap = settings.spacing * 0.5f;
        state._loopFirstScrollPosition = GetScrollPositionForCellViewIndex(state._loopFirstCellIndex, Before) + halfGap;
        state._loopLastScrollPosition =
            GetScrollPositionForCellViewIndex(state._loopLastCellIndex, After) - viewSize + halfGap;
        // The triggers lie one view outside the first and last positions. Five cells of 100 in a
        // view of 300, without spacing or padding, give positions 500 and 700, and triggers 200
        // and 1000.
        state._loopFirstJumpTrigger = state._loopFirstScrollPosition - viewSize;
        state._loopLastJumpTrigger = state._loopLastScrollPosition + viewSize;
    }
    _ResetVisibleCellViews(isReloadData);
    // The cells above were chosen for the old position. If this changes it, `_refreshActive` is
    // set and `_RefreshActive` corrects the shown range.
    SetScrollPosition(keepPosition ? oldPosition : settings.loop ? state._loopFirstScrollPosition : 0);
}

// Keeps the gap inside each size but the first, so that plain sums give cell ends: 100 and 50 with
// a gap of 10 become 100 and 60.
float RGUIRecyclingScroller::_AddCellViewSizes() {
    const CallingOut callingOut(*this);
    const float gap = _layoutGroup->GetSpacing();
    const int count = GetNumberOfCells();
    float total = 0;
    _cellViewSizeArray.Clear();
    for (int i = 0; i < count; ++i) {
        const float size = _delegate->GetCellViewSize(*this, i);
        // One NaN or infinity would spread through the sums into every later offset, so such a
        // size counts as 0.
        _cellViewSizeArray.Add((std::isfinite(size) ? size : 0) + (i > 0 ? gap : 0));
        total += _cellViewSizeArray.Last();
    }
    return total;
}

// The first size holds no gap, but its copies follow another cell and need one: 100, 60 with a gap
// of 10 grows to 100, 60, 110, 60.
void RGUIRecyclingScroller::_DuplicateCellViewSizes(int numberOfTimes, int cellCount) {
    for (int copy = 0; copy < numberOfTimes; ++copy) {
        for (int i = 0; i < cellCount; ++i) {
            _cellViewSizeArray.Add(_cellViewSizeArray[i] + (i == 0 ? _layoutGroup->GetSpacing() : 0));
        }
    }
}

void RGUIRecyclingScroller::_CalculateCellViewOffsets() {
    _cellViewOffsetArray.Clear();
    float offset = 0;
    for (const float size : _cellViewSizeArray) _cellViewOffsetArray.Add(offset += size);
}

// Halves the range to find the first cell that does not end before the position. With ends 100,
// 160 and 270 and no padding, 160 gives cell 1 and 161 gives cell 2. Past the end it gives the
// last cell, and for an empty list 0, so callers must check for cells themselves.
int RGUIRecyclingScroller::GetCellViewIndexAtPosition(float position) const {
    const float leadPadding = GetLeadPadding();
    int start = 0;
    for (int end = _cellViewOffsetArray.Count - 1; start < end;) {
        const int middle = start + (end - start) / 2;
        if (position <= _cellViewOffsetArray[middle] + leadPadding) {
            end = middle;
        } else {
            start = middle + 1;
        }
    }
    return start;
}

std::pair<int, int> RGUIRecyclingScroller::_CalculateCurrentActiveCellRange() const {
    return {GetCellViewIndexAtPosition(state._scrollPosition),
            GetCellViewIndexAtPosition(state._scrollPosition + GetScrollRectSize())};
}

void RGUIRecyclingScroller::_ResetVisibleCellViews(bool isReloadData) {
    const auto [start, end] = _CalculateCurrentActiveCellRange();
    {
        const CallingOut callingOut(*this);
        // Recycling comes first so that `AddMissingCells` can reuse these views at once. Refilling
        // comes before adding because `_AddCellView` fills new cells itself.
        RecycleCellsOutside(start, end);
        for (const Handle<CellView>& cellView : _activeCellViews) {
            if (isReloadData && IsUsable(cellView)) FillCell(*cellView);
        }
        AddMissingCells(start, end);
        // Switched off only now, so that a view recycled and reused in the same pass is not turned
        // off and on again.
        for (const Handle<CellView>& cellView : _recycledCellViews) {
            if (IsUsable(cellView)) cellView->node->SetGoActive(false);
        }
    }
    state._activeCellViewsStartIndex = start;
    state._activeCellViewsEndIndex = end;
    if (!IsBuilt()) return;
    _SetPadders();
    TrySendEndScrolledEvent();
}

// The index advances only past kept cells, since a removal shifts the next one into place. An
// empty list still yields the range 0 to 0, hence the extra test on the size count.
void RGUIRecyclingScroller::RecycleCellsOutside(int start, int end) {
    for (int i = 0; i < _activeCellViews.Count;) {
        const Handle<CellView> cellView = _activeCellViews[i];
        if (!IsUsable(cellView)) {
            _activeCellViews.RemoveAt(i);
        } else if (cellView->cellIndex >= start && cellView->cellIndex <= end && _cellViewSizeArray.Count > 0) {
            ++i;
        } else {
            hooks.cellViewWillRecycle(*cellView);
            _recycledCellViews.Add(_activeCellViews.RemoveAt(i));
            cellView->OnRecycle();
            hooks.cellViewVisibilityChanged(*cellView);
        }
    }
}

// Treats the shown cells as one run and extends its ends. If 3 to 6 are shown and 2 to 8 wanted,
// it puts 2 in front, then appends 7 and 8. With none shown, only the second loop adds cells.
void RGUIRecyclingScroller::AddMissingCells(int start, int end) {
    if (_cellViewSizeArray.Count == 0) return;
    const bool isEmpty = _activeCellViews.Count == 0;
    const int firstRemaining = isEmpty ? start : _activeCellViews.First()->cellIndex;
    const int lastRemaining = isEmpty ? start - 1 : _activeCellViews.Last()->cellIndex;
    for (int i = firstRemaining - 1; i >= start; --i) _AddCellView(i, ListPositionEnum::First);
    for (int i = lastRemaining + 1; i <= end; ++i) _AddCellView(i, ListPositionEnum::Last);
}

void RGUIRecyclingScroller::_AddCellView(int cellIndex, ListPositionEnum listPosition) {
    const int count = GetNumberOfCells();
    if (count == 0 || !IsBuilt()) return;
    const Handle<CellView> cellView = _delegate->GetCellView(*this, cellIndex % count, cellIndex);
    if (!cellView) return;

    cellView->cellIndex = cellIndex;
    cellView->dataIndex = cellIndex % count;
    cellView->active = true;
    cellView->node->SetGoActive(true);
    FillCell(*cellView);
    if (!IsUsable(cellView) || !IsBuilt()) return;

    const bool isLast = listPosition == ListPositionEnum::Last;
    isLast ? _activeCellViews.Add(cellView) : _activeCellViews.AddStart(cellView);
    // Recycled cells lie anywhere among the children, but the padders are always the outermost.
    cellView->node->SetTransformSiblingIndex(isLast ? _container->node->GetTransformChildCount() - 2 : 1);
    hooks.cellViewVisibilityChanged(*cellView);
    _layoutGroup->UpdateLayoutGroup();
}

// The stored size includes the gap that the layout group adds itself, so it is taken off: 60
// becomes 50 with a gap of 10.
void RGUIRecyclingScroller::FillCell(CellView& cellView) {
    const float length =
        _cellViewSizeArray[cellView.cellIndex] - (cellView.cellIndex > 0 ? _layoutGroup->GetSpacing() : 0);
    cellView.GetTransform()->SetLocalScale(Vector3::One());
    cellView.RefreshCellView();
    if (!cellView.node->IsDie()) SetMinLength(*cellView.GetOrAddCom<RGUILayoutElement>(), length);
}

void RGUIRecyclingScroller::SetMinLength(RGUILayoutElement& element, float length) const {
    GetAxis() == 0 ? element.SetMinWidth(length) : element.SetMinHeight(length);
}

void RGUIRecyclingScroller::_SetPadders() {
    if (_cellViewSizeArray.Count == 0) return;
    const auto setPadder = [this](RGUILayoutElement& padder, float length) {
        SetMinLength(padder, length);
        padder.node->SetGoActive(length > 0);
    };
    const int start = state._activeCellViewsStartIndex;
    // A cell's end less its size is where the cell before it ends: with ends 100, 160, 270 and
    // sizes 100, 60, 110, cell 2 needs a padder of 160. At cell 0 the length is 0 and the padder
    // is switched off.
    setPadder(*_firstPadder, _cellViewOffsetArray[start] - _cellViewSizeArray[start]);
    setPadder(*_lastPadder, _cellViewOffsetArray.Last() - _cellViewOffsetArray[state._activeCellViewsEndIndex]);
}

void RGUIRecyclingScroller::TrySendEndScrolledEvent() {
    if (!hooks.scrollerEndScrolled) return;
    // While a shown cell is still being created, the flag records that the event is owed.
    state.waitSendEndScrolledEvent = std::ranges::any_of(
        _activeCellViews, [](const Handle<CellView>& cellView) { return cellView && cellView->IsAsyncCreating(); });
    if (state.waitSendEndScrolledEvent) return;
    hooks.scrollerEndScrolled(*this, state._activeCellViewsStartIndex, state._activeCellViewsEndIndex);
}

RGUIRecyclingScrollerCellView* RGUIRecyclingScroller::GetCellView(host::GameObject* cellPrefab) {
    while (_recycledCellViews.Count > 0) {
        if (const Handle<CellView> recycled = _recycledCellViews.RemoveAt(0); IsUsable(recycled)) return recycled.Get();
    }
    if (!cellPrefab || !IsBuilt()) return nullptr;

    host::Transform* parent = _container->GetTransform();
    const auto job = RGUIGameObjects::AsyncInstantiateAndGetRootNode(cellPrefab, parent, LoadPriority::UIRenderSync);
    RGUINode* root = job ? job->rootNode : RGUIGameObjects::InstantiateNode(cellPrefab, parent);
    if (!root) return nullptr;
    // An asynchronously created root can get its cell component here. A directly instantiated one
    // must bring it, or the result is null and the cell is left out.
    auto* cellView = job ? root->GetOrAddCom<RGUIListViewCell>() : root->GetCom<RGUIListViewCell>();
    if (job) cellView->StartAsyncCreate(job->asyncCreaterId);
    root->transform->SetLocalPositionAndRotation({}, {});
    return cellView;
}

}  // namespace skiff
