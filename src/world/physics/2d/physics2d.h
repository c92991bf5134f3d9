#pragma once

#include <vector>

#include "host/base/handle.h"
#include "host/physics2d/world2d.h"
#include "host/scene/component.h"
#include "object/com.h"

namespace skiff {

namespace host {
class GameObject;
class Transform;
}  // namespace host

class RGUIRCollider2D;
class RGUIRRigidbody2D;

/// The space that bodies and shapes live in: the local space of a root canvas, in its pixels, or world space for a node
/// outside every canvas (a null canvas).
struct PhysicsSpace {
    static Vector3 FromWorld(const RGUICom* rootCanvas, Vector3 worldPos);
    static Vector3 ToWorld(const RGUICom* rootCanvas, Vector3 physicsPos);
    /// The x of the canvas's lossy scale, or 1.
    static float GetScale(const RGUICom* rootCanvas);
    /// The canvas's world position, or the origin.
    static Vector3 GetOrigin(const RGUICom* rootCanvas);
    /// The root canvas above a node's canvas, or null.
    static RGUICom* FindRootCanvas(const RGUICom& com);
    /// The transform whose local space it is; null for world space.
    static const host::Transform* TransformOf(const RGUICom* rootCanvas) {
        return rootCanvas ? rootCanvas->GetTransform() : nullptr;
    }
};

/// What a body is told of a solid contact; it describes the other party. `collider` is the other body's collider,
/// `otherCollider` the receiving body's own.
struct RGUIRCollision2D {
    Handle<RGUIRCollider2D> collider;
    Handle<RGUIRCollider2D> otherCollider;
    Handle<RGUIRRigidbody2D> rigidbody;
    Handle<RGUIRRigidbody2D> otherRigidbody;
    Ref<host::Transform> transform;
    Ref<host::GameObject> gameObject;
};

/// The host object that steps the one 2D world in the fixed step.
class RPhysics2D final : public host::Behaviour {
public:
    RPhysics2D() : Behaviour(Ticking::Yes) {}

    static constexpr Vector2 kGravity{0, -9.81f};
    static constexpr int kVelocityIterations = 4;
    static constexpr int kPositionIterations = 3;

    /// Once per process: the stepping object, the world and the tuning, in that order.
    static void StartUp();
    static void CreatePhysicsObj();
    static void CreatePhysicsWorld();
    /// The engine's build fixes the three tunings (2 px of correction, 20 px of travel and a Baumgarte factor of 0.2
    /// at our scale), so there is nothing to set; `host::physics2d::GetTuning` reads them.
    static void InitPhysicsSettings() {}
    /// Nothing before the world exists.
    static void ContinuousPhysicsEnabled(bool value);
    /// Switches contact delivery on, for good.
    static void ListenEvent2D();

    /// Null until `CreatePhysicsWorld`.
    static host::physics2d::World* GetWorld();
    static host::GameObject* GetPhysicsObj();
    /// A static body at the origin; null while the world steps.
    static host::physics2d::Body* CreateBody();

    // What may end contacts outside a step: the contacts are delivered as soon as the call returns.
    static void DestroyBody(host::physics2d::Body* body);
    static void DestroyFixture(host::physics2d::Body& body, host::physics2d::Fixture* fixture);
    static void SetBodyEnabled(host::physics2d::Body& body, bool value);

    /// One step of the world, then its contacts and the stay check. The fixed step calls it.
    static void Step(float timeStep);

private:
    void FixedUpdate() override;
};

/// Turns the world's begin and end contacts into enter, stay and exit events of the rigid bodies.
///
/// The engine reports contacts from inside its step and its removals, while the world must not change, so the
/// handlers only record them; `Dispatch` delivers the records in order once the call returns. A contact is in
/// `collideContactSet` from its delivered begin to its end, in insertion order; the engine frees it at its end, so
/// the end takes it out at once, before anything else.
class RPhysics2DContacts final : public host::physics2d::ContactListener {
public:
    static RPhysics2DContacts& Instance();

    void ListenEvent2D() { haveListener = true; }
    bool HaveListener() const { return haveListener; }
    /// After each step: the stay check, while delivery is on.
    void FixedUpdate();
    /// Delivers what the handlers recorded. Re-entered from a hook, it leaves the rest to the outer call.
    void Dispatch();

    std::span<host::physics2d::Contact* const> GetContactSet() const { return collideContactSet; }

private:
    enum class Phase : uint8_t { Enter, Stay, Exit };
    struct Pending {
        Phase phase;
        bool isSensor;
        Handle<RGUIRRigidbody2D> a;
        Handle<RGUIRRigidbody2D> b;
        /// Null once the contact has ended.
        host::physics2d::Contact* contact;
    };

    void BeginContact(host::physics2d::Contact& contact) override;
    void EndContact(host::physics2d::Contact& contact) override;
    bool Record(Phase phase, host::physics2d::Contact& contact);
    /// False when either party has gone, or has no collider.
    static bool Deliver(Phase phase, bool isSensor, const Handle<RGUIRRigidbody2D>& a,
                        const Handle<RGUIRRigidbody2D>& b);
    bool IsInSet(const host::physics2d::Contact* contact) const;

    bool haveListener = false;
    bool isDispatching = false;
    std::vector<Pending> pending;
    std::vector<host::physics2d::Contact*> collideContactSet;
    std::vector<host::physics2d::Contact*> stayScratch;
};

}  // namespace skiff
