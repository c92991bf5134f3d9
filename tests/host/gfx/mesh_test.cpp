/*
 * Fills meshes with a quad, changes their buffers or sub-meshes, and judges the result by counting
 * pixels on an 8 by 8 screen: 64 for the full quad, 32 for its left half and 0 for nothing drawn.
 * Many tests also compare the readable copy of the data with the bytes read back from the device,
 * since both must change together. Counters of bytes sent and of live buffers show work or leaks
 * that the picture would hide. Tests with lent memory free it as soon as the mesh should have let
 * go, so the order of those steps is part of what they check.
 */
#include "support/graphics.h"
#include "support/log_capture.h"

namespace skiff::host {
namespace {

using namespace test;
using enum VertexAttribute;

// Four corners of 8 bytes, 32 in all. The left corners come first, so moving the last two to x = 0
// halves the quad, and tests can do that by writing bytes 16 to 31 alone.
const Vector2 kCorners[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// Two triangles with the same winding that share the edge from 1 to 2. The highest index is 3, so
// the mesh needs at least four vertices.
const uint16_t kIndices[] = {0, 1, 2, 2, 1, 3};
constexpr VertexAttributeDescriptor kPositions[] = {{Position, VertexFormat::Float32, 2}};
// The normals go to stream 1, so stream 0 holds the same 8 bytes a vertex as the layout above.
constexpr VertexAttributeDescriptor kTwoStreams[] = {{Position, VertexFormat::Float32, 2},
                                                     {Normal, VertexFormat::Float32, 3, 1}};

class MeshTest : public testing::Test {
protected:
    // Buffers are sized before they are filled, and the sub-mesh comes last because SetSubMesh
    // checks its range against the indices and vertices present by then. Sizing the two parts
    // separately also gives them separate device buffers.
    MeshTest() {
        mesh->SetVertexBufferParams(4, kPositions);
        mesh->SetVertexBufferData(BytesOf(kCorners));
        mesh->SetIndexBufferParams(6, IndexFormat::UInt16);
        mesh->SetIndexBufferData(BytesOf(kIndices));
        mesh->SetSubMesh(0, {0, 6});
    }

    // The clear keeps pixels of an earlier draw out of the count. A mesh that is refused leaves
    // the screen black, which counts as 0 for the other colours.
    int CountDrawn(Color32 color = kWhite, int subMesh = 0) {
        Graphics::Clear(true, true, Color::Black());
        Graphics::DrawMesh(*mesh, {}, *material, subMesh);
        return CountPixels(Graphics::ReadPixels(), color);
    }

    // Comes before the material and the mesh, which must be destroyed while it still exists.
    HeadlessGraphics graphics{{8, 8}};
    Ref<Material> material = MakeUnlitMaterial();
    Ref<Mesh> mesh = MakeRef<Mesh>();
};

TEST_F(MeshTest, EveryAttributeFormatReadsTheSameOnTheDeviceAndInTheCopy) {
    using enum VertexFormat;
    // The bytes of the value one in each format, lowest byte first. Normalised formats reach one
    // at their maximum, such as 127 for SNorm8, while the plain integers hold 1.
    const std::pair<VertexFormat, Bytes> ones[] = {
        {Float32, {0, 0, 0x80, 0x3F}}, {Float16, {0, 0x3C}},   {UNorm8, {255}}, {SNorm8, {127}},  {UNorm16, {255, 255}},
        {SNorm16, {255, 127}},         {UInt8, {1}},           {SInt8, {1}},    {UInt16, {1, 0}}, {SInt16, {1, 0}},
        {UInt32, {1, 0, 0, 0}},        {SInt32, {1, 0, 0, 0}},
    };
    for (const auto& [format, one] : ones) {
        // The normal shares stream 2 with the colour and pushes it away from offset 0, and stream
        // 1 stays unused. A mix-up of offsets or stream numbers would therefore show.
        const VertexAttributeDescriptor layout[] = {
            kPositions[0], {Normal, UNorm8, 4, 2}, {VertexAttribute::Color, format, 4, 2}};
        ASSERT_TRUE(mesh->SetVertexBufferParams(4, layout) && mesh->SetVertexBufferData(BytesOf(kCorners)));
        for (int vertex = 0; vertex < 4; ++vertex) {
            // Skips to the vertex, then to its colour, then past the red component. With Float32
            // the stride is 4 + 16 = 20, so the green of vertex 1 starts at 20 + 4 + 4 = 28.
            const std::size_t green =
                vertex * mesh->GetVertexStride(2) + mesh->GetVertexAttributeOffset(VertexAttribute::Color) + one.size();
            ASSERT_TRUE(mesh->SetVertexBufferData(one, green, 2));
        }
        EXPECT_EQ(CountDrawn(kGreen), 64) << EnumName(format);
        // The last vertex is checked, since a wrong stride adds up the most there. The components
        // never written read as 0, alpha included.
        EXPECT_EQ(mesh->GetAttributeValues(VertexAttribute::Color)[3], Vector4(0, 1, 0, 0)) << EnumName(format);
    }
}

TEST_F(MeshTest, SubMeshesDrawTheirRangeFromTheirBaseVertex) {
    const Vector2 leftHalf[] = {{-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
    // Three leading zeros that belong to no sub-mesh, so that a start index of 3 has to be
    // honoured.
    const uint32_t indices[] = {0, 0, 0, 0, 1, 2, 2, 1, 3};
    mesh->SetVertexBufferParams(8, kPositions);
    // The offset of 32 bytes puts the left half at vertices 4 to 7, behind the full quad.
    mesh->SetVertexBufferData(BytesOf(leftHalf), sizeof kCorners);
    EXPECT_EQ(CountDrawn(), 64) << "growing keeps the vertices and the indices";

    mesh->SetIndexBufferParams(9, IndexFormat::UInt32);
    mesh->SetIndexBufferData(BytesOf(indices));
    mesh->SetSubMeshCount(2);
    ASSERT_TRUE(mesh->SetSubMesh(0, {3, 6}) &&
                mesh->SetSubMesh(1, {.indexStart = 3, .indexCount = 6, .baseVertex = 4}));
    // Sub-mesh 1 uses the same indices as sub-mesh 0, but its base vertex of 4 moves them to the
    // left half. The bounds must follow those vertices, and the last triangle index becomes 3 + 4
    // = 7.
    EXPECT_EQ(mesh->GetSubMesh(1).bounds, Bounds::FromMinMax({-1, -1, 0}, {0, 1, 0}));
    EXPECT_EQ(mesh->GetTriangles().back(), 7);

    // Gives up the readable copy. Both sub-meshes must still draw, now from the device alone.
    mesh->UploadMeshData(true);
    EXPECT_TRUE(mesh->GetVertexData().empty());
    EXPECT_EQ(CountDrawn(kWhite, 1), 32);
    EXPECT_EQ(CountDrawn(kWhite, 0), 64);
}

TEST_F(MeshTest, APartialWriteSendsOnlyItsBytesAndKeepsTheCopyInPlace) {
    const uint8_t* copy = mesh->GetVertexData().data();
    const int64_t before = Graphics::GetCounters().vertexBytes;
    const Vector2 narrower[] = {{0, -1}, {0, 1}};
    // Replaces vertices 2 and 3, which start at byte 16. Two vertices of 8 bytes make the 16 bytes
    // counted below, where sending the whole stream would count 32.
    ASSERT_TRUE(mesh->SetVertexBufferData(BytesOf(narrower), 2 * sizeof(Vector2)));
    EXPECT_EQ(Graphics::GetCounters().vertexBytes - before, 16);
    // An unchanged address shows that the copy was written in place and not allocated anew.
    EXPECT_EQ(mesh->GetVertexData().data(), copy);
    EXPECT_EQ(CountDrawn(), 32);
}

TEST_F(MeshTest, BorrowedVerticesAreReadInPlaceUntilTheMeshLetsGoOfThem) {
    const auto read = [&] { return Bytes(mesh->GetVertexData().begin(), mesh->GetVertexData().end()); };
    const Vector2 narrower[] = {{-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
    // What the owner lends may be freed as soon as the mesh has let go, and the sanitizer sees any later read.
    const auto lend = [&](std::span<const Vector2> vertices) {
        // The block lives on the heap under its own pointer, so its address stays the same when
        // the pointer is handed out, and the caller decides when it is freed.
        auto memory = std::make_unique<Bytes>(BytesOf(vertices).begin(), BytesOf(vertices).end());
        EXPECT_TRUE(mesh->BorrowVertexData(*memory));
        EXPECT_EQ(mesh->GetVertexData().data(), memory->data());
        return memory;
    };

    auto memory = lend(kCorners);
    int64_t before = Graphics::GetCounters().vertexBytes;
    // Source and destination are the same memory here. An owner can change the lent bytes directly
    // and then make this call to send them, so it must not be skipped as a write without effect.
    ASSERT_TRUE(mesh->SetVertexBufferData(mesh->GetVertexData()));
    EXPECT_EQ(Graphics::GetCounters().vertexBytes - before, 32) << "bytes in place are still sent";
    // Moves the right edge to the middle through the mesh, from byte 16 on.
    ASSERT_TRUE(mesh->SetVertexBufferData(BytesOf(narrower).subspan(16), 16));
    EXPECT_TRUE(std::ranges::equal(*memory, BytesOf(narrower))) << "writes land in the lent memory";
    // The lent memory and the device must agree after a write that covers just a part.
    EXPECT_EQ(read(), ReadDeviceVertices(*mesh));
    EXPECT_EQ(CountDrawn(), 32);

    // Each way of letting go leaves the mesh with a copy of its own, or with none.
    Bytes lent(BytesOf(narrower).begin(), BytesOf(narrower).end()), grown = lent, zeros(32);
    // Growing from 4 to 8 vertices keeps the first 32 bytes and fills the rest with zeros.
    grown.resize(64);
    // Each entry holds a name, the step that ends the loan and what the mesh must then read. A new
    // layout drops the contents even though stream 0 keeps its size, hence the zeros.
    const std::tuple<std::string_view, std::function<void()>, Bytes> letGo[] = {
        {"returned", [&] { mesh->ReturnVertexData(); }, lent},
        {"grown", [&] { mesh->SetVertexBufferParams(8, kPositions); }, grown},
        {"laid out anew", [&] { mesh->SetVertexBufferParams(4, kTwoStreams); }, zeros},
        {"cleared", [&] { mesh->Clear(); }, {}},
        {"no longer readable", [&] { mesh->UploadMeshData(true); }, {}},
        {"destroyed", [&] { mesh->Destroy(); }, {}},
    };
    for (const auto& [name, event, expected] : letGo) {
        // The mesh of the round before goes first, so that no mesh still borrows from a block when
        // the next one takes its place.
        mesh = MakeRef<Mesh>();
        mesh->SetVertexBufferParams(4, kPositions);
        mesh->SetVertexBufferData(BytesOf(kCorners));
        memory = lend(kCorners);
        // Written after the lending, so the lent memory now differs from the corners that the mesh
        // held before. A mesh that fell back to those older bytes would fail the comparison.
        mesh->SetVertexBufferData(BytesOf(narrower));
        event();
        EXPECT_FALSE(mesh->IsBorrowingVertexData()) << name;
        // Freed before the read, so a mesh that still pointed into the block would be caught here.
        memory.reset();
        EXPECT_EQ(read(), expected) << name;
        // A mesh that is destroyed or not readable has no copy to compare with the device.
        if (mesh->IsReadable() && name != "destroyed") {
            EXPECT_EQ(read(), ReadDeviceVertices(*mesh)) << name;
        }
    }

    // Starts here so that the steps above cannot add to the count. The three refusals below log
    // one line each.
    LogCapture log;
    mesh = MakeRef<Mesh>();
    mesh->SetVertexBufferParams(4, kPositions);
    // Four vertices need 32 bytes, so this is one byte short.
    Bytes small(31);
    EXPECT_FALSE(mesh->BorrowVertexData(small)) << "too small";
    EXPECT_FALSE(mesh->BorrowVertexData(small, 1)) << "an empty stream";
    mesh->UploadMeshData(true);
    Bytes enough(32);
    EXPECT_FALSE(mesh->BorrowVertexData(enough)) << "not readable";
    EXPECT_EQ(log.GetLines().size(), 3u);
}

TEST_F(MeshTest, BorrowedIndicesAreReadInPlaceUntilTheMeshLetsGoOfThem) {
    const auto read = [&] { return Bytes(mesh->GetIndexData().begin(), mesh->GetIndexData().end()); };
    // Triangles without area, which draw nothing.
    const uint16_t flat[] = {0, 0, 1, 2, 2, 3};
    // Freed as soon as the mesh has let go, so that the sanitizer sees any later read.
    const auto lend = [&] {
        auto memory = std::make_unique<Bytes>(BytesOf(kIndices).begin(), BytesOf(kIndices).end());
        EXPECT_TRUE(mesh->BorrowIndexData(*memory));
        EXPECT_TRUE(mesh->IsBorrowingIndexData());
        EXPECT_EQ(mesh->GetIndexData().data(), memory->data());
        return memory;
    };

    auto memory = lend();
    // Written into the lent block, the flat triangles must also reach the device, or the old
    // indices would still fill the screen.
    ASSERT_TRUE(mesh->SetIndexBufferData(BytesOf(flat)));
    EXPECT_TRUE(std::ranges::equal(*memory, BytesOf(flat))) << "writes land in the lent memory";
    EXPECT_EQ(read(), ReadDeviceIndices(*mesh));
    EXPECT_EQ(CountDrawn(), 0);
    const int64_t before = Graphics::GetCounters().indexBytes;
    // As with vertices, handing the mesh its own bytes must send all 12 of them.
    ASSERT_TRUE(mesh->SetIndexBufferData(mesh->GetIndexData()));
    EXPECT_EQ(Graphics::GetCounters().indexBytes - before, 12) << "bytes in place are still sent";

    // Each way of letting go leaves the mesh with a copy of its own, or with none.
    const Bytes lent(BytesOf(flat).begin(), BytesOf(flat).end()), zeros(16);
    const std::tuple<std::string_view, std::function<void()>, Bytes> letGo[] = {
        {"returned", [&] { mesh->ReturnIndexData(); }, lent},
        {"sized anew", [&] { mesh->SetIndexBufferParams(8, IndexFormat::UInt16); }, zeros},
        {"cleared", [&] { mesh->Clear(); }, {}},
        {"no longer readable", [&] { mesh->UploadMeshData(true); }, {}},
        {"destroyed", [&] { mesh->Destroy(); }, {}},
    };
    for (const auto& [name, event, expected] : letGo) {
        mesh = MakeRef<Mesh>();
        // Sizes both parts and fills the indices in one call. The vertices stay zero, which is
        // enough because this loop draws nothing.
        ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt16, BytesOf(kIndices)));
        memory = lend();
        // Makes the lent bytes differ from those given at the sizing, so that the copy kept
        // afterwards must come from the loan.
        mesh->SetIndexBufferData(BytesOf(flat));
        event();
        EXPECT_FALSE(mesh->IsBorrowingIndexData()) << name;
        memory.reset();
        EXPECT_EQ(read(), expected) << name;
        if (mesh->IsReadable() && name != "destroyed") {
            EXPECT_EQ(read(), ReadDeviceIndices(*mesh)) << name;
        }
    }

    LogCapture log;
    mesh = MakeRef<Mesh>();
    Bytes small(11);
    // Without indices there is nothing that the memory could stand in for, whatever its size.
    EXPECT_FALSE(mesh->BorrowIndexData(small)) << "no indices";
    mesh->SetIndexBufferParams(6, IndexFormat::UInt16);
    EXPECT_FALSE(mesh->BorrowIndexData(small)) << "too small";
    mesh->UploadMeshData(true);
    Bytes enough(12);
    EXPECT_FALSE(mesh->BorrowIndexData(enough)) << "not readable";
    EXPECT_EQ(log.GetLines().size(), 3u);
}

TEST_F(MeshTest, AMeshSizedWithLentMemoryReadsAndSendsWhatItHolds) {
    const auto read = [&] { return Bytes(mesh->GetVertexData().begin(), mesh->GetVertexData().end()); };
    const Vector2 leftHalf[] = {{-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
    // Freed as soon as the mesh has moved on, so that the sanitizer sees any later read.
    auto first = std::make_unique<Bytes>(BytesOf(leftHalf).begin(), BytesOf(leftHalf).end());
    // Vertices 4 to 7 are zeros that no index uses, so the drawing depends on the first four
    // alone.
    first->resize(64, 0);
    ASSERT_TRUE(mesh->SetVertexBufferParams(8, kPositions, *first));
    EXPECT_TRUE(mesh->IsBorrowingVertexData());
    EXPECT_EQ(mesh->GetVertexData().data(), first->data()) << "no copy of its own";
    EXPECT_EQ(read(), ReadDeviceVertices(*mesh)) << "the device has the lent bytes, not the old vertices";
    EXPECT_EQ(CountDrawn(), 32);

    // Lent anew at the same count, and then at another, the mesh reads the newest memory only.
    for (const int count : {8, 4}) {
        // The new block is lent while the old one is still alive, and the old one is freed by the
        // assignment further down. The checks after that would touch freed memory if the mesh
        // still used it.
        auto next = std::make_unique<Bytes>(BytesOf(kCorners).begin(), BytesOf(kCorners).end());
        // A count of 8 needs 64 bytes, so 32 zeros are added, while a count of 4 is filled exactly
        // by the corners.
        next->resize(sizeof(Vector2) * count, 0);
        ASSERT_TRUE(mesh->SetVertexBufferParams(count, kPositions, *next)) << count;
        first = std::move(next);
        EXPECT_EQ(mesh->GetVertexData().data(), first->data()) << count;
        EXPECT_EQ(read(), ReadDeviceVertices(*mesh)) << count;
        EXPECT_EQ(CountDrawn(), 64) << count;
    }

    LogCapture log;
    // Eight vertices need 64 bytes. The refusal has to come before anything changes, so the count
    // of 4 and the loan from the loop both stay.
    Bytes small(63);
    EXPECT_FALSE(mesh->SetVertexBufferParams(8, kPositions, small)) << "too small";
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetVertexData().data(), first->data()) << "a refusal changes nothing";
    // Ends the loan before the block is freed, so that the copy is taken from live memory.
    mesh->ReturnVertexData();
    first.reset();
    mesh->UploadMeshData(true);
    Bytes enough(64);
    EXPECT_FALSE(mesh->SetVertexBufferParams(8, kPositions, enough)) << "not readable";
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(log.GetLines().size(), 2u);
}

TEST_F(MeshTest, IndicesSizedWithLentMemoryAreReadAndSentAsItHoldsThem) {
    const auto read = [&] { return Bytes(mesh->GetIndexData().begin(), mesh->GetIndexData().end()); };
    const uint16_t tooHigh[] = {0, 1, 2, 2, 1, 4};
    // Freed as soon as the mesh has moved on, so that the sanitizer sees any later read.
    auto memory = std::make_unique<Bytes>(BytesOf(kIndices).begin(), BytesOf(kIndices).end());
    // Four bytes more than six indices need. The surplus must be neither sent nor counted as
    // indices, as the 12 bytes below show.
    memory->resize(16, 0);
    const int64_t indexBytes = Graphics::GetCounters().indexBytes;
    ASSERT_TRUE(mesh->SetIndexBufferParams(6, IndexFormat::UInt16, *memory));
    EXPECT_EQ(Graphics::GetCounters().indexBytes - indexBytes, 12) << "sent once, with the sizing";
    EXPECT_TRUE(mesh->IsBorrowingIndexData());
    EXPECT_EQ(mesh->GetIndexData().data(), memory->data()) << "no copy of its own";
    EXPECT_EQ(read(), ReadDeviceIndices(*mesh)) << "the device has the lent indices, not zeros";
    // The range is set again after the sizing, against the lent indices.
    ASSERT_TRUE(mesh->SetSubMesh(0, {0, 6}));
    EXPECT_EQ(CountDrawn(), 64);

    // Lent indices past the vertices are found as if they had been written after the sizing.
    memory = std::make_unique<Bytes>(BytesOf(tooHigh).begin(), BytesOf(tooHigh).end());
    // The earlier block is already gone by now, although the mesh last borrowed from it, so the
    // sizing must not read the old indices. It accepts index 4 without complaint, and SetSubMesh
    // is where four vertices prove too few.
    ASSERT_TRUE(mesh->SetIndexBufferParams(6, IndexFormat::UInt16, *memory));
    EXPECT_FALSE(mesh->SetSubMesh(0, {0, 6}));

    LogCapture log;
    Bytes small(11);
    EXPECT_FALSE(mesh->SetIndexBufferParams(6, IndexFormat::UInt16, small)) << "too small";
    // The mesh still borrows the block with the index that is too high, since the short one was
    // turned away before the loan changed.
    EXPECT_EQ(mesh->GetIndexData().data(), memory->data()) << "a refusal changes nothing";
    mesh->ReturnIndexData();
    memory.reset();
    mesh->UploadMeshData(true);
    Bytes enough(12);
    EXPECT_FALSE(mesh->SetIndexBufferParams(6, IndexFormat::UInt16, enough)) << "not readable";
    EXPECT_FALSE(mesh->IsBorrowingIndexData());
    EXPECT_EQ(log.GetLines().size(), 2u);
}

TEST_F(MeshTest, NothingOutOfRangeIsTakenOrDrawn) {
    LogCapture log;
    // The same attribute may not appear twice in one layout.
    const VertexAttributeDescriptor twice[] = {kPositions[0], kPositions[0]};
    EXPECT_FALSE(mesh->SetVertexBufferParams(4, twice));
    EXPECT_FALSE(mesh->SetVertexBufferParams(-1, kPositions));
    EXPECT_FALSE(mesh->SetVertexBufferParams(kIntMax, kPositions));
    // One byte of offset is enough to push 32 bytes past the end of the stream. The line after it
    // names a stream that the layout does not have.
    EXPECT_FALSE(mesh->SetVertexBufferData(BytesOf(kCorners), 1));
    EXPECT_FALSE(mesh->SetVertexBufferData(BytesOf(kCorners), 0, 3));
    EXPECT_FALSE(mesh->SetIndexBufferData(BytesOf(kIndices), 2));
    // The range would end at 3 + 6 = 9 of 6 indices. SkipAll does not switch this check off.
    EXPECT_FALSE(mesh->SetSubMesh(0, {3, 6}, MeshUpdateFlags::SkipAll));
    // Adding the base vertex turns index 3 into 4, one past the last vertex.
    EXPECT_FALSE(mesh->SetSubMesh(0, {.indexCount = 6, .baseVertex = 1}));
    // None of the refused calls may have left a trace, so the quad is still whole.
    EXPECT_EQ(CountDrawn(), 64);

    mesh->SetVertexBufferParams(3, kPositions);
    // Index 3 now points past the three vertices left, so both draws are refused. The message must
    // appear once for the two of them.
    EXPECT_EQ(CountDrawn() + CountDrawn(), 0);
    EXPECT_EQ(log.Count("is not drawn"), 1);
    // The index that is too high now lies beyond the sub-mesh.
    mesh->SetSubMesh(0, {0, 3}, MeshUpdateFlags::SkipAll);
    // The first triangle covers half of the 64 pixels. The 8 pixel centres on the diagonal may
    // fall either way, so at least 28 are white.
    EXPECT_GT(CountDrawn(), 24);
}

TEST_F(MeshTest, AMeshFilledOnceSharesOneBufferUntilAPartIsSizedAnew) {
    const uint32_t wide[] = {0, 0, 0, 0, 1, 2, 2, 1, 3};
    const Vector2 leftHalf[] = {{-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
    CountDrawn();  // the context makes buffers of its own at the first draw
    for (const bool isReadable : {true, false}) {
        SCOPED_TRACE(isReadable ? "readable" : "not readable");
        mesh = MakeRef<Mesh>();
        // Counted once the previous mesh has been let go, so that the differences below belong to
        // the new mesh alone.
        const int64_t buffers = Graphics::GetCounters().buffers;
        // A mesh that is never to be read says so first, and keeps no copy.
        if (!isReadable) mesh->UploadMeshData(true);
        ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt16));
        EXPECT_EQ(Graphics::GetCounters().buffers, buffers + 1);
        // One buffer holds both parts, with the vertices in the first 32 bytes and the indices
        // behind them. Each index write therefore has to add that offset.
        const uint32_t shared = mesh->GetNativeVertexBufferId(0);
        EXPECT_EQ(mesh->GetNativeIndexBufferId(), shared);
        EXPECT_EQ(mesh->GetNativeIndexBufferOffset(), sizeof kCorners);
        EXPECT_EQ(CountDrawn(), 0) << "the indices start as zeros";

        // The indices are written in two parts, so that a write that ignored their place would land on the vertices.
        ASSERT_TRUE(mesh->SetVertexBufferData(BytesOf(kCorners)) &&
                    mesh->SetIndexBufferData(BytesOf(kIndices).subspan(6), 6) &&
                    mesh->SetIndexBufferData(BytesOf(kIndices).first(6)) && mesh->SetSubMesh(0, {0, 6}));
        // The vertices must come back unharmed after the index writes. This reads the device, so
        // it also works for the mesh without a copy.
        EXPECT_EQ(ReadDeviceVertices(*mesh), Bytes(BytesOf(kCorners).begin(), BytesOf(kCorners).end()));
        EXPECT_EQ(CountDrawn(), 64);

        // Indices sized anew take a buffer of their own; the vertices stay where they are.
        ASSERT_TRUE(mesh->SetIndexBufferParams(9, IndexFormat::UInt32) && mesh->SetIndexBufferData(BytesOf(wide)) &&
                    mesh->SetSubMesh(0, {3, 6}));
        EXPECT_EQ(mesh->GetNativeVertexBufferId(0), shared);
        EXPECT_NE(mesh->GetNativeIndexBufferId(), shared);
        EXPECT_EQ(mesh->GetNativeIndexBufferOffset(), 0u);
        // The shared buffer stays alive for the vertices, and the new one holds the indices.
        EXPECT_EQ(Graphics::GetCounters().buffers, buffers + 2);
        EXPECT_EQ(CountDrawn(), 64);

        // And so do vertices sized anew, which leave the indices in the shared buffer.
        mesh = MakeRef<Mesh>();
        EXPECT_EQ(Graphics::GetCounters().buffers, buffers) << "the first mesh's buffers, each deleted once";
        if (!isReadable) mesh->UploadMeshData(true);
        ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt16) &&
                    mesh->SetVertexBufferData(BytesOf(kCorners)) && mesh->SetIndexBufferData(BytesOf(kIndices)) &&
                    mesh->SetSubMesh(0, {0, 6}));
        const uint32_t second = mesh->GetNativeIndexBufferId();
        // The reverse case: this time the indices stay behind in the shared buffer, still at byte
        // 32. Vertices 4 to 7 are left unwritten, and no index reaches them.
        ASSERT_TRUE(mesh->SetVertexBufferParams(8, kPositions) && mesh->SetVertexBufferData(BytesOf(leftHalf)));
        EXPECT_NE(mesh->GetNativeVertexBufferId(0), second);
        EXPECT_EQ(mesh->GetNativeIndexBufferId(), second);
        EXPECT_EQ(mesh->GetNativeIndexBufferOffset(), sizeof kCorners);
        EXPECT_EQ(CountDrawn(), 32) << "the new vertices drawn by the indices left in place";
        EXPECT_EQ(Graphics::GetCounters().buffers, buffers + 2);

        mesh->Destroy();
        // The shared buffer served two roles, and deleting it for each would upset the count.
        EXPECT_EQ(Graphics::GetCounters().buffers, buffers) << "each buffer deleted once";
    }
    // Streams of their own, or a part that is empty, keep the buffers apart.
    mesh = MakeRef<Mesh>();
    ASSERT_TRUE(mesh->SetBufferParams(4, kTwoStreams, 6, IndexFormat::UInt16));
    // The indices join stream 0 even in a layout with two streams, and stream 1 gets a buffer of
    // its own.
    EXPECT_EQ(mesh->GetNativeIndexBufferId(), mesh->GetNativeVertexBufferId(0));
    EXPECT_NE(mesh->GetNativeVertexBufferId(1), mesh->GetNativeVertexBufferId(0));
    mesh = MakeRef<Mesh>();
    ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 0, IndexFormat::UInt16));
    // In OpenGL the name 0 stands for no buffer.
    EXPECT_EQ(mesh->GetNativeIndexBufferId(), 0u);
}

TEST_F(MeshTest, IndicesHandedOverWithTheSizingAreTheMeshsFromTheStart) {
    LogCapture log;
    const uint16_t tooHigh[] = {0, 1, 2, 2, 1, 4};
    CountDrawn();  // the context makes buffers of its own at the first draw
    struct Case {
        const char* name;
        bool isReadable;
        /// A mesh whose vertices have a device buffer already keeps its buffers apart, sized as before, which sends
        /// the indices' first contents too.
        bool isSizedBefore;
        // How often the 12 bytes of indices are expected to be sent during the sizing: 12 bytes
        // are counted when shared, 24 when apart.
        int timesSent;
    };
    for (const auto& [name, isReadable, isSizedBefore, timesSent] :
         {Case{"shared, readable", true, false, 1}, Case{"shared, no copy", false, false, 1},
          Case{"apart, readable", true, true, 2}, Case{"apart, no copy", false, true, 2}}) {
        SCOPED_TRACE(name);
        // Rebuilds the mesh in the state that the case asks for, and is called twice so that the
        // second half starts fresh. UploadMeshData comes first, because a mesh without a copy has
        // to be declared so before it is sized.
        const auto make = [&] {
            mesh = MakeRef<Mesh>();
            if (!isReadable) mesh->UploadMeshData(true);
            if (isSizedBefore) mesh->SetVertexBufferParams(4, kPositions);
        };
        make();
        const int64_t indexBytes = Graphics::GetCounters().indexBytes;
        ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt16, BytesOf(kIndices)));
        // Sharing is expected exactly when the vertices had no device buffer before the call.
        EXPECT_EQ(mesh->GetNativeIndexBufferId() == mesh->GetNativeVertexBufferId(0), !isSizedBefore);
        EXPECT_EQ(Graphics::GetCounters().indexBytes - indexBytes, timesSent * static_cast<int64_t>(sizeof kIndices));
        ASSERT_TRUE(mesh->SetVertexBufferData(BytesOf(kCorners)) && mesh->SetSubMesh(0, {0, 6}));
        EXPECT_EQ(CountDrawn(), 64);
        const ByteSpan kept = mesh->GetIndexData();
        // A mesh that is not readable used the indices for the device but must not have kept them.
        EXPECT_EQ(Bytes(kept.begin(), kept.end()),
                  isReadable ? Bytes(BytesOf(kIndices).begin(), BytesOf(kIndices).end()) : Bytes());

        // Indices past the vertices are found as if they had been written after the sizing.
        make();
        ASSERT_TRUE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt16, BytesOf(tooHigh)));
        // This must also hold for the cases that keep no copy, where the index that is too high
        // cannot be looked up later in the mesh.
        EXPECT_FALSE(mesh->SetSubMesh(0, {0, 6}));
    }
    // Indices that are not all of them are refused before anything is sized.
    mesh = MakeRef<Mesh>();
    // Six 32-bit indices need 24 bytes and 12 are given. The next line has the opposite mismatch,
    // 12 bytes where five 16-bit indices need 10, so too many are refused as well.
    EXPECT_FALSE(mesh->SetBufferParams(4, kPositions, 6, IndexFormat::UInt32, BytesOf(kIndices)));
    EXPECT_FALSE(mesh->SetBufferParams(4, kPositions, 5, IndexFormat::UInt16, BytesOf(kIndices)));
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetNativeIndexBufferId(), 0u);
    // Counts by a part of the text, so that other messages logged by the loop above do not matter.
    EXPECT_EQ(log.Count("are not"), 2);
}

TEST_F(MeshTest, DestroyingFreesTheGlObjects) {
    // Draws once before the counters are read, so that whatever the first draw creates is already
    // included.
    CountDrawn();
    const GraphicsCounters before = Graphics::GetCounters();
    mesh->Destroy();
    material = nullptr;
    // Two buffers go because the fixture sized vertices and indices separately. The program goes
    // with the material, whose last reference was dropped.
    EXPECT_EQ(Graphics::GetCounters().buffers, before.buffers - 2);
    EXPECT_EQ(Graphics::GetCounters().vertexArrays, before.vertexArrays - 1);
    EXPECT_EQ(Graphics::GetCounters().programs, before.programs - 1);
}

}  // namespace
}  // namespace skiff::host
