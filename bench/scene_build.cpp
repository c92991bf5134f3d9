#include "batch_client.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/scene/game_object.h"
#include "pack/packer.h"
#include "render/batch/buffer.h"
#include "render/objects/shims/transform.h"
#include "scene/draw/batch_draw.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

constexpr int kRenderers = 5000;
constexpr int kMeshes = 200;
constexpr int kMaterials = 50;
constexpr int kRuns = 30;
constexpr int kStride = RBatchCore::strideFloat4Count;
constexpr int kRowsPerBuffer = RBatchCore::bufferFloat4Count / kStride;

/// A scene of 5,000 renderers of 200 meshes and 50 materials, on a grid, and a client that can show it.
void WriteGame(const std::string& source) {
    host::WriteTextFile(source + "/lua/login/lib/startup.lua", "");
    constexpr std::string_view kTriangle =
        R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]})";
    for (int m = 0; m < kMeshes; ++m)
        host::WriteTextFile(Format("{0}/assets/scenes/m/{1}.mesh.json", source, m), kTriangle);
    for (int m = 0; m < kMaterials; ++m) {
        host::WriteTextFile(Format("{0}/materials/c{1}.mat.json", source, m),
                            Format(R"({{"shader": "Qel/Unlit", "properties": {{"_Color": [{0}, 0.5, 0.5, 1]}}}})",
                                   m / static_cast<float>(kMaterials)));
    }
    std::string renderers;
    for (int i = 0; i < kRenderers; ++i) {
        const int mesh = (7 * i) % kMeshes;
        renderers +=
            Format(R"({0}{{"mesh": "scenes/m/{1}.mesh", "material": "c{2}.mat", "position": [{3}, 0, {4}],
                               "rotation": [0, {5}, 0]}})",
                   i ? ",\n" : "", mesh, mesh % kMaterials, (i % 100) * 4 - 200, (i / 100) * 4 - 100, (37 * i) % 360);
    }
    host::WriteTextFile(source + "/scenes/world_main.scene.json",
                        Format(R"({{"id": 2001, "renderers": [{0}]}})", renderers));
}

void Boot(const std::string& folder, const serve::Server& server) {
    StartBatchClient(folder, server);
    bool isLoaded = false;
    RSceneLoads::LoadScene("world_main", [&](bool) { isLoaded = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isLoaded) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the scene does not load");
        host::Loop::Step();
    }
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// The rows of the same renderers, written and uploaded 78 to a buffer of the same form.
double MeasureFloor(RScene& scene) {
    const auto nodes = scene.GetNodeTree().GetRendererNodes();
    std::vector<std::unique_ptr<RBatchBuffer>> buffers;
    for (int i = 0; i < (kRenderers + kRowsPerBuffer - 1) / kRowsPerBuffer; ++i)
        buffers.push_back(RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID));
    std::vector<Vector4> rows(RBatchCore::bufferFloat4Count);
    std::vector<double> samples;
    for (int run = 0; run <= kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int slot = static_cast<int>(i) % kRowsPerBuffer;
            RTransform& pose = nodes[i]->GetTransform();
            const Matrix4x4& toWorld = pose.GetLocalToWorldMatrix();
            const Matrix4x4& toLocal = pose.GetWorldToLocalMatrix();
            for (int row = 0; row < 4; ++row) {
                rows[slot * kStride + row] = toWorld.GetRow(row);
                rows[slot * kStride + 4 + row] = toLocal.GetRow(row);
            }
            if (slot == kRowsPerBuffer - 1 || i + 1 == nodes.size())
                buffers[i / kRowsPerBuffer]->UpdateData(rows, 0, RBatchCore::bufferFloat4Count);
        }
        if (run > 0) samples.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    return Median(samples);
}

Figure Measure() {
    const std::string folder = BuildPath("scene_build");
    host::RemoveFolder(folder);
    WriteGame(folder + "/source");
    pack::Pack({.source = folder + "/source", .output = folder});
    const serve::Server server({.folder = folder});
    Boot(folder, server);

    RScene& scene = RSceneEngine::GetMainScenes().Shown();
    auto& batchDraw = *static_cast<RSceneBatchDraw*>(scene.GetPart(RScenePartSlot::BatchDraw));
    if (std::ssize(batchDraw.GetDrawItems()) != kRenderers) throw std::runtime_error("not every renderer is drawn");
    std::vector<double> samples;
    for (int run = 0; run <= kRuns; ++run) {
        batchDraw.Release();
        const auto start = std::chrono::steady_clock::now();
        batchDraw.Initialize(scene);
        if (run > 0) samples.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    const std::string remark = Format("{0} groups, {1} static and {2} dynamic buffers", batchDraw.GetGroups().size(),
                                      batchDraw.GetStaticBufferCount(), batchDraw.GetDynamicBufferCount());
    return {Median(samples), MeasureFloor(scene), "ms", remark};
}

const Row row("scene_build", Measure);

}  // namespace
}  // namespace skiff::bench
