/*
 * Times frames in which 8000 moving renderers are drawn through the batch renderer, against plain
 * GL that writes, uploads and draws the same rows. Measure packs an empty game, serves and boots
 * it, builds the scene, then lets both sides take turns. The floor binds no program of its own, so
 * a client frame must have been drawn before it. Allocations are counted last, over further frames
 * of the client.
 */
#include <GLES3/gl3.h>

#include "allocations.h"
#include "app/client.h"
#include "app/game_root.h"
#include "batch_client.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "pack/packer.h"
#include "render/batch/buffer.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

constexpr int kRenderers = 8000;
constexpr int kColumns = 100;
/// Ours and the floor take turns, each for a block of frames.
constexpr int kBlocks = 10;
constexpr int kFramesPerBlock = 21;
/// Counted for allocations, after the measured ones.
constexpr int kWarmFrames = 20;
constexpr int kStride = RBatchCore::strideFloat4Count;
constexpr int kPerDraw = RBatchCore::bufferFloat4Count / kStride;
// Rounded up, so that a remainder gets a draw of its own.
constexpr int kDraws = (kRenderers + kPerDraw - 1) / kPerDraw;

// A grid of 100 columns and 80 rows that shifts by one unit on odd frames, so consecutive frames
// differ for every renderer. Index 250 in frame 3 is at x 50 + 1 = 51, y 2.
Vector3 GetPlace(int index, int frame) {
    return {static_cast<float>(index % kColumns + frame % 2), static_cast<float>(index / kColumns), 0};
}

void Boot(const std::string& folder, const serve::Server& server) {
    StartBatchClient(folder, server);
    host::GameObject::Find("LoadingView")->SetActive(false);
}

std::vector<host::Transform*> BuildScene(RMesh& mesh) {
    auto* camera = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    camera->SetTag("MainCamera");
    camera->SetCullingMask(1);
    // At (50, 50, -200), facing a grid that spans x 0 to 100 and y 0 to 79. Measure throws if
    // renderers are missed, so the whole grid must stay in view.
    camera->GetTransform()->SetPosition({kColumns / 2, kColumns / 2, -2 * kColumns});
    // All renderers share one material and one mesh, so they can be drawn as instances.
    RMaterial* material = MaterialDatas::GetMiscSharedMaterial("unlitopaquemat.mat");
    host::Transform* parent = host::GameObject::Find("GameRoot/SceneObjLayer")->GetTransform();
    std::vector<host::Transform*> models;
    for (int i = 0; i < kRenderers; ++i) {
        const RGUINode* node = RGUIGameObjects::CreateMeshRendererNode("Model", parent);
        node->GetCom<RGUIMeshFilter>()->SetSharedMesh(&mesh);
        node->GetCom<RGUIMeshRenderer>()->SetSharedMaterial(material);
        models.push_back(node->transform);
    }
    return models;
}

/// Writes the same rows, uploads them and draws, with the program that the last frame left bound.
class Floor {
public:
    // Keeps a reference to the mesh, which must outlive this object, and needs a current GL
    // context.
    explicit Floor(host::Mesh& mesh) : mesh(mesh), rows(RBatchCore::bufferFloat4Count) {
        glGenBuffers(kDraws, buffers.data());
    }

    void DrawFrame(int frame) {
        mesh.BindForDraw(0);
        for (int draw = 0; draw < kDraws; ++draw) {
            // The last draw takes what is left over.
            const int count = std::min(kPerDraw, kRenderers - draw * kPerDraw);
            for (int i = 0; i < count; ++i) {
                const auto [x, y, z] = GetPlace(draw * kPerDraw + i, frame);
                // A matrix with the place in its last column, then its inverse, which for a pure
                // move only negates the place.
                const Vector4 record[kStride] = {{1, 0, 0, x},  {0, 1, 0, y},  {0, 0, 1, z},  {0, 0, 0, 1},
                                                 {1, 0, 0, -x}, {0, 1, 0, -y}, {0, 0, 1, -z}, {0, 0, 0, 1}};
                std::ranges::copy(record, rows.begin() + i * kStride);
            }
            // This also binds the buffer to the general uniform target, which is where the next
            // call uploads.
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffers[draw]);
            // Uploads the full size even for a partly filled draw; rows past the count are stale,
            // but no instance reads them.
            glBufferData(GL_UNIFORM_BUFFER, rows.size() * sizeof(Vector4), rows.data(), GL_DYNAMIC_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.GetIndexCount(0), GL_UNSIGNED_SHORT, nullptr, count);
        }
        glFlush();
    }

private:
    host::Mesh& mesh;
    std::array<GLuint, kDraws> buffers;
    std::vector<Vector4> rows;
};

Figure Measure() {
    const std::string folder = BuildPath("batch_draw");
    // Nothing of an earlier run's pack may be left in the folder.
    host::RemoveFolder(folder);
    host::WriteTextFile(folder + "/source/lua/login/lib/startup.lua", "");
    pack::Pack({.source = folder + "/source", .output = folder});
    const serve::Server server({.folder = folder});
    Boot(folder, server);

    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(std::array<Vector3, 3>{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}});
    mesh->SetTriangles(std::array{0, 1, 2});
    const std::vector<host::Transform*> models = BuildScene(*mesh);

    int frame = 0;
    // Counted apart from the shared frame number, which the floor advances too.
    int ourFrames = 0;
    const auto stepOurs = [&] {
        ++frame;
        ++ourFrames;
        for (int i = 0; i < kRenderers; ++i) models[i]->SetLocalPosition(GetPlace(i, frame));
        host::Loop::Step();
    };
    Floor floor(*mesh->GetHostMesh());
    const int64_t instancesBefore = host::Graphics::GetCounters().instances;
    // Both run on this thread alone and never wait, so they are timed by its processor time: wall time would count
    // against the longer frame the spells in which a busy machine ran something else.
    Figure figure = MedianInBlocks(
        kBlocks, kFramesPerBlock, stepOurs, [&] { floor.DrawFrame(++frame); }, Clock::Thread);
    // Guards against a good time earned by drawing less: 210 steps, for example, must add
    // 1,680,000 instances.
    if (host::Graphics::GetCounters().instances - instancesBefore != int64_t{ourFrames} * kRenderers)
        throw std::runtime_error("not every renderer was drawn");

    const int64_t allocationsBefore = GetAllocationCount();
    for (int i = 0; i < kWarmFrames; ++i) {
        ++frame;
        // Moving the models is inside the count, as it is inside the timed step.
        for (int j = 0; j < kRenderers; ++j) models[j]->SetLocalPosition(GetPlace(j, frame));
        host::Loop::Step();
    }
    const double allocations = static_cast<double>(GetAllocationCount() - allocationsBefore) / kWarmFrames;
    figure.remark = Format("{0:.2f} allocations in a warm frame", allocations);
    return figure;
}

const Row row("batch_draw", Measure);

}  // namespace
}  // namespace skiff::bench
