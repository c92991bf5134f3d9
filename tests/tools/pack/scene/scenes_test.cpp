/*
 * Packs scene sources from a temporary folder and reads the result back, partly with the runtime's
 * own readers and partly number by number from the raw sections. PackFolder does this for a scene
 * named harbour_main: it packs, finds the published file by its digest and loads it. The error
 * cases and the shared lightmaps call PackScenes directly, since they expect a throw or need
 * another section. RSceneLogicDatas keeps static state between reads, so the test that uses it
 * clears it before and after.
 */
#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/gfx/image.h"
#include "pack/package.h"
#include "pack/render/batch.h"
#include "pack/scene/scene_file.h"
#include "pack/scene/scenes.h"
#include "scene/data/scene_data.h"
#include "scene/index/logic_datas.h"
#include "support/temp_folder.h"

namespace skiff::pack {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Both renderers share a mesh and a position, so that pooling shows, and the second hangs on the
// first by its link name. The walk grid is a picture that WriteWalkGrid puts into the folder
// before packing, whereas the lightmaps are only named and need no files.
constexpr std::string_view kScene = R"({
    "id": 1001,
    "environment": {"ambientMode": "Trilight", "fog": {"mode": "Linear", "start": 25, "end": 110}},
    "lightmaps": [{"color": "scenes/lm/a.png", "reduced": "scenes/lm/a_lod.png",
                   "shadowMask": "scenes/lm/m.png", "reducedShadowMask": "scenes/lm/m_lod.png"}],
    "renderers": [
        {"mesh": "scenes/mesh/harbour/high/box.mesh", "position": [10, 0, 0], "scale": [2, 2, 2],
         "priority": "High", "lightmapIndex": 0, "link": "lighthouse"},
        {"mesh": "scenes/mesh/harbour/high/box.mesh", "position": [10, 0, 0], "priority": "Low",
         "parent": "lighthouse", "link": "lighthouse_lamp", "receiveShadows": true}
    ],
    "rotate": [{"link": "lighthouse_lamp", "speed": [0, 45, 0]}],
    "walkGrid": "scenes/walk.png"
})";

// Its bounds run from (0, 0, 0) to (2, 4, 6), so the middle differs on every axis and a swapped
// one would show.
constexpr std::string_view kBox = R"({"positions": [[0, 0, 0], [2, 4, 6], [0, 4, 0]], "triangles": [0, 1, 2]})";

// The scene as the runtime reads it, and the raw bytes of the sections for the scene index and the
// walk grids.
struct Packed {
    std::unique_ptr<RSceneData> data;
    Bytes index;
    Bytes grids;
};

// The folder must hold harbour_main, since the lookup of its published entry throws otherwise. The
// folder "none" is one that the tests do not create, so no defaults are mixed in.
Packed PackFolder(const test::TempFolder& folder) {
    Package package(ContentFolder(folder.GetPath(), folder / "none"));
    PackScenes(package);
    Packed packed;
    const std::string file = "scenes/map/harbour_main";
    packed.data = std::make_unique<RSceneData>();
    const auto published = package.published.at(file);
    // A file missing under cdn/ gives empty bytes, and the data then stays as constructed. Either
    // branch yields a temporary, whose life the reference extends to the end of the function.
    const Bytes& bytes = package.files.contains("cdn/" + file + "_" + published.md5 + ".txt")
                             ? package.files.at("cdn/" + file + "_" + published.md5 + ".txt")
                             : Bytes{};
    if (!bytes.empty()) {
        MemStream stream(bytes);
        EXPECT_TRUE(packed.data->ReadDataInBuffer(stream, file));
    }
    packed.index = package.sections.at(Section::RSceneDatas);
    packed.grids = package.sections.at(Section::RSceneLogicDatas);
    return packed;
}

/// The first three cells of the first row are walkable.
void WriteWalkGrid(const test::TempFolder& folder, int width = 5, int height = 1) {
    host::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, x < 3 && y == 0 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255});
    }
    const Bytes png = host::EncodePng(image);
    folder.Write("scenes/walk.png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

TEST(PackScenes, WritesRecordsWithPooledVectorsLinkIdsAndCullingPoints) {
    test::TempFolder folder;
    folder.Write("scenes/harbour_main.scene.json", kScene);
    folder.Write("assets/scenes/mesh/harbour/high/box.mesh.json", kBox);
    WriteWalkGrid(folder);
    const Packed packed = PackFolder(folder);
    const RSceneData& data = *packed.data;

    ASSERT_EQ(data.renderers.size(), 2u);
    const SceneRendererItem& tower = data.renderers[0];
    const SceneRendererItem& lamp = data.renderers[1];
    EXPECT_EQ(tower.renderingLayerMask, 1u | 0x8000u);
    EXPECT_EQ(lamp.renderingLayerMask, 1u | 0x100u | 0x10000u) << "projected shadows fall on it";
    EXPECT_EQ(tower.transform.positionId, lamp.transform.positionId) << "equal vectors share a pool entry";
    EXPECT_EQ(tower.lightmapIndex, 0);
    // A renderer without a lightmap gets -1, as 0 is a real index.
    EXPECT_EQ(lamp.lightmapIndex, -1);
    EXPECT_EQ(tower.meshGuidStrId, lamp.meshGuidStrId);
    EXPECT_EQ(data.meshGuidStrIds.size(), 1u);
    // The box's middle is (1, 2, 3); scaled by 2 and moved by 10 along x.
    const Vector3 center = data.float3Pool.at(static_cast<size_t>(tower.cullingPosId));
    EXPECT_EQ(center, Vector3(12, 4, 6));
    // Link names turn into numbers, here "lighthouse" into 0 and "lighthouse_lamp" into 1; the
    // parent and the rotation below refer to the same numbers.
    EXPECT_EQ(tower.transform.linkId, 0);
    EXPECT_EQ(lamp.transform.linkId, 1);
    EXPECT_EQ(lamp.transform.parentLinkId, 0);
    EXPECT_EQ(data.links.size(), 2u);
    EXPECT_EQ(data.rotateThiss.at(0).linkId, 1);
    EXPECT_EQ(data.float3Pool.at(static_cast<size_t>(data.rotateThiss[0].rotationSpeedId)), Vector3(0, 45, 0));
    EXPECT_EQ(data.environment.ambientMode, 1);
    EXPECT_EQ(data.environment.isEnableFog, 1);
    EXPECT_EQ(data.environment.fogEndDistance, 110);
    EXPECT_EQ(data.lightmapGuidStrIds.size(), 1u);
    EXPECT_EQ(data.shadowMaskGuidStrIdsLod.size(), 1u);

    MemStream index(packed.index);
    EXPECT_EQ(index.ReadInt(), 1);
    index.ReadInt();
    index.ReadInt();
    EXPECT_GT(index.ReadInt(), 0) << "the file's size";

    // Section 15: the table, one scene info and one mask of runs {3 × 1, 2 × 0}.
    MemStream grids(packed.grids);
    EXPECT_EQ(grids.ReadInt(), 2);
    // Past the count of 4 bytes and the table's two entries, which fill the 16 bytes up to the
    // records.
    grids.position = 20;
    EXPECT_EQ(grids.ReadShort(), 1);
    // The length of the scene info that follows: 4 + 4 + 2 + 2 + 4 + 2 bytes.
    EXPECT_EQ(grids.ReadUShort(), 18);
    EXPECT_EQ(grids.ReadInt(), 1001);
    grids.ReadInt();
    EXPECT_EQ(grids.ReadShort(), 5);
    EXPECT_EQ(grids.ReadShort(), 1);
    EXPECT_EQ(grids.ReadInt(), 3) << "valued cells";
    EXPECT_EQ(grids.ReadShort(), 0);
    EXPECT_EQ(grids.ReadInt(), 1);
    // Two runs follow, each an int for its length and a byte for its value; 3 + 2 makes up the 5 ×
    // 1 cells.
    EXPECT_EQ(grids.ReadInt(), 2);
    EXPECT_EQ(grids.ReadInt(), 3);
    EXPECT_EQ(grids.ReadByte(), 1);
    EXPECT_EQ(grids.ReadInt(), 2);
    EXPECT_EQ(grids.ReadByte(), 0);
}

TEST(PackScenes, AWalkGridIndexReadAgainKeepsTheLargestSceneOfTheLastRead) {
    const auto readGrids = [](int width, int height) {
        test::TempFolder folder;
        folder.Write("scenes/harbour_main.scene.json", kScene);
        folder.Write("assets/scenes/mesh/harbour/high/box.mesh.json", kBox);
        WriteWalkGrid(folder, width, height);
        const Bytes grids = PackFolder(folder).grids;
        MemStream stream(grids);
        RSceneLogicDatas::ReadDataInBuffer(stream, 0, static_cast<int>(grids.size()));
        int id = 0, w = 0, h = 0, valued = 0;
        RSceneLogicDatas::GetMaxSizeSceneInfo(id, w, h, valued);
        return std::tuple(id, w, h, valued);
    };
    // Scenes read by earlier tests of the same process could otherwise count towards the largest.
    RSceneLogicDatas::ClearForTest();
    EXPECT_EQ(readGrids(24, 12), std::tuple(1001, 24, 12, 3));
    // The path finder sized its buffers from the first read once: a smaller grid later does not shrink them.
    EXPECT_EQ(readGrids(5, 1), std::tuple(1001, 24, 12, 3));
    RSceneLogicDatas::ClearForTest();
}

TEST(PackScenes, NamesTheFileAndFieldOfABadSource) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"id": 1, "renderers": [{"mesh": "a/b.obj", "parent": "nowhere"}]})", "names no object's link"},
        {R"({"id": 1, "renderers": [{"mesh": "a/b.obj", "priority": "Urgent"}]})", "priority"},
        {R"({"id": 0})", "id"},
        {R"({"id": 1, "renderers": [{"mesh": "a/b.obj", "lightmapIndex": 0}]})", "lightmapIndex"},
        {R"({"id": 1, "typo": 1})", "typo"},
        {R"({"id": 1, "renderers": [{"mesh": "a/b.obj", "cullingDistance": "Cull80"}]})", "cullingDistance"},
        {R"({"id": 1, "effects": [{"prefab": "fx/lamp/none.prefab"}]})", "names no template"},
        {R"({"id": 1, "effects": [{"prefab": "fx/lamp/lamp.png"}]})", "names no template"},
        {R"({"id": 1, "reflectionProbes": [{"cubemap": "fx/flat.png"}]})", "is not a cube texture"},
        // The client would never find such an area, and never draw its plants.
        {R"({"id": 1, "plants": {"kinds": [], "areas": [{"position": [40, 0, 20]}]}})", "grid of areas"},
        {R"({"id": 1, "plants": {"kinds": [], "areas": [{"position": [40, 1, 40]}]}})", "grid of areas"},
    };
    for (const auto& [source, reason] : cases) {
        test::TempFolder folder;
        folder.Write("scenes/isle_main.scene.json", source);
        // Both pictures exist, so the errors come from what they are: one is no prefab, and the
        // other has no settings that make it a cube texture.
        folder.Write("assets/fx/lamp/lamp.png", "");
        folder.Write("assets/fx/flat.png", "");
        Package package(ContentFolder(folder.GetPath(), folder / "none"));
        try {
            PackScenes(package);
            // Reached only if packing did not throw. An exception of another type is not caught
            // here and fails the whole test.
            ADD_FAILURE() << source;
        } catch (const PackError& error) {
            EXPECT_THAT(error.what(), HasSubstr("isle_main.scene.json")) << source;
            EXPECT_THAT(error.what(), HasSubstr(reason)) << error.what();
        }
    }
    test::TempFolder folder;
    // The content is just an id; what sets this source apart from the others is a name without
    // "_main".
    folder.Write("scenes/isle.scene.json", R"({"id": 1})");
    Package package(ContentFolder(folder.GetPath(), folder / "none"));
    EXPECT_THROW(PackScenes(package), PackError);
}

TEST(PackScenes, ReadsTheDistanceClassesByTheirNames) {
    test::TempFolder folder;
    folder.Write("scenes/harbour_main.scene.json", R"({"id": 1, "renderers": [
        {"mesh": "scenes/mesh/harbour/high/box.mesh", "cullingDistance": "Cull70"},
        {"mesh": "scenes/mesh/harbour/high/box.mesh", "cullingDistance": "Cull220"},
        {"mesh": "scenes/mesh/harbour/high/box.mesh"}],
        "effects": [{"prefab": "fx/lamp/lamp.prefab", "cullingDistance": "Cull30"}],
        "reflectionProbes": [{"cubemap": "fx/cube.png"}]})");
    folder.Write("assets/scenes/mesh/harbour/high/box.mesh.json", kBox);
    folder.Write("assets/fx/lamp/lamp.prefab.json", R"({"name": "Lamp"})");
    // Six square faces of 4 × 4 in a column make 4 × 24. The settings file beside the picture is
    // what declares it a cube texture.
    const host::Image cube(4, 24);
    const Bytes png = host::EncodePng(cube);
    folder.Write("assets/fx/cube.png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    folder.Write("assets/fx/cube.png.json", R"({"cubemap": true})");
    const Packed packed = PackFolder(folder);
    ASSERT_EQ(packed.data->renderers.size(), 3u);
    EXPECT_EQ(packed.data->renderers[0].cullingDisType, 2);
    EXPECT_EQ(packed.data->renderers[1].cullingDisType, 7);
    // An absent class must not fall to 0, since 0 is Cull30, as the effect below shows.
    EXPECT_EQ(packed.data->renderers[2].cullingDisType, 10) << "CullNone without a class";
    ASSERT_EQ(packed.data->effects.size(), 1u);
    EXPECT_EQ(packed.data->effects[0].cullingDisType, 0);
    EXPECT_EQ(packed.data->reflectionProbes.size(), 1u);
}

TEST(PackScenes, ScenesListingTheSameLightmapsShareTheirArraysAndOtherwiseMayNotOverlap) {
    // The client keeps one array a texture: a second array holding it would be read as a duplicate and its slices
    // would no longer match the lightmap indexes.
    const auto groupedTextures = [](std::string_view isleLightmaps) {
        test::TempFolder folder;
        folder.Write("scenes/harbour_main.scene.json", kScene);
        folder.Write("scenes/isle_main.scene.json", Format(R"({{"id": 1002, "lightmaps": {0}}})", isleLightmaps));
        WriteWalkGrid(folder);
        Package package(ContentFolder(folder.GetPath(), folder / "none"));
        PackScenes(package);
        // Runs after PackScenes, whose lightmaps it sorts into arrays; the section starts with the
        // number of groups.
        PackBatchTextureGroups(package);
        MemStream groups(package.sections.at(Section::RBatchTextureGroups));
        return groups.ReadInt();
    };
    const std::string_view same = R"([{"color": "scenes/lm/a.png", "reduced": "scenes/lm/a_lod.png",
        "shadowMask": "scenes/lm/m.png", "reducedShadowMask": "scenes/lm/m_lod.png"}])";
    EXPECT_EQ(groupedTextures(same), 4) << "a lightmap and a mask, each at two sizes, once";
    // The four of harbour_main, and one for b.png, which has neither a reduced size nor a mask.
    EXPECT_EQ(groupedTextures(R"([{"color": "scenes/lm/b.png"}])"), 5);
    try {
        // a.png lies at index 0 in harbour_main but at 1 here, so one array cannot serve both
        // scenes, and a second would hold it again.
        groupedTextures(R"([{"color": "scenes/lm/b.png"}, {"color": "scenes/lm/a.png"}])");
        ADD_FAILURE() << "a lightmap at another index";
    } catch (const PackError& error) {
        EXPECT_THAT(error.what(), HasSubstr("lightmaps: some of these textures already lie in the texture array"));
    }
}

TEST(PackScenes, CodesRunsOfEqualCells) {
    // Only neighbours are joined: the last 1 starts a run of its own, and the lengths 3, 2 and 1
    // add up to the six cells.
    const uint8_t cells[] = {1, 1, 1, 0, 0, 1};
    EXPECT_THAT(EncodeRuns(cells),
                ElementsAre(std::pair{3, uint8_t{1}}, std::pair{2, uint8_t{0}}, std::pair{1, uint8_t{1}}));
}

}  // namespace
}  // namespace skiff::pack
