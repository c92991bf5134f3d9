// The row `scene_switch`: the two scenes of bench/scene, both cached, entered in turn with `LoadScene` until each
// completes, with the release of the one left, against writing their renderers into plain records.

#include "child.h"
#include "game.h"
#include "harness.h"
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
constexpr int kSwitches = 30;
/// Frames between switches, untimed: the material copies that a scene left go back to their pools one a frame.
constexpr int kSettleFrames = 60;
constexpr std::array<std::string_view, 2> kScenes = {"scene_main", "scene_b_main"};
/// The distance of each culling class, as far as the floor's test needs one.
constexpr std::array<float, 11> kCullDistances = {70, 80, 90, 110, 130, 150, 180, 210, 250, 300, 1e6f};

enum class Part { Ours, Floor, ObjectsMade };

/// The next instance id that the host will give, found by making an object and destroying it at once.
int NextInstanceId() {
    host::GameObject* probe = host::GameObject::Create("probe");
    const int id = probe->GetInstanceId();
    probe->Destroy();
    return id;
}

struct SwitchCost {
    double milliseconds;
    /// Host objects made from the start of the load to its completion.
    int objects;
};

/// Holds the scene's script before its timed frames, which would quit the client.
void Boot() {
    static const Game game("scene");
    game.StartHereUntil("isReady");
    Game::SetGlobal("isHeld", true);
}

/// Enters the scene, stepping frames until its load completes, and then lets it settle.
SwitchCost Switch(std::string_view name) {
    bool isDone = false, isSucc = false;
    static const int probeCost = [] {
        const int first = NextInstanceId();
        return NextInstanceId() - first;
    }();
    const int firstId = NextInstanceId();
    const double start = GetProcessorMilliseconds();
    RSceneLoads::LoadScene(name, [&](bool ok) { isDone = true, isSucc = ok; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!isDone) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the switch does not complete");
        host::Loop::Step();
    }
    const SwitchCost cost{GetProcessorMilliseconds() - start, NextInstanceId() - firstId - probeCost};
    if (!isSucc || RSceneEngine::GetMainScenes().Shown().GetSceneName() != name)
        throw std::runtime_error(Format("{0} was not entered", name));
    for (int frame = 0; frame < kSettleFrames; ++frame) host::Loop::Step();
    return cost;
}

struct PlainRenderer {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t mesh;
    int32_t material;
    bool isVisible;
};

/// Each renderer's pose, mesh and material into a plain record, and its culling point tested against the focus.
double MeasureFloor() {
    std::array<RSceneDataRef, 2> scenes;
    for (size_t i = 0; i < kScenes.size(); ++i) {
        if (!RSceneDatas::TryGetSceneData(kScenes[i], scenes[i])) throw std::runtime_error("no scene data");
    }
    std::vector<PlainRenderer> records;
    const Vector3 focus(1, 0, 2);
    int next = 0, visible = 0;
    const double floor = MedianMilliseconds(kSwitches, [&] {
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
    });
    if (std::ssize(records) != kRenderers || visible == 0) throw std::runtime_error("the floor saw no renderer");
    return floor;
}

double MeasurePart(Part part) {
    Boot();
    // The other scene once, so that both are cached, and one more switch each way to fill the node pools.
    for (const std::string_view name : {kScenes[1], kScenes[0], kScenes[1], kScenes[0]}) Switch(name);
    const auto* batchDraw =
        static_cast<RSceneBatchDraw*>(RSceneEngine::GetMainScenes().Shown().GetPart(RScenePartSlot::BatchDraw));
    if (!batchDraw || std::ssize(batchDraw->GetDrawItems()) != kRenderers)
        throw std::runtime_error("not every renderer is batch-drawn");
    switch (part) {
        case Part::Floor: return MeasureFloor();
        case Part::ObjectsMade: return Switch(kScenes[1]).objects + Switch(kScenes[0]).objects;
        case Part::Ours: break;
    }
    std::vector<double> samples;
    for (int i = 0; i < kSwitches; ++i)
        samples.push_back(Switch(kScenes[static_cast<size_t>((i + 1) % 2)]).milliseconds);
    return Median(std::move(samples));
}

Figure Measure() {
    const auto run = [](Part part) { return RunInChild([part] { return MeasurePart(part); }).value; };
    const double ours = run(Part::Ours), floor = run(Part::Floor);
    return {ours, floor, "ms", Format("{0} host objects made by two warm switches", run(Part::ObjectsMade))};
}

const Row row("scene_switch", Measure);

}  // namespace
}  // namespace skiff::bench
