// The row `scene_switch`: the two scenes of bench/scene, both cached, entered in turn with `LoadScene` until each
// completes, with the release of the one left, against writing their renderers into plain records. The two take turns
// in one process.

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/math/quaternion.h"
#include "host/scene/game_object.h"
#include "scene/draw/batch_draw.h"
#include "scene/index/scene_datas.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"

namespace skiff::bench {
namespace {

constexpr int kRenderers = 5000;
/// Timed switches and passes of the floor, in blocks whose first call is not counted.
constexpr int kBlocks = 15;
constexpr int kSwitchesPerBlock = 3;
/// Untimed frames after each switch.
constexpr int kSettleFrames = 60;
constexpr std::array<std::string_view, 2> kScenes = {"scene_main", "scene_b_main"};
/// The distance of each culling class, as far as the floor's test needs one.
constexpr std::array<float, 11> kCullDistances = {70, 80, 90, 110, 130, 150, 180, 210, 250, 300, 1e6f};

/// The next instance id that the host will give, found by making an object and destroying it at once.
int NextInstanceId() {
    host::GameObject* probe = host::GameObject::Create("probe");
    const int id = probe->GetInstanceId();
    probe->Destroy();
    return id;
}

/// Holds the scene's script before its timed frames, which would quit the client.
void Boot() {
    static const Game game("scene");
    game.StartHereUntil("isReady");
    Game::SetGlobal("isHeld", true);
}

/// Enters the scene, stepping frames until its load completes, and gives the host objects made meanwhile.
int Enter(std::string_view name) {
    bool isDone = false, isSucc = false;
    static const int probeCost = [] {
        const int first = NextInstanceId();
        return NextInstanceId() - first;
    }();
    const int firstId = NextInstanceId();
    RSceneLoads::LoadScene(name, [&](bool ok) { isDone = true, isSucc = ok; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!isDone) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the switch does not complete");
        host::Loop::Step();
    }
    const int objects = NextInstanceId() - firstId - probeCost;
    if (!isSucc || RSceneEngine::GetMainScenes().Shown().GetSceneName() != name)
        throw std::runtime_error(Format("{0} was not entered", name));
    return objects;
}

/// Untimed frames after a switch: the material copies that the scene left go back to their pools one a frame.
void Settle() {
    for (int frame = 0; frame < kSettleFrames; ++frame) host::Loop::Step();
}

struct PlainRenderer {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t mesh;
    int32_t material;
    bool isVisible;
};

/// Writes each renderer's pose, mesh and material of the two scenes in turn into plain records, and tests its culling
/// point against the focus.
class Floor {
public:
    Floor() {
        for (size_t i = 0; i < kScenes.size(); ++i) {
            if (!RSceneDatas::TryGetSceneData(kScenes[i], scenes[i])) throw std::runtime_error("no scene data");
        }
    }

    void Write() {
        const RSceneData& data = *scenes[static_cast<size_t>(next++ % 2)];
        records.resize(data.renderers.size());
        for (size_t i = 0; i < data.renderers.size(); ++i) {
            const SceneRendererItem& item = data.renderers[i];
            const Vector4 q = data.GetFloat4(item.transform.rotationId);
            const float distance = kCullDistances[std::min<size_t>(item.cullingDisType, kCullDistances.size() - 1)];
            const Vector3 offset = data.GetFloat3(item.cullingPosId) - focus;
            records[i] = {data.GetFloat3(item.transform.positionId),
                          Quaternion(q.x, q.y, q.z, q.w),
                          data.GetFloat3(item.transform.scaleId),
                          item.meshGuidStrId,
                          item.materialId,
                          Dot(offset, offset) < distance * distance};
            visible += records[i].isVisible;
        }
        if (std::ssize(records) != kRenderers || visible == 0) throw std::runtime_error("the floor saw no renderer");
    }

private:
    std::array<RSceneDataRef, 2> scenes;
    std::vector<PlainRenderer> records;
    const Vector3 focus{1, 0, 2};
    int next = 0, visible = 0;
};

/// In one process: a switch and a pass of the floor in turns, each timed by this thread's processor time (a switch
/// whose bundles are cached does all its work on this thread and waits on no other). Writes the medians, and gives the
/// host objects that two warm switches made.
double MeasureInTurns() {
    Boot();
    // The other scene once, so that both are cached, and one more switch each way to fill the node pools.
    for (const std::string_view name : {kScenes[1], kScenes[0], kScenes[1], kScenes[0]}) Enter(name), Settle();
    const auto* batchDraw =
        static_cast<RSceneBatchDraw*>(RSceneEngine::GetMainScenes().Shown().GetPart(RScenePartSlot::BatchDraw));
    if (!batchDraw || std::ssize(batchDraw->GetDrawItems()) != kRenderers)
        throw std::runtime_error("not every renderer is batch-drawn");
    int objects = 0;
    for (const std::string_view name : {kScenes[1], kScenes[0]}) objects += Enter(name), Settle();
    Floor floor;
    int next = 1;
    const auto ours = [&] {
        const double start = ReadClock(Clock::Thread);
        Enter(kScenes[static_cast<size_t>(next++ % 2)]);
        const double took = ReadClock(Clock::Thread) - start;
        Settle();
        return took;
    };
    const Figure figure = MedianOfPhaseInBlocks(
        kBlocks, kSwitchesPerBlock, ours, [&] { floor.Write(); }, Clock::Thread);
    host::WriteTextFile(BuildPath("scene_switch_figures"),
                        Format("ours_ms {0}\nfloor_ms {1}\n", figure.ours, figure.floor));
    return objects;
}

Figure Measure() {
    const double objects = RunInChild(MeasureInTurns).value;
    std::map<std::string, double> figures = ReadFigures(BuildPath("scene_switch_figures"));
    return {figures["ours_ms"], figures["floor_ms"], "ms",
            Format("{0} host objects made by two warm switches", objects)};
}

const Row row("scene_switch", Measure);

}  // namespace
}  // namespace skiff::bench
