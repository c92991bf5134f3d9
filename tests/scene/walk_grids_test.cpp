#include <gmock/gmock.h>

#include <functional>

#include "core/streams/mem_stream.h"
#include "loading/download/update_url.h"
#include "pack/byte_writer.h"
#include "scene/index/logic_datas.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using ::testing::ElementsAre;

struct SceneInfo {
    int sceneId, width, height, valuedCells, maskPool;
};

/// The walk-grid table laid out byte by byte as the format describes it, apart from the packer: a table of two
/// parts, scene infos of `infoSize` bytes (18 of them read, the last one ending with its fields), then mask pools of
/// runs.
struct HandLaidGrids {
    std::vector<SceneInfo> infos;
    int infoSize = 22;
    std::vector<std::vector<std::pair<int, uint8_t>>> masks;
    /// Changes the two parts' bytes before they are joined.
    std::function<void(Bytes& infos, Bytes& masks)> damage = [](Bytes&, Bytes&) {};

    Bytes Lay() const {
        pack::ByteWriter infoPart;
        infoPart.Short(std::ssize(infos)).UShort(infoSize);
        for (const SceneInfo& info : infos) {
            if (&info != infos.data()) infoPart.Raw(Bytes(infoSize - 18, 0xEE));
            infoPart.Int(info.sceneId).Int(-1).Short(info.width).Short(info.height).Int(info.valuedCells);
            infoPart.Short(info.maskPool);
        }
        pack::ByteWriter maskPart;
        maskPart.Int(std::ssize(masks));
        for (const auto& runs : masks) {
            maskPart.Int(std::ssize(runs));
            for (const auto& [length, value] : runs) maskPart.Int(length).Byte(value);
        }
        Bytes infoBytes = infoPart.Take(), maskBytes = maskPart.Take();
        damage(infoBytes, maskBytes);
        pack::ByteWriter out;
        out.Int(2).Int(0).Int(std::ssize(infoBytes)).Int(std::ssize(infoBytes)).Int(std::ssize(maskBytes));
        return out.Raw(infoBytes).Raw(maskBytes).Take();
    }
};

/// Reads the table as the init config does: from a place inside a larger buffer that ends with it.
void Read(const HandLaidGrids& grids) {
    Bytes bytes(7, 0x55);
    const Bytes table = grids.Lay();
    bytes.insert(bytes.end(), table.begin(), table.end());
    MemStream stream(bytes);
    RSceneLogicDatas::ReadDataInBuffer(stream, 7, static_cast<int>(table.size()));
}

HandLaidGrids TwoGrids() {
    // 100 × 50 and 50 × 100: the first read stays the largest; 5 × 1 is the small one that the lookups use.
    return {.infos = {{7, 100, 50, 40, 1}, {8, 50, 100, 90, 1}, {1001, 5, 1, 3, 0}},
            .masks = {{{3, 1}, {2, 0}}, {{5000, 1}}}};
}

TEST(WalkGrids, ReadHandLaidSceneInfosLongerThanTheirFields) {
    RSceneLogicDatas::ClearForTest();
    test::LogCapture log;
    Read(TwoGrids());
    EXPECT_TRUE(log.GetLines().empty()) << log.GetLines().front();
    int id = 0, width = 0, height = 0, valued = 0;
    RSceneLogicDatas::GetMaxSizeSceneInfo(id, width, height, valued);
    EXPECT_EQ(std::tuple(id, width, height, valued), std::tuple(7, 100, 50, 90));
    uint8_t cells[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells));
    EXPECT_THAT(cells, ElementsAre(1, 1, 1, 0, 0, 9, 9));
    EXPECT_FALSE(RSceneLogicDatas::TryGetBlocks(1001, 3, 2, 3, cells));
    std::vector<uint8_t> large(5000);
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(7, 100, 50, 40, large));
}

TEST(WalkGrids, KeepTheFirstOfARepeatedSceneAndRefuseBlocksThatDoNotFit) {
    RSceneLogicDatas::ClearForTest();
    // Scene 3 is listed twice: the first record, 5 × 1 on the five-cell mask, stays. Scene 4 is 3 × 2 on the same
    // mask, one cell short; scene 5's single run passes its grid's last cell.
    HandLaidGrids grids{.infos = {{3, 5, 1, 3, 0}, {3, 9, 9, 9, 1}, {4, 3, 2, 3, 0}, {5, 5, 1, 3, 1}},
                        .masks = {{{3, 1}, {2, 0}}, {{6, 1}}}};
    {
        test::LogCapture log;
        Read(grids);
        EXPECT_TRUE(log.Has("[RSceneLogicDatas] UnSerializeSceneInfos，BigBug!!!, sceneId 重复 3, "));
        EXPECT_EQ(log.GetLines().size(), 1u);
    }
    const struct {
        int sceneId, width, height, valued, length;
        const char* message;
        std::vector<uint8_t> after;
    } cases[] = {
        {3, 5, 1, 3, 6, nullptr, {1, 1, 1, 0, 0, 9}},
        {2, 5, 1, 3, 6, "[RSceneLogicDatas] TryGetBlocks，找不到对应的场景配置： 2", {9, 9, 9, 9, 9, 9}},
        {3, 5, 1, 3, 4, "[RSceneLogicDatas] TryGetBlocks，blocks容器太小： 3, 4, 5, 1", {9, 9, 9, 9}},
        {3, 5, 1, 4, 6, "[RSceneLogicDatas] TryGetBlocks，场景大小与指定的不同： 3, 5, 1, 5, 1", {9, 9, 9, 9, 9, 9}},
        {4,
         3,
         2,
         3,
         7,
         "[RSceneLogicDatas] TryGetBlocks，地图大小与block大小不一致： 4, 5, 3, 2",
         {1, 1, 1, 0, 0, 9, 9}},
        {5, 5, 1, 3, 7, "[RSceneLogicDatas] TryGetBlocks，blocks溢出： 5, 7, 5, 1", {9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& [sceneId, width, height, valued, length, message, after] : cases) {
        std::vector<uint8_t> cells(static_cast<size_t>(length), 9);
        test::LogCapture log;
        EXPECT_EQ(RSceneLogicDatas::TryGetBlocks(sceneId, width, height, valued, cells), message == nullptr) << sceneId;
        if (message) {
            EXPECT_TRUE(log.Has(message)) << message;
        }
        EXPECT_EQ(cells, after) << sceneId;
    }
}

TEST(WalkGrids, LogADamagedPartAndKeepWhatWasRead) {
    const struct {
        const char* name;
        std::function<void(Bytes&, Bytes&)> damage;
        const char* message;
        /// Whether scene 1001, the last scene info, answers its cells afterwards.
        bool answers;
    } cases[] = {
        // One scene info more than the bytes hold: the three before it stay.
        {"scene count", [](Bytes& infos, Bytes&) { infos[0] = 4; }, "UnSerializeSceneInfos", true},
        {"infos cut short", [](Bytes& infos, Bytes&) { infos.resize(infos.size() - 1); }, "UnSerializeSceneInfos",
         false},
        {"record size below the fields", [](Bytes& infos, Bytes&) { infos[2] = 17; }, "UnSerializeSceneInfos", false},
        {"run count", [](Bytes&, Bytes& masks) { masks[4 + 3] = 0x7f; }, "UnSerializeMaskPools", false},
        // The second pool's runs are cut: the first pool, which scene 1001 uses, stays.
        {"second pool cut short", [](Bytes&, Bytes& masks) { masks.resize(masks.size() - 2); }, "UnSerializeMaskPools",
         true},
    };
    for (const auto& [name, damage, message, answers] : cases) {
        HandLaidGrids grids = TwoGrids();
        grids.damage = damage;
        test::LogCapture log;
        Read(grids);
        EXPECT_TRUE(log.Has("[RSceneLogicDatas] ReadDataInBuffer, 数据已损坏")) << name;
        EXPECT_TRUE(log.Has(message)) << name;
        uint8_t cells[5] = {};
        EXPECT_EQ(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells), answers) << name;
    }
    // A damaged table reads nothing, and leaves nothing of the read before.
    Read(TwoGrids());
    HandLaidGrids table = TwoGrids();
    Bytes bytes = table.Lay();
    bytes[0] = 0x7f;
    MemStream stream(bytes);
    test::LogCapture log;
    RSceneLogicDatas::ReadDataInBuffer(stream, 0, static_cast<int>(bytes.size()));
    EXPECT_TRUE(log.Has("数据已损坏"));
    EXPECT_EQ(RSceneLogicDatas::FindScene(1001), nullptr);
}

TEST(WalkGrids, KeepTheGridsHeldWhenATableHasNoParts) {
    RSceneLogicDatas::ClearForTest();
    Read(TwoGrids());
    const auto readTable = [](const Bytes& table) {
        MemStream stream(table);
        RSceneLogicDatas::ReadDataInBuffer(stream, 0, static_cast<int>(table.size()));
    };
    uint8_t cells[5] = {};
    {
        test::LogCapture log;
        readTable(pack::ByteWriter().Int(0).Take());
        EXPECT_TRUE(log.Has("[RSceneLogicDatas] ReadDataInBuffer, Error!, headCount数量不对，0"));
        EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells)) << "the grids already held stay";
    }
    // A table of scene infos alone replaces the masks as well: its scenes never read the old content's.
    pack::ByteWriter infos;
    infos.Short(1).UShort(18).Int(1001).Int(-1).Short(5).Short(1).Int(3).Short(0);
    const Bytes infoBytes = infos.Take();
    test::LogCapture log;
    readTable(pack::ByteWriter().Int(1).Int(0).Int(std::ssize(infoBytes)).Raw(infoBytes).Take());
    EXPECT_TRUE(log.Has("headCount数量不对，1"));
    ASSERT_NE(RSceneLogicDatas::FindScene(1001), nullptr);
    EXPECT_EQ(RSceneLogicDatas::FindScene(7), nullptr);
    EXPECT_FALSE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells));
}

TEST(WalkGrids, ReadOnlyNewContentAndLetTheLargestGridOnlyGrow) {
    RSceneLogicDatas::ClearForTest();
    const auto largest = [] {
        int id = 0, width = 0, height = 0, valued = 0;
        RSceneLogicDatas::GetMaxSizeSceneInfo(id, width, height, valued);
        return std::tuple(id, width, height, valued);
    };
    // A start that reads a table without scenes, then a restart on the same content: nothing is read again, not
    // even into the empty index.
    WebGLUpdateUrl::SetAssetVersion("walk grids 1");
    Read({});
    WebGLUpdateUrl::SetIsInitConfigRead(true);
    WebGLUpdateUrl::SetAssetVersion("walk grids 1");
    {
        test::LogCapture log;
        Read(TwoGrids());
        EXPECT_EQ(RSceneLogicDatas::FindScene(1001), nullptr);
        EXPECT_TRUE(log.GetLines().empty());
    }
    // New content replaces the scenes and their masks; the largest grid of an earlier read stays the largest.
    WebGLUpdateUrl::SetAssetVersion("walk grids 2");
    Read({.infos = {{2001, 120, 60, 7000, 0}}, .masks = {{{7200, 1}}}});
    WebGLUpdateUrl::SetAssetVersion("walk grids 3");
    Read(TwoGrids());
    EXPECT_EQ(RSceneLogicDatas::FindScene(2001), nullptr);
    ASSERT_NE(RSceneLogicDatas::FindScene(1001), nullptr);
    EXPECT_EQ(largest(), std::tuple(2001, 120, 60, 7000));
    uint8_t cells[5] = {};
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells)) << "the new masks answer the new scenes";
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    RSceneLogicDatas::ClearForTest();
}

}  // namespace
}  // namespace skiff
