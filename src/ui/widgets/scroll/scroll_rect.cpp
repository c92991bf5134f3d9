/*
 * Keeps one content rect placed inside a view rect. Drags, scrollbar changes, tweens and callers
 * move the content at once; the late update then glides or springs it back, and compares bounds
 * and position with the previous step to decide whether to tell scrollbars and listeners. Offsets
 * and normalized positions are computed from two boxes in the view's space, which go stale when
 * the content moves and so are refreshed before use. A separate layout pass sizes the viewport
 * around scrollbars that appear on demand. Enabling and disabling must pair up, since they add and
 * remove the late update and the scrollbar listeners.
 */
#include "ui/widgets/scroll/scroll_rect.h"

#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/tween/tweens.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/widgets/scroll/scrollbar.h"

namespace skiff {
namespace {

constexpr int kAxes[] = {0, 1};
/// Differences in size or position that count as none.
constexpr float kSizeTolerance = 0.01f;
constexpr float kOffsetTolerance = 0.001f;
// In units a second. Without a floor, the exponential slow-down would creep on long after the
// movement stopped being visible.
constexpr float kRestingSpeed = 1;
constexpr float kRubberStiffness = 0.55f;
/// How quickly the velocity follows a drag, per second.
constexpr float kVelocityFollowRate = 10;

Vector2 With(Vector2 vector, int axis, float value) {
    vector[axis] = value;
    return vector;
}

float StopIfSlow(float speed) {
    return std::abs(speed) < kRestingSpeed ? 0 : speed;
}

bool IsLeftButton(const host::PointerEvent& event) {
    return event.button == host::PointerButton::Left;
}

}  // namespace

// Copies the pooled record, so later setters change this component alone. It has to run before the
// links are resolved, because SetContent reads the flag derived here.
void RGUIScrollRect::ReadInPool(int index) {
    settings = RGUIScrollRectComDataPool::GetItem(*this, index);
    enableItemSortOptimize = !settings.disableBatchOptimize;
}

void RGUIScrollRect::OnLinkInNodeTree() {
    if (const RGUINode* content = node->GetLinkEntityNode(settings.contentLinkId)) SetContent(content->rectTransform);
    if (const RGUINode* viewport = node->GetLinkEntityNode(settings.viewPortLinkId))
        m_Viewport = viewport->rectTransform;
    bars[0].scrollbar = node->GetLinkCom<RGUIScrollbar>(settings.horizontalScrollbarLinkId);
    bars[1].scrollbar = node->GetLinkCom<RGUIScrollbar>(settings.verticalScrollbarLinkId);
}

void RGUIScrollRect::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this);
    for (const int axis : kAxes) {
        if (!bars[axis].scrollbar) continue;
        // Registered under `this`, which lets OnDisableInNodeTree remove the listeners again. The
        // guard drops the changes that UpdateScrollbars itself writes, so they do not come back as
        // moves of the content.
        bars[axis].scrollbar->GetOnValueChanged().Add(this, [this, axis](float value) {
            if (!isUpdatingScrollbar) SetNormalizedPosition(value, axis);
        });
    }
    UpdateOptimizeClipRect();
    RGUINodeTree::OnLayoutChange(node);
}

void RGUIScrollRect::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    for (const Bar& bar : bars) {
        if (bar.scrollbar) bar.scrollbar->GetOnValueChanged().RemoveAll(this);
    }
    // Otherwise a rect that is enabled again would go on with its old drag or glide.
    m_Dragging = false;
    m_Velocity = {};
}

void RGUIScrollRect::Release() {
    // Has to come first: it finds the scrollbars through `bars`, which is emptied below, and their
    // listeners would otherwise stay registered.
    OnDisableInNodeTree();
    valueChangedEvent.Clear();
    enableItemSortOptimize = true;
    settings = {};
    optimizeClipRect = false;
    m_Content = m_Viewport = nullptr;
    bars = {};
    m_ViewBounds = m_ContentBounds = m_PrevViewBounds = m_PrevContentBounds = {};
    m_PrevPosition = m_PointerStartLocalCursor = m_ContentStartPosition = {};
}

void RGUIScrollRect::SetContent(RGUIRectTransform* content) {
    // The old flag is cleared before the new one is set, so passing the same rect again leaves it
    // flagged.
    if (enableItemSortOptimize && m_Content) m_Content->node->ClearFlag(RGUINodeFlag::ChildrenSortOptimize);
    if (enableItemSortOptimize && content) content->node->SetFlag(RGUINodeFlag::ChildrenSortOptimize);
    m_Content = content;
}

RGUIRectTransform* RGUIScrollRect::GetContent() const {
    return m_Content.Get();
}

RGUINode* RGUIScrollRect::GetContentNode() const {
    return m_Content ? m_Content->node : nullptr;
}

RGUIRectTransform* RGUIScrollRect::GetViewPort() const {
    return m_Viewport.Get();
}

RGUIRectTransform* RGUIScrollRect::GetViewRect() const {
    return m_Viewport ? m_Viewport.Get() : node->rectTransform;
}

// Takes the content's world corners into the view's space and keeps the box around them, so scaled
// or rotated content is measured as the view sees it. Without a view both boxes stay empty;
// without content, only the content's does.
void RGUIScrollRect::MeasureBounds() {
    m_ViewBounds = m_ContentBounds = {};
    RGUIRectTransform* view = GetViewRect();
    if (!view) return;
    const Rect rect = view->GetRect();
    m_ViewBounds = Bounds::FromCenterSize(Vector3(rect.GetCenter()), Vector3(rect.GetSize()));
    if (!m_Content) return;

    m_Content->GetWorldCorners(m_Corners);
    const Matrix4x4 toView = view->GetTransform()->GetWorldToLocalMatrix();
    Vector3 min = Vector3::One() * kFloatMax, max = -min;
    for (const Vector3 corner : m_Corners) {
        const Vector3 inView = toView.MultiplyPoint3x4(corner);
        min = Min(min, inView);
        max = Max(max, inView);
    }
    m_ContentBounds = Bounds::FromMinMax(min, max);
}

/// Content that is smaller than the view counts as filling it, and sits where its pivot puts it.
void RGUIScrollRect::AdjustBounds() {
    for (const int axis : kAxes) {
        const float excess = m_ViewBounds.GetSize()[axis] - m_ContentBounds.GetSize()[axis];
        if (!(excess > 0)) continue;
        // Take a view of 0 to 100 and content of 0 to 60. With pivot 0 the centre moves from 30 to
        // 50 and the box becomes 0 to 100, keeping its left edge; with pivot 1 it becomes -40 to
        // 60, keeping its right edge.
        m_ContentBounds.center[axis] -= excess * (m_Content->GetPivot()[axis] - 0.5f);
        m_ContentBounds.extents[axis] = m_ViewBounds.extents[axis];
    }
}

void RGUIScrollRect::UpdateBounds() {
    MeasureBounds();
    if (m_Content) AdjustBounds();
}

bool RGUIScrollRect::IsScrollingNeeded(int axis) const {
    return m_ContentBounds.GetSize()[axis] > m_ViewBounds.GetSize()[axis] + kSizeTolerance;
}

float RGUIScrollRect::GetNormalizedPosition(int axis) {
    UpdateBounds();
    const float contentSize = m_ContentBounds.GetSize()[axis], viewSize = m_ViewBounds.GetSize()[axis];
    // For a view of 0 to 100 over content of -50 to 250, 50 of the 200 hidden units have passed,
    // which gives 0.25.
    const float passed = m_ViewBounds.GetMin()[axis] - m_ContentBounds.GetMin()[axis];
    // Nothing is hidden in this case and the division below would be by zero or nearly so; the
    // answer is one end or the other.
    if (contentSize <= viewSize || Approximately(contentSize, viewSize)) return passed > 0 ? 1 : 0;
    return passed / (contentSize - viewSize);
}

void RGUIScrollRect::SetNormalizedPosition(float value, int axis) {
    if (!m_Content) return;
    UpdateBounds();
    const float hidden = m_ContentBounds.GetSize()[axis] - m_ViewBounds.GetSize()[axis];
    // The inverse of GetNormalizedPosition. With the view at 0 to 100 and the content at -50 to
    // 250, a value of 0.5 wants the content's minimum at -100, so the anchored position changes by
    // -50.
    const float contentMin = m_ViewBounds.GetMin()[axis] - value * hidden;
    const Vector2 position = m_Content->GetAnchoredPosition();
    const float wanted = position[axis] + contentMin - m_ContentBounds.GetMin()[axis];
    // A target within the tolerance returns before the speed is cleared, so a negligible
    // correction does not stop a glide.
    if (!std::isfinite(wanted) || std::abs(position[axis] - wanted) <= kSizeTolerance) return;

    m_Content->SetAnchoredPosition(With(position, axis, wanted), true);
    m_Velocity[axis] = 0;
    UpdateBounds();
}

void RGUIScrollRect::SetNormalizedPosition(Vector2 value) {
    for (const int axis : kAxes) SetNormalizedPosition(value[axis], axis);
}

host::Tween* RGUIScrollRect::DoPosition(int axis, float from, float to, float duration,
                                        std::function<void()> complete) {
    std::function<void(host::Tween*)> told;
    // An empty completion must stay empty: once wrapped it would pass the test in
    // DoPositionAction, and calling it would throw.
    if (complete) told = [complete = std::move(complete)](host::Tween*) { complete(); };
    return DoPositionAction(axis, from, to, duration, std::move(told));
}

host::Tween* RGUIScrollRect::DoPositionAction(int axis, float from, float to, float duration,
                                              std::function<void(host::Tween*)> complete) {
    // The tween may outlive the component, so its callbacks test a handle instead of relying on
    // `this`.
    const Handle<RGUIScrollRect> self = this;
    const auto place = [self, axis](float value) {
        if (self) self->SetNormalizedPosition(value, axis);
    };
    host::Tween* tween = host::Tweens::FromTo<float>(place, from, to, duration)->KeepWhile([self] {
        return self && !self->node->IsDestroy();
    });
    return tween->OnComplete([place, to, ended = Handle<host::Tween>(tween), complete = std::move(complete)] {
        // Applies the end value before the caller is told, so that the completion finds the
        // content in its final place.
        place(to);
        if (complete) complete(ended.Get());
    });
}

/// What must be added to bring the content, moved by `delta`, back over the view.
Vector2 RGUIScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (settings.movementType == MovementType::Unrestricted) return offset;
    // With the view at 0 to 100 and content at 0 to 300, a delta of 30 opens a gap at the left;
    // toMin is -30, and adding it closes the gap. A positive toMax is a gap at the opposite end.
    // Current bounds are a precondition, so callers run UpdateBounds first.
    const Vector2 toMin = m_ViewBounds.GetMin().XY() - (m_ContentBounds.GetMin().XY() + delta);
    const Vector2 toMax = m_ViewBounds.GetMax().XY() - (m_ContentBounds.GetMax().XY() + delta);
    if (settings.horizontal)
        offset.x = toMin.x < -kOffsetTolerance ? toMin.x : toMax.x > kOffsetTolerance ? toMax.x : 0;
    if (settings.vertical) offset.y = toMax.y > kOffsetTolerance ? toMax.y : toMin.y < -kOffsetTolerance ? toMin.y : 0;
    return offset;
}

// Maps an overstretch to less than the view's size, with growing resistance and the same sign. In
// a view of 100, a pull of 100 gives about 35.5 and a pull of 1000 about 84.6.
float RGUIScrollRect::RubberDelta(float overStretching, float viewSize) {
    return (1 - 1 / (std::abs(overStretching) * kRubberStiffness / viewSize + 1)) * viewSize * Sign(overStretching);
}

void RGUIScrollRect::SetContentAnchoredPosition(Vector2 position) {
    const Vector2 current = m_Content->GetAnchoredPosition();
    for (const int axis : kAxes) {
        // An axis that may not scroll keeps its present value, so callers can compute both axes
        // without checking.
        if (!CanScroll(axis) || !std::isfinite(position[axis])) position[axis] = current[axis];
    }
    if (position == current) return;
    m_Content->SetAnchoredPosition(position, true);
    UpdateBounds();
}

void RGUIScrollRect::OnInitializePotentialDrag(host::PointerEvent& event) {
    if (IsLeftButton(event)) m_Velocity = {};
}

void RGUIScrollRect::OnBeginDrag(host::PointerEvent& event) {
    // IsActiveAndEnabled also requires content, which is why m_Content is used below without a
    // test.
    if (!IsLeftButton(event) || !IsActiveAndEnabled()) return;
    UpdateBounds();
    m_PointerStartLocalCursor = RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(
                                    GetViewRect(), event.position, event.GetPressCamera().Get())
                                    .value_or(Vector2());
    m_ContentStartPosition = m_Content->GetAnchoredPosition();
    m_Dragging = true;
}

void RGUIScrollRect::OnDrag(host::PointerEvent& event) {
    if (!m_Dragging || !IsLeftButton(event) || !IsActiveAndEnabled()) return;
    const std::optional<Vector2> cursor = RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(
        GetViewRect(), event.position, event.GetPressCamera().Get());
    if (!cursor) return;

    UpdateBounds();
    // Measured from the start of the drag, not from the last event, so the rubber effect below is
    // not applied on top of itself.
    Vector2 position = m_ContentStartPosition + (*cursor - m_PointerStartLocalCursor);
    // The bounds describe the content where it is now, so the delta has to be relative to its
    // current position.
    const Vector2 offset = CalculateOffset(position - m_Content->GetAnchoredPosition());
    position += offset;
    for (const int axis : kAxes) {
        if (settings.movementType != MovementType::Elastic || offset[axis] == 0) continue;
        // The offset has just put the content back at the edge; this lets it past again by the
        // damped amount. Clamped movement skips the step and stays at the edge.
        position[axis] -= RubberDelta(offset[axis], m_ViewBounds.GetSize()[axis]);
    }
    SetContentAnchoredPosition(position);
}

void RGUIScrollRect::OnEndDrag(host::PointerEvent& event) {
    if (IsLeftButton(event)) m_Dragging = false;
}

void RGUIScrollRect::OnLateUpdate() {
    if (!m_Content) return;
    UpdateBounds();
    // Unscaled, so scrolling goes on while the game's time scale is 0.
    const float deltaTime = host::Time::GetUnscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (!m_Dragging && (offset != Vector2() || m_Velocity != Vector2())) offset = Settle(offset, deltaTime);

    const Vector2 position = m_Content->GetAnchoredPosition();
    if (m_Dragging && settings.inertia && deltaTime > 0) {
        // Follows the drag gradually: a frame of 0.02 seconds takes in a fifth of the difference,
        // so the speed at release reflects several frames and not just the last.
        m_Velocity = Lerp(m_Velocity, (position - m_PrevPosition) / deltaTime, deltaTime * kVelocityFollowRate);
    }
    if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds || position != m_PrevPosition) {
        UpdateScrollbars(offset);
        valueChangedEvent.Invoke(GetNormalizedPosition());
        // Recorded after the listeners ran, so a move that one of them made through
        // SetNormalizedPosition counts as seen and raises no further event by itself.
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
}

Vector2 RGUIScrollRect::Settle(Vector2 offset, float deltaTime) {
    const Vector2 current = m_Content->GetAnchoredPosition();
    Vector2 position = current;
    for (const int axis : kAxes) {
        float& speed = m_Velocity[axis];
        if (settings.movementType == MovementType::Elastic && offset[axis] != 0) {
            const float target = current[axis] + offset[axis];
            // SmoothDamp updates `speed` through the reference, so the next frame carries on from
            // it.
            position[axis] = SmoothDamp(current[axis], target, speed, settings.elasticity, kInfinity, deltaTime);
            speed = StopIfSlow(speed);
        } else {
            // Raising the rate to the frame time makes the slow-down independent of the frame
            // rate: at 0.135, a speed of 100 falls to 13.5 in a second, however many frames that
            // takes.
            speed = settings.inertia ? StopIfSlow(speed * std::pow(settings.decelerationRate, deltaTime)) : 0;
            position[axis] += speed * deltaTime;
        }
    }
    if (settings.movementType == MovementType::Clamped) {
        // The step may have crossed an edge, so the offset is taken again for the new position,
        // and this one is returned.
        offset = CalculateOffset(position - current);
        position += offset;
    }
    SetContentAnchoredPosition(position);
    return offset;
}

void RGUIScrollRect::UpdatePrevData() {
    m_PrevPosition = m_Content ? m_Content->GetAnchoredPosition() : Vector2();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// The order counts: SetLayoutHorizontal settles which bars expand and fits the viewport,
// SetLayoutVertical uses both results to fit the bars, and UpdateScrollbars then writes their
// sizes and values.
void RGUIScrollRect::OnControlLayout() {
    if (!GetViewRect()) return;
    UpdateBounds();
    SetLayoutHorizontal();
    SetLayoutVertical();
    UpdateScrollbars({});
}

RGUIScrollRect::ScrollbarVisibility RGUIScrollRect::GetScrollbarVisibility(int axis) const {
    return axis == 0 ? settings.horizontalScrollbarVisibility : settings.verticalScrollbarVisibility;
}

void RGUIScrollRect::UpdateCachedData() {
    // With no viewport linked the view is this node itself, which is not its own parent, so
    // nothing expands and the node's own rect is left alone. A bar that is not linked does not
    // count against expanding.
    bool areAllChildren = GetViewRect()->node->parent == node;
    for (const Bar& bar : bars) areAllChildren &= !bar.scrollbar || bar.scrollbar->node->parent == node;

    for (const int axis : kAxes) {
        Bar& bar = bars[axis];
        RGUIRectTransform* rect = bar.scrollbar ? bar.scrollbar->node->rectTransform : nullptr;
        bar.isExpanding =
            areAllChildren && rect && GetScrollbarVisibility(axis) == ScrollbarVisibility::AutoHideAndExpandViewport;
        // Measured across the bar: the height of the horizontal one, the width of the vertical
        // one.
        bar.thickness = rect ? rect->GetRect().GetSize()[1 - axis] : 0;
    }
}

void RGUIScrollRect::SetLayoutHorizontal() {
    UpdateCachedData();
    if (!bars[0].isExpanding && !bars[1].isExpanding) return;

    // Try the whole rect first, then give up the room of each bar that turns out to be needed.
    RGUIRectTransform& view = *GetViewRect();
    view.SetAnchorMin({0, 0});
    view.SetAnchorMax({1, 1});
    view.SetSizeDelta({});
    view.SetAnchoredPosition({});
    if (m_Content) RGUINodeTree::ForceRebuildLayoutImmediate(m_Content->GetGameObject());
    MeasureBounds();
    // The vertical bar goes first and rebuilds the content, whose layout may depend on the width.
    // In a view of 100 by 100 with bars 10 thick it leaves a width of 90, so content 95 wide now
    // needs the horizontal bar as well.
    ShrinkViewForScrollbar(1, true);
    ShrinkViewForScrollbar(0, false);

    // The horizontal bar may have made the vertical one necessary after all.
    if (view.GetSizeDelta().x == 0 && view.GetSizeDelta().y < 0) ShrinkViewForScrollbar(1, false);
}

void RGUIScrollRect::ShrinkViewForScrollbar(int axis, bool rebuildContent) {
    if (!bars[axis].isExpanding || !IsScrollingNeeded(axis)) return;
    RGUIRectTransform& view = *GetViewRect();
    // The room is taken across the scrolling axis, and is set, not subtracted, so a second call
    // does not take it twice.
    view.SetSizeDelta(With(view.GetSizeDelta(), 1 - axis, -bars[axis].thickness));
    if (rebuildContent && m_Content) RGUINodeTree::ForceRebuildLayoutImmediate(m_Content->GetGameObject());
    MeasureBounds();
}

/// Each bar stops short of the other one.
void RGUIScrollRect::SetLayoutVertical() {
    for (const int axis : kAxes) {
        const int other = 1 - axis;
        RGUIRectTransform* rect = bars[axis].scrollbar ? bars[axis].scrollbar->node->rectTransform : nullptr;
        // A bar is refitted along its own axis only when the other one expands; otherwise its
        // placement stays as it was.
        if (!rect || !bars[other].isExpanding) continue;
        rect->SetAnchorMin(With(rect->GetAnchorMin(), axis, 0));
        rect->SetAnchorMax(With(rect->GetAnchorMax(), axis, 1));
        rect->SetAnchoredPosition(With(rect->GetAnchoredPosition(), axis, 0));
        rect->SetSizeDelta(With(rect->GetSizeDelta(), axis, IsScrollingNeeded(other) ? -bars[other].thickness : 0));
    }
    MeasureBounds();
}

void RGUIScrollRect::UpdateScrollbars(Vector2 offset) {
    for (const int axis : kAxes) {
        RGUIScrollbar* scrollbar = bars[axis].scrollbar.Get();
        if (!scrollbar) continue;
        const float contentSize = m_ContentBounds.GetSize()[axis];
        // Overstretch shortens the handle: a view of 100 over content of 400 gives 0.25, and 20
        // units past the edge make it 80 / 400, or 0.2.
        const float shown = m_ViewBounds.GetSize()[axis] - std::abs(offset[axis]);
        scrollbar->SetSize(contentSize > 0 ? Clamp01(shown / contentSize) : 1);

        // In a long list the way back from the bar's value is off by more than the tolerance, and would stop a fling.
        isUpdatingScrollbar = true;
        scrollbar->SetValue(GetNormalizedPosition(axis), true);
        isUpdatingScrollbar = false;
    }
}

void RGUIScrollRect::UpdateScrollbarVisibility() {
    for (const int axis : {1, 0}) {
        host::GameObject* object = bars[axis].scrollbar ? bars[axis].scrollbar->GetGameObject() : nullptr;
        // A permanent bar goes by whether its axis may scroll, even if the content fits; the two
        // hiding kinds go by overflow.
        const bool isWanted =
            GetScrollbarVisibility(axis) == ScrollbarVisibility::Permanent ? CanScroll(axis) : IsScrollingNeeded(axis);
        if (object && object->GetActiveSelf() != isWanted) bars[axis].scrollbar->node->SetGoActive(isWanted);
    }
}

}  // namespace skiff
