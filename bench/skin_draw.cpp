/*
 * Times skinning of a crowd of bending sheets by the client's own frame against a bare loop doing
 * the same work. A client is started on a folder packed from an empty entry script, then one rig
 * is built and shared by a grid of actors. Our side turns the bones and steps the host loop; the
 * floor works out the same matrices and vertices itself, uploads and draws. The floor has to run
 * last, as it borrows the GL state that the final stepped frame left behind.
 */
#include <GLES3/gl3.h>

#include "allocations.h"
#include "batch_client.h"
#include "harness.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"
#include "host/render/camera.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/game_object.h"
#include "pack/packer.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "serve/server.h"

namespace skiff::bench {
namespace {

// Together 4,000 bones and 200,000 skinned vertices a frame.
constexpr int kActors = 100;
constexpr int kColumns = 10;
constexpr int kBones = 40;
/// A grid of 40 by 50 vertices: 2,000, in 3,822 triangles.
constexpr int kGridWidth = 40;
constexpr int kGridHeight = 50;
constexpr int kVertices = kGridWidth * kGridHeight;
constexpr int kFrames = 200;
constexpr int kWarmFrames = 20;

float BoneHeight(int bone) {
    return bone * 2.0f / kBones;
}

// Field order matters: the mesh's stream 0 and the floor's upload both copy this record byte for
// byte, position first and then normal.
struct Vertex {
    Vector3 position;
    Vector3 normal;
};

struct Rig {
    std::vector<Vertex> vertices;
    std::vector<Vector4> weights;
    std::vector<std::array<uint32_t, 4>> bones;
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4> bindposes;
};

/// Bone b stands at the height of row b * 50 / 40; each vertex hangs on the four bones nearest its row.
Rig MakeRig() {
    Rig rig;
    for (int y = 0; y < kGridHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x) {
            rig.vertices.push_back({{x * 0.025f, y * 0.04f, 0}, {0, 0, -1}});
            // The first bone stands at or just below the row and the other three follow upwards:
            // row 25 gives 25 * 40 / 50 = 20, so bones 20 to 23. Rows 47 to 49 would start past
            // bone 36 and are held there, which keeps the fourth index within 39.
            const int first = std::min(y * kBones / kGridHeight, kBones - 4);
            rig.bones.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(first + 1),
                                 static_cast<uint32_t>(first + 2), static_cast<uint32_t>(first + 3)});
            // The weights sum to 1, so neither side has to divide by their total.
            rig.weights.emplace_back(0.4f, 0.3f, 0.2f, 0.1f);
        }
    }
    for (int y = 0; y + 1 < kGridHeight; ++y) {
        for (int x = 0; x + 1 < kGridWidth; ++x) {
            const auto a = static_cast<uint16_t>(y * kGridWidth + x);
            const auto b = static_cast<uint16_t>(a + kGridWidth);
            // Two triangles for each cell, sharing the edge from b to a + 1: the first cell gives
            // 0, 40, 1 and 1, 40, 41. The highest index is 1,999, well within 16 bits.
            for (const uint16_t index : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)})
                rig.indices.push_back(index);
        }
    }
    // Each bindpose undoes its bone's resting height, so an unturned bone leaves the vertices
    // where they were.
    for (int b = 0; b < kBones; ++b) rig.bindposes.push_back(Matrix4x4::Translate({0, -BoneHeight(b), 0}));
    return rig;
}

Ref<host::Mesh> MakeMesh(const Rig& rig) {
    using host::VertexAttribute, host::VertexFormat;
    const host::VertexAttributeDescriptor layout[] = {
        {VertexAttribute::Position, VertexFormat::Float32, 3, 0},
        {VertexAttribute::Normal, VertexFormat::Float32, 3, 0},
        {VertexAttribute::BlendWeight, VertexFormat::Float32, 4, 2},
        {VertexAttribute::BlendIndices, VertexFormat::UInt32, 4, 2},
    };
    // Weights and bone indices are interleaved vertex by vertex, 16 bytes each, in the order that
    // the layout gives for stream 2.
    std::vector<uint8_t> boneStream;
    for (int v = 0; v < kVertices; ++v) {
        const ByteSpan weight = BytesOf(std::span(&rig.weights[v], 1));
        const ByteSpan bones = BytesOf(std::span(&rig.bones[v], 1));
        boneStream.insert(boneStream.end(), weight.begin(), weight.end());
        boneStream.insert(boneStream.end(), bones.begin(), bones.end());
    }
    auto mesh = MakeRef<host::Mesh>();
    mesh->SetVertexBufferParams(kVertices, layout);
    mesh->SetVertexBufferData(BytesOf(rig.vertices));
    mesh->SetVertexBufferData(boneStream, 0, 2);
    mesh->SetIndexBufferParams(static_cast<int>(rig.indices.size()), host::IndexFormat::UInt16);
    mesh->SetIndexBufferData(BytesOf(rig.indices));
    mesh->SetSubMesh(0, {.indexCount = static_cast<int>(rig.indices.size())});
    mesh->SetBindposes(rig.bindposes);
    return mesh;
}

// An angle from 0 to 6 about z: bone 3 in frame 5 gets 8 % 7 = 1. It differs from one frame to the
// next for every bone, so no frame can reuse the last pose.
Quaternion GetTurn(int bone, int frame) {
    return Quaternion::Euler(0, 0, static_cast<float>((bone + frame) % 7));
}

struct Scene {
    // All actors' bones in one run, 40 for each actor in turn: entry 85 is bone 5 of actor 2.
    // MoveBones relies on this order.
    std::vector<host::Transform*> bones;
    std::vector<host::SkinnedMeshRenderer*> renderers;
};

Scene BuildScene(host::Mesh& mesh) {
    auto* camera = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    camera->SetTag("MainCamera");
    camera->SetCullingMask(1);
    camera->GetTransform()->SetPosition({kColumns / 2.0f, kColumns / 2.0f * 2, -25});
    host::Material* material =
        RObjectConverter::ConverToHost(MaterialDatas::GetMiscSharedMaterial("unlitopaquemat.mat"));
    Scene scene;
    for (int a = 0; a < kActors; ++a) {
        host::GameObject* actor = host::GameObject::Create("Actor");
        // Ten to a row, one unit apart and two units between rows: actor 37 stands at x 7, y 6.
        actor->GetTransform()->SetPosition({static_cast<float>(a % kColumns), static_cast<float>(a / kColumns) * 2, 0});
        std::vector<host::Transform*> bones;
        for (int b = 0; b < kBones; ++b) {
            host::Transform* bone = host::GameObject::Create("Bone")->GetTransform();
            // Bones hang directly on the actor and not on each other, so turns do not add up along
            // the sheet. The floor's matrices assume this.
            bone->SetParent(actor->GetTransform(), false);
            bone->SetLocalPosition({0, BoneHeight(b), 0});
            bones.push_back(bone);
            scene.bones.push_back(bone);
        }
        auto* renderer = actor->AddComponent<host::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(&mesh);
        renderer->SetBones(bones);
        renderer->SetSharedMaterial(material);
        renderer->SetLocalBounds({{0.5f, 1, 0}, {1, 1.5f, 0.5f}});
        scene.renderers.push_back(renderer);
    }
    return scene;
}

void MoveBones(const Scene& scene, int frame) {
    for (std::size_t i = 0; i < scene.bones.size(); ++i)
        scene.bones[i]->SetLocalRotation(GetTurn(static_cast<int>(i % kBones), frame));
}

/// The same matrices, vertices, upload and draws in one loop, with the program that the last frame left bound.
double MeasureFloor(const Rig& rig, host::Mesh& mesh, const Scene& scene) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    mesh.BindForDraw(0);
    // Allocated before the timed calls, so the floor pays only for filling it.
    std::vector<Vertex> skinned(static_cast<std::size_t>(kActors) * kVertices);
    std::vector<Matrix4x4> palette(kBones);
    int frame = 0;
    return MedianMilliseconds(kFrames, [&] {
        ++frame;
        for (int a = 0; a < kActors; ++a) {
            const Matrix4x4 actor = scene.renderers[a]->GetTransform()->GetLocalToWorldMatrix();
            for (int b = 0; b < kBones; ++b) {
                // Bindpose first, then the bone's turn at its height, then the actor's place. For
                // bone 20 at angle 0, the moves of -1 and +1 cancel and only the actor's matrix is
                // left.
                palette[b] =
                    actor * Matrix4x4::TRS({0, BoneHeight(b), 0}, GetTurn(b, frame), Vector3::One()) * rig.bindposes[b];
            }
            Vertex* out = &skinned[static_cast<std::size_t>(a) * kVertices];
            for (int v = 0; v < kVertices; ++v) {
                Vector3 position, normal;
                for (int k = 0; k < 4; ++k) {
                    const Matrix4x4& m = palette[rig.bones[v][k]];
                    const float w = rig.weights[v][k];
                    position += m.MultiplyPoint3x4(rig.vertices[v].position) * w;
                    normal += m.MultiplyVector(rig.vertices[v].normal) * w;
                }
                // A weighted sum of unit normals can be shorter than one, so it is brought back to
                // unit length.
                out[v] = {position, Normalized(normal)};
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The whole crowd goes up in one call, 200,000 vertices of 24 bytes, or 4.8 MB a frame.
        glBufferData(GL_ARRAY_BUFFER, skinned.size() * sizeof(Vertex), skinned.data(), GL_STREAM_DRAW);
        for (int a = 0; a < kActors; ++a)
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(rig.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glFlush();
    });
}

Figure Measure() {
    const std::string folder = BuildPath("skin_draw");
    host::RemoveFolder(folder);
    host::WriteTextFile(folder + "/source/lua/login/lib/startup.lua", "");
    pack::Pack({.source = folder + "/source", .output = folder});
    const serve::Server server({.folder = folder});
    StartBatchClient(folder, server, /*isBatchFrames=*/false);
    host::GameObject::Find("LoadingView")->SetActive(false);

    const Rig rig = MakeRig();
    // Held here until the floor is done, because the renderers and the floor are handed the mesh
    // without this reference.
    const Ref<host::Mesh> mesh = MakeMesh(rig);
    const Scene scene = BuildScene(*mesh);

    int frame = 0;
    const auto step = [&] {
        ++frame;
        MoveBones(scene, frame);
        host::Loop::Step();
    };
    const int skinsBefore = scene.renderers[0]->GetSkinCount();
    const double ours = MedianMilliseconds(kFrames, step);
    // The count must grow by exactly 201, one more than kFrames, so a frame that skips the first
    // actor or skins it twice throws instead of giving a false time.
    if (scene.renderers[0]->GetSkinCount() - skinsBefore != kFrames + 1)
        throw std::runtime_error("the actors were not skinned every frame");

    // Counted only after the timed frames, so first-use allocations stay out. The figure is a
    // mean: 30 allocations over the 20 frames would read 1.50.
    const int64_t allocationsBefore = GetAllocationCount();
    for (int i = 0; i < kWarmFrames; ++i) step();
    const double allocations = static_cast<double>(GetAllocationCount() - allocationsBefore) / kWarmFrames;
    return {ours, MeasureFloor(rig, *mesh, scene), "ms", Format("{0:.2f} allocations in a warm frame", allocations)};
}

const Row row("skin_draw", Measure);

}  // namespace
}  // namespace skiff::bench
