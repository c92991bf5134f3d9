/*
 * Turns drags, track presses and move events into one scroll value, and shows it by setting the
 * handle's anchors inside its parent. Player input ends in SetValue, which redraws and notifies
 * only on a change. Linking finds the handle and enabling then takes its parent as the container,
 * so linking has to come first. A track press runs as a routine that a lift, a drag, a new press,
 * a disable or a release stops.
 */
#include "ui/widgets/scroll/scrollbar.h"

#include "host/render/camera.h"
#include "object/entity.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"

namespace skiff {
namespace {

using Utility = RGUIRectTransformUtility;

// Used for 0 or 1 steps, where dividing by the count less one would give a negative or infinite
// step.
constexpr float kFreeStepSize = 0.1f;

}  // namespace

void RGUIScrollbar::ReadInPool(int index) {
    settings = RGUIScrollbarComDataPool::GetItem(*this, index);
    interactable = settings.interactable;
}

void RGUIScrollbar::OnLinkInNodeTree() {
    if (const RGUINode* handle = node->GetLinkEntityNode(settings.handleRectLinkID)) handleRect = handle->rectTransform;
}

void RGUIScrollbar::OnEnableInNodeTree() {
    // Without a handle both references stay null, and UpdateVisuals then does nothing.
    containerRect = handleRect ? handleRect->GetParentRectTransform() : nullptr;
    UpdateVisuals();
}

void RGUIScrollbar::OnDisableInNodeTree() {
    EndTrackPress();
}

void RGUIScrollbar::OnControlLayout() {
    if (IsActiveAndEnabled()) UpdateVisuals();
}

void RGUIScrollbar::OnRender() {
    if (node->HasFlag(RGUINodeFlag::RectTransformDimensionsChange)) UpdateVisuals();
}

void RGUIScrollbar::Release() {
    EndTrackPress();
    onValueChanged.Clear();
    settings = {};
    interactable = true;
    handleRect = containerRect = nullptr;
    offset = {};
}

void RGUIScrollbar::SetValue(float value, bool notify) {
    // The new value is stored before the comparison, so a listener that reads GetValue sees it. An
    // equal value neither redraws nor notifies.
    if (std::exchange(settings.value, value) == value) return;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value);
}

void RGUIScrollbar::SetSize(float size) {
    if (std::exchange(settings.size, size) != size) UpdateVisuals();
}

float RGUIScrollbar::GetStepSize() const {
    // Five steps have four gaps between them, so each is 1 / 4 = 0.25.
    return settings.numberOfSteps > 1 ? 1.0f / static_cast<float>(settings.numberOfSteps - 1) : kFreeStepSize;
}

void RGUIScrollbar::UpdateVisuals() {
    if (!containerRect || !handleRect) return;
    // The handle travels only over the part it does not fill. Value 0.25 with size 0.2 gives 0.25
    // * 0.8 = 0.2, so the anchors are 0.2 and 0.4, or 0.6 and 0.8 when reversed.
    const float size = settings.size, movement = Clamp01(settings.value) * (1 - size);
    // The axis not scrolled keeps anchors 0 and 1, so they span the container across.
    Vector2 anchorMin(0, 0), anchorMax(1, 1);
    anchorMin[GetAxis()] = GetReverseValue() ? 1 - movement - size : movement;
    anchorMax[GetAxis()] = GetReverseValue() ? 1 - movement : movement + size;
    handleRect->SetAnchorMin(anchorMin);
    handleRect->SetAnchorMax(anchorMax);
}

bool RGUIScrollbar::MayDrag(const host::PointerEvent& event) {
    return IsActiveAndEnabled() && IsInteractable() && event.button == host::PointerButton::Left;
}

void RGUIScrollbar::OnBeginDrag(host::PointerEvent& event) {
    EndTrackPress();
    if (!MayDrag(event) || !containerRect) return;
    offset = {};
    const Vector2 pressed = event.pressHit.screenPosition;
    // For a press off the handle the offset stays zero, and the first drag brings the handle's
    // centre to the pointer.
    if (!Utility::RectangleContainsScreenPoint(handleRect.Get(), pressed, event.GetEnterCamera().Get())) return;
    if (const auto local =
            Utility::ScreenPointToLocalPointInRectangle(handleRect.Get(), pressed, event.GetPressCamera().Get())) {
        offset = *local - handleRect->GetRect().GetCenter();
    }
}

void RGUIScrollbar::OnDrag(host::PointerEvent& event) {
    if (!MayDrag(event) || !handleRect) return;
    const auto local =
        Utility::ScreenPointToLocalPointInRectangle(containerRect.Get(), event.position, event.GetPressCamera().Get());
    if (!local) return;

    const Rect container = containerRect->GetRect();
    // Taking off the size delta leaves the size that the anchors span.
    const Vector2 handleSize = handleRect->GetRect().GetSize() - handleRect->GetSizeDelta();
    const Vector2 corner = *local - offset - container.GetMin() - handleSize * 0.5f;
    // A container 200 long with size 0.2 leaves 160 of travel, so a corner at 40 gives 0.25.
    const float remaining = container.GetSize()[GetAxis()] * (1 - settings.size);
    // A handle that fills its container has no travel, and the division below would be by zero.
    if (!(remaining > 0)) return;
    const float share = corner[GetAxis()] / remaining;
    SetValue(Clamp01(GetReverseValue() ? 1 - share : share), true);
}

void RGUIScrollbar::OnPointerDown(host::PointerEvent& event) {
    if (!MayDrag(event)) return;
    // A second finger takes the press over, so that the handle still steps once a frame and a disable ends it.
    EndTrackPress();
    pointerDownRepeat =
        node->GetEntity()->StartRoutine(RepeatTrackPress(event.pressHit.screenPosition, event.GetEnterCamera()));
}

/// Steps the handle by its own size towards the press, once a frame, while it is away from it. The press lasts until
/// the pointer is lifted or a drag begins, so a handle moved off the press point by someone else steps back to it.
Routine RGUIScrollbar::RepeatTrackPress(Vector2 position, Ref<host::Camera> camera) {
    std::optional<float> heading;
    // The wait is the loop's step, so `continue` also waits for the end of the frame before it
    // looks again.
    for (;; co_await Wait::EndOfFrame()) {
        if (!handleRect || Utility::RectangleContainsScreenPoint(handleRect.Get(), position, camera.Get())) continue;
        const auto local = Utility::ScreenPointToLocalPointInRectangle(handleRect.Get(), position, camera.Get());
        if (!local) continue;
        // A press beside the handle, which the handle can never cover, must not shake it to and fro.
        const float towards = Sign((*local)[GetAxis()]);
        if (heading.value_or(towards) != towards) break;
        heading = towards;
        Shift(towards * settings.size);
    }
}

void RGUIScrollbar::EndTrackPress() {
    // The id is reset as it is read, so the same routine is not stopped twice.
    Routines::Stop(std::exchange(pointerDownRepeat, RoutineId::None));
}

void RGUIScrollbar::OnMove(host::MoveEvent& event) {
    using host::MoveDirection;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    const bool isVertical = GetAxis() == 1;
    if (event.moveDir == (isVertical ? MoveDirection::Up : MoveDirection::Right)) Shift(GetStepSize());
    // Directions across the scroll axis match neither test and leave the value alone.
    if (event.moveDir == (isVertical ? MoveDirection::Down : MoveDirection::Left)) Shift(-GetStepSize());
}

void RGUIScrollbar::Shift(float amount) {
    // In a reversed bar larger coordinates mean a smaller value, hence the sign. The clamp stops a
    // step of 0.1 from 0.95 at 1.
    SetValue(Clamp01(settings.value + (GetReverseValue() ? -amount : amount)), true);
}

void RGUIScrollbar::GetInspectorInfo(InspectorInfo& info) const {
    static_cast<Item&>(info) = settings;
    // InspectorInfo has its own `interactable`, which hides the one copied with the item. This
    // fills the outer one with the live state.
    info.interactable = IsInteractable();
    const RGUIRectTransform* handle = handleRect.Get();
    info.handleRect = handle && handle->node ? handle->node->GetGameObject() : nullptr;
}

}  // namespace skiff
