#include <array>
#include <limits>
#include <optional>

#include "allocations.h"
#include "app/game_root.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "world/actors/follow/movers.h"
#include "world/actors/follow/ui_followers.h"
#include "world/physics/raycast_scene.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 60;
constexpr int kFrames = 200;
constexpr int kWarmFrames = 20;

enum class Side { Ours, Floor };

void StartMoversGame() {
    static const Game game("movers");
    game.StartHere();
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!Game::GetGlobal("isReady").AsBool()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the movers' templates do not open");
        host::Loop::Step();
    }
    // The loader goes on fetching and reading the game's later bundles in the background: frames measured meanwhile
    // would count its work and its allocations.
    while (Game::IsLoading()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the client goes on loading");
        host::Loop::Step();
    }
    // The new nodes wake and take their places.
    for (int frame = 0; frame < 3; ++frame) host::Loop::Step();
}

std::vector<RGUINode*> ChildrenOf(std::string_view path) {
    std::vector<RGUINode*> children;
    host::Transform* parent = host::GameObject::Find(path)->GetTransform();
    for (host::Transform* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(RGUINodeTree::GetNodeInGo(child->GetGameObject()));
    return children;
}

/// Ours and the floor take turns in blocks within one process, the first call of each block untimed, so that both
/// halves meet the same spell of the shared machine: between two processes its speed can differ by half, which would
/// decide the ratio. The work gives ours, the floor and the allocations of a warm call of ours.
Figure MeasureInTurns(std::vector<double> (*measure)()) {
    const std::vector<double> values = RunInChild(3, measure);
    return {values[0], values[1], "ms", Format("{0:.2f} allocations in a warm frame", values[2])};
}

double AllocationsPerCall(const std::function<void()>& work) {
    const int64_t before = GetAllocationCount();
    for (int frame = 0; frame < kWarmFrames; ++frame) work();
    return static_cast<double>(GetAllocationCount() - before) / kWarmFrames;
}

// movers_ground

std::vector<double> MeasureMovers() {
    constexpr int kBlocks = 10;
    StartMoversGame();
    std::vector<RGUIMoveableObject*> movers;
    for (RGUINode* node : ChildrenOf("GameRoot/SceneObjLayer/Movers"))
        movers.push_back(node->GetCom<RGUIMoveableObject>());
    // Towards the far side of the ground, slowly enough not to get there.
    for (RGUIMoveableObject* mover : movers) mover->MoveTo({40, 0, 40}, 0.5f);
    const auto frame = [] { RGUIRunners::Update(); };
    frame();
    if (!movers.front()->IsMoving()) throw std::runtime_error("the movers do not move");

    // The floor's movers are off, and a plain loop steps them with the same rays.
    std::array<RRaycastHit, 8> hits;
    const float step = host::Time::GetUnscaledDeltaTime() * 0.5f;
    const auto floorFrame = [&] {
        for (RGUIMoveableObject* mover : movers) {
            host::Transform& transform = *mover->GetTransform();
            Vector3 position = transform.GetPosition() + Vector3(step, 0, step);
            const int count = RPhysics::RaycastAll(position + Vector3(0, 10000, 0), {0, -1, 0},
                                                   std::numeric_limits<float>::infinity(), -1, hits);
            float highest = -std::numeric_limits<float>::infinity();
            for (int i = 0; i < count; ++i) highest = std::max(highest, hits[i].point.y);
            if (count > 0) position.y = highest;
            transform.SetPosition(position);
        }
    };
    Side current = Side::Ours;
    const auto enter = [&](Side side) {
        if (current == side) return;
        current = side;
        for (RGUIMoveableObject* mover : movers) mover->SetIsEnabled(side == Side::Ours);
    };
    const Figure figure = MedianInBlocks(
        kBlocks, kFrames / kBlocks + 1,
        [&] {
            enter(Side::Ours);
            frame();
        },
        [&] {
            enter(Side::Floor);
            floorFrame();
        },
        Clock::Wall);
    enter(Side::Ours);
    if (!movers.front()->IsMoving()) throw std::runtime_error("the movers stopped");
    return {figure.ours, figure.floor, AllocationsPerCall(frame)};
}

const Row moversGround("movers_ground", [] { return MeasureInTurns(MeasureMovers); });

// followers

std::vector<double> MeasureFollowers() {
    constexpr int kBlocks = 10;
    StartMoversGame();
    const std::vector<RGUINode*> targets = ChildrenOf("GameRoot/SceneObjLayer/Targets");
    const std::vector<RGUINode*> tags = ChildrenOf("GameRoot/UILayer/Tags");
    host::Camera* camera = targets.front()->GetGameObject()->GetComponent<host::Camera>();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        tags[i]->GetCom<RGUIUIFollowTarget>()->SetTarget(targets[i + 1]->transform);
        tags[i]->GetCom<RGUIUIFollowDistance>()->SetTargetTransform(targets[i + 1]->transform);
    }
    float phase = 0;
    const auto moveTargets = [&] {
        phase += 0.01f;
        for (std::size_t i = 1; i < targets.size(); ++i) {
            host::Transform& target = *targets[i]->transform;
            const Vector3 at = target.GetPosition();
            target.SetPosition({at.x, std::sin(phase + static_cast<float>(i)), at.z});
        }
    };
    const auto placeByHand = [&] {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const Vector3 screen = camera->WorldToScreenPoint(targets[i + 1]->transform->GetPosition());
            const std::optional<Vector3> placed = RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(
                tags[i]->rectTransform, {screen.x, screen.y}, nullptr);
            if (placed) tags[i]->transform->SetPosition(*placed);
        }
    };
    // The floor's tags are placed by the hand loop, their followers off.
    std::optional<Side> current;
    const auto frame = [&] {
        moveTargets();
        if (current == Side::Floor) placeByHand();
        host::Loop::Step();
    };
    const auto enter = [&](Side side) {
        if (current == side) return;
        current = side;
        for (RGUINode* tag : tags) {
            tag->GetCom<RGUIUIFollowTarget>()->SetIsEnabled(side == Side::Ours);
            tag->GetCom<RGUIUIFollowDistance>()->SetIsEnabled(side == Side::Ours);
        }
        for (int warm = 0; warm < kWarmFrames; ++warm) frame();
    };
    const auto turn = [&](Side side) {
        return [&, side] {
            enter(side);
            frame();
        };
    };
    const Figure figure =
        MedianInBlocks(kBlocks, kFrames / kBlocks + 1, turn(Side::Ours), turn(Side::Floor), Clock::Wall);
    enter(Side::Ours);
    return {figure.ours, figure.floor, AllocationsPerCall(frame)};
}

const Row followers("followers", [] { return MeasureInTurns(MeasureFollowers); });

}  // namespace
}  // namespace skiff::bench
