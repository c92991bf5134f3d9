/*
 * Feeds made-up engine events to the profiling recorders for sockets, shaders, bundles, assets,
 * memory, views and scenes, and compares the tables they produce with exact text. A typical test
 * opens the profiles, starts a recorder, sends events, moves the frame clock with test::NextFrame
 * and then reads BuildReport or the files uploaded by Stop. ReportServer holds the uploads, and
 * completion callbacks are checked after AnswerAll. The shader recorder is driven through static
 * functions whose state outlives a test, so its tests call ClearForTest. The frame clock also runs
 * on from test to test, so expected times are differences between events, not absolute values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "assets/sprites/sprite_atlas.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/asset_profile.h"
#include "devtools/profiling/recorders/bundle_profile.h"
#include "devtools/profiling/recorders/memory_profile.h"
#include "devtools/profiling/recorders/scene_profile.h"
#include "devtools/profiling/recorders/shader_profile.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "devtools/profiling/recorders/ui_profile.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "loading/cache/memory_pressure.h"
#include "render/objects/mesh.h"
#include "render/objects/render_engine.h"
#include "render/objects/texture_object.h"
#include "report_server.h"
#include "support/graphics.h"

namespace skiff {
namespace {

using test::ReportServer;

// Connecting, sending and closing share one event list with a running index, while a second table
// sums the messages by code. The connection steps take codes of their own from 65000 up, so they
// appear in both tables beside the ordinary message code 1001.
TEST(SocketRecorder, ListsConnectionEventsAndMessagesAndTheirStatistics) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& sockets = WebGLProfiles::GetProfile<WebGLSocketProfile>();
    sockets.Start();
    WebGLSocketProfile::OnReqConnect("127.0.0.1:9000");
    WebGLSocketProfile::OnSocketConnect("127.0.0.1:9000");
    // The largest size stands in the middle on purpose. The statistics must give 300 / 1024 = 0.29
    // as the size, where the last message or the average would give 0.20, and 600 / 1024 = 0.59 as
    // the total.
    for (int size : {100, 300, 200}) WebGLSocketProfile::OnSendMsg(1001, size);
    WebGLSocketProfile::OnReqCloseSocket("127.0.0.1:9000", "Disconnect");
    bool answered = false;
    sockets.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    server.AnswerAll();
    EXPECT_TRUE(answered);

    const std::string events = *server.Find("t_socket.csv");
    // Seven line ends are the header and six events: the connect request, the connection, three
    // sends and the close, indexed 0 to 5.
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 7) << events;
    EXPECT_NE(events.find("0, 请求连接Socket: 127.0.0.1:9000, 65000, "), std::string::npos) << events;
    EXPECT_NE(events.find("2, Send, 1001, "), std::string::npos) << events;
    EXPECT_NE(events.find("4, Send, 1001, "), std::string::npos) << events;
    // The second send has 300 bytes, which is 0.29 KB and would print as 0.3 if the event row
    // carried its own size.
    EXPECT_EQ(events.find(", 0.3\n"), std::string::npos) << "the size column shows the code's first size";
    EXPECT_NE(events.find("5, 主动断开Socket: 127.0.0.1:9000 Disconnect, 65002, "), std::string::npos) << events;
    const std::string messages = *server.Find("t_socketMsg.csv");
    EXPECT_NE(messages.find("1001, Send, 3, 0.29, 0.59\n"), std::string::npos) << messages;
    // The established connection is counted as a received message of zero bytes, so it adds a row
    // without changing any size.
    EXPECT_NE(messages.find("65001, R, 1, 0.00, 0.00\n"), std::string::npos) << messages;

    // Starting again does not empty the event list; a report after a restart still covers the
    // earlier run. The game stop below is what clears the data, leaving the message table with its
    // header alone.
    sockets.Start();
    sockets.Stop({});
    EXPECT_NE(server.Find("t_socket.csv")->find("请求连接Socket: 127.0.0.1:9000"), std::string::npos)
        << "a second report still names the connection";
    WebGLProfiles::OnGameStop();
    EXPECT_FALSE(WebGLSocketProfile::isOpen);
    EXPECT_EQ(WebGLSocketProfile::BuildMsgReport(), "MsgCode, Type, Count, Size(kb), TotalSize(kb)\n");
}

/// A keyword map line: key, shader, pass, stage, keywords.
std::string MapLine(std::string_view source, std::string_view pass, int stage, std::string_view keywords) {
    // The key is the hash of the source text, so a test can name a source by any short string and
    // later pass the same string to OnShaderResource to match this line.
    return Format("{0}#Scene/Lit#{1}#{2}#{3}\n", WebGLShaderProfile::GetShaderMd5(source), pass, stage, keywords);
}

// A source may belong to several variants, each with its own map line. The vertex source here
// allows A and B and the fragment source B and C, so B is the one keyword set that fits the
// compiled pair.
TEST(ShaderRecorder, NamesACompileByTheIntersectionOfItsSharedSources) {
    ReportServer server;
    WebGLShaderProfile::ClearForTest();
    // White space is dropped before hashing, so both texts reduce to the same characters. A source
    // therefore still finds its map line after its spacing has changed.
    EXPECT_EQ(WebGLShaderProfile::GetShaderMd5("void main() {}"), WebGLShaderProfile::GetShaderMd5("void  main(){ }"));
    EXPECT_EQ(WebGLShaderProfile::GetShaderMd5("void main() {} // \u00E9"),
              WebGLShaderProfile::GetShaderMd5("void\u00A0main()\u3000{}\u2028//\u0085\u00E9"))
        << "Unicode white space goes too";
    // The last two pieces test the parser's tolerance: a line with too few fields must not stop
    // the map from loading, and the source "x" is never submitted, so its line cannot affect the
    // match.
    WebGLShaderProfile::BuildShaderMap(MapLine("vs", "Forward", 0, "A") + MapLine("vs", "Forward", 0, "B") +
                                       MapLine("fs", "Forward", 1, "B") + MapLine("fs", "Forward", 1, "C") +
                                       "short#line\n" + MapLine("x", "Forward", 7, "bad stage"));
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(7);
    // The keywords are looked up when this event arrives, not when the sources are seen, so a test
    // that checks keywords has to send it after OnCompileShaderProgram.
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    ASSERT_EQ(WebGLShaderProfile::GetRecords().size(), 1u);
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].keywords, "B");
    EXPECT_TRUE(WebGLShaderProfile::GetRecords()[0].hasFind);
    WebGLShaderProfile::OnUseProgram(8);  // another program after the fragment stage: the record ends

    // A source missing from the map still yields a record; its shader and pass columns get the
    // placeholder name, so the compile cost is not lost from the report.
    WebGLShaderProfile::OnShaderResource("unknown source");
    WebGLShaderProfile::OnCompileShaderProgram(9);
    const std::string report = WebGLShaderProfile::BuildReport();
    EXPECT_TRUE(report.starts_with("Frame,Level,ShaderName,PassName,CompileCost(ms),HasFind,Keywords,vsMd5,psMd5\n"));
    EXPECT_NE(report.find(",Unkonw,Unkonw,"), std::string::npos) << report;
    EXPECT_NE(report.find(",Scene/Lit,Forward,"), std::string::npos) << report;
}

// The stage field has to parse as an integer but is not limited to 0 and 1. A field such as
// "vertex" drops its own line only, and the lines after it are still read.
TEST(ShaderRecorder, AnyWholeStageMakesAnEntryAndAStageThatIsNoNumberPassesOverItsLineAlone) {
    ReportServer server;
    const std::string map = MapLine("odd", "Odd", 7, "K") + WebGLShaderProfile::GetShaderMd5("bad") +
                            "#Scene/Lit#Bad#vertex#K\n" + MapLine("vs", "Forward", 0, "A");
    WebGLShaderProfile::ClearForTest();
    WebGLShaderProfile::BuildShaderMap(map);
    WebGLShaderProfile::OnShaderResource("odd");
    WebGLShaderProfile::OnCompileShaderProgram(1);
    ASSERT_EQ(WebGLShaderProfile::GetRecords().size(), 1u);
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].passName, "Odd");
    // Stage 7 is filed under the fragment hash: a source whose stage is not 0 does not need to be
    // stage 1 to land there.
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].psMd5, WebGLShaderProfile::GetShaderMd5("odd"));

    WebGLShaderProfile::ClearForTest();
    WebGLShaderProfile::BuildShaderMap(map);
    WebGLShaderProfile::OnShaderResource("bad");
    WebGLShaderProfile::OnCompileShaderProgram(2);
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].passName, "Unkonw");
    // No other program has been used since the compile, so this source goes into the same record.
    // That it is recognised proves the map line after the unreadable one was loaded.
    WebGLShaderProfile::OnShaderResource("vs");
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].vsMd5, WebGLShaderProfile::GetShaderMd5("vs"));
    WebGLShaderProfile::ClearForTest();
}

// The vertex source allows A, B, C and the fragment source D, C, B, which leaves B and C. Two
// candidates cannot be told apart, so both are reported and neither is marked as found.
TEST(ShaderRecorder, AnAmbiguousCompileGetsOneRecordForEachCandidate) {
    ReportServer server;
    WebGLShaderProfile::ClearForTest();
    std::string map;
    for (const char* keywords : {"A", "B", "C"}) map += MapLine("vs", "Forward", 0, keywords);
    // The order is reversed against the vertex lines so that the test can tell whose order
    // decides. Following the vertex source the candidates are B, C; following the fragment source
    // they would be C, B and the two records would swap keywords.
    for (const char* keywords : {"D", "C", "B"}) map += MapLine("fs", "Forward", 1, keywords);
    WebGLShaderProfile::BuildShaderMap(map);
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(5);
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    const auto& records = WebGLShaderProfile::GetRecords();
    ASSERT_EQ(records.size(), 2u);
    // The compiled record keeps its place and the last candidate in the vertex source's order; the extra follows.
    EXPECT_EQ(records[0].keywords, "C");
    EXPECT_EQ(records[0].psMd5, WebGLShaderProfile::GetShaderMd5("fs"));
    EXPECT_EQ(records[1].keywords, "B");
    EXPECT_EQ(records[1].programID, 5);
    // The extra record copies the program and the shader type but not the hashes, so only the
    // first record can be traced back to its sources.
    EXPECT_TRUE(records[1].vsMd5.empty() && records[1].psMd5.empty());
    EXPECT_EQ(records[1].shaderType, WebGLShaderProfile::ShaderType::FRAGMENT);
    EXPECT_FALSE(records[0].hasFind || records[1].hasFind);
    WebGLShaderProfile::ClearForTest();
}

// Building a map replaces the old one rather than adding to it. The lookup at the end of a compile
// must therefore cope with hashes that were matched earlier but are no longer keys, and must not
// create empty entries for them.
TEST(ShaderRecorder, AMapThatLacksTheMatchedKeysLeavesTheKeywordsUnknownAndGainsNoEntry) {
    ReportServer server;
    WebGLShaderProfile::ClearForTest();
    WebGLShaderProfile::BuildShaderMap(MapLine("vs", "Forward", 0, "A") + MapLine("fs", "Forward", 1, "A"));
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(1);
    // A new map arrives before the compile ends, without the sources just matched.
    WebGLShaderProfile::BuildShaderMap(MapLine("other", "Forward", 0, "B"));
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    // This is a reference to the live list, so the record compiled further down shows up in it
    // without another call.
    const auto& records = WebGLShaderProfile::GetRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].keywords, "");
    EXPECT_FALSE(records[0].hasFind);
    // Using a program other than the compiled one closes the record. Without this step the next
    // source would go on filling the first record instead of starting a second.
    WebGLShaderProfile::OnUseProgram(2);

    // The vertex source of the old map is unknown to the new one, so it names nothing.
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnCompileShaderProgram(3);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].shaderType, WebGLShaderProfile::ShaderType::None);
    EXPECT_TRUE(records[1].vsMd5.empty() && records[1].psMd5.empty());
    WebGLShaderProfile::ClearForTest();
}

// Opening the profile may happen between a program's sources and its compile. Dropping the
// half-built record then would lose the hashes already seen, so only the finished list and the
// maps are emptied.
TEST(ShaderRecorder, OpeningEmptiesTheListAndMapsButKeepsTheRecordBeingBuilt) {
    ReportServer server;
    WebGLShaderProfile::ClearForTest();
    WebGLShaderProfile::BuildShaderMap(MapLine("vs", "Forward", 0, "A"));
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnCompileShaderProgram(3);
    WebGLShaderProfile::OnShaderResource("vs");  // the same program's next source: the record stays current
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLShaderProfile>().Start();
    EXPECT_TRUE(WebGLShaderProfile::GetRecords().empty());
    WebGLShaderProfile::OnCompileShaderProgram(4);
    ASSERT_EQ(WebGLShaderProfile::GetRecords().size(), 1u) << "the record being built enters the emptied list";
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].programID, 4);
    // The hash was matched before the maps were emptied, so it can only have come from the record
    // that was kept.
    EXPECT_EQ(WebGLShaderProfile::GetRecords()[0].vsMd5, WebGLShaderProfile::GetShaderMd5("vs"));
    WebGLProfiles::OnGameStop();
    WebGLShaderProfile::ClearForTest();
}

// The list holds references to records, not copies. When a record is compiled again before it has
// been closed, it enters the list a second time, and the later program's data shows in both
// places.
TEST(ShaderRecorder, ARecordCompiledTwiceIsOneRecordInBothOfItsPlaces) {
    WebGLShaderProfile::ClearForTest();
    WebGLShaderProfile::BuildShaderMap(MapLine("vs", "Forward", 0, "A") + MapLine("fs", "Forward", 1, "A") +
                                       MapLine("vs2", "Shadow", 0, "B") + MapLine("fs2", "Shadow", 1, "B"));
    WebGLShaderProfile::OnShaderResource("vs");
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(1);
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    // No other program was used, so the next program's sources go on filling the same record.
    WebGLShaderProfile::OnShaderResource("vs2");
    WebGLShaderProfile::OnShaderResource("fs2");
    WebGLShaderProfile::OnCompileShaderProgram(2);
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    const std::vector<WebGLShaderProfile::ShaderProfileItem>& records = WebGLShaderProfile::GetRecords();
    ASSERT_EQ(records.size(), 2u);
    for (const WebGLShaderProfile::ShaderProfileItem& record : records) {
        EXPECT_EQ(record.programID, 2);
        EXPECT_EQ(record.passName, "Shadow");
        EXPECT_EQ(record.keywords, "B");
        EXPECT_EQ(record.compineEndTime, records[1].compineEndTime);
    }
    const std::string report = WebGLShaderProfile::BuildReport();
    const size_t firstLine = report.find('\n') + 1, secondLine = report.find('\n', firstLine) + 1;
    // The first data line runs from the header's end to the next line end, and the rest of the
    // text is the second. Equal text means that each column, the cost included, comes from the
    // shared record.
    EXPECT_EQ(report.substr(firstLine, secondLine - firstLine), report.substr(secondLine)) << report;
    WebGLShaderProfile::ClearForTest();
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

// The time column is the mean length of the cached periods: 10 and 4 seconds give 14 / 2 = 7.0. A
// bundle still cached counts up to the time passed to BuildReport, so uis/main shows 3.0 and stays
// active.
TEST(BundleRecorder, AveragesTheCachedPeriodsOfABundle) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& bundles = WebGLProfiles::GetProfile<WebGLABProfile>();
    bundles.Start();
    test::NextFrame();  // the frame clocks read zero until the first frame
    // Unloading a name that was never cached must not create a row; the last check of the test
    // relies on it.
    bundles.OnUnloadAssetBundle("never-cached");
    const auto period = [&](double seconds) {
        bundles.OnCacheAssetBundle("uis/bag", 2048);
        test::NextFrame(seconds);
        bundles.OnUnloadAssetBundle("uis/bag");
        bundles.OnUnloadAssetBundle("uis/bag");  // not cached now: nothing to end
        // This frame lies between two cached periods. If idle time were counted, the average would
        // come out above 7.0.
        test::NextFrame();
    };
    period(10);
    period(4);
    bundles.OnCacheAssetBundle("uis/main", 1024);
    test::NextFrame(3);
    const std::string report = bundles.BuildReport(SRPTime::GetFrameTime());
    EXPECT_NE(report.find("uis/bag, 2, 0, 2.0, 7.0, False\n"), std::string::npos) << report;
    EXPECT_NE(report.find("uis/main, 1, 0, 1.0, 3.0, True\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("never-cached"), std::string::npos);
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

// A stop closes a recorder and uploads its table as a CSV file of its own; what comes after the stop is not recorded.
TEST(AssetRecorder, AStopClosesBothRecordersAndUploadsEachTableUnderItsName) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& bundles = WebGLProfiles::GetProfile<WebGLABProfile>();
    auto& assets = WebGLProfiles::GetProfile<WebGLAssetProfile>();
    bundles.Start();
    assets.Start();
    test::NextFrame();
    bundles.OnCacheAssetBundle("uis/bag", 1024);
    assets.OnLoadAsset("mats", "water.mat", nullptr, 1024);
    std::vector<std::string> answers;
    // The same callback serves both stops, so the answers gather in one list and show that each
    // recorder calls back exactly once.
    const auto answer = [&](bool isSucc, std::string_view reason) {
        answers.push_back(Format("{0} {1}", isSucc, reason));
    };
    bundles.Stop(answer);
    assets.Stop(answer);
    // These two events arrive before the server has answered. They must be ignored already, which
    // shows that recording ends with the call to Stop and not with the answer.
    bundles.OnCacheAssetBundle("uis/later", 1024);
    assets.OnLoadAsset("mats", "later.mat", nullptr, 1024);
    server.AnswerAll();
    EXPECT_THAT(answers, testing::ElementsAre("True ok", "True ok"));
    ASSERT_EQ(server.uploads.size(), 2u);
    for (const auto& upload : server.uploads) EXPECT_EQ(upload.mimeType, "application/csv") << upload.name;
    ASSERT_TRUE(server.Find("t_ab.csv"));
    ASSERT_TRUE(server.Find("t_asset.csv"));
    EXPECT_TRUE(
        server.Find("t_ab.csv")->starts_with("Name, LoadCount, UseCount, Mem(kb), ExistTime(s), Active\nuis/bag, 1, "));
    EXPECT_NE(server.Find("t_asset.csv")->find("\nwater.mat, mats, "), std::string::npos);
    for (const char* later : {"uis/later", "later.mat"}) {
        EXPECT_EQ(bundles.BuildReport(0).find(later), std::string::npos) << later;
        EXPECT_EQ(assets.BuildReport(0).find(later), std::string::npos) << later;
    }
}

// Loads of 3 and 5 seconds average to 4.0. The asset object is null here, so memory, format and
// triangles print as dashes even though a size of 4096 was given.
TEST(AssetRecorder, AveragesTheLoadedPeriodsAndCountsUses) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& assets = WebGLProfiles::GetProfile<WebGLAssetProfile>();
    assets.Start();
    test::NextFrame();  // the frame clocks read zero until the first frame
    // Uses and unloads of an asset that was never loaded must leave no row behind.
    assets.OnUseAsset("mats", "never-loaded.mat");
    assets.OnUnloadAsset("mats", "never-loaded.mat");
    for (double seconds : {3.0, 5.0}) {
        assets.OnLoadAsset("mats", "water.mat", nullptr, 4096);
        assets.OnUseAsset("mats", "water.mat");
        test::NextFrame(seconds);
        assets.OnUnloadAsset("mats", "water.mat");
        assets.OnUnloadAsset("mats", "water.mat");  // not loaded now: nothing to end
    }
    const std::string report = assets.BuildReport(SRPTime::GetFrameTime());
    EXPECT_TRUE(
        report.starts_with("Name, AssetBundle, Mem(kb), Format, Triangle, LoadCount, ExistTime(s), UseCount, "
                           "Active\n"));
    EXPECT_NE(report.find("water.mat, mats, -, -, -, 2, 4.0, 2, False\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("never-loaded"), std::string::npos);
}

// The asset's kind decides which columns are filled: a texture has a format but no triangles, a
// mesh has triangles but no format, and an atlas takes its format from the page texture.
TEST(AssetRecorder, DescribesTexturesMeshesAndAtlasesByTheirKind) {
    test::ReportServer server;
    test::HeadlessGraphics graphics;
    WebGLMemory::Initialize();
    REngine::Initialize();
    WebGLProfiles::OpenProfile();
    auto& assets = WebGLProfiles::GetProfile<WebGLAssetProfile>();
    assets.Start();
    const auto texture = MakeRef<RTexture2D>(32, 32, host::TextureFormat::RGBA32, 1, false);
    texture->LoadRawTextureDataAndApply(Bytes(32 * 32 * 4), false, true, MemoryTag::UIIconSpriteAtlas);
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertices(std::vector<Vector3>(3));
    // Three indices make a triangle, so 300 of them must be reported as 100. The submesh has to
    // cover them all for the count to come out.
    mesh->SetTriangles(std::vector<int>(300, 0));
    ASSERT_TRUE(mesh->SetSubMesh(0, {.indexCount = 300}));
    const auto atlas = MakeRef<RGUISpriteAtlas>(AssetKey("icons", "bag"), 1, 0);
    atlas->AddTexture(texture.Get());
    ASSERT_GT(atlas->GetGraphicMem(), 0);
    assets.OnLoadAsset("tex", "wood.png", texture.Get(), 2048);
    assets.OnLoadAsset("meshes", "rock.asset", mesh.Get(), 3072);
    // An atlas counts its pages' memory, not the size that the pool gives.
    assets.OnLoadAsset("icons", "bag", atlas.Get(), 999 * 1024);
    const std::string format = Format("{0}", texture->GetGraphicsFormat());
    const std::string report = assets.BuildReport(SRPTime::GetFrameTime());
    EXPECT_NE(report.find(Format("wood.png, tex, 2.0, {0}, -, 1, ", format)), std::string::npos) << report;
    EXPECT_NE(report.find("rock.asset, meshes, 3.0, -, 100, 1, "), std::string::npos) << report;
    EXPECT_NE(report.find(Format("bag, icons, {0:.1f}, {1}, -, 1, ", atlas->GetGraphicMem() / 1024.0f, format)),
              std::string::npos)
        << report;
    atlas->Destroy();
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

// The graph is written in steps of limited size, one for each Update, so that a long recording
// does not stall a single frame. The caller has to go on updating until IsStepReporting turns
// false; only then is the graph uploaded.
TEST(MemoryRecorder, WritesItsGraphOverFramesAndTagsSecondsWithEvents) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& memory = WebGLProfiles::GetProfile<WebGLMemoryProfile>();
    memory.Start();
    // 1.25 lies exactly between two printed values, and the expected text 1.2 fixes which way it
    // goes. It is also the highest managed figure, so the peak in the summary shows it again.
    memory.Sample(1, {1.25f, 2, 3, 4});
    // The nines would become the peak of all four columns if this sample were kept, so the summary
    // check below guards the rule as well as the sample count.
    memory.Sample(1, {9, 9, 9, 9});  // the same second: no second sample
    for (int second = 2; second <= 2500; ++second) memory.Sample(second, {1, 2, 3, 4});
    ASSERT_EQ(memory.GetSamples().size(), 2500u);
    bool answered = false;
    memory.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    ASSERT_TRUE(server.Find("t_memlog.txt"));
    int frames = 0;
    for (; memory.IsStepReporting(); ++frames) memory.Update();
    EXPECT_EQ(frames, 3) << "1001, 1001 and 498 lines";
    server.AnswerAll();
    EXPECT_TRUE(answered);
    const std::string graph = *server.Find("t_mem_graph.csv");
    EXPECT_TRUE(graph.starts_with("Managed,Reserve,Graphic,Lua,Event\n1.2,2.0,3.0,4.0,\n")) << graph.substr(0, 80);
    // One header and 2500 samples. The step boundaries must neither drop nor repeat a line.
    EXPECT_EQ(std::count(graph.begin(), graph.end(), '\n'), 2501);

    std::string report;
    // The recorder writes into this string later, when the uploads are answered, so the string has
    // to outlive the stepping and the AnswerAll that follow.
    memory.GenerateReport(report, {});
    while (memory.IsStepReporting()) memory.Update();
    server.AnswerAll();
    EXPECT_NE(report.find("\n【Memory】\n内存峰值：Reserve:2.0, Managed:1.2, Graphic:3.0, Lua:4.0"), std::string::npos)
        << report;
}

// Update may run many times in a second but samples once for each whole second of the frame clock.
// Events are attached to the second in which they came and are written on that line alone.
TEST(MemoryRecorder, SamplesOnceASecondAsItIsSteppedAndWritesThatSecondsEvents) {
    test::ReportServer server;
    // Lua gives its "count" in kilobytes, so 3072 must appear as 3.0 in the graph.
    WebGLProfiles::SetLuaCollectgarbageAction([](std::string_view option) { return option == "count" ? 3072.0 : 0; });
    WebGLProfiles::OpenProfile();
    auto& memory = WebGLProfiles::GetProfile<WebGLMemoryProfile>();
    memory.Start();
    // A quarter into the next whole second of the frame clock, which earlier tests of the process have moved on.
    test::NextFrame();
    // With the clock at 12.4 this adds 0.85 and lands on 13.25. The five updates below then run
    // from 13.25 to 13.65, all inside second 13, and the later step of one second reaches 14.75.
    test::NextFrame(std::ceil(SRPTime::GetFrameTime()) - SRPTime::GetFrameTime() + 0.25);
    WebGLProfiles::OnOtherEvent("OpenView Bag,Shop");
    WebGLProfiles::OnOtherEvent("OnRoleLevelUp 3");
    for (int frame = 0; frame < 5; ++frame) {
        memory.Update();
        test::NextFrame(0.1);
    }
    test::NextFrame(1);
    memory.Update();
    memory.Update();
    ASSERT_EQ(memory.GetSamples().size(), 2u) << "one sample in each whole second";
    EXPECT_EQ(memory.GetSamples()[1].time, memory.GetSamples()[0].time + 1);
    memory.Stop({});
    while (memory.IsStepReporting()) memory.Update();
    ASSERT_TRUE(server.Find("t_mem_graph.csv"));
    const std::vector<std::string_view> lines = Split(*server.Find("t_mem_graph.csv"), '\n');
    ASSERT_GE(lines.size(), 3u);
    // The comma in the event text has become a space, since it would otherwise open a new CSV
    // column. Semicolons separate the events of one second.
    EXPECT_TRUE(lines[1].ends_with(",3.0,OpenView Bag Shop;OnRoleLevelUp 3;")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",3.0,")) << lines[2];
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

TEST(UiRecorder, CountsVisitsOfViewsAndGivesDrawCallsToTheFrontOne) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& ui = WebGLProfiles::GetProfile<WebGLUIProfile>();
    ui.Start();
    test::NextFrame(10);
    WebGLProfiles::OnOtherEvent("OpenView Bag");
    WebGLProfiles::OnOtherEvent("OpenView Bag");  // open already: ignored
    WebGLProfiles::OnOtherEvent("OpenView Shop");
    ui.RecordGLRenderInfo(7);  // to the front view, Shop
    WebGLProfiles::OnOtherEvent("CloseView Shop");
    ui.RecordGLRenderInfo(3);  // now to Bag
    test::NextFrame(2.7);
    WebGLProfiles::OnOtherEvent("CloseView Bag");
    test::NextFrame(5);
    WebGLProfiles::OnOtherEvent("OpenView Bag");
    test::NextFrame(1.6);
    WebGLProfiles::OnOtherEvent("CloseView Bag");
    WebGLProfiles::OnOtherEvent("OpenViewMail");   // no space: not a view event
    WebGLProfiles::OnOtherEvent("OpenView Mail");  // still open at the report: left out
    const std::string report = ui.BuildReport();
    EXPECT_EQ(report, "name, openCount, totalTime(s), dc\nShop,1,0,7\nBag,2,4,3\n");

    // Stopping uploads the lines and ends the counting of draw calls; views still open and close.
    std::optional<bool> stopped;
    ui.Stop([&](bool isSucc, std::string_view) { stopped = isSucc; });
    server.AnswerAll();
    EXPECT_EQ(stopped, true);
    ASSERT_EQ(server.CountUploads("t_ui.csv"), 1);
    EXPECT_EQ(server.uploads.back().content, report);
    EXPECT_EQ(server.uploads.back().mimeType, "application/csv");
    // The recorder is stopped, so these draw calls must be dropped: Mail, the front view now, ends
    // with 0 in its last column.
    ui.RecordGLRenderInfo(9);
    test::NextFrame(1.5);
    WebGLProfiles::OnOtherEvent("CloseView Mail");

    // The summary's section comes once the upload has been answered.
    std::string summary;
    std::optional<bool> generated;
    ui.GenerateReport(summary, [&](bool isSucc, std::string_view) { generated = isSucc; });
    EXPECT_EQ(summary, "");
    server.AnswerAll();
    EXPECT_EQ(generated, true);
    EXPECT_EQ(summary, "\n【UI】\n待完善\n");
    // Mail was open for 1.5 seconds and shows 1, so the fraction is cut off, not rounded. The
    // second upload holds the earlier rows too, since stopping does not clear them.
    EXPECT_EQ(*server.Find("t_ui.csv"), report + "Mail,1,1,0\n");
}

// The list of open views is shared by successive recorders and is not emptied by a game stop or a
// new start. A recorder therefore must credit draw calls to the front view and ignore closes of
// views it did not open itself.
TEST(UiRecorder, ViewsOpenAtAGameStopStayInTheSharedListBehindTheNextRecordersOwn) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLUIProfile>().Start();
    WebGLProfiles::OnOtherEvent("OpenView Bag");
    WebGLProfiles::OnGameStop();
    WebGLProfiles::OpenProfile();
    auto& ui = WebGLProfiles::GetProfile<WebGLUIProfile>();
    ui.Start();
    WebGLProfiles::OnOtherEvent("OpenView Shop");
    // The count of two holds only if the list was empty when the test began; a view left open
    // earlier would be counted as well.
    ASSERT_EQ(WebGLUIProfile::GetOpenViewList().size(), 2u);
    EXPECT_EQ(WebGLUIProfile::GetOpenViewList()[0]->name, "Bag");
    ui.RecordGLRenderInfo(4);  // to the front view, Shop
    WebGLProfiles::OnOtherEvent("CloseView Shop");
    WebGLProfiles::OnOtherEvent("CloseView Bag");  // the dropped recorder's: not open for this one
    EXPECT_EQ(ui.BuildReport(), "name, openCount, totalTime(s), dc\nShop,1,0,4\n");
    // Shop has been removed, but Bag stays, because its close was ignored by the recorder that
    // received it.
    EXPECT_EQ(WebGLUIProfile::GetOpenViewList().size(), 1u);
}

}  // namespace
}  // namespace skiff

namespace skiff {
namespace {

// A scene's row combines its visits: counts and times add up, while the frame rates and render
// figures keep the best or highest visit. A visit ends when the next scene begins to load.
TEST(SceneRecorder, KeepsTheBestFiguresOfEachScenesVisits) {
    test::ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& scenes = WebGLProfiles::GetProfile<WebGLSceneProfile>();
    scenes.Start();
    test::NextFrame();
    WebGLProfiles::OnLoadSceneEnd("1001");  // no visit yet: ignored
    const auto visit = [&](std::string_view name, int frames, float slowest, std::vector<int> drawCalls) {
        WebGLProfiles::OnLoadSceneBegin(name);
        WebGLProfiles::OnLoadSceneEnd(name);
        for (int frame = 0; frame < frames; ++frame) scenes.RecordFrame(frame == 0 ? slowest : 0.02f);
        for (int dc : drawCalls) scenes.RecordGLRenderInfo(dc, dc * 1000);
        test::NextFrame(10);
    };
    // Its average is 200 because the zero is left out: (100 + 300) / 2, where counting it would
    // give 133. The triangle figures are reported in thousands and so match the draw calls.
    visit("1001", 99, 0.1f, {0, 100, 300});  // too few frames for a 1% low
    // With 100 frames, the slowest 1% is the single 0.1 second frame, giving 10.0. The average is
    // 100 / (0.1 + 99 * 0.02) = 48.1, and the draw call average of 50 does not replace the 200 of
    // the first visit.
    visit("1001", 100, 0.1f, {0, 50});
    WebGLProfiles::OnLoadSceneBegin("1002");
    test::NextFrame(5);
    WebGLProfiles::OnLoadSceneBegin("1003");  // 1002 never finished loading: it counts, but adds no time
    const std::string report = scenes.BuildReport();
    EXPECT_NE(report.find("1001,2,20,48.1,10.0,200,300,200,300\n"), std::string::npos) << report;
    EXPECT_NE(report.find("1002,1,0,0.0,0.0,0,0,0,0\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("1003"), std::string::npos) << "the visit under way is not reported";

    // One frame more than the ring holds: the long first frame is overwritten and leaves the running sum with it.
    scenes.RecordFrame(1000);
    // With the long frame before them, these are one more than the ring can keep. Once that frame
    // is gone, the average and the 1% low are both 1 / 0.25 = 4.0; a leftover 1000 in the sum
    // would pull the average down.
    for (int frame = 0; frame < WebGLSceneProfile::kMaxFrameSaveCount + 1; ++frame) scenes.RecordFrame(0.25f);
    EXPECT_EQ(scenes.GetRingSize(), WebGLSceneProfile::kMaxFrameSaveCount + 1);
    WebGLProfiles::OnLoadSceneBegin("1004");
    // Scene 1003 never finished loading, so its time stays 0, yet the frames recorded meanwhile
    // still give it frame rates.
    EXPECT_NE(scenes.BuildReport().find("1003,1,0,4.0,4.0,0,0,0,0\n"), std::string::npos) << scenes.BuildReport();
}

}  // namespace
}  // namespace skiff
