/*
 * Three rows of physics work, each beside a floor that does the bare computation. Rays are cast
 * through the client's scene and then through a flat list of boxes; a mesh hierarchy is built and
 * then its triangle centroids are merely sorted; a stack of 2D bodies is stepped by the client and
 * then by Box2D directly. The ray and 2D rows start the physics game afresh in a child process for
 * each of their three figures: ours, the floor and the allocations. The build needs no game and
 * measures all of them in one place.
 */
#include <box2d/box2d.h>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "world/physics/2d/physics2d.h"
#include "world/physics/2d/rigidbody2d.h"
#include "world/physics/colliders.h"
#include "world/physics/raycast_scene.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 60;
constexpr int kFrames = 200;
constexpr int kWarmFrames = 20;

/// Starts bench/physics here and waits for its two templates.
void StartPhysicsGame() {
    // Static, so that the game outlives this call: the measures go on using its scene after the
    // wait.
    static const Game game("physics");
    game.StartHere();
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!Game::GetGlobal("isReady").AsBool()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the physics templates do not open");
        host::Loop::Step();
    }
}

// Gives the nodes of the direct children in sibling order. The path must name an existing object,
// and the game must have been started.
std::vector<RGUINode*> ChildrenOf(std::string_view path) {
    std::vector<RGUINode*> children;
    host::Transform* parent = host::GameObject::Find(path)->GetTransform();
    for (host::Transform* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(RGUINodeTree::GetNodeInGo(child->GetGameObject()));
    return children;
}

// ray_scene

constexpr int kRaysPerFrame = 50;
constexpr int kGridSide = 16;

/// A flat grid of 16 × 16 quads, 512 triangles, two units wide.
Ref<RMesh> MakeGridMesh() {
    // There are 17 × 17 vertices, 0.125 apart, from -1 to 1 in x and z.
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int z = 0; z <= kGridSide; ++z) {
        for (int x = 0; x <= kGridSide; ++x)
            vertices.push_back({x * 2.0f / kGridSide - 1, 0, z * 2.0f / kGridSide - 1});
    }
    for (int z = 0; z < kGridSide; ++z) {
        for (int x = 0; x < kGridSide; ++x) {
            // A row holds 17 vertices, so the one behind `a` is a + 17. The first cell gives the
            // triangles 0, 17, 1 and 1, 17, 18, which share an edge and wind alike.
            const int a = z * (kGridSide + 1) + x;
            indices.insert(indices.end(), {a, a + kGridSide + 1, a + 1, a + 1, a + kGridSide + 1, a + kGridSide + 2});
        }
    }
    auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(indices);
    return mesh;
}

// Spreads the rays in ten columns and five rows, all within the grid's ±1: ray 0 starts at x -0.7,
// z -0.7 and ray 49 at x 0.65, z 0.5. The division by ten is an integer one and gives the row.
Vector3 RayOrigin(int ray) {
    return {(ray % 10) * 0.15f - 0.7f, 50, (ray / 10) * 0.3f - 0.7f};
}

/// What any ray query over these colliders must do: turn each ray into each box's space and slab-test it.
struct FlatBox {
    Matrix4x4 worldToLocal;
    Vector3 min;
    Vector3 max;
};

// noipa bars the compiler from inlining the function or fitting it to its callers, so the constant
// direction and box sizes cannot simplify the work away.
[[gnu::noipa]] int CastFlat(std::span<const FlatBox> boxes, Vector3 origin, Vector3 direction) {
    int hits = 0;
    for (const FlatBox& box : boxes) {
        const Vector3 o = box.worldToLocal.MultiplyPoint3x4(origin);
        const Vector3 d = box.worldToLocal.MultiplyVector(direction);
        // Starting at 0 leaves out boxes that lie behind the origin.
        float tmin = 0, tmax = std::numeric_limits<float>::infinity();
        bool isHit = true;
        for (int axis = 0; axis < 3 && isHit; ++axis) {
            // An axis the ray does not move along gives an infinite inverse, and its slab then
            // spans minus to plus infinity if the origin lies inside it. For an unturned box at
            // the origin and a ray going down from y 50, y gives 51 and 49, swapped to 49 and 51,
            // so the ray hits.
            const float inv = 1 / d[axis];
            float t1 = (box.min[axis] - o[axis]) * inv, t2 = (box.max[axis] - o[axis]) * inv;
            if (t1 > t2) std::swap(t1, t2);
            tmin = std::max(tmin, t1);
            tmax = std::min(tmax, t2);
            isHit = tmin <= tmax;
        }
        hits += isHit;
    }
    return hits;
}

/// Which figure a child process measures: the client's output goes nowhere once it starts, so each figure comes back
/// from a process of its own.
enum class Part { Ours, Floor, Allocations };

double MeasureRayScenePart(Part part) {
    StartPhysicsGame();
    const std::vector<RGUINode*> colliders = ChildrenOf("GameRoot/SceneObjLayer/Rays");
    // One mesh serves all the mesh colliders, and this reference holds it until the measure ends.
    // Nodes with another kind of collider are left as they are.
    const Ref<RMesh> mesh = MakeGridMesh();
    for (RGUINode* node : colliders) {
        if (auto* collider = node->GetCom<RGUIRMeshCollider>()) collider->SetSharedMesh(mesh.Get());
    }
    // Both sides must face the same number of shapes, or the ratio would mean nothing.
    const auto* scene = RPhysics::GetScene();
    if (!scene || scene->colliderCount != static_cast<int>(colliders.size()))
        throw std::runtime_error("the colliders are not registered");

    const Vector3 down{0, -1, 0};
    const auto castAll = [&] {
        int hits = 0;
        for (int ray = 0; ray < kRaysPerFrame; ++ray) {
            RRaycastHit hit;
            // A ray adds one at most, however many colliders it passes through, so a full round
            // gives exactly 50. The range is unlimited, and a mask of -1 has all bits set.
            hits += RPhysics::Raycast(RayOrigin(ray), down, hit, std::numeric_limits<float>::infinity(), -1);
        }
        return hits;
    };
    // Besides checking the scene, this round warms it before the timing or the allocation count
    // begins.
    if (castAll() != kRaysPerFrame) throw std::runtime_error("a ray misses the last collider");
    if (part == Part::Ours) return MedianMilliseconds(kFrames, castAll);
    if (part == Part::Allocations) {
        const int64_t allocationsBefore = GetAllocationCount();
        for (int frame = 0; frame < kWarmFrames; ++frame) castAll();
        return static_cast<double>(GetAllocationCount() - allocationsBefore) / kWarmFrames;
    }

    // The matrices are taken once, outside the timing, as nothing moves. A mesh collider is stood
    // in for by the same ±1 box, which encloses its grid.
    std::vector<FlatBox> boxes;
    for (int i = 0; i < static_cast<int>(colliders.size()); ++i) {
        const host::Transform& transform = *colliders[i]->transform;
        boxes.push_back({transform.GetWorldToLocalMatrix(), {-1, -1, -1}, {1, 1, 1}});
    }
    return MedianMilliseconds(kFrames, [&] {
        int hits = 0;
        // Each ray is tested against each box, with nothing to rule boxes out beforehand.
        for (int ray = 0; ray < kRaysPerFrame; ++ray) hits += CastFlat(boxes, RayOrigin(ray), down);
        return hits;
    });
}

/// Runs one part of a measure in a child process.
Figure MeasureInChildren(double (*measure)(Part), std::string_view remark) {
    // The parts run one after another, so they do not compete with each other for the processor.
    const auto run = [measure](Part part) { return RunInChild([measure, part] { return measure(part); }).value; };
    const double ours = run(Part::Ours), floor = run(Part::Floor), allocations = run(Part::Allocations);
    return {ours, floor, "ms", Format("{0:.2f} allocations in a warm {1}", allocations, remark)};
}

const Row rayScene("ray_scene", [] { return MeasureInChildren(MeasureRayScenePart, "frame"); });

// bvh_build

constexpr int kSheetSide = 159;
constexpr int kBvhLevels = 7;
constexpr int kBuildRuns = 21;

// Builds over a wavy sheet of 160 × 160 vertices and 2 × 159 × 159 = 50,562 triangles.
Figure MeasureBvhBuild() {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int z = 0; z <= kSheetSide; ++z) {
        for (int x = 0; x <= kSheetSide; ++x)
            vertices.push_back({float(x), std::sin(x * 0.37f) * std::cos(z * 0.21f), float(z)});
    }
    for (int z = 0; z < kSheetSide; ++z) {
        for (int x = 0; x < kSheetSide; ++x) {
            const int a = z * (kSheetSide + 1) + x;
            indices.insert(indices.end(),
                           {a, a + kSheetSide + 1, a + 1, a + 1, a + kSheetSide + 1, a + kSheetSide + 2});
        }
    }
    // One object is built again and again, so the build whose allocations are counted follows 21
    // others and can profit from any storage they left.
    physics::RQuadBVHMesh bvh;
    const auto build = [&] {
        if (!bvh.Build(vertices, indices)) throw std::runtime_error("the mesh is refused");
    };
    const double ours = MedianMilliseconds(kBuildRuns, build);
    const int64_t allocationsBefore = GetAllocationCount();
    build();
    const int64_t allocations = GetAllocationCount() - allocationsBefore;

    std::vector<Vector3> centroids(indices.size() / 3);
    const double floor = MedianMilliseconds(kBuildRuns, [&] {
        // The centroids are computed afresh in each run. Otherwise, runs after the first would
        // sort what is already in order and look too fast.
        for (std::size_t i = 0; i < centroids.size(); ++i)
            centroids[i] =
                (vertices[indices[3 * i]] + vertices[indices[3 * i + 1]] + vertices[indices[3 * i + 2]]) * 0.33333334f;
        for (int level = 0; level < kBvhLevels; ++level) {
            // The sorts alternate between x and z, four on x and three on z. Height is passed
            // over, as the sheet spans 159 units each way but stays within ±1 in y.
            const int axis = level % 2 == 0 ? 0 : 2;
            std::sort(centroids.begin(), centroids.end(), [axis](Vector3 a, Vector3 b) { return a[axis] < b[axis]; });
        }
    });
    return {ours, floor, "ms", Format("{0} triangles, {1} allocations in a warm build", centroids.size(), allocations)};
}

const Row bvhBuild("bvh_build", MeasureBvhBuild);

// physics2d_step

constexpr float kFixedStep = 0.02f;
// At 0.02 seconds a step this is three simulated seconds, in which the stack comes to rest before
// timing starts.
constexpr int kSettleSteps = 150;
constexpr int kStepRuns = 201;

/// The same boxes and floor straight on the engine, at its scale of 10 pixels to the unit.
double MeasureEngineStep(std::span<RGUIRRigidbody2D* const> bodies) {
    // Converts pixels to engine units: a body at 35 pixels stands at 3.5.
    constexpr float kScale = 1 / host::physics2d::kPixelsPerUnit;
    b2World world({0, RPhysics2D::kGravity.y * kScale});
    // Leaves out Box2D's extra pass for fast bodies that could tunnel through static ones.
    world.SetContinuousPhysics(false);
    for (const RGUIRRigidbody2D* source : bodies) {
        b2BodyDef def;
        const bool isDynamic = source->bodyType == RGUIRRigidbody2D::BodyType2D::Dynamic;
        def.type = isDynamic ? b2_dynamicBody : b2_staticBody;
        const Vector3 start = source->WorldToPhysicsPos(source->GetTransform()->GetPosition());
        def.position = {start.x * kScale, start.y * kScale};
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        // SetAsBox takes half extents, so a box measures 4 × 4 units and the floor 100 × 4.
        shape.SetAsBox(isDynamic ? 2 : 50, 2);
        // Box2D clones the shape into the fixture, so the local one may go out of scope.
        body->CreateFixture(&shape, source->density * 100);
    }
    // Four velocity and three position iterations, the same in the settling steps as in the timed
    // ones.
    for (int step = 0; step < kSettleSteps; ++step) world.Step(kFixedStep, 4, 3);
    return MedianMilliseconds(kStepRuns, [&] { world.Step(kFixedStep, 4, 3); });
}

double MeasureStepPart(Part part) {
    StartPhysicsGame();
    std::vector<RGUIRRigidbody2D*> bodies;
    for (RGUINode* node : ChildrenOf("GameRoot/UILayer/Stack")) bodies.push_back(node->GetCom<RGUIRRigidbody2D>());
    // The floor leaves before the client's own settling steps, so the engine starts from the
    // unsettled stack.
    if (part == Part::Floor) return MeasureEngineStep(bodies);

    // Our step counts the bodies' OnUpdate calls as well as the simulation. It does not run the
    // whole loop, whose other work would be timed too.
    const auto step = [&] {
        RPhysics2D::Step(kFixedStep);
        for (RGUIRRigidbody2D* body : bodies) body->OnUpdate();
    };
    for (int i = 0; i < kSettleSteps; ++i) step();
    if (part == Part::Ours) return MedianMilliseconds(kStepRuns, step);
    // Counted only after the settling steps, and averaged over 20 steps, so a single allocation
    // shows as 0.05.
    const int64_t allocationsBefore = GetAllocationCount();
    for (int frame = 0; frame < kWarmFrames; ++frame) step();
    return static_cast<double>(GetAllocationCount() - allocationsBefore) / kWarmFrames;
}

const Row physics2dStep("physics2d_step", [] { return MeasureInChildren(MeasureStepPart, "step"); });

}  // namespace
}  // namespace skiff::bench
