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
constexpr int kFrames = 200;
constexpr int kWarmFrames = 20;
constexpr int kGraphicCount = 10;
constexpr int kVertexCount = 500;
/// Shorter than the mixes of the skeleton's table, so that two animations are always mixing.
constexpr int kFramesBetweenSwitches = 30;

enum class Part { Ours, Floor, Allocations };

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

double MeasureSkeletonDrawPart(Part part) {
    const std::vector<RGUISkeletonGraphic*> graphics = StartSheets();
    int frameNumber = 0;
    if (part != Part::Floor) {
        const auto frame = [&] {
            Switch(graphics, frameNumber++);
            host::Loop::Step();
        };
        for (int warm = 0; warm < kWarmFrames * 3; ++warm) frame();
        if (part == Part::Allocations) {
            const int64_t before = GetAllocationCount();
            for (int i = 0; i < kWarmFrames; ++i) frame();
            return static_cast<double>(GetAllocationCount() - before) / kWarmFrames;
        }
        return MedianMilliseconds(kFrames, frame);
    }

    // The graphics stop posing and generating; the loop below writes their meshes instead.
    std::vector<Sheet> sheets;
    for (RGUISkeletonGraphic* graphic : graphics) {
        RGUIRunners::RemoveUpdate(graphic);
        RGUIRunners::RemoveLateUpdate(graphic);
        const host::skeletal::Skeleton& skeleton = *graphic->GetSkeleton();
        const host::skeletal::AttachmentData* mesh = skeleton.GetAttachments()[0];
        sheets.push_back({graphic, mesh, {skeleton.GetWorldPoses().begin(), skeleton.GetWorldPoses().end()}});
    }
    const float scale = RGUICanvas::GetReferencePixelsPerUnit();
    return MedianMilliseconds(kFrames, [&] {
        for (const Sheet& sheet : sheets) {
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
        host::Loop::Step();
    });
}

const Row skeletonDraw("skeleton_draw", [] {
    const auto run = [](Part part) { return RunInChild([part] { return MeasureSkeletonDrawPart(part); }).value; };
    const double ours = run(Part::Ours), floor = run(Part::Floor), allocations = run(Part::Allocations);
    return Figure{ours, floor, "ms", Format("{0:.2f} allocations in a warm frame", allocations)};
});

}  // namespace
}  // namespace skiff::bench
