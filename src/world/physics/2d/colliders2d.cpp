/*
 * Turns collider settings into fixtures on the node's rigid body. Waking finds the root canvas,
 * ensures the body and builds. A build destroys the old fixtures, lets the subclass append its
 * shapes to a shared list in body space, makes a fixture from each and then resets the body's
 * mass. Settings come from a pool record or from defaults, and changing them later has no effect
 * on the fixtures until the next build.
 */
#include "world/physics/2d/colliders2d.h"

#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "ui/canvas/canvas.h"
#include "world/physics/2d/physics2d.h"
#include "world/physics/2d/polygon_pieces.h"
#include "world/physics/2d/rigidbody2d.h"

namespace skiff {
namespace {

namespace p2d = host::physics2d;

/// Points closer than this are one point to the engine.
constexpr float kWeldPixels = 0.05f;

/// Every build's shapes, one list for all colliders.
Shape2DList shapeList;
// These two buffers live between builds so that their storage can be reused. Their contents matter
// only within one `CreateShapes` call.
physics::PolygonPieces polygonPieces;
std::vector<Vector2> polygonScratch;

bool IsFinite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

Vector2 Abs(Vector2 v) {
    return {std::fabs(v.x), std::fabs(v.y)};
}

}  // namespace

void RGUIRCollider2D::Release() {
    // Must come before `rigidBody` is cleared: without the rigid body, `DestroyFixtures` would
    // just forget the fixtures and leave them on the engine's body.
    DestroyFixtures();
    isTrigger = false;
    center = {};
    lossyScale = Vector2::One();
    rigidBody = nullptr;
    rootCanvas = nullptr;
    isRefusalLogged = false;
}

void RGUIRCollider2D::OnAwakeInNodeTree() {
    // The root canvas before the first shapes, which are built in its space.
    CheckRootCanvas();
    // The build returns early when there is no body, so the body has to be made first.
    EnsureBodyExists();
    CreateOrUpdateFixtures();
}

RGUIRRigidbody2D* RGUIRCollider2D::GetRigidbody() const {
    // The cast holds because `EnsureBodyExists` is the one place that stores a component in this
    // handle, and it stores a `RGUIRRigidbody2D`.
    return static_cast<RGUIRRigidbody2D*>(rigidBody.Get());
}

void RGUIRCollider2D::EnsureBodyExists() {
    RGUIRRigidbody2D* body = GetOrAddCom<RGUIRRigidbody2D>();
    rigidBody = body;
    if (!body) return;
    body->CreateBody();
    // Contact delivery finds the collider through this field and skips a pair when either body has
    // none. A later call from another collider on the node replaces the name.
    body->rcollider = this;
}

void RGUIRCollider2D::LogRefusedShape(std::string_view why) {
    // Tests and sets the flag in one step, so several refused shapes give one message. `Release`
    // clears the flag for the next use.
    if (std::exchange(isRefusalLogged, true)) return;
    const host::GameObject* object = GetGameObject();
    Log::Error("[RGUIRCollider2D] {0}: {1}, so it has no shape", object ? object->GetName() : std::string(), why);
}

void RGUIRCollider2D::CreateOrUpdateFixtures() {
    // Destroying fixtures can run contact hooks, because `RPhysics2D::DestroyFixture` dispatches.
    // So the body is looked up, and the shared list cleared, after this call and not before.
    DestroyFixtures();
    RGUIRRigidbody2D* rigidbody = GetRigidbody();
    if (!rigidbody || !rigidbody->GetBody()) return;
    p2d::Body& body = *rigidbody->GetBody();
    shapeList.Clear();
    CreateShapes(shapeList);
    const p2d::FixtureDef def{rigidbody->density, rigidbody->GetFriction(), rigidbody->GetBounciness(), isTrigger};
    fixtureBody = rigidbody->GetBodyGeneration();
    for (const Shape2DList::Shape& shape : shapeList.shapes) {
        p2d::Fixture* fixture = nullptr;
        if (shape.kind == Shape2DList::Kind::Box) {
            fixture = p2d::CreateBox(body, shape.size, shape.center, def);
        } else if (shape.kind == Shape2DList::Kind::Circle) {
            fixture = p2d::CreateCircle(body, shape.size.x, shape.center, def);
        } else {
            fixture = p2d::CreatePolygon(
                body, std::span(shapeList.vertices).subspan(shape.firstVertex, shape.vertexCount), def);
        }
        // A null fixture is left out and the others stay, so a collider can end up with only part
        // of its shapes.
        if (fixture)
            fixtures.push_back(fixture);
        else
            LogRefusedShape("a shape has no area, lies too far from its body or has a value that is not finite");
    }
    // Runs after the loop so that the mass reflects the whole new set, even when that set is
    // empty.
    p2d::ResetMassData(body);
}

void RGUIRCollider2D::DestroyFixtures() {
    if (fixtures.empty()) return;
    RGUIRRigidbody2D* rigidbody = GetRigidbody();
    // Fixtures made on a body that has since gone died with it.
    if (rigidbody && rigidbody->GetBody() && rigidbody->GetBodyGeneration() == fixtureBody) {
        for (p2d::Fixture* fixture : fixtures) RPhysics2D::DestroyFixture(*rigidbody->GetBody(), fixture);
    }
    // Cleared in either case: the pointers are useless both after the engine has destroyed the
    // fixtures and after their body has gone.
    fixtures.clear();
}

void RGUIRCollider2D::CheckRootCanvas() {
    rootCanvas = PhysicsSpace::FindRootCanvas(*this);
}

void RGUIRCollider2D::SyncTransform() {
    const host::Transform* transform = GetTransform();
    if (!transform) return;
    const Vector3 scale = transform->GetLossyScale();
    // Compares with the scale stored by the last rebuild here, not with the last one seen, so
    // small changes add up until they pass the tolerance. Waking does not store a scale, so a node
    // whose scale is not one is built again on the first sync.
    if (Approximately(scale.x, lossyScale.x) && Approximately(scale.y, lossyScale.y)) return;
    lossyScale = scale.XY();
    CreateOrUpdateFixtures();
}

bool RGUIRCollider2D::OverlapPoint(Vector2 worldPoint) const {
    const RGUIRRigidbody2D* rigidbody = GetRigidbody();
    if (!rigidbody || !rigidbody->GetBody()) return false;
    // Fixtures live in the root canvas's space, so the point goes in with z 0, is converted, and
    // loses its z again.
    return p2d::TestPoint(*rigidbody->GetBody(), WorldToPhysicsPos(Vector3(worldPoint, 0)).XY());
}

Vector3 RGUIRCollider2D::WorldToPhysicsPos(Vector3 worldPos) const {
    return PhysicsSpace::FromWorld(rootCanvas.Get(), worldPos);
}

Vector3 RGUIRCollider2D::PhysicsToWorldPos(Vector3 physicsPos) const {
    return PhysicsSpace::ToWorld(rootCanvas.Get(), physicsPos);
}

float RGUIRCollider2D::GetRootCanvasScale() const {
    return PhysicsSpace::GetScale(rootCanvas.Get());
}

Vector3 RGUIRCollider2D::GetRootCanvasPos() const {
    return PhysicsSpace::GetOrigin(rootCanvas.Get());
}

Vector2 RGUIRCollider2D::GetShapeScale() const {
    const host::Transform* transform = GetTransform();
    const Vector2 scale = transform ? transform->GetLossyScale().XY() : Vector2::One();
    // Both axes are divided by the canvas's x scale. With a node's lossy scale of 0.02 and a
    // canvas scale of 0.01 the result is 2, so a box 100 wide covers 200 pixels in body space.
    return scale / GetRootCanvasScale();
}

void RGUIRBoxCollider2D::Release() {
    RGUIRCollider2D::Release();
    size = {100, 100};
}

void RGUIRBoxCollider2D::NoneReadInPool() {
    center = {};
    isTrigger = false;
    size = {100, 100};
}

void RGUIRBoxCollider2D::ReadInPool(int index) {
    const RBoxCollider2DItem& item = RGUIRBoxCollider2DComDataPool::GetItem(*this, index);
    center = item.offset;
    size = item.size;
    isTrigger = item.isTrigger;
}

void RGUIRBoxCollider2D::CreateShapes(Shape2DList& list) {
    const Vector2 s = GetShapeScale();
    // The centre keeps the sign of the scale and the extents drop it: at an x scale of -1 an
    // offset of 10 becomes -10, while the width stays positive. `AddBox` takes half extents, so a
    // size of 100 by 60 at scale 2 is passed as (100, 60).
    list.AddBox(s * center, Abs(s * size * 0.5f));
}

void RGUIRCapsuleCollider2D::Release() {
    RGUIRCollider2D::Release();
    width = 100;
    height = 150;
    direction = CapsuleDirection2D::Vertical;
}

void RGUIRCapsuleCollider2D::NoneReadInPool() {
    center = {};
    isTrigger = false;
    width = 100;
    height = 150;
    direction = CapsuleDirection2D::Vertical;
}

void RGUIRCapsuleCollider2D::ReadInPool(int index) {
    const RCapsuleCollider2DItem& item = RGUIRCapsuleCollider2DComDataPool::GetItem(*this, index);
    center = item.offset;
    width = item.size.x;
    height = item.size.y;
    direction = static_cast<CapsuleDirection2D>(item.direction);
    isTrigger = item.isTrigger;
}

void RGUIRCapsuleCollider2D::CreateShapes(Shape2DList& list) {
    const Vector2 s = Abs(GetShapeScale());
    const Vector2 c = GetShapeScale() * center;
    const bool isVertical = direction == CapsuleDirection2D::Vertical;
    // The radius comes from the side across the axis, and `length` is what remains between the two
    // circle centres. A vertical capsule of 100 by 150 at scale 1 has r 50, length 50 and h 25: a
    // box with half extents (50, 25) and circles 25 above and below the centre, 150 high in total.
    const float r = (isVertical ? s.x * std::fabs(width) : s.y * std::fabs(height)) * 0.5f;
    const float length = std::max((isVertical ? s.y * std::fabs(height) : s.x * std::fabs(width)) - 2 * r, 0.0f);
    const float h = length / 2;
    const Vector2 along = isVertical ? Vector2(0, h) : Vector2(h, 0);
    // A capsule no longer than it is wide has length 0. The box would have no area and be refused,
    // so just the two circles are added, both at the centre.
    if (length > 0) list.AddBox(c, isVertical ? Vector2(r, h) : Vector2(h, r));
    list.AddCircle(c + along, r);
    list.AddCircle(c - along, r);
}

void RGUIRCircleCollider2D::Release() {
    RGUIRCollider2D::Release();
    radius = 50;
}

void RGUIRCircleCollider2D::NoneReadInPool() {
    center = {};
    isTrigger = false;
    radius = 50;
}

void RGUIRCircleCollider2D::ReadInPool(int index) {
    const RCircleCollider2DItem& item = RGUIRCircleCollider2DComDataPool::GetItem(*this, index);
    center = item.offset;
    radius = item.radius;
    isTrigger = item.isTrigger;
}

void RGUIRCircleCollider2D::CreateShapes(Shape2DList& list) {
    const Vector2 s = GetShapeScale();
    // A circle cannot be stretched, so the larger of the two scales sets its radius: scale (2, 1)
    // and radius 50 give 100.
    list.AddCircle(s * center, std::max(s.x, s.y) * radius);
}

void RGUIRPolygonCollider2D::Release() {
    RGUIRCollider2D::Release();
    points.clear();
}

void RGUIRPolygonCollider2D::NoneReadInPool() {
    center = {};
    isTrigger = false;
    points.clear();
}

void RGUIRPolygonCollider2D::ReadInPool(int index) {
    const RPolygonCollider2DItem& item = RGUIRPolygonCollider2DComDataPool::GetItem(*this, index);
    isTrigger = item.isTrigger;
    center = item.offset;
    points = item.points;
}

void RGUIRPolygonCollider2D::CreateShapes(Shape2DList& list) {
    // Having no points is a normal state, so it is not logged.
    if (points.empty()) return;
    const Vector2 s = GetShapeScale();
    polygonScratch.clear();
    for (const Vector2 p : points) {
        const Vector2 vertex = (p + center) * s;
        if (!IsFinite(vertex)) {
            LogRefusedShape("a point is not finite");
            // One bad point drops the whole polygon. Nothing has been added to `list` yet, so no
            // partial shape is left behind.
            return;
        }
        polygonScratch.push_back(vertex);
    }
    const physics::PolygonCut cut =
        physics::CutIntoConvexPieces(polygonScratch, p2d::kMaxPolygonVertices, kWeldPixels, polygonPieces);
    if (cut == physics::PolygonCut::Crossing) LogRefusedShape("its outline crosses itself");
    if (cut != physics::PolygonCut::Done) return;
    // The pieces share one vertex array, and each shape records its own range. Pieces of 4 and 3
    // vertices in an empty list get `firstVertex` 0 and 4, which `CreateOrUpdateFixtures` uses to
    // slice the array.
    int first = static_cast<int>(list.vertices.size());
    list.vertices.insert(list.vertices.end(), polygonPieces.vertices.begin(), polygonPieces.vertices.end());
    for (const int size : polygonPieces.sizes) {
        list.shapes.push_back({Shape2DList::Kind::Polygon, {}, {}, first, size});
        first += size;
    }
}

}  // namespace skiff
