#pragma once

#include <cstdint>
#include <span>

#include "host/math/vector.h"

// The 2D rigid-body engine, behind a face that speaks canvas pixels.
//
// The engine runs at `kPixelsPerUnit` pixels to its unit: positions, lengths, speeds, forces and impulses cross at
// 1/10, areas, torques and angular impulses at 1/100 and densities at ×100, while masses, angles and angular speeds
// are the same on both sides. At that scale the engine's compiled limits are 20 px of travel a step, 2 px of
// position correction a step and a Baumgarte factor of 0.2, which this build cannot change.
//
// The engine aborts the process on what it refuses, so nothing reaches it unchecked: every call here answers false or
// null, and changes nothing, for a value that is not finite, a shape of no area, a polygon that is not convex or has
// more than `kMaxPolygonVertices` points, a shape so far from its body's origin that its inertia could not be worked
// out, and any change to the world while it steps. Bodies, fixtures and contacts are the engine's own objects, seen
// here only as pointers: a body is freed with `DestroyBody`, which frees its fixtures; a contact lives from its begin
// to its end.
namespace skiff::host::physics2d {

class Body;
class Fixture;
class Contact;

inline constexpr float kPixelsPerUnit = 10;
inline constexpr int kMaxPolygonVertices = 8;

enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

/// What the world's contacts are reported to, from inside a step or a removal, while the world must not change.
class ContactListener {
public:
    virtual void BeginContact(Contact& contact) = 0;
    virtual void EndContact(Contact& contact) = 0;

protected:
    ~ContactListener() = default;
};

/// The settings that the engine fixes at build time, in pixels.
struct Tuning {
    float maxLinearCorrection;
    float maxTranslation;
    float baumgarte;
};
Tuning GetTuning();

/// One engine world. Made once, it lives as long as its owner.
class World {
public:
    explicit World(Vector2 gravity);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    /// While it steps, and while it reports the contacts of a removal.
    bool IsLocked() const;
    void SetContinuousPhysics(bool value);
    bool GetContinuousPhysics() const;
    /// Not owned; null for none.
    void SetContactListener(ContactListener* listener);
    /// Nothing for a step that is not positive and finite.
    void Step(float timeStep, int velocityIterations, int positionIterations);

    /// A static body at the origin, enabled, with no user data. Null while the world is locked.
    Body* CreateBody();
    /// Frees its fixtures too; its touching contacts end first.
    void DestroyBody(Body* body);
    int GetBodyCount() const;

private:
    struct Engine;
    Engine* engine;
};

// Bodies. Null bodies are refused by the caller.
void SetType(Body& body, BodyType type);
void SetFixedRotation(Body& body, bool value);
void SetLinearDamping(Body& body, float value);
void SetAngularDamping(Body& body, float value);
void SetGravityScale(Body& body, float value);
/// Position in pixels, angle in radians.
bool SetTransform(Body& body, Vector2 position, float angle);
Vector2 GetPosition(const Body& body);
float GetAngle(const Body& body);
Vector2 GetLinearVelocity(const Body& body);
void SetEnabled(Body& body, bool value);
bool IsEnabled(const Body& body);
void SetUserData(Body& body, uintptr_t value);
uintptr_t GetUserData(const Body& body);
float GetMass(const Body& body);
/// Recomputes mass, centre and inertia from the fixtures.
void ResetMassData(Body& body);
void ApplyForceToCenter(Body& body, Vector2 force);
void ApplyLinearImpulseToCenter(Body& body, Vector2 impulse);
void ApplyTorque(Body& body, float torque);
void ApplyAngularImpulse(Body& body, float impulse);
/// Whether any fixture of the body contains the point.
bool TestPoint(const Body& body, Vector2 point);
/// The summed areas of the body's shapes, in pixels².
float GetShapeArea(const Body& body);
/// Every fixture of the body, for `fn(Fixture&)`.
template <class Fn>
void ForEachFixture(Body& body, Fn&& fn);

/// What every shape of one collider shares.
struct FixtureDef {
    float density = 0;
    float friction = 0.4f;
    float restitution = 0;
    bool isSensor = false;
};

// Fixtures, in the body's space. Null when the shape is refused.
Fixture* CreateBox(Body& body, Vector2 halfExtents, Vector2 center, const FixtureDef& def);
Fixture* CreateCircle(Body& body, float radius, Vector2 center, const FixtureDef& def);
/// A convex polygon of 3 to `kMaxPolygonVertices` points, in either winding.
Fixture* CreatePolygon(Body& body, std::span<const Vector2> vertices, const FixtureDef& def);
void DestroyFixture(Body& body, Fixture* fixture);
void SetFriction(Fixture& fixture, float value);
void SetRestitution(Fixture& fixture, float value);
void SetSensor(Fixture& fixture, bool value);
bool IsSensor(const Fixture& fixture);
Body& GetBody(Fixture& fixture);
/// The fixture's shape as the engine holds it: its vertices or centre in pixels, and its radius (a circle's, or 0).
int GetVertices(const Fixture& fixture, std::span<Vector2, kMaxPolygonVertices> vertices);
float GetCircleRadius(const Fixture& fixture);
Vector2 GetCircleCenter(const Fixture& fixture);
/// The first fixture of a body and the next, for walking; null at the end.
Fixture* GetFixtureList(Body& body);
Fixture* GetNext(Fixture& fixture);

// Contacts.
Fixture& GetFixtureA(Contact& contact);
Fixture& GetFixtureB(Contact& contact);
bool IsTouching(const Contact& contact);

template <class Fn>
void ForEachFixture(Body& body, Fn&& fn) {
    for (Fixture* fixture = GetFixtureList(body); fixture;) {
        Fixture* next = GetNext(*fixture);
        fn(*fixture);
        fixture = next;
    }
}

}  // namespace skiff::host::physics2d
