/*
 * Prepares the container that holds a scroller's cells and decides when its data may be reloaded.
 * Awake replaces the scroll rect's content with a new container that has a layout group and two
 * padder elements. Reloads asked for during a call into the script, or while the view is hidden,
 * are noted in state, and OnUpdate carries them out once the view is active. OnUpdate also watches
 * for changes of size, looping and motion.
 */
#include "ui/widgets/scroll/recycling_scroller.h"

#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {

void RGUIRecyclingScroller::ReadInPool(int index) {
    settings = RGUIRecyclingScrollerComDataPool::GetItem(*this, index);
    // The layout group is handed this shared pointer, so here and in Release a new object is made
    // and the old one is left unchanged for its other holders.
    padding = std::make_shared<RectOffset>(RectOffset::From(rguiData->float4Pool[settings.paddingVecId]));
}

void RGUIRecyclingScroller::OnAwakeInNodeTree() {
    _scrollRect = GetCom<RGUIScrollRect>();
    if (!_scrollRect || !node->rectTransform) {
        return Log::Error("[RGUIRecyclingScroller] {0} needs a scroll rect on its node", node->GetName());
    }
    if (RGUIRectTransform* content = _scrollRect->GetContent())
        RGUIGameObjects::DestroyImmediate(content->GetGameObject());
    BuildContainer();

    const auto createPadder = [this](std::string_view name) {
        return RGUIGameObjects::CreateRectTransformNode(name, _container->GetTransform())
            ->GetOrAddCom<RGUILayoutElement>();
    };
    _firstPadder = createPadder("First Padder");
    _lastPadder = createPadder("Last Padder");
    // Recorded now so that the first update does not take the starting size and loop setting for a
    // change.
    state._lastScrollRectSize = GetScrollRectSize();
    state._lastLoop = settings.loop;
    state.refreshOnlyIfEnabled = true;
}

void RGUIRecyclingScroller::BuildContainer() {
    const bool isVertical = GetAxis() == 1;
    RGUINode* container = RGUIGameObjects::CreateRectTransformNode("Container", node->transform);
    _layoutGroup = container->GetOrAddCom<RGUIDirectionLayoutGroup>();
    _layoutGroup->SetIsVertical(isVertical);
    _container = container->rectTransform;
    _container->SetAnchorMin(isVertical ? Vector2(0, 1) : Vector2(0, 0));
    _container->SetAnchorMax(isVertical ? Vector2(1, 1) : Vector2(0, 1));
    // Heights count upwards, so a vertical list turns settings.pivot over: 0 is the top, and 0.25
    // becomes 0.75.
    _container->SetPivot(isVertical ? Vector2(0.5f, 1 - settings.pivot) : Vector2(settings.pivot, 0.5f));
    // Offsets are measured from the anchors, so they are cleared after those are set; the
    // container then fills its parent across the scroll axis.
    _container->SetOffsetMax({});
    _container->SetOffsetMin({});
    _container->SetLocalPositionAndRotation({}, {});
    container->transform->SetLocalScale(Vector3::One());

    _scrollRect->SetContent(_container.Get());
    _scrollRect->SetHorizontal(!isVertical);
    _scrollRect->SetVertical(isVertical);

    _layoutGroup->SetSpacing(settings.spacing);
    _layoutGroup->SetPadding(padding);
    _layoutGroup->SetChildForceExpandWidth(true);
    _layoutGroup->SetChildForceExpandHeight(true);
    _layoutGroup->SetChildAlignment(settings.textAnchor);
}

bool RGUIRecyclingScroller::IsBuilt() const {
    return _scrollRect && _container && _layoutGroup && _firstPadder && _lastPadder && !_container->node->IsDie();
}

void RGUIRecyclingScroller::OnEnableInNodeTree() {
    // Without a scroll rect nothing is registered, so no update runs.
    if (!_scrollRect) return;
    _scrollRect->valueChangedEvent.Add<&RGUIRecyclingScroller::_ScrollRect_OnValueChanged>(this);
    RGUIRunners::AddUpdate(this);
    RGUIRunners::AddLateUpdate(this);
}

void RGUIRecyclingScroller::OnDisableInNodeTree() {
    if (_scrollRect) _scrollRect->valueChangedEvent.RemoveAll(this);
    RGUIRunners::RemoveUpdate(this);
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUIRecyclingScroller::OnDestroyInNodeTree() {
    StopTweens();
    for (Handle<RGUILayoutElement>* padder : {&_firstPadder, &_lastPadder}) {
        // The member is cleared before the destruction, so IsBuilt is already false for anything
        // that sets off.
        if (const auto element = std::exchange(*padder, nullptr))
            RGUIGameObjects::DestroyImmediate(element->GetGameObject());
    }
}

void RGUIRecyclingScroller::Release() {
    StopTweens();
    settings = {};
    padding = std::make_shared<RectOffset>();
    hooks = {};
    state = {};
    _delegate = nullptr;
    _scrollRect = nullptr;
    _container = nullptr;
    _layoutGroup = nullptr;
    _firstPadder = _lastPadder = nullptr;
    _cellViewSizeArray.Clear();
    _cellViewOffsetArray.Clear();
    _activeCellViews.Clear();
    _recycledCellViews.Clear();
}

RGUIScrollRect* RGUIRecyclingScroller::GetScrollRect() const {
    return _scrollRect.Get();
}

// Asks the delegate on each call and keeps nothing; a negative answer counts as no cells.
int RGUIRecyclingScroller::GetNumberOfCells() {
    const CallingOut callingOut(*this);
    return _delegate ? std::max(_delegate->GetNumberOfCells(*this), 0) : 0;
}

int RGUIRecyclingScroller::ToDataIndex(int cellIndex) {
    const int count = GetNumberOfCells();
    // With 4 cells, index 9 gives 1. The index must not be negative, since % would keep its sign;
    // an empty list gives 0 and avoids dividing by zero.
    return count > 0 ? cellIndex % count : 0;
}

float RGUIRecyclingScroller::GetScrollRectSize() const {
    return node->rectTransform ? node->rectTransform->GetRect().GetSize()[GetAxis()] : 0;
}

float RGUIRecyclingScroller::GetScrollSize() const {
    // Below 0 when the content is shorter than the view: 600 in 800 gives -200.
    return _container ? _container->GetRect().GetSize()[GetAxis()] - GetScrollRectSize() : 0;
}

float RGUIRecyclingScroller::GetLeadPadding() const {
    return padding ? padding->GetLeading(GetAxis()) : 0;
}

bool RGUIRecyclingScroller::MustDefer() {
    // The first test applies to a visible view as well: a reload from inside a call into the
    // script could change cells that the caller is still walking through, as
    // RefreshActiveCellViews does.
    return state.isCallingOut || (state.refreshOnlyIfEnabled && (!IsActiveAndEnabled() || node->IsOffUILogic()));
}

void RGUIRecyclingScroller::ReloadData(float scrollPositionFactor) {
    if (MustDefer()) {
        // Only the latest factor is kept: asking for 0.5 and then 1 while hidden places the list
        // once, at 1.
        state.cacheScrollPositionFactor = scrollPositionFactor;
        state.isIgnoreRefreshInNotVisibility = state.cacheIsNeedUpdateScrollRectPosition = true;
        return;
    }
    if (_delegate) _Resize(false, true);
    UpdateScrollRectPosition(scrollPositionFactor);
}

void RGUIRecyclingScroller::RefreshActiveCellViews() {
    if (state.isCallingOut) return RefreshAndReloadActiveCellViews(false);
    // With no cell to refresh, loads the list from the start.
    if (_activeCellViews.Count == 0) return ReloadData(0);
    const CallingOut callingOut(*this);
    for (const Handle<CellView>& cellView : _activeCellViews) {
        if (cellView) cellView->RefreshCellView();
    }
}

void RGUIRecyclingScroller::RefreshAndReloadActiveCellViews(bool /*recycleCells*/, float scrollPositionFactor) {
    // Read before _Resize, which may fill the list.
    const bool wasEmpty = _activeCellViews.Count == 0;
    if (MustDefer()) {
        state.isIgnoreRefreshInNotVisibility = true;
        state.cacheIsNeedUpdateScrollRectPosition = wasEmpty;
    } else {
        _Resize(true, true);
        if (wasEmpty) UpdateScrollRectPosition(0);
    }
    // A factor of -1 leaves the position alone.
    if (scrollPositionFactor != -1) UpdateScrollRectPosition(scrollPositionFactor);
}

void RGUIRecyclingScroller::OnUpdate() {
    if (!IsBuilt()) return;
    if (state.isIgnoreRefreshInNotVisibility && IsActiveAndEnabled() && !node->IsOffUILogic()) {
        // The flags and the factor are cleared before _Resize, so a request made while it runs
        // waits for the next update and is not wiped.
        state.isIgnoreRefreshInNotVisibility = false;
        const bool shouldPlace = std::exchange(state.cacheIsNeedUpdateScrollRectPosition, false);
        const float factor = std::exchange(state.cacheScrollPositionFactor, 0);
        _Resize(true, true);
        if (shouldPlace) UpdateScrollRectPosition(factor);
    }
    // A change of size alone counts here only while looping.
    if ((settings.loop && state._lastScrollRectSize != GetScrollRectSize()) || settings.loop != state._lastLoop) {
        _Resize(true, false);
        state._lastScrollRectSize = GetScrollRectSize();
        state._lastLoop = settings.loop;
    }

    const bool isMoving = GetLinearVelocity() != 0;
    // The exchange stores the new value and yields the old, so the hook hears only of starts and
    // stops.
    if (std::exchange(state.isScrolling, isMoving) != isMoving) {
        if (isMoving && settings.snapping) settings.isNeedCallSnap = true;
        hooks.scrollerScrollingChanged(*this, isMoving);
    }
    if (state.waitSendEndScrolledEvent) TrySendEndScrolledEvent();
}

}  // namespace skiff
