/*
 * Turns presses and drags into a value within a range, and shows that value by moving the anchors
 * of a fill and a handle. Pointer input becomes a share of the container's length, then a value,
 * and ends in `SetValue`, which stores it and marks the slider dirty. The anchors move later, in
 * `OnUpdate` or the layout pass, so several changes in one frame cost one redraw. Direction is
 * worked out once on waking, as an axis and a reversed flag, which drawing and dragging must apply
 * alike.
 */
#include "ui/widgets/controls/slider.h"

#include "host/render/camera.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/widgets/images/image_graphic.h"

namespace skiff {
namespace {

using Utility = RGUIRectTransformUtility;

RGUIRectTransform* GetContainer(const Handle<RGUIRectTransform>& part) {
    return part ? part->GetParentRectTransform() : nullptr;
}

}  // namespace

void RGUISlider::ReadInPool(int index) {
    // A copy, because the current value and the range are kept in `settings` and change at run
    // time; the shared record must not.
    settings = RGUISliderComDataPool::GetItem(*this, index);
    interactable = settings.interactable;
}

void RGUISlider::OnLinkInNodeTree() {
    m_FillRect = node->GetLinkCom<RGUIRectTransform>(settings.fillRectLinkId);
    m_FillContainerRect = GetContainer(m_FillRect);
    m_FillImage = m_FillRect ? m_FillRect->GetCom<RGUIImage>() : nullptr;
    m_HandleRect = node->GetLinkCom<RGUIRectTransform>(settings.handleRectLinkId);
    m_HandleContainerRect = GetContainer(m_HandleRect);
}

void RGUISlider::OnAwakeInNodeTree() {
    const Direction direction = settings.direction;
    axis =
        direction == Direction::BottomToTop || direction == Direction::TopToBottom ? Axis::Vertical : Axis::Horizontal;
    reverseValue = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
}

void RGUISlider::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    // Brings the record's value into range silently: with a range of 0 to 1, a 3 becomes 1. A
    // value already in range marks nothing dirty.
    SetValue(settings.value, false);
}

void RGUISlider::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUISlider::OnUpdate() {
    if (std::exchange(valueIsDirty, false)) ExcuteUpdateVirtualsShow();
}

void RGUISlider::Release() {
    valueChangedEvent.Clear();
    settings = {};
    m_FillRect = m_FillContainerRect = m_HandleRect = m_HandleContainerRect = nullptr;
    m_FillImage = nullptr;
    axis = Axis::Horizontal;
    reverseValue = false;
    m_Offset = {};
    valueIsDirty = false;
    RGUISelectable::Release();
}

void RGUISlider::SetValue(float input, bool sendCallback) {
    float value = Clamp(input, settings.minValue, settings.maxValue);
    if (settings.wholeNumbers) value = Round(value);
    // The test for not-a-number has to come before the exchange, or it would be stored, and as it
    // never equals itself, each later check would see a change.
    if (std::isnan(value) || std::exchange(settings.value, value) == value) return;
    valueIsDirty = true;
    RGUINodeTree::SetDirty(node);
    if (sendCallback) valueChangedEvent.Invoke(value);
}

float RGUISlider::GetNormalizedValue() const {
    // A range of no length would divide by zero, so it counts as 0. Otherwise 15 in a range of 10
    // to 20 gives 0.5.
    return Approximately(settings.minValue, settings.maxValue)
               ? 0
               : InverseLerp(settings.minValue, settings.maxValue, settings.value);
}

void RGUISlider::ExcuteUpdateVirtualsShow() {
    // Reversed, a share of 0.25 puts the handle at 0.75 and the fill from 0.75 to 1.
    const float share = GetNormalizedValue(), position = reverseValue ? 1 - share : share;
    if (m_FillContainerRect && m_FillRect) {
        if (m_FillImage && m_FillImage->GetImageType() == RGUIImage::Type::Filled) {
            // A filled image covers the whole container and is cut by its fill amount. It gets the
            // unreversed share, so the end it fills from is not decided here.
            m_FillImage->SetFillAmount(share);
            Span(*m_FillRect, 0, 1);
        } else {
            reverseValue ? Span(*m_FillRect, position, 1) : Span(*m_FillRect, 0, position);
        }
    }
    if (m_HandleContainerRect && m_HandleRect) Span(*m_HandleRect, position, position);
}

/// Anchors a part between two shares of its container's length, and across its whole breadth.
void RGUISlider::Span(RGUIRectTransform& rect, float from, float to) const {
    rect.SetAnchorMin(GetAxis() == 0 ? Vector2(from, 0) : Vector2(0, from));
    rect.SetAnchorMax(GetAxis() == 0 ? Vector2(to, 1) : Vector2(1, to));
}

void RGUISlider::OnPointerDown(host::PointerEvent& event) {
    if (!MayDrag(event)) return;
    m_Offset = {};
    const Vector2 pressed = event.pressHit.screenPosition;
    // A press beside the handle moves the value there at once. A press on it only notes the grab
    // point, so that the handle does not jump under the pointer.
    if (!m_HandleContainerRect ||
        !Utility::RectangleContainsScreenPoint(m_HandleRect.Get(), pressed, event.GetEnterCamera().Get())) {
        return UpdateDrag(event);
    }
    m_Offset = Utility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), pressed, event.GetPressCamera().Get())
                   .value_or(Vector2());
}

void RGUISlider::OnDrag(host::PointerEvent& event) {
    if (MayDrag(event)) UpdateDrag(event);
}

void RGUISlider::UpdateDrag(const host::PointerEvent& event) {
    RGUIRectTransform* clickRect = m_HandleContainerRect ? m_HandleContainerRect.Get() : m_FillContainerRect.Get();
    const auto local =
        Utility::ScreenPointToLocalPointInRectangle(clickRect, event.position, event.GetPressCamera().Get());
    if (!local) return;
    const Rect rect = clickRect->GetRect();
    const float length = rect.GetSize()[GetAxis()];
    // Written this way round, it turns away a length that is not a number as well as zero, before
    // the division.
    if (!(length > 0)) return;
    // With a container from -100 to 100, a pointer at 0 and a grab offset of 10, this is (0 + 100
    // - 10) / 200 = 0.45, or 0.55 when reversed.
    const float share = Clamp01((*local - rect.GetMin() - m_Offset)[GetAxis()] / length);
    SetNormalizedValue(reverseValue ? 1 - share : share);
}

void RGUISlider::GetInspectorInfo(InspectorInfo& info) const {
    info.interactable = IsInteractable();
    info.direction = settings.direction;
    info.fillRectNode = m_FillRect ? m_FillRect->node : nullptr;
    info.handleRectNode = m_HandleRect ? m_HandleRect->node : nullptr;
    info.minValue = settings.minValue;
    info.maxValue = settings.maxValue;
    info.wholeNumbers = settings.wholeNumbers;
    info.value = settings.value;
}

}  // namespace skiff
