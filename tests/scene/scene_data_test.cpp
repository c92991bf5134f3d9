/*
 * Tests the reading of a scene file into RSceneData, and the blocks and bounds that the plant data
 * builds for its instances. One path fills a scene with MakeScene, turns it into bytes through the
 * pack writer and reads it back. The other lays the bytes by hand in HandLaidScene, so a mistake
 * shared by writer and reader can't hide. File takes written bytes apart into sections, so that a
 * test can change them and join them again with a fresh table. A LogCapture has to exist before
 * the read it watches. The tests tell a hard failure, where ReadDataInBuffer returns false, from a
 * section that is only logged and keeps its data.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "pack/byte_writer.h"
#include "pack/scene/scene_file.h"
#include "scene/data/scene_data.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using Id = RSceneData::SerializeID;
using ::testing::ElementsAre;

/// A scene with one of every record, each field set to something other than its default.
RSceneData MakeScene() {
    RSceneData data;
    data.stringPool.Add("");
    data.stringPool.Add("quay");
    // The transform below points into these pools by index: position 1 is (1, 2, 3), rotation 0 is
    // (0, 0, 0, 1) and scale 2 is (1, 1, 1). A smaller pool would leave those ids out of range and
    // fail the read of each section with a transform.
    data.float3Pool = {{0, 0, 0}, {1, 2, 3}, {1, 1, 1}};
    data.float4Pool = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 0, 0}};
    // Two lightmaps make 0 and 1 the valid indices. The renderers and the lightmap tests below
    // depend on that count.
    data.lightmapGuidStrIds = {11, 12};
    data.lightmapGuidStrIdsLod = {21, 22};
    data.shadowMaskGuidStrIds = {31, 32};
    data.shadowMaskGuidStrIdsLod = {41, 42};
    data.meshGuidStrIds = {7};
    data.materialIds = {3};
    data.environment.ambientMode = 1;
    data.environment.fogStartDistance = 25;
    data.environment.fogEndDistance = 110;
    data.environment.fogColorId = 1;

    // In order: a short, the tag string 5, a byte, position 1, rotation 0, scale 2, link 4 and
    // parent link -1.
    SceneTransformItem transform{1, 5, 3, 1, 0, 2, 4, -1};
    SceneRendererItem renderer{transform, 1, 4, 7, 3, 1, 2, 1, 0x8001, 1};
    data.renderers = {renderer, renderer};
    // 255 is the byte that stands for no lightmap, and it reads back as -1. The first renderer
    // keeps index 1, so both cases are in one scene.
    data.renderers[1].lightmapIndex = 255;
    data.effects = {{transform, 2, 8, 9}};
    SceneCameraItem camera;
    camera.transform = transform;
    camera.isMinimapCamera = 1;
    camera.minimapTextureWidth = 512;
    camera.minimapSnapEulerAnglesY = 45;
    data.cameras = {camera};
    data.lights = {{transform, 1, 1, 0.8f, -1, 1}};
    data.reflectionProbes = {{transform, 6, 2, 1.5f, 3, 2, 1}};
    data.heightFog = {1, 1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    data.characterLight = {1, 2, 1, 2, 4, 8, 9};
    data.emptys = {transform};
    // The link and the rotating object below both name link id 4, which must come out once in
    // needReserveHostGoLinkidSet.
    data.links = {{13, 4}};
    data.rotateThiss = {{4, 1, 2}};
    return data;
}

// The ids carry what the writer needs beyond the scene itself, such as a record padding or the
// pool index of each plant area. The default leaves both unset.
Bytes Write(const RSceneData& data, pack::SceneFileIds ids = {}) {
    return pack::WriteSceneFile(data, ids);
}

// Checks the result of the read against `expected` and hands the data back either way, so a caller
// can look at what a failed or partly logged read left behind.
std::unique_ptr<RSceneData> Read(const Bytes& bytes, bool expected = true) {
    auto data = std::make_unique<RSceneData>();
    MemStream stream(bytes);
    EXPECT_EQ(data->ReadDataInBuffer(stream, "test_main"), expected);
    return data;
}

struct Entry {
    // The offset counts from the end of the table, not from the start of the file.
    int type, offset, size;
};

/// The table of a written file, and its sections' bytes, so that a test can reorder, repeat or damage them.
struct File {
    File() = default;
    explicit File(const Bytes& bytes) {
        MemStream stream(bytes);
        const int count = stream.ReadInt();
        // Section bytes start after the count and the table. With 17 entries of 12 bytes that is 4
        // + 204 = byte 208.
        const int base = 4 + count * RSceneData::kHeadEntryBytes;
        for (int i = 0; i < count; ++i) {
            // Braces evaluate their items from left to right, so the three reads land in type,
            // offset and size in file order. Parentheses would not promise that.
            Entry entry{stream.ReadInt(), stream.ReadInt(), stream.ReadInt()};
            const auto begin = bytes.begin() + base + entry.offset;
            sections.emplace_back(entry.type, Bytes(begin, begin + entry.size));
        }
    }
    // Offsets and sizes are worked out afresh from the sections as they now stand, so a test may
    // grow, shrink, repeat or reorder them and still get a consistent table. Sections of 10 and 5
    // bytes get the offsets 0 and 10.
    Bytes Join() const {
        pack::ByteWriter out;
        out.Int(std::ssize(sections));
        int offset = 0;
        for (const auto& [type, bytes] : sections) {
            out.Int(type).Int(offset).Int(std::ssize(bytes));
            offset += static_cast<int>(bytes.size());
        }
        // A second pass, because the whole table has to stand before the first section's bytes.
        for (const auto& [type, bytes] : sections) out.Raw(bytes);
        return out.Take();
    }
    // Gives the first section of that type for changing in place. The section must be present,
    // since the result of the search is used without a check.
    Bytes& Of(Id type) { return std::ranges::find(sections, static_cast<int>(type), &Section::first)->second; }

    using Section = std::pair<int, Bytes>;
    std::vector<Section> sections;
};

TEST(SceneData, ReadsBackEveryRecordAsWritten) {
    const RSceneData written = MakeScene();
    const Bytes bytes = Write(written);
    // One section for each type, written even where there is little to say: a scene without plants
    // still has a PlantsInstance section.
    EXPECT_EQ(File(bytes).sections.size(), 17u);
    test::LogCapture log;
    const auto data = Read(bytes);
    // The streamed part runs only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();

    EXPECT_EQ(data->stringPool, written.stringPool);
    EXPECT_EQ(data->GetSceneString(1), "quay");
    EXPECT_EQ(data->float3Pool.size(), 3u);
    EXPECT_EQ(data->lightmapGuidStrIdsLod, written.lightmapGuidStrIdsLod);
    EXPECT_EQ(data->shadowMaskGuidStrIds, written.shadowMaskGuidStrIds);
    EXPECT_EQ(data->environment.fogEndDistance, 110);
    EXPECT_EQ(data->environment.ambientMode, 1);
    ASSERT_EQ(data->renderers.size(), 2u);
    const SceneRendererItem& renderer = data->renderers[0];
    EXPECT_EQ(renderer.transform.tagStrId, 5);
    EXPECT_EQ(renderer.transform.scaleId, 2);
    EXPECT_EQ(renderer.transform.linkId, 4);
    EXPECT_EQ(renderer.renderingLayerMask, 0x8001u);
    EXPECT_EQ(renderer.lightmapIndex, 1);
    EXPECT_EQ(renderer.useCollider, 1);
    EXPECT_EQ(data->renderers[1].lightmapIndex, -1) << "255 is none";
    EXPECT_EQ(data->effects[0].assetNameStrId, 9);
    EXPECT_EQ(data->cameras[0].minimapTextureWidth, 512);
    EXPECT_EQ(data->cameras[0].minimapSnapEulerAnglesY, 45);
    EXPECT_EQ(data->lights[0].intensity, 0.8f);
    EXPECT_EQ(data->reflectionProbes[0].centerId, 1);
    EXPECT_EQ(data->heightFog.depthRate, 0.8f);
    EXPECT_EQ(data->characterLight.probeTexGuidStrID, 9);
    EXPECT_EQ(data->emptys[0].rotationId, 0);
    EXPECT_EQ(data->links[0].nameStrId, 13);
    EXPECT_EQ(data->rotateThiss[0].rotationSpeedRadio, 2);
    EXPECT_EQ(data->needReserveHostGoLinkidSet, (std::unordered_set<int>{4}));
    EXPECT_EQ(data->rscenePlantsData, nullptr) << "a plants byte of 0";
}

TEST(SceneData, KeepsTheStringPoolInOneTextWithBadBytesRepaired) {
    RSceneData written = MakeScene();
    // The escape ends at the l, which is no hex digit, so the string is the single byte 0xFF and
    // then "lamp". That byte can't occur in UTF-8 and reads back as U+FFFD.
    written.stringPool.Add("\xFFlamp");
    written.stringPool.Add("pier");
    const auto data = Read(Write(written));
    EXPECT_EQ(data->stringPool.GetCount(), 4);
    EXPECT_EQ(data->GetSceneString(0), "");
    EXPECT_EQ(data->GetSceneString(2), "\uFFFDlamp");
    // The repaired string grows from five bytes to seven, as U+FFFD takes three. The string after
    // it shows that the positions in the joined text follow the repaired length.
    EXPECT_EQ(data->GetSceneString(3), "pier");
    // An index equal to the count, like a negative one, gives an empty string instead of failing.
    EXPECT_EQ(data->GetSceneString(4), "");
    EXPECT_EQ(data->GetSceneString(-1), "");
}

TEST(SceneData, GivesNoLightmapForAnIndexNotBelowTheCount) {
    RSceneData written = MakeScene();
    // The scene has two lightmaps, so 2 is the first index out of range. The reader needs the
    // count for this, which is why the common data has to come before the renderers.
    written.renderers[0].lightmapIndex = 2;
    EXPECT_EQ(Read(Write(written))->renderers[0].lightmapIndex, -1);
}

TEST(SceneData, SkipsTheBytesOfALargerRecordSize) {
    pack::SceneFileIds ids;
    ids.recordPadding = 64;
    const Bytes bytes = Write(MakeScene(), ids);
    // Two renderers: the first padded to 64 bytes, the last ending with its fields.
    EXPECT_EQ(std::ssize(File(bytes).Of(Id::Renderers)), 4 + 64 + RecordByteSize<SceneRendererItem>());
    test::LogCapture log;
    const auto data = Read(bytes);
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    ASSERT_EQ(data->renderers.size(), 2u);
    // The second renderer reads correctly only if the reader moves on by the stored record size.
    // Stepping by the 37 bytes of fields would start it inside the first one's padding.
    EXPECT_EQ(data->renderers[1].renderingLayerMask, 0x8001u);
    EXPECT_EQ(data->rotateThiss[0].rotationSpeedRadio, 2);
}

/// A file laid out byte by byte as the format describes it, apart from the writer: every record section holds two
/// records three bytes longer than their fields (filled with 0xEE), the second ending with its fields unless
/// `padded` names its section; no toon sky and no plants.
struct HandLaidScene {
    static constexpr int kExtra = 3;

    /// Record i's transform: position i + 1, rotation 1, scale 0, link 10 + i, parent link -1.
    static void Transform(pack::ByteWriter& out, int i) {
        // 17 bytes: a short, an int, a byte and five shorts. The field sizes passed to Records for
        // everything with a transform include them.
        out.Short(i).Int(100 + i).Byte(4).Short(i + 1).Short(1).Short(0).Short(10 + i).Short(-1);
    }

    /// `write` lays out record i's fields, which are `fieldBytes` long.
    Bytes Records(Id type, int fieldBytes, const std::function<void(pack::ByteWriter&, int)>& write) const {
        pack::ByteWriter out;
        // The header promises records three bytes longer than their fields. Renderers state 40 for
        // 37 bytes of fields, so the second starts at byte 4 + 40 = 44 of the section.
        out.Short(2).UShort(fieldBytes + kExtra);
        for (int i = 0; i < 2; ++i) {
            const int start = out.Size();
            write(out, i);
            // Guards the layout itself: a field added or dropped in a lambda below shows up here
            // under its section's name, not as a puzzling value after the read.
            EXPECT_EQ(out.Size() - start, fieldBytes) << EnumName(type);
            // The last record normally stops at its fields, which is where the reader must end to
            // pass the section's end check. Padding it too leaves three bytes unread.
            if (i == 0 || type == padded) out.Raw(Bytes(kExtra, 0xEE));
        }
        return out.Take();
    }

    // Lays the sections in an order the reader accepts: the vector pools before everything that
    // points into them, and the common data with its lightmap count before the renderers.
    Bytes Lay() const {
        using W = pack::ByteWriter;
        File file;
        const auto add = [&](Id type, Bytes bytes) { file.sections.emplace_back(static_cast<int>(type), bytes); };
        add(Id::StringPool, W().Short(2).ShortString("").ShortString("quay").Take());
        W pools;
        pools.Short(4);
        // Vector k is (k, 2k, 3k), so a position names its own index. Record i uses position i +
        // 1, which puts the second record at (2, 4, 6).
        for (int k = 0; k < 4; ++k) pools.Float(k).Float(2 * k).Float(3 * k);
        pools.Short(2).Float(0).Float(0).Float(0).Float(1).Float(0.5f).Float(0.25f).Float(0).Float(1);
        add(Id::VectorPool, pools.Take());
        add(Id::Meshs, W().Short(1).Int(7).Take());
        add(Id::Materials, W().Short(2).Int(3).Int(5).Take());
        // Environment, 40 bytes.
        add(Id::EnvironmentData, W().Short(1)
                                     .Short(1)
                                     .Short(0)
                                     .Short(0)
                                     .Short(1)
                                     .Byte(2)
                                     .Float(0.01f)
                                     .Short(1)
                                     .Byte(1)
                                     .Float(110)
                                     .Float(25)
                                     .Byte(1)
                                     .Float(1.5f)
                                     .Byte(1)
                                     .Short(64)
                                     .Float(0.5f)
                                     .Short(2)
                                     .Take());
        // Common data: no toon sky, so the next byte is the sky fog's; two lightmaps, no shadow masks.
        add(Id::CommonData, W().Int(0)
                                .Short(2)
                                .Int(21)
                                .Int(22)
                                .Int(23)
                                .Int(1)
                                .Byte(0)
                                .Byte(1)
                                .Float(8)
                                .Float(-2)
                                .Byte(2)
                                .Int(31)
                                .Int(41)
                                .Int(32)
                                .Int(42)
                                .Byte(0)
                                .Take());
        add(Id::Renderers, Records(Id::Renderers, 37, [](W& out, int i) {
                Transform(out, i);
                // The lightmap byte is 1 for the first record and 255, none, for the second. The
                // mask has its top bit set to show that it survives as an unsigned value.
                out.Short(3).Byte(2).Int(7).Int(3 + 2 * i).Byte(i == 0 ? 1 : 255).Short(1).Byte(1).UInt(0x80000001u);
                // The first record has a collider and the second none, so a reader that takes both
                // from the same place is caught.
                out.Byte(1 - i);
            }));
        add(Id::Effects, Records(Id::Effects, 26, [](W& out, int i) {
                Transform(out, i);
                out.Byte(1).Int(50 + i).Int(60 + i);
            }));
        add(Id::Cameras, Records(Id::Cameras, 59, [](W& out, int i) {
                Transform(out, i);
                // Values that depend on i sit at several depths of the record, so a field read at
                // the wrong width shifts a value that is checked later.
                out.Byte(1).Byte(i).Float(7).Byte(2).Short(1).Int(0x10).Float(40).Float(0.5f).Float(300).Float(i);
                out.Byte(i).Int(256).Int(128).Float(90 + i);
            }));
        add(Id::Lights, Records(Id::Lights, 32, [](W& out, int i) {
                Transform(out, i);
                out.Byte(i).Short(1).Float(2.5f).Int(-1).Int(4 + i);
            }));
        add(Id::ReflectionProbes, Records(Id::ReflectionProbes, 37, [](W& out, int i) {
                Transform(out, i);
                out.Int(70 + i).Int(2).Float(1.25f).Float(0.75f).Short(3).Short(i + 1);
            }));
        // Height fog, 35 bytes.
        add(Id::HeightFog, W().Byte(1)
                               .Short(1)
                               .Float(0.1f)
                               .Float(0.2f)
                               .Float(0.3f)
                               .Float(0.4f)
                               .Float(0.5f)
                               .Float(0.6f)
                               .Float(0.7f)
                               .Float(0.8f)
                               .Take());
        W emptys;
        emptys.Short(1);
        Transform(emptys, 2);
        add(Id::Emptys, emptys.Take());
        add(Id::Links, W().Short(2).Int(13).Short(10).Int(14).Short(20).Take());
        // Character light, 17 bytes.
        add(Id::CharacterLight, W().Byte(1).Float(1.5f).Short(1).Short(0).Short(500).Short(3).Int(77).Take());
        add(Id::RotateThis,
            Records(Id::RotateThis, 8, [](W& out, int i) { out.Short(30 + i).Short(2).Float(i + 0.5f); }));
        if (!withPlants) {
            add(Id::PlantsInstance, W().Byte(0).Take());
            return file.Join();
        }
        // Two plant kinds; one area at pool position 3 with a detail of two instances and an empty one.
        W plants;
        // The plants byte of 1 is followed by two kinds, each a material and then a mesh string:
        // (3, 7) and (5, 8).
        plants.Byte(1).Int(2).Int(3).Int(7).Int(5).Int(8);
        // One area: pool position 3, which is (3, 6, 9), a height range from -1 to 4, and two
        // details.
        plants.Int(1).Int(3).Float(-1).Float(4).Int(2);
        // The detail's index, then its length in floats and not in instances: 24 floats at 12 each
        // are two instances.
        plants.Int(1).Int(24);
        for (int i = 0; i < 24; ++i) plants.Float(static_cast<float>(i));
        // Index 0 and no floats. An empty detail must still be kept, but with no blocks.
        plants.Int(0).Int(0);
        add(Id::PlantsInstance, plants.Take());
        return file.Join();
    }

    // Max names no section laid here, so by default no last record is padded.
    Id padded = Id::Max;
    bool withPlants = false;
};

TEST(SceneData, ReadsAHandLaidFileWhoseRecordsAreLongerThanTheirFields) {
    test::LogCapture log;
    const auto data = Read(HandLaidScene().Lay());
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();

    EXPECT_EQ(data->GetSceneString(1), "quay");
    EXPECT_EQ(data->float3Pool.at(3), Vector3(3, 6, 9));
    EXPECT_EQ(data->float4Pool.at(1), Vector4(0.5f, 0.25f, 0, 1));
    EXPECT_THAT(data->materialIds, ElementsAre(3, 5));
    EXPECT_EQ(data->environment.fogEndDistance, 110);
    EXPECT_EQ(data->environment.defaultReflectionResolution, 64);
    EXPECT_EQ(data->environment.reflectionBounces, 2);
    EXPECT_EQ(data->shadowLightRotationId, 2);
    EXPECT_EQ(data->skyboxMainTextureSTId, 1);
    EXPECT_EQ(data->skyboxEnableToonSky, 0);
    EXPECT_EQ(data->skyboxColorTopId, 0);
    EXPECT_EQ(data->skyboxHeightFogBottom, -2);
    // The file holds the lightmaps in pairs, 31 with 41 and 32 with 42, and the reader has to part
    // them into two lists.
    EXPECT_THAT(data->lightmapGuidStrIds, ElementsAre(31, 32));
    EXPECT_THAT(data->lightmapGuidStrIdsLod, ElementsAre(41, 42));
    EXPECT_TRUE(data->shadowMaskGuidStrIds.empty());

    // Every second record stands where its own bytes say, past the first record's three extra bytes.
    const auto at = [&](const SceneTransformItem& transform) { return data->float3Pool.at(transform.positionId); };
    ASSERT_EQ(data->renderers.size(), 2u);
    EXPECT_EQ(at(data->renderers[1].transform), Vector3(2, 4, 6));
    EXPECT_EQ(data->renderers[1].transform.tagStrId, 101);
    EXPECT_EQ(data->renderers[1].materialId, 5);
    EXPECT_EQ(data->renderers[0].lightmapIndex, 1);
    EXPECT_EQ(data->renderers[1].lightmapIndex, -1);
    EXPECT_EQ(data->renderers[1].renderingLayerMask, 0x80000001u);
    EXPECT_EQ(data->renderers[0].useCollider, 1);
    EXPECT_EQ(data->renderers[1].useCollider, 0);
    ASSERT_EQ(data->effects.size(), 2u);
    EXPECT_EQ(at(data->effects[1].transform), Vector3(2, 4, 6));
    EXPECT_EQ(data->effects[1].assetNameStrId, 61);
    ASSERT_EQ(data->cameras.size(), 2u);
    EXPECT_EQ(data->cameras[1].orthographic, 1);
    EXPECT_EQ(data->cameras[1].depth, 1);
    EXPECT_EQ(data->cameras[1].minimapTextureHeight, 128);
    EXPECT_EQ(data->cameras[1].minimapSnapEulerAnglesY, 91);
    ASSERT_EQ(data->lights.size(), 2u);
    EXPECT_EQ(data->lights[1].type, 1);
    EXPECT_EQ(data->lights[1].intensity, 2.5f);
    EXPECT_EQ(data->lights[1].renderingLayerMask, 5);
    ASSERT_EQ(data->reflectionProbes.size(), 2u);
    EXPECT_EQ(data->reflectionProbes[1].guidStrId, 71);
    EXPECT_EQ(data->reflectionProbes[1].centerId, 2);
    EXPECT_EQ(data->heightFog.depthRate, 0.8f);
    EXPECT_EQ(at(data->emptys.at(0)), Vector3(3, 6, 9));
    EXPECT_EQ(data->links.at(1).nameStrId, 14);
    EXPECT_EQ(data->characterLight.passEvent, 500);
    EXPECT_EQ(data->characterLight.probeTexGuidStrID, 77);
    ASSERT_EQ(data->rotateThiss.size(), 2u);
    EXPECT_EQ(data->rotateThiss[1].linkId, 31);
    EXPECT_EQ(data->rotateThiss[1].rotationSpeedRadio, 1.5f);
    // 10 and 20 come from the links, 30 and 31 from the rotating objects. The second records'
    // transforms have link 11 and the empty one has 12. Neither is in the set, so a transform's
    // own link id does not reserve an object.
    EXPECT_EQ(data->needReserveHostGoLinkidSet, (std::unordered_set<int>{10, 20, 30, 31}));
    EXPECT_EQ(data->rscenePlantsData, nullptr);
}

TEST(SceneData, ReadsHandLaidPlants) {
    HandLaidScene scene;
    scene.withPlants = true;
    test::LogCapture log;
    const auto data = Read(scene.Lay());
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    ASSERT_NE(data->rscenePlantsData, nullptr);
    const RScenePlantsData& plants = *data->rscenePlantsData;
    ASSERT_EQ(plants.resList.size(), 2u);
    EXPECT_EQ(plants.resList[1].materialId, 5);
    EXPECT_EQ(plants.resList[1].meshGUIDStrId, 8);
    ASSERT_EQ(plants.plantsAreaDatas.size(), 1u);
    const RScenePlantsAreaData& area = plants.plantsAreaDatas[0];
    EXPECT_THAT(area.areaPos, ElementsAre(3, 6, 9));
    EXPECT_EQ(area.heightRange.y, 4);
    ASSERT_EQ(area.detailDatas.size(), 2u);
    EXPECT_EQ(area.detailDatas[0].index, 1);
    EXPECT_THAT(area.detailDatas[0].blockInstanceCounts, ElementsAre(2));
    // Float 13 is the second value of the second instance, so this also shows that the instances
    // follow each other without a gap.
    EXPECT_EQ(area.detailDatas[0].instanceFloats.at(13), 13);
    EXPECT_TRUE(area.detailDatas[1].blockInstanceCounts.empty());
}

// The scene index keeps the data after its downloader goes and hands it out at the next entry without reading the file
// again, so a release may free only what the drawing made of the plants.
TEST(SceneData, KeepsItsPlantsThroughARelease) {
    HandLaidScene scene;
    scene.withPlants = true;
    const auto data = Read(scene.Lay());
    ASSERT_NE(data->rscenePlantsData, nullptr);
    data->Release();
    ASSERT_NE(data->rscenePlantsData, nullptr);
    EXPECT_EQ(data->rscenePlantsData->resList.size(), 2u);
    EXPECT_THAT(data->rscenePlantsData->plantsAreaDatas.at(0).detailDatas.at(0).blockInstanceCounts, ElementsAre(2));
}

// The three bytes after the last record are outside what the reader takes, so the section ends
// short of its size. That is logged, yet the read still succeeds.
TEST(SceneData, FailsTheEndCheckOfARecordSectionWhoseLastRecordIsPadded) {
    const std::pair<Id, const char*> cases[] = {
        {Id::Renderers, "UnSerializeTransforms"},
        {Id::Effects, "UnSerializeEffects"},
        {Id::Cameras, "UnSerializeCameras"},
        {Id::Lights, "UnSerializeLights"},
        {Id::ReflectionProbes, "UnSerializeReflectionProbes"},
        {Id::RotateThis, "UnSerializeRotateThiss"},
    };
    for (const auto& [type, message] : cases) {
        HandLaidScene scene;
        scene.padded = type;
        test::LogCapture log;
        const auto data = Read(scene.Lay());
        EXPECT_TRUE(log.Has(Format("[RSceneData] {0}，反序列化失败!", message))) << message;
        EXPECT_EQ(log.GetLines().size(), 1u) << message;
        // What was read stays.
        EXPECT_EQ(data->renderers.size() + data->effects.size() + data->cameras.size() + data->lights.size() +
                      data->reflectionProbes.size() + data->rotateThiss.size(),
                  12u);
    }
}

TEST(SceneData, LogsEverySectionThatEndsShortOfItsSizeAndKeepsWhatItRead) {
    const std::pair<Id, const char*> cases[] = {
        {Id::StringPool, "UnSerializeStringPool，反序列化失败!"},
        {Id::VectorPool, "UnSerializeVectorPool，反序列化失败!"},
        {Id::Meshs, "UnSerializeMeshs，反序列化失败!"},
        {Id::Materials, "UnSerializeMaterials，反序列化失败!"},
        {Id::EnvironmentData, "UnSerializeEnvironmentData，反序列化失败!"},
        {Id::CommonData, "UnSerializeEnvData，反序列化失败!"},
        {Id::HeightFog, "UnSerializeHeightFog，反序列化失败!"},
        {Id::Emptys, "UnSerializeEmptys，反序列化失败!"},
        {Id::Links, "UnSerializeLinks，反序列化失败!"},
        {Id::CharacterLight, "UnSerializeCharacterLight，反序列化失败!"},
        {Id::PlantsInstance, "UnSerializePlantsInstance，反序列化失败!"},
    };
    for (const auto& [type, message] : cases) {
        File file(Write(MakeScene()));
        // One byte more than the section needs. Join moves the later offsets along, so the other
        // sections stay intact and exactly one message is expected.
        file.Of(type).push_back(0);
        test::LogCapture log;
        const auto data = Read(file.Join());
        ASSERT_EQ(log.GetLines().size(), 1u) << message;
        EXPECT_TRUE(log.Has(Format("[RSceneData] {0}", message))) << log.GetLines()[0];
        EXPECT_EQ(data->renderers.size(), 2u) << message;
        EXPECT_EQ(data->links.size(), 1u) << message;
        EXPECT_EQ(data->lightmapGuidStrIds.size(), 2u) << message;
    }
    // A table of no entries ends the read after its message.
    test::LogCapture log;
    // The read still reports success here, as Read expects by default. An empty table is logged
    // and leaves the scene empty.
    const auto data = Read(pack::ByteWriter().Int(0).Take());
    EXPECT_TRUE(log.Has("headCount数量不对，0"));
    EXPECT_TRUE(data->renderers.empty());
}

TEST(SceneData, HandsPlantInstancesOnInBlocksOfTheScratchArray) {
    RSceneData written = MakeScene();
    written.rscenePlantsData = std::make_unique<RScenePlantsData>();
    written.rscenePlantsData->resList = {{3, 7}};
    RScenePlantsAreaData& area = written.rscenePlantsData->plantsAreaDatas.emplace_back();
    area.heightRange = {1, 2};
    // A block holds at most 341 instances, which is 4092 floats at 12 each. The three cases are
    // several blocks (700 = 341 + 341 + 18), exactly one full block with no empty one after it,
    // and none at all.
    for (const int instances : {700, 341, 0}) {
        RScenePlantsTRSData& detail = area.detailDatas.emplace_back();
        for (int i = 0; i < instances * RScenePlantsTRSData::kInstanceFloatCount; ++i) {
            // Values repeat every 97 floats, and 97 shares no factor with 12, so a block put in
            // the wrong place would not match by chance.
            detail.instanceFloats.push_back(static_cast<float>(i % 97));
        }
    }
    pack::SceneFileIds ids;
    // The file stores an area's position as a pool index, which the scene data doesn't hold, so it
    // is given here. Index 1 is (1, 2, 3).
    ids.plantAreaPoolIndices = {1};
    const auto data = Read(Write(written, ids));
    ASSERT_NE(data->rscenePlantsData, nullptr);
    const RScenePlantsAreaData& read = data->rscenePlantsData->plantsAreaDatas.at(0);
    EXPECT_THAT(read.areaPos, ElementsAre(1, 2, 3));
    EXPECT_THAT(read.detailDatas[0].blockInstanceCounts, ElementsAre(341, 341, 18));
    EXPECT_THAT(read.detailDatas[1].blockInstanceCounts, ElementsAre(341));
    EXPECT_TRUE(read.detailDatas[2].blockInstanceCounts.empty());
    EXPECT_EQ(read.detailDatas[0].instanceFloats, area.detailDatas[0].instanceFloats);
    // Instance 8 begins at float 96, so its x is 96, the largest value the pattern has.
    EXPECT_EQ(read.detailDatas[0].boundsMax.x, 96);
}

TEST(ScenePlants, BoxesEachBlockByItsPositionsAloneAndKeepsTheBlocksWrittenBeforeAFailure) {
    constexpr int kFloats = RScenePlantsTRSData::kInstanceFloatCount;
    constexpr int kBlock = RScenePlantsTRSData::kBlockInstanceCount;
    // Instance i stands at (i - 100, -2i, 3) and turns by 1e6, which is no part of any box; one position's x is not
    // a number, which Min and Max pass over.
    const auto position = [](int i) { return Vector3(static_cast<float>(i - 100), static_cast<float>(-2 * i), 3); };
    // Five instances into the second block, away from its edges. Without its x the box stays the
    // same, since the neighbours on both sides reach further.
    const int notANumber = kBlock + 5;
    RScenePlantsTRSData detail;
    // `next` lives on between the calls of the fill, so the numbering goes on from the first block
    // into the second.
    detail.AppendInstances(kBlock + 10, [&, next = 0](std::span<float> floats) mutable {
        for (size_t at = 0; at < floats.size(); at += kFloats, ++next) {
            const Vector3 p = position(next);
            const float x = next == notANumber ? std::numeric_limits<float>::quiet_NaN() : p.x;
            const float record[kFloats] = {x, p.y, p.z, 1e6f, 1, 1, 1, 1, 1, 1, 0, 0};
            std::ranges::copy(record, floats.begin() + static_cast<std::ptrdiff_t>(at));
        }
    });
    ASSERT_EQ(detail.GetBlockCount(), 2);
    for (int block = 0; block < 2; ++block) {
        // The start values lie beyond every position here, so the first instance replaces them.
        // For the second block, instances 341 to 350, x runs from 241 to 250 and the box gets
        // center x 245.5 and half width 4.5.
        Vector3 low(1e4f, 1e4f, 1e4f), high(-1e4f, -1e4f, -1e4f);
        const std::span<const float> floats = detail.GetBlock(block);
        for (size_t at = 0; at < floats.size(); at += kFloats) {
            low = Min(low, Vector3(floats[at], floats[at + 1], floats[at + 2]));
            high = Max(high, Vector3(floats[at], floats[at + 1], floats[at + 2]));
        }
        const RScenePlantsTRSData::BlockBox& box = detail.blockBoxes[static_cast<size_t>(block)];
        EXPECT_EQ(box.center, (low + high) * 0.5f) << block;
        EXPECT_EQ(box.extents, (high - low) * 0.5f) << block;
    }
    // The bounds of the whole detail span both blocks: y falls to -700 and x rises to 250 at the
    // last instance, number 350.
    EXPECT_EQ(detail.boundsMin, Vector3(-100, static_cast<float>(-2 * (kBlock + 9)), 3));
    EXPECT_EQ(detail.boundsMax, Vector3(static_cast<float>(kBlock + 9 - 100), 0, 3));

    // A fill that fails on its second block leaves the first block of this call, and no floats past it.
    int fills = 0;
    const auto failSecond = [&](std::span<float> floats) {
        if (++fills == 2) throw std::runtime_error("short");
        std::ranges::fill(floats, 7.0f);
    };
    EXPECT_THROW(detail.AppendInstances(2 * kBlock, failSecond), std::runtime_error);
    // The new call opens a block of its own and does not top up the ten instances of the second.
    // The blocks now hold 341, 10 and 341 instances, 692 in all.
    EXPECT_EQ(detail.GetBlockCount(), 3);
    EXPECT_EQ(detail.GetInstanceCount(), 2 * kBlock + 10);
    EXPECT_EQ(detail.GetBlock(2).back(), 7.0f);
}

// An area is boxed by its square of the ground and its plants' height range; the box can be set again on its own.
TEST(ScenePlants, AnAreaIsBoxedByItsSquareAndItsPlantsHeights) {
    RScenePlantsAreaData area;
    area.areaPos = {40, 7, -80};
    area.heightRange = {1, 5};
    area.detailDatas.emplace_back().index = 3;
    area.Init();
    // The position is the low corner of a square 40 wide, so the center is 20 further on in x and
    // z. Its height of 7 plays no part: y comes from the range, (1 + 5) / 2 = 3 with half height
    // 2.
    EXPECT_EQ(area.center, Vector3(60, 3, -60));
    EXPECT_EQ(area.extents, Vector3(20, 2, 20));
    ASSERT_NE(area.GetRScenePlantsTRSData(3), nullptr);

    area.heightRange = {-2, 10};
    area.SetBounds();
    EXPECT_EQ(area.center, Vector3(60, 4, -60));
    EXPECT_EQ(area.extents, Vector3(20, 6, 20));
    // Setting the bounds again leaves the lookup by index that Init made in place.
    EXPECT_NE(area.GetRScenePlantsTRSData(3), nullptr);
}

TEST(SceneData, ReadsEighteenEntriesAndIgnoresTypesPastTheLast) {
    File file(Write(MakeScene()));
    // The known types run from 0 to 16, so 17 is the first one past them. The odd entry count is
    // logged, but the read goes on and succeeds.
    file.sections.emplace_back(17, Bytes{1, 2, 3});
    test::LogCapture log;
    const auto data = Read(file.Join());
    EXPECT_TRUE(log.Has("headCount数量不对，18"));
    EXPECT_EQ(data->renderers.size(), 2u);
}

// Unlike a section that ends short, each of these makes the whole read return false. The log must
// name the scene as well as the section, so that a bad file can be found from its message.
TEST(SceneData, FailsADamagedFileAndNamesTheSceneAndSection) {
    using Damage = std::function<void(File&)>;
    // Numbers are little-endian. Byte 4 + 7 of the renderers is the low byte of the first position
    // id, and 99 is past the pool of three. In Emptys, 0x7f claims 127 records. In Lights, 0xff in
    // the high byte turns the count of 1 into -255. In Cameras, byte 2 sets a record size of 3,
    // less than the fields need. Cut to 30 bytes, the common data ends before its lightmap count.
    const std::tuple<const char*, Damage, const char*> cases[] = {
        {"renderers first",
         [](File& f) { std::ranges::rotate(f.sections, f.sections.begin() + static_cast<int>(Id::Renderers)); },
         "Renderers: the renderers come before the common data"},
        {"plants before pools",
         [](File& f) {
             // The scene has no plants and its plants byte of 0 would need no pools, so the
             // section is replaced by one that claims plants, with no kinds and no areas.
             f.Of(Id::PlantsInstance) = pack::ByteWriter().Byte(1).Int(0).Int(0).Take();
             std::ranges::rotate(f.sections, f.sections.begin() + static_cast<int>(Id::PlantsInstance));
         },
         "PlantsInstance: the plants come before the vector pools"},
        {"type twice", [](File& f) { f.sections.push_back(f.sections[3]); }, "Materials: listed twice"},
        {"pool index", [](File& f) { f.Of(Id::Renderers)[4 + 7] = 99; }, "Renderers"},
        {"count past the end", [](File& f) { f.Of(Id::Emptys)[0] = 0x7f; }, "Emptys"},
        {"negative count", [](File& f) { f.Of(Id::Lights)[1] = 0xff; }, "Lights"},
        {"small record size", [](File& f) { f.Of(Id::Cameras)[2] = 3; }, "Cameras"},
        {"lightmaps past the end", [](File& f) { f.Of(Id::CommonData).resize(30); }, "CommonData"},
    };
    for (const auto& [name, damage, message] : cases) {
        // Each case damages a fresh file, so no damage carries over to the next.
        File file(Write(MakeScene()));
        damage(file);
        test::LogCapture log;
        Read(file.Join(), false);
        EXPECT_TRUE(log.Has("test_main")) << name;
        EXPECT_TRUE(log.Has(message)) << name << ": " << (log.GetLines().empty() ? "" : log.GetLines().back());
    }
}

TEST(SceneData, RefusesATableOrSectionOutsideTheBytes) {
    const Bytes bytes = Write(MakeScene());
    // The cuts fall inside the count, inside the table, which ends at byte 208, and one byte
    // before the end of the last section.
    for (const int cut : {2, 40, static_cast<int>(bytes.size()) - 1}) {
        test::LogCapture log;
        Read(Bytes(bytes.begin(), bytes.begin() + cut), false);
    }
    Bytes farOffset = bytes;
    // The top byte of the seventh entry's offset: 4 for the count, six entries of 12 bytes, 4 for
    // the type, then the fourth byte of the offset. It puts the section at 0x7f000000 or beyond,
    // far outside the file.
    farOffset[4 + 12 * 6 + 4 + 3] = 0x7f;
    Read(farOffset, false);
}

}  // namespace
}  // namespace skiff
