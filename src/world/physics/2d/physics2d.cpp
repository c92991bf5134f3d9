/*
 * Owns the one 2D physics world, steps it, and passes its contacts on to the rigid bodies.
 * `StartUp` makes the stepping object and the world; each fixed step then advances the world,
 * delivers the queued contacts and runs the stay check. The engine's callbacks queue events, and
 * `Dispatch` empties the queue after a step, or after a body or fixture is destroyed or a body is
 * switched on or off through `RPhysics2D`. Until `ListenEvent2D` is called, nothing is queued.
 */
#include "world/physics/2d/physics2d.h"

#include <algorithm>

#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "ui/canvas/canvas.h"
#include "world/physics/2d/colliders2d.h"
#include "world/physics/2d/rigidbody2d.h"

namespace skiff {
namespace {

namespace p2d = host::physics2d;

constexpr std::string_view kPhysicsObjName = "RPhysics2D";

/// Made once a process, and never destroyed: a restart keeps them.
struct Statics {
    // Null until `CreatePhysicsWorld`; until then `Step` does nothing and `CreateBody` returns
    // null.
    std::unique_ptr<p2d::World> world;
    Ref<host::GameObject> physics2DObj;
};
Statics statics;

RGUIRRigidbody2D* BodyOf(p2d::Fixture& fixture) {
    // A body's user data is read as its `RGUIRRigidbody2D`, so nothing else may be stored there. A
    // null result makes `Record` drop the event.
    return reinterpret_cast<RGUIRRigidbody2D*>(p2d::GetUserData(p2d::GetBody(fixture)));
}

}  // namespace

Vector3 PhysicsSpace::FromWorld(const RGUICom* rootCanvas, Vector3 worldPos) {
    const host::Transform* transform = TransformOf(rootCanvas);
    // For an unrotated canvas at x 100 with scale 0.01, world x 101 becomes 100 pixels. Without a
    // canvas the point is returned unchanged.
    return transform ? transform->InverseTransformPoint(worldPos) : worldPos;
}

Vector3 PhysicsSpace::ToWorld(const RGUICom* rootCanvas, Vector3 physicsPos) {
    const host::Transform* transform = TransformOf(rootCanvas);
    return transform ? transform->TransformPoint(physicsPos) : physicsPos;
}

float PhysicsSpace::GetScale(const RGUICom* rootCanvas) {
    const host::Transform* transform = TransformOf(rootCanvas);
    return transform ? transform->GetLossyScale().x : 1;
}

Vector3 PhysicsSpace::GetOrigin(const RGUICom* rootCanvas) {
    const host::Transform* transform = TransformOf(rootCanvas);
    return transform ? transform->GetPosition() : Vector3();
}

RGUICom* PhysicsSpace::FindRootCanvas(const RGUICom& com) {
    RGUICanvas* canvas = com.node ? com.node->GetCanvas() : nullptr;
    return canvas ? canvas->GetRootCanvas() : nullptr;
}

void RPhysics2D::StartUp() {
    CreatePhysicsObj();
    CreatePhysicsWorld();
    InitPhysicsSettings();
}

void RPhysics2D::CreatePhysicsObj() {
    if (statics.physics2DObj) return;
    // An object of this name is reused, and given the component if it lacks one. A second stepping
    // object would advance the world twice in each fixed step.
    host::GameObject* object = host::GameObject::Find(kPhysicsObjName);
    if (!object) {
        object = host::GameObject::Create(kPhysicsObjName);
        object->AddComponent<RPhysics2D>();
    } else if (!object->GetComponent<RPhysics2D>()) {
        object->AddComponent<RPhysics2D>();
    }
    object->MakePersistent();
    statics.physics2DObj = object;
}

void RPhysics2D::CreatePhysicsWorld() {
    if (statics.world) return;
    statics.world = std::make_unique<p2d::World>(kGravity);
    // Continuous physics starts off. `ContinuousPhysicsEnabled` does nothing without a world, so a
    // call made before this point is lost.
    statics.world->SetContinuousPhysics(false);
    statics.world->SetContactListener(&RPhysics2DContacts::Instance());
}

void RPhysics2D::ContinuousPhysicsEnabled(bool value) {
    if (statics.world) statics.world->SetContinuousPhysics(value);
}

void RPhysics2D::ListenEvent2D() {
    RPhysics2DContacts::Instance().ListenEvent2D();
}

p2d::World* RPhysics2D::GetWorld() {
    return statics.world.get();
}

host::GameObject* RPhysics2D::GetPhysicsObj() {
    return statics.physics2DObj.Get();
}

p2d::Body* RPhysics2D::CreateBody() {
    return statics.world ? statics.world->CreateBody() : nullptr;
}

void RPhysics2D::DestroyBody(p2d::Body* body) {
    if (!statics.world || !body) return;
    statics.world->DestroyBody(body);
    // When a hook made this call, a dispatch is already running and this one returns at once; the
    // outer walk then delivers the new records.
    RPhysics2DContacts::Instance().Dispatch();
}

void RPhysics2D::DestroyFixture(p2d::Body& body, p2d::Fixture* fixture) {
    p2d::DestroyFixture(body, fixture);
    RPhysics2DContacts::Instance().Dispatch();
}

void RPhysics2D::SetBodyEnabled(p2d::Body& body, bool value) {
    if (p2d::IsEnabled(body) == value) return;
    p2d::SetEnabled(body, value);
    RPhysics2DContacts::Instance().Dispatch();
}

void RPhysics2D::Step(float timeStep) {
    if (!statics.world) return;
    statics.world->Step(timeStep, kVelocityIterations, kPositionIterations);
    RPhysics2DContacts& contacts = RPhysics2DContacts::Instance();
    // Comes before the stay check so that a contact begun in this step is already in the set. It
    // therefore gets its enter and its first stay in the same step.
    contacts.Dispatch();
    contacts.FixedUpdate();
}

void RPhysics2D::FixedUpdate() {
    Step(host::Time::GetFixedDeltaTime());
}

RPhysics2DContacts& RPhysics2DContacts::Instance() {
    static RPhysics2DContacts instance;
    return instance;
}

bool RPhysics2DContacts::Record(Phase phase, p2d::Contact& contact) {
    // A contact that began before listening was switched on gets no enter, and since it never
    // joins the set, no stay either.
    if (!haveListener) return false;
    p2d::Fixture& fixtureA = p2d::GetFixtureA(contact);
    p2d::Fixture& fixtureB = p2d::GetFixtureB(contact);
    RGUIRRigidbody2D* b = BodyOf(fixtureB);
    RGUIRRigidbody2D* a = BodyOf(fixtureA);
    if (!a || !b) return false;
    // The bodies and the sensor flag are read now because the contact may be gone by the time of
    // delivery. One sensor on either side makes it a trigger event for both.
    pending.push_back({phase, p2d::IsSensor(fixtureA) || p2d::IsSensor(fixtureB), a, b, &contact});
    return true;
}

void RPhysics2DContacts::BeginContact(p2d::Contact& contact) {
    Record(Phase::Enter, contact);
}

void RPhysics2DContacts::EndContact(p2d::Contact& contact) {
    // The engine frees the contact when this returns: nothing may keep it.
    std::erase(collideContactSet, &contact);
    // A begin that is still queued keeps its bodies and is delivered, but its null contact keeps
    // it out of the set. A contact that begins and ends within one step so gives an enter and an
    // exit, with no stay.
    for (Pending& record : pending) {
        if (record.contact == &contact) record.contact = nullptr;
    }
    // `Record` returns true only when it has queued something, so `back()` is this exit's own
    // record.
    if (Record(Phase::Exit, contact)) pending.back().contact = nullptr;
}

bool RPhysics2DContacts::IsInSet(const p2d::Contact* contact) const {
    return std::find(collideContactSet.begin(), collideContactSet.end(), contact) != collideContactSet.end();
}

bool RPhysics2DContacts::Deliver(Phase phase, bool isSensor, const Handle<RGUIRRigidbody2D>& a,
                                 const Handle<RGUIRRigidbody2D>& b) {
    if (!a || !b || !a->rcollider || !b->rcollider) return false;
    // Taken before any hook runs, so that B is told of the collider A had at the start, even if
    // A's hook changes `rcollider`.
    const Handle<RGUIRCollider2D> colliderA = a->rcollider;
    const Handle<RGUIRCollider2D> colliderB = b->rcollider;
    if (isSensor) {
        const auto trigger = [phase](RGUIRRigidbody2D& body, RGUIRCollider2D* other) {
            if (phase == Phase::Enter) body.OnRTriggerEnter2D(other);
            if (phase == Phase::Stay) body.OnRTriggerStay2D(other);
            if (phase == Phase::Exit) body.OnRTriggerExit2D(other);
        };
        trigger(*a, colliderB.Get());
        // A's hook may have released B.
        if (b) trigger(*b, colliderA.Get());
        return true;
    }
    const auto describe = [](const Handle<RGUIRRigidbody2D>& receiver, const Handle<RGUIRRigidbody2D>& other,
                             const Handle<RGUIRCollider2D>& own, const Handle<RGUIRCollider2D>& others) {
        return RGUIRCollision2D{others, own, other, receiver, other->GetTransform(), other->GetGameObject()};
    };
    // Both descriptions are made before either hook runs, because `describe` dereferences both
    // bodies and the first hook may release one.
    const RGUIRCollision2D forA = describe(a, b, colliderA, colliderB);
    const RGUIRCollision2D forB = describe(b, a, colliderB, colliderA);
    const auto collide = [phase](RGUIRRigidbody2D& body, const RGUIRCollision2D& collision) {
        if (phase == Phase::Enter) body.OnRCollisionEnter2D(collision);
        if (phase == Phase::Stay) body.OnRCollisionStay2D(collision);
        if (phase == Phase::Exit) body.OnRCollisionExit2D(collision);
    };
    collide(*a, forA);
    if (b) collide(*b, forB);
    return true;
}

void RPhysics2DContacts::Dispatch() {
    if (isDispatching) return;
    isDispatching = true;
    // A hook may end contacts and so add records: they are taken in the same walk.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // A copy, because a hook may queue more records and so move the vector's storage. The loop
        // uses an index and reads the size again for the same reason.
        const Pending record = pending[i];
        const bool isDelivered = Deliver(record.phase, record.isSensor, record.a, record.b);
        // Read again: the hooks may have ended the contact.
        p2d::Contact* contact = pending[i].contact;
        // An enter that was not delivered, because a body or collider was missing, stays out of
        // the set and so produces no stays.
        if (isDelivered && record.phase == Phase::Enter && contact && !IsInSet(contact))
            collideContactSet.push_back(contact);
    }
    pending.clear();
    isDispatching = false;
}

void RPhysics2DContacts::FixedUpdate() {
    if (!haveListener) return;
    // Walks a copy, since hooks may end contacts and so erase entries from the set.
    stayScratch.assign(collideContactSet.begin(), collideContactSet.end());
    for (p2d::Contact* contact : stayScratch) {
        // An earlier stay's hooks may have ended it.
        if (!IsInSet(contact) || !p2d::IsTouching(*contact)) continue;
        p2d::Fixture& fixtureA = p2d::GetFixtureA(*contact);
        p2d::Fixture& fixtureB = p2d::GetFixtureB(*contact);
        const Handle<RGUIRRigidbody2D> a = BodyOf(fixtureA);
        const Handle<RGUIRRigidbody2D> b = BodyOf(fixtureB);
        Deliver(Phase::Stay, p2d::IsSensor(fixtureA) || p2d::IsSensor(fixtureB), a, b);
        // Delivers whatever this pair's hooks left in the queue before the next pair's stay.
        Dispatch();
    }
}

}  // namespace skiff
