// The row `scene_stream`: the focus crosses bench/stream's 5,000 renderers in 600 frames, and the meshes and full
// textures of those it comes near are read from the disk cache, against reading the same bundles and uploading what
// they hold. Our figure is the crossing less the same crossing again with everything in memory; each process that
// crosses times the floor after its crossings, so that the two meet the same spell of the machine, on a heap given
// back to the state of a plain program's: no free memory kept by the client's heap, and no huge pages. What the
// crossing's loads keep grows the heap into fresh memory in some processes and not in others, as the start leaves the
// top, and the system can take milliseconds to find it (up to 9 ms for a huge page): the room it grows into is made
// resident before it is timed.

#include <filesystem>

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/gfx/texture.h"
#include "host/loop/loop.h"
#include "loading/cache/asset_bundle.h"
#include "loading/native_data/native_data.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/mesh.h"
#include "render/objects/shims/transform.h"
#include "render/objects/texture_object.h"
#include "scene/nodes/scene_materials.h"
#include "scene/nodes/scene_meshs.h"
#include "scene/scene_engine.h"
#include "scene/single_scenes.h"

namespace skiff::bench {
namespace {

constexpr int kFrames = 600;
/// Each run a process of its own, which starts with nothing in memory, and times the floor after its crossings.
constexpr int kRuns = 5;
/// From 80 units beyond the west end, where nothing is near, to as far beyond the east.
constexpr float kStart = -280, kEnd = 280;
constexpr int kMeshes = 400;
/// The full textures of the 30 materials; their reduced copies came with the scene's base assets.
constexpr int kTextures = 30;
/// The loads that a crossing starts may end after its last frame; they count until then.
constexpr int kMostFramesAfter = 6000;
/// The heap's room for what a crossing from the disk cache keeps: it grows the heap by about 1.5 MB.
constexpr size_t kCrossingHeapGrowth = 4 << 20;

enum class Part { Fill, Ours };

const Game& GetGame() {
    static const Game game("stream");
    return game;
}

void Boot() {
    GetGame().StartHereUntil("isReady", BuildPath("scene_stream_log"));
    Game::SetGlobal("isHeld", true);
}

RScene& Shown() {
    return RSceneEngine::GetMainScenes().Shown();
}

bool IsSettled() {
    const auto& meshs = *static_cast<const RSceneMeshs*>(Shown().GetPart(RScenePartSlot::Meshs));
    const auto& materials = *static_cast<const RSceneMaterials*>(Shown().GetPart(RScenePartSlot::Materials));
    return meshs.GetWaitDownloadCount() == 0 && meshs.GetWaitReadCount() == 0 && meshs.GetDownloadingCount() == 0 &&
           materials.GetWaitLoadCount() == 0;
}

/// The processor time of a crossing, and of the frames after it until its loads have ended.
double Cross() {
    host::Transform* focus = RSceneEngine::GetFocusTransform();
    if (!focus) throw std::runtime_error("the scene has no focus");
    const double start = GetProcessorMilliseconds();
    for (int frame = 1; frame <= kFrames; ++frame) {
        focus->SetPosition({kStart + (kEnd - kStart) * static_cast<float>(frame) / kFrames, 3, 0});
        host::Loop::Step();
    }
    for (int frame = 0; !IsSettled(); ++frame) {
        if (frame == kMostFramesAfter) throw std::runtime_error("the crossing's loads do not end");
        host::Loop::Step();
    }
    return GetProcessorMilliseconds() - start;
}

int CountMeshes() {
    const auto& meshs = *static_cast<const RSceneMeshs*>(Shown().GetPart(RScenePartSlot::Meshs));
    int count = 0;
    for (const int32_t id : Shown().GetSceneData()->meshGuidStrIds) count += meshs.GetMesh(id) ? 1 : 0;
    return count;
}

/// The scene's bundles as the disk cache holds them, each with its name: "<bundle>_<md5>.txt" below the data folder.
std::vector<std::pair<std::string, std::string>> FindCachedBundles() {
    const std::string root = GetGame().GetDataFolder() + "/";
    std::vector<std::pair<std::string, std::string>> bundles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        const std::string name = path.substr(root.size(), path.rfind('_') - root.size());
        if (entry.is_regular_file() && (name.starts_with("scenes/mesh/stream/m") || name == "scenes/textures/stream"))
            bundles.emplace_back(name, path);
    }
    return bundles;
}

/// Each bundle read from its file, and its meshes and textures made and uploaded.
double MeasureFloor() {
    const auto bundles = FindCachedBundles();
    if (std::ssize(bundles) < kMeshes)
        throw std::runtime_error(Format("{0} bundles in the disk cache", bundles.size()));
    std::vector<std::string> names;
    int meshes = 0, textures = 0;
    const double start = GetProcessorMilliseconds();
    for (const auto& [name, path] : bundles) {
        std::optional<Bytes> bytes = host::ReadFile(path);
        if (!bytes) throw std::runtime_error(Format("{0} cannot be read", path));
        WebGLNativeData data;
        data.SetWWW(std::move(*bytes));
        const Ref<RGUIAssetBundle> bundle = RGUIAssetBundle::Wrap(name, std::move(data));
        names.clear();
        bundle->GetAllAssetNames(names);
        const bool isMesh = name.starts_with("scenes/mesh/");
        for (const std::string& asset : names) {
            const Ref<RObject> object = bundle->LoadAsset(asset, isMesh ? RObjectType::Mesh : RObjectType::Texture,
                                                          isMesh ? MemoryTag::SceneMesh : MemoryTag::SceneTexture);
            if (auto* mesh = dynamic_cast<RMesh*>(object.Get())) {
                mesh->UploadMeshData(false, MemoryTag::SceneMesh);
                ++meshes;
            } else if (auto* texture = dynamic_cast<RTexture*>(object.Get())) {
                texture->GetHostTexture()->PrepareForSampling();
                ++textures;
            }
        }
        bundle->Unload(true);
    }
    const double took = GetProcessorMilliseconds() - start;
    if (meshes < kMeshes || textures < kTextures)
        throw std::runtime_error(Format("{0} meshes and {1} textures in the bundles", meshes, textures));
    return took;
}

/// Writes the figures of one crossing from the disk cache, one more with everything in memory and, in turn in the same
/// process, one pass of the floor.
double MeasurePart(Part part) {
    Boot();
    if (part == Part::Fill) return Cross();
    const uintptr_t readyEnd = ReadyHeapGrowth(kCrossingHeapGrowth);
    const double cold = Cross();
    if (GetHeapTop() > readyEnd) throw std::runtime_error("the crossing grew the heap past the room readied for it");
    const int meshes = CountMeshes();
    RSceneEngine::GetFocusTransform()->SetPosition({kStart, 3, 0});
    for (int frame = 0; frame < 60; ++frame) host::Loop::Step();
    const double warm = Cross();
    UsePlainHeap();
    const double floor = MeasureFloor();
    host::WriteTextFile(BuildPath("scene_stream_figures"),
                        Format("cold_ms {0}\nwarm_ms {1}\nfloor_ms {2}\nmeshes {3}\n", cold, warm, floor, meshes));
    return cold - warm;
}

Figure Measure() {
    const auto run = [](Part part) { return RunInChild([part] { return MeasurePart(part); }).value; };
    // The first crossing downloads into the disk cache, which every later process reads.
    run(Part::Fill);
    std::vector<double> ours, floors, colds, warms;
    double meshes = 0;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(run(Part::Ours));
        std::map<std::string, double> figures = ReadFigures(BuildPath("scene_stream_figures"));
        colds.push_back(figures["cold_ms"]);
        warms.push_back(figures["warm_ms"]);
        floors.push_back(figures["floor_ms"]);
        meshes = figures["meshes"];
    }
    return {Median(ours), Median(floors), "ms",
            Format("the crossing's frames less the same again in memory: {0:.2f} - {1:.2f} ms; {2} meshes read",
                   Median(colds), Median(warms), meshes)};
}

const Row row("scene_stream", Measure);

}  // namespace
}  // namespace skiff::bench
