// The scroll position, and all that moves it by itself: the loop's wrap, jumps and snapping.

#include <array>

#include "core/scheduling/scheduler.h"
#include "host/loop/time.h"
#include "host/tween/ease.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

// Has to match `_Resize`, which appends two copies to the block it starts from.
constexpr int kLoopCopies = 3;

// Runs from 0 to 1 but passes 1 on the way, reaching about 1.05 at half time. `u` must not exceed
// 1, where `std::pow` would get a negative base and return NaN, so the caller clamps it.
float Spring(float u) {
    return (std::sin(u * kPi * (0.2f + 2.5f * u * u * u)) * std::pow(1 - u, 2.2f) + u) * (1 + 1.2f * (1 - u));
}

/// Overshoots further than its in and out halves do alone.
float InOutBack(float time) {
    constexpr float kOvershoot = 2.5949094f;
    const auto in = [](float t) { return t * t * ((kOvershoot + 1) * t - kOvershoot); };
    // The second half mirrors the first: a quarter of the way gives about -0.1, three quarters
    // about 1.1.
    return time < 0.5f ? in(2 * time) / 2 : 1 - in(2 - 2 * time) / 2;
}

}  // namespace

float RGUIRecyclingScroller::EvaluateTween(TweenType type, float time) {
    using host::Ease;
    // The families in the order of TweenType. Both enums list each as in, out and in-out.
    constexpr std::array kFamilies = {Ease::InQuad, Ease::InCubic, Ease::InQuart,  Ease::InQuint, Ease::InSine,
                                      Ease::InExpo, Ease::InCirc,  Ease::InBounce, Ease::InBack,  Ease::InElastic};
    constexpr int kForms = 3;

    if (type == TweenType::immediate) return 1;
    if (type == TweenType::linear) return Clamp01(time);
    if (type == TweenType::spring) return Spring(Clamp01(time));
    if (type == TweenType::easeInOutBack) return InOutBack(time);
    // These start off zero by 2^-10, and a jump's first frame is drawn at that step, not where the jump began.
    if (type == TweenType::easeInExpo) return std::exp2(10 * (time - 1));
    if (type == TweenType::easeInOutExpo && time < 0.5f) return std::exp2(10 * (2 * time - 1)) / 2;
    // `easeInOutCubic` is 5 past `easeInQuad`: 5 / 3 picks the second family and 5 % 3 its third
    // form. Being unsigned, a value below `easeInQuad` becomes a huge index and is rejected like
    // one past the end.
    const auto index = static_cast<unsigned>(ToUnderlying(type) - ToUnderlying(TweenType::easeInQuad));
    if (index / kForms >= kFamilies.size()) return 0;
    return host::EvaluateEase(static_cast<Ease>(ToUnderlying(kFamilies[index / kForms]) + index % kForms), time);
}

float RGUIRecyclingScroller::GetLinearVelocity() const {
    return _scrollRect ? _scrollRect->GetVelocity()[GetAxis()] : 0;
}

void RGUIRecyclingScroller::SetLinearVelocity(float value) {
    if (_scrollRect) _scrollRect->SetVelocity(GetAxis() == 0 ? Vector2(value, 0) : Vector2(0, value));
}

// With ends 100, 160 and 270, spacing 10 and lead padding 5, cell 1 starts at 115 and ends at 165.
// The first cell's leading position is 0, which keeps the lead padding in view.
float RGUIRecyclingScroller::GetScrollPositionForCellViewIndex(int cellViewIndex, CellViewPositionEnum insertPosition) {
    const int count = _cellViewOffsetArray.Count;
    const bool isBefore = insertPosition == CellViewPositionEnum::Before;
    if (count == 0 || (cellViewIndex <= 0 && isBefore)) return 0;
    if (cellViewIndex >= count) return _cellViewOffsetArray[count - 2];
    if (!isBefore) return _cellViewOffsetArray[cellViewIndex] + GetLeadPadding();
    return _cellViewOffsetArray[cellViewIndex - 1] + settings.spacing + GetLeadPadding();
}

// In a loop, adding the cell count leads to the same item in the second run of the data: with 5
// items, item 2 becomes cell 7.
float RGUIRecyclingScroller::GetScrollPositionForDataIndex(int dataIndex, CellViewPositionEnum insertPosition) {
    return GetScrollPositionForCellViewIndex(settings.loop ? WrapAdd(dataIndex, GetNumberOfCells()) : dataIndex,
                                             insertPosition);
}

// NaN fails the comparison and gives 0. The upper limit can exceed the scroll range: five cells of
// 100 in a view of 300 allow 400, though the content travels only 200.
float RGUIRecyclingScroller::ClampToCells(float position) {
    const float last = GetScrollPositionForCellViewIndex(_cellViewSizeArray.Count - 1, CellViewPositionEnum::Before);
    return position > 0 ? std::min(position, last) : 0;
}

void RGUIRecyclingScroller::SetScrollPosition(float value) {
    value = ClampToCells(value);
    if (!IsBuilt() || std::exchange(state._scrollPosition, value) == value) return;
    const float share = value / GetScrollSize();
    // The vertical share is reversed because the scroll rect counts it from the bottom: position
    // 50 of 200 is 0.25 from the top and becomes 0.75.
    _scrollRect->SetNormalizedPosition(GetAxis() == 0 ? share : 1 - share, GetAxis());
    state._refreshActive = true;
}

// Unlike `SetScrollPosition`, this neither clamps to the cells nor skips an unchanged value, and
// it stores the position even when there is no container.
void RGUIRecyclingScroller::UpdateScrollRectPosition(float factor) {
    if (!std::isfinite(factor)) factor = 0;
    state._scrollPosition = GetScrollSize() * factor;
    if (!IsBuilt()) return;
    _scrollRect->SetNormalizedPosition(GetAxis() == 0 ? factor : 1 - factor, GetAxis());
    state._refreshActive = true;
}

void RGUIRecyclingScroller::_ScrollRect_OnValueChanged(Vector2 val) {
    if (!IsBuilt()) return;
    state._scrollPosition = (GetAxis() == 0 ? val.x : 1 - val.y) * GetScrollSize();
    state._refreshActive = settings.isValueChanging = true;
    hooks.scrollerScrolled(*this, val, state._scrollPosition);

    const float speed = std::abs(GetLinearVelocity());
    // Catches the list as it slows to the threshold. Speed 0 is left to the timer in
    // `OnLateUpdate`, and a snap under way is not restarted by the changes its own tween causes.
    if (settings.snapping && !state._snapJumping && speed != 0 && speed <= settings.snapVelocityThreshold) Snap();
    _RefreshActive();
    state.lastScrollRectVelocity = _scrollRect->GetVelocity();
}

void RGUIRecyclingScroller::_RefreshActive() {
    // Cleared first, because the wrap below can set it again through `SetScrollPosition`, and the
    // next refresh must then still happen.
    state._refreshActive = false;
    if (!IsBuilt()) return;

    const float position = state._scrollPosition;
    const bool isBeforeLoop = position < state._loopFirstJumpTrigger;
    if (settings.loop && (isBeforeLoop || position > state._loopLastJumpTrigger)) {
        // Taken before the jump and put back after it, so that the wrap does not break the
        // scroll's momentum.
        const Vector2 velocity = settings.snapJumpToCenter ? state.lastScrollRectVelocity : _scrollRect->GetVelocity();
        // With first and last positions 500 and 700 and triggers 200 and 1000, position 190 goes
        // to 690 and 1010 goes to 510, one block away.
        SetScrollPosition(isBeforeLoop ? state._loopLastScrollPosition - (state._loopFirstJumpTrigger - position)
                                       : position - state._loopLastJumpTrigger + state._loopFirstScrollPosition);
        _scrollRect->SetVelocity(velocity);
    }
    if (_CalculateCurrentActiveCellRange() !=
        std::pair(state._activeCellViewsStartIndex, state._activeCellViewsEndIndex)) {
        _ResetVisibleCellViews(false);
    }
}

void RGUIRecyclingScroller::OnLateUpdate() {
    if (state._refreshActive) _RefreshActive();

    const bool isResting = !state._snapJumping && !state.isScrolling && !settings.isValueChanging &&
                           std::abs(GetLinearVelocity()) <= settings.snapVelocityThreshold;
    if (settings.snapping && settings.isNeedCallSnap && isResting) {
        // With a limit of 0.2 and frames of 0.06, the fourth resting frame snaps, at 0.24.
        settings.calcSnapTime += host::Time::GetDeltaTime();
        if (settings.limitCallSanpTime <= settings.calcSnapTime) {
            settings.isNeedCallSnap = false;
            Snap();
        }
    }
    // Cleared only after the rest test above has read it. A frame in which the list moved starts
    // the count again.
    if (std::exchange(settings.isValueChanging, false)) settings.calcSnapTime = 0;
}

void RGUIRecyclingScroller::Snap() {
    const int count = GetNumberOfCells();
    if (count == 0 || !IsBuilt()) return;
    // Only the first of overlapping snaps saves the inertia. A later one would save the false set
    // below, and `SnapJumpComplete` would restore that.
    if (!std::exchange(state._snapJumping, true)) state._snapInertia = _scrollRect->GettInertia();
    _scrollRect->SetInertia(false);
    SetLinearVelocity(0);
    settings.isNeedCallSnap = false;
    settings.calcSnapTime = 0;

    if (settings.snapJumpToCenter) {
        // The cell before the nearest, which may be -1: scripts count on that, and are told the index plus 1.
        state._snapDataIndex = (state._activeCellViewsStartIndex + FindCellNearestCenter() - 1) % count;
        hooks.snapJumpToCenterScrolled(*this, state._snapDataIndex + 1);
    } else {
        const float watched = state._scrollPosition + GetScrollRectSize() * Clamp01(settings.snapWatchOffset);
        state._snapCellViewIndex = GetCellViewIndexAtPosition(watched);
        state._snapDataIndex = state._snapCellViewIndex % count;
    }
    JumpToDataIndex(
        state._snapDataIndex, settings.snapJumpToOffset, settings.snapCellCenterOffset, settings.snapUseCellSpacing,
        settings.snapTweenType, settings.snapTweenTime, [this] { SnapJumpComplete(); }, false);
}

/// Its place among the shown cells.
int RGUIRecyclingScroller::FindCellNearestCenter() {
    // Brings the scroller's position into the container's space, in which the cells' local
    // positions are measured.
    const float center = _container->GetTransform()->InverseTransformPoint(node->transform->GetPosition())[GetAxis()];
    int nearest = 0;
    float nearestDistance = kInfinity;
    for (int i = 0; i < _activeCellViews.Count; ++i) {
        if (!_activeCellViews[i]) continue;
        const float distance = std::abs(_activeCellViews[i]->GetTransform()->GetLocalPosition()[GetAxis()] - center);
        if (distance < nearestDistance) std::tie(nearest, nearestDistance) = std::pair(i, distance);
    }
    return nearest;
}

// The snap state is reset before the hook runs, so a listener can start another snap. If a loop
// shows the item more than once, the first copy is reported, and null if none is shown.
void RGUIRecyclingScroller::SnapJumpComplete() {
    state._snapJumping = false;
    if (_scrollRect) _scrollRect->SetInertia(state._snapInertia);
    const auto found = std::ranges::find_if(_activeCellViews, [this](const Handle<CellView>& cellView) {
        return cellView && cellView->dataIndex == state._snapDataIndex;
    });
    hooks.scrollerSnapped(*this, state._snapCellViewIndex, state._snapDataIndex,
                          found == _activeCellViews.end() ? nullptr : found->Get());
}

void RGUIRecyclingScroller::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing,
                                            TweenType tweenType, float tweenTime, Action jumpComplete,
                                            bool isLimitPos) {
    if (GetStartDataIndex() == 0 && GetEndDataIndex() == GetNumberOfCells() - 1) {
        if (jumpComplete) jumpComplete();
        return;
    }
    const float target = CalculateJumpTarget(dataIndex, scrollerOffset, cellOffset, useSpacing);
    // Item 4 of five cells of 100 starts at 400, but in a view of 300 the limit brings the target
    // down to 200.
    StartTween(tweenType, tweenTime, isLimitPos ? std::min(target, GetScrollSize()) : target, std::move(jumpComplete));
}

void RGUIRecyclingScroller::JumpToDataIndexForce(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing,
                                                 TweenType tweenType, float tweenTime, Action jumpComplete) {
    StartTween(tweenType, tweenTime, CalculateJumpTarget(dataIndex, scrollerOffset, cellOffset, useSpacing),
               std::move(jumpComplete));
}

// With cells of 100, no spacing, a view of 300 and both offsets 0.5, item 3 gives 300 + 50 - 150 =
// 200, where the centres of cell and view meet at 350.
float RGUIRecyclingScroller::CalculateJumpTarget(int dataIndex, float scrollerOffset, float cellOffset,
                                                 bool useSpacing) {
    const CallingOut callingOut(*this);
    const int count = GetNumberOfCells();
    float cellSize = cellOffset != 0 && _delegate ? _delegate->GetCellViewSize(*this, dataIndex) : 0;
    if (useSpacing) {
        // A cell inside the list has spacing on both sides; each is added in turn, as the positions are summed.
        cellSize += settings.spacing;
        if (dataIndex > 0 && dataIndex < count - 1) cellSize += settings.spacing;
    }
    const float offset = cellSize * cellOffset - GetScrollRectSize() * scrollerOffset;

    // A looping list goes to the nearest copy, and to the later of two that are equally near.
    float target = kInfinity;
    for (int copy = 0; copy < (settings.loop ? kLoopCopies : 1); ++copy) {
        const int cellIndex = WrapAdd(dataIndex, WrapMul(copy, count));
        const float candidate = offset + GetScrollPositionForCellViewIndex(cellIndex, CellViewPositionEnum::Before);
        // From position 350, item 1 of five cells of 100 lies at 100, 600 and 1100. The first two
        // are both 250 away, and the negated test takes 600.
        if (!(std::abs(state._scrollPosition - target) < std::abs(state._scrollPosition - candidate)))
            target = candidate;
    }
    target = ClampToCells(target);
    // Steps back by one gap, so that the spacing before the cell comes into view too.
    return useSpacing ? ClampToCells(target - settings.spacing) : target;
}

void RGUIRecyclingScroller::StartTween(TweenType type, float time, float end, Action complete) {
    if (!IsBuilt()) return;
    const RoutineId id = SRPScheduler::Instance().RunCoroutine(
        TweenPosition(type, time, state._scrollPosition, end, std::move(complete)));
    tweenCoroutines.push_back(id);
    // Runs after the new id is added, so that it is dropped as well if its routine has already
    // ended.
    std::erase_if(tweenCoroutines, [](RoutineId started) { return !Routines::IsRunning(started); });
}

// The routines work on this scroller's members, so none may run on after it is gone.
void RGUIRecyclingScroller::StopTweens() {
    for (const RoutineId id : std::exchange(tweenCoroutines, {})) Routines::Stop(id);
}

// The parameters are values because the routine outlives the call that starts it, and references
// could dangle. An immediate tween or a time of 0 goes straight to the end, and reports only the
// end of tweening.
Routine RGUIRecyclingScroller::TweenPosition(TweenType type, float time, float start, float end, Action complete) {
    if (type != TweenType::immediate && time != 0) {
        _scrollRect->SetVelocity({});
        state.isTweening = true;
        hooks.scrollerTweeningChanged(*this, true);

        for (state._tweenTimeLeft = 0; state._tweenTimeLeft < time;) {
            // `start` and `end` stay unwrapped, so each frame wraps its position afresh: from 900
            // to 1100, a share of 0.75 gives 1050, which is past a trigger at 1000 and becomes
            // 550. Unclamped interpolation lets the back and elastic types overshoot.
            float position = LerpUnclamped(start, end, EvaluateTween(type, state._tweenTimeLeft / time));
            if (settings.loop && end > start && position > state._loopLastJumpTrigger) {
                position += state._loopFirstScrollPosition - state._loopLastJumpTrigger;
            } else if (settings.loop && end < start && position < state._loopFirstJumpTrigger) {
                position = state._loopLastScrollPosition - (state._loopFirstJumpTrigger - position);
            }
            SetScrollPosition(position);
            // Unscaled time keeps the tween at its pace while game time is slowed or stopped.
            state._tweenTimeLeft += host::Time::GetUnscaledDeltaTime();
            co_await Wait::NextFrame();
        }
    }
    // The loop ends without drawing the full share, so the exact end is set here. `complete` then
    // runs while `isTweening` still holds its value.
    SetScrollPosition(end);
    if (complete) complete();
    state.isTweening = false;
    hooks.scrollerTweeningChanged(*this, false);
}

}  // namespace skiff
