/*
 * Shows an endless list by turning a fixed ring of cells under a scroll rect. The ring is built on
 * awake if the prefab is there, or else by the first update that can load it; later updates turn
 * the ring, sample the content's speed and start a snap once it is slow. Entry i of goLinkedList
 * shows index state.firstGoIndex + i, so whatever changes one must change the other. A turn leaves
 * the content where it is and shifts the loop root inside it.
 */
#include "ui/widgets/scroll/loop_scroll_view.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/tween/tween.h"
#include "object/node_objects.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

// Unless kMaxCells cuts the ring short, these leave four to five cells' length out of view.
// TurnRing lets the two hidden ends differ by up to two cells, so at least one whole cell stays
// hidden at each end.
constexpr int kSpareCells = 4;
/// Bounds the cells in view, and the cells moved in one frame, whatever the sizes and positions are: far above what
/// any view needs, but a cell size near nothing or a jump to the far end of the float range would otherwise ask for
/// more cells than memory holds, or stall the frame. A view left short catches up over the next frames.
constexpr float kMaxCells = 16384;
constexpr float kSpeedSampleSeconds = 0.05f;
constexpr Vector2 kTopLeft(0, 1);

void SetLength(RGUIRectTransform& rect, int axis, float length) {
    Vector2 size = rect.GetSizeDelta();
    size[axis] = length;
    rect.SetSizeDelta(size);
}

}  // namespace

void RGUILoopScrollView::ReadInPool(int index) {
    settings = RGUILoopScrollViewComDataPool::GetItem(*this, index);
}

void RGUILoopScrollView::OnLinkInNodeTree() {
    cellTemplate.Link(*this, settings.cell);
}

void RGUILoopScrollView::OnAwakeInNodeTree() {
    auto* found = GetCom<RGUIScrollRect>();
    if (!found || !node->rectTransform || !(GetChildSize() > 0)) {
        return Log::Error("[RGUILoopScrollView] {0} needs a scroll rect on its node, and a cell size", node->GetName());
    }
    // Set only after the checks: a failed awake leaves it null, and OnUpdate then neither loads
    // nor builds.
    scrollRect = found;
    scrollRect->SetVertical(settings.isVertical);
    scrollRect->SetHorizontal(!settings.isVertical);
    // The content is one ring long but travels without end, so limits taken from its size would
    // stop it.
    scrollRect->SetMovementType(RGUIScrollRect::MovementType::Unrestricted);
    if (cellTemplate.prefab) BuildRing();
}

RGUIRectTransform& RGUILoopScrollView::PrepareContent(RGUIRectTransform& view) {
    if (!scrollRect->GetContent()) {
        RGUIRectTransform* content =
            RGUIGameObjects::CreateRectTransformNode("content", view.GetTransform())->rectTransform;
        scrollRect->SetContent(content);
        content->SetAnchorMin(kTopLeft);
        content->SetAnchorMax(kTopLeft);
        content->SetLocalPosition({});
    }
    scrollRect->GetContent()->SetPivot(kTopLeft);
    return *scrollRect->GetContent();
}

// Needs the scroll rect, a cell size above zero and a loaded prefab. Setting loopRootRect also
// keeps OnUpdate from building a second ring.
void RGUILoopScrollView::BuildRing() {
    RGUIRectTransform& view = scrollRect->GetViewPort() ? *scrollRect->GetViewPort() : *node->rectTransform;
    RGUIRectTransform& content = PrepareContent(view);
    RGUINode* loopRoot = RGUIGameObjects::CreateRectTransformNode("loopRoot(auto)", content.GetTransform());
    loopRootRect = loopRoot->rectTransform;
    loopRootRect->SetAnchoredPosition({});

    auto* contentGroup = loopRoot->GetOrAddCom<RGUIDirectionLayoutGroup>();
    contentGroup->SetIsVertical(settings.isVertical);
    contentGroup->SetChildForceExpandWidth(false);
    contentGroup->SetChildForceExpandHeight(false);
    contentGroup->SetChildControlWidth(false);
    contentGroup->SetChildControlHeight(false);

    // A view of 350 with cells of 100 gives 4 + 4 = 8 cells, a ring of 800 and a moveDistance of
    // 450.
    const float viewSize = view.GetRect().GetSize()[GetAxis()];
    // A size that is no number gives no cells in view.
    const int childCount = std::max(CeilToInt(std::min(viewSize / GetChildSize(), kMaxCells)), 0) + kSpareCells;
    for (int i = 0; i < childCount; ++i) {
        RGUINode* cell = RGUIGameObjects::InstantiateNode(cellTemplate.prefab.Get(), loopRoot->transform);
        if (!cell) continue;
        cell->GetOrAddCom<RGUILayoutElement>();
        cell->GetGameObject()->SetName(Format("{0}{1}", cell->GetName(), i));
        goLinkedList.emplace_back(cell);
    }

    // The new group has neither spacing nor padding.
    const float total = GetChildSize() * static_cast<float>(childCount);
    state.moveDistance = total - viewSize;
    SetLength(*loopRootRect, GetAxis(), total);
    SetLength(content, GetAxis(), total);
    if (std::exchange(state.isFlushOwed, false)) FlushAllChild();
}

bool RGUILoopScrollView::IsBuilt() const {
    return scrollRect && scrollRect->GetContent() && loopRootRect && !goLinkedList.empty() && !node->IsDie();
}

void RGUILoopScrollView::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUILoopScrollView::OnDisableInNodeTree() {
    // Empties the member before the first Kill, so the loop walks a list that nothing set off by a
    // kill can change.
    for (const Handle<host::Tween>& tween : std::exchange(moveTweenerSet, {})) {
        if (tween) tween->Kill();
    }
    RGUIRunners::RemoveUpdate(this);
}

void RGUILoopScrollView::Release() {
    cellTemplate.Release();
    settings = {};
    state = {};
    scrollRect = nullptr;
    loopRootRect = nullptr;
    goLinkedList.clear();
    moveTweenerSet.clear();
    flushAction = nullptr;
}

void RGUILoopScrollView::OnBeginDrag(host::PointerEvent&) {
    state.needSnap = false;
    state.drapping = true;
}

void RGUILoopScrollView::OnEndDrag(host::PointerEvent&) {
    state.needSnap = true;
    state.drapping = false;
}

void RGUILoopScrollView::OnUpdate() {
    if (scrollRect && !loopRootRect && goLinkedList.empty() && cellTemplate.TryLoad()) BuildRing();
    if (IsBuilt()) TurnRing();
    // Asked again because TurnRing calls the script, which may have destroyed the view or its
    // cells.
    if (!IsBuilt()) return;
    SampleSpeed();
    // The exchange stands last so that needSnap is used up only when the other tests pass. A Move
    // that ends during a drag sets it too, and the drapping test holds that snap back until the
    // drag ends.
    if (std::abs(state.speed) < settings.startSnapSpeed && !state.drapping && std::exchange(state.needSnap, false))
        Snap();
}

/// Keeps about as much of the ring before the view as behind it.
void RGUILoopScrollView::TurnRing() {
    const float position =
        (scrollRect->GetContent()->GetAnchoredPosition() + loopRootRect->GetAnchoredPosition())[GetAxis()];
    // Scrolling on moves a vertical content up and a horizontal one left, hence the sign.
    const float scrolled = settings.isVertical ? position : -position;
    const float imbalance = scrolled - (state.moveDistance - scrolled);
    if (!(std::abs(imbalance) > 2 * GetChildSize())) return;

    // One step changes the imbalance by two cells, hence the half. With cells of 100 and a
    // moveDistance of 450, scrolled 340 gives 340 - 110 = 230, and one step forward leaves 240 -
    // 210 = 30. A new ring that has not been scrolled starts at -450 and turns back two cells, so
    // its first index becomes -2.
    const int steps = FloorToInt(std::min(std::abs(imbalance) / GetChildSize() * 0.5f, kMaxCells));
    for (int i = 0; i < steps && IsBuilt(); ++i) RotateOnce(imbalance > 0 ? 1 : -1);
}

void RGUILoopScrollView::RotateOnce(int direction) {
    const bool isForward = direction > 0;
    const Handle<RGUINode> cell = isForward ? goLinkedList.front() : goLinkedList.back();
    std::ranges::rotate(goLinkedList, isForward ? goLinkedList.begin() + 1 : goLinkedList.end() - 1);
    state.firstGoIndex += direction;

    const Vector2 oneCellOn = settings.isVertical ? Vector2(0, -GetChildSize()) : Vector2(GetChildSize(), 0);
    // Makes up for the cell taken from or put at the front, so the other cells stay where they are
    // on screen.
    loopRootRect->SetAnchoredPosition(loopRootRect->GetAnchoredPosition() + oneCellOn * static_cast<float>(direction));
    // A destroyed cell keeps its place in the ring, so the order, the index and the root are
    // updated before this return.
    if (!cell) return;
    isForward ? cell->SetTransformAsLastSibling() : cell->SetTransformAsFirstSibling();
    // With 8 cells and firstGoIndex going from -2 to -1, the cell moved to the end shows -1 + 7 =
    // 6.
    FlushItem(cell->GetGameObject(), state.firstGoIndex + (isForward ? static_cast<int>(goLinkedList.size()) - 1 : 0));
}

void RGUILoopScrollView::SampleSpeed() {
    const float now = host::Time::GetUnscaledTime();
    if (now - state.lastCalSpeedTime <= kSpeedSampleSeconds) return;
    // Leaves out the root's position, so that a turn of the ring does not count as speed.
    const float position = scrollRect->GetContent()->GetAnchoredPosition()[GetAxis()];
    state.lastCalSpeedTime = now;
    state.speed = (std::exchange(state.lastPos, position) - position) / kSpeedSampleSeconds;
}

void RGUILoopScrollView::FlushAllChild() {
    // Before the ring exists the request is only noted, and BuildRing carries it out.
    state.isFlushOwed = goLinkedList.empty();
    for (int i = 0; i < std::ssize(goLinkedList); ++i) {
        if (goLinkedList[i]) FlushItem(goLinkedList[i]->GetGameObject(), state.firstGoIndex + i);
    }
}

void RGUILoopScrollView::Snap() {
    if (!settings.isPage || !IsBuilt()) return;
    const float from = scrollRect->GetNormalizedPosition(GetAxis()), unit = GetSingleChildNormalizePos();
    // With 100 / 450 = 0.222 for a cell, a position of 0.5 is 2.25 cells and goes to 2, or 0.444.
    scrollRect->DoPosition(GetAxis(), from, Round(from / unit) * unit, settings.snapTweenTime, nullptr);
}

void RGUILoopScrollView::Move(int stepCount, float duration, std::function<void()> callback) {
    if (!IsBuilt() || !IsActiveAndEnabled()) return;
    // Holds the snap back while the move runs; the last move to end asks for it again.
    state.needSnap = false;
    const float from = scrollRect->GetNormalizedPosition(GetAxis());
    const float to = from + GetSingleChildNormalizePos() * static_cast<float>(stepCount);
    // Captures a handle because the view may be gone when the tween ends; the callback is then
    // dropped too.
    const auto ended = [self = Handle(this), callback](host::Tween* done) {
        if (!self) return;
        std::erase_if(self->moveTweenerSet,
                      [done](const Handle<host::Tween>& tween) { return !tween || tween == done; });
        if (self->moveTweenerSet.empty()) self->state.needSnap = true;
        if (callback) callback();
    };
    moveTweenerSet.emplace_back(GetAxis() == 0 ? scrollRect->DoHorizontalPositionAction(from, to, duration, ended)
                                               : scrollRect->DoVerticalPositionAction(from, to, duration, ended));
}

void RGUILoopScrollView::GetInspectorInfo(InspectorInfo& info) const {
    static_cast<Item&>(info) = settings;
    info.cellAbName = cellTemplate.GetAbName();
    info.cellAssetName = cellTemplate.GetAssetName();
    info.cellPrefab = cellTemplate.prefab.Get();
}

}  // namespace skiff
