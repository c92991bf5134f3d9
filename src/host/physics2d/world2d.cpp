/*
 * Puts Box2D behind opaque Body, Fixture and Contact handles and an interface in pixels. The
 * handles are the engine's own pointers under other types, and lengths, velocities and forces are
 * scaled on their way in and out. A body starts static and without fixtures; SetType and the
 * Create functions give it the rest, and each shape passes through Attach. Unusable numbers and
 * shapes are turned down before the engine sees them, and calls that change the structure of the
 * world are refused while it is locked, with null, false or no effect.
 */
#include "host/physics2d/world2d.h"

#include <box2d/box2d.h>

#include <cmath>

namespace skiff::host::physics2d {
namespace {

constexpr float kToUnits = 1 / kPixelsPerUnit;
// Turns a density per square pixel into one per square unit, so that mass keeps its number. If a
// unit were 100 pixels, a box of 50 by 20 would cover 0.1 square units, and density 2 would become
// 20000: mass 2000 either way.
constexpr float kAreaToPixels = kPixelsPerUnit * kPixelsPerUnit;
/// The engine checks a polygon's area against its epsilon; ours keeps well clear of it, in engine units².
constexpr float kLeastArea = 1e-5f;
/// A shape whose centre lies further than this many radii of gyration from its body's origin could leave the body's
/// inertia about its centre at zero or below once rounded, which the engine refuses.
constexpr float kMaxOffsetInGyrationRadii = 100;

// Only the type changes, not the address. Nothing is allocated for a handle, and it lives exactly
// as long as the engine's object.
b2Body* Of(Body& body) {
    return reinterpret_cast<b2Body*>(&body);
}
const b2Body* Of(const Body& body) {
    return reinterpret_cast<const b2Body*>(&body);
}
b2Fixture* Of(Fixture& fixture) {
    return reinterpret_cast<b2Fixture*>(&fixture);
}
const b2Fixture* Of(const Fixture& fixture) {
    return reinterpret_cast<const b2Fixture*>(&fixture);
}
Body* Wrap(b2Body* body) {
    return reinterpret_cast<Body*>(body);
}
// Null stays null, which is how walks over GetFixtureList and GetNext end.
Fixture* Wrap(b2Fixture* fixture) {
    return reinterpret_cast<Fixture*>(fixture);
}

// Also right for forces and impulses: mass has the same number on both sides, so they scale as
// lengths do.
b2Vec2 ToUnits(Vector2 v) {
    return {v.x * kToUnits, v.y * kToUnits};
}
Vector2 ToPixels(b2Vec2 v) {
    return {v.x * kPixelsPerUnit, v.y * kPixelsPerUnit};
}
bool IsFinite(float v) {
    return std::isfinite(v);
}
bool IsFinite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool IsLocked(const b2Body& body) {
    return body.GetWorld()->IsLocked();
}

// The engine gives inertia about the body's origin; taking off the squared distance of the centre
// leaves the squared radius of gyration. For a circle of radius 1 that is 0.5, so its centre may
// lie about 70.7 units out. The density of 1 cancels.
bool IsFarFromBody(const b2Shape& shape) {
    b2MassData mass;
    shape.ComputeMass(&mass, 1);
    // The comparisons are written so that NaN, for which each is false, counts as too far.
    if (!(mass.mass > 0)) return true;
    const float gyration2 = mass.I / mass.mass - b2Dot(mass.center, mass.center);
    const float reach = kMaxOffsetInGyrationRadii * kMaxOffsetInGyrationRadii * gyration2;
    return !(gyration2 > 0) || b2Dot(mass.center, mass.center) > reach;
}

// The last step of each Create function. The engine clones the shape, so callers may pass one from
// their stack. Null means that nothing was added.
Fixture* Attach(Body& body, const b2Shape& shape, const FixtureDef& def) {
    b2Body* engineBody = Of(body);
    if (IsLocked(*engineBody) || IsFarFromBody(shape)) return nullptr;
    if (!IsFinite(def.density) || !IsFinite(def.friction) || !IsFinite(def.restitution)) return nullptr;
    b2FixtureDef fixtureDef;
    fixtureDef.shape = &shape;
    // A negative density counts as 0, which adds no mass.
    fixtureDef.density = std::fmax(def.density, 0.0f) * kAreaToPixels;
    fixtureDef.friction = def.friction;
    fixtureDef.restitution = def.restitution;
    fixtureDef.isSensor = def.isSensor;
    return Wrap(engineBody->CreateFixture(&fixtureDef));
}

/// Twice the signed area, in engine units².
float DoubleArea(std::span<const b2Vec2> points) {
    float area = 0;
    // The last point pairs with the first to close the outline. Counterclockwise points give a
    // positive sum: 2 for a unit square.
    for (std::size_t i = 0; i < points.size(); ++i) area += b2Cross(points[i], points[(i + 1) % points.size()]);
    return area;
}

/// What the engine's hull would take: points apart from each other, no turn the other way, and an area.
bool IsConvexForEngine(std::span<const b2Vec2> points) {
    const std::size_t n = points.size();
    // The engine's hull merges points closer than this, which would leave a polygon with fewer
    // corners than asked for.
    const float weld = 0.5f * b2_linearSlop;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (b2DistanceSquared(points[i], points[j]) <= weld * weld) return false;
        }
    }
    // Either winding is accepted; the sign makes the later tests read the same for both.
    const float sign = DoubleArea(points) > 0 ? 1.0f : -1.0f;
    if (!(0.5f * sign * DoubleArea(points) > kLeastArea)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const b2Vec2 e1 = points[(i + 1) % n] - points[i];
        const b2Vec2 e2 = points[(i + 2) % n] - points[(i + 1) % n];
        // Zero is refused along with wrong turns, so three points in a row on one line, such as
        // (0,0), (1,0), (2,0), fail.
        if (sign * b2Cross(e1, e2) <= 0) return false;
    }
    return true;
}

}  // namespace

Tuning GetTuning() {
    // The first two are lengths and are scaled to pixels; the last is a plain ratio.
    return {b2_maxLinearCorrection * kPixelsPerUnit, b2_maxTranslation * kPixelsPerUnit, b2_baumgarte};
}

struct World::Engine {
    // The world keeps the relay's address, so an Engine has to stay where it was made.
    explicit Engine(Vector2 gravity) : world(ToUnits(gravity)) { world.SetContactListener(&relay); }

    /// Hands the engine's contacts on without its headers.
    struct Relay final : b2ContactListener {
        // Runs in the middle of a step, when the world is locked: a listener should note what it
        // wants changed and do it afterwards.
        void BeginContact(b2Contact* contact) override {
            if (listener) listener->BeginContact(*reinterpret_cast<Contact*>(contact));
        }
        // Comes from steps and also from removals. The engine may free the contact right after, so
        // the reference shouldn't be kept.
        void EndContact(b2Contact* contact) override {
            if (listener) listener->EndContact(*reinterpret_cast<Contact*>(contact));
        }
        ContactListener* listener = nullptr;
    };

    b2World world;
    Relay relay;
    /// Set while a removal reports its contacts.
    bool isRemoving = false;
};

World::World(Vector2 gravity) : engine(new Engine(gravity)) {}

World::~World() {
    delete engine;
}

bool World::IsLocked() const {
    // The engine doesn't lock itself while DestroyBody reports ended contacts, so the flag covers
    // that time.
    return engine->world.IsLocked() || engine->isRemoving;
}

void World::SetContinuousPhysics(bool value) {
    engine->world.SetContinuousPhysics(value);
}

bool World::GetContinuousPhysics() const {
    return engine->world.GetContinuousPhysics();
}

// Not owned: it has to outlive its use here or be replaced first. Null stops the reports.
void World::SetContactListener(ContactListener* listener) {
    engine->relay.listener = listener;
}

void World::Step(float timeStep, int velocityIterations, int positionIterations) {
    // Written as a negation so that NaN is ignored too, along with zero, negative and infinite
    // steps. A step asked for from within a contact callback is dropped.
    if (IsLocked() || !(timeStep > 0) || !IsFinite(timeStep)) return;
    engine->world.Step(timeStep, velocityIterations, positionIterations);
}

Body* World::CreateBody() {
    if (IsLocked()) return nullptr;
    b2BodyDef def;
    def.type = b2_staticBody;
    return Wrap(engine->world.CreateBody(&def));
}

// The body's fixtures go with it, so their handles are dead afterwards as well.
void World::DestroyBody(Body* body) {
    if (!body || IsLocked()) return;
    // Ended contacts reach the listener during the next call; the flag makes this world refuse to
    // step or to create or destroy bodies from there.
    engine->isRemoving = true;
    engine->world.DestroyBody(Of(*body));
    engine->isRemoving = false;
}

int World::GetBodyCount() const {
    return engine->world.GetBodyCount();
}

void SetType(Body& body, BodyType type) {
    if (IsLocked(*Of(body))) return;
    // A value other than Static or Kinematic becomes dynamic. The engine drops the body's contacts
    // and works out its mass again.
    Of(body)->SetType(type == BodyType::Static      ? b2_staticBody
                      : type == BodyType::Kinematic ? b2_kinematicBody
                                                    : b2_dynamicBody);
}

void SetFixedRotation(Body& body, bool value) {
    if (!IsLocked(*Of(body))) Of(body)->SetFixedRotation(value);
}

void SetLinearDamping(Body& body, float value) {
    // Needs no lock check, unlike fixed rotation, as it merely stores a number that the solver
    // reads.
    if (IsFinite(value)) Of(body)->SetLinearDamping(value);
}

void SetAngularDamping(Body& body, float value) {
    if (IsFinite(value)) Of(body)->SetAngularDamping(value);
}

void SetGravityScale(Body& body, float value) {
    if (IsFinite(value)) Of(body)->SetGravityScale(value);
}

// False means that the body hasn't moved. The engine also updates the fixtures in its broad phase
// here, hence the lock check. The angle is in radians and needs no scaling.
bool SetTransform(Body& body, Vector2 position, float angle) {
    if (!IsFinite(position) || !IsFinite(angle) || IsLocked(*Of(body))) return false;
    Of(body)->SetTransform(ToUnits(position), angle);
    return true;
}

Vector2 GetPosition(const Body& body) {
    return ToPixels(Of(body)->GetPosition());
}

float GetAngle(const Body& body) {
    return Of(body)->GetAngle();
}

Vector2 GetLinearVelocity(const Body& body) {
    return ToPixels(Of(body)->GetLinearVelocity());
}

void SetEnabled(Body& body, bool value) {
    // Enabling and disabling adds or removes the fixtures in the broad phase, which can't happen
    // during a step.
    if (!IsLocked(*Of(body))) Of(body)->SetEnabled(value);
}

bool IsEnabled(const Body& body) {
    return Of(body)->IsEnabled();
}

void SetUserData(Body& body, uintptr_t value) {
    Of(body)->GetUserData().pointer = value;
}

uintptr_t GetUserData(const Body& body) {
    // The cast is for an accessor that isn't const; nothing is written through it.
    return const_cast<b2Body*>(Of(body))->GetUserData().pointer;
}

float GetMass(const Body& body) {
    // Not scaled, since Attach has already balanced density against area.
    return Of(body)->GetMass();
}

void ResetMassData(Body& body) {
    if (!IsLocked(*Of(body))) Of(body)->ResetMassData();
}

void ApplyForceToCenter(Body& body, Vector2 force) {
    // The last argument wakes a sleeping body, which would otherwise ignore the force. The engine
    // applies it to dynamic bodies only.
    if (IsFinite(force)) Of(body)->ApplyForceToCenter(ToUnits(force), true);
}

void ApplyLinearImpulseToCenter(Body& body, Vector2 impulse) {
    if (IsFinite(impulse)) Of(body)->ApplyLinearImpulseToCenter(ToUnits(impulse), true);
}

void ApplyTorque(Body& body, float torque) {
    // A torque is force times length and both shrink by the pixel factor, so it is divided by the
    // square. Angular impulses follow the same rule.
    if (IsFinite(torque)) Of(body)->ApplyTorque(torque / kAreaToPixels, true);
}

void ApplyAngularImpulse(Body& body, float impulse) {
    if (IsFinite(impulse)) Of(body)->ApplyAngularImpulse(impulse / kAreaToPixels, true);
}

// Asks the fixtures one by one, sensors included, and stops at the first that holds the point.
bool TestPoint(const Body& body, Vector2 point) {
    if (!IsFinite(point)) return false;
    const b2Vec2 p = ToUnits(point);
    for (const b2Fixture* fixture = Of(body)->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        if (fixture->TestPoint(p)) return true;
    }
    return false;
}

float GetShapeArea(const Body& body) {
    float area = 0;
    for (const b2Fixture* fixture = Of(body)->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        b2MassData mass;
        // With a density of 1 the mass is the area. Overlaps count twice: two boxes of 10 by 10 on
        // the same spot give 200.
        fixture->GetShape()->ComputeMass(&mass, 1);
        area += mass.mass;
    }
    return area * kAreaToPixels;
}

Fixture* CreateBox(Body& body, Vector2 halfExtents, Vector2 center, const FixtureDef& def) {
    if (!IsFinite(halfExtents) || !IsFinite(center)) return nullptr;
    const b2Vec2 half = ToUnits({std::fabs(halfExtents.x), std::fabs(halfExtents.y)});
    // Four times the product of the halves is the full area. Signs are dropped above, so a
    // mirrored box is accepted while a flat one is refused.
    if (!(4 * half.x * half.y > kLeastArea)) return nullptr;
    b2PolygonShape shape;
    shape.SetAsBox(half.x, half.y, ToUnits(center), 0);
    return Attach(body, shape, def);
}

Fixture* CreateCircle(Body& body, float radius, Vector2 center, const FixtureDef& def) {
    if (!IsFinite(radius) || !IsFinite(center)) return nullptr;
    b2CircleShape shape;
    shape.m_radius = std::fabs(radius) * kToUnits;
    // A radius so large that its square overflows passes this test, but its inertia over mass is
    // then NaN and Attach refuses it.
    if (!(b2_pi * shape.m_radius * shape.m_radius > kLeastArea)) return nullptr;
    shape.m_p = ToUnits(center);
    return Attach(body, shape, def);
}

Fixture* CreatePolygon(Body& body, std::span<const Vector2> vertices, const FixtureDef& def) {
    // Checked before the copy, because the array below has a fixed size.
    if (vertices.size() < 3 || vertices.size() > kMaxPolygonVertices) return nullptr;
    b2Vec2 points[kMaxPolygonVertices];
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!IsFinite(vertices[i])) return nullptr;
        points[i] = ToUnits(vertices[i]);
    }
    // Has to come before Set, which doesn't report bad points to its caller.
    if (!IsConvexForEngine(std::span(points, vertices.size()))) return nullptr;
    b2PolygonShape shape;
    shape.Set(points, static_cast<int32>(vertices.size()));
    return Attach(body, shape, def);
}

void DestroyFixture(Body& body, Fixture* fixture) {
    // The fixture has to belong to this body. Its handle is dead afterwards; null is ignored.
    if (fixture && !IsLocked(*Of(body))) Of(body)->DestroyFixture(Of(*fixture));
}

void SetFriction(Fixture& fixture, float value) {
    // Contacts that already exist keep the friction mixed when they began; new ones take this
    // value.
    if (IsFinite(value)) Of(fixture)->SetFriction(value);
}

void SetRestitution(Fixture& fixture, float value) {
    if (IsFinite(value)) Of(fixture)->SetRestitution(value);
}

void SetSensor(Fixture& fixture, bool value) {
    Of(fixture)->SetSensor(value);
}

bool IsSensor(const Fixture& fixture) {
    return Of(fixture)->IsSensor();
}

Body& GetBody(Fixture& fixture) {
    return *Wrap(Of(fixture)->GetBody());
}

// Returns how many entries it wrote and leaves the others as they were; 0 means that it isn't a
// polygon. The order is that of the engine's hull, which may differ from the one given to
// CreatePolygon.
int GetVertices(const Fixture& fixture, std::span<Vector2, kMaxPolygonVertices> vertices) {
    const b2Shape* shape = Of(fixture)->GetShape();
    if (shape->GetType() != b2Shape::e_polygon) return 0;
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    for (int i = 0; i < polygon->m_count; ++i) vertices[i] = ToPixels(polygon->m_vertices[i]);
    return polygon->m_count;
}

float GetCircleRadius(const Fixture& fixture) {
    const b2Shape* shape = Of(fixture)->GetShape();
    // The type is tested first because a polygon also has a radius, that of its thin skin.
    // CreateCircle refuses circles without area, so 0 tells that this isn't one.
    return shape->GetType() == b2Shape::e_circle ? shape->m_radius * kPixelsPerUnit : 0;
}

// Another shape gives a default Vector2, which looks like a real centre; GetCircleRadius tells
// them apart.
Vector2 GetCircleCenter(const Fixture& fixture) {
    const b2Shape* shape = Of(fixture)->GetShape();
    return shape->GetType() == b2Shape::e_circle ? ToPixels(static_cast<const b2CircleShape*>(shape)->m_p) : Vector2();
}

Fixture* GetFixtureList(Body& body) {
    return Wrap(Of(body)->GetFixtureList());
}

Fixture* GetNext(Fixture& fixture) {
    return Wrap(Of(fixture)->GetNext());
}

// Which fixture is A and which is B is the engine's choice, so a listener has to look at both.
Fixture& GetFixtureA(Contact& contact) {
    return *Wrap(reinterpret_cast<b2Contact&>(contact).GetFixtureA());
}

Fixture& GetFixtureB(Contact& contact) {
    return *Wrap(reinterpret_cast<b2Contact&>(contact).GetFixtureB());
}

// A contact exists as soon as the bounding boxes overlap, so it may well be there without the
// shapes touching.
bool IsTouching(const Contact& contact) {
    return reinterpret_cast<const b2Contact&>(contact).IsTouching();
}

}  // namespace skiff::host::physics2d
