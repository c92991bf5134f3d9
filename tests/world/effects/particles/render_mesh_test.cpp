/*
 * Checks how one source mesh is repeated over the slots of a particle render mesh, and how the
 * simulation writes particles into those slots. The pool turns a source mesh into
 * reference-counted shared data, SetMeshData lays out one copy per slot, TryInit fills in the
 * values a slot keeps, and ParticleCalcUtil then writes positions, colours and uvs for each
 * stepped particle. UpdateMeshData makes only the first updateParticleCount slots drawable, so
 * that counter is reset before a frame and raised by the steps. Pool contents and the network and
 * batch switches are static state, so tests pair their GetMeshData calls with Release and the
 * fixture puts the switches back. Many checks compare floats exactly, because the order of the
 * arithmetic is part of what is tested.
 */
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "core/system_infos.h"
#include "render/batch/batch_engine.h"
#include "render/objects/mesh.h"
#include "render/objects/render_engine.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_simulation.h"
#include "world/effects/particles/render_mesh.h"

namespace skiff::test {
namespace {

using host::VertexAttribute;
using host::VertexFormat;

/// A readable mesh of `quads` unit quads in the xy plane, with positions and uv0 (and colours when asked).
Ref<RMesh> MakeQuads(int quads, bool withColor = false, host::IndexFormat indexFormat = host::IndexFormat::UInt16) {
    // The order of this layout has to match the order in which the loop below appends floats:
    // position, then colour when asked, then uv0. A vertex is 5 floats without colour and 9 with
    // it.
    std::vector<host::VertexAttributeDescriptor> layout{{VertexAttribute::Position, VertexFormat::Float32, 3}};
    if (withColor) layout.push_back({VertexAttribute::Color, VertexFormat::Float32, 4});
    layout.push_back({VertexAttribute::TexCoord0, VertexFormat::Float32, 2});
    // The corners run bottom left, top left, top right, bottom right, so corners 0 and 2 lie on a
    // diagonal; the billboard tests measure across that pair. Adding 0.5 to each coordinate gives
    // the uv, so corner 1 at (-0.5, 0.5) gets (0, 1).
    const std::array<std::array<float, 2>, 4> corners{{{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}}};
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    for (int quad = 0; quad < quads; ++quad) {
        for (const auto& [x, y] : corners) {
            vertices.insert(vertices.end(), {x, y, 0});
            if (withColor) vertices.insert(vertices.end(), {1, 0, 0, 1});
            vertices.insert(vertices.end(), {x + 0.5f, y + 0.5f});
        }
        const auto first = static_cast<uint16_t>(quad * 4);
        // Two triangles share the diagonal from corner 0 to corner 2. The second quad starts at
        // vertex 4 and so yields 4, 5, 6, 4, 6, 7.
        for (const int corner : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(first + corner));
    }
    const auto mesh = MakeRef<RMesh>();
    mesh->SetName("quad");
    mesh->SetVertexBufferParams(quads * 4, layout);
    mesh->SetVertexBufferData(vertices);
    if (indexFormat == host::IndexFormat::UInt16) {
        mesh->SetIndexBufferParams(static_cast<int>(indices.size()), indexFormat);
        mesh->SetIndexBufferData(indices);
    } else {
        // The indices are widened by value, so the 32-bit mesh describes the same triangles and
        // differs from the 16-bit one only in its index format.
        const std::vector<uint32_t> wide(indices.begin(), indices.end());
        mesh->SetIndexBufferParams(static_cast<int>(wide.size()), indexFormat);
        mesh->SetIndexBufferData(wide);
    }
    mesh->SetSubMesh(0, {.indexStart = 0, .indexCount = static_cast<int>(indices.size())});
    return mesh;
}

// Common ground for the tests: a headless graphics device, an initialised engine, and static
// switches that are off again when a test ends.
class ParticleRenderMesh : public testing::Test {
protected:
    // Members are constructed before the constructor body runs, so the headless graphics object
    // already exists when the engine is initialised.
    ParticleRenderMesh() { REngine::Initialize(); }
    // Resetting here rather than at the end of a test also covers a failed ASSERT, which returns
    // early and would otherwise leave a switch on for the next test in the process.
    ~ParticleRenderMesh() override {
        RBatchEngine::isUseRBatchDraw = false;
        SystemInfos::s_isInsideNetWork = false;
    }

    HeadlessGraphics graphics;
};

// One quad over 20 slots gives 20 * 4 = 80 vertices and 20 * 6 = 120 indices. Slot n owns vertices
// 4n to 4n + 3 and indices 6n to 6n + 5.
TEST_F(ParticleRenderMesh, SlotsRepeatTheParticleMeshOverTheCapacity) {
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(MakeQuads(1), "fx", "quad");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->structType, MulParticleMeshData::VertexStructType::MeshVertex_POS_UV0);
    MulParticleRenderMesh mesh;
    mesh.SetMeshData(data, {}, 20, false);
    EXPECT_EQ(mesh.structType, MulParticleRenderMesh::MulVertexStructType::MulMeshVertex_POS_COLOR_UV0);
    EXPECT_EQ(mesh.bakeMesh->GetVertexCount(), 80);
    ASSERT_EQ(mesh.GetIndices().size(), 120u);
    // Slot 3 starts at index 3 * 6 = 18, and its vertices start at 3 * 4 = 12, so the quad's 0, 1,
    // 2, 0, 2, 3 becomes these six values.
    const std::array<uint16_t, 6> slot3{12, 13, 14, 12, 14, 15};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.GetIndices()[18 + i], slot3[i]) << i;

    // First use of a slot: white, since the quad has no colours, and the quad's uv0.
    mesh.TryInit(3);
    // This is a view of the mesh's own buffer, not a copy: the checks after the hiding read the
    // new values through it.
    const auto floats = mesh.GetVertexFloats();
    // Offsets are in floats. Within a vertex of this layout the position takes floats 0 to 3, the
    // colour 4 to 7 and uv0 8 and 9, which is what the added numbers below pick out.
    const int first = 12 * mesh.dataStride;
    EXPECT_EQ(floats[first + 4], 1);
    EXPECT_EQ(floats[first + 7], 1);
    EXPECT_EQ(floats[first + 8], 0);
    EXPECT_EQ(floats[first + 9], 0);
    EXPECT_EQ(floats[first + mesh.dataStride + 9], 1) << "the second corner's v";

    // Hiding a slot puts its corners on the emitter's origin, and leaves the rest of the slot and its neighbours.
    for (int v = 8; v < 16; ++v) std::fill_n(mesh.dataPosPtr + v * mesh.dataStride, 4, 2.0f);
    // Vertices 8 to 15, which are slots 2 and 3, were just filled with 2. Only x, y and z of slot
    // 3 may turn to 0; the fourth position float and the whole of slot 2 must still read 2.
    mesh.SetSubParticleHide(3);
    // With a capacity of 20 the last slot is 19, so this index is one past the end and must leave
    // the buffer as it was.
    mesh.SetSubParticleHide(20);
    for (int v = 12; v < 16; ++v) {
        EXPECT_THAT(std::vector(floats.begin() + v * mesh.dataStride, floats.begin() + v * mesh.dataStride + 4),
                    testing::ElementsAre(0, 0, 0, 2))
            << v;
    }
    EXPECT_EQ(floats[first + 4], 1) << "the colour stays";
    EXPECT_EQ(floats[11 * mesh.dataStride], 2) << "slot 2";
    mesh.Clear();
    MulParticleMeshDataPool::Release(data);
}

TEST_F(ParticleRenderMesh, ASlotTakesTheMeshsColoursAndNormalsOnceAtItsFirstUse) {
    // Position, normal, colour and uv0: a render layout with normals.
    const std::vector<host::VertexAttributeDescriptor> layout{{VertexAttribute::Position, VertexFormat::Float32, 3},
                                                              {VertexAttribute::Normal, VertexFormat::Float32, 3},
                                                              {VertexAttribute::Color, VertexFormat::Float32, 4},
                                                              {VertexAttribute::TexCoord0, VertexFormat::Float32, 2}};
    // Twelve floats a vertex: position at 0, normal at 3, colour at 6 and uv0 at 10. Almost all
    // the attributes differ between vertices, so a value copied from the wrong vertex or offset
    // shows up.
    const std::vector<float> vertices{0, 0, 0, 0, 0, -1, 0.2f, 0.4f, 0.6f, 0.8f, 0,    0.25f,  //
                                      0, 1, 0, 0, 1, 0,  0.3f, 0.5f, 0.7f, 0.9f, 0.5f, 1,      //
                                      1, 1, 0, 1, 0, 0,  0.1f, 0.2f, 0.3f, 0.4f, 1,    0.75f};
    const auto triangle = MakeRef<RMesh>();
    triangle->SetName("lit");
    triangle->SetVertexBufferParams(3, layout);
    triangle->SetVertexBufferData(vertices);
    triangle->SetIndexBufferParams(3, host::IndexFormat::UInt16);
    triangle->SetIndexBufferData(std::vector<uint16_t>{0, 1, 2});
    triangle->SetSubMesh(0, {.indexStart = 0, .indexCount = 3});
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(triangle, "fx", "lit");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->structType, MulParticleMeshData::VertexStructType::MeshVertex_POS_NORMAL_COLOR_UV0);
    MulParticleRenderMesh mesh;
    // The last argument is true here and false in the other tests. With it uv0 becomes four floats
    // wide, which leaves room for a zw pair that the source mesh does not have.
    mesh.SetMeshData(data, {}, 4, true);
    ASSERT_EQ(mesh.structType, MulParticleRenderMesh::MulVertexStructType::MulMeshVertex_POS_NORMAL_COLOR_UV0FLOAT4);

    // Gives the float offset of vertex v of slot 2. The triangle has 3 vertices, so slot 2 starts
    // at vertex 6. The offset is added to a per-attribute pointer, which already points at that
    // attribute in the first vertex.
    const auto slotVertex = [&](int v) { return (2 * 3 + v) * mesh.dataStride; };
    // Compares a slot vertex with the source vertex it was copied from. It is used after the first
    // initialisation and again after the separate rewrites, and the label tells the two apart in a
    // failure.
    const auto expectSource = [&](int v, const char* when) {
        const float* from = &vertices[v * 12];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.dataNormalPtr[slotVertex(v) + k], from[3 + k]) << when << v;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.dataColorPtr[slotVertex(v) + k], from[6 + k]) << when << v;
        EXPECT_EQ(mesh.dataUV0Ptr[slotVertex(v)], from[10]) << when << v;
        EXPECT_EQ(mesh.dataUV0Ptr[slotVertex(v) + 1], from[11]) << when << v;
        EXPECT_EQ(mesh.dataUV0Ptr[slotVertex(v) + 2], 0) << "zw wait for the simulation";
    };
    mesh.TryInit(2);
    for (int v = 0; v < 3; ++v) expectSource(v, "first use ");
    // Vertex 3 is the first of slot 1, which has not been used, so its colour is still zero while
    // slot 2 beside it is filled.
    EXPECT_EQ(mesh.dataColorPtr[(1 * 3) * mesh.dataStride], 0) << "another slot is left alone";

    // A slot is initialised once: what the frame wrote over it stays.
    mesh.dataColorPtr[slotVertex(1)] = 0.05f;
    // The 0.05 written just before stands for a frame's colour. The mesh's own value there is 0.3,
    // so a second initialisation would be visible.
    mesh.TryInit(2);
    EXPECT_EQ(mesh.dataColorPtr[slotVertex(1)], 0.05f);

    // The parts one by one: white and the uv0, then the mesh's colours and normals back.
    mesh.dataNormalPtr[slotVertex(0)] = 9;
    // Unlike TryInit, the Init calls from here on write each time they are called. This one
    // ignores the mesh's colours and puts white in all four channels, while uv0 still comes from
    // the mesh.
    mesh.InitUVDefaultColor(2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.dataColorPtr[slotVertex(1) + k], 1);
    EXPECT_EQ(mesh.dataUV0Ptr[slotVertex(1) + 1], 1);
    mesh.InitUVColor(2);
    // Undoes the 9 placed in the first normal above; the expectSource loop that follows would fail
    // on that vertex without this call.
    mesh.InitNormal(2);
    for (int v = 0; v < 3; ++v) expectSource(v, "rewritten ");
    // The capacity is 4, so slot 4 and slot -1 in the next call lie just outside either end.
    // Neither call may write anything.
    mesh.InitNormal(4);
    mesh.InitUVColor(-1);
    mesh.Clear();
    MulParticleMeshDataPool::Release(data);
}

TEST_F(ParticleRenderMesh, ASlotIsItsParticleMeshTurnedScaledMovedAndTintedToTheBit) {
    // A mesh with depth and colours of its own, so that every product and sum of the formula counts.
    const std::vector<host::VertexAttributeDescriptor> layout{{VertexAttribute::Position, VertexFormat::Float32, 3},
                                                              {VertexAttribute::Color, VertexFormat::Float32, 4},
                                                              {VertexAttribute::TexCoord0, VertexFormat::Float32, 2}};
    // Nine floats a vertex: position at 0, colour at 3 and uv0 at 7. Unlike the quads of MakeQuads
    // it has nonzero z values, so the third column of the rotation takes part too.
    const std::vector<float> vertices{-0.5f, -0.3f, 0.7f,  0.9f, 0.1f, 0.3f, 0.7f,  0, 0,  //
                                      -0.4f, 0.6f,  -0.2f, 0.2f, 0.8f, 0.6f, 0.35f, 0, 1,  //
                                      0.55f, 0.45f, 0.15f, 0.7f, 0.3f, 0.9f, 1,     1, 1,  //
                                      0.3f,  -0.7f, -0.9f, 0.1f, 0.6f, 0.4f, 0.55f, 1, 0};
    const auto quad = MakeRef<RMesh>();
    quad->SetName("deep");
    quad->SetVertexBufferParams(4, layout);
    quad->SetVertexBufferData(vertices);
    quad->SetIndexBufferParams(6, host::IndexFormat::UInt16);
    quad->SetIndexBufferData(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
    quad->SetSubMesh(0, {.indexStart = 0, .indexCount = 6});
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(quad, "fx", "deep");
    ASSERT_NE(data, nullptr);
    MulParticleRenderMesh mesh;
    mesh.SetMeshData(data, {}, 4, false);
    const Matrix4x4 turn = Matrix4x4::Rotate(Quaternion::Euler(23.7f, -61.3f, 147.9f));
    const Vector3 at{1.37f, -2.91f, 0.113f}, scale{0.31f, 1.73f, 0.57f};
    const Color tint{0.83f, 0.47f, 0.29f, 0.61f};
    // The second argument is the first vertex of the slot, 2 * 4 = 8, not the slot number that
    // TryInit takes. TryInit was not called for this slot, so the expected colours and uvs have to
    // be derived from the shared source data.
    ParticleCalcUtil::CalcVertPosColor(mesh, 2 * 4, turn, at, scale, tint);
    // The four numbers are an offset in x and y and a divisor in z and w. The corner with uv (1,
    // 1) ends at 1/3 + 0.25, about 0.583, and 1/7 + 0.5, about 0.643.
    ParticleCalcUtil::CalcVertUV(mesh, 2 * 4, {0.25f, 0.5f, 3, 7});
    for (int v = 0; v < 4; ++v) {
        const float* from = &vertices[v * 9];
        // Scale first, then rotate, then add the position. The comparison below is exact, so the
        // code under test must use an arithmetic order that rounds to the same bits; a
        // mathematically equal regrouping could fail here.
        const Vector3 point = at + turn.MultiplyVector(Vector3(from[0], from[1], from[2]) * scale);
        const Color color = tint * Color(from[3], from[4], from[5], from[6]);
        const int slot = (2 * 4 + v) * mesh.dataStride;
        const float *position = mesh.dataPosPtr + slot, *colour = mesh.dataColorPtr + slot,
                    *uv = mesh.dataUV0Ptr + slot;
        EXPECT_EQ(position[0], point.x) << v;
        EXPECT_EQ(position[1], point.y) << v;
        EXPECT_EQ(position[2], point.z) << v;
        EXPECT_EQ(colour[0], color.r) << v;
        EXPECT_EQ(colour[1], color.g) << v;
        EXPECT_EQ(colour[2], color.b) << v;
        EXPECT_EQ(colour[3], color.a) << v;
        EXPECT_EQ(uv[0], from[7] / 3 + 0.25f) << v;
        EXPECT_EQ(uv[1], from[8] / 7 + 0.5f) << v;
    }
    mesh.Clear();
    MulParticleMeshDataPool::Release(data);
}

// Follows the upload through its three routes: directly without checks, directly with checks that
// also measure the bounds, and deferred to the batch renderer.
TEST_F(ParticleRenderMesh, OnlyTheFrameSlotsAreUploadedAndDrawn) {
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(MakeQuads(1), "fx", "quad");
    MulParticleRenderMesh mesh;
    mesh.SetMeshData(data, {}, 20, false);
    mesh.updateParticleCount = 7;
    mesh.UpdateMeshData();
    // Seven slots of six indices make 42, although the buffer holds 120. The drawn range is cut
    // through the sub-mesh, not by shrinking the buffers.
    EXPECT_EQ(mesh.bakeMesh->GetIndexCount(0), 42);
    mesh.updateParticleCount = 0;
    mesh.UpdateMeshData();
    EXPECT_EQ(mesh.bakeMesh->GetIndexCount(0), 0);
    EXPECT_EQ(mesh.bakeMesh->GetHostMesh()->GetSubMesh(0).bounds.GetSize().x, 0) << "checked and measured nothing";

    // Inside the studio's network a frame's sub-mesh goes through the full checks, which measure it.
    SystemInfos::s_isInsideNetWork = true;
    // Moves x of the very first vertex, which belongs to slot 0, so a count of 1 is enough for the
    // measured bounds to reach 3.
    mesh.dataPosPtr[0] = 3;
    mesh.updateParticleCount = 1;
    mesh.UpdateMeshData();
    EXPECT_EQ(mesh.bakeMesh->GetHostMesh()->GetSubMesh(0).bounds.GetMax().x, 3);
    SystemInfos::s_isInsideNetWork = false;
    // Emptying the mesh by the direct route first means the 42 indices expected at the end must
    // come from the updates made under batch drawing.
    mesh.updateParticleCount = 0;
    mesh.UpdateMeshData();

    // With batch drawing the upload waits for the batch renderer, and an empty system is not drawn.
    RBatchEngine::isUseRBatchDraw = true;
    // In this mode the call only marks the mesh as a particle mesh, sets whether it can be drawn,
    // and raises the flag that an upload is due.
    mesh.UpdateMeshData();
    EXPECT_TRUE(mesh.bakeMesh->IsParticleMesh());
    EXPECT_FALSE(mesh.bakeMesh->IsParticleCanDraw());
    EXPECT_TRUE(mesh.isNeedUpdateMeshDataInRBatch);
    mesh.updateParticleCount = 7;
    mesh.UpdateMeshData();
    EXPECT_TRUE(mesh.bakeMesh->IsParticleCanDraw());
    // The second half of the deferred route: it applies the sub-mesh for the 7 particles and
    // lowers the flag.
    mesh.UpdateMeshDataInRBatch();
    EXPECT_FALSE(mesh.isNeedUpdateMeshDataInRBatch);
    EXPECT_EQ(mesh.bakeMesh->GetIndexCount(0), 42);
    mesh.Clear();
    MulParticleMeshDataPool::Release(data);
}

// The source has 4 * 4 = 16 vertices, so totals are easy to place around the limits: 187 slots
// make 2992 and stay quiet, 200 make 3200 and are warned of, and 10000 would make 160000, more
// than 16-bit indices can address.
TEST_F(ParticleRenderMesh, LargeSystemsAreWarnedOfAndCutToSixteenBitIndices) {
    SystemInfos::s_isInsideNetWork = true;
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(MakeQuads(4), "fx", "sixteen");
    ASSERT_EQ(data->vertexCount, 16);
    const std::string_view warning = "顶点总数超过3000";
    {
        // Each capacity gets a capture of its own in its own scope, so a warning raised for one
        // cannot satisfy or spoil the check for another.
        LogCapture log;
        MulParticleRenderMesh mesh;
        mesh.SetMeshData(data, {}, 187, false);
        EXPECT_FALSE(log.Has(warning));
    }
    {
        LogCapture log;
        MulParticleRenderMesh mesh;
        mesh.SetMeshData(data, {}, 200, false);
        EXPECT_TRUE(log.Has(warning));
    }
    LogCapture log;
    MulParticleRenderMesh mesh;
    mesh.SetMeshData(data, {}, 10000, false);
    // 65536 addressable vertices divided by 16 per particle leave 4096 slots. The last slot starts
    // at 4095 * 16 = 65520, and its last index is 15 more, which is 65535, the largest 16-bit
    // value.
    EXPECT_EQ(mesh.maxParticleCount, 4096);
    EXPECT_EQ(mesh.GetIndices().back(), 65535);
    EXPECT_TRUE(log.Has("pass 16-bit indices"));
    MulParticleMeshDataPool::Release(data);
}

TEST_F(ParticleRenderMesh, MeshesThatCannotBeParticlesAreRejectedOncePerAsset) {
    // One kind of unusable mesh, the asset name its verdict is remembered under, and a piece of
    // the message it must log. The Ref keeps the mesh alive while the loop hands out raw pointers.
    struct Case {
        const char* asset;
        Ref<RMesh> mesh;
        std::string_view message;
    };
    const auto unreadable = MakeQuads(1);
    // The first argument gives up the CPU copy of the data, which makes this otherwise valid quad
    // unreadable.
    unreadable->UploadMeshData(true, MemoryTag::Default);
    const auto thirdUV = MakeRef<RMesh>();
    const std::array<host::VertexAttributeDescriptor, 3> layout{
        {{VertexAttribute::Position, VertexFormat::Float32, 3},
         {VertexAttribute::TexCoord0, VertexFormat::Float32, 2},
         {VertexAttribute::TexCoord2, VertexFormat::Float32, 2}}};
    // Only the layout is set, with no indices and no vertex data, so the message about the layout
    // has to come from the descriptors alone.
    thirdUV->SetVertexBufferParams(4, layout);
    const Case cases[] = {
        {"wide", MakeQuads(1, false, host::IndexFormat::UInt32), "仅支持UInt16"},
        {"unreadable", unreadable, "未开启readable"},
        {"third uv", thirdUV, "顶点布局不对"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // Asked twice on purpose: the verdict must be false both times, while the log must hold
        // the message once. The second answer comes from the cache.
        EXPECT_FALSE(MulParticleMeshData::CheckParticleMeshVaild("node", c.mesh.Get(), "fx", c.asset)) << c.asset;
        EXPECT_FALSE(MulParticleMeshData::CheckParticleMeshVaild("node", c.mesh.Get(), "fx", c.asset)) << c.asset;
        EXPECT_EQ(log.Count(c.message), 1) << c.asset;
    }
    // The cache is by bundle and asset: a good mesh of the same asset name in another bundle is checked on its own.
    EXPECT_TRUE(MulParticleMeshData::CheckParticleMeshVaild("node", MakeQuads(1, true).Get(), "other", "wide"));
    EXPECT_FALSE(MulParticleMeshData::CheckParticleMeshVaild("node", nullptr, "fx", "quad"));
}

// Two gets of the same mesh return one object with a count of 2, so it takes two releases before
// the pool is empty.
TEST_F(ParticleRenderMesh, RenderersOfOneMeshShareItsData) {
    const auto quad = MakeQuads(1);
    MulParticleMeshData* first = MulParticleMeshDataPool::GetMeshData(quad, "fx", "quad");
    MulParticleMeshData* second = MulParticleMeshDataPool::GetMeshData(quad, "fx", "quad");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->counter, 2);
    MulParticleMeshDataPool::Release(first);
    MulParticleMeshDataPool::Release(second);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 0);
    {
        LogCapture log;
        // A third release for two gets. The pool answers with a log message about the count
        // falling below zero.
        MulParticleMeshDataPool::Release(second);
        EXPECT_TRUE(log.Has("引用计数小于0"));
    }
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshData(nullptr, "fx", "quad"), nullptr);
    const auto gone = MakeQuads(1);
    // The Ref still holds a pointer, but its object now counts as destroyed. The pool must treat
    // it like null and add no entry, which the count below confirms.
    RObject::Destroy(gone);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshData(gone, "fx", "quad"), nullptr);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 0);
}

TEST_F(ParticleRenderMesh, TheLastReleaseDropsTheEntryOfADestroyedMesh) {
    const auto quad = MakeQuads(1);
    MulParticleMeshData* data = MulParticleMeshDataPool::GetMeshData(quad, "fx", "quad");
    // The mesh goes while its data is still held, so the release has to find and remove the entry
    // without a live mesh to go by.
    RObject::Destroy(quad);
    MulParticleMeshDataPool::Release(data);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 0);
}

TEST_F(ParticleRenderMesh, AGameStopDropsTheSharedDataAndALateReleaseLeavesTheNewOneAlone) {
    const auto quad = MakeQuads(1);
    MulParticleMeshData* before = MulParticleMeshDataPool::GetMeshData(quad, "fx", "quad");
    MulParticleMeshDataPool::OnGameStop();
    // Stopping drops the entries although one is still held; the pool is then started again as for
    // a new game.
    MulParticleMeshDataPool::Initialize();
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 0);
    MulParticleMeshData* after = MulParticleMeshDataPool::GetMeshData(quad, "fx", "quad");
    EXPECT_NE(after, before) << "built anew";
    EXPECT_EQ(after->counter, 1);
    // A holder that lets go of the dropped data afterwards takes nothing from the new one.
    MulParticleMeshDataPool::Release(before);
    // Both objects were made from the same mesh. A release that looked only at the mesh would have
    // lowered the new object's count from 1 to 0 and dropped its entry, so it has to tell the two
    // apart.
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 1);
    EXPECT_EQ(after->counter, 1);
    MulParticleMeshDataPool::Release(after);
    EXPECT_EQ(MulParticleMeshDataPool::GetMeshDataCount(), 0);
}

/// One system of quads drawn through the simulation.
struct Simulated {
    // Builds a system of 8 one-quad slots, which is 32 vertices. All module switches are off
    // unless a test turns one on before calling SetStartData.
    explicit Simulated(SimulationSpace space, MulParticleRenderMode mode) {
        setting.simulationSpace = space;
        setting.renderMode = mode;
        setting.startLife = MulParticleMeshDataPool::GetStartLife();
        // Gives births at time 0 a life of 2, which the billboard test reads back. The child test
        // relies on its parent's 7 being different from this.
        setting.startLife->minMaxCurveValue.minMaxValue = {2, 0};
        setting.startLife->maxLife = 2;
        data = MulParticleMeshDataPool::GetMeshData(MakeQuads(1), "fx", "quad");
        mesh.SetMeshData(data, {}, 8, false);
        // The slots are initialised up front, as the tests call the step functions directly and
        // then look only at what those write.
        for (int slot = 0; slot < 8; ++slot) mesh.TryInit(slot);
    }
    // The render mesh is cleared while the shared data it was built from is still held, and only
    // then is the reference given back.
    ~Simulated() {
        mesh.Clear();
        MulParticleMeshDataPool::Release(data);
    }

    // Reads a corner's position back from the vertex buffer. Corner numbers are those of
    // MakeQuads, and slots are numbered in the order the particles were stepped. There is no range
    // check.
    Vector3 Corner(int slot, int corner) const {
        const auto floats = mesh.GetVertexFloats();
        const int at = (slot * 4 + corner) * mesh.dataStride;
        return {floats[at], floats[at + 1], floats[at + 2]};
    }

    MulParticleSetting setting;
    ParticleModuleSwitches switches{};
    MulParticleMeshData* data = nullptr;
    MulParticleRenderMesh mesh;
};

TEST_F(ParticleRenderMesh, BillboardsFaceTheCameraAndTakeSlotsInStepOrder) {
    Simulated system(SimulationSpace::Local, MulParticleRenderMode::Billboard);
    SubParticleData first;
    SubParticleData second;
    // The ids run against the order of stepping, so slots handed out by id would put the wrong
    // particle in slot 0.
    first.particleID = 5;
    second.particleID = 2;
    for (SubParticleData* particle : {&first, &second}) {
        ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Identity(), Matrix4x4::Identity(), *particle,
                                       system.switches, nullptr);
    }
    EXPECT_EQ(first.particleLife, 2);
    EXPECT_TRUE(first.pos.Equals(ParticleCalcUtil::START_POSITION)) << "shape-less local births sit at the origin";
    // A quarter turn about y points the camera's forward along +x. A quad facing it lies in a
    // plane of constant x, which is why the corners are expected to share the centre's x.
    const Quaternion camera = Quaternion::Euler(0, 90, 0);
    // The count doubles as the next free slot: each step takes the slot it names and raises it by
    // one, so a frame starts by setting it to 0.
    system.mesh.updateParticleCount = 0;
    for (SubParticleData* particle : {&first, &second}) {
        ParticleCalcUtil::UpdateVertColor(system.setting, *particle);
        ParticleCalcUtil::LocalSimulationSpace(system.setting, system.mesh, *particle, Matrix4x4::Identity(),
                                               Vector3::Up(), camera, {-10, 0, 0}, 0.5f);
    }
    EXPECT_EQ(system.mesh.updateParticleCount, 2);
    // Slot 0 is the first stepped, whatever its id; a quad turned to face along the camera's forward (+x).
    const Vector3 centre = first.pos;
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_NEAR(system.Corner(0, corner).x, centre.x, 1e-5f) << corner;
        // A corner of a unit quad is the square root of 0.5² + 0.5², about 0.707, from the centre,
        // so the turn has kept its size.
        EXPECT_NEAR(Distance(system.Corner(0, corner), centre), std::sqrt(0.5f), 1e-5f) << corner;
    }
    EXPECT_NEAR(first.pos.y, 0.5f, 1e-6f) << "moved up at speed 1 for half a second";

    // A particle stepped once every slot is taken still moves, but is written nowhere past the mesh's end.
    system.mesh.updateParticleCount = system.mesh.maxParticleCount;
    // The count is now 8 while valid slots are 0 to 7. The step must leave the count alone and
    // skip the vertex writes, yet still advance the particle, so its motion does not depend on
    // being drawn.
    const Vector3 before = second.pos;
    ParticleCalcUtil::LocalSimulationSpace(system.setting, system.mesh, second, Matrix4x4::Identity(), Vector3::Up(),
                                           camera, {-10, 0, 0}, 0.5f);
    EXPECT_EQ(system.mesh.updateParticleCount, system.mesh.maxParticleCount);
    EXPECT_GT(second.pos.y, before.y);
}

TEST_F(ParticleRenderMesh, StretchedBillboardsLengthenAlongTheirMotion) {
    Simulated system(SimulationSpace::World, MulParticleRenderMode::StretchBillboard);
    system.setting.lengthScale = 2;
    SubParticleData particle;
    ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Identity(), Matrix4x4::Identity(), particle,
                                   system.switches, nullptr);
    // Set after SetStartData, which gives the particle a velocity of its own. With motion along x
    // and the camera on the z axis, the stretched quad lies in the xy plane.
    particle.velocity = {1, 0, 0};
    ParticleCalcUtil::WorldSimulationSpace(system.setting, system.mesh, particle, Vector3::One(), {}, {},
                                           Matrix4x4::Identity(), {}, {0, 0, -10}, 0.1f);
    // Along x the quad is twice as long as it is wide.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Taking the extent over all four corners makes the check independent of which corner ends up
    // at which end of the stretch. Length scale 2 should give 2 along x and leave 1 along y.
    for (int corner = 0; corner < 4; ++corner) {
        const Vector3 at = system.Corner(0, corner);
        minX = std::min(minX, at.x);
        maxX = std::max(maxX, at.x);
        minY = std::min(minY, at.y);
        maxY = std::max(maxY, at.y);
    }
    EXPECT_NEAR(maxX - minX, 2, 1e-4f);
    EXPECT_NEAR(maxY - minY, 1, 1e-4f);

    // At rest it has no direction: in world space it is drawn at the smallest scale, never at zero.
    particle.velocity = {};
    // Back to 0 so that this step writes slot 0 again, the slot that Corner reads below; otherwise
    // it would take slot 1 and the old quad would be measured.
    system.mesh.updateParticleCount = 0;
    ParticleCalcUtil::WorldSimulationSpace(system.setting, system.mesh, particle, Vector3::One(), {}, {},
                                           Matrix4x4::Identity(), {}, {0, 0, -10}, 0.1f);
    // Corners 0 and 2 are the ends of the unit quad's diagonal, of length √2. At the smallest
    // scale of 0.001 that is about 0.0014.
    EXPECT_NEAR(Distance(system.Corner(0, 0), system.Corner(0, 2)), 0.001f * std::sqrt(2.0f), 1e-5f);

    // Straight towards the camera there is no side to stretch across either: the same fallback, never a corner that
    // is not a number.
    particle.pos = {};
    // From the origin towards a camera at z = -10 the motion and the line of sight are parallel,
    // so their cross product, the usual way to find the width direction, has no length.
    particle.velocity = {0, 0, -1};
    system.mesh.updateParticleCount = 0;
    ParticleCalcUtil::WorldSimulationSpace(system.setting, system.mesh, particle, Vector3::One(), {}, {},
                                           Matrix4x4::Identity(), {}, {0, 0, -10}, 0.1f);
    for (int corner = 0; corner < 4; ++corner) {
        const Vector3 at = system.Corner(0, corner);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << corner;
    }
    EXPECT_NEAR(Distance(system.Corner(0, 0), system.Corner(0, 2)), 0.001f * std::sqrt(2.0f), 1e-5f);
}

TEST_F(ParticleRenderMesh, ShapeLessChildrenStartAtTheirParent) {
    Simulated system(SimulationSpace::World, MulParticleRenderMode::Billboard);
    SubParticleData parent;
    // The parent's world position, colour and life all differ from the child system's own values,
    // so what the child shows must have been inherited.
    parent.resultWSPos = {3, 4, 5};
    parent.vertColor = {1, 0, 0, 0.5f};
    parent.particleLife = 7;
    parent.inherit = SubEmitterInherit::kColor | SubEmitterInherit::kLifetime;
    SubParticleData child;
    // The two matrices are the emitter's transform and its inverse. In world space the child takes
    // (3, 4, 5) as it is; in local space the inverse moves it by -1 in x to (2, 4, 5).
    ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Translate({1, 0, 0}), Matrix4x4::Translate({-1, 0, 0}),
                                   child, system.switches, &parent);
    EXPECT_TRUE(child.startPosition.Equals({3, 4, 5}));
    EXPECT_TRUE(child.startColor.Equals(parent.vertColor));
    EXPECT_EQ(child.particleLife, 7);

    system.setting.simulationSpace = SimulationSpace::Local;
    ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Translate({1, 0, 0}), Matrix4x4::Translate({-1, 0, 0}),
                                   child, system.switches, &parent);
    EXPECT_TRUE(child.startPosition.Equals({2, 4, 5})) << "through the emitter's inverse";
    EXPECT_TRUE(child.pos.Equals({2, 4, 5}));
}

TEST_F(ParticleRenderMesh, AColourIsItsStartTimesItsModuleThenLinearWithoutTouchingAlpha) {
    ParticleModuleSwitches switches{};
    switches[ParticleModule::kColorOverLifetime] = true;
    MulParticleSetting setting;
    setting.colorOverLifeTime = MulParticleMeshDataPool::GetColorOverLifeTime();
    setting.colorOverLifeTime->gradientValue.value = {{1, 1, 1, 0.5f}};
    SubParticleData particle;
    // SetStartData is not called in this test, so the particle is pointed at its module switches
    // by hand. The local switches must outlive the particle's use of them.
    particle.enableFuncs = &switches;
    particle.startColor = {0.5f, 1, 0.2f, 0.5f};
    ParticleCalcUtil::UpdateVertColor(setting, particle);
    EXPECT_TRUE(particle.vertColor.Equals({0.5f, 1, 0.2f, 0.25f}));
    setting.enableGammaCorrection = true;
    // The second call starts again from startColor rather than from the last result; otherwise
    // alpha would have gone from 0.25 to 0.125. The conversion to linear takes 0.5 to about 0.214
    // and 0.2 to about 0.033, while 1 stays 1.
    ParticleCalcUtil::UpdateVertColor(setting, particle);
    EXPECT_NEAR(particle.vertColor.r, 0.214041f, 1e-5f);
    EXPECT_EQ(particle.vertColor.g, 1);
    EXPECT_NEAR(particle.vertColor.b, 0.033105f, 1e-5f);
    EXPECT_EQ(particle.vertColor.a, 0.25f);
}

// Where the closed forms would divide by zero or write past a vertex, the step keeps its values finite and in place.
TEST_F(ParticleRenderMesh, DegenerateInputsStayFiniteAndInTheirVertices) {
    // A velocity too small for its length to be a float is not turned, rather than divided by that zero length.
    Simulated system(SimulationSpace::Local, MulParticleRenderMode::None);
    system.switches[ParticleModule::kVelocityOverLifetime] = true;
    SubParticleData particle;
    ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Identity(), Matrix4x4::Identity(), particle,
                                   system.switches, nullptr);
    // The square of 1e-30 is 1e-60, far below the smallest float, so the computed length is 0
    // although the vector is not zero. A test for a zero vector alone would miss this case.
    particle.velocity = {1e-30f, 0, 0};
    particle.velLifetime_orbital_calc = {0, 45, 0};
    system.mesh.updateParticleCount = 0;
    ParticleCalcUtil::LocalSimulationSpace(system.setting, system.mesh, particle, Matrix4x4::Identity(), Vector3::Up(),
                                           {}, {}, 0.5f);
    EXPECT_TRUE(std::isfinite(particle.velocity.x) && std::isfinite(particle.pos.x));

    // A layout without uv0.zw keeps the channels after its uv0, the next vertex's position among them.
    ASSERT_EQ(system.mesh.structType, MulParticleRenderMesh::MulVertexStructType::MulMeshVertex_POS_COLOR_UV0);
    const auto floats = system.mesh.GetVertexFloats();
    // A real copy is needed, since floats is a view that would change together with the buffer and
    // compare equal to itself.
    const std::vector<float> before(floats.begin(), floats.end());
    // In this layout uv0 ends at float 9 of the vertex, so writing 5 and 6 as its zw would land on
    // floats that belong to something else.
    ParticleCalcUtil::CalcVertUVOnlyUV0ZW(system.mesh, 0, {5, 6});
    EXPECT_TRUE(std::ranges::equal(system.mesh.GetVertexFloats(), before));
}

// A frame's turns, gravity and radial step are products taken left to right, as written, so that a seeded effect
// rounds the same on every build; the values below are ones where another grouping rounds differently.
TEST_F(ParticleRenderMesh, FrameProductsRoundInTheirWrittenOrder) {
    Simulated system(SimulationSpace::Local, MulParticleRenderMode::None);
    // Switched on before SetStartData, so the birth and the later frame steps both see the module
    // enabled.
    system.switches[ParticleModule::kVelocityOverLifetime] = true;
    system.setting.velocityOverLifeTime = MulParticleMeshDataPool::GetVelocityOverLifeTime();
    system.setting.gravity = 0.9f;
    SubParticleData particle;
    ParticleCalcUtil::SetStartData(0, system.setting, Matrix4x4::Identity(), Matrix4x4::Identity(), particle,
                                   system.switches, nullptr);
    // Constant values, which the frame leaves as the birth gave them.
    particle.velLifetime_orbital = {0.1f, 0, 0};
    particle.velLifetime_axis = {0, 0.1f, 0};
    particle.velLifetime_speed = 0.53f;
    const float dt = 0.1f;
    ParticleCalcUtil::UpdateTRS(system.setting, particle, dt);
    // Evaluated left to right: 0.1 * dt first, then times 0.53. The orbital and axis values have
    // to agree to the last bit, so precomputing dt * speed in UpdateTRS could break these two
    // lines.
    EXPECT_EQ(particle.velLifetime_orbital_calc.x, 0.1f * dt * 0.53f);
    EXPECT_EQ(particle.velLifetime_axis_calc.y, 0.1f * dt * 0.53f);

    particle.velocity = {};
    // Velocity and both turns are cleared so that gravity is the only thing left that can change
    // the velocity in the next step.
    particle.velLifetime_orbital_calc = particle.velLifetime_axis_calc = {};
    // A short up vector along x rather than a unit one, so that up, gravity and dt all take part
    // in the rounding: the result is about -(0.01 * 0.9 * 0.1) = -0.0009.
    const Vector3 up{0.01f, 0, 0};
    system.mesh.updateParticleCount = 0;
    ParticleCalcUtil::LocalSimulationSpace(system.setting, system.mesh, particle, Matrix4x4::Identity(), up, {}, {},
                                           dt);
    EXPECT_EQ(particle.velocity.x, -(0.01f * 0.9f * dt)) << "gravity pulls against the emitter's up";

    struct Radial {
        Vector3 pos;
        float speed;
        float dt;
    };
    // In these cases the step, speed * dt, is shorter than the distance to the centre: 0.001
    // against about 0.02, 0.04 against 0.05, and 0.0001 against 1. Longer steps end on the centre
    // instead, as the next test shows.
    for (const Radial& radial : {Radial{{0.001f, 0.02f, 0}, 1, 0.001f}, Radial{{0.03f, 0.04f, 0}, 0.4f, 0.1f},
                                 Radial{{0.6f, 0.8f, 0}, 0.001f, 0.1f}}) {
        Vector3 pos = radial.pos;
        ParticleCalcUtil::RadialToCenter(pos, {}, radial.speed, radial.dt);
        const float distance = std::sqrt(radial.pos.x * radial.pos.x + radial.pos.y * radial.pos.y);
        for (int axis = 0; axis < 2; ++axis) {
            // For the second case x is 0.03 + 0.03 / 0.05 * 0.4 * 0.1 = 0.054, with the division
            // done first and the two factors applied one after the other.
            EXPECT_EQ(pos[axis], radial.pos[axis] + radial.pos[axis] / distance * radial.speed * radial.dt)
                << radial.pos.x << " axis " << axis;
        }
    }
}

TEST_F(ParticleRenderMesh, LimitRadialAndClosedFormMath) {
    SubParticleData particle;
    particle.limitVelocity = {1, 1, 1};
    particle.limitVelocitydampenRate = Vector3::One();
    LimitVelocityOverLifetime limit;
    limit.dampen = 0;
    Vector3 velocity{3, -1, -5};
    ParticleCalcUtil::CalcLimitVelocityOverLifeTime(particle, limit, velocity, 0.1f);
    EXPECT_TRUE(velocity.Equals({3, -1, -5})) << "no dampen keeps the excess whole, and -1 is at its limit";
    // A dampen of 5 over 0.1 seconds removes half of the part above the limit of 1 and keeps the
    // sign: 3 becomes 1 + 2 * 0.5 = 2, and -5 becomes -(1 + 4 * 0.5) = -3.
    limit.dampen = 5;
    ParticleCalcUtil::CalcLimitVelocityOverLifeTime(particle, limit, velocity, 0.1f);
    EXPECT_TRUE(velocity.Equals({2, -1, -3}));
    // Far more drag than the remaining speed, so the result must stop at zero instead of reversing
    // direction. The velocity carries over from the check above.
    particle.limitVelocityDragSize = 100;
    ParticleCalcUtil::CalcLimitVelocityOverLifeTime(particle, limit, velocity, 0.1f);
    EXPECT_TRUE(velocity.Equals({})) << "drag never makes the speed negative";

    // Already close enough to the centre to be left where it is, even though a step of 1 * 1 is
    // much longer than 0.005.
    Vector3 near{0.005f, 0, 0};
    ParticleCalcUtil::RadialToCenter(near, {}, 1, 1);
    EXPECT_TRUE(near.Equals({0.005f, 0, 0}));
    // The step of 1 is longer than the distance of 0.5, so the point ends exactly on the centre
    // and does not overshoot.
    Vector3 close{0.5f, 0, 0};
    ParticleCalcUtil::RadialToCenter(close, {}, 1, 1);
    EXPECT_TRUE(close.Equals({}));

    const Vector3 pos{1, 2, 3}, euler{10, 20, 30}, scale{2, 3, 4};
    const Matrix4x4 m = ParticleCalcUtil::TRS(pos, euler, scale);
    const Matrix4x4 host = Matrix4x4::TRS(pos, ParticleCalcUtil::EulerToQuaternion(euler), scale);
    // The inverse is built from the same three inputs, not from the matrix. Different scales per
    // axis make a wrong order of scale and rotation visible in the product.
    const Matrix4x4 round = ParticleCalcUtil::Inverse(pos, euler, scale) * m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(m(row, column), host(row, column), 1e-5f) << row << column;
            EXPECT_NEAR(round(row, column), row == column ? 1 : 0, 1e-5f) << row << column;
        }
    }
    EXPECT_TRUE(ParticleCalcUtil::EulerToQuaternion(euler) == Quaternion::Euler(euler));
    Quaternion turn;
    ParticleCalcUtil::EulerToQuaternion(euler, turn);
    EXPECT_TRUE(turn == Quaternion::Euler(euler));

    // The library's own point, vector and product operations against the closed forms.
    const Vector3 p{-1, 0.5f, 2};
    Vector3 moved;
    ParticleCalcUtil::Transform(m, p, moved);
    EXPECT_TRUE(moved.Equals(m.MultiplyPoint3x4(p)));
    Vector3 inPlace = p;
    // Input and output are the same vector here, so the function must read x, y and z before it
    // overwrites them.
    ParticleCalcUtil::Transform(m, inPlace);
    EXPECT_TRUE(inPlace.Equals(moved));
    EXPECT_TRUE(ParticleCalcUtil::TransformCPY(m, p).Equals(moved));
    Vector3 direction = p;
    ParticleCalcUtil::TransformVector(m, direction);
    // Subtracting the translation from the transformed point leaves rotation and scale only, which
    // is what a direction should receive.
    EXPECT_TRUE(direction.Equals(moved - pos)) << "no translation";
    Matrix4x4 product = m;
    ParticleCalcUtil::MulMatrix_StoreA(product, ParticleCalcUtil::Inverse(pos, euler, scale));
    EXPECT_NEAR(product(0, 0), 1, 1e-5f) << "b · a, stored in a";
    EXPECT_NEAR(product(0, 3), 0, 1e-5f);
    // 1 * 4 + 2 * -5 + 3 * 6 = 12. The cross product below has x = 2 * 6 - 3 * -5 = 27, and y and
    // z follow in the same way.
    EXPECT_EQ(ParticleCalcUtil::dot({1, 2, 3}, {4, -5, 6}), 12);
    EXPECT_TRUE(ParticleCalcUtil::Cross({1, 2, 3}, {4, -5, 6}).Equals({27, 6, -13}));
    Vector3 unit{3, 0, 4};
    ParticleCalcUtil::Normalize(unit);
    EXPECT_TRUE(unit.Equals({0.6f, 0, 0.8f}));
    Vector3 none;
    // Dividing 0 by 0 gives NaN, so a caller that may hold a zero vector has to test for it before
    // calling.
    ParticleCalcUtil::Normalize(none);
    EXPECT_TRUE(std::isnan(none.x)) << "no guard against a zero length";
    // A flattened axis (a particle drawn at scale 0) keeps the rotation that the other two axes show.
    const Quaternion roll = ParticleCalcUtil::EulerToQuaternion({0, 0, 30});
    // With a z scale of 0 the third axis of the matrix is all zero and cannot be normalised, so
    // Decompose has to recover the 30 degree roll from the x and y axes.
    const Matrix4x4 flat = Matrix4x4::TRS(pos, roll, {2, 3, 0});
    Vector3 at, size;
    Quaternion rotation;
    ParticleCalcUtil::Decompose(flat, at, rotation, size);
    EXPECT_TRUE(at.Equals(pos) && size.Equals({2, 3, 0}));
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.w));
    EXPECT_TRUE(rotation == roll);
    EXPECT_TRUE(ParticleCalcUtil::IDENTITY_FLOAT4X4 == Matrix4x4::Identity());
    EXPECT_TRUE(ParticleCalcUtil::QUATERNION_IDENTITY == Quaternion::Identity());
    EXPECT_EQ(ParticleCalcUtil::QUATERNION_ZERO.w, 0);
}

}  // namespace
}  // namespace skiff::test
