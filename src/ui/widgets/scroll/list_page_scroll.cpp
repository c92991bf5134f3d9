/*
 * Turns drags and toggles into jumps of the recycling scroller, one page being a fixed number of
 * cells. Linking collects the toggles, and waking hooks a listener to each and takes their number
 * as the page count. A drag's start stores position, time and page, and its end compares against
 * them to choose the target. Every path goes through Jump, whose completion sets the page's toggle
 * and then raises the event.
 */
#include "ui/widgets/scroll/list_page_scroll.h"

#include "core/scheduling/frame_time.h"
#include "object/node.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {

void RGUIListViewPageScroll::ReadInPool(int index) {
    settings = RGUIListViewPageScrollComDataPool::GetItem(*this, index);
}

void RGUIListViewPageScroll::OnLinkInNodeTree() {
    // A link that finds no toggle still takes its slot, so an index into the list is always the
    // page number.
    pageToggles.clear();
    for (const int16_t linkId : settings.toggleLinkIds) pageToggles.emplace_back(node->GetLinkCom<RGUIToggle>(linkId));
}

void RGUIListViewPageScroll::OnAwakeInNodeTree() {
    scroller = GetCom<RGUIRecyclingScroller>();
    pageCount = static_cast<int>(pageToggles.size());
    // The list gets its full size before a listener is added, because the listener keys are
    // addresses of its elements and growing it would move them.
    pageToggleEvents.assign(pageToggles.size(), nullptr);
    for (int page = 0; page < pageCount; ++page) {
        if (!pageToggles[page]) continue;
        pageToggleEvents[page] = [this, page](bool isOn) {
            if (isOn) JumpToPage(page);
        };
        pageToggles[page]->onValueChanged.Add(GetToggleListenerKey(page), pageToggleEvents[page]);
    }
}

ListenerKey RGUIListViewPageScroll::GetToggleListenerKey(int page) const {
    return {this, &pageToggleEvents[page]};
}

void RGUIListViewPageScroll::Release() {
    for (const Handle<RGUIToggle>& toggle : pageToggles) {
        // Removal is by owner alone, so it doesn't depend on the per-page keys.
        if (toggle) toggle->onValueChanged.RemoveAll(this);
    }
    pageToggles.clear();
    pageToggleEvents.clear();
    JumpToPageEvent.Clear();
    settings = {};
    scroller = nullptr;
    dragBeginPosition = dragBeginTime = 0;
    dragBeginPage = pageCount = currentPage = 0;
}

int RGUIListViewPageScroll::GetCurrentPage() const {
    const int axis = scroller->GetAxis();
    const float position = scroller->GetScrollRect()->GetNormalizedPosition(axis);
    // Vertical positions run from 1 at the top to 0 at the bottom, so they are flipped to count
    // pages from the top.
    const float share = axis == 0 ? position : 1 - position;
    if (!(share > 0) || pageCount <= 0) return 0;
    // With 4 pages a share of 0.6 gives 0.6 / 0.25 = 2.4, so page 2. A share of 1 would give 4,
    // one past the end, hence the separate case.
    return share >= 1 ? pageCount - 1 : FloorToInt(share / (1 / static_cast<float>(pageCount)));
}

void RGUIListViewPageScroll::OnBeginDrag(host::PointerEvent& event) {
    if (!scroller || !scroller->GetScrollRect()) return;
    dragBeginPosition = event.position[scroller->GetAxis()];
    dragBeginTime = SRPTime::GetFrameTime();
    dragBeginPage = GetCurrentPage();
}

void RGUIListViewPageScroll::OnEndDrag(host::PointerEvent& event) {
    if (!scroller || pageCount <= 0) return;
    const float delta = event.position[scroller->GetAxis()] - dragBeginPosition;
    const float elapsed = SRPTime::GetFrameTime() - dragBeginTime;
    // A release in the frame of the press has taken no time: any travel is infinitely fast, and none is no speed.
    const bool isTurned = std::abs(delta) > settings.touchDelta || std::abs(delta / elapsed) > settings.touchSpeed;
    // Dragging towards smaller coordinates moves on: with touchDelta 50, a delta of -60 from page
    // 2 goes to page 3. On the last page the clamp makes it a return to the same page.
    const int turn = delta > 0 ? -1 : delta < 0 ? 1 : 0;
    JumpToPage(isTurned ? Clamp(dragBeginPage + turn, 0, pageCount - 1) : dragBeginPage);
}

void RGUIListViewPageScroll::Jump(int page, bool isTweened) {
    using enum RGUIRecyclingScroller::TweenType;
    if (!scroller || page < 0 || page >= pageCount) return;
    // The page is recorded before the scroller moves, so GetNowPage already gives the target
    // during the tween.
    currentPage = page;
    // The scroller is addressed by cell: with 4 cells a page, page 3 starts at data index 12.
    const int dataIndex = WrapMul(page, settings.pageCellNumber);
    // Completion may come after this component is gone, so the callback holds a handle and checks
    // it.
    const auto complete = [self = Handle(this), page] {
        if (self) self->OnJumpComplete(page);
    };
    if (isTweened) {
        scroller->JumpToDataIndexForce(dataIndex, 0, 0, false, linear, settings.duration, complete);
    } else {
        scroller->JumpToDataIndex(dataIndex, 0, 0, false, immediate, 0, complete, false);
    }
}

void RGUIListViewPageScroll::OnJumpComplete(int page) {
    if (page < std::ssize(pageToggles) && pageToggles[page] && page < std::ssize(pageToggleEvents)) {
        // The toggle only shows the page here: without its own listener it does not start another jump. Put back, the
        // listener comes after any that were added since.
        RGUIToggle& toggle = *pageToggles[page];
        toggle.onValueChanged.Remove(GetToggleListenerKey(page));
        toggle.SetIsOn(true, true);
        // A listener may have released this component meanwhile.
        if (page < std::ssize(pageToggleEvents) && pageToggleEvents[page] && pageToggles[page])
            toggle.onValueChanged.Add(GetToggleListenerKey(page), pageToggleEvents[page]);
    }
    JumpToPageEvent.Invoke();
}

}  // namespace skiff
