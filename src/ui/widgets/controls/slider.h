#pragma once

#include "host/base/event.h"
#include "object/data/data_pool.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {

class RGUIImage;
class RGUIRectTransform;

/// A value in a range, shown by a fill and a handle that each move within their parent, and set by pressing or
/// dragging. A new value shows at the next update or layout pass.
class RGUISlider final : public RGUISelectable, public host::InitializePotentialDragHandler, public host::DragHandler {
public:
    static constexpr ComType kComType = ComType::Slider;
    SKIFF_MEMBER_ENUM(Direction, int, LeftToRight, RightToLeft, BottomToTop, TopToBottom);
    SKIFF_MEMBER_ENUM(Axis, int, Horizontal, Vertical);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUISliderComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Bool("interactable", interactable, true);
            f.Link("fill", fillRectLinkId);
            f.Link("handle", handleRectLinkId);
            f.Enum("direction", direction, Direction::LeftToRight);
            f.Float("minValue", minValue, 0);
            f.Float("maxValue", maxValue, 1);
            f.Bool("wholeNumbers", wholeNumbers, false);
            f.Float("value", value, 0);
        }

        bool interactable = true;
        int fillRectLinkId = -1;
        int handleRectLinkId = -1;
        Direction direction = Direction::LeftToRight;
        float minValue = 0;
        float maxValue = 0;
        bool wholeNumbers = false;
        float value = 0;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void OnControlLayout() override { ExcuteUpdateVirtualsShow(); }
    void Release() override;

    void OnPointerDown(host::PointerEvent& event) override;
    void OnInitializePotentialDrag(host::PointerEvent& event) override { event.useDragThreshold = false; }
    void OnDrag(host::PointerEvent& event) override;

    float GetValue() const { return settings.value; }

    struct InspectorInfo {
        bool interactable = true;
        Direction direction = Direction::LeftToRight;
        RGUINode* fillRectNode = nullptr;
        RGUINode* handleRectNode = nullptr;
        float minValue = 0;
        float maxValue = 0;
        bool wholeNumbers = false;
        float value = 0;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const;
    /// Clamps, and rounds if it takes whole numbers. What is not a number is ignored.
    void SetValue(float input, bool sendCallback);
    float GetNormalizedValue() const;
    void SetNormalizedValue(float share) { SetValue(Lerp(settings.minValue, settings.maxValue, share), true); }
    // A new range takes effect with the next value.
    float GetMinValue() const { return settings.minValue; }
    float GetMaxValue() const { return settings.maxValue; }
    void SetMinValue(float value) { settings.minValue = value; }
    void SetMaxValue(float value) { settings.maxValue = value; }

    Event<float> valueChangedEvent;

private:
    int GetAxis() const { return ToUnderlying(axis); }
    bool MayDrag(const host::PointerEvent& event) const {
        return TakesInput() && event.button == host::PointerButton::Left;
    }
    void UpdateDrag(const host::PointerEvent& event);
    void ExcuteUpdateVirtualsShow();
    void Span(RGUIRectTransform& rect, float from, float to) const;

    Item settings;
    // Found when the node is linked: a fill image added later, or a part moved to another parent, does not count.
    Handle<RGUIRectTransform> m_FillRect;
    Handle<RGUIRectTransform> m_FillContainerRect;
    Handle<RGUIImage> m_FillImage;
    Handle<RGUIRectTransform> m_HandleRect;
    Handle<RGUIRectTransform> m_HandleContainerRect;
    // From the direction, when the node wakes.
    Axis axis = Axis::Horizontal;
    bool reverseValue = false;
    /// Where the handle was grabbed.
    Vector2 m_Offset;
    bool valueIsDirty = false;
};
using RGUISliderComDataPool = ComDataPool<RGUISlider::Item>;

}  // namespace skiff
