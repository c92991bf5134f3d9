// The row `gpuskin_players`: the late phase of a frame of bench/world_skinned's 500 players, each of two renderers and
// four bone nodes, half of them fading, against writing the same skin vectors and bone texture into their 1,000 batch
// records and the same poses into their 2,000 bone nodes from a table.

#include <cstdlib>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/mesh_renderer.h"
#include "world/animation/gpuskin/player.h"

namespace skiff::bench {
namespace {

// FindPlayers throws unless the scene holds exactly this many, and the row expects half of them,
// 250, to be fading.
constexpr int kPlayers = 500;
constexpr int kRenderersEach = 2;
constexpr int kBonesEach = 4;
/// Ours and the floor take turns, each for a block of frames.
constexpr int kBlocks = 10;
// The first frame of a block is not counted, so 10 blocks of 21 frames give 200 samples for each
// side.
constexpr int kFramesPerBlock = 21;
// Run twice before the timing: once to settle the scene, and once more to count the allocations of
// settled frames.
constexpr int kWarmFrames = 20;
constexpr double kFrameSeconds = 1.0 / 60;
/// The baked clips' frames.
constexpr int kClipFrames = 30;

// One player with what the floor writes to for it. The pointers are borrowed from the scene, so
// they hold only while its objects live.
struct Player {
    RGUIGPUSkinPlayer* player;
    std::array<RGUIMeshRenderer*, kRenderersEach> renderers;
    std::array<host::Transform*, kBonesEach> bones;
};

// Walks two levels below the throng, groups and then figures, and collects the components of each
// figure. Any mismatch with the constants above throws, because the floor would otherwise do a
// different amount of work from ours.
std::vector<Player> FindPlayers() {
    host::GameObject* root = host::GameObject::Find("GameRoot/SceneObjLayer/Throng(Clone)");
    if (!root) root = host::GameObject::Find("GameRoot/SceneObjLayer/Throng");
    if (!root) throw std::runtime_error("the players are not there");
    std::vector<Player> players;
    host::Transform& throng = *root->GetTransform();
    for (int g = 0; g < throng.GetChildCount(); ++g) {
        const host::Transform& group = *throng.GetChild(g);
        for (int f = 0; f < group.GetChildCount(); ++f) {
            const RGUINode* node = RGUINodeTree::GetNodeInGo(group.GetChild(f)->GetGameObject());
            auto* player = node ? node->GetCom<RGUIGPUSkinPlayer>() : nullptr;
            auto* renderers = node ? node->GetCom<RGUIGPUSkinRenderers>() : nullptr;
            // A missing node leaves both pointers null, so this one test covers it too. The bone
            // count has to be checked before the loop below indexes the bone nodes by kBonesEach.
            if (!player || !renderers || player->GetBoneNodes().size() != kBonesEach)
                throw std::runtime_error(
                    Format("{0} is not a player of {1} bone nodes", group.GetChild(f)->GetName(), kBonesEach));
            Player each{player, {}, {}};
            for (int r = 0; r < kRenderersEach; ++r) {
                each.renderers[r] = renderers->GetRenderer(r);
                if (!each.renderers[r]) throw std::runtime_error("a player lacks a renderer");
            }
            for (int b = 0; b < kBonesEach; ++b) each.bones[b] = player->GetBoneNodes()[b]->transform;
            players.push_back(each);
        }
    }
    if (players.size() != kPlayers) throw std::runtime_error(Format("{0} players", players.size()));
    return players;
}

// Counts the players whose first layer has a blend running. The layer is taken by index without a
// check, so every player needs at least one.
int CountFading(const std::vector<Player>& players) {
    return static_cast<int>(std::ranges::count_if(
        players, [](const Player& each) { return each.player->GetLayerControllers()[0]->GetClipData().isBlend > 0; }));
}

/// The same vectors and texture into every record, and the same poses into every bone node, taken from tables.
class Floor {
public:
    // Keeps a reference to `players`, which must outlive the floor and must not be empty, since
    // the texture comes from the first player's first renderer. The tables are filled here so that
    // WriteFrame only looks up and writes.
    explicit Floor(const std::vector<Player>& players)
        : players(players),
          vectors(players.size()),
          poses(static_cast<std::size_t>(kClipFrames) * kBonesEach * players.size()),
          texture(players[0].renderers[0]->batchData.GetBoneTexture()) {
        for (std::size_t p = 0; p < players.size(); ++p) {
            // The player's index goes into the first vector, so that the rows differ from player
            // to player; the rest is the same for all.
            vectors[p] = {Vector4(p, 0.5f, 40, 0), {30, 30, 0, 1}, {1, 0, 256, 0}, {1, 1, 0, 0}};
            for (int f = 0; f < kClipFrames; ++f) {
                for (int b = 0; b < kBonesEach; ++b) {
                    const auto angle = static_cast<float>(f * 12 + b);
                    // Poses lie by player, then frame, then bone: player 2, frame 3, bone 1 is at
                    // (2 * 30 + 3) * 4 + 1 = 253, with an angle of 3 * 12 + 1 = 37. The angle
                    // changes with every frame, so a node is never given the rotation it got the
                    // frame before.
                    poses[(p * kClipFrames + f) * kBonesEach + b] = {{0, 0.1f * b, 0}, Quaternion::Euler(angle, 0, 0)};
                }
            }
        }
    }

    // Steps to the next frame first, so the first call writes frame 1, and frame 29 is followed by
    // frame 0. Both renderers of a player get the same vectors.
    void WriteFrame() {
        frame = (frame + 1) % kClipFrames;
        for (std::size_t p = 0; p < players.size(); ++p) {
            const Player& each = players[p];
            for (RGUIMeshRenderer* renderer : each.renderers) {
                renderer->batchData.SetSkinRows(texture.Get(), vectors[p]);
            }
            for (int b = 0; b < kBonesEach; ++b) {
                const Pose& pose = poses[(p * kClipFrames + frame) * kBonesEach + b];
                each.bones[b]->SetLocalPositionAndRotation(pose.position, pose.rotation);
            }
        }
    }

private:
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    const std::vector<Player>& players;
    std::vector<std::array<Vector4, 4>> vectors;
    std::vector<Pose> poses;
    Ref<RTexture> texture;
    int frame = 0;
};

const Row row("gpuskin_players", [] {
    const Game game("world_skinned");
    // Set before the child starts, which inherits it.
    setenv("SKINNED_PLAYERS", "1", 1);
    // The child writes its own figures here, in the form that `ReadFigures` reads.
    const std::string figures = BuildPath("bench_world_skinned/players_figures");
    // The child hands back a single number, the floor; our time and the allocations come back
    // through the file.
    const double floor = RunInChild([&] {
                             game.StartHereUntil("isPlayersReady", BuildPath("bench_world_skinned/log_players"));
                             // From here on the game's time moves by the same step each frame,
                             // however long the frame really takes.
                             host::Clock::UseManual(kFrameSeconds);
                             // The late phase runs from the last of the animation listeners to the first listener
                             // before the canvases. It runs on this thread alone and never waits, as the floor does, so
                             // both are timed by this thread's processor time, in turns.
                             double start = 0, lateMilliseconds = 0;
                             int64_t allocationsAtStart = 0, allocations = 0;
                             const ListenerKey begin = host::Loop::On(host::FramePhase::Animate).Add([&] {
                                 // The allocation count is read before the clock here and after it
                                 // in the other listener, which keeps both of those reads out of
                                 // the timed stretch.
                                 allocationsAtStart = GetAllocationCount();
                                 start = ReadClock(Clock::Thread);
                             });
                             const ListenerKey end = host::Loop::On(host::FramePhase::BeforeCanvases).Add([&] {
                                 // The time is that of the latest frame alone, while the
                                 // allocations add up over frames until they are reset.
                                 lateMilliseconds = ReadClock(Clock::Thread) - start;
                                 allocations += GetAllocationCount() - allocationsAtStart;
                             });
                             const std::vector<Player> players = FindPlayers();
                             for (int i = 0; i < kWarmFrames; ++i) host::Loop::Step();
                             // Drops what the first frames allocated, so that only the next 20 are
                             // counted.
                             allocations = 0;
                             for (int i = 0; i < kWarmFrames; ++i) host::Loop::Step();
                             // Copied now, because the listeners go on adding to `allocations`
                             // during the timed frames.
                             const int64_t warmAllocations = allocations;
                             Floor floor(players);
                             const Figure figure = MedianOfPhaseInBlocks(
                                 kBlocks, kFramesPerBlock,
                                 [&] {
                                     // The whole frame runs, but the sample is only the time that
                                     // the second listener left behind during it.
                                     host::Loop::Step();
                                     return lateMilliseconds;
                                 },
                                 [&] { floor.WriteFrame(); }, Clock::Thread);
                             // Looked at once, after the last timed frame; any count but 250 fails
                             // the row instead of giving a figure.
                             if (const int fading = CountFading(players); fading != kPlayers / 2)
                                 throw std::runtime_error(Format("{0} players fading", fading));
                             // The listeners hold references to this function's locals, so they
                             // are taken off before those go.
                             host::Loop::On(host::FramePhase::Animate).Remove(begin);
                             host::Loop::On(host::FramePhase::BeforeCanvases).Remove(end);
                             // The allocations are written as a mean per frame: 50 over the 20
                             // frames give 2.5.
                             host::WriteTextFile(figures, Format("late_ms {0}\nallocations {1}\n", figure.ours,
                                                                 static_cast<double>(warmAllocations) / kWarmFrames));
                             return figure.floor;
                         }).value;
    // A figure missing from the file makes `at` throw.
    const std::map<std::string, double> ours = ReadFigures(figures);
    return Figure{ours.at("late_ms"), floor, "ms",
                  Format("{0:.2f} allocations in a warm late phase", ours.at("allocations"))};
});

}  // namespace
}  // namespace skiff::bench
