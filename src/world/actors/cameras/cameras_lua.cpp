/*
 * Exposes the camera and tap-picking components to Lua: each binder fills in the properties,
 * methods and events of its own classes, and BindCameras runs the binders in turn. A script's call
 * lands either directly on a member function, on the Finite wrapper around one, or in a small
 * lambda that adapts the arguments. The wrapper and the lambdas that call finite_numbers::Check do
 * so before they touch the component, so a NaN or an infinity raises lua::Error and leaves the
 * component as it was. No state is kept here between calls.
 */
#include <optional>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "host/tween/tweens.h"
#include "object/com_kinds.h"
#include "world/actors/cameras/camera_follow.h"
#include "world/actors/cameras/camera_shake.h"
#include "world/actors/cameras/finite_numbers.h"
#include "world/actors/cameras/scene_camera_follow.h"
#include "world/actors/cameras/tap_picking.h"

namespace skiff {
namespace {

// Serves the public float fields that are bound through lambdas, since Finite wraps member
// functions only. The check comes first because it throws: after a bad number the field still
// holds its previous value.
void SetFinite(float& field, float value) {
    finite_numbers::Check(value);
    field = value;
}

// Finite checks arguments by overload: floats, vectors, quaternions and colors are tested, while
// an int, a bool or a callback falls to the empty template and passes through. A method can
// therefore be wrapped whole even when only some of its parameters are floats. A new float setter
// bound here without Finite or SetFinite would let a NaN through.
void BindCameraFollow(lua::State& state) {
    using Follow = RGUICameraFollow;
    // One getter shared by the write-only properties. It ignores the component and returns a null
    // pointer whatever the field holds, so a script cannot use such a property to save a value and
    // restore it later.
    const auto readsNothing = [](Follow&) { return nullptr; };
    lua::Class<Follow, RGUICom>(state, ComKinds::LuaClass<Follow>())
        .Property<&Follow::GetTarget, &Follow::SetTarget>("Target")
        .Property<&Follow::GetTargetOffset, Finite<&Follow::SetTargetOffset>>("TargetOffset")
        .Property<&Follow::GetOriginAngle>("OriginAngle")
        // The limits, the switches and the timed swings are for scripts to set, not to read back.
        .Property("MaxDistance", readsNothing,
                  [](Follow& self, float value) { Finite<&Follow::SetMaxDistance>(self, value); })
        .Property("AllowRotation", readsNothing, [](Follow& self, bool value) { self.SetAllowRotation(value); })
        .Property("AllowXRotation", readsNothing, [](Follow& self, bool value) { self.SetAllowXRotation(value); })
        .Property("AllowYRotation", readsNothing, [](Follow& self, bool value) { self.SetAllowYRotation(value); })
        .Property("NeedSwipeX", readsNothing, [](Follow& self, bool value) { self.NeedSwipeX = value; })
        .Property("NeedSwipeRotX", readsNothing,
                  [](Follow& self, float value) { SetFinite(self.NeedSwipeRotX, value); })
        .Property("SwipeSpeedX", readsNothing, [](Follow& self, float value) { SetFinite(self.SwipeSpeedX, value); })
        .Property("NeedSwipeY", readsNothing, [](Follow& self, bool value) { self.NeedSwipeY = value; })
        .Property("NeedSwipeRotY", readsNothing,
                  [](Follow& self, float value) { SetFinite(self.NeedSwipeRotY, value); })
        .Property("SwipeSpeedY", readsNothing, [](Follow& self, float value) { SetFinite(self.SwipeSpeedY, value); })
        .Property("NeedSwipeDis", readsNothing, [](Follow& self, bool value) { self.NeedSwipeDis = value; })
        .Property("NeedSwipeDisValue", readsNothing,
                  [](Follow& self, float value) { SetFinite(self.NeedSwipeDisValue, value); })
        .Property("SwipeSpeedDis", readsNothing,
                  [](Follow& self, float value) { SetFinite(self.SwipeSpeedDis, value); })
        .Property<&Follow::GetDistance, Finite<&Follow::SetDistance>>("Distance")
        .Property<&Follow::GetFieldOfView, Finite<&Follow::SetFieldOfView>>("FieldOfView")
        .Property(
            "AutoRotationSpeedX", [](Follow& self) { return self.GetItem().autoRotationSpeedX; },
            [](Follow& self, float value) {
                // Checked by hand because the setter is called from a lambda and not bound through
                // Finite. Reading goes straight to the item's field, while writing goes through
                // the setter.
                finite_numbers::Check(value);
                self.SetAutoRotationSpeedX(value);
            })
        .Property(
            "LateCorrectTime", [](Follow& self) { return self.lateCorrectTime; },
            [](Follow& self, float value) { finite_numbers::Check(value), self.lateCorrectTime = value; })
        .Field<&Follow::autoRotation>("AutoRotation")
        .Field<&Follow::autoSpeedRotation>("AutoSpeedRotation")
        .Field<&Follow::isNeedAwlays>("IsNeedAwlays")
        .Method<Finite<&Follow::DOFieldOfView>>("DOFieldOfView")
        .Method<&Follow::SetDistanceChangeCallback>("SetDistanceChangeCallback")
        .Method<Finite<&Follow::SetAutoRotationAngle>>("SetAutoRotationAngle")
        .Method<Finite<&Follow::SetChangeSpeedRotation>>("SetChangeSpeedRotation")
        .Method("SetIsFlyState", [](Follow&, bool) {})
        // Up to three numbers of a swipe's own are taken and not used.
        .Method("Swipe", [](Follow& self, float x, float y, std::optional<float>, std::optional<float>,
                            std::optional<float>) { Finite<&Follow::Swipe>(self, x, y); })
        .Method<&Follow::SyncImmediate>("SyncImmediate")
        .Method<&Follow::SyncRotation>("SyncRotation")
        .Method<&Follow::CreateFocalPoint>("CreateFocalPoint")
        .Method<&Follow::ClearFocalPoint>("ClearFocalPoint")
        .Method<Finite<&Follow::ChangeAngle>>("ChangeAngle");
}

// The shake functions are static, so scripts call them on the class without an instance. "Shake"
// is registered four times and told apart by its arguments: none, a callback, eight settings, or
// eight settings followed by a callback. "CancelShake" likewise comes with and without a time.
void BindCameraShake(lua::State& state) {
    using Shake = RGUICameraShake;
    using Callback = Shake::Callback;
    // Shared by both overloads that take settings, so their checks cannot drift apart. The values
    // fill Settings by position: the order in the braces must follow the order of its fields, and
    // swapping two floats would still compile.
    const auto settingsOf = [](int numberOfShakes, Vector3 shakeAmount, Vector3 rotationAmount, float distance,
                               float speed, float decay, float guiShakeModifier, bool multiplyByTimeScale) {
        // The count and the time-scale switch are left out, as an int and a bool have no NaN or
        // infinity.
        finite_numbers::Check(shakeAmount), finite_numbers::Check(rotationAmount);
        // The first bad value throws out of the loop, before any Settings is built.
        for (const float value : {distance, speed, decay, guiShakeModifier}) finite_numbers::Check(value);
        return Shake::Settings{numberOfShakes, shakeAmount, rotationAmount,   distance,
                               speed,          decay,       guiShakeModifier, multiplyByTimeScale};
    };
    // The plus turns the lambda, which captures nothing, into a plain function pointer. Being
    // static and constexpr, the pointer can be used inside the lambdas below without a capture, so
    // they stay captureless too.
    static constexpr auto kSettingsOf = +settingsOf;
    lua::Class<Shake, RGUICom>(state, ComKinds::LuaClass<Shake>())
        .Function("Shake", [] { Shake::Shake(); })
        .Function("Shake", [](Callback callback) { Shake::Shake(std::move(callback)); })
        .Function("Shake",
                  [](int count, Vector3 amount, Vector3 rotation, float distance, float speed, float decay,
                     float modifier, bool multiply) {
                      // A bad number throws while this argument is being made, so Shake::Shake is
                      // not entered.
                      Shake::Shake(kSettingsOf(count, amount, rotation, distance, speed, decay, modifier, multiply));
                  })
        .Function("Shake",
                  [](int count, Vector3 amount, Vector3 rotation, float distance, float speed, float decay,
                     float modifier, bool multiply, Callback callback) {
                      // The callback is this lambda's own copy, so it can be moved on and not
                      // copied again.
                      Shake::Shake(kSettingsOf(count, amount, rotation, distance, speed, decay, modifier, multiply),
                                   std::move(callback));
                  })
        .Function("CancelShake", [] { Shake::CancelShake(); })
        .Function("CancelShake", [](float time) {
            // Checked before the call, so a bad time is reported without cancelling anything.
            finite_numbers::Check(time);
            Shake::CancelShake(time);
        });
}

// Nothing bound here goes through Finite or a check of its own, unlike in the other binders.
void BindTapPicking(lua::State& state) {
    using Object = RGUIClickableObject;
    lua::Class<Object, RGUICom>(state, ComKinds::LuaClass<Object>())
        .Method<&Object::SetClickListener>("SetClickListener")
        .Method<&Object::SetClickable>("SetClickable");

    using Manager = RGUIClickManager;
    // Scripts reach the manager through the static Instance property, then add and remove
    // ground-click listeners on its event by the paired methods.
    lua::Class<Manager, RGUICom>(state, ComKinds::LuaClass<Manager>())
        .StaticProperty<&Manager::GetInstance>("Instance")
        .AddListenerGivingEvent<&Manager::clickGroundEvent>("ListenClickGround")
        .RemoveListener<&Manager::clickGroundEvent>("UnlistenClickGround");
    // The delegate is registered under the dotted name of its class, as BindSceneCameraFollow does
    // for its own delegate of the same short name; the prefix keeps the two apart.
    lua::Delegates(state, "DizEredor.WebGL.RGUIClickManager", {"ClickGroundDelegate"});
}

// SwipeDis and SyncImmediate are accepted and do nothing, so a script may call them on this camera
// without an error. The number given to SwipeDis is dropped unchecked.
void BindSceneCameraFollow(lua::State& state) {
    using Follow = RGUIUISceneCameraFollow;
    // Setting OriginAngle only stores the angle, which is taken up at the next enable;
    // SetCameraRotation is the call that turns the rig at once. Finite lets zero and negative
    // times through, and the timed methods reject those themselves.
    lua::Class<Follow, RGUICom>(state, ComKinds::LuaClass<Follow>())
        .Property<&Follow::GetOriginAngle, Finite<&Follow::SetOriginAngle>>("OriginAngle")
        .Property<&Follow::GetMaxDistance, Finite<&Follow::SetMaxDistance>>("MaxDistance")
        .Property<&Follow::GetDistance, Finite<&Follow::SetDistance>>("Distance")
        .Method<&Follow::SetMoveCallBack>("SetMoveCallBack")
        .Method<Finite<&Follow::SetLimitRect>>("SetLimitRect")
        .Method<Finite<&Follow::SetCameraLimitAnage>>("SetCameraLimitAnage")
        .Method<Finite<&Follow::SetCameraStartPoint>>("SetCameraStartPoint")
        .Method<Finite<&Follow::SetCameraRotation>>("SetCameraRotation")
        .Method<Finite<&Follow::SetPinchDir>>("SetPinchDir")
        .Method<Finite<&Follow::SetSwipeRatio>>("SetSwipeRatio")
        .Method<Finite<&Follow::CheckRect>>("CheckRect")
        .Method<Finite<&Follow::Swipe>>("Swipe")
        .Method<Finite<&Follow::FingerPinch>>("FingerPinch")
        .Method<Finite<&Follow::Pinch>>("Pinch")
        .Method<Finite<&Follow::DoTimeSwipePos>>("DoTimeSwipePos")
        .Method<&Follow::StopSwipe>("StopSwipe")
        .Method<Finite<&Follow::ChangeAngle>>("ChangeAngle")
        .Method<Finite<&Follow::DoCameraTimeRotate>>("DoCameraTimeRotate")
        .Method<&Follow::StopCameraRotate>("StopCameraRotate")
        .Method<Finite<&Follow::ResetToInitial>>("ResetToInitial")
        .Method("SwipeDis", [](Follow&, float) {})
        .Method("SyncImmediate", [](Follow&) {})
        .AddListenerGivingEvent<&Follow::clickGroundEvent>("ListenClickGround")
        .RemoveListener<&Follow::clickGroundEvent>("UnlistenClickGround");
    lua::Delegates(state, "DizEredor.WebGL.RGUIUISceneCameraFollow", {"ClickGroundDelegate"});
}

}  // namespace

// The one function here that is visible outside, as the binders sit in the unnamed namespace. None
// of them uses a class that another registers. RGUICom, the base that each class names, is not
// registered by them.
void BindCameras(lua::State& state) {
    BindCameraFollow(state);
    BindCameraShake(state);
    BindTapPicking(state);
    BindSceneCameraFollow(state);
}

}  // namespace skiff
