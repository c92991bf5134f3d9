#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "host/skeletal/skeleton.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/graphic_mesh.h"
#include "world/animation/skeleton/skeleton_graphic.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 60;
constexpr int kBlocks = 10;
constexpr int kFramesPerBlock = 21;
constexpr int kWarmFrames = 20;
constexpr int kGraphicCount = 10;
constexpr int kVertexCount = 500;
/// Shorter than the mixes of the skeleton's table, so that two animations are always mixing.
constexpr int kFramesBetweenSwitches = 30;

std::vector<RGUISkeletonGraphic*> StartSheets() {
    static const Game game("skeleton_draw");
    game.StartHere();
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    std::vector<RGUISkeletonGraphic*> graphics;
    while (graphics.size() != kGraphicCount || !graphics.back()->IsValid()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the skeletons do not open");
        host::Loop::Step();
        graphics.clear();
        if (!Game::GetGlobal("isReady").AsBool()) continue;
        host::Transform* parent = host::GameObject::Find("GameRoot/UILayer/Sheets")->GetTransform();
        for (host::Transform* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            graphics.push_back(RGUINodeTree::GetNodeInGo(child->GetGameObject())->GetCom<RGUISkeletonGraphic>());
    }
    for (int frame = 0; frame < kWarmFrames; ++frame) host::Loop::Step();
    for (RGUISkeletonGraphic* graphic : graphics)
        if (!graphic->graphicMesh || graphic->graphicMesh->vertexCount != kVertexCount)
            throw std::runtime_error("a skeleton has other vertices");
    return graphics;
}

/// Every so often each graphic turns to the other animation, which mixes in over a second.
void Switch(const std::vector<RGUISkeletonGraphic*>& graphics, int frame) {
    if (frame % kFramesBetweenSwitches != 0) return;
    const bool isFlap = frame / kFramesBetweenSwitches % 2 == 0;
    for (RGUISkeletonGraphic* graphic : graphics) graphic->SetAnimation(isFlap ? "glide" : "flap", true);
}

/// The floor's data: each vertex's bones and offsets, and the bones' matrices, worked out once.
struct Sheet {
    RGUISkeletonGraphic* graphic;
    const host::skeletal::AttachmentData* mesh;
    std::vector<host::skeletal::BoneWorld> bones;
};

/// Writes a sheet's vertices from its bones as they stood when the floor took over, and hands the mesh on.
void WriteSheet(const Sheet& sheet, float scale) {
    RGUIVertex* out = sheet.graphic->graphicMesh->GetVerticesPtr();
    const std::vector<int>& bones = sheet.mesh->bones;
    const std::vector<float>& vertices = sheet.mesh->vertices;
    for (std::size_t b = 0, v = 0; b < bones.size(); ++out) {
        float x = 0, y = 0;
        for (int n = bones[b++]; n > 0; --n, ++b, v += 3) {
            const host::skeletal::BoneWorld& bone = sheet.bones[bones[b]];
            const float w = vertices[v + 2];
            x += (vertices[v] * bone.a + vertices[v + 1] * bone.b + bone.x) * w;
            y += (vertices[v] * bone.c + vertices[v + 1] * bone.d + bone.y) * w;
        }
        out->position.x = x * scale;
        out->position.y = y * scale;
    }
    sheet.graphic->GetCanvasRenderer()->SetMesh(sheet.graphic->graphicMesh);
}

/// Ours, the floor and the allocations of a warm frame of ours.
std::vector<double> Measure() {
    const std::vector<RGUISkeletonGraphic*> graphics = StartSheets();
    int frameNumber = 0;
    std::vector<Sheet> sheets;
    // Ours and the floor take turns in one process. Each block's first frame, which is not counted, hands the
    // graphics over: they pose and generate for ours, and stand aside for the floor, which takes their bones' matrices
    // as they are then.
    bool isPosing = true;
    const auto handOver = [&](bool pose) {
        if (isPosing == pose) return;
        isPosing = pose;
        sheets.clear();
        for (RGUISkeletonGraphic* graphic : graphics) {
            if (pose) {
                RGUIRunners::AddUpdate(graphic);
                RGUIRunners::AddLateUpdate(graphic, 0);
                continue;
            }
            RGUIRunners::RemoveUpdate(graphic);
            RGUIRunners::RemoveLateUpdate(graphic);
            const host::skeletal::Skeleton& skeleton = *graphic->GetSkeleton();
            sheets.push_back({graphic,
                              skeleton.GetAttachments()[0],
                              {skeleton.GetWorldPoses().begin(), skeleton.GetWorldPoses().end()}});
        }
    };
    const auto ours = [&] {
        handOver(true);
        Switch(graphics, frameNumber++);
        host::Loop::Step();
    };
    const float scale = RGUICanvas::GetReferencePixelsPerUnit();
    const auto floor = [&] {
        handOver(false);
        for (const Sheet& sheet : sheets) WriteSheet(sheet, scale);
        host::Loop::Step();
    };

    for (int warm = 0; warm < kWarmFrames * 3; ++warm) ours();
    // Both run on this thread alone and never wait, so they are timed by its processor time.
    const Figure figure = MedianInBlocks(kBlocks, kFramesPerBlock, ours, floor, Clock::Thread);
    for (int warm = 0; warm < kWarmFrames; ++warm) ours();
    const int64_t before = GetAllocationCount();
    for (int i = 0; i < kWarmFrames; ++i) ours();
    const double allocations = static_cast<double>(GetAllocationCount() - before) / kWarmFrames;
    return {figure.ours, figure.floor, allocations};
}

// The client's output goes nowhere once it starts, so it runs in a process of its own that hands back the figures.
const Row skeletonDraw("skeleton_draw", [] {
    const std::vector<double> values = RunInChild(3, Measure);
    return Figure{values[0], values[1], "ms", Format("{0:.2f} allocations in a warm frame", values[2])};
});

}  // namespace
}  // namespace skiff::bench
