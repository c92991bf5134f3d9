#pragma once

#include "host/base/event.h"
#include "host/scene/game_object.h"
#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvas;
class RGUIRectTransform;

/// The on-screen movement stick. It takes raw touches from `WebGLBridge`, enabled or not, follows one finger, and
/// reports the thumb's offset in the units of the thumb's parent.
class RGUIUIJoystick final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::UIJoystick;
    /// `Fixed` must be touched inside its visible root, and `Dynamic` jumps to the touch. `LocalDynamic` is the second
    /// inside the dynamic zone and the first outside it.
    SKIFF_MEMBER_ENUM(JoystickMode, int, Fixed, Dynamic, LocalDynamic);

    struct UIJoystickItem {
        static constexpr std::string_view kPoolName = "RGUIUIJoystickComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("visibleRoot", visibleRootLinkId);
            f.Link("thumb", thumbLinkId);
            f.Link("bg", bgLinkId);
            f.Enum("mode", mode, JoystickMode::Fixed);
            f.Bool("isRotateBg", isRotateBg, false);
            f.Bool("isAutoFade", isAutoFade, false);
            f.Float("radius", radius, 100);
            f.Float("eventInterval", eventInterval);
            f.Float("dynamicRange", dynamicRange);
            f.Float("dynamicRangeY", dynamicRangeY);
            f.Float("leftBorder", leftBorder);
            f.Float("downBorder", downBorder);
        }

        int visibleRootLinkId = -1;
        int thumbLinkId = -1;
        int bgLinkId = -1;
        JoystickMode mode = JoystickMode::Fixed;
        bool isRotateBg = false;
        /// A `Dynamic` stick is shown only while it is touched.
        bool isAutoFade = false;
        float radius = 0;
        /// Scaled seconds between two drag updates.
        float eventInterval = 0;
        // The dynamic zone, in pixels: its right and top edges, which are inside, then its left and bottom ones.
        float dynamicRange = 0;
        float dynamicRangeY = 0;
        float leftBorder = 0;
        float downBorder = 0;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void Release() override;

    /// Whether other UI is there. Known only where touches come from the page, and while the game root's event
    /// system object is there; false elsewhere.
    bool IsRaycastHitAny(float x, float y) const;
    void SetDynamicRange(float range, float rangeY, float left, float down);
    /// Lets go, without a drag-end.
    void ResetJoystick();

    Event<float, float> OnDragBegin;
    Event<float, float> OnDragUpdate;
    /// Not raised by a cancel or a reset.
    Event<float, float> OnDragEnd;
    /// Whether it is held, and by which finger; -1 for none.
    Event<bool, int> OnIsTouched;

    using InspectorInfo = UIJoystickItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    void InternalOnDragBeginHandler(int finger, Vector2 position);
    void InternalDragHandler(int finger, Vector2 position);
    void InternalOnDragEndHandler(int finger, Vector2 position);
    void InternalInternalOnDragCancelHandler(int finger, Vector2 position);
    /// A new scene forgets the swipes that the old one began, and the finger holding the stick with them.
    void OnChangeScene(std::string_view from, std::string_view to);

    std::optional<Vector2> ToLocal(const RGUIRectTransform* rect, Vector2 screenPoint) const;
    bool TryGrab(Vector2 position);
    void LetGo();
    void ReturnHome();
    bool FadesOut() const { return settings.mode == JoystickMode::Dynamic && settings.isAutoFade; }
    void ShowVisibleRoot(bool isShown) const;

    struct State {
        bool isTouched = false;
        int fingerIndex = -1;
        /// Touches begun less touches ended, wherever they were.
        int touchCounter = 0;
        Vector2 offset;
        /// Where the visible root was when the stick was enabled.
        Vector2 localPos;
        float lastEventTime = 0;
        float noFingerTimer = 0;
    };

    UIJoystickItem settings;
    State state;
    Handle<RGUINode> visibleRootNode;
    Handle<RGUINode> thumbNode;
    Handle<RGUINode> bg;
    /// Whose world camera converts screen points: the canvas of the node when it was linked.
    Handle<RGUICanvas> canvas;
    /// The space of the offset: the thumb's parent when the stick awoke.
    Handle<RGUINode> thrumParent;
    /// The object that carries the input module, found at awake where touches come from the page.
    Ref<host::GameObject> standaloneInputModule;
};
using RGUIUIJoystickComDataPool = ComDataPool<RGUIUIJoystick::UIJoystickItem>;

}  // namespace skiff
