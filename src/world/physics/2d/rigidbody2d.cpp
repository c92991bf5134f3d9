/*
 * Ties a scene node to a body in the 2D physics world and keeps the two in step. Waking finds the
 * hook component and the root canvas and makes the body, switched off; enabling switches it on and
 * joins the update list. On each update a static body follows its node, while other bodies move
 * and turn theirs. Settings are kept in fields and passed on to the live body, and contact
 * messages are handed to the hooks. Both destroying and releasing give the body back.
 */
#include "world/physics/2d/rigidbody2d.h"

#include "host/math/quaternion.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/runners.h"
#include "ui/canvas/canvas.h"
#include "world/physics/2d/collision_hooks.h"

namespace skiff {
namespace {

namespace p2d = host::physics2d;

// The engine's angles are in radians, the node's Euler angles in degrees.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace

// Also clears the remembered poses, so that a reused component does not compare itself with its
// former node. bodyGeneration is left out on purpose of the reset: starting again from 0 could
// repeat a number that a collider still remembers.
void RGUIRRigidbody2D::RestoreDefaults() {
    bodyType = BodyType2D::Dynamic;
    friction = 0.4f;
    bounciness = 0;
    density = 0.1f;
    simulated = true;
    linearDrag = 0;
    angularDrag = 0.05f;
    gravityScale = 1;
    freezeRotationZ = false;
    positionZ = 0;
    lastLocalPosition = {};
    parentTurn = {};
}

void RGUIRRigidbody2D::Release() {
    RestoreDefaults();
    // The member is emptied before the body is destroyed, so HasBody is already false during the
    // call, and a Release after OnDestroyInNodeTree finds nothing left to destroy.
    if (body) RPhysics2D::DestroyBody(std::exchange(body, nullptr));
    rcollider = nullptr;
    collisionHooks = nullptr;
    rootCanvas = nullptr;
}

// These values differ from those of RestoreDefaults: the body is Static with density 1, not
// Dynamic with 0.1. Friction, bounciness and freezeRotationZ are not touched.
void RGUIRRigidbody2D::NoneReadInPool() {
    bodyType = BodyType2D::Static;
    simulated = true;
    density = 1;
    linearDrag = 0;
    angularDrag = 0.05f;
    gravityScale = 1;
}

void RGUIRRigidbody2D::ReadInPool(int index) {
    const RRigidbody2DItem& item = RGUIRRigidbody2DComDataPool::GetItem(*this, index);
    density = item.density;
    linearDrag = item.linearDrag;
    angularDrag = item.angularDrag;
    gravityScale = item.gravityScale;
    // The cast checks nothing and relies on the pool item using the enum's numbers, so a stored 2
    // becomes Static.
    bodyType = static_cast<BodyType2D>(item.bodeType);
    simulated = item.simulated;
}

void RGUIRRigidbody2D::OnAwakeInNodeTree() {
    // Looked up once, here: the messages later go through this handle without another search.
    collisionHooks = GetCom(ComType::RCollisionHooks);
    if (const host::Transform* transform = GetTransform()) positionZ = transform->GetPosition().z;
    CreateBody();
}

void RGUIRRigidbody2D::OnEnableInNodeTree() {
    // Takes up the stored setting rather than plain true, so a body with simulated off stays off
    // when its node is enabled.
    if (body) RPhysics2D::SetBodyEnabled(*body, simulated);
    RGUIRunners::AddUpdate(this);
}

void RGUIRRigidbody2D::OnDisableInNodeTree() {
    // simulated itself is left as it is, for the next enable to read.
    if (body) RPhysics2D::SetBodyEnabled(*body, false);
    RGUIRunners::RemoveUpdate(this);
}

void RGUIRRigidbody2D::OnDestroyInNodeTree() {
    if (body) RPhysics2D::DestroyBody(std::exchange(body, nullptr));
}

p2d::BodyType RGUIRRigidbody2D::ConvertBodyType(BodyType2D type) {
    if (type == BodyType2D::Kinematic) return p2d::BodyType::Kinematic;
    if (type == BodyType2D::Static) return p2d::BodyType::Static;
    // Dynamic is also the answer for any value outside the enum.
    return p2d::BodyType::Dynamic;
}

void RGUIRRigidbody2D::CreateBody() {
    // A second call does nothing, so the pointer to the first body is never overwritten and lost.
    if (body) return;
    // The root canvas first, so that the body's first place is already in canvas space.
    CheckRootCanvas();
    p2d::Body* created = RPhysics2D::CreateBody();
    if (!created) return;
    body = created;
    // Counted only once a body really exists; a failed creation leaves both the pointer and the
    // number as they were.
    ++bodyGeneration;
    p2d::SetType(*body, ConvertBodyType(bodyType));
    p2d::SetFixedRotation(*body, freezeRotationZ);
    p2d::SetLinearDamping(*body, linearDrag);
    p2d::SetAngularDamping(*body, angularDrag);
    if (const host::Transform* transform = GetTransform()) {
        const Vector3 position = WorldToPhysicsPos(transform->GetPosition());
        // The engine gets x and y only, with the angle converted: 90 degrees becomes about 1.5708.
        p2d::SetTransform(*body, position.XY(), transform->GetEulerAngles().z * kDegToRad);
    }
    p2d::SetGravityScale(*body, gravityScale);
    // The body starts switched off, whatever simulated says. OnEnableInNodeTree switches it on, or
    // SetSimulated when it changes the setting.
    RPhysics2D::SetBodyEnabled(*body, false);
    // The body carries this component's address, so the component must stay where it is for as
    // long as the body lives.
    p2d::SetUserData(*body, reinterpret_cast<uintptr_t>(this));
}

void RGUIRRigidbody2D::CheckRootCanvas() {
    rootCanvas = PhysicsSpace::FindRootCanvas(*this);
}

RGUICanvas* RGUIRRigidbody2D::GetRootCanvas() const {
    // The cast is unchecked. It rests on CheckRootCanvas being the only place that stores anything
    // but null in this handle.
    return static_cast<RGUICanvas*>(rootCanvas.Get());
}

void RGUIRRigidbody2D::SyncTransform() {
    const host::Transform* transform = GetTransform();
    if (!body || !transform) return;
    const Vector3 world = transform->GetPosition();
    positionZ = world.z;
    p2d::SetTransform(*body, WorldToPhysicsPos(world).XY(), transform->GetEulerAngles().z * kDegToRad);
}

void RGUIRRigidbody2D::OnUpdate() {
    host::Transform* transform = GetTransform();
    if (!body || !transform) return;
    if (bodyType == BodyType2D::Static) {
        const Vector3 local = transform->GetLocalPosition();
        // A static node that has not moved costs no call to the engine.
        if (local == lastLocalPosition) return;
        SyncTransform();
        lastLocalPosition = local;
        return;
    }
    // Physics space is the root canvas's own: a node right under it takes the position as it is, without a turn
    // through world space and back.
    const Vector3 physicsPos(p2d::GetPosition(*body), 0);
    host::Transform* parent = transform->GetParent();
    if (parent && parent == PhysicsSpace::TransformOf(rootCanvas.Get()))
        transform->SetLocalPosition(physicsPos);
    else
        transform->SetPosition(PhysicsToWorldPos(physicsPos));
    const Quaternion rotation = Quaternion::AngleAxis(p2d::GetAngle(*body) * kRadToDeg, Vector3::Forward());
    // The body's angle is a world angle, so the parent's turn is taken out first: a body at 90
    // degrees under a parent turned by 30 about the same axis gets a local 60.
    transform->SetLocalRotation(parent ? GetParentTurnBack(*parent) * rotation : rotation);
}

const Quaternion& RGUIRRigidbody2D::GetParentTurnBack(const host::Transform& parent) {
    const uint32_t version = parent.GetWorldVersion();
    // Both the parent and its version must match, since another parent could happen to have the
    // same version number. The reference returned is to the cache itself and changes with the next
    // refresh.
    if (parentTurn.parent != &parent || parentTurn.worldVersion != version)
        parentTurn = {&parent, version, parent.GetRotation().Inverse()};
    return parentTurn.back;
}

Vector3 RGUIRRigidbody2D::WorldToPhysicsPos(Vector3 worldPos) const {
    return PhysicsSpace::FromWorld(rootCanvas.Get(), worldPos);
}

Vector3 RGUIRRigidbody2D::PhysicsToWorldPos(Vector3 physicsPos) const {
    return PhysicsSpace::ToWorld(rootCanvas.Get(), physicsPos);
}

Vector3 RGUIRRigidbody2D::LocalToCanvasPos(Vector3 localPos) const {
    const host::Transform* transform = GetTransform();
    // Without a transform the position is taken as a world position already.
    return WorldToPhysicsPos(transform ? transform->TransformPoint(localPos) : localPos);
}

float RGUIRRigidbody2D::GetRootCanvasScale() const {
    return PhysicsSpace::GetScale(rootCanvas.Get());
}

Vector3 RGUIRRigidbody2D::GetRootCanvasPos() const {
    return PhysicsSpace::GetOrigin(rootCanvas.Get());
}

void RGUIRRigidbody2D::AddForce(Vector2 force) {
    if (body) p2d::ApplyForceToCenter(*body, force);
}

void RGUIRRigidbody2D::AddForceImpulse(Vector2 impulse) {
    if (body) p2d::ApplyLinearImpulseToCenter(*body, impulse);
}

void RGUIRRigidbody2D::AddTorque(float torque) {
    if (body) p2d::ApplyTorque(*body, torque);
}

void RGUIRRigidbody2D::AddTorqueImpulse(float impulse) {
    if (body) p2d::ApplyAngularImpulse(*body, impulse);
}

float RGUIRRigidbody2D::GetMass() const {
    return body ? p2d::GetMass(*body) : 0;
}

void RGUIRRigidbody2D::SetMass(float mass) {
    if (!body || !std::isfinite(mass)) return;
    const float area = p2d::GetShapeArea(*body);
    // A mass of 5 over an area of 50 gives a density of 0.1. With next to no area, as before any
    // shape is built, the division is skipped and density stays.
    if (!Approximately(area, 0)) density = mass / area;
}

template <class T, class Apply>
void RGUIRRigidbody2D::Change(T& field, T value, Apply apply) {
    // An equal value or a missing body ends the call before anything is stored. NaN equals
    // nothing, so it gets past this line and is stopped by the finite check, before it can reach
    // the field or the engine.
    if (field == value || !body) return;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return;
    }
    field = value;
    apply(*body);
}

void RGUIRRigidbody2D::SetFriction(float value) {
    Change(friction, value, [value](p2d::Body& b) {
        // Friction belongs to the fixtures, not to the body, so each one present has to be told;
        // bounciness works the same way.
        p2d::ForEachFixture(b, [value](p2d::Fixture& fixture) { p2d::SetFriction(fixture, value); });
    });
}

void RGUIRRigidbody2D::SetBounciness(float value) {
    Change(bounciness, value, [value](p2d::Body& b) {
        p2d::ForEachFixture(b, [value](p2d::Fixture& fixture) { p2d::SetRestitution(fixture, value); });
    });
}

void RGUIRRigidbody2D::SetLinearDrag(float value) {
    Change(linearDrag, value, [value](p2d::Body& b) { p2d::SetLinearDamping(b, value); });
}

void RGUIRRigidbody2D::SetAngularDrag(float value) {
    Change(angularDrag, value, [value](p2d::Body& b) { p2d::SetAngularDamping(b, value); });
}

void RGUIRRigidbody2D::SetGravityScale(float value) {
    Change(gravityScale, value, [value](p2d::Body& b) { p2d::SetGravityScale(b, value); });
}

void RGUIRRigidbody2D::SetFreezeRotationZ(bool value) {
    Change(freezeRotationZ, value, [value](p2d::Body& b) { p2d::SetFixedRotation(b, value); });
}

void RGUIRRigidbody2D::SetSimulated(bool value) {
    Change(simulated, value,
           [this, value](p2d::Body& b) { RPhysics2D::SetBodyEnabled(b, value && IsActiveAndEnabled()); });
}

RGUIRCollisionHooks* RGUIRRigidbody2D::GetHooks() const {
    // Null when the node had no hook component at waking; the forwarding methods below then drop
    // the message.
    return static_cast<RGUIRCollisionHooks*>(collisionHooks.Get());
}

void RGUIRRigidbody2D::OnRCollisionEnter2D(const RGUIRCollision2D& collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnCollisionEnter2D(collision);
}

void RGUIRRigidbody2D::OnRCollisionStay2D(const RGUIRCollision2D& collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnCollisionStay2D(collision);
}

void RGUIRRigidbody2D::OnRCollisionExit2D(const RGUIRCollision2D& collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnCollisionExit2D(collision);
}

// Trigger messages hand on the collider alone, where the collision messages above carry a full
// record.
void RGUIRRigidbody2D::OnRTriggerEnter2D(RGUIRCollider2D* collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnTriggerEnter2D(collision);
}

void RGUIRRigidbody2D::OnRTriggerStay2D(RGUIRCollider2D* collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnTriggerStay2D(collision);
}

void RGUIRRigidbody2D::OnRTriggerExit2D(RGUIRCollider2D* collision) {
    if (RGUIRCollisionHooks* hooks = GetHooks()) hooks->OnTriggerExit2D(collision);
}

}  // namespace skiff
