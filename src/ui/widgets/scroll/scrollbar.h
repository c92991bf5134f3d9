#pragma once

#include "host/base/event.h"
#include "host/loop/routine.h"
#include "object/data/data_pool.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {

class RGUIRectTransform;

/// Shows a value and a size, each from 0 to 1, as a handle inside its parent. The player drags the handle, presses the
/// track or uses the arrow keys.
class RGUIScrollbar final : public RGUISelectable,
                            public host::InitializePotentialDragHandler,
                            public host::BeginDragHandler,
                            public host::DragHandler {
public:
    static constexpr ComType kComType = ComType::Scrollbar;
    SKIFF_MEMBER_ENUM(Direction, int, LeftToRight, RightToLeft, BottomToTop, TopToBottom);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIScrollbarComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Bool("interactable", interactable, true);
            f.Enum("direction", direction, Direction::LeftToRight);
            f.Link("handle", handleRectLinkID);
            f.Int("numberOfSteps", numberOfSteps);
            f.Float("value", value);
            f.Float("size", size, 0.2f);
        }

        bool interactable = true;
        Direction direction = Direction::LeftToRight;
        int handleRectLinkID = -1;
        /// Sets the length of a key's step. Values are not snapped to it.
        int numberOfSteps = 0;
        float value = 0;
        float size = 0.2f;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnControlLayout() override;
    void OnRender() override;
    void Release() override;

    void OnPointerDown(host::PointerEvent& event) override;
    void OnPointerUp(host::PointerEvent&) override { EndTrackPress(); }
    void OnMove(host::MoveEvent& event) override;
    void OnInitializePotentialDrag(host::PointerEvent& event) override { event.useDragThreshold = false; }
    void OnBeginDrag(host::PointerEvent& event) override;
    void OnDrag(host::PointerEvent& event) override;

    float GetValue() const { return settings.value; }
    /// The value is kept as given, and clamped only for drawing.
    void SetValue(float value, bool notify);
    float GetSize() const { return settings.size; }
    void SetSize(float size);

    int GetAxis() const { return settings.direction >= Direction::BottomToTop ? 1 : 0; }
    bool GetReverseValue() const {
        return settings.direction == Direction::RightToLeft || settings.direction == Direction::TopToBottom;
    }
    float GetStepSize() const;

    /// Heard with each value set with notice, by the player or by `SetValue`.
    Event<float>& GetOnValueChanged() { return onValueChanged; }
    Event<float> onValueChanged;

    struct InspectorInfo : Item {
        bool interactable = true;
        host::GameObject* handleRect = nullptr;
    };
    /// A copy of what the inspector shows, the handle as the scene object of its node; a handle gone is none.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    bool MayDrag(const host::PointerEvent& event);
    /// Moves the handle this far towards larger coordinates.
    void Shift(float amount);
    Routine RepeatTrackPress(Vector2 position, Ref<host::Camera> camera);
    void EndTrackPress();
    void UpdateVisuals();

    Item settings;
    Handle<RGUIRectTransform> handleRect;
    Handle<RGUIRectTransform> containerRect;
    /// Where the handle was grabbed, from its centre.
    Vector2 offset;
    RoutineId pointerDownRepeat = RoutineId::None;
};
using RGUIScrollbarComDataPool = ComDataPool<RGUIScrollbar::Item>;

}  // namespace skiff
