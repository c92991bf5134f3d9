/*
 * Turns raw touches into a stick's offset. A touch that passes `TryGrab` owns the stick; its moves
 * set `state.offset` and the thumb, and `OnUpdate` reports that offset at intervals. A touch-up, a
 * cancel, a scene change or too long without a finger ends the hold through `LetGo`. The touch
 * handlers are attached from awake to destroy, while the two update passes run only from enable to
 * disable.
 */
#include "ui/widgets/input/joystick.h"

#include "host/input/event_system.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"

namespace skiff {
namespace {

/// Hosts lose touch-ups now and then, so a stick that is held without any finger for this long lets go.
constexpr float kNoFingerSeconds = 3;
/// The background's picture points down.
constexpr float kBackgroundAngle = 90;
/// Where the game root keeps the UI's input module.
constexpr std::string_view kEventSystemPath = "GameRoot/EventSystem";

}  // namespace

void RGUIUIJoystick::ReadInPool(int index) {
    settings = RGUIUIJoystickComDataPool::GetItem(*this, index);
}

void RGUIUIJoystick::OnLinkInNodeTree() {
    canvas = node->GetCanvas();
    visibleRootNode = node->GetLinkEntityNode(settings.visibleRootLinkId);
    thumbNode = node->GetLinkEntityNode(settings.thumbLinkId);
    bg = node->GetLinkEntityNode(settings.bgLinkId);
}

void RGUIUIJoystick::OnAwakeInNodeTree() {
    // Needs `thumbNode`, so linking has to come before awake.
    thrumParent = thumbNode ? thumbNode->parent : nullptr;
    if (FadesOut()) ShowVisibleRoot(false);
    WebGLBridge::On_TouchStart.Add<&RGUIUIJoystick::InternalOnDragBeginHandler>(this);
    WebGLBridge::On_TouchDown.Add<&RGUIUIJoystick::InternalDragHandler>(this);
    WebGLBridge::On_TouchUp.Add<&RGUIUIJoystick::InternalOnDragEndHandler>(this);
    WebGLBridge::On_TouchCancel.Add<&RGUIUIJoystick::InternalInternalOnDragCancelHandler>(this);
    if (WebGLBridge::isUseWebGLTouch) standaloneInputModule = host::GameObject::Find(kEventSystemPath);
    host::Scene::OnActiveSceneChanged().Add<&RGUIUIJoystick::OnChangeScene>(this);
}

void RGUIUIJoystick::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    RGUIRunners::AddLateUpdate(this);
    if (!visibleRootNode) return;
    // The rect transform may not have placed it yet.
    if (visibleRootNode->rectTransform) visibleRootNode->rectTransform->GetRect();
    // `ReturnHome` goes back here. It is taken anew on each enable, so a root that was moved
    // before then gets a new home.
    state.localPos = visibleRootNode->transform->GetLocalPosition().XY();
}

// A held stick is not let go here: the touch handlers still serve it, and only the drag updates
// and the no-finger timer pause.
void RGUIUIJoystick::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    RGUIRunners::RemoveUpdate(this);
}

void RGUIUIJoystick::OnDestroyInNodeTree() {
    standaloneInputModule = nullptr;
    // These events are static and outlive the stick, so what awake added has to be taken off
    // again.
    host::Scene::OnActiveSceneChanged().RemoveAll(this);
    for (auto* event : {&WebGLBridge::On_TouchStart, &WebGLBridge::On_TouchDown, &WebGLBridge::On_TouchUp,
                        &WebGLBridge::On_TouchCancel}) {
        event->RemoveAll(this);
    }
}

void RGUIUIJoystick::Release() {
    // Listeners go too, or the component's next user would raise its events to the old ones.
    for (auto* event : {&OnDragBegin, &OnDragUpdate, &OnDragEnd}) event->Clear();
    OnIsTouched.Clear();
    settings = {};
    state = {};
    visibleRootNode = thumbNode = bg = thrumParent = nullptr;
    canvas = nullptr;
    standaloneInputModule = nullptr;
}

bool RGUIUIJoystick::IsRaycastHitAny(float x, float y) const {
    return standaloneInputModule && host::EventSystem::IsRaycastHitAny({x, y});
}

// Changes this stick's own copy of the settings, which the next `ReadInPool` overwrites.
void RGUIUIJoystick::SetDynamicRange(float range, float rangeY, float left, float down) {
    settings.dynamicRange = range;
    settings.dynamicRangeY = rangeY;
    settings.leftBorder = left;
    settings.downBorder = down;
}

std::optional<Vector2> RGUIUIJoystick::ToLocal(const RGUIRectTransform* rect, Vector2 screenPoint) const {
    return RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint,
                                                                        canvas ? canvas->GetCamera() : nullptr);
}

void RGUIUIJoystick::ShowVisibleRoot(bool isShown) const {
    if (visibleRootNode) visibleRootNode->SetGoActive(isShown);
}

void RGUIUIJoystick::InternalOnDragBeginHandler(int finger, Vector2 position) {
    if (!GetGameObject()) return;
    // Counted before any check, because the end handler subtracts touches that missed the stick as
    // well.
    ++state.touchCounter;
    if (!thumbNode || IsRaycastHitAny(position.x, position.y) || (state.isTouched && finger != state.fingerIndex))
        return;

    if (settings.isAutoFade) ShowVisibleRoot(true);
    // The holding finger began again without an end in between, so its old drag is closed with its
    // last offset before a new one starts.
    if (state.isTouched) {
        OnDragEnd.Invoke(state.offset.x, state.offset.y);
        state.offset = {};
    }
    if (!TryGrab(position)) return;

    // The state is set before the listeners run, so they find the stick already held.
    // `lastEventTime` starts now, which puts the first drag update a full `eventInterval` later.
    state.isTouched = true;
    state.noFingerTimer = 0;
    state.fingerIndex = finger;
    OnIsTouched.Invoke(true, finger);
    state.lastEventTime = host::Time::GetTime();
    // The offset is still zero here: a grab leaves the thumb alone, and the first move sets it.
    OnDragBegin.Invoke(state.offset.x, state.offset.y);
}

/// Whether the touch takes the stick, which comes to it if its mode says so.
bool RGUIUIJoystick::TryGrab(Vector2 position) {
    RGUIRectTransform* root = visibleRootNode ? visibleRootNode->rectTransform : nullptr;
    if (!root) return false;
    // With a left border of 0 and a range of 400, x = 400 is inside and x = 0 is not. With all
    // four values at 0 the zone is empty, and `LocalDynamic` behaves like `Fixed`.
    const bool isInZone = position.x > settings.leftBorder && position.x <= settings.dynamicRange &&
                          position.y > settings.downBorder && position.y <= settings.dynamicRangeY;
    if (settings.mode == JoystickMode::Fixed || (settings.mode == JoystickMode::LocalDynamic && !isInZone)) {
        const std::optional<Vector2> point = ToLocal(root, position);
        return point && root->GetRect().Contains(*point);
    }
    // The root is placed in its parent's space, so the touch is converted to that space and not to
    // the root's own. `Dynamic` comes here wherever the touch is.
    const std::optional<Vector2> point = ToLocal(root->GetParentRectTransform(), position);
    if (point) root->GetTransform()->SetLocalPosition(Vector3(*point));
    return point.has_value();
}

void RGUIUIJoystick::InternalDragHandler(int finger, Vector2 position) {
    if (!GetGameObject() || !state.isTouched || finger != state.fingerIndex || !thumbNode) return;
    const std::optional<Vector2> point = ToLocal(thrumParent ? thrumParent->rectTransform : nullptr, position);
    if (!point) return;
    // Within the radius the thumb follows the finger exactly; beyond it, the offset is pulled back
    // to the circle. With a radius of 100, a point at (300, 400) is 500 away and becomes (60, 80).
    state.offset = *point;
    // Radius times the share, in that order, which decides the last bit.
    if (const float length = Magnitude(*point); length > settings.radius) {
        state.offset = {settings.radius * point->x / length, settings.radius * point->y / length};
    }
    thumbNode->transform->SetLocalPosition(Vector3(state.offset));
    if (settings.isRotateBg && bg) {
        // An offset straight up has an angle of 90 degrees and gives 180, which turns the downward
        // picture to point up.
        bg->transform->SetLocalEulerAngles(
            {0, 0, std::atan2(state.offset.y, state.offset.x) * 180 / kPi + kBackgroundAngle});
    }
}

void RGUIUIJoystick::InternalOnDragEndHandler(int finger, Vector2) {
    if (!GetGameObject()) return;
    // A finger that came down before the stick existed was never counted.
    state.touchCounter = std::max(state.touchCounter - 1, 0);
    // While other touches remain, only the holding finger's release counts. Once the counter is 0,
    // any release lets go, even if its index does not match.
    if (!state.isTouched || (state.touchCounter > 0 && finger != state.fingerIndex)) return;
    // Saved first, because `LetGo` clears the offset. Drag-end listeners run last, when the stick
    // is already free and home.
    const Vector2 lastOffset = state.offset;
    LetGo();
    ReturnHome();
    OnDragEnd.Invoke(lastOffset.x, lastOffset.y);
}

void RGUIUIJoystick::InternalInternalOnDragCancelHandler(int, Vector2) {
    if (!GetGameObject()) return;
    // A cancel ends the touches as a whole, whichever finger it names, so the count starts over.
    state.touchCounter = 0;
    LetGo();
    if (FadesOut()) ShowVisibleRoot(true);
}

// Leaves the thumb where it is; `OnLateUpdate` centres it. Listeners hear "not held" even if
// nobody held the stick, so callers that want silence check `isTouched` first.
void RGUIUIJoystick::LetGo() {
    state.isTouched = false;
    state.fingerIndex = -1;
    OnIsTouched.Invoke(false, -1);
    state.offset = {};
}

void RGUIUIJoystick::ReturnHome() {
    // A `Fixed` root is never moved by a grab, so it has nothing to return from.
    if (settings.mode == JoystickMode::Fixed || !visibleRootNode) return;
    if (FadesOut()) ShowVisibleRoot(false);
    visibleRootNode->transform->SetLocalPosition(Vector3(state.localPos));
}

void RGUIUIJoystick::ResetJoystick() {
    if (!state.isTouched) return;
    LetGo();
    ReturnHome();
}

void RGUIUIJoystick::OnChangeScene(std::string_view, std::string_view) {
    host::EventSystem::ClearRycastStopOptimizeInGestureSwipe();
    ResetJoystick();
}

void RGUIUIJoystick::OnUpdate() {
    if (!state.isTouched) return;
    if (host::Time::GetTime() >= state.lastEventTime + settings.eventInterval) {
        // Set to the present, not advanced by the interval, so a slow frame raises one update and
        // no burst to catch up. An interval of 0 raises one each frame.
        state.lastEventTime = host::Time::GetTime();
        OnDragUpdate.Invoke(state.offset.x, state.offset.y);
    }
    if (WebGLBridge::GetTouchCount && WebGLBridge::GetTouchCount() > 0) return;
    state.noFingerTimer += host::Time::GetDeltaTime();
    if (state.noFingerTimer <= kNoFingerSeconds) return;
    state.noFingerTimer = 0;
    ResetJoystick();
}

// Runs every frame while the stick is free, so any other code that moves the thumb or turns the
// background then is overridden.
void RGUIUIJoystick::OnLateUpdate() {
    if (state.isTouched) return;
    if (thumbNode) thumbNode->transform->SetLocalPosition({});
    if (settings.isRotateBg && bg) bg->transform->SetLocalRotation({});
}

}  // namespace skiff
