#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/streams/mem_stream.h"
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
    data.float3Pool = {{0, 0, 0}, {1, 2, 3}, {1, 1, 1}};
    data.float4Pool = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 0, 0}};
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

    SceneTransformItem transform{1, 5, 3, 1, 0, 2, 4, -1};
    SceneRendererItem renderer{transform, 1, 4, 7, 3, 1, 2, 1, 0x8001, 1};
    data.renderers = {renderer, renderer};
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
    data.links = {{13, 4}};
    data.rotateThiss = {{4, 1, 2}};
    return data;
}

Bytes Write(const RSceneData& data, pack::SceneFileIds ids = {}) {
    return pack::WriteSceneFile(data, ids);
}

std::unique_ptr<RSceneData> Read(const Bytes& bytes, bool expected = true) {
    auto data = std::make_unique<RSceneData>();
    MemStream stream(bytes);
    EXPECT_EQ(data->ReadDataInBuffer(stream, "test_main"), expected);
    return data;
}

struct Entry {
    int type, offset, size;
};

/// The table of a written file, and its sections' bytes, so that a test can reorder, repeat or damage them.
struct File {
    explicit File(const Bytes& bytes) {
        MemStream stream(bytes);
        const int count = stream.ReadInt();
        const int base = 4 + count * RSceneData::kHeadEntryBytes;
        for (int i = 0; i < count; ++i) {
            Entry entry{stream.ReadInt(), stream.ReadInt(), stream.ReadInt()};
            const auto begin = bytes.begin() + base + entry.offset;
            sections.emplace_back(entry.type, Bytes(begin, begin + entry.size));
        }
    }
    Bytes Join() const {
        pack::ByteWriter out;
        out.Int(std::ssize(sections));
        int offset = 0;
        for (const auto& [type, bytes] : sections) {
            out.Int(type).Int(offset).Int(std::ssize(bytes));
            offset += static_cast<int>(bytes.size());
        }
        for (const auto& [type, bytes] : sections) out.Raw(bytes);
        return out.Take();
    }
    Bytes& Of(Id type) { return std::ranges::find(sections, static_cast<int>(type), &Section::first)->second; }

    using Section = std::pair<int, Bytes>;
    std::vector<Section> sections;
};

TEST(SceneData, ReadsBackEveryRecordAsWritten) {
    const RSceneData written = MakeScene();
    const Bytes bytes = Write(written);
    EXPECT_EQ(File(bytes).sections.size(), 17u);
    test::LogCapture log;
    const auto data = Read(bytes);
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
    written.stringPool.Add("\xFFlamp");
    written.stringPool.Add("pier");
    const auto data = Read(Write(written));
    EXPECT_EQ(data->stringPool.GetCount(), 4);
    EXPECT_EQ(data->GetSceneString(0), "");
    EXPECT_EQ(data->GetSceneString(2), "\uFFFDlamp");
    EXPECT_EQ(data->GetSceneString(3), "pier");
    EXPECT_EQ(data->GetSceneString(4), "");
    EXPECT_EQ(data->GetSceneString(-1), "");
}

TEST(SceneData, GivesNoLightmapForAnIndexNotBelowTheCount) {
    RSceneData written = MakeScene();
    written.renderers[0].lightmapIndex = 2;
    EXPECT_EQ(Read(Write(written))->renderers[0].lightmapIndex, -1);
}

TEST(SceneData, SkipsTheBytesOfALargerRecordSize) {
    pack::SceneFileIds ids;
    ids.recordPadding = 64;
    test::LogCapture log;
    const auto data = Read(Write(MakeScene(), ids));
    ASSERT_EQ(data->renderers.size(), 2u);
    EXPECT_EQ(data->renderers[1].renderingLayerMask, 0x8001u);
    EXPECT_EQ(data->rotateThiss[0].rotationSpeedRadio, 2);
    // The end check uses the position after the last record's fields, so the padding of the last one shows.
    EXPECT_TRUE(log.Has("UnSerializeTransforms"));
}

TEST(SceneData, HandsPlantInstancesOnInBlocksOfTheScratchArray) {
    RSceneData written = MakeScene();
    written.rscenePlantsData = std::make_unique<RScenePlantsData>();
    written.rscenePlantsData->resList = {{3, 7}};
    RScenePlantsAreaData& area = written.rscenePlantsData->plantsAreaDatas.emplace_back();
    area.heightRange = {1, 2};
    for (const int instances : {700, 341, 0}) {
        RScenePlantsTRSData& detail = area.detailDatas.emplace_back();
        for (int i = 0; i < instances * RScenePlantsTRSData::kInstanceFloatCount; ++i) {
            detail.instanceFloats.push_back(static_cast<float>(i % 97));
        }
    }
    pack::SceneFileIds ids;
    ids.plantAreaPoolIndices = {1};
    const auto data = Read(Write(written, ids));
    ASSERT_NE(data->rscenePlantsData, nullptr);
    const RScenePlantsAreaData& read = data->rscenePlantsData->plantsAreaDatas.at(0);
    EXPECT_THAT(read.areaPos, ElementsAre(1, 2, 3));
    EXPECT_THAT(read.detailDatas[0].blockInstanceCounts, ElementsAre(341, 341, 18));
    EXPECT_THAT(read.detailDatas[1].blockInstanceCounts, ElementsAre(341));
    EXPECT_TRUE(read.detailDatas[2].blockInstanceCounts.empty());
    EXPECT_EQ(read.detailDatas[0].instanceFloats, area.detailDatas[0].instanceFloats);
    EXPECT_EQ(read.detailDatas[0].boundsMax.x, 96);
}

TEST(ScenePlants, BoxesEachBlockByItsPositionsAloneAndKeepsTheBlocksWrittenBeforeAFailure) {
    constexpr int kFloats = RScenePlantsTRSData::kInstanceFloatCount;
    constexpr int kBlock = RScenePlantsTRSData::kBlockInstanceCount;
    // Instance i stands at (i - 100, -2i, 3) and turns by 1e6, which is no part of any box; one position's x is not
    // a number, which Min and Max pass over.
    const auto position = [](int i) { return Vector3(static_cast<float>(i - 100), static_cast<float>(-2 * i), 3); };
    const int notANumber = kBlock + 5;
    RScenePlantsTRSData detail;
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
    EXPECT_EQ(detail.boundsMin, Vector3(-100, static_cast<float>(-2 * (kBlock + 9)), 3));
    EXPECT_EQ(detail.boundsMax, Vector3(static_cast<float>(kBlock + 9 - 100), 0, 3));

    // A fill that fails on its second block leaves the first block of this call, and no floats past it.
    int fills = 0;
    const auto failSecond = [&](std::span<float> floats) {
        if (++fills == 2) throw std::runtime_error("short");
        std::ranges::fill(floats, 7.0f);
    };
    EXPECT_THROW(detail.AppendInstances(2 * kBlock, failSecond), std::runtime_error);
    EXPECT_EQ(detail.GetBlockCount(), 3);
    EXPECT_EQ(detail.GetInstanceCount(), 2 * kBlock + 10);
    EXPECT_EQ(detail.GetBlock(2).back(), 7.0f);
}

TEST(SceneData, ReadsEighteenEntriesAndIgnoresTypesPastTheLast) {
    File file(Write(MakeScene()));
    file.sections.emplace_back(17, Bytes{1, 2, 3});
    test::LogCapture log;
    const auto data = Read(file.Join());
    EXPECT_TRUE(log.Has("headCount数量不对，18"));
    EXPECT_EQ(data->renderers.size(), 2u);
}

TEST(SceneData, FailsADamagedFileAndNamesTheSceneAndSection) {
    using Damage = std::function<void(File&)>;
    const std::tuple<const char*, Damage, const char*> cases[] = {
        {"renderers first",
         [](File& f) { std::ranges::rotate(f.sections, f.sections.begin() + static_cast<int>(Id::Renderers)); },
         "Renderers: the renderers come before the common data"},
        {"plants before pools",
         [](File& f) {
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
    for (const int cut : {2, 40, static_cast<int>(bytes.size()) - 1}) {
        test::LogCapture log;
        Read(Bytes(bytes.begin(), bytes.begin() + cut), false);
    }
    Bytes farOffset = bytes;
    farOffset[4 + 12 * 6 + 4 + 3] = 0x7f;
    Read(farOffset, false);
}

}  // namespace
}  // namespace skiff
