/*
 * Packs small meshes into binary records, or lays records out by hand, reads them back through
 * RGUIMeshs::CreateMesh and checks what arrives on the host mesh, on the screen and in the log.
 * MakeSource builds the geometry, pack::WriteMeshRecord turns it into bytes, Patched overwrites
 * one integer in them, and Read hands them to the loader. A record is a header followed by
 * vertices, indices and, for skinned meshes, bind poses, and the offsets in the damage tests
 * follow from that order. The last test covers the packer's OBJ reader, which yields the same kind
 * of source.
 */
#include "render/objects/mesh_record.h"

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "pack/byte_writer.h"
#include "pack/error.h"
#include "pack/render/meshes.h"
#include "render/objects/gl/js_cmd.h"
#include "support/allocations.h"
#include "support/graphics.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

using Attribute = host::VertexAttribute;
using Flag = VertexAttributeFlag;

// Five integers, six floats and two more integers: 20 + 24 + 8 bytes. The vertex data begins right
// behind them.
constexpr int kHeaderSize = 52;

struct Sample {
    Flag flag;
    Attribute attribute;
    /// Its first three components are drawn as a colour.
    Vector4 value;
};

// The order must match the array all[7] in the shader below, since the position here is passed as
// _Shown. Bone has two rows because that one flag brings both weights and indices. The components
// shown as colour are multiples of 0.2, which 8 bits hold exactly: 0.2 is 51 and 0.6 is 153.
constexpr Sample kSamples[] = {
    {Flag::Normal, Attribute::Normal, {0.2f, 0.4f, 0.6f, 0}},
    {Flag::Tangent, Attribute::Tangent, {0.8f, 0.2f, 0.4f, -1}},
    {Flag::Color, Attribute::Color, {0.6f, 0.8f, 0.2f, 1}},
    {Flag::UV0, Attribute::TexCoord0, {0.4f, 1, 0, 0}},
    {Flag::UV1, Attribute::TexCoord1, {1, 0.2f, 0, 0}},
    {Flag::Bone, Attribute::BlendWeight, {0.2f, 0.2f, 0.6f, 0}},
    {Flag::Bone, Attribute::BlendIndices, {1, 1, 0, 7}},
};

/// The left half of the screen.
pack::MeshSource MakeSource(int flags) {
    pack::MeshSource mesh{.indices = {0, 1, 2, 2, 1, 3}};
    mesh.attributes[Attribute::Position] = {{-1, -1, 0, 1}, {-1, 1, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    for (const Sample& sample : kSamples) {
        // All four vertices get the same value, so interpolation across the triangles cannot
        // change the colour that is read back.
        if (HasAny(Flag{flags}, sample.flag)) mesh.attributes[sample.attribute].assign(4, sample.value);
    }
    // One pose makes the bone part of a record 68 bytes long: a 4-byte count and a 64-byte matrix.
    if (HasAny(Flag{flags}, Flag::Bone)) mesh.bindposes = {Matrix4x4::Translate({1, 2, 3})};
    return mesh;
}

// The two names turn up in the log messages that the tests look for, and false leaves the header
// line unlogged.
RGUIMeshs::Result Read(ByteSpan bytes, int offset = 0) {
    return RGUIMeshs::CreateMesh(bytes, offset, "models", "rock", false, MemoryTag::Default);
}

// The record is taken by value, so one packed record can be patched many times from the same
// starting bytes. The offset may be unaligned, which memcpy allows.
Bytes Patched(Bytes record, int offset, int32_t value) {
    std::memcpy(&record[offset], &value, sizeof(value));
    return record;
}

TEST(MeshRecord, EveryVertexLayoutDrawsEachOfItsAttributes) {
    const HeadlessGraphics graphics({8, 8});
    const Ref<host::Material> material = MakeMaterial(R"(
        @shader Test/Attributes
        @ztest always
        VARYING vec3 shown;
        @vertex
        uniform float _Shown;
        void main() {
            vec4 all[7] = vec4[](aNormal, aTangent, aColor, aTexCoord0, aTexCoord1, aBlendWeight, vec4(aBlendIndices));
            shown = all[int(_Shown)].xyz;
            gl_Position = aPosition;
        }
        @fragment
        void main() { fragColor = vec4(shown, 1.0); }
        @pass Forward
    )");

    constexpr int kFormats[] = {1, 2, 8, 10, 4, 16};
    // The sizes follow the order of kFormats. Flags 65, for example, take 48 bytes a vertex in all
    // six formats, while flags 3 fit the first four formats alone.
    const struct {
        int flags;
        /// By format; 0 where the format cannot hold such vertices.
        std::array<int, 6> vertexSizes;
    } layouts[] = {
        {0, {8, 8, 8, 8}},
        {1, {12, 12, 12, 12, 20, 24}},
        {3, {16, 16, 16, 16}},
        {8, {16, 16, 16, 16}},
        {9, {20, 16, 20, 16, 32, 36}},
        {11, {24, 20, 24, 20}},
        {25, {28, 20, 28, 20}},
        {27, {32, 24, 32, 24}},
        {32, {16, 16, 12, 12}},
        {35, {24, 24, 20, 20}},
        {33, {20, 20, 16, 16, 36, 40}},
        {41, {28, 24, 24, 20, 48, 52}},
        {43, {32, 28, 28, 24}},
        {57, {36, 28, 32, 24}},
        {59, {40, 32, 36, 28}},
        {65, {48, 48, 48, 48, 48, 48}},
        {67, {52, 52, 52, 52, 52, 52}},
        {73, {60, 60, 60, 60, 60, 60}},
        {75, {64, 64, 64, 64, 64, 64}},
        {89, {76, 76, 76, 76, 76, 76}},
        {91, {80, 80, 80, 80, 80, 80}},
        {105, {68, 68, 68, 68, 68, 68}},
        {121, {84, 84, 84, 84, 84, 84}},
        {123, {88, 88, 88, 88, 88, 88}},
    };
    for (const auto& [flags, vertexSizes] : layouts) {
        for (int i = 0; i < std::ssize(kFormats); ++i) {
            SCOPED_TRACE(Format("flags {0}, format {1}", flags, kFormats[i]));
            const pack::MeshSource source = MakeSource(flags);
            const pack::MeshSettings settings{VertexFormatType{kFormats[i]}, false, i % 2 == 1};
            if (vertexSizes[i] == 0) {
                EXPECT_THROW(pack::WriteMeshRecord(source, settings, 0), pack::PackError);
                continue;
            }

            // Records lie at any offset of their bundle.
            Bytes bundle = pack::WriteMeshRecord(source, settings, 0);
            // One byte in front puts the record at offset 1, where none of its 4-byte header
            // fields is aligned.
            bundle.insert(bundle.begin(), 0);
            const RGUIMeshs::Result result = Read(bundle, 1);
            ASSERT_TRUE(result.mesh);
            const int boneBytes = source.bindposes.empty() ? 0 : 68;
            // The reported size leaves out the header. For flags 65 with 16-bit indices it is 4 *
            // 48 + 12 + 68 = 272.
            EXPECT_EQ(result.meshByteSize, 4 * vertexSizes[i] + (settings.wideIndices ? 24 : 12) + boneBytes);
            EXPECT_THAT(result.mesh->GetHostMesh()->GetBindposes(), testing::ElementsAreArray(source.bindposes));

            // Samples that the layout lacks are drawn too: the quad must still cover its half, but
            // its colour is left unchecked.
            for (int shown = 0; shown < std::ssize(kSamples); ++shown) {
                host::Graphics::Clear(true, true, kMagenta.ToColor());
                material->SetInt(host::PropertyToId("_Shown"), shown);
                host::Graphics::DrawMesh(*result.mesh->GetHostMesh(), {}, *material);
                // Clip space x from -1 to 0 covers columns 0 to 3 of 8, so column 3 is the last
                // one drawn and column 4 keeps the clear colour.
                EXPECT_NE(ReadPixel(3, 4), kMagenta);
                EXPECT_EQ(ReadPixel(4, 4), kMagenta);
                if (HasAny(Flag{flags}, kSamples[shown].flag)) {
                    EXPECT_THAT(ReadPixel(3, 4), IsColor(Color32(Color(kSamples[shown].value)))) << shown;
                }
            }
        }
    }
}

// One layout a family, 8-bit switches and flag value, whatever else the format's bits say.
TEST(MeshRecord, RecordsOfOneFlagShareTheDescriptorsOfTheirFamily) {
    // Addresses are compared, so equality means the very same descriptor and not one with equal
    // contents.
    const auto layout = [](int flags, int format) { return &VertexLayout::Get(Flag{flags}, VertexFormatType{format}); };
    EXPECT_EQ(layout(57, 10), layout(57, 10));
    // 11 is 10 with the lowest bit added, and that bit does not choose another layout.
    EXPECT_EQ(layout(57, 11), layout(57, 10));
    EXPECT_EQ(layout(57, 10)->GetStride(0), 24);
    for (const int format : {0, 2, 8, 4, 16}) EXPECT_NE(layout(57, format), layout(57, 10)) << format;
    // With the bone flag the format no longer matters, as the equal sizes in the row for 121 above
    // show.
    EXPECT_EQ(layout(121, 0), layout(121, 16));
    EXPECT_EQ(layout(121, 0)->GetStride(1), 12);
}

TEST(MeshRecord, TheHeaderGivesLevelBoundsAndReadability) {
    const Bytes record = pack::WriteMeshRecord(MakeSource(1), {.readable = true}, 7);
    const RGUIMeshs::Result result = Read(record);
    EXPECT_EQ(result.meshIndex, 7);
    // Level 1 for index 7, and level 0 for index 9 further down, agree with three consecutive
    // indices a mesh: 7 modulo 3 is 1.
    EXPECT_EQ(result.mesh->GetLodLevel(), 1);
    EXPECT_EQ(result.mesh->GetIndexCount(0), 6);
    EXPECT_EQ(result.mesh->GetBounds(), Bounds::FromMinMax({-1, -1, 0}, {0, 1, 0}));
    EXPECT_EQ(result.mesh->GetVertices().at(3), Vector3(0, 1, 0));
    // Byte 44 is the readable field: five integers and six floats come before it.
    EXPECT_FALSE(Read(Patched(record, 44, 2)).mesh->IsReadable());
}

TEST(MeshRecord, BindPosesPassThroughAReusedArray) {
    pack::MeshSource source = MakeSource(65);
    source.bindposes.clear();
    const Bytes unposed = pack::WriteMeshRecord(source, {}, 0);
    source.bindposes.assign(30, Matrix4x4::Translate({1, 2, 3}));
    const Bytes posed = pack::WriteMeshRecord(source, {}, 0);
    // Both records are read once beforehand, so the shared array has already grown to thirty poses
    // when the counting starts.
    Read(posed);
    Read(unposed);
    // The fewest of a few reads, past the growth of the tables that file every mesh.
    const auto allocationsOf = [](const Bytes& record) {
        int64_t fewest = INT64_MAX;
        for (int i = 0; i < 3; ++i) {
            Ref<RMesh> mesh;
            // The reference lives outside the counted call, so letting go of the mesh is not part
            // of the count.
            fewest = std::min(fewest, CountAllocations([&] { mesh = Read(record).mesh; }));
            EXPECT_TRUE(mesh);
        }
        return fewest;
    };
    // The mesh's own copy is the one block that the poses cost.
    EXPECT_EQ(allocationsOf(posed) - allocationsOf(unposed), 1);
}

TEST(MeshRecord, VerticesAndIndicesShareOneBufferUnlessAWebPageDraws) {
    const HeadlessGraphics graphics;
    const Bytes record = pack::WriteMeshRecord(MakeSource(1), {}, 0);
    RGLJsCmd page;
    for (const bool isPageInstalled : {false, true}) {
        RGLJsCmd::Install(isPageInstalled ? &page : nullptr);
        const Ref<RMesh> mesh = Read(record).mesh;
        // Taken out again before the first assertion, so that a failure cannot leave a pointer to
        // the local page behind.
        RGLJsCmd::Install(nullptr);
        ASSERT_TRUE(mesh);
        const host::Mesh& host = *mesh->GetHostMesh();
        EXPECT_EQ(host.GetNativeIndexBufferId() == host.GetNativeVertexBufferId(0), !isPageInstalled);
        // In a shared buffer the indices start behind the four vertices; in a buffer of their own
        // they start at 0.
        EXPECT_EQ(mesh->GetNativeIndexBufferOffset(), isPageInstalled ? 0 : 4 * host.GetVertexStride(0));
        mesh->Destroy();
    }
}

/// Records laid out byte by byte as the format describes them, apart from the packer, one behind the other in one
/// bundle: a common record of four vertices and 16-bit indices, a skinned one whose odd index block leaves its bind
/// poses unaligned, and one whose index format 2 means 32-bit indices.
TEST(MeshRecord, ReadsHandLaidRecordsOneBehindTheOther) {
    pack::ByteWriter out;
    const auto header = [&](int meshIndex, int vertices, int indices, int flags, int indexFormat, int readable) {
        out.Int(meshIndex).Int(vertices).Int(indices).Int(flags).Int(indexFormat);
        // The bounds are a centre followed by a full size, not half of it: centre (0.5, 1, 0) and
        // size (1, 2, 0) give the corners (0, 0, 0) and (1, 2, 0) expected below.
        out.Float(0.5f).Float(1).Float(0).Float(1).Float(2).Float(0);
        out.Int(readable).Int(0);
    };
    const auto half = [&](float value) { out.UShort(FloatToHalf(value)); };
    const Vector2 corners[] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}};

    // Positions as four halves, then uv0 as two: 12 bytes a vertex.
    header(9, 4, 6, 1, 0, 1);
    for (const Vector2 corner : corners) {
        for (const float value : {corner.x, corner.y, 0.f, 1.f}) half(value);
        half(corner.x);
        half(corner.y / 2);
    }
    for (const int index : {0, 1, 2, 2, 1, 3}) out.UShort(index);
    const int second = out.Size();
    // 52 bytes of header, 4 * 12 of vertices and 6 * 2 of indices.
    EXPECT_EQ(second, 112);

    // Stream 0 positions as floats, stream 1 uv0 as halves, stream 2 four weights and four bone indices.
    header(7, 3, 3, 65, 0, 2);
    // The three streams lie one after another and are not interleaved vertex by vertex.
    for (int v = 0; v < 3; ++v) out.Float(corners[v].x).Float(corners[v].y).Float(0);
    for (int v = 0; v < 3; ++v) half(corners[v].x), half(corners[v].y / 2);
    for (int v = 0; v < 3; ++v) out.Float(1).Float(0).Float(0).Float(0).Int(0).Int(0).Int(0).Int(0);
    // Six bytes of indices put the pose count at 112 + 52 + 144 + 6 = 314, which is not a multiple
    // of 4.
    for (const int index : {0, 1, 2}) out.UShort(index);
    out.Int(1);
    // The matrix is written column by column, so the translation comes last.
    for (const float value : {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 2.f, 3.f, 1.f})
        out.Float(value);
    const int third = out.Size();

    header(3, 3, 3, 0, 2, 1);
    for (int v = 0; v < 3; ++v)
        for (const float value : {corners[v].x, corners[v].y, 0.f, 1.f}) half(value);
    for (const int index : {2, 1, 0}) out.Int(index);
    const Bytes bundle = out.Take();

    const RGUIMeshs::Result common = Read(bundle);
    ASSERT_TRUE(common.mesh);
    EXPECT_EQ(common.meshIndex, 9);
    EXPECT_EQ(common.mesh->GetLodLevel(), 0);
    EXPECT_EQ(common.meshByteSize, 60);
    EXPECT_EQ(common.mesh->GetBounds(), Bounds::FromMinMax({0, 0, 0}, {1, 2, 0}));
    EXPECT_TRUE(common.mesh->IsReadable());
    EXPECT_THAT(common.mesh->GetVertices(),
                testing::ElementsAre(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(1, 2, 0)));
    const Vector4 uv = common.mesh->GetHostMesh()->GetAttributeValues(Attribute::TexCoord0).at(3);
    EXPECT_EQ(Vector2(uv.x, uv.y), Vector2(1, 1));
    EXPECT_THAT(common.mesh->GetTriangles(), testing::ElementsAre(0, 1, 2, 2, 1, 3));

    const RGUIMeshs::Result skinned = Read(bundle, second);
    ASSERT_TRUE(skinned.mesh);
    EXPECT_EQ(skinned.mesh->GetLodLevel(), 1);
    EXPECT_EQ(skinned.meshByteSize, 3 * 48 + 6 + 68);
    EXPECT_FALSE(skinned.mesh->IsReadable()) << "only a readable flag of exactly 1 keeps the copy";
    const host::Mesh& host = *skinned.mesh->GetHostMesh();
    EXPECT_EQ(host.GetVertexStride(0), 12);
    EXPECT_EQ(host.GetVertexStride(1), 4);
    EXPECT_EQ(host.GetVertexStride(2), 32);
    EXPECT_THAT(host.GetBindposes(), testing::ElementsAre(Matrix4x4::Translate({1, 2, 3})));
    // The next record starts one header and the reported size further on: 112 + 52 + 218 = 382.
    EXPECT_EQ(third, second + 52 + skinned.meshByteSize);

    const RGUIMeshs::Result wide = Read(bundle, third);
    ASSERT_TRUE(wide.mesh);
    EXPECT_EQ(wide.meshByteSize, 3 * 8 + 3 * 4);
    EXPECT_EQ(wide.mesh->GetIndexFormat(), host::IndexFormat::UInt32);
    EXPECT_THAT(wide.mesh->GetTriangles(), testing::ElementsAre(2, 1, 0));
    for (const RGUIMeshs::Result* result : {&common, &skinned, &wide}) result->mesh->Destroy();
}

TEST(MeshRecord, WhenAskedItLogsTheHeaderEvenOfARecordItRefuses) {
    const LogCapture log;
    // Behind eight other bytes, with flags (uv1 alone) that have no vertex struct.
    Bytes bundle(8);
    // Byte 12 holds the flags, after the mesh index, the vertex count and the index count.
    const Bytes record = Patched(pack::WriteMeshRecord(MakeSource(1), {}, 4), 12, 2);
    bundle.insert(bundle.end(), record.begin(), record.end());
    for (int i = 0; i < 2; ++i) {
        const RGUIMeshs::Result result = RGUIMeshs::CreateMesh(bundle, 8, "models", "moss", true, MemoryTag::Default);
        EXPECT_FALSE(result.mesh);
        // The index is still reported for a refused record, but no size.
        EXPECT_EQ(result.meshIndex, 4);
        EXPECT_EQ(result.meshByteSize, 0);
    }
    const std::vector<std::string>& lines = log.GetLines();
    ASSERT_EQ(lines.size(), 3u) << "the flags' own line comes only once";
    EXPECT_NE(lines[0].find("未指定对应的结构体 models, moss, 2"), std::string::npos) << lines[0];
    for (const std::string& line : {lines[1], lines[2]}) {
        EXPECT_NE(line.find("[RGUIMeshs] CreateMesh: models, moss, 60, 4, 6, 2, 0, "), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with(", None")) << line;
    }
}

TEST(MeshRecord, ADamagedRecordFailsAndLeavesNothingBehind) {
    const HeadlessGraphics graphics;
    const LogCapture log;
    // Meshes that an earlier game of the process left in its pools are still counted.
    const int meshCount = RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Mesh);
    const Bytes record = pack::WriteMeshRecord(MakeSource(65), {.wideIndices = true}, 0);
    // Every proper prefix of the record must fail, from no bytes at all to one byte short of the
    // whole.
    for (std::size_t length = 0; length < record.size(); ++length)
        EXPECT_FALSE(Read(ByteSpan(record).first(length)).mesh);

    // Flags 65 take 48 bytes a vertex, so the indices begin at 52 + 192 = 244.
    constexpr int kFirstIndex = kHeaderSize + 4 * 48;
    // Offsets 4 and 8 are the vertex and index counts. Index 4 is one past the last of four
    // vertices. Behind six 4-byte indices, at + 24, lies the pose count, where 2 claims one matrix
    // more than there are bytes for. Flags 24 appear twice because their message must come once.
    const std::pair<int, int> patches[] = {{4, -1},
                                           {4, kIntMax},
                                           {8, -3},
                                           {8, kIntMax},
                                           {kFirstIndex, 4},
                                           {kFirstIndex, -1},
                                           {kFirstIndex + 24, -1},
                                           {kFirstIndex + 24, 2},
                                           {12, 24},
                                           {12, 24}};
    for (const auto& [offset, value] : patches) EXPECT_FALSE(Read(Patched(record, offset, value)).mesh) << offset;
    EXPECT_EQ(log.Count("未指定对应的结构体 models, rock, 24"), 1);

    // Tangents have no place in the vertices of either family that the CPU reads.
    EXPECT_FALSE(Read(Patched(pack::WriteMeshRecord(MakeSource(25), {}, 0), 48, 4)).mesh);
    EXPECT_TRUE(
        log.Has("InternalSetParticleVertexBufferData, 未正确处理对应的类型：MeshVertex_POS_NORMAL_TANGENT_UV0"));
    EXPECT_FALSE(Read(Patched(pack::WriteMeshRecord(MakeSource(25), {}, 0), 48, 16)).mesh);
    EXPECT_TRUE(
        log.Has("InternalSetDynamicBatchVertexBufferData, 未正确处理对应的类型：MeshVertex_POS_NORMAL_TANGENT_UV0"));
    EXPECT_EQ(RMemoryTracker::GetCounter(RMemoryTracker::GroupType::Mesh), meshCount);
}

TEST(MeshSource, ObjFacesKeepTheirFrontAndFaultsNameTheirLine) {
    // The text mixes a trailing comment, a carriage return, a usemtl statement and the index -1,
    // which counts back from the latest vertex and so means the fourth.
    const pack::MeshSource quad = pack::ReadObjMesh(
        "v 0 0 0\nv 1 0 0\nv 1 1 0 # top\r\nv 0 1 0\nvn 0 0 1\nusemtl x\nf 1//1 2//1 3//1 -1//-1\n", "a.obj");
    ASSERT_EQ(quad.GetPositions().size(), 4u);
    ASSERT_EQ(quad.indices.size(), 6u);
    const auto corner = [&](int i) { return quad.GetPositions()[quad.indices[i]].XYZ(); };
    // Two edges of a unit square's triangle have a cross product of length 1, so it equals the
    // normal itself when the winding keeps the front.
    EXPECT_EQ(Cross(corner(1) - corner(0), corner(2) - corner(0)), quad.attributes.at(Attribute::Normal)[0].XYZ());

    for (const char* text : {"v 0 0 0\nf 1 1 2", "v 0 0 0\nv 1 x 1", "v 0 0 0\nf 1 1"}) {
        EXPECT_THAT([&] { pack::ReadObjMesh(text, "a.obj"); },
                    testing::ThrowsMessage<pack::PackError>(testing::HasSubstr("a.obj: line 2")));
    }
}

}  // namespace
}  // namespace skiff::test
