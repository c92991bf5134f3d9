/*
 * Makes the actor followers, movers and markers usable from Lua. Each class is registered with
 * what ComKinds::LuaClass gives for its type, and the strings listed here are the member names
 * that scripts use, so renaming one breaks its callers. Positions, angles, speeds and distances
 * are checked to be finite before they reach a component, either by the Finite wrapper or by an
 * explicit check. BindFollowers is the entry point and runs the three groups in turn.
 */
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "object/com_kinds.h"
#include "ui/canvas/canvas.h"
#include "world/actors/cameras/finite_numbers.h"
#include "world/actors/follow/look_at.h"
#include "world/actors/follow/movers.h"
#include "world/actors/follow/ui_followers.h"

namespace skiff {
namespace {

/// Scripts hand the followers their targets, camera, canvas and distance, and never read them back.
template <class Follower>
constexpr auto readsNothing = [](Follower&) { return nullptr; };

// These components take their inputs by property assignment. The setters forward to the
// component's Set method, and the getter slot holds readsNothing, so a script that reads Target or
// Camera gets a null result, not the value it assigned.
void BindUiFollowers(lua::State& state) {
    using Target = RGUIUIFollowTarget;
    lua::Class<Target, RGUICom>(state, ComKinds::LuaClass<Target>())
        .Property("Target", readsNothing<Target>, [](Target& self, host::Transform* value) { self.SetTarget(value); })
        .Property("Camera", readsNothing<Target>, [](Target& self, host::Camera* value) { self.SetCamera(value); })
        .Property("Canvas", readsNothing<Target>, [](Target& self, RGUICanvas* value) { self.SetCanvas(value); })
        .Method<&Target::SetIsFixVisible>("SetIsFixVisible")
        .Function("CalculateScreenPosition",
                  [](host::Camera* camera, RGUICanvas* canvas, host::Transform* transform, Vector3 position) {
                      // Checked by hand, before the calculation, because this call goes straight
                      // to the static function and not through Finite. No component is involved:
                      // the caller passes the camera, canvas and transform itself.
                      finite_numbers::Check(position);
                      return Target::CalculateScreenPosition(camera, canvas, transform, position);
                  });

    using Distance = RGUIUIFollowDistance;
    lua::Class<Distance, RGUICom>(state, ComKinds::LuaClass<Distance>())
        .Property("MaxDistance", readsNothing<Distance>,
                  [](Distance& self, float value) { Finite<&Distance::SetMaxDistance>(self, value); })
        .Property("TargetTransform", readsNothing<Distance>,
                  [](Distance& self, host::Transform* value) { self.SetTargetTransform(value); });

    using Name = RGUIUIAttachName;
    // Lua compares keys by exact spelling, so the lower-case target and parent here are different
    // names from the Target of RGUIUIFollowTarget.
    lua::Class<Name, RGUICom>(state, ComKinds::LuaClass<Name>())
        .Property("target", readsNothing<Name>, [](Name& self, host::Transform* value) { self.SetTarget(value); })
        .Property("parent", readsNothing<Name>, [](Name& self, host::Transform* value) { self.SetParent(value); });

    using Attach = RGUIAttachTransform;
    lua::Class<Attach, RGUICom>(state, ComKinds::LuaClass<Attach>())
        .Property("target", readsNothing<Attach>, [](Attach& self, host::Transform* value) { self.SetTarget(value); });
}

// Several calls are offered twice under one name: once with a ready-made value and once with
// separate numbers, which spares a script from building a vector or quaternion. Both forms must
// keep the same checks.
void BindMovers(lua::State& state) {
    using Mover = RGUIMoveableObject;
    // The Field entries reach the member variables directly, so no setter runs on assignment.
    // IsOnGround has a getter and no setter, which makes it read-only for scripts.
    lua::Class<Mover, RGUICom>(state, ComKinds::LuaClass<Mover>())
        .Field<&Mover::isWalkFree>("isWalkFree")
        .Field<&Mover::enableQingGong>("enableQingGong")
        .Field<&Mover::ignoreFixGroundHeight>("ignoreFixGroundHeight")
        .Property<&Mover::GetCheckWater, &Mover::SetCheckWater>("CheckWater")
        .Property<&Mover::GetWaterHeight, Finite<&Mover::SetWaterHeight>>("WaterHeight")
        .Property<&Mover::IsOnGround>("IsOnGround")
        .Method<Finite<&Mover::MoveTo>>("MoveTo")
        .Method("MoveTo",
                [](Mover& self, float x, float y, float z, float speed) {
                    // MoveTo(1, 0, 2, 5) becomes the point (1, 0, 2) and the speed 5, and then
                    // takes the same checked path as the vector form.
                    Finite<&Mover::MoveTo>(self, {x, y, z}, speed);
                })
        .Method<&Mover::StopMove>("StopMove")
        .Method<Finite<&Mover::RotateTo>>("RotateTo")
        .Method("RotateTo",
                [](Mover& self, float x, float y, float z, float speed) {
                    Finite<&Mover::RotateTo>(self, {x, y, z}, speed);
                })
        .Method<&Mover::StopRotate>("StopRotate")
        .Method<Finite<&Mover::SetPosition>>("SetPosition")
        .Method("SetPosition",
                [](Mover& self, float x, float y, float z) {
                    Finite<&Mover::SetPosition>(self, {x, y, z});
                })
        .Method<Finite<&Mover::SetRotation>>("SetRotation")
        .Method("SetRotation",
                [](Mover& self, float x, float y, float z) {
                    // The three angles are checked before the conversion, since Euler mixes them
                    // into the quaternion's components and one undefined angle would spoil the
                    // whole rotation.
                    finite_numbers::Check(Vector3(x, y, z));
                    self.SetRotation(Quaternion::Euler(x, y, z));
                })
        .Method("SetOffset",
                [](Mover& self, float x, float y, float z) {
                    Finite<&Mover::SetOffset>(self, {x, y, z});
                })
        .Method<&Mover::GetOffset>("GetOffset")
        .Method<&Mover::GetOffsetY>("GetOffsetY")
        .Method<Finite<&Mover::Height>>("Height")
        .Method<&Mover::SetIsKeepGroundH>("SetIsKeepGroundH")
        .Method<&Mover::SetRotateCallback>("SetRotateCallback")
        .Method<&Mover::SetMoveCallback>("SetMoveCallback")
        .Method<&Mover::SetEnterWaterCallBack>("SetEnterWaterCallBack")
        .Method<&Mover::Reset>("Reset");

    using Fight = RGUIFightSceneObj;
    // Close to the mover's list but not interchangeable with it: RotateTo takes a further
    // isImmediately flag, SetFixY has no counterpart there, and OnUpdate is exposed so that a
    // script can call it.
    lua::Class<Fight, RGUICom>(state, ComKinds::LuaClass<Fight>())
        .Method<Finite<&Fight::MoveTo>>("MoveTo")
        .Method("MoveTo",
                [](Fight& self, float x, float y, float z, float speed) {
                    Finite<&Fight::MoveTo>(self, {x, y, z}, speed);
                })
        .Method<&Fight::StopMove>("StopMove")
        .Method<Finite<&Fight::RotateTo>>("RotateTo")
        .Method("RotateTo",
                [](Fight& self, float x, float y, float z, float speed, bool isImmediately) {
                    Finite<&Fight::RotateTo>(self, {x, y, z}, speed, isImmediately);
                })
        .Method<&Fight::StopRotate>("StopRotate")
        .Method<Finite<&Fight::SetPosition>>("SetPosition")
        .Method("SetPosition",
                [](Fight& self, float x, float y, float z) {
                    Finite<&Fight::SetPosition>(self, {x, y, z});
                })
        .Method<Finite<&Fight::SetRotation>>("SetRotation")
        .Method("SetRotation",
                [](Fight& self, float x, float y, float z) {
                    finite_numbers::Check(Vector3(x, y, z));
                    self.SetRotation(Quaternion::Euler(x, y, z));
                })
        .Method("SetOffset",
                [](Fight& self, float x, float y, float z) {
                    Finite<&Fight::SetOffset>(self, {x, y, z});
                })
        .Method<&Fight::GetOffset>("GetOffset")
        .Method<&Fight::GetOffsetY>("GetOffsetY")
        .Method<Finite<&Fight::SetFixY>>("SetFixY")
        .Method<&Fight::SetRotateCallback>("SetRotateCallback")
        .Method<&Fight::SetMoveCallback>("SetMoveCallback")
        .Method<&Fight::Reset>("Reset")
        .Method<&Fight::OnUpdate>("OnUpdate");
}

// The check refuses infinite and undefined numbers alone. Zero passes it and is dealt with in
// RGUIFazhen: SetSize(0, 0) and Play with a total of 0 return without altering the marker.
void BindMarkers(lua::State& state) {
    using Fazhen = RGUIFazhen;
    // Sizes, angles and times that are not finite numbers are refused, as for every mover: an infinite or undefined
    // time would stay in the animation's time or speed for good.
    lua::Class<Fazhen, RGUICom>(state, ComKinds::LuaClass<Fazhen>())
        .Method<Finite<&Fazhen::SetSize>>("SetSize")
        .Method<Finite<&Fazhen::SetRotateY>>("SetRotateY")
        .Method<Finite<&Fazhen::Play>>("Play");
}

}  // namespace

// The helpers above are local to this file, so a new group of bindings reaches scripts only when
// it is called from here.
void BindFollowers(lua::State& state) {
    BindUiFollowers(state);
    BindMovers(state);
    BindMarkers(state);
}

}  // namespace skiff
