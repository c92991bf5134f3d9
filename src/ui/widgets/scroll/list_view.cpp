/*
 * Drives a virtual list by keeping cells only for the index range that the scroll position shows.
 * Each update refreshes the content size, advances a jump or lets the subclass snap, and then
 * rebuilds or shifts the active cells. Late update repeats the size and cell work, so requests
 * made in between are handled in the same frame. The subclass turns positions into ranges, while
 * the owner's callbacks create and take back the cells.
 */
#include "ui/widgets/scroll/list_view.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {

void RGUIListView::OnEnableInNodeTree() {
    RGUIScrollRect* scrollRect = GetScrollRect();
    if (!scrollRect) return Log::Error("[RGUIListView] {0} needs a scroll rect on its node", node->GetName());
    // Scrolling only marks the cells as stale; the range is worked out once in Refresh, however
    // many changes came before it.
    scrollRect->valueChangedEvent.Add(this, [this](Vector2) { refreshActive = true; });
    RGUIRunners::AddLateUpdate(this);
    RGUIRunners::AddUpdate(this);
}

void RGUIListView::OnDisableInNodeTree() {
    if (RGUIScrollRect* scrollRect = GetScrollRect()) scrollRect->valueChangedEvent.RemoveAll(this);
    RGUIRunners::RemoveLateUpdate(this);
    RGUIRunners::RemoveUpdate(this);
}

void RGUIListView::Release() {
    GetCellDel = nullptr;
    CellCountDel = nullptr;
    GetCellSizeDel = nullptr;
    RecycleCellDel = nullptr;
    refreshCallback = nullptr;
    CellCount = 0;
    refreshSize = refreshData = refreshActive = draging = false;
    activeRange = {};
    activeCells.clear();
    // A negative index means that no jump is pending, so this cancels one under way.
    JumpToIndex(-1, 0, -1);
}

void RGUIListView::Reload(std::function<void()> callback) {
    // A second request before the refresh replaces the first one's callback.
    refreshCallback = std::move(callback);
    refreshSize = refreshData = true;
}

void RGUIListView::JumpToIndex(int index, float offset, float speed) {
    jumpIndex = index;
    jumpOffset = offset;
    jumpSpeed = speed;
}

RGUIScrollRect* RGUIListView::GetScrollRect() const {
    return GetCom<RGUIScrollRect>();
}

RGUIRectTransform* RGUIListView::GetScrollContent() const {
    return GetScrollRect() ? GetScrollRect()->GetContent() : nullptr;
}

RGUIRectTransform* RGUIListView::GetScrollView() const {
    RGUIRectTransform* viewport = GetScrollRect() ? GetScrollRect()->GetViewPort() : nullptr;
    return viewport ? viewport : node->rectTransform;
}

void RGUIListView::OnUpdate() {
    if (!GetScrollContent() || !GetScrollView()) return;
    RefreshSize();
    // While the list is empty, a jump stays pending here and snapping stays off.
    if (IsJumping() && CellCount > 0) {
        StepJump();
    } else if (!IsJumping() && !draging) {
        UpdateSnapping();
    }
    Refresh();
}

void RGUIListView::OnLateUpdate() {
    if (!GetScrollContent() || !GetScrollView()) return;
    RefreshSize();
    // Only immediate jumps are taken here. A timed one has had its step in the update, and another
    // would double its speed.
    if (IsJumping() && jumpSpeed <= 0) StepJump();
    Refresh();
}

void RGUIListView::RefreshSize() {
    // The flag is cleared before the callbacks run, so a reload requested from within them stays
    // set for the next pass.
    if (!std::exchange(refreshSize, false)) return;
    CellCount = std::max(CellCountDel(), 0);
    Vector2 size = CalculateContentSize(CellCount);
    // The content is at least as large as the viewport on both axes, even with few cells or none.
    if (RGUIRectTransform* viewport = GetScrollRect()->GetViewPort()) size = Max(size, viewport->GetRect().GetSize());

    constexpr Vector2 kCenter(0.5f, 0.5f);
    RGUIRectTransform& content = *GetScrollContent();
    content.SetAnchorMin(kCenter);
    content.SetAnchorMax(kCenter);
    content.SetPivot(kCenter);
    content.SetSizeDelta(size);
}

void RGUIListView::StepJump() {
    // An index past the end goes to the last cell: 50 in a list of 20 becomes 19.
    jumpIndex = std::min(jumpIndex, CellCount - 1);
    RGUIScrollRect& scrollRect = *GetScrollRect();
    const Vector2 position = GetCellPositionAtIndex(jumpIndex) + Vector2(jumpOffset, jumpOffset);
    const Vector2 excess = GetScrollContent()->GetRect().GetSize() - GetScrollView()->GetRect().GetSize();
    const Vector2 current = scrollRect.GetNormalizedPosition();
    // Positions are divided by the distance the content can travel. With content 1000 and view
    // 400, a cell at 300 gives 300 / 600 = 0.5; vertically 150 gives 1 - 0.25 = 0.75, as 1 is the
    // top. An axis with nothing to scroll keeps its value, which also avoids dividing by zero.
    const Vector2 target(excess.x > 0 ? position.x / excess.x : current.x,
                         excess.y > 0 ? 1 - position.y / excess.y : current.y);

    const float step = host::Time::GetDeltaTime() * jumpSpeed;
    // At speed 2 and 0.02 seconds the step is 0.04. Once the rest is no longer than the step, the
    // position is set exactly, which ends the jump without overshooting.
    if (jumpSpeed > 0 && step < std::abs(target.x - current.x)) {
        return scrollRect.SetNormalizedPosition({current.x + step * Sign(target.x - current.x), current.y});
    }
    scrollRect.SetNormalizedPosition(target);
    jumpIndex = -1;
}

void RGUIListView::Refresh() {
    // Taken first, so that a reload from inside a cell's callback is not lost.
    const bool isRebuild = std::exchange(refreshData, false);
    if (!std::exchange(refreshActive, false) && !isRebuild) return;

    CellRange range = CalculateCurrentActiveCellRange(GetScrollRect()->GetNormalizedPosition());
    range = {Clamp(range.start, 0, CellCount), Clamp(range.end, 0, CellCount)};
    // An unchanged range needs no new cells, but a rebuild replaces them even then.
    if (isRebuild || range != activeRange) ResetVisibleCells(range, !isRebuild);
    // Every active cell is updated, including those that stayed, since their place in the view may
    // have changed.
    for (const auto& [cell, index] : activeCells) {
        if (cell) UpdateCell(*cell, index);
    }

    // The callback waits if a cell's callback asked for another reload during this one; it runs
    // after the pass that leaves none pending.
    if (!isRebuild || refreshData) return;
    if (const auto callback = refreshCallback) callback();
    refreshCallback = nullptr;
}

void RGUIListView::ResetVisibleCells(CellRange range, bool keepsCellsInRange) {
    // Moving from 0–5 to 2–7 (ends exclusive) gives back cells 0 and 1, keeps 2 to 4 and adds 5
    // and 6. A rebuild gives back all of them, without resetting their transforms.
    std::erase_if(activeCells, [&](const CellData& data) {
        if (keepsCellsInRange && data.Index >= range.start && data.Index < range.end) return false;
        if (keepsCellsInRange && data.Cell) {
            data.Cell->GetTransform()->SetLocalPositionAndRotation({}, {});
            data.Cell->GetTransform()->SetLocalScale(Vector3::One());
        }
        RecycleCellDel(data.Index, data.Cell.Get());
        return true;
    });

    for (int index = range.start; index < range.end; ++index) {
        if (std::ranges::find(activeCells, index, &CellData::Index) != activeCells.end()) continue;
        const Ref<host::GameObject> cell = GetCellDel(index);
        // An index without a cell is left out and, as the range is still recorded below, is asked
        // for again only when the range changes or the list reloads.
        if (!cell) continue;
        cell->GetTransform()->SetParent(GetScrollContent()->GetTransform(), false);
        LayoutCell(*cell, index);
        activeCells.push_back({cell, index});
    }
    activeRange = range;
}

}  // namespace skiff
