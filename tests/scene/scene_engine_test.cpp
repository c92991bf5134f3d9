/*
 * Runs a whole game against a test server and checks how scenes are indexed, downloaded, switched,
 * lit and released. The fixture writes two small scenes and their assets. A test adds its own
 * files or server faults, boots the game, queues loads through Lua or calls the engine directly,
 * and steps frames until a condition holds. It then compares the callbacks' answers, the log, the
 * server's requests and the engine's state. Files and settings are written before the boot. Much
 * of the engine's state is static, so a test that changes a global switch or device figure puts it
 * back.
 */
#include <gmock/gmock.h>

#include "assets/load_packages.h"
#include "core/scheduling/frame_time.h"
#include "core/scheduling/scheduler.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/scene_profile.h"
#include "gameplay/world/minimap_camera.h"
#include "host/base/numeric.h"
#include "host/gfx/image.h"
#include "host/gfx/property_block.h"
#include "host/math/quaternion.h"
#include "host/render/light.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "host/scene/transform.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/batch/global_buffers.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/shims/transform.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/base_context.h"
#include "scene/index/logic_datas.h"
#include "scene/index/scene_datas.h"
#include "scene/index/scene_downloader.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_materials.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/server.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The tests read these numbers back, so a change here must be carried into them. Renderers 1 and 2
// have links and the other two have none, which separates nodes with host objects from nodes that
// may lack them. The lamp names the lighthouse as its parent, and the second rotate entry names no
// link, so it must turn nothing. The light colour 0.6, 0.7, 1 at intensity 0.5 should reach the
// shaders as 0.3, 0.35, 0.5.
constexpr std::string_view kHarbour = R"({
    "id": 1001,
    "environment": {"ambientMode": "Trilight", "ambientSkyColor": [0.2, 0.3, 0.5], "ambientEquatorColor": [0.1, 0.1, 0.2],
                    "ambientGroundColor": [0.05, 0.05, 0.05], "ambientIntensity": 1.2,
                    "fog": {"mode": "Linear", "color": [0.1, 0.15, 0.3], "start": 25, "end": 110},
                    "reflection": {"intensity": 0.7, "bounces": 2, "resolution": 64}},
    "lightmaps": [{"color": "scenes/lm/h0.png", "reduced": "scenes/lm/h0_lod.png",
                   "shadowMask": "scenes/lm/h0_mask.png", "reducedShadowMask": "scenes/lm/h0_mask_lod.png"},
                  {"color": "scenes/lm/h1.png", "reduced": "scenes/lm/h1_lod.png",
                   "shadowMask": "scenes/lm/h1_mask.png", "reducedShadowMask": "scenes/lm/h1_mask_lod.png"}],
    "renderers": [
        {"mesh": "scenes/mesh/harbour/high/quay.mesh", "lightmapIndex": 0, "tag": "Quay"},
        {"mesh": "scenes/mesh/harbour/high/quay.mesh", "lightmapIndex": 1, "link": "lighthouse"},
        {"mesh": "scenes/mesh/harbour/high/quay.mesh", "link": "lighthouse_lamp", "parent": "lighthouse", "tag": "Lamp"},
        {"mesh": "scenes/mesh/harbour/high/quay.mesh"}
    ],
    "lights": [{"type": "Directional", "rotation": [90, 0, 0], "color": [0.6, 0.7, 1], "intensity": 0.5}],
    "emptys": [{"link": "skiff_mooring", "position": [3, 0, 4]}],
    "cameras": [{"position": [0, 10, 0], "enabled": false}],
    "rotate": [{"link": "lighthouse_lamp", "speed": [0, 45, 0], "factor": 2}, {"speed": [0, 90, 0]}],
    "walkGrid": "scenes/harbour_walk.png"
})";

// Differs from the harbour in what a switch must change: flat ambient light, a fog that ends at 60
// instead of 110, and lightmaps without shadow masks. It has no walk grid. Its camera sits above x
// 100, z 200 with an orthographic size of 50, so a point 50 units from the centre lies half a map
// away, at 0.5 or -0.5.
constexpr std::string_view kIsle = R"({
    "id": 1002,
    "environment": {"ambientMode": "Flat", "ambientLight": [0.3, 0.3, 0.3],
                    "fog": {"mode": "Linear", "start": 10, "end": 60}},
    "lightmaps": [{"color": "scenes/lm/i0.png", "reduced": "scenes/lm/i0_lod.png"}],
    "renderers": [{"mesh": "scenes/mesh/isle/high/rock.mesh", "lightmapIndex": 0}],
    "lights": [{"type": "Directional", "rotation": [50, 30, 0], "color": [0.8, 0.9, 1]}],
    "emptys": [{"link": "isle_mooring", "position": [7, 0, 8]}],
    "cameras": [{"position": [100, 60, 200], "rotation": [90, 0, 0], "orthographic": true, "orthographicSize": 50,
                 "minimap": {"width": 512, "height": 512, "snapYaw": 0}}]
})";

constexpr std::string_view kMesh = R"({"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]})";

// The size matters more than the picture: tests tell a full lightmap from its reduced one by a
// width of 32 or 8.
std::string Png(int width, int height) {
    host::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Squares of eight pixels alternate. At x 8, y 0 the sum is 1, which is dark; at x 8,
            // y 8 it is 2, which is light. An image of 8 by 8 holds only the first square and is
            // plain white.
            const bool isLight = (x / 8 + y / 8) % 2 == 0;
            image.SetPixel(x, y, isLight ? Color32{255, 255, 255, 255} : Color32{40, 40, 40, 255});
        }
    }
    const Bytes png = host::EncodePng(image);
    // The length is passed along because PNG data contains zero bytes, at which a string built
    // from the pointer alone would end.
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

/// Lays out again a file of a section table (an int32 count, then entries that end with an int32 offset, counted from
/// the end of the table, and an int32 size), each section as `change` makes it from its entry's first int32 and bytes.
Bytes Relay(ByteSpan file, int entryBytes, const std::function<void(int first, Bytes&)>& change) {
    MemStream in(file);
    const int count = in.ReadInt();
    // Offsets in the table count from here. Two entries of 12 bytes, for example, put the first
    // section at byte 4 + 24 = 28.
    const int base = 4 + count * entryBytes;
    pack::ByteWriter table, sections;
    table.Int(count);
    for (int i = 0; i < count; ++i) {
        const int first = in.ReadInt();
        // With entries of 12 bytes this moves nothing, as offset and size follow at once. With
        // entries of 8 bytes it steps back 4, so the int32 just read is read again as the offset.
        // In such a table `first` is therefore the section's offset, and a `change` that tests it
        // for 0 picks the section at the start of the data.
        in.position += entryBytes - 12;
        const int offset = in.ReadInt(), size = in.ReadInt();
        // A copy of its own, so that `change` may grow or replace the section while the input
        // stays as it was for the entries still to come.
        Bytes bytes(file.begin() + base + offset, file.begin() + base + offset + size);
        change(first, bytes);
        if (entryBytes == 12) table.Int(first);
        // The entry is written before the section is appended, because the size of the data so far
        // is the new section's offset. Swapping the two would make each entry point past its own
        // bytes. Offsets are worked out afresh, so a section that grew pushes the later ones back.
        table.Int(sections.Size()).Int(std::ssize(bytes));
        sections.Raw(bytes);
    }
    return table.Raw(sections.View()).Take();
}

/// Lays out again a section of an int16 count, a uint16 record size and its records, with records `extra` bytes
/// longer; the last one still ends with its fields.
void Lengthen(Bytes& section, int extra) {
    MemStream in(section);
    const int count = in.ReadShort(), size = in.ReadUShort();
    pack::ByteWriter out;
    // Only the header tells a reader of the longer stride. Records of 18 bytes lengthened by 4 are
    // announced as 22, and the second then starts at byte 4 + 22 = 26 instead of 22. With a count
    // of zero the loop adds nothing and the section ends after these four bytes.
    out.Short(count).UShort(size + extra);
    for (int i = 0; i < count; ++i) {
        // The filler goes in front of every record but the first, which leaves none behind the
        // last. Being nonzero, it shows up as wrong values in a reader that steps by the length of
        // its fields rather than by the announced size.
        if (i > 0) out.Raw(Bytes(extra, 0xEE));
        const auto begin = section.begin() + 4 + i * size;
        // The last record is copied up to the end of the section, so bytes that follow the records
        // are kept as well.
        out.Raw({begin, i + 1 < count ? begin + size : section.end()});
    }
    // Replaced only now, since the loop still reads through iterators into the old bytes.
    section = out.Take();
}

// Does not boot the game itself: a test may first add files, settings, package filters or server
// faults that have to be there when the game starts. GoogleTest makes a new fixture for each test,
// so each has its own `game`.
class SceneEngine : public ::testing::Test {
protected:
    void SetUp() override {
        game.Write("scenes/harbour_main.scene.json", kHarbour).Write("scenes/isle_main.scene.json", kIsle);
        game.Write("assets/scenes/mesh/harbour/high/quay.mesh.json", kMesh);
        game.Write("assets/scenes/mesh/isle/high/rock.mesh.json", kMesh);
        // Every picture gets a full version of 32 pixels and a reduced one of 8. There is no mask
        // for `i0`, as the isle's lightmap lists none.
        for (const char* name : {"h0", "h1", "h0_mask", "h1_mask", "i0"}) {
            game.Write(Format("assets/scenes/lm/{0}.png", name), Png(32, 32));
            game.Write(Format("assets/scenes/lm/{0}_lod.png", name), Png(8, 8));
        }
        host::Image walk(5, 1);
        // Three white cells followed by two black ones. The index tests expect them back as 1, 1,
        // 1, 0, 0, with 3 as the number of cells that hold a value.
        for (int x = 0; x < 5; ++x) walk.SetPixel(x, 0, x < 3 ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 255});
        const Bytes png = host::EncodePng(walk);
        game.Write("scenes/harbour_walk.png", {reinterpret_cast<const char*>(png.data()), png.size()});
    }

    /// Queues a load from Lua and records its answer in `done[name]`.
    void Load(std::string_view name) {
        // Each completion appends to one Lua table, so the table records the order of the answers
        // as well as their values. A load that completes at once has its entry before this call
        // returns. The braces are doubled because the text passes through Format. A failed
        // assertion leaves only this helper, and the test goes on.
        ASSERT_EQ(game.Run(Format("RSceneLoads.LoadScene('{0}', function(ok) done = done or {{}}; "
                                  "table.insert(done, '{0}=' .. tostring(ok)) end)",
                                  name)),
                  "");
    }
    // Gives an empty string as long as no load has answered, because the table is made by the
    // first answer.
    std::string Done() { return game.Eval("table.concat(done or {}, ',')"); }

    /// Reads the scene index again with the entry of `name` alone: its name's and md5's string ids, the md5 taken
    /// from the request for its file, and a size left unknown.
    void ReadTheIndexAgainWith(std::string_view name) {
        // The file's name carries its md5, so the request log is the place to learn it. The file
        // must therefore have been asked for already, though it need not have arrived: a request
        // that the server still holds is enough.
        const std::string prefix = Format("scenes/map/{0}_", name);
        const std::vector<serve::LoggedRequest> requests = game.GetServer().GetRequests(prefix);
        ASSERT_FALSE(requests.empty());
        const std::string& target = requests[0].target;
        // Takes what lies between the prefix and the extension. A target that ends in
        // "scenes/map/isle_main_abc.txt" gives "abc".
        const size_t md5At = target.find(prefix) + prefix.size();
        const std::string md5 = target.substr(md5At, target.find(".txt") - md5At);
        // The index stores ids instead of text, so both strings must be in the pool already. The
        // search goes through it in order and gives -1 for a text that is not there, which the
        // assertions below catch before it gets into the index.
        const auto idOf = [](std::string_view text) {
            for (int id = 0; id < StringPool::GetCount(); ++id) {
                if (StringPool::GetString(id) == text) return id;
            }
            return -1;
        };
        // One int32 for the count, then a single entry of name id, md5 id and size: 16 bytes that
        // the index reads as its whole section. Scenes that are not named here are unknown to it
        // from then on.
        const int32_t section[] = {1, idOf(name), idOf(md5), 0};
        ASSERT_GE(section[1], 0);
        ASSERT_GE(section[2], 0) << md5;
        MemStream stream(ByteSpan(reinterpret_cast<const uint8_t*>(section), sizeof(section)));
        RSceneDatas::ReadDataInBuffer(stream, 0, sizeof(section));
    }

    RSingleScenes& Main() { return RSceneEngine::GetMainScenes(); }

    Game game;
};

// The scenes share a ring of two objects, and each switch takes the one not shown. The harbour
// goes into 1, the isle into 0, and the harbour into 1 again. The load of `nowhere_main` fails
// before its switch and takes no turn; if it did, the last harbour would end up in 0.
TEST_F(SceneEngine, LoadsOneAfterAnotherThroughTheRingOfTwo) {
    game.Boot();
    Load("harbour_main");
    Load("isle_main");
    Load("nowhere_main");
    Load("harbour_main");
    // The load that is already running counts as queued until it has answered, so all four are
    // here.
    EXPECT_EQ(RSceneLoads::GetQueueCount(), 4);
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true,isle_main=true,nowhere_main=false,harbour_main=true");
    EXPECT_EQ(Main().GetCurActiveSceneIndex(), 1) << "harbour in 1, isle in 0, harbour in 1 again";
    EXPECT_EQ(Main().GetRoot()->GetName(), "Main(harbour_main)");
    EXPECT_TRUE(RSceneEngine::IsEmptySceneCreated());
    EXPECT_FALSE(Main().GetScene(0).IsInitialized()) << "the isle went once the harbour had its base assets";

    // The shown scene completes at once, without a switch.
    Load("harbour_main");
    EXPECT_EQ(Done(), "harbour_main=true,isle_main=true,nowhere_main=false,harbour_main=true,harbour_main=true");
    EXPECT_EQ(Main().GetCurActiveSceneIndex(), 1);
}

// The message about starting a waiting load is expected once for two loads: the harbour starts
// directly as the queue is empty, and only the isle is taken from the waiting ones.
TEST_F(SceneEngine, WithItsDebugSwitchOnSaysWhenEachBaseAssetGroupAndLoadEnds) {
    game.Boot();
    RSceneEngine::isLog = true;
    Load("harbour_main");
    Load("isle_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // The switch is static and would go on logging in later tests of the same process.
    RSceneEngine::isLog = false;
    EXPECT_EQ(game.log.Count("[RSceneLoads] 启动加载下一个正在等待的场景："), 1);
    EXPECT_TRUE(game.log.Has("[RSceneLoads] 启动加载下一个正在等待的场景：isle_main,  1"));
    EXPECT_TRUE(game.log.Has("[Rscene] 开始加载场景基础资源， harbour_main, "));
    EXPECT_TRUE(game.log.Has("[Rscene] 加载场景基础资源完成， harbour_main，lightmap, True, "));
    EXPECT_TRUE(game.log.Has("[Rscene] 加载场景基础资源完成， harbour_main，sceneMesh, True, "));
    // A scene without a sky has nothing to fetch for it.
    EXPECT_TRUE(game.log.Has("[Rscene] 加载场景基础资源完成， harbour_main，skybox, True, "));
    EXPECT_TRUE(game.log.Has("[Rscene] 场景基础资源加完成 True"));
}

TEST_F(SceneEngine, TwoLoadsInAFrameDownloadOneAfterTheOther) {
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/map/harbour_main"});
    game.Boot();
    Load("harbour_main");
    Load("isle_main");
    // Waits until the server really holds the harbour's file. Without this the count of zero below
    // could merely mean that no download had begun yet.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    StepFrames(20);
    EXPECT_EQ(game.GetServer().CountRequests("scenes/map/isle_main"), 0) << "the isle waits for the harbour";
    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true,isle_main=true");
    EXPECT_EQ(game.GetServer().CountRequests("scenes/map/isle_main"), 1);
}

// An index read again while the isle's file is on its way no longer holds the isle, so its download succeeds but its
// switch finds no scene data: the load ends false and the queue goes on. The harbour's data went with the old index
// too; its downloader has finished, so the harbour's second load fetches the file again and completes as the scene
// already shown.
TEST_F(SceneEngine, ASwitchThatFailsEndsItsLoadFalseAndTheNextLoadStarts) {
    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // Added only once the harbour is shown, so that just the isle's file is held back. Both loads
    // are then queued, and the harbour's second one waits behind the isle's.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/map/isle_main"});
    Load("isle_main");
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    // Must happen while the isle's file is held. Any later and the isle would find its data and be
    // shown; any earlier, before its request, and the helper would know no md5 and the isle could
    // not be asked for.
    ReadTheIndexAgainWith("harbour_main");
    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true,isle_main=false,harbour_main=true");
    EXPECT_TRUE(game.log.Has("[RSceneLoads] BigBug!!!! 场景初始化失败, isle_main, null"));
    EXPECT_FALSE(game.log.Has("[RSceneLoads] BigBug!!!! 场景初始化失败, harbour_main"));
    RSceneDataRef data;
    EXPECT_TRUE(RSceneDatas::TryGetSceneData("harbour_main", data)) << "the new index keeps the file it fetched";
    EXPECT_EQ(Main().GetRoot()->GetName(), "Main(harbour_main)") << "the harbour stayed shown";
}

// The folder stands twice in the entry and both are taken out in a single pass, which leaves
// `isle_main`, the name under which the index knows the scene. One request shows that the entry
// led to one download.
TEST_F(SceneEngine, APackagesSceneEntryNamesItsSceneWithoutAnyOfItsMapPaths) {
    game.Write("game.json", R"({"packages": {"isles": ["scenes/map/scenes/map/isle_main"]}})");
    game.Boot();
    bool isDone = false;
    LoadPackages::LoadPackage(
        "isles", [&] { isDone = true; }, LoadPriority::WxSync);
    ASSERT_TRUE(game.Await([&] { return isDone; }));
    RSceneDataRef data;
    EXPECT_TRUE(RSceneDatas::TryGetSceneData("isle_main", data));
    EXPECT_EQ(game.GetServer().CountRequests("scenes/map/isle_main"), 1);
}

// A callback that stops the game drops the table, and the callbacks still due belong to the stopped run.
TEST_F(SceneEngine, APackagesCallbacksAfterOneThatStopsTheGameAreNotCalled) {
    game.Write("game.json", R"({"packages": {"isles": ["scenes/map/isle_main"]}})");
    game.Boot();
    std::vector<std::string> calls;
    LoadPackages::LoadPackage(
        "isles",
        [&] {
            calls.push_back("first");
            LoadPackages::OnGameStop();
        },
        LoadPriority::WxSync);
    LoadPackages::LoadPackage(
        "isles", [&] { calls.push_back("second"); }, LoadPriority::WxSync);
    // Makes sure that both callbacks are waiting for the same package when the first one stops the
    // game. Had the package completed at once, the second would have been called directly and the
    // test would prove nothing.
    ASSERT_TRUE(calls.empty()) << "the scene file is on its way";
    ASSERT_TRUE(game.Await([&] { return !calls.empty(); }));
    // Gives a callback that was merely postponed to a later frame the chance to show itself.
    StepFrames(2);
    EXPECT_THAT(calls, ElementsAre("first"));
    EXPECT_FALSE(LoadPackages::isInitialized);
}

// The list gives a path while the index goes by bare names, so the folder must be removed first.
// If it stayed, the log would say that there is no such scene and no request would be made.
TEST_F(SceneEngine, PreDownloadFetchesASceneFileThatItsListNamesByPath) {
    game.Write("game.json", R"({"preDownload": [{"entries": [{"name": "scenes/map/isle_main", "type": "RScene"}]}]})");
    game.Boot();
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnSetNowRole(1, 1, 0) GameRoot.Instance:PreDownloadGameScene(0, '')"), "");
    EXPECT_TRUE(game.Await([&] { return game.GetServer().CountRequests("scenes/map/isle_main") == 1; }));
    EXPECT_FALSE(game.log.Has("不存在该场景"));
}

// Removing "scenes/map/" from "scenes/scenes/map/map/isle_main" takes out the middle and joins the
// rest to "scenes/map/isle_main", which contains the folder again. As there is no second pass,
// that remainder is looked up as it stands, is not in the index and causes no request.
TEST_F(SceneEngine, PreDownloadTakesTheFolderOutOfAScenePathInOnePass) {
    game.Write("game.json",
               R"({"preDownload": [{"entries": [{"name": "scenes/scenes/map/map/isle_main", "type": "RScene"}]}]})");
    game.Boot();
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnSetNowRole(1, 1, 0) GameRoot.Instance:PreDownloadGameScene(0, '')"), "");
    EXPECT_TRUE(game.Await([&] { return game.log.Has("不存在该场景：scenes/map/isle_main"); }))
        << "what is left once the folder is taken out is not looked at again";
    EXPECT_EQ(game.GetServer().CountRequests("scenes/map/isle_main"), 0);
}

// A failed download must not be remembered as the scene's final state. Once the server answers
// properly, the same name loads, although nothing was restarted in between.
TEST_F(SceneEngine, FailsEveryWaiterOfASceneFileThatDoesNotComeAndFetchesItAgainNextTime) {
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "scenes/map/isle_main", .status = 404});
    game.Boot();
    Load("isle_main");
    std::vector<std::pair<std::string, bool>> stolen;
    // Joins the download that the load above has begun and gets the same answer from it, though it
    // never went through the load queue.
    RSceneDatas::StealDownload("isle_main",
                               [&](const std::string& name, bool isSucc) { stolen.emplace_back(name, isSucc); });
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "isle_main=false");
    EXPECT_THAT(stolen, ElementsAre(std::pair(std::string("isle_main"), false))) << "one download for both";
    EXPECT_TRUE(game.log.Has("[RSceneDownloader] DownloadSceneData，场景数据加载失败, 请确保Scene名字以_Main结尾, "));
    EXPECT_TRUE(game.log.Has("scenes/map/isle_main_"));
    EXPECT_TRUE(game.log.Has("[RSceneLoads] DownloadScene, 场景基础资源下载失败, isle_main, False"));
    // The empty host scene is made for a switch, and this load failed before it came to one.
    EXPECT_FALSE(RSceneEngine::IsEmptySceneCreated());

    game.GetServer().ClearFaults();
    Load("isle_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "isle_main=false,isle_main=true");
}

/// The profiler's scene visits follow the queue: a load is begun as it starts, and ended only once its scene is
/// entered, so a load whose download fails never counts as entered.
TEST_F(SceneEngine, TellsTheProfilerOfALoadsEndOnlyOnceItsSceneIsEntered) {
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "scenes/map/isle_main", .status = 404});
    game.Boot();
    WebGLProfiles::OpenProfile();
    auto& visits = WebGLProfiles::GetProfile<WebGLSceneProfile>();
    visits.Start();
    // Stays in the scene for more than a second and a half of frame time after the load, so that
    // the time of an entered scene differs clearly from the 0 that a failed load reports.
    const auto loadAndLinger = [&](std::string_view name) {
        Load(name);
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
        const float from = SRPTime::GetFrameTime();
        ASSERT_TRUE(game.Await([&] { return SRPTime::GetFrameTime() > from + 1.5f; }));
    };
    loadAndLinger("isle_main");
    game.GetServer().ClearFaults();
    loadAndLinger("harbour_main");
    loadAndLinger("isle_main");
    EXPECT_EQ(Done(), "isle_main=false,harbour_main=true,isle_main=true");
    const std::string report = visits.BuildReport();
    // The profiles are static, so they are shut here, after the report was built from them and
    // before the checks that may fail.
    WebGLProfiles::OnGameStop();
    // A visit's second figure is its time in the scene, which only an entered scene has.
    EXPECT_NE(report.find("isle_main,1,0,"), std::string::npos) << report;
    EXPECT_NE(report.find("harbour_main,1,"), std::string::npos) << report;
    EXPECT_EQ(report.find("harbour_main,1,0,"), std::string::npos) << report;
}

/// A switch completes true whatever became of its base assets: one that lacks them, or gets them only in a later
/// frame, says so once.
TEST_F(SceneEngine, CompletesASwitchWhoseBaseAssetsFailOrComeLateAndSaysSo) {
    // Its lightmap has a full picture but no reduced one. The switch begins with the reduced set,
    // so that group of base assets fails although each file the scene names exists.
    game.Write("scenes/bare_main.scene.json", R"({"id": 1003, "lightmaps": [{"color": "scenes/lm/i0.png"}],
        "renderers": [{"mesh": "scenes/mesh/bare/high/rock.mesh", "lightmapIndex": 0}]})");
    game.Write("assets/scenes/mesh/bare/high/rock.mesh.json", kMesh);
    // The lightmaps lie in a folder of their own. Bundles go by folder, and `scenes/lm` has
    // already been fetched for the first scene, so lightmaps from there would be at hand at once
    // instead of coming late.
    game.Write("scenes/late_main.scene.json", R"({"id": 1004,
        "lightmaps": [{"color": "scenes/late/l0.png", "reduced": "scenes/late/l0_lod.png"}],
        "renderers": [{"mesh": "scenes/mesh/late/high/rock.mesh", "lightmapIndex": 0}]})");
    game.Write("assets/scenes/mesh/late/high/rock.mesh.json", kMesh);
    game.Write("assets/scenes/late/l0.png", Png(32, 32)).Write("assets/scenes/late/l0_lod.png", Png(8, 8));
    game.Boot();

    // Its lightmaps lack their reduced set: the scene shows all the same.
    Load("bare_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "bare_main=true");
    EXPECT_EQ(Main().Shown().GetSceneName(), "bare_main");
    EXPECT_TRUE(game.log.Has("[SceneLightmap] 资源需要重新提取, 否则将影响渲染效果! bare_main"));
    EXPECT_EQ(game.log.Count("[RSingleScenes] EnterScene，基础资源加载失败，将导致渲染问题: bare_main"), 1);
    EXPECT_FALSE(game.log.Has("未能在一帧内完成切场景")) << "preloaded, it completed within its frame";

    // Entered without its download, the scene's lightmaps are fetched by the switch itself.
    RSceneDataRef late;
    // Fetches the scene's data alone, without the bundles that a scene downloader would bring. The
    // switch below therefore has its description but none of its base assets.
    RSceneDatas::DownloadSceneData("late_main", LoadPriority::WxSync,
                                   [&](bool, const RSceneDataRef& data) { late = data; });
    ASSERT_TRUE(game.Await([&] { return late != nullptr; }));
    std::vector<bool> entered;
    RSceneEngine::EnterScene("late_main", late, false, [&](bool isSucc) { entered.push_back(isSucc); });
    EXPECT_TRUE(entered.empty());
    ASSERT_TRUE(game.Await([&] { return !entered.empty(); }));
    EXPECT_THAT(entered, ElementsAre(true));
    EXPECT_EQ(Main().Shown().GetSceneName(), "late_main");
    EXPECT_EQ(
        game.log.Count("[RSingleScenes] EnterScene，BigBug!!! 未能在一帧内完成切场景可能导致问题，请检查: late_main"),
        1);
    EXPECT_FALSE(game.log.Has("基础资源加载失败，将导致渲染问题: late_main"));
}

// The expected counts follow a clock of 20 seconds. The first switch unloads and starts it; the
// next at once and the one after 15 seconds do not. After 6 more, 21 seconds have passed and the
// count goes to 2, and the switch right behind it leaves it there. The UI scenes have a holder
// with its own clock, which brings the 3.
TEST_F(SceneEngine, UnloadsUnusedHostAssetsOnTheFirstSwitchAndThenAtMostOnceAnInterval) {
    game.Boot();
    // Counts the host's unloads while it lives.
    struct Unloads {
        Unloads() {
            host::Scene::OnUnloadUnusedAssets().Add(this, [this] { ++count; });
        }
        // The event is static and outlives this local object. Were the handler left there, the
        // next unload would write to a counter that no longer exists.
        ~Unloads() { host::Scene::OnUnloadUnusedAssets().RemoveAll(this); }
        int count = 0;
    } unloads;
    ASSERT_EQ(game.Run("RSceneEngine.SetUnloadUnusedAssetsTime(20)"), "");
    for (const std::string_view name : {"harbour_main", "isle_main"}) {
        bool isDone = false;
        RSceneEngine::GetOrCreateSceneDownloader(name).DownloadScene(name, [&](bool) { isDone = true; });
        ASSERT_TRUE(game.Await([&] { return isDone; })) << name;
    }
    // Taken after both downloads, so that unloads during the boot or the preload are not counted
    // as those of a switch.
    const int before = unloads.count;
    // Preloaded, a switch completes within its frame; only the first load waits a frame for the empty scene.
    const auto enter = [&](std::string_view name) {
        Load(name);
        EXPECT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
        return unloads.count - before;
    };
    EXPECT_EQ(enter("harbour_main"), 1);
    EXPECT_EQ(enter("isle_main"), 1);
    StepSeconds(15);
    EXPECT_EQ(enter("harbour_main"), 1);
    StepSeconds(6);
    EXPECT_EQ(enter("isle_main"), 2);
    EXPECT_EQ(enter("harbour_main"), 2);
    ASSERT_EQ(game.Run("RSceneLoads.LoadUIScene('isle_main', function(ok) uiDone = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("uiDone"));
    EXPECT_EQ(unloads.count - before, 3) << "the holder of the UI scene unloads on its own first switch";
}

TEST_F(SceneEngine, AppliesItsEnvironmentLightmapsAndLight) {
    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    const host::SceneLighting& lighting = host::SceneLighting::Get();
    EXPECT_EQ(lighting.GetFog().mode, host::FogMode::Linear);
    EXPECT_EQ(lighting.GetFog().startDistance, 25);
    EXPECT_EQ(lighting.GetFog().endDistance, 110);
    EXPECT_EQ(lighting.GetAmbient().mode, host::AmbientMode::Trilight);
    // The probe's linear part is (0.5 - 0.05) * 0.5 = 0.225, times the ambient intensity of 1.2,
    // which gives 0.27.
    EXPECT_FLOAT_EQ(lighting.ambientProbe[1].z, (0.5f - 0.05f) * 0.5f * 1.2f) << "sky minus ground, halved";
    EXPECT_EQ(lighting.reflectionIntensity, 0.7f);
    EXPECT_EQ(lighting.reflectionBounces, 2);

    RScene& harbour = Main().Shown();
    RSceneLightmap& lightmap = harbour.GetLightmap();
    // Two lightmaps, each with a colour picture and a shadow mask, make four assets in the full
    // list and four in the reduced one.
    EXPECT_EQ(lightmap.GetLoadAssetList().size(), 4u);
    EXPECT_EQ(lightmap.GetLoadLodAssetList().size(), 4u);
    // Both conditions are needed: the load state also reports success after the reduced pass, and
    // only the flag tells that the full pictures have taken its place. The load itself completes
    // without waiting for them.
    ASSERT_TRUE(game.Await(
        [&] { return !lightmap.IsUseLod() && lightmap.GetLoadState() == RSceneLightmap::LoadState::LoadSucc; }));
    ASSERT_NE(lightmap.GetLightmapForBatchDraw(1), nullptr);
    EXPECT_EQ(lightmap.GetLightmapForBatchDraw(1)->GetWidth(), 32);
    EXPECT_EQ(lightmap.GetShadowMaskForBatchDraw(0)->GetWidth(), 32);
    // An index outside the list gives null at either end, so a renderer without a lightmap can ask
    // with -1.
    EXPECT_EQ(lightmap.GetLightmapForBatchDraw(-1), nullptr);
    EXPECT_EQ(lightmap.GetLightmapForBatchDraw(2), nullptr);
    ASSERT_EQ(lighting.lightmaps.size(), 2u);
    EXPECT_TRUE(lighting.lightmaps[1].shadowMask);

    // The light points straight down, in moonlight at half its intensity, for both renderers' shaders.
    ASSERT_NE(harbour.GetHeroLight(), nullptr);
    // An unset global comes back as four times -1, which matches none of the expected rows and so
    // fails the comparison instead of passing as zero.
    const auto global = [](std::string_view name) {
        const host::PropertyValue* value = host::ShaderGlobals::Get().Find(host::PropertyToId(name));
        return value ? value->vector : Vector4(-1, -1, -1, -1);
    };
    const auto expectNear = [](Vector4 actual, Vector4 expected, std::string_view what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", " << i;
    };
    // Each value is kept twice, as a shader global and as a row of the batch buffers, and both
    // must agree. The rotation of 90 degrees about x turns the light's forward straight down, yet
    // the row holds (0, 1, 0): it is the direction towards the light. The colour is already
    // multiplied by the intensity, as in 0.6 * 0.5 = 0.3.
    for (const auto& [name, row, expected] :
         {std::tuple("_LightData", RBatchGlobalBuffers::LightData, Vector4(0, 0, 1, 0)),
          std::tuple("_MainLightDirection", RBatchGlobalBuffers::MainLightDirection, Vector4(0, 1, 0, 0)),
          std::tuple("_MainLightColor", RBatchGlobalBuffers::MainLightColor, Vector4(0.3f, 0.35f, 0.5f, 0.5f))}) {
        expectNear(global(name), expected, name);
        expectNear(RBatchGlobalBuffers::GetRow(row), expected, name);
    }

    Load("isle_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(lighting.GetFog().endDistance, 60);
    EXPECT_EQ(lighting.GetAmbient().mode, host::AmbientMode::Flat);
    EXPECT_FLOAT_EQ(lighting.ambientProbe[0].x, 0.3f);
}

TEST_F(SceneEngine, LightmapsWaitForTheirReducedPassAndInstallOnlyWhileTheirSceneIsActive) {
    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    RSceneLightmap& shown = Main().Shown().GetLightmap();
    // Lets the shown scene finish its full pass first. If it finished later, it would install its
    // own lightmaps in the middle of the checks below.
    ASSERT_TRUE(
        game.Await([&] { return !shown.IsUseLod() && shown.GetLoadState() == RSceneLightmap::LoadState::LoadSucc; }));
    const RSceneData& harbour = *Main().Shown().GetSceneData();
    // Refers to the host's own list, so the checks below see each change that a lightmap object
    // makes to it.
    std::vector<host::Lightmap>& installed = host::SceneLighting::Get().lightmaps;
    // Compares the textures themselves, not their sizes: the shown scene and the copy below use
    // the same pictures, and only identity with the object's current texture tells whether it has
    // installed it.
    const auto isInstalled = [&](const RSceneLightmap& lightmap) {
        const RTexture2D* color = lightmap.GetLightmapForBatchDraw(0);
        return !installed.empty() && color && installed[0].color.Get() == color->GetHostTexture();
    };

    // The harbour's lightmaps, for a UI scene, which is not the active one.
    const auto behind = MakeRef<RSharedSceneData>();
    behind->sceneName = "behind";
    behind->isUIScene = true;
    behind->lightmapGuidStrIds = harbour.lightmapGuidStrIds;
    behind->lightmapGuidStrIdsLod = harbour.lightmapGuidStrIdsLod;
    behind->shadowMaskGuidStrIds = harbour.shadowMaskGuidStrIds;
    behind->shadowMaskGuidStrIdsLod = harbour.shadowMaskGuidStrIdsLod;
    // No scene owns this object, so nothing turns it from frame to frame. The waits below call
    // Update themselves; without that its loading would not move on.
    RSceneLightmap lightmap;
    lightmap.Initialize(behind, nullptr);
    bool isAnswered = false;
    // The full pass is refused before the reduced one has finished. The refusal is logged but not
    // answered, so a caller that waits for the callback would wait forever, and the state stays as
    // if nothing had been asked.
    lightmap.LoadLightmaps(false, [&](bool) { isAnswered = true; });
    EXPECT_TRUE(game.log.Has("[SceneLightmap] LoadLightmaps失败，清晰图必须在LOD加载完成后才能启动, behind"));
    EXPECT_FALSE(isAnswered);
    EXPECT_EQ(lightmap.GetLoadState(), RSceneLightmap::LoadState::None);

    std::optional<bool> reduced;
    lightmap.LoadLightmaps(true, [&](bool isSucc) { reduced = isSucc; });
    ASSERT_TRUE(game.Await([&] {
        lightmap.Update();
        return reduced.has_value();
    }));
    EXPECT_EQ(reduced, true);
    ASSERT_NE(lightmap.GetLightmapForBatchDraw(0), nullptr);
    EXPECT_EQ(lightmap.GetLightmapForBatchDraw(0)->GetWidth(), 8);
    EXPECT_FALSE(isInstalled(lightmap)) << "an inactive scene leaves the host's lightmaps alone";
    lightmap.SetActive(true);
    EXPECT_TRUE(isInstalled(lightmap));
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[1].shadowMask.Get(), lightmap.GetShadowMaskForBatchDraw(1)->GetHostTexture());
    lightmap.Release();

    // A scene baked without its reduced set fails that pass at once, and can still have the full one.
    const auto unreduced = MakeRef<RSharedSceneData>();
    unreduced->sceneName = "unreduced";
    unreduced->lightmapGuidStrIds = harbour.lightmapGuidStrIds;
    RSceneLightmap full;
    full.Initialize(unreduced, nullptr);
    reduced.reset();
    // The answer is there when the call returns, without a frame in between, as there is nothing
    // to fetch. This failed pass still opens the way for the full one, which is what separates it
    // from a reduced pass that was never run.
    full.LoadLightmaps(true, [&](bool isSucc) { reduced = isSucc; });
    EXPECT_EQ(reduced, false);
    EXPECT_TRUE(game.log.Has("[SceneLightmap] 资源需要重新提取, 否则将影响渲染效果! unreduced"));
    EXPECT_EQ(full.GetLightmapForBatchDraw(0), nullptr) << "nothing is applied";
    std::optional<bool> whole;
    full.LoadLightmaps(false, [&](bool isSucc) { whole = isSucc; });
    ASSERT_TRUE(game.Await([&] {
        full.Update();
        return whole.has_value();
    }));
    EXPECT_EQ(whole, true);
    ASSERT_NE(full.GetLightmapForBatchDraw(1), nullptr);
    EXPECT_EQ(full.GetLightmapForBatchDraw(1)->GetWidth(), 32);
    EXPECT_EQ(full.GetShadowMaskForBatchDraw(1), nullptr);
    full.Release();
    // The two objects above have come and gone, so the shown scene is made active again to put its
    // own lightmaps back into the host.
    shown.SetActive(true);
    EXPECT_TRUE(isInstalled(shown));
}

TEST_F(SceneEngine, SwitchesTheEnvironmentBetweenTheMainAndTheUIScene) {
    game.Boot();
    Load("harbour_main");
    ASSERT_EQ(game.Run("RSceneLoads.LoadUIScene('isle_main', function(ok) uiDone = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("uiDone"));
    const host::SceneLighting& lighting = host::SceneLighting::Get();
    EXPECT_EQ(lighting.GetFog().endDistance, 110) << "a UI scene starts inactive";
    RScene& ui = RSceneEngine::GetUIScenes().Shown();
    // The hero light is how these checks tell which scene is active: after every switch exactly
    // one of the two scenes has its light on.
    EXPECT_FALSE(ui.GetHeroLight()->GetEnabled());

    // Links and focus of the UI scene are its own: the main scene neither answers for them nor follows them.
    EXPECT_EQ(game.Eval("RSceneEngine.GetUISceneLinkTransform('isle_mooring').position.z"), "8");
    EXPECT_EQ(game.Eval("RSceneEngine.GetLinkTransform('isle_mooring', true).position.x"), "7");
    EXPECT_EQ(game.Eval("RSceneEngine.GetLinkTransform('isle_mooring')"), "nil");
    EXPECT_EQ(game.Eval("RSceneEngine.GetUISceneLinkTransform('skiff_mooring')"), "nil");
    ASSERT_EQ(game.Run("RSceneEngine.SetUISceneFocusTransform(RSceneEngine.GetUISceneLinkTransform('isle_mooring'))"),
              "");
    ASSERT_NE(RSceneEngine::GetUIScenes().GetFocusTransform(), nullptr);
    EXPECT_EQ(RSceneEngine::GetUIScenes().GetFocusTransform()->GetPosition(), Vector3(7, 0, 8));
    EXPECT_EQ(RSceneEngine::GetFocusTransform(), nullptr) << "the main scene keeps its own focus";
    ASSERT_EQ(game.Run("RSceneEngine.SetUISceneFocusTransform(nil)"), "");
    EXPECT_EQ(RSceneEngine::GetUIScenes().GetFocusTransform(), nullptr);

    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(true)"), "");
    EXPECT_EQ(lighting.GetFog().endDistance, 60);
    EXPECT_TRUE(ui.GetHeroLight()->GetEnabled());
    EXPECT_FALSE(Main().Shown().GetHeroLight()->GetEnabled());
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(false)"), "");
    EXPECT_EQ(lighting.GetFog().endDistance, 110);

    // A main scene entered while the UI scene is the active one starts inactive, and comes on with the switch back.
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(true)"), "");
    Load("isle_main");
    // Waits for this load's own answer in the list, where the harbour's is recorded already.
    ASSERT_TRUE(game.Await([&] { return Done().find("isle_main=true") != std::string::npos; }));
    EXPECT_FALSE(Main().Shown().GetHeroLight()->GetEnabled());
    EXPECT_TRUE(ui.GetHeroLight()->GetEnabled());
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(false)"), "");
    EXPECT_TRUE(Main().Shown().GetHeroLight()->GetEnabled());

    // A UI scene loads again after its release.
    ASSERT_EQ(game.Run("RSceneEngine.ReleaseUIScene(); uiDone = nil; "
                       "RSceneLoads.LoadUIScene('isle_main', function(ok) uiDone = ok end)"),
              "");
    ASSERT_TRUE(game.AwaitLua("uiDone"));
    EXPECT_TRUE(RSceneEngine::GetUIScenes().Shown().IsInitialized());

    // The facade's own LoadUIScene queues nothing and never answers: UI scenes load through the queue.
    ASSERT_EQ(game.Run("RSceneEngine.LoadUIScene('harbour_main', function(ok) facadeDone = true end)"), "");
    EXPECT_EQ(RSceneLoads::GetQueueCount(), 0);
    StepFrames(5);
    EXPECT_EQ(game.Eval("facadeDone"), "nil");
    EXPECT_EQ(game.Run("RSceneEngine.LoadUIScene('harbour_main')"), "") << "nor does it ask for a completion";
    // The UI scene still holds the isle, so the call did not touch what is shown either.
    EXPECT_EQ(RSceneEngine::GetUIScenes().Shown().GetSceneData()->sceneName, "isle_main");
}

TEST_F(SceneEngine, BuildsNodesAndLinksThatLuaReaches) {
    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // The tree belongs to the scene object now shown, so the nodes taken from it here stay valid
    // only as long as no other scene is loaded.
    RSceneNodeTree& tree = Main().Shown().GetNodeTree();
    ASSERT_EQ(tree.GetRendererNodes().size(), 4u);
    EXPECT_EQ(tree.GetRendererNodes()[0]->GetGameObject().GetName(), "renderer_0");
    EXPECT_EQ(tree.GetRendererNodes()[2]->GetTransform().GetHostTransformParent(), Main().GetRoot()->GetHostTransform())
        << "every node hangs straight under the root";
    EXPECT_TRUE(tree.GetRendererNodes()[1]->HasHostObject()) << "a linked renderer";
    std::vector<std::string> tags;
    for (const auto& node : tree.GetRendererNodes()) tags.push_back(node->GetGameObject().GetTag());
    EXPECT_THAT(tags, ElementsAre("Quay", "Untagged", "Lamp", "Untagged")) << "with and without host objects";

    EXPECT_EQ(game.Eval("RSceneEngine.GetLinkTransform('nowhere')"), "nil");
    EXPECT_EQ(game.Eval("RSceneEngine.GetLinkTransform('skiff_mooring').position.z"), "4");
    ASSERT_EQ(game.Run("lamp = RSceneEngine.GetLinkTransform('lighthouse_lamp')"), "");
    const float before = Main().Shown().GetLinkTransform("lighthouse_lamp")->GetRotation().GetEulerAngles().y;
    const Quaternion unlinked = tree.GetRendererNodes()[0]->GetTransform().GetRotation();
    StepSeconds(1);
    const float after = Main().Shown().GetLinkTransform("lighthouse_lamp")->GetRotation().GetEulerAngles().y;
    // Adding 360 and taking the remainder keeps the difference right when the angle passes a full
    // turn: from 300 to 30 gives -270 + 360 = 90, and from 10 to 100 gives 450, which is 90 as
    // well. The tolerance allows for frames that do not end exactly on the second.
    EXPECT_NEAR(TruncatedRemainder(after - before + 360, 360.0f), 90, 3) << "45 degrees a second, times 2";
    EXPECT_EQ(tree.GetRendererNodes()[0]->GetTransform().GetRotation(), unlinked)
        << "a rotation without a link turns no object that lacks one";
    EXPECT_EQ(tree.GetLinkNode(-1), nullptr);

    // The lamp follows although both objects hang directly under the root in the host. The parent
    // named in the scene's data is a relation of its own, and switching a link off has to follow
    // it instead of the host's hierarchy.
    ASSERT_EQ(game.Run("RSceneEngine.SetLinkTransformActive('lighthouse', false)"), "");
    EXPECT_FALSE(tree.GetRendererNodes()[1]->isNodeActive);
    EXPECT_FALSE(tree.GetRendererNodes()[2]->isNodeActive) << "the lamp hangs under the lighthouse";
    EXPECT_TRUE(tree.GetRendererNodes()[0]->isNodeActive);

    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(lamp)"), "");
    EXPECT_NE(RSceneEngine::GetFocusTransform(), nullptr);
    // The quotient is not a number in Lua. Only the call's acceptance is checked: no error may
    // come back to the script.
    ASSERT_EQ(game.Run("RSceneEngine.SetCullingDistanceFactor(0/0)"), "");
    EXPECT_EQ(RSceneEngine::TransformWorldToMinimapUV(1, 2, 3), Vector2()) << "no minimap camera";

    // No arguments, a number in place of the callback, and no callback at all: each must come back
    // as an error to Lua and not as a load that could never answer.
    for (const char* bad :
         {"RSceneLoads.LoadScene()", "RSceneLoads.LoadScene('isle_main', 5)", "RSceneLoads.LoadScene('isle_main')"}) {
        EXPECT_NE(game.Run(bad), "") << bad;
    }
}

TEST_F(SceneEngine, MapsThroughTheMinimapCameraOfTheShownSceneOnly) {
    game.Boot();
    Load("isle_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(game.Eval("tostring(RSceneEngine.GetMinimapCamera() == MinimapCamera.Instance)"), "true");
    EXPECT_NE(game.Eval("MinimapCamera.Instance"), "nil");
    // Eval gives text, so the vector's parts are joined inside Lua. The small function around them
    // makes sure that the call under test runs once, not once for each part.
    const auto uv = [&](std::string_view call) {
        return game.Eval(Format("(function(v) return v.x .. ',' .. v.y end)({0})", call));
    };
    const auto world = [&](std::string_view call) {
        return game.Eval(Format("(function(v) return v.x .. ',' .. v.y .. ',' .. v.z end)({0})", call));
    };
    EXPECT_EQ(uv("RSceneEngine.TransformWorldToMinimapUV(100, 0, 200)"), "0,0");
    // The camera shows 100 units across, twice its size of 50, with zero at its centre: (50 - 100)
    // / 100 = -0.5, and the same for z with 150 - 200. The height has no part in it, so the way
    // back gives 0 for y.
    EXPECT_EQ(uv("RSceneEngine.TransformWorldToMinimapUV(50, 0, 150)"), "-0.5,-0.5");
    EXPECT_EQ(world("RSceneEngine.TransformMinimapUVToWorld(-0.5, -0.5)"), "50,0,150");
    EXPECT_EQ(uv("MinimapCamera.Instance:TransformWorldToUV(Vector3.New(50, 0, 150))"), "-0.5,-0.5");
    EXPECT_EQ(world("MinimapCamera.Instance:TransformUVToWorld(Vector2.New(0, 0))"), "100,0,200");
    auto* minimap = static_cast<Vantrel::MinimapCamera*>(RSceneEngine::GetMinimapCamera());
    ASSERT_NE(minimap->GetMapCamera(), nullptr);
    EXPECT_FALSE(minimap->GetMapCamera()->GetEnabled()) << "the map camera renders only when asked";

    // The harbour's camera is not a minimap camera: no conversion, and a pooled node it takes loses its minimap.
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(game.Eval("tostring(RSceneEngine.GetMinimapCamera())"), "nil");
    EXPECT_EQ(uv("RSceneEngine.TransformWorldToMinimapUV(50, 0, 150)"), "0,0");
    Load("isle_main");
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // The isle's visits have put a minimap on a camera node that goes back to a shared pool. The
    // harbour may be given that very node, and it must not answer as a minimap there.
    for (const auto& camera : Main().Shown().GetNodeTree().GetCameraNodes()) {
        EXPECT_EQ(camera->GetGameObject().GetHostGameObject()->GetComponent<Vantrel::MinimapCamera>(), nullptr);
    }
    Load("isle_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(uv("RSceneEngine.TransformWorldToMinimapUV(100, 0, 200)"), "0,0") << "back on the isle";
    EXPECT_EQ(game.Eval("tostring(RSceneEngine.GetMinimapCamera() == MinimapCamera.Instance)"), "true");
}

TEST_F(SceneEngine, IndexesScenesAndWalkGrids) {
    // The largest grid only grows within a process: start as a fresh one would.
    RSceneLogicDatas::ClearForTest();
    game.Boot();
    EXPECT_EQ(RSceneDatas::GetSceneCount(), 2);
    // Two cells more than the grid needs, filled with a value that no cell takes. They must still
    // hold 9 afterwards, which shows that the call writes only width times height cells.
    uint8_t cells[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells));
    EXPECT_THAT(cells, ElementsAre(1, 1, 1, 0, 0, 9, 9));
    // The isle names no walk grid, so there is nothing to give out for its id.
    EXPECT_FALSE(RSceneLogicDatas::TryGetBlocks(1002, 5, 1, 3, cells));
    int id = 0, width = 0, height = 0, valued = 0;
    RSceneLogicDatas::GetMaxSizeSceneInfo(id, width, height, valued);
    EXPECT_EQ(std::tuple(id, width, height, valued), std::tuple(1001, 5, 1, 3));
}

// The point is that readers step by the record size stored in the file and not by the fields they
// know. If one did not, each record after the first would start three or four bytes too early, and
// the tags, links and light checked below would come out wrong.
TEST_F(SceneEngine, TakesRecordsAndSceneInfosLongerThanTheirFields) {
    // The filter changes the pieces while the package is being made, so it has to be set before
    // the boot reads them.
    game.Generate([](pack::Package& package) {
        package.filter = [](std::string_view piece, Bytes& bytes) {
            if (piece.starts_with("file/scenes/map/harbour_main")) {
                // Renderers, effects, cameras, lights, probes and rotating objects: three bytes more a record.
                bytes = Relay(bytes, 12, [](int type, Bytes& section) {
                    if ((type >= 6 && type <= 10) || type == 15) Lengthen(section, 3);
                });
            } else if (piece == Format("section/{0}", ToUnderlying(pack::Section::RSceneLogicDatas))) {
                // Scene infos of 22 bytes, of which 18 are read.
                bytes = Relay(bytes, 8, [](int part, Bytes& section) {
                    if (part == 0) Lengthen(section, 4);
                });
            }
        };
    });
    game.Boot();
    uint8_t cells[5] = {};
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells));
    EXPECT_THAT(cells, ElementsAre(1, 1, 1, 0, 0));
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true");
    EXPECT_FALSE(game.log.Has("RSceneData")) << game.log.GetLines().back();

    RSceneNodeTree& tree = Main().Shown().GetNodeTree();
    std::vector<std::string> tags;
    for (const auto& node : tree.GetRendererNodes()) tags.push_back(node->GetGameObject().GetTag());
    EXPECT_THAT(tags, ElementsAre("Quay", "Untagged", "Lamp", "Untagged"));
    EXPECT_TRUE(tree.GetRendererNodes()[1]->HasHostObject()) << "a linked renderer";
    ASSERT_NE(Main().Shown().GetHeroLight(), nullptr);
    // A light that points down has a direction of 1 in y towards it. The rotation comes from the
    // light's record, so a shifted read would show here.
    EXPECT_NEAR(MainLightDirection(Main().Shown().GetHeroLight()->GetTransform()->GetLocalToWorldMatrix()).y, 1, 1e-5f)
        << "the light points straight down";
    const auto lampTurn = [&] {
        return Main().Shown().GetLinkTransform("lighthouse_lamp")->GetRotation().GetEulerAngles().y;
    };
    const float before = lampTurn();
    StepSeconds(1);
    EXPECT_NEAR(TruncatedRemainder(lampTurn() - before + 360, 360.0f), 90, 3) << "45 degrees a second, times 2";
}

TEST_F(SceneEngine, StartsWithTheWalkGridsReadBeforeADamagedPart) {
    game.Generate([](pack::Package& package) {
        package.filter = [](std::string_view piece, Bytes& bytes) {
            if (piece != Format("section/{0}", ToUnderlying(pack::Section::RSceneLogicDatas))) return;
            // One scene info more than there are.
            bytes = Relay(bytes, 8, [](int part, Bytes& section) { section[0] += part == 0 ? 1 : 0; });
        };
    });
    game.Boot();
    EXPECT_TRUE(game.log.Has("[RSceneLogicDatas] ReadDataInBuffer, 数据已损坏"));
    uint8_t cells[5] = {};
    EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells));
    EXPECT_THAT(cells, ElementsAre(1, 1, 1, 0, 0));
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true");
}

TEST_F(SceneEngine, ReadingTheIndexAgainDropsTheSceneDataItHeld) {
    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // This reference also keeps the old data alive. If it were freed, the new data could be given
    // the same address, and the comparison that tells them apart could fail by chance.
    RSceneDataRef before;
    ASSERT_TRUE(RSceneDatas::TryGetSceneData("harbour_main", before));

    ReadTheIndexAgainWith("harbour_main");
    EXPECT_EQ(RSceneDatas::GetSceneCount(), 1);
    RSceneDataRef held;
    EXPECT_FALSE(RSceneDatas::TryGetSceneData("harbour_main", held));

    RSceneDataRef after;
    RSceneDatas::DownloadSceneData("harbour_main", LoadPriority::WxSync,
                                   [&](bool, const RSceneDataRef& data) { after = data; });
    ASSERT_TRUE(game.Await([&] { return after != nullptr; }));
    EXPECT_NE(after, before) << "read from its file once more";
    EXPECT_EQ(after->sceneName, "harbour_main");
    ASSERT_TRUE(RSceneDatas::TryGetSceneData("harbour_main", held));
    EXPECT_EQ(held, after);

    // Read already, or unknown since the index was read again: either is answered before the call returns.
    std::vector<std::pair<bool, RSceneDataRef>> answers;
    for (const char* name : {"harbour_main", "isle_main"}) {
        RSceneDatas::DownloadSceneData(name, LoadPriority::WxSync, [&](bool isSucc, const RSceneDataRef& data) {
            answers.emplace_back(isSucc, data);
        });
    }
    // One wait fewer than usual: no frame is stepped, because both answers must be there already.
    // The first gives the very object read before, the second gives false with empty data.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].first && answers[0].second == after);
    EXPECT_TRUE(!answers[1].first && !answers[1].second);
    EXPECT_TRUE(game.log.Has("[RSceneDownloader] DownloadSceneData，不存在该场景：isle_main"));
}

TEST_F(SceneEngine, AFileAskedForUnderAnEarlierIndexAnswersItsWaitersButIsNotKept) {
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/map/isle_main"});
    game.Boot();
    std::vector<std::pair<bool, RSceneDataRef>> answers;
    // Asked twice, once under each index. The first answer shows that a waiter is served even if
    // the entry it asked under is gone, the second that the scene can be fetched anew.
    const auto ask = [&] {
        RSceneDatas::DownloadSceneData("isle_main", LoadPriority::WxSync, [&](bool isSucc, const RSceneDataRef& data) {
            answers.emplace_back(isSucc, data);
        });
    };
    ask();
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    ReadTheIndexAgainWith("isle_main");
    // With the hold taken away the waiting answer is let through, and the second request below is
    // not held either.
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return !answers.empty(); }));
    EXPECT_TRUE(answers[0].first && answers[0].second);
    RSceneDataRef held;
    // The data given to the waiter was not stored. It belongs to an index that has been replaced,
    // and keeping it would let the new entry answer with a file it never asked for.
    EXPECT_FALSE(RSceneDatas::TryGetSceneData("isle_main", held)) << "its entry was read again";

    ask();
    ASSERT_TRUE(game.Await([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].first && answers[1].second);
    EXPECT_NE(answers[1].second, answers[0].second) << "read from its file once more";
    ASSERT_TRUE(RSceneDatas::TryGetSceneData("isle_main", held));
    EXPECT_EQ(held, answers[1].second);
}

TEST_F(SceneEngine, ASceneFileThatArrivesAfterTheGameStoppedIsThrownAway) {
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/map/isle_main"});
    game.Boot();
    int calls = 0;
    for (int i = 0; i < 2; ++i)
        RSceneDatas::DownloadSceneData("isle_main", LoadPriority::WxSync, [&](bool, const RSceneDataRef&) { ++calls; });
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    EXPECT_EQ(game.GetServer().CountRequests("scenes/map/isle_main"), 1) << "one download for both";

    // The stop forgets the waiters and the running download, while the answer is still with the
    // server. Its late arrival must therefore find nobody to call and store nothing.
    RSceneDatas::OnGameStop();
    EXPECT_FALSE(RSceneDatas::IsDownloading("isle_main"));
    game.GetServer().ReleaseHeld();
    // A second for the released file to arrive. The new start comes only after that, so whatever
    // the late answer left behind would be seen by the lookup below.
    StepSeconds(1);
    RSceneDatas::Initialize();
    RSceneDataRef data;
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(RSceneDatas::TryGetSceneData("isle_main", data));
}

/// A device with less memory gives unused host assets back sooner, and inside the network, or low on memory, it keeps
/// only five scene downloaders.
TEST_F(SceneEngine, TakesItsUnloadIntervalAndDownloaderLimitFromTheDevicesMemory) {
    game.Boot();
    struct Case {
        MemoryCapacity capacity;
        bool isInsideNetWork;
        int unloadSeconds;
        int downloaders;
    };
    // Both figures are static and shared by the whole process, so they are saved here and put back
    // after the last case.
    const MemoryCapacity capacity = WebGLMemory::memoryCapacity;
    const bool isInsideNetWork = SystemInfos::s_isInsideNetWork;
    // Each case changes one thing that matters: the capacity sets the interval, and the limit is 5
    // for the two smallest capacities or inside the network, otherwise 99999. The last case
    // repeats an earlier one after a limit of 5, to show that the limit goes up again.
    for (const Case& each :
         {Case{MemoryCapacity::Lowest, false, 5, 5}, Case{MemoryCapacity::Low, false, 300, 5},
          Case{MemoryCapacity::Normal, false, 600, 99999}, Case{MemoryCapacity::Big, false, 900, 99999},
          Case{MemoryCapacity::Big, true, 900, 5}, Case{MemoryCapacity::Normal, false, 600, 99999}}) {
        // The engine works both values out in Initialize, so it is stopped and started around the
        // change. Changing the figures alone would leave the old results.
        RSceneEngine::OnGameStop();
        WebGLMemory::memoryCapacity = each.capacity;
        SystemInfos::s_isInsideNetWork = each.isInsideNetWork;
        RSceneEngine::Initialize();
        EXPECT_EQ(RSceneEngine::GetUnloadUnusedAssetsTime(), each.unloadSeconds) << ToUnderlying(each.capacity);
        EXPECT_EQ(RSceneEngine::GetMaxCacheSceneDownloaderCount(), each.downloaders)
            << ToUnderlying(each.capacity) << " " << each.isInsideNetWork;
    }
    WebGLMemory::memoryCapacity = capacity;
    SystemInfos::s_isInsideNetWork = isInsideNetWork;
}

TEST_F(SceneEngine, KeepsBundleReferencesPerDownloaderAndEvictsTheLeastRecentlyUsedIdleOne) {
    game.Boot();
    // A small device: five downloaders, and host unloads at most every five seconds.
    RSceneEngine::OnGameStop();
    // The capacity is lowered only while the engine starts, which is when it is read. Putting it
    // back at once keeps the rest of the game on its usual memory settings.
    const MemoryCapacity capacity = std::exchange(WebGLMemory::memoryCapacity, MemoryCapacity::Lowest);
    RSceneEngine::Initialize();
    WebGLMemory::memoryCapacity = capacity;
    EXPECT_EQ(RSceneEngine::GetMaxCacheSceneDownloaderCount(), 5);
    EXPECT_EQ(RSceneEngine::GetUnloadUnusedAssetsTime(), 5);

    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // Held here, since the cache lets go of it.
    const Ref<RSceneDownloader> held(&RSceneEngine::GetOrCreateSceneDownloader("harbour_main"));
    RSceneDownloader& harbour = *held;
    EXPECT_EQ(harbour.GetLoadState(), RSceneDownloader::LoadState::LoadSucc);
    EXPECT_THAT(harbour.GetAbNameSet(), Contains("scenes/lm"));
    EXPECT_THAT(harbour.GetAbNameSet(), Contains("scenes/mesh/harbour/high")) << "even without such a bundle";
    EXPECT_THAT(harbour.GetCachedBundles(), UnorderedElementsAre("scenes/lm", "scenes/mesh/harbour/high"));

    // Four more names fill the cache to its limit of five and make the harbour the one that was
    // used longest ago.
    for (int i = 0; i < 4; ++i) RSceneEngine::GetOrCreateSceneDownloader(Format("other{0}_main", i));
    EXPECT_EQ(RSceneEngine::GetSceneDownloaderCount(), 5);
    // Asking again for the least recently used finds it, and evicts nothing.
    EXPECT_EQ(&RSceneEngine::GetOrCreateSceneDownloader("harbour_main"), &harbour);
    EXPECT_EQ(harbour.GetCachedBundles().size(), 2u);
    // The sixth name needs room. The harbour was asked for just now, so `other0_main` is the
    // oldest and goes; the count stays at five.
    RSceneEngine::GetOrCreateSceneDownloader("one_more_main");
    EXPECT_EQ(RSceneEngine::GetSceneDownloaderCount(), 5);
    EXPECT_EQ(&RSceneEngine::GetOrCreateSceneDownloader("harbour_main"), &harbour) << "other0 went instead";
    // The first four names are in the cache already, and asking for them only makes them newer
    // than the harbour. The fifth is new, and now the harbour is the oldest and is evicted. The
    // order matters: a name left out here would be evicted in its place.
    for (const char* name : {"one_more_main", "other1_main", "other2_main", "other3_main", "last_main"}) {
        RSceneEngine::GetOrCreateSceneDownloader(name);
    }
    EXPECT_TRUE(harbour.GetCachedBundles().empty()) << "the sixth scene released the harbour's references";
    EXPECT_EQ(harbour.GetLoadState(), RSceneDownloader::LoadState::LoadSucc) << "its state stays";
}

TEST_F(SceneEngine, ADownloaderAnswersItsWaitersTogetherThenAtOnceAndKeepsItsStateAfterRelease) {
    game.Boot();
    const Ref<RSceneDownloader> downloader(&RSceneEngine::GetOrCreateSceneDownloader("harbour_main"));
    std::vector<std::string> answers;
    downloader->DownloadScene("harbour_main", [&](bool isSucc) { answers.push_back(Format("first={0}", isSucc)); });
    downloader->DownloadScene("harbour_main", [&](bool isSucc) { answers.push_back(Format("second={0}", isSucc)); });
    // The second call joined the first one's round. It neither failed for being early nor began
    // another download.
    EXPECT_TRUE(downloader->IsLoading());
    ASSERT_TRUE(game.Await([&] { return answers.size() == 2; }));
    EXPECT_THAT(answers, ElementsAre("first=True", "second=True"));
    // One round of requests: each bundle answered, and held, once.
    EXPECT_THAT(downloader->GetCachedBundles(), UnorderedElementsAre("scenes/lm", "scenes/mesh/harbour/high"));

    bool isAnswered = false;
    downloader->DownloadScene("harbour_main", [&](bool isSucc) { isAnswered = isSucc; });
    EXPECT_TRUE(isAnswered) << "a finished download answers before it returns";

    // Gives back the bundle references but leaves the result and the name. A released downloader
    // therefore still calls itself downloaded while it holds no bundle.
    downloader->Release();
    EXPECT_TRUE(downloader->GetCachedBundles().empty());
    EXPECT_EQ(downloader->GetLoadState(), RSceneDownloader::LoadState::LoadSucc);
    EXPECT_TRUE(downloader->IsDownloaded());
    EXPECT_EQ(downloader->GetSceneName(), "harbour_main");
}

TEST_F(SceneEngine, ADownloaderWhoseSceneDataFailsAnswersFalseAndStartsOverWhenAskedAgain) {
    constexpr std::string_view kNoScene = "不存在该场景：nowhere_main";
    game.Boot();
    const Ref<RSceneDownloader> downloader(&RSceneEngine::GetOrCreateSceneDownloader("nowhere_main"));
    std::vector<bool> answers;
    downloader->DownloadScene("nowhere_main", [&](bool isSucc) { answers.push_back(isSucc); });
    ASSERT_TRUE(game.Await([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0]);
    EXPECT_EQ(downloader->GetLoadState(), RSceneDownloader::LoadState::LoadFail);
    EXPECT_TRUE(downloader->IsDownloaded()) << "a failure is finished too";
    EXPECT_TRUE(downloader->GetAbNameSet().empty());
    EXPECT_TRUE(downloader->GetCachedBundles().empty());
    EXPECT_EQ(game.log.Count(kNoScene), 1);

    // A success is answered from the stored state, but a failure is tried again. The second line
    // in the log shows that the scene data was really asked for once more.
    downloader->DownloadScene("nowhere_main", [&](bool isSucc) { answers.push_back(isSucc); });
    ASSERT_TRUE(game.Await([&] { return answers.size() == 2; }));
    EXPECT_FALSE(answers[1]);
    EXPECT_EQ(game.log.Count(kNoScene), 2) << "the scene data is asked for again";
}

/// A base bundle that does not come still counts as answered, but the downloader holds nothing of it: a reference given
/// back on its name at release could only be the one of whoever fetches that bundle later.
TEST_F(SceneEngine, ADownloaderHoldsOnlyTheBaseBundlesThatCame) {
    constexpr std::string_view kHighMesh = "scenes/mesh/isle/high";
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = std::string(kHighMesh), .status = 404});
    game.Boot();
    const Ref<RSceneDownloader> downloader(&RSceneEngine::GetOrCreateSceneDownloader("isle_main"));
    std::optional<bool> answer;
    downloader->DownloadScene("isle_main", [&](bool isSucc) { answer = isSucc; });
    ASSERT_TRUE(game.Await([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer) << "the scene's own loading meets the missing assets later";
    EXPECT_THAT(downloader->GetAbNameSet(), Contains(std::string(kHighMesh)));
    EXPECT_THAT(downloader->GetCachedBundles(), ElementsAre("scenes/lm"));

    game.GetServer().ClearFaults();
    bool isFetched = false;
    WebGLLoadUtility::DownloadAssetBundle(
        kHighMesh,
        [&](ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
            // Takes a reference as a later user of the bundle would, and only if the bundle came.
            if (bundle) WebGLBundleCache::IncAssetBundleRef(kHighMesh);
            isFetched = bundle != nullptr;
        },
        LoadPriority::High, LoadRequester::Unknown);
    ASSERT_TRUE(game.Await([&] { return isFetched; }));
    downloader->Release();
    // Time for the cache to drop bundles that nobody refers to. If the downloader had given back a
    // reference for this bundle, the count taken above would be down to zero and the bundle would
    // be gone by now.
    StepSeconds(3);
    EXPECT_TRUE(WebGLBundleCache::IsExistsBundle(kHighMesh)) << "its new holder keeps it";
    EXPECT_FALSE(game.log.Has("IncAssetBundleRef") || game.log.Has("DecAssetBundleRef"));
}

TEST_F(SceneEngine, HoldsTheServersSceneChangeBackUntilThePreloadEnds) {
    game.Boot();
    std::vector<bool> switches;
    // Records each change that the engine asks for: true holds the messages back, false lets them
    // go on. The pairs below must therefore come in that order.
    const auto stop = [&](bool isStop) { switches.push_back(isStop); };
    EXPECT_FALSE(RSceneEngine::TryStopMsgForLoadScene(1100, 1002, stop)) << "before the first load of the run";

    ASSERT_EQ(game.Run("function RsceneEngine_GetSceneName(id) "
                       "return id == 1002 and 'isle_main' or id == 9 and 'nowhere_main' or nil end"),
              "");
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    // Turns the scene id of the message into a name. Lua's nil arrives as the text "nil" and
    // becomes an empty optional, which the engine takes as a scene it cannot preload.
    RSceneEngine::SetGetSceneNameAction([&](int id) -> std::optional<std::string> {
        std::string name = game.Eval(Format("RsceneEngine_GetSceneName({0})", id));
        return name == "nil" ? std::nullopt : std::optional(std::move(name));
    });
    EXPECT_FALSE(RSceneEngine::TryStopMsgForLoadScene(1100, 7, stop)) << "a scene without a name";
    EXPECT_TRUE(RSceneEngine::TryStopMsgForLoadScene(1100, 1002, stop));
    ASSERT_TRUE(game.Await([&] { return switches.size() == 2; }));
    EXPECT_THAT(switches, ElementsAre(true, false));
    EXPECT_FALSE(RSceneEngine::TryStopMsgForLoadScene(1100, 1002, stop)) << "downloaded: delivered at once";
    // A scene whose preload failed is as finished: its message is delivered once the failure is known.
    EXPECT_TRUE(RSceneEngine::TryStopMsgForLoadScene(1100, 9, stop));
    // No wait is needed here: the name is not in the index, so the preload fails within the call
    // and both the hold and the release are recorded before it returns. The call still gives true,
    // since it did hold the message for that moment.
    EXPECT_THAT(switches, ElementsAre(true, false, true, false));
    EXPECT_FALSE(RSceneEngine::TryStopMsgForLoadScene(1100, 9, stop));

    // Now preloaded, the switch completes within its frame.
    Load("isle_main");
    EXPECT_EQ(RSceneLoads::GetQueueCount(), 0);
    EXPECT_FALSE(game.log.Has("未能在一帧内完成切场景"));
}

TEST_F(SceneEngine, AnswersThePipelinesOnlyOnceStartedAndCullsInShadersOnlyFromBundles) {
    BasePipelineContext mainCamera, otherCamera, uiCamera;
    mainCamera.isMainCamera = true;
    uiCamera.isUISceneCamera = true;
    ASSERT_FALSE(RSceneEngine::IsInitialized());
    // Asked before the boot on purpose: the pipelines may render earlier than the engine starts,
    // and must then get neutral values.
    EXPECT_EQ(RSceneEngine::GetAttributeFlag(mainCamera), AttributeFlag{});
    EXPECT_EQ(RSceneEngine::GetShaderCullingParam(), Vector4(0, 0, 0, 9999));

    game.Boot();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    for (const BasePipelineContext* context : {&mainCamera, &otherCamera, &uiCamera}) {
        EXPECT_EQ(RSceneEngine::GetAttributeFlag(*context), AttributeFlag::None);
    }
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(RSceneEngine.GetLinkTransform('skiff_mooring')); "
                       "RSceneEngine.SetCullingDistanceFactor(2)"),
              "");
    const bool isAssetBundle = std::exchange(SystemInfos::s_isAssetBundle, true);
    // The first three figures are the position of the focus, here the mooring at 3, 0, 4, and the
    // last is the distance factor. With culling off the last becomes 9999, and outside bundles the
    // position is zero too.
    EXPECT_EQ(RSceneEngine::GetShaderCullingParam(), Vector4(3, 0, 4, 2));
    EXPECT_EQ(game.Run("RSceneEngine.SetCullEnable(false, true)"), "");
    EXPECT_EQ(RSceneEngine::GetShaderCullingParam(), Vector4(3, 0, 4, 9999));
    EXPECT_EQ(game.Run("RSceneEngine.SetCullEnable(true, true)"), "");
    SystemInfos::s_isAssetBundle = false;
    EXPECT_EQ(RSceneEngine::GetShaderCullingParam(), Vector4(0, 0, 0, 9999)) << "nothing culls outside bundles";
    SystemInfos::s_isAssetBundle = isAssetBundle;
}

/// The id that the host gives its next object: every object made in between moves it on.
int NextInstanceId() {
    // Reads the number by using one up, so each call moves the count on by itself. Callers have to
    // subtract that cost.
    host::GameObject* probe = host::GameObject::Create("probe");
    const int id = probe->GetInstanceId();
    probe->Destroy();
    return id;
}

/// The nodes of both scenes of the ring and of the shared pools: none is destroyed before the game stops.
int CountNodes(RSingleScenes& scenes) {
    const RSceneNodeTree::PoolCounts pools = RSceneNodeTree::GetPoolCounts();
    // The sum does not change while nodes wander between a tree and a pool, so a rise means that a
    // node was made. Emptys are counted only in the trees, as the pool counts have no figure for
    // them.
    int count = pools.renderers + pools.reserveGoRenderers + pools.colliderRenderers + pools.effects + pools.cameras +
                pools.lights + pools.probes;
    for (int i = 0; i < 2; ++i) {
        const RSceneNodeTree& tree = scenes.GetScene(i).GetNodeTree();
        count += static_cast<int>(tree.GetRendererNodes().size() + tree.GetEffectNodes().size() +
                                  tree.GetCameraNodes().size() + tree.GetLightNodes().size() +
                                  tree.GetRefelctionProbeNodes().size() + tree.GetEmptys().size());
    }
    return count;
}

class WarmSwitch : public SceneEngine, public ::testing::WithParamInterface<bool> {
protected:
    /// Enters the scene, then turns a few frames, in which released material copies go back to their pools. Gives
    /// the host objects made from the load's start to its completion, which a warm switch reaches at once.
    int Enter(std::string_view name) {
        // Two probes with nothing made between them lie exactly `probeCost` apart, so the
        // difference less that cost is what the load has made.
        const int before = NextInstanceId();
        Load(name);
        const bool isAtOnce = RSceneLoads::GetQueueCount() == 0;
        // Taken before any frame is stepped, so work done in the frames below is not counted in.
        const int made = NextInstanceId() - before - probeCost;
        int frames = 0;
        // The frame counter is only raised once the queue is empty, because the second condition
        // is not evaluated before that. The wait therefore lasts a few turns past the end of the
        // load, however long the load took.
        EXPECT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0 && ++frames > 3; }));
        // A load that was still running when the call returned gives -1, which fails the
        // comparison with zero even if it had made no object by then.
        return isAtOnce ? made : -1;
    }

    // The ids that one probe uses, measured by the test after the boot. Until it is set the
    // warm-up entries return counts that are too high, and the test ignores those.
    int probeCost = 0;
};

/// Two scenes of plain, linked and turning renderers, lights and cameras, in other numbers in each. The sky dome's
/// material copy comes from the material database's pools too.
TEST_P(WarmSwitch, MakesNoNodeAndNoHostObject) {
    const std::string_view batch = GetParam() ? "true" : "false";
    game.Set("isUseRBatch", batch).Set("isUseRBatchDraw", batch);
    game.Write("materials/warm.mat.json", R"({"shader": "Qel/Lit", "properties": {"_Color": [0.8, 0.2, 0.2, 1]}})");
    // The first `linked` renderers get the links l0, l1 and so on. At least one is needed, since
    // the rotation names l0. The two scenes differ in each of the numbers, so a warm switch has to
    // take nodes from the pools and give others back.
    const auto scene = [](int id, int renderers, int linked, int lights, int cameras) {
        std::string items;
        for (int i = 0; i < renderers; ++i) {
            items += Format(R"({0}{{"mesh": "scenes/mesh/harbour/high/quay.mesh", "material": "warm.mat",
                               "priority": "High", "position": [{1}, 0, 0]{2}}})",
                            i ? "," : "", i * 2, i < linked ? Format(R"(, "link": "l{0}")", i) : "");
        }
        const auto repeat = [](int count, std::string_view item) {
            std::string list;
            for (int i = 0; i < count; ++i) list += Format("{0}{1}", i ? "," : "", item);
            return list;
        };
        return Format(R"({{"id": {0}, "renderers": [{1}], "rotate": [{{"link": "l0", "speed": [0, 45, 0]}}],
                          "lights": [{2}], "cameras": [{3}]}})",
                      id, items, repeat(lights, R"({"type": "Point"})"), repeat(cameras, R"({"enabled": false})"));
    };
    game.Write("scenes/pier_main.scene.json", scene(1101, 6, 2, 2, 1));
    game.Write("scenes/cove_main.scene.json", scene(1102, 4, 3, 1, 2));
    game.Boot();
    const int first = NextInstanceId();
    probeCost = NextInstanceId() - first;
    ASSERT_GT(probeCost, 0) << "the count sees an object made";

    // The first entries download and make their nodes' objects; each scene is then entered once more, since the
    // ring's other object takes lights and cameras of its own while the one left still holds its.
    for (const char* name : {"pier_main", "cove_main", "pier_main", "cove_main"}) Enter(name);

    // Measured with the cove shown and after the warm-up. The comparison at the end is made with
    // the cove shown again, because the number of materials in use depends on the scene.
    const int nodes = CountNodes(Main());
    const int held = MaterialDatas::GetUsingMaterialCount();
    for (const char* name : {"pier_main", "cove_main", "pier_main"}) EXPECT_EQ(Enter(name), 0) << name;
    EXPECT_EQ(Enter("cove_main"), 0);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), held) << "at the same scene, the same materials";
    EXPECT_EQ(Done(),
              "pier_main=true,cove_main=true,pier_main=true,cove_main=true,pier_main=true,cove_main=true,"
              "pier_main=true,cove_main=true");
    EXPECT_EQ(Main().Shown().GetNodeTree().GetRendererNodes().size(), 4u);
    EXPECT_EQ(CountNodes(Main()), nodes) << "no node";
}

// Runs the test once with batch drawing off and once with it on, and names the two runs after the
// way they draw.
INSTANTIATE_TEST_SUITE_P(Roads, WarmSwitch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BatchFrames" : "Forward"; });

/// Renderers whose materials alternate take one reference each on entry and give them all back on leaving: while the
/// scene is shown both materials stay, and once another has replaced it and settled, the database holds what it held
/// before.
TEST_F(SceneEngine, RenderersOfAlternatingMaterialsHoldThemWhileShownAndGiveThemBackOnLeaving) {
    // Batch drawing is off, so each node's own mesh renderer is what the checks below ask for its
    // material.
    game.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
    for (const char* name : {"ref_a", "ref_b", "ref_c"}) {
        game.Write(Format("materials/{0}.mat.json", name),
                   R"({"shader": "Qel/Lit", "properties": {"_Color": [0.8, 0.2, 0.2, 1]}})");
    }
    const auto scene = [](int id, std::initializer_list<std::string_view> materials) {
        std::string items;
        for (const std::string_view material : materials) {
            // The length of the text so far serves as the x position. It starts at 0 and grows
            // with each entry, so no two renderers stand in the same place.
            items += Format(R"({0}{{"mesh": "scenes/mesh/harbour/high/quay.mesh", "material": "{1}",
                               "priority": "High", "position": [{2}, 0, 0]}})",
                            items.empty() ? "" : ",", material, items.size());
        }
        return Format(R"({{"id": {0}, "renderers": [{1}]}})", id, items);
    };
    game.Write("scenes/pier_main.scene.json",
               scene(1101, {"ref_a.mat", "ref_b.mat", "ref_a.mat", "ref_b.mat", "ref_b.mat", "ref_a.mat"}));
    game.Write("scenes/cove_main.scene.json", scene(1102, {"ref_c.mat"}));
    game.Boot();
    // The turns after the load let materials that were released by the switch go back before
    // anything is counted.
    const auto settle = [&](std::string_view name) {
        Load(name);
        int frames = 0;
        EXPECT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0 && ++frames > 3; })) << name;
    };
    settle("cove_main");
    // The baseline includes the cove's single material. With the pier shown that one is gone and
    // two others are in use, which makes one more; back at the cove the figure must be the same
    // again.
    const int held = MaterialDatas::GetUsingMaterialCount();

    settle("pier_main");
    const auto nodes = Main().Shown().GetNodeTree().GetRendererNodes();
    ASSERT_EQ(nodes.size(), 6u);
    std::vector<RMaterial*> materials;
    for (const auto& node : nodes) materials.push_back(node->GetMeshRenderer().GetSharedMaterial());
    ASSERT_TRUE(materials[0] && materials[1]);
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_THAT(materials,
                ElementsAre(materials[0], materials[1], materials[0], materials[1], materials[1], materials[0]));
    // The scene gives its parts out by slot as a common base type, so the cast relies on the
    // materials slot holding this very type.
    const auto& parts = *static_cast<const RSceneMaterials*>(Main().Shown().GetPart(RScenePartSlot::Materials));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const RSceneMaterials::MaterialItem* item = parts.GetRendererItem(nodes[i].get());
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->material.Get(), materials[i]) << "each renderer waits on its own material's item, " << i;
    }
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), held + 1) << "the cove's material went, the pier's two stay";

    // Goes through the pier once more before counting. A reference left behind by one of its
    // renderers would keep its material in use and raise the count; one given back twice would
    // show in the log.
    settle("cove_main");
    settle("pier_main");
    settle("cove_main");
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), held);
    EXPECT_FALSE(game.log.Has("释放的材质球不是通过MaterialData创建")) << "released once too often";
    EXPECT_EQ(Done(), "cove_main=true,pier_main=true,cove_main=true,pier_main=true,cove_main=true");
}

// The build's empty scene has a root named "Main"; should that ever be gone by the time the scenes need it, they get
// one of their own rather than a missing parent.
TEST_F(SceneEngine, AnEmptySceneThatLacksItsRootGetsOneAndStillShowsScenes) {
    game.Boot();
    // The host scene changes as the next frame begins; this task, queued first, runs before the engine's.
    bool wasMainThere = false;
    SRPScheduler::Instance().Delay([&] {
        // Notes whether the root was there before destroying it. Otherwise the test would also
        // pass if the empty scene had never had one and this step had done nothing.
        host::GameObject* main = host::GameObject::Find("Main");
        wasMainThere = main != nullptr;
        if (main) main->Destroy();
    });
    std::optional<bool> answer;
    RSceneEngine::TryCreateEmptyCrateHostScene([&](bool isSucc) { answer = isSucc; });
    ASSERT_TRUE(game.Await([&] { return answer.has_value(); }));
    EXPECT_TRUE(wasMainThere);
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(game.log.Has("[RSceneEngine] TryCreateEmptyCrateHostScene, 找不到Main: empty"));
    EXPECT_TRUE(host::GameObject::Find("Main"));
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true");
    // A link is found only if the scene's nodes were built, which needs the root that they hang
    // under.
    EXPECT_TRUE(RSceneEngine::GetLinkTransform("lighthouse", false));
}

// A stop between asking for the empty scene and its arrival leaves the next run to make its own, whose root its new
// holders then get.
TEST_F(SceneEngine, AnEmptySceneAskedForBeforeAStopIsMadeAgainForTheNextRun) {
    game.Boot();
    std::optional<bool> answer;
    RSceneEngine::TryCreateEmptyCrateHostScene([&](bool isSucc) { answer = isSucc; });
    // Stops in the same frame as the request, before the host has had a chance to change its
    // scene. The two frames that follow let the old request arrive, which must neither answer nor
    // mark the empty scene as made.
    RSceneEngine::OnGameStop();
    StepFrames(2);
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(RSceneEngine::IsEmptySceneCreated());

    RSceneEngine::Initialize();
    Load("harbour_main");
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
    EXPECT_EQ(Done(), "harbour_main=true");
    EXPECT_FALSE(answer.has_value()) << "the earlier run's completion is dropped";
    EXPECT_TRUE(RSceneEngine::GetLinkTransform("lighthouse", false));
}

TEST_F(SceneEngine, RestartsSomeMidDownloadLeaveNothingOfAnOldRun) {
    game.Boot();
    constexpr int kRuns = 20;
    // The pool and bundle counts of the first complete visit are the measure for the later ones.
    // If a run left something behind, a later run would show other numbers.
    std::optional<std::tuple<int, int, size_t>> firstVisit;
    for (int run = 0; run < kRuns; ++run) {
        Load("harbour_main");
        // Each odd run is cut off right after its load was queued, so the even run behind it
        // starts over the remains of an unfinished download.
        if (run % 2 == 1) {
            game.Restart();
            EXPECT_EQ(RSceneLoads::GetQueueCount(), 0);
            EXPECT_FALSE(RSceneEngine::IsEmptySceneCreated());
            continue;
        }
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
        Load("isle_main");
        Load("harbour_main");
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
        // The list holds only this run's three answers: after a restart neither the earlier
        // entries nor a late answer of a run that was cut off may appear.
        EXPECT_EQ(Done(), "harbour_main=true,isle_main=true,harbour_main=true") << run;
        const RSceneNodeTree::PoolCounts pools = RSceneNodeTree::GetPoolCounts();
        // The two renderer pools are added up, so only the number of pooled renderers has to match
        // and not how they are divided between the two kinds.
        const std::tuple visit(pools.reserveGoRenderers + pools.renderers, pools.lights,
                               RSceneEngine::GetOrCreateSceneDownloader("harbour_main").GetCachedBundles().size());
        if (!firstVisit) firstVisit = visit;
        EXPECT_EQ(visit, *firstVisit) << "run " << run;
        game.Restart();
    }
}

}  // namespace
}  // namespace skiff::test
