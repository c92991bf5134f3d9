/*
 * Checks the vertex and index buffers that canvas graphics write, and the pool that lends them
 * out. A write runs from BeginWrite through the writers to EndWrite, after which counts, bounds
 * and transparency are read back. Pool meshes drop what does not fit, while an RGUIGraphicMeshSafe
 * grows. The bulk quad writers are compared bit for bit with the plainer ways of writing the same
 * content. Shared meshes are found by key, counted by their users, and freed over later frames
 * once nobody holds them.
 */
#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/base/format.h"
#include "host/font/text_generator.h"
#include "object/com_core.h"
#include "object/pools.h"
#include "support/game/object_world.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/graphic_mesh_pool.h"

namespace skiff::test {
namespace {

using Pool = RGUIGraphicMeshPool;
using testing::ElementsAre;

void WriteQuads(RGUIGraphicMesh& mesh, int count, float alpha = 1) {
    mesh.BeginWrite();
    for (int i = 0; i < count; ++i) mesh.WriteQuad({0, 0}, {10, 20}, {1, 1, 1, alpha}, {}, {1, 1});
    mesh.EndWrite();
}

// Keys made here share the int 7 and differ by their float alone, so that value decides whether
// two of them match.
RGUIGraphicMeshIdentifier* MakeKey(float value) {
    RGUIGraphicMeshIdentifier* key = Pool::AllocateMeshIdentifier();
    key->AddInt(7);
    key->AddFloat(value);
    return key;
}

TEST(GraphicMesh, WhatDoesNotFitIsDroppedAndLeavesTheNeighbourAlone) {
    ObjectWorld world;
    LogCapture log;
    RGUIGraphicMesh& full = *Pool::CreateGraphicMesh(4);
    RGUIGraphicMesh& neighbour = *Pool::CreateGraphicMesh(4);
    WriteQuads(neighbour, 1);
    // The first of the five quads fills the four vertices and the others are dropped, yet the
    // overflow is logged once for the write, not four times. An alpha of 0.001 still counts as
    // transparent.
    WriteQuads(full, 5, 0.001f);
    EXPECT_EQ(full.vertexCount, 4);
    EXPECT_EQ(full.indexCount, 6);
    EXPECT_TRUE(full.isTransparentMesh);
    EXPECT_EQ(full.bounds, Bounds::FromMinMax({}, {10, 20, 0}));
    EXPECT_EQ(log.Count("数组越界"), 1);

    // There is room for 12 indices, three per vertex. The quad used 6, two triangles bring it to
    // 12, and the other seven are dropped, as is the single index after them.
    for (int i = 0; i < 9; ++i) full.WriteTriangleIndices(3, 3, 3);
    full.AddIndex(3);
    EXPECT_EQ(full.indexCount, 12);
    EXPECT_THAT(neighbour.GetIndices(), ElementsAre(0, 1, 2, 2, 3, 0));
    EXPECT_FALSE(neighbour.isTransparentMesh);
}

TEST(GraphicMesh, ASafeMeshGrowsAndKeepsItsContent) {
    RGUIGraphicMeshSafe mesh(8);
    WriteQuads(mesh, 2);
    // The vertex handed in lies in the mesh's own array, which is full at 8 and has to grow for
    // this call. Its value must survive the move, so vertex 8 comes out at (10, 20) like vertex 2.
    mesh.AddVertex(mesh.GetVertices()[2]);
    EXPECT_EQ(mesh.GetVertexCapacity(), 38);
    EXPECT_EQ(mesh.GetVertex(8).position, Vector4(10, 20, 0, 0));
    EXPECT_THAT(mesh.GetIndices().last(6), ElementsAre(4, 5, 6, 6, 7, 4));
    // Its arrays are handed out as far as they are written: the rest of them was never set.
    EXPECT_EQ(mesh.GetVertices().size(), 9);
    EXPECT_EQ(mesh.GetIndices().size(), 12);
}

TEST(GraphicMesh, AFullSafeMeshGrowsByThirtyVerticesWhateverItsSize) {
    // Capacity, quads written before, whether the next write is a whole quad, capacity after it.
    for (const auto& [capacity, quads, isQuad, grown] :
         {std::tuple(8, 2, false, 38), {100, 25, false, 130}, {400, 100, true, 430}, {10, 2, true, 40}}) {
        // In the first three rows the mesh is exactly full, as 25 quads fill 100 vertices. In the
        // last, 2 quads leave 2 of 10 free, which is too little for a quad of 4, so it grows to
        // 40.
        RGUIGraphicMeshSafe mesh(capacity);
        WriteQuads(mesh, quads);
        const RGUIVertex vertex = mesh.GetVertex(0);
        if (isQuad) {
            mesh.WriteRGUIVertexQuadPosColorUV0(std::array{vertex, vertex, vertex, vertex});
        } else {
            mesh.AddVertex(vertex);
        }
        EXPECT_EQ(mesh.GetVertexCapacity(), grown) << capacity << " with " << quads << " quads";
        EXPECT_EQ(mesh.vertexCount, quads * 4 + (isQuad ? 4 : 1));
    }
}

TEST(GraphicMesh, AReleasedMeshDropsWhatIsWrittenToItAndGrowsNoMore) {
    LogCapture log;
    RGUIGraphicMeshSafe mesh(8);
    WriteQuads(mesh, 1);
    const uint32_t id = mesh.meshID;
    mesh.ReleaseMesh();
    EXPECT_NE(mesh.meshID, id);
    EXPECT_EQ(mesh.GetVertexCapacity(), 0);

    // Its arrays are gone, so each way of writing leaves it empty rather than writing into them.
    mesh.BeginWrite();
    // A growing mesh that is full would make room at this call. A released one has capacity 0 and
    // must not come back to life by being written to.
    mesh.AddVertex({1, 1, 0, 0}, {1, 1, 1, 1}, {});
    mesh.AddVertex(RGUIVertex{{1, 1, 0, 0}, {1, 1, 1, 1}, {}});
    mesh.WriteQuad({0, 0}, {1, 1}, {1, 1, 1, 1}, {}, {1, 1});
    mesh.AddIndex(0);
    mesh.EndWrite();
    EXPECT_TRUE(mesh.IsEmpty());
    EXPECT_EQ(mesh.indexCount, 0);
    EXPECT_TRUE(log.Has("数组越界"));
}

TEST(GraphicMesh, RewritingAVertexIsBoundByTheCapacityAndCountsTowardsBoundsAndVisibility) {
    RGUIGraphicMeshSafe mesh(8);
    WriteQuads(mesh, 1, 0);
    // An alpha of 0.0011 lies just above the 0.001 that still counts as transparent, so this one
    // vertex is enough to make the mesh visible.
    const RGUIVertex far{{-5, 40, 0, 0}, {1, 1, 1, 0.0011f}, {}};
    // Valid places are 0 to 7. A vertex refused for its index must not touch the transparency
    // either.
    for (const int outside : {-1, 8}) mesh.SetVertex(outside, far);
    EXPECT_TRUE(mesh.isTransparentMesh);
    // Past the count but inside the capacity is written.
    mesh.SetVertex(6, far);
    // No BeginWrite came in between, so the bounds go on from the quad's box of (0, 0) to (10,
    // 20). The vertex at (-5, 40) widens it to (-5, 0) and (10, 40).
    mesh.EndWrite();
    EXPECT_EQ(mesh.GetVerticesPtr()[6].position, far.position);
    EXPECT_EQ(mesh.vertexCount, 4);
    EXPECT_FALSE(mesh.isTransparentMesh);
    EXPECT_EQ(mesh.bounds, Bounds::FromMinMax({-5, 0, 0}, {10, 40, 0}));

    const std::vector<int> triangles(60, 1);
    // The count ends at 60 and not at 66, because the quad's 6 indices are replaced, not added to.
    mesh.SetTriangles(triangles);
    EXPECT_EQ(mesh.indexCount, 60);
    EXPECT_THAT(mesh.GetIndices().last(1), ElementsAre(1));
}

TEST(GraphicMesh, AWriteOfNothingEndsWithTheInsideOutBoxOfTheFloatLimits) {
    constexpr float kMax = std::numeric_limits<float>::max();
    RGUIGraphicMeshSafe mesh(8);
    mesh.BeginWrite();
    mesh.EndWrite();
    // The lower corner starts at the largest float and the upper one at its negative, so that the
    // first corner written replaces both. With no corner written they stay that way.
    EXPECT_EQ(mesh.bounds.GetMin(), Vector3(kMax, kMax, 0));
    EXPECT_EQ(mesh.bounds.GetMax(), Vector3(-kMax, -kMax, 0));

    // Corners that far apart are kept too.
    mesh.BeginWrite();
    // This box is twice the largest float wide, which overflows to infinity. Bounds worked out
    // from max minus min would lose the corners.
    mesh.CalcBounds({-kMax, -1, 0, 0});
    mesh.CalcBounds({kMax, 1, 0, 0});
    mesh.EndWrite();
    EXPECT_EQ(mesh.bounds.GetMin(), Vector3(-kMax, -1, 0));
    EXPECT_EQ(mesh.bounds.GetMax(), Vector3(kMax, 1, 0));
}

/// What a mesh holds after a write, to the bit.
struct Written {
    // Copies, so that they outlive a mesh that goes out of scope right after the write.
    std::vector<RGUIVertex> vertices;
    std::vector<int> indices;
    Bounds bounds;
    bool isTransparent;
    int capacity;
};

/// Ends the write, and reads it back.
Written EndAndRead(RGUIGraphicMesh& mesh) {
    mesh.EndWrite();
    const auto written = mesh.GetVertices();
    // The const overload is needed to leave the mesh as it is: the other one hands the indices out
    // for writing, after which HasQuadIndices is false.
    const auto indices = std::as_const(mesh).GetIndices();
    return {{written.begin(), written.end()},
            {indices.begin(), indices.end()},
            mesh.bounds,
            mesh.isTransparentMesh,
            mesh.GetVertexCapacity()};
}

/// Two ways of writing, to the bit, with what they logged.
void ExpectSameWrites(const std::array<Written, 2>& results, const std::array<int, 2>& overflows) {
    // Compares raw bytes, because == fails for NaN, which does not equal itself, and passes for -0
    // against 0. It needs data and size, so the bounds are wrapped in an array.
    const auto bits = [](const auto& values) {
        return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
    };
    EXPECT_EQ(bits(results[1].vertices), bits(results[0].vertices));
    EXPECT_EQ(results[1].indices, results[0].indices);
    EXPECT_EQ(bits(std::array{results[1].bounds}), bits(std::array{results[0].bounds}));
    EXPECT_EQ(results[1].isTransparent, results[0].isTransparent);
    EXPECT_EQ(results[1].capacity, results[0].capacity);
    EXPECT_EQ(overflows[1], overflows[0]);
}

// Writes one transparent quad and then the given corners by either route. The first quad makes the
// corners start at vertex 4, so a bulk writer that numbered its indices from 0 or forgot the
// bounds so far would differ.
Written Write(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices, bool isWhole) {
    mesh.BeginWrite();
    mesh.WriteQuad({1, 1}, {2, 2}, {1, 1, 1, 0}, {}, {1, 1});
    if (isWhole) {
        mesh.WriteRGUIVertexQuadsPosColorUV0(vertices);
    } else {
        // Corners short of a quad are left out. Of 6 corners the quad at 0 is written, and at 4
        // the check 8 <= 6 ends the loop.
        for (std::size_t i = 0; i + 4 <= vertices.size(); i += 4)
            mesh.WriteRGUIVertexQuadPosColorUV0(vertices.subspan(i).first<4>());
    }
    return EndAndRead(mesh);
}

TEST(GraphicMesh, QuadsWrittenAtOnceLeaveWhatTheyWouldOneAtATime) {
    ObjectWorld world;
    LogCapture log;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vector2> corners;
        float alpha;
        /// Room for this many vertices, or a mesh that grows when 0.
        int capacity;
    };
    const Case cases[] = {
        {"plain", {{-3, 5}, {4, -2}, {7, 9}, {0, 0}, {1, 2}, {3, 4}, {-8, 6}, {2, -7}}, 1, 16},
        {"invisible", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.001f, 16},
        {"NaN and signed zeros", {{kNaN, -0.0f}, {0.0f, kNaN}, {-0.0f, 3}, {kNaN, kNaN}}, 0.5f, 16},
        {"more than fit", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, 1, 8},
        {"growing",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {1, 9}, {9, 1}},
         1,
         0},
        {"a part quad left over", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RGUIVertex> vertices;
        // The x goes into the uv as well, so a vertex out of order shows there too, and the NaN
        // case gets a NaN in its uv.
        for (const Vector2 corner : c.corners)
            vertices.push_back({{corner.x, corner.y, 0, 0}, {1, 1, 1, c.alpha}, {corner.x, 0, 0, 0}});
        std::array<Written, 2> results;
        std::array<int, 2> overflows{};
        // The flag is also the index: 0 holds the quads written one at a time, which is the
        // reference, and 1 those written at once.
        for (const bool isWhole : {false, true}) {
            const int logged = log.Count("数组越界");
            if (c.capacity == 0) {
                // With room for 6 and 4 taken by the first quad, the mesh has to grow in the
                // middle of the test. The 12 corners need 16, one growth by 30 gives 36, and both
                // ways must end at the same capacity.
                RGUIGraphicMeshSafe mesh(6);
                results[isWhole] = Write(mesh, vertices, isWhole);
            } else {
                results[isWhole] = Write(*Pool::CreateGraphicMesh(c.capacity), vertices, isWhole);
            }
            overflows[isWhole] = log.Count("数组越界") - logged;
        }
        ExpectSameWrites(results, overflows);
    }
}

// Batches leave such indices where they lie, so a mesh must never vouch for others.
TEST(GraphicMesh, OnlyIndicesThatTheQuadWritersMadeInTurnCountAsTheirOwn) {
    ObjectWorld world;
    const RGUIVertex vertex{{1, 2, 0, 0}, Color::White(), {}};
    const std::array quad{vertex, vertex, vertex, vertex};
    // What counts is who wrote the indices, not their values: the triangle 0, 1, 2 is how a quad's
    // own indices begin, and still it does not pass.
    const struct {
        const char* name;
        std::function<void(RGUIGraphicMeshSafe&)> write;
        bool isOwn;
    } cases[] = {
        {"nothing", [](RGUIGraphicMeshSafe&) {}, true},
        {"quads of every writer",
         [&](RGUIGraphicMeshSafe& mesh) {
             mesh.WriteQuad({0, 0}, {1, 1}, Color::White(), {}, {1, 1});
             mesh.WriteRGUIVertexQuadPosColorUV0(quad);
             mesh.WriteRGUIVertexQuadsPosColorUV0(
                 std::array{vertex, vertex, vertex, vertex, vertex, vertex, vertex, vertex});
             const host::TextVertex glyph{{1, 2, 0}, Color32(255, 255, 255), {}};
             EXPECT_TRUE(mesh.WriteTextQuads(std::array{glyph, glyph, glyph, glyph}, 1));
         },
         true},
        {"a vertex before a quad",
         [&](RGUIGraphicMeshSafe& mesh) {
             // The quad now starts at vertex 1, with indices 1, 2, 3, 3, 4, 1. A quad writer made
             // them, but they no longer follow the run that starts at 0.
             mesh.AddVertex(vertex);
             mesh.WriteRGUIVertexQuadPosColorUV0(quad);
         },
         false},
        {"a triangle", [](RGUIGraphicMeshSafe& mesh) { mesh.WriteTriangleIndices(0, 1, 2); }, false},
        {"an index", [](RGUIGraphicMeshSafe& mesh) { mesh.AddIndex(0); }, false},
        {"triangles set",
         [](RGUIGraphicMeshSafe& mesh) {
             mesh.SetTriangles(std::array{0, 1, 2});
         },
         false},
        {"indices handed out to write",
         [&](RGUIGraphicMeshSafe& mesh) {
             mesh.WriteRGUIVertexQuadPosColorUV0(quad);
             // The mesh cannot see what is stored through the indices it gave away, so handing
             // them out has to end the claim.
             mesh.GetIndices()[0] = 3;
         },
         false},
        {"indices read",
         [&](RGUIGraphicMeshSafe& mesh) {
             mesh.WriteRGUIVertexQuadPosColorUV0(quad);
             EXPECT_EQ(std::as_const(mesh).GetIndices().size(), 6u);
         },
         true},
    };
    for (const auto& [name, write, isOwn] : cases) {
        RGUIGraphicMeshSafe mesh(8);
        mesh.BeginWrite();
        write(mesh);
        EXPECT_EQ(mesh.HasQuadIndices(), isOwn) << name;
        // A new write starts afresh.
        mesh.BeginWrite();
        mesh.WriteRGUIVertexQuadPosColorUV0(quad);
        EXPECT_TRUE(mesh.HasQuadIndices()) << name;
    }
}

// Labels convert their layout straight into their mesh; nothing may tell that from writing the converted list.
TEST(GraphicMesh, ALayoutConvertedIntoTheMeshLeavesWhatItsConvertedListWould) {
    ObjectWorld world;
    LogCapture log;
    // The colour space is static state that this test sets for each case and once more at the end.
    KeptValues keep(RGUICore::isLinearColorSpace);
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // An alpha of 1 in 255 is about 0.004, above the 0.001 that counts as transparent, so grey is
    // still visible and clear is not.
    const Color32 red{255, 0, 0}, grey{128, 128, 128, 1}, clear{9, 9, 9, 0};
    struct Case {
        const char* name;
        std::vector<host::TextVertex> layout;
        float unitsPerPixel;
        bool isLinear;
    };
    const auto quad = [](float x, float y, Color32 color) {
        return std::vector<host::TextVertex>{{{x, y + 2, 0}, color, {0, 1}},
                                             {{x + 2, y + 2, 0}, color, {1, 1}},
                                             {{x + 2, y, 0}, color, {1, 0}},
                                             {{x, y, 0}, color, {0, 0}}};
    };
    const auto join = [](std::initializer_list<std::vector<host::TextVertex>> parts) {
        std::vector<host::TextVertex> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Case cases[] = {
        {"colours that change", join({quad(-3, 5, red), quad(4, -2, grey), quad(7, 9, red)}), 0.5f, false},
        {"in linear space", join({quad(1, 1, grey), quad(3, 1, red)}), 2, true},
        {"invisible", quad(0, 0, clear), 1, false},
        {"NaN and signed zeros",
         {{{kNaN, -0.0f, 0}, red, {}},
          {{0.0f, kNaN, -0.0f}, red, {}},
          {{-0.0f, 3, 0}, red, {}},
          {{kNaN, kNaN, 1}, red, {}}},
         -1,
         false},
        {"a part quad left over", join({quad(0, 0, red), {{{5, 5, 0}, red, {}}}}), 1, false},
        {"more than fit", join({quad(0, 0, red), quad(2, 2, red), quad(4, 4, red), quad(6, 6, red)}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RGUICore::isLinearColorSpace = c.isLinear;
        std::array<Written, 2> results;
        std::array<int, 2> overflows{};
        for (const bool isStraight : {false, true}) {
            const int logged = log.Count("数组越界");
            RGUIGraphicMesh& mesh = *Pool::CreateGraphicMesh(16);
            mesh.BeginWrite();
            mesh.WriteQuad({1, 1}, {2, 2}, {1, 1, 1, 0}, {}, {1, 1});
            if (isStraight) {
                const bool isWritten = mesh.WriteTextQuads(c.layout, c.unitsPerPixel);
                // Dividing first drops a part quad: 5 corners count as 4, so 8 of the 16 vertices
                // are needed and the write succeeds. With 16 corners 20 are needed, and it is
                // refused.
                EXPECT_EQ(isWritten, mesh.GetVertexCapacity() >= 4 + std::ssize(c.layout) / 4 * 4);
                if (!isWritten) {
                    // Nothing is written, so that the list can be, as the label then does.
                    EXPECT_EQ(mesh.vertexCount, 4);
                    EXPECT_EQ(mesh.indexCount, 6);
                }
            }
            // The converted list is the reference in the first run and the fallback in the second.
            // A count of 4 means that the layout was refused, since each one here holds at least
            // one quad.
            if (!isStraight || mesh.vertexCount == 4) {
                // ConvertTextVertices fills a bare pointer with one vertex for each in the layout,
                // so the list must have its full size beforehand.
                std::vector<RGUIVertex> list(c.layout.size());
                RGUIGraphicMesh::ConvertTextVertices(c.layout, c.unitsPerPixel, list.data());
                mesh.WriteRGUIVertexQuadsPosColorUV0(list);
            }
            results[isStraight] = EndAndRead(mesh);
            overflows[isStraight] = log.Count("数组越界") - logged;
        }
        ExpectSameWrites(results, overflows);
        // Keeps the comparison of overflows from being just 0 against 0: the case of 20 vertices
        // for 16 places has to log, and the others must not.
        EXPECT_EQ(overflows[0] > 0, c.name == std::string_view("more than fit"));
    }
    // The conversion itself: scaled positions with w 0, colours through the colour space, uv with z and w 0.
    RGUICore::isLinearColorSpace = true;
    RGUIVertex converted;
    const host::TextVertex vertex{{2, -4, 6}, grey, {0.25f, 0.75f}};
    RGUIGraphicMesh::ConvertTextVertices({&vertex, 1}, 0.5f, &converted);
    EXPECT_EQ(converted.position, Vector4(1, -2, 3, 0));
    EXPECT_EQ(converted.color, RGUICore::ConvertColor(grey.ToColor()));
    // Without this a ConvertColor that changed nothing would pass. It takes a middle grey, as
    // black and full channels are the same in both colour spaces.
    EXPECT_NE(converted.color, grey.ToColor());
    EXPECT_EQ(converted.uv, Vector4(0.25f, 0.75f, 0, 0));
}

TEST(Graphic, EveryKindThatIsAGraphicSaysSoAndNoOtherDoes) {
    ObjectWorld world;
    int graphics = 0;
    for (int value = 0; value < static_cast<int>(ComType::Max); ++value) {
        const auto kind = static_cast<ComType>(value);
        RGUICom* com = RGUIPools::GetCom(kind);
        // A kind may have nothing to give. Skipping it could leave the loop with nothing checked,
        // which the count at the end rules out.
        if (!com) continue;
        const bool isGraphic = dynamic_cast<RGUIGraphic*>(com) != nullptr;
        EXPECT_EQ(com->isGraphic, isGraphic) << Format("{0}", kind);
        graphics += isGraphic ? 1 : 0;
        RGUIPools::ReleaseCom(kind, com);
    }
    EXPECT_GE(graphics, 6);
}

TEST(GraphicMeshPool, MeshesComeInSizeClassesAndChangeTheirIdWhenReused) {
    ObjectWorld world;
    // A wish for 5 is rounded up to 16 and 4000 is met exactly, while 4001 lies past the classes
    // and gets just what it asks for.
    for (const auto& [wanted, capacity] : {std::pair{5, 16}, {4000, 4000}, {4001, 4001}}) {
        RGUIGraphicMesh* mesh = Pool::CreateGraphicMesh(wanted);
        EXPECT_EQ(mesh->GetVertexCapacity(), capacity);
        WriteQuads(*mesh, capacity / 4);
        const uint32_t id = mesh->meshID;
        Pool::ReleaseMesh(mesh);
        EXPECT_NE(mesh->meshID, id);
        EXPECT_TRUE(mesh->IsEmpty());
    }
    // Three meshes were released and two are held: the one of 4001 is not kept for reuse.
    EXPECT_EQ(Pool::GetStatistics().totalPoolGraphicMeshCount, 2);
    EXPECT_EQ(Pool::GetStatistics().totalUsingGraphicMeshCount, 0);
}

TEST(GraphicMeshPool, KeysMatchWithinAMillionthAndOnlyWithTheSameNumberOfEachKind) {
    const auto key = [](std::initializer_list<int> ints, std::initializer_list<float> floats) {
        RGUIGraphicMeshIdentifier made;
        for (const int value : ints) made.AddInt(value);
        for (const float value : floats) made.AddFloat(value);
        return made;
    };
    const RGUIGraphicMeshIdentifier base = key({7}, {1, 0, 1});
    // 1 + 1e-7f is the next float after 1, about 1.2e-7 away, so it matches, and so does -0 with
    // 0. The 1.00001 below is ten millionths off and does not.
    EXPECT_TRUE(base.Equals(key({7}, {1 + 1e-7f, -0.0f, 1})));
    EXPECT_FALSE(base.Equals(key({7}, {1.00001f, 0, 1})));
    // The extra number is 0, so comparing zeroed storage without looking at the counts would
    // wrongly accept it.
    EXPECT_FALSE(base.Equals(key({7, 0}, {1, 0, 1})));
    EXPECT_FALSE(base.Equals(key({7}, {1, 0, 1, 0})));
    // Equal keys need equal hashes to be found. The bits of -0 and 0 differ, so hashing them raw
    // would part the two.
    EXPECT_EQ(key({}, {1, 0}).GetHashCode(), key({}, {1, -0.0f}).GetHashCode());
}

TEST(GraphicMeshPool, AnUnusedSharedMeshLingersAndThenGoesTwoAFrame) {
    ObjectWorld world(MemoryCapacity::Lowest);
    StepFrames();
    RGUIGraphicMesh* kept = Pool::CreateSharedMesh(MakeKey(-1), 4);
    Pool::ReleaseMesh(kept);
    StepSeconds(14.5);
    // Finding the mesh also takes it: from here on it has a user again, which is why it outlasts
    // the thirty others.
    EXPECT_EQ(Pool::TryGetSharedMesh(*MakeKey(-1)), kept);
    EXPECT_EQ(Pool::TryGetSharedMesh(*MakeKey(-2)), nullptr);

    // The first key holds NaN, which equals nothing, not even itself. Its mesh cannot be found by
    // comparing keys and must be freed all the same.
    for (int i = 0; i < 30; ++i)
        Pool::ReleaseMesh(Pool::CreateSharedMesh(MakeKey(i == 0 ? NAN : static_cast<float>(i)), 4));
    const int& sharedCount = Pool::GetStatistics().totalSharedGraphicMeshCount;
    ASSERT_TRUE(StepUntil([&] { return sharedCount < 31; }));
    const int before = sharedCount;
    StepFrames();
    // The first release leaves 4 units, enough to go on, and the second leaves -2, which ends the
    // walk.
    EXPECT_EQ(sharedCount, before - 2) << "10 units a frame: a release costs 6, and the walk stops below 1";
    StepSeconds(1);
    EXPECT_EQ(sharedCount, 1);

    LogCapture log;
    // The lookup above left the count at 1, so the first release takes it to 0 and the second to
    // -1, which is logged.
    Pool::ReleaseMesh(kept);
    Pool::ReleaseMesh(kept);
    EXPECT_TRUE(log.Has("引用计数小于0, -1"));
}

TEST(GraphicMeshPool, ASharedMeshTakenAgainIsNotFreedWhileItsCountIsBehind) {
    ObjectWorld world(MemoryCapacity::Lowest);
    StepFrames();
    RGUIGraphicMeshIdentifier* key = MakeKey(3);
    RGUIGraphicMesh* mesh = Pool::CreateSharedMesh(MakeKey(3), 4);
    LogCapture log;
    Pool::ReleaseMesh(mesh);
    Pool::ReleaseMesh(mesh);
    ASSERT_TRUE(log.Has("引用计数小于0, -1"));

    // Taken by a user whose count the extra release ate: the mesh is in use from now on, whatever its count says.
    StepSeconds(1);
    // This lookup brings the count from -1 to 0, the same as for a mesh without users. Freeing by
    // the count alone would take the mesh away from the one who just got it.
    ASSERT_EQ(Pool::TryGetSharedMesh(*key), mesh);
    StepSeconds(20);
    EXPECT_EQ(Pool::TryGetSharedMesh(*key), mesh);
    EXPECT_EQ(Pool::GetStatistics().totalSharedGraphicMeshCount, 1);
    Pool::ReleaseMeshIdentifier(key);
}

}  // namespace
}  // namespace skiff::test
