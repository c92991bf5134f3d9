/*
 * Registers the 2D physics types with a Lua state, so that scripts can read, set and call them.
 * BindPhysics2D is the way in: it runs the three helpers for bodies, colliders and hooks, then
 * adds the library tables and two bare names. Many entries lead straight to a C++ member. Small
 * lambdas and free functions stand between where a script needs something else, such as an error
 * in place of a silent return, or a plain true in place of an engine pointer.
 */
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "host/scene/scene_lua.h"
#include "host/scene/transform.h"
#include "object/com_kinds.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/collision_hooks.h"
#include "world/physics/2d/rigidbody2d.h"

namespace skiff {
namespace {

using Body2D = RGUIRRigidbody2D;
using Slot = CollisionHooks::Slot;

/// Forces and torques act on the body, which exists only between awake and destroy.
Body2D& WithBody(Body2D& self) {
    // The force and torque methods of the body return silently when there is none, so a script
    // would never learn that its push was lost. Throwing here, before the reference is handed
    // back, turns that into a Lua error and keeps the chained call from running.
    if (!self.HasBody()) throw lua::Error("the rigid body has no body: it is not awake, or it was destroyed");
    return self;
}

// Stands in as the setter of the tuning values below. The number a script assigns is not looked
// at, hence the unnamed parameter, and the assignment ends in a Lua error instead of being dropped
// unseen.
[[noreturn]] void RefuseSetting(float) {
    throw lua::Error("the physics library fixes this setting when it is built");
}

// Values with a live counterpart in the engine, such as friction or linearDrag, are bound through
// their setters, so an assignment reaches the body as well as the field. Binding one of those as a
// plain field would leave the running body on its old value.
void BindRigidbody(lua::State& state) {
    // A collision record is the report of a contact, so each of its fields is bound read-only: a
    // script can look at both sides but cannot redirect them.
    lua::Class<RGUIRCollision2D>(state, "RGUIRCollision2D")
        .ReadOnlyField<&RGUIRCollision2D::collider>("collider")
        .ReadOnlyField<&RGUIRCollision2D::otherCollider>("otherCollider")
        .ReadOnlyField<&RGUIRCollision2D::rigidbody>("rigidbody")
        .ReadOnlyField<&RGUIRCollision2D::otherRigidbody>("otherRigidbody")
        .ReadOnlyField<&RGUIRCollision2D::transform>("transform")
        .ReadOnlyField<&RGUIRCollision2D::gameObject>("gameObject");
    // The numbers are those of the C++ enum, Dynamic 0, Kinematic 1 and Static 2, and they are
    // what the bodyType field below carries.
    lua::Enum<Body2D::BodyType2D>(state, "RGUIRRigidbody2D.BodyType2D");
    // bodyType and density are plain fields: a write stores the value and calls nothing on the
    // engine. CreateBody is what hands bodyType to the engine. The mass property has a getter
    // alone, so a script changes mass through SetMass, which works by way of density.
    lua::Class<Body2D, RGUICom>(state, ComKinds::LuaClass<Body2D>())
        .Method("AddForce", [](Body2D& self, Vector2 force) { WithBody(self).AddForce(force); })
        .Method("AddForceImpulse", [](Body2D& self, Vector2 impulse) { WithBody(self).AddForceImpulse(impulse); })
        .Method("AddTorque", [](Body2D& self, float torque) { WithBody(self).AddTorque(torque); })
        .Method("AddTorqueImpulse", [](Body2D& self, float impulse) { WithBody(self).AddTorqueImpulse(impulse); })
        // Without a body the mass is 0, and a mass given to none is dropped.
        .Method<&Body2D::GetMass>("GetMass")
        .Method<&Body2D::SetMass>("SetMass")
        .Method<&Body2D::CheckRootCanvas>("CheckRootCanvas")
        .Method<&Body2D::CreateBody>("CreateBody")
        .Method<&Body2D::GetRootCanvasPos>("GetRootCanvasPos")
        .Method<&Body2D::GetRootCanvasScale>("GetRootCanvasScale")
        .Method<&Body2D::LocalToCanvasPos>("LocalToCanvasPos")
        .Method<&Body2D::WorldToPhysicsPos>("WorldToPhysicsPos")
        .Method<&Body2D::PhysicsToWorldPos>("PhysicsToWorldPos")
        .Method<&Body2D::SetFriction>("SetFriction")
        .Method<&Body2D::SetBounciness>("SetBounciness")
        .Method<&Body2D::SetLinearDrag>("SetLinearDrag")
        .Method<&Body2D::SetAngularDrag>("SetAngularDrag")
        .Method<&Body2D::SetGravityScale>("SetGravityScale")
        .Method<&Body2D::SetSimulated>("SetSimulated")
        .Method<&Body2D::SetFreezeRotationZ>("SetFreezeRotationZ")
        .Method<&Body2D::SyncTransform>("SyncTransform")
        .Method<&Body2D::OnUpdate>("OnUpdate")
        .Method<&Body2D::Release>("Release")
        .Method<&Body2D::OnRCollisionEnter2D>("OnRCollisionEnter2D")
        .Method<&Body2D::OnRCollisionStay2D>("OnRCollisionStay2D")
        .Method<&Body2D::OnRCollisionExit2D>("OnRCollisionExit2D")
        .Method<&Body2D::OnRTriggerEnter2D>("OnRTriggerEnter2D")
        .Method<&Body2D::OnRTriggerStay2D>("OnRTriggerStay2D")
        .Method<&Body2D::OnRTriggerExit2D>("OnRTriggerExit2D")
        .Field<&Body2D::bodyType>("bodyType")
        .Field<&Body2D::density>("density")
        // The engine's body is not for scripts to work on: they see whether there is one, nil when there is none.
        .Property("Body", [](Body2D& self) { return self.HasBody() ? std::optional(true) : std::nullopt; })
        .Field<&Body2D::rcollider>("rcollider")
        .Property("mass", [](Body2D& self) { return self.GetMass(); })
        .Property<&Body2D::GetFriction, &Body2D::SetFriction>("friction")
        .Property<&Body2D::GetBounciness, &Body2D::SetBounciness>("bounciness")
        .Property<&Body2D::GetSimulated, &Body2D::SetSimulated>("simulated")
        .Property<&Body2D::GetLinearDrag, &Body2D::SetLinearDrag>("linearDrag")
        .Property<&Body2D::GetAngularDrag, &Body2D::SetAngularDrag>("angularDrag")
        .Property<&Body2D::GetGravityScale, &Body2D::SetGravityScale>("gravityScale")
        .Property<&Body2D::GetFreezeRotationZ, &Body2D::SetFreezeRotationZ>("freezeRotationZ");
}

void BindColliders(lua::State& state) {
    // The shape classes below name this one as their base, so it is registered ahead of them. What
    // is bound here, such as Release or center, is therefore written once and not repeated for
    // each shape.
    lua::Class<RGUIRCollider2D, RGUICom>(state, "RGUIRCollider2D")
        // Without a body there is nothing to build on, and the build does nothing.
        .Method<&RGUIRCollider2D::CreateOrUpdateFixtures>("CreateOrUpdateFixtures")
        .Method<&RGUIRCollider2D::SyncTransform>("SyncTransform")
        .Method<&RGUIRCollider2D::OverlapPoint>("OverlapPoint")
        .Method<&RGUIRCollider2D::WorldToPhysicsPos>("WorldToPhysicsPos")
        .Method<&RGUIRCollider2D::PhysicsToWorldPos>("PhysicsToWorldPos")
        .Method<&RGUIRCollider2D::GetRootCanvasScale>("GetRootCanvasScale")
        .Method<&RGUIRCollider2D::GetRootCanvasPos>("GetRootCanvasPos")
        .Method<&RGUIRCollider2D::Release>("Release")
        .Field<&RGUIRCollider2D::center>("center");
    // Scripts reach a box through the base's members only.
    lua::Class<RGUIRBoxCollider2D, RGUIRCollider2D>(state, ComKinds::LuaClass<RGUIRBoxCollider2D>());
    // Writing direction, width or height stores the value and calls no method.
    // CreateOrUpdateFixtures, bound on the base, is the call that builds the fixtures.
    lua::Class<RGUIRCapsuleCollider2D, RGUIRCollider2D>(state, ComKinds::LuaClass<RGUIRCapsuleCollider2D>())
        .Field<&RGUIRCapsuleCollider2D::direction>("direction")
        .Field<&RGUIRCapsuleCollider2D::width>("width")
        .Field<&RGUIRCapsuleCollider2D::height>("height");
    lua::Class<RGUIRCircleCollider2D, RGUIRCollider2D>(state, ComKinds::LuaClass<RGUIRCircleCollider2D>())
        .Field<&RGUIRCircleCollider2D::radius>("radius");
    // The outline can be reached as a field or through SetPoints. The lambda spells out a vector
    // of points as its parameter, which settles the type the binding has to make from the script's
    // argument before the member is called.
    lua::Class<RGUIRPolygonCollider2D, RGUIRCollider2D>(state, ComKinds::LuaClass<RGUIRPolygonCollider2D>())
        .Field<&RGUIRPolygonCollider2D::points>("points")
        .Method("SetPoints",
                [](RGUIRPolygonCollider2D& self, const std::vector<Vector2>& points) { self.SetPoints(points); });
}

// The slot is a template argument because Method takes the function itself as one, which leaves no
// room for a captured value. Each slot thus gets its own plain function, all with the same body.
template <Slot S>
void SetSlot(CollisionHooks& self, CollisionHooks::Callback callback) {
    // The callback arrived by value and is not used again here, so it is moved on rather than
    // copied once more.
    self.Set(S, std::move(callback));
}

void BindHooks(lua::State& state) {
    // Scripts add the hooks to the objects whose messages they want.
    host::AllowAddComponent<CollisionHooks>();
    // Each name ending in Del installs one callback: a script's call to TriggerExit2DDel, for
    // example, runs SetSlot for Slot::TriggerExit2D, which passes the function to Set. A new slot
    // needs its own row here before scripts can fill it. Clear goes to the component directly.
    lua::Class<CollisionHooks>(state, "CollisionHooks")
        .Method<&SetSlot<Slot::CollisionEnter>>("CollisionEnterDel")
        .Method<&SetSlot<Slot::CollisionStay>>("CollisionStayDel")
        .Method<&SetSlot<Slot::CollisionExit>>("CollisionExitDel")
        .Method<&SetSlot<Slot::TriggerEnter>>("TriggerEnterDel")
        .Method<&SetSlot<Slot::TriggerStay>>("TriggerStayDel")
        .Method<&SetSlot<Slot::TriggerExit>>("TriggerExitDel")
        .Method<&SetSlot<Slot::CollisionEnter2D>>("CollisionEnter2DDel")
        .Method<&SetSlot<Slot::CollisionStay2D>>("CollisionStay2DDel")
        .Method<&SetSlot<Slot::CollisionExit2D>>("CollisionExit2DDel")
        .Method<&SetSlot<Slot::TriggerEnter2D>>("TriggerEnter2DDel")
        .Method<&SetSlot<Slot::TriggerStay2D>>("TriggerStay2DDel")
        .Method<&SetSlot<Slot::TriggerExit2D>>("TriggerExit2DDel")
        .Method<&CollisionHooks::Clear>("Clear");
    lua::Delegates(state, "DizEredor.WebGL",
                   {"CollisionCallback", "ColliderCallback", "Collision2DCallback", "Collider2DCallback"});
}

}  // namespace

// The helpers share nothing but the state. The settings table asks GetTuning inside its getters,
// so a script sees the values at the time it reads them, not a copy taken while binding.
void BindPhysics2D(lua::State& state) {
    BindRigidbody(state);
    BindColliders(state);
    BindHooks(state);
    lua::Library(state, "RPhysics2D").Function<&RPhysics2D::ContinuousPhysicsEnabled>("ContinuousPhysicsEnabled");
    // The library's build fixes them; scripts can only read the values in force.
    lua::Library(state, "Physics2D.Settings")
        .StaticProperty(
            "maxLinearCorrection", [] { return host::physics2d::GetTuning().maxLinearCorrection; }, &RefuseSetting)
        .StaticProperty(
            "maxTranslation", [] { return host::physics2d::GetTuning().maxTranslation; }, &RefuseSetting)
        .StaticProperty(
            "baumgarte", [] { return host::physics2d::GetTuning().baumgarte; }, &RefuseSetting);

    // The authoring base, and the host's own class, are only names: the kinds' rows give the others theirs.
    lua::NameOnlyClass(state, "RCollider2D");
    lua::NameOnlyClass(state, "OrvelEngine.Collider2D");
}

}  // namespace skiff
