/*
 * Takes a game and its test server through the loading phases and checks what the background
 * steps, Lua's download requests, the login log, the engine events and the misc bundle's records
 * leave behind. A typical test writes files and sets faults before it boots the game, makes its
 * request from Lua, steps frames until the effect shows, and then compares step states, request
 * counts or logged lines. Much of the state is static and outlives a single call, which is why
 * some tests put values back, stop a part by hand or restart the game.
 */
#include "app/game_engine_event.h"
#include "app/game_root.h"
#include "app/misc_bundle_loader.h"
#include "assets/instance_pools.h"
#include "assets/load_packages.h"
#include "assets/pools/host_pools.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/loop/time.h"
#include "host/prefs/device.h"
#include "loading/alias_atlas.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/download_queue.h"
#include "loading/login_log.h"
#include "loading/string_pool.h"
#include "net/base_client.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/objects/materials/shader_warmup.h"
#include "scene/index/scene_datas.h"
#include "support/game/game.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/section_table.h"
#include "ui/text/emoji/emoji_markup.h"

namespace skiff::test {
namespace {

using serve::Fault;
using testing::HasSubstr;
using Step = WebGLLoader::PreLoadStepType;

class Phases : public testing::Test {
protected:
    // The files must exist before the game boots. Note builds a callback that appends its name,
    // the value it was given and a space to the global "heard": Note 'done ' called with true adds
    // "done true ". The order and number of callbacks can thus be read from one string.
    Phases() {
        game.Write("lua/xinshou/tutorial.lua", "return 'tutorial'").Write("lua/game/world.lua", "return 'world'");
        game.Write(Game::kEntryScript, R"(
            heard, root = "", GameRoot.Instance
            function Note(name) return function(value) heard = heard .. name .. tostring(value) .. " " end end
            function GetLuaProfileName() return "title" end)");
    }

    // Tests open the login-phase log as the login profiler would, and close it as its game stop does.
    ~Phases() override { WebGLLoginLog::OnGameStop(); }

    // The state is read afresh on each call, so this can serve as the condition of an Await.
    WebGLLoader::State StateOf(Step step) { return game.GetRoot().GetLoader()->GetState(step); }

    Game game;
    // Declared after the game because members are initialised in the order of declaration, and
    // this reference is taken from it.
    serve::Server& server = game.GetServer();
};

TEST_F(Phases, LuaBundlesLoadInSequenceWithTheirProgress) {
    game.Boot();
    ASSERT_EQ(game.Run("root:DownloadLuaBundles(Note 'p', Note 'done ')"), "");
    ASSERT_TRUE(game.AwaitLua("heard:find 'done'"));
    EXPECT_EQ(game.Eval("heard .. require 'tutorial'"), "p1 done true tutorial");

    ASSERT_EQ(game.Run("heard = '' root:DownloadGameLuaBundles(Note 'p', Note 'done ')"), "");
    ASSERT_TRUE(game.AwaitLua("heard:find 'done'"));
    // The bundle is already loaded, so this request reports progress and completion before Run
    // returns; nothing is awaited before "heard" is read. The string was not cleared, so it still
    // begins with the game request's values.
    ASSERT_EQ(game.Run("root:DownloadLuaBundles(Note 'q', Note 'again ')"), "");
    EXPECT_EQ(game.Eval("heard .. require 'world'"), "p0.5 p0.75 p1 done true q1 again true world");
}

TEST_F(Phases, OutsideBundlesLuaNeedsFullPathsAndTheDownloadsCompleteAtOnce) {
    game.Boot();
    EXPECT_EQ(game.Eval("tostring(root:RequieNeedUseFullPath())"), "false");

    // The guard is set up before the assignment, so that it sees the value the booted game had.
    const test::KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = false;
    EXPECT_EQ(game.Eval("tostring(root:RequieNeedUseFullPath())"), "true");
    ASSERT_EQ(game.Run("root:DownloadLuaBundles(Note 'p', Note 'tutorial ') "
                       "root:DownloadGameLuaBundles(Note 'q', Note 'game ')"),
              "");
    // No frame is stepped between the requests and this line, so all four callbacks must have run
    // inside the calls.
    EXPECT_EQ(game.Eval("heard"), "p1 tutorial true q1 game true ");
}

TEST_F(Phases, OverlappingRequestsEachCompleteOnce) {
    // Holding the answer keeps the tutorial's background step in its loading state, so that both
    // Lua requests arrive while the same bundle is still on its way.
    server.AddFault({.kind = Fault::Kind::Hold, .match = "xinshou_ab"});
    game.Boot();
    ASSERT_TRUE(game.Await([&] { return server.GetHeldCount() > 0; }));
    ASSERT_EQ(StateOf(Step::XinshouLuaLzma), WebGLLoader::State::Loading);
    // The game's bundles are asked for first, and yet the tutorial's callback is expected first.
    // The nil arguments show that a request does without a progress callback.
    ASSERT_EQ(game.Run("root:DownloadGameLuaBundles(nil, Note 'game ') root:DownloadLuaBundles(nil, Note 'tutorial ')"),
              "");
    server.ClearFaults();

    ASSERT_TRUE(game.AwaitLua("heard:find 'game'"));
    // An exact comparison also catches a callback that runs twice, since a second call would
    // lengthen the string.
    EXPECT_EQ(game.Eval("heard"), "tutorial true game true ");
    EXPECT_EQ(StateOf(Step::XinshouLuaLzma), WebGLLoader::State::LoadSucc);
}

TEST_F(Phases, ThePreDownloadsQueueTheirStepsAndTheDownloadsCancelTheirOwn) {
    server.AddFault({.kind = Fault::Kind::Hold, .match = "xinshou_ab"});
    game.Boot();
    ASSERT_TRUE(game.Await([&] { return server.GetHeldCount() > 0; }));
    ASSERT_EQ(game.Run("root:PreDownloadLuaBundles(nil, nil) root:PreDownloadGameLuaBundles(nil, nil)"), "");
    // The nine steps that the two pre-downloads add behind the held one. The tutorial's Lua step
    // is not listed, as it is already loading; the two steps checked after these belong to the
    // scene's own pre-download.
    constexpr Step kQueued[] = {Step::GamebaseLzma,   Step::GamebasePackage,       Step::GamebaseXinshouLzma,
                                Step::GameAttachLzma, Step::GameAttachXinshouLzma, Step::MainUIAliasSpriteAtlas,
                                Step::FontDefaultTTF, Step::SmallGameLzma,         Step::GameLuaLzma};
    for (const Step step : kQueued) EXPECT_NE(StateOf(step), WebGLLoader::State::None) << Format("{0}", step);
    for (const Step step : {Step::XinshouSceneLzma, Step::StealXinshou})
        EXPECT_EQ(StateOf(step), WebGLLoader::State::None) << Format("{0}", step);

    // The direct downloads take over the work of two steps, one that is loading and one that is
    // still waiting, and both are marked as cancelled at once.
    ASSERT_EQ(game.Run("root:DownloadLuaBundles(nil, Note 'tutorial ') root:DownloadGameLuaBundles(nil, Note 'game ')"),
              "");
    EXPECT_EQ(StateOf(Step::XinshouLuaLzma), WebGLLoader::State::LoadCancel);
    EXPECT_EQ(StateOf(Step::GameLuaLzma), WebGLLoader::State::LoadCancel);
    // Asked for again, a cancelled step stays cancelled; and one whose bundle is still on the way no longer holds up
    // the steps behind it.
    ASSERT_EQ(game.Run("root:PreDownloadLuaBundles(nil, nil) root:PreDownloadGameLuaBundles(nil, nil)"), "");
    EXPECT_EQ(StateOf(Step::XinshouLuaLzma), WebGLLoader::State::LoadCancel);
    EXPECT_EQ(StateOf(Step::GameLuaLzma), WebGLLoader::State::LoadCancel);
    // A second of frames gives the queue time to move on. The held count checked below shows that
    // the tutorial's answer is still outstanding, so the next step did not start because the first
    // had finished.
    StepSeconds(1);
    EXPECT_NE(StateOf(Step::GamebaseLzma), WebGLLoader::State::WaitLoad);
    EXPECT_GT(server.GetHeldCount(), 0);

    server.ClearFaults();
    ASSERT_TRUE(game.AwaitLua("heard:find 'game'"));
    EXPECT_EQ(game.Eval("heard .. require 'tutorial' .. require 'world'"), "tutorial true game true tutorialworld");
    // The work that had begun still completes its step; the one that had not begun never starts.
    EXPECT_EQ(StateOf(Step::XinshouLuaLzma), WebGLLoader::State::LoadSucc);
    EXPECT_EQ(StateOf(Step::GameLuaLzma), WebGLLoader::State::LoadCancel);
}

TEST_F(Phases, ABundleThatFailedIsTriedAgainByTheNextRequest) {
    // In a process older than an address's quarantine the retries switch to the backup while the bundle's request
    // still goes to the first address: the failure counts against that one, and the backup is asked before the step
    // gives up.
    host::Clock::Advance(60);
    // The pattern also matches the address under /backup/, so both sources answer 404 and the
    // request has to end in failure.
    server.AddFault({.match = "lua/game_ab", .status = 404});
    game.Boot();
    ASSERT_EQ(game.Run("root:DownloadGameLuaBundles(nil, Note '')"), "");
    ASSERT_TRUE(game.AwaitLua("heard ~= ''"));
    EXPECT_GT(server.CountRequests("/backup/lua/game_ab"), 0);

    server.ClearFaults();
    ASSERT_EQ(game.Run("root:DownloadGameLuaBundles(nil, Note '')"), "");
    // The first failure has left "false " in the string, so waiting for it to differ from that
    // means waiting for the second callback.
    ASSERT_TRUE(game.AwaitLua("heard ~= 'false '"));
    EXPECT_EQ(game.Eval("heard"), "false true ");
}

TEST_F(Phases, BackgroundStepsRunOneAtATimeAndAsTheRoleNeeds) {
    for (const char* bundle : {"base", "tutorial", "attach"}) game.Write(Format("assets/{0}/a.txt", bundle), bundle);
    // The three containers hold one bundle each. The fault below for "game_baseres_brotli" does
    // not touch the tutorial's container, whose name has "xinshou" in the middle.
    game.Write("game.json",
               R"({"containers": {"lzmas/game_baseres_brotli": ["base"], "lzmas/game_attachres_brotli": ["attach"],
                                               "lzmas/game_baseres_xinshou_brotli": ["tutorial"]}})");
    server.AddFault({.kind = Fault::Kind::Hold, .match = "game_baseres_brotli"});
    // A failing attachment container shows that the step behind the base one is really tried,
    // without needing it to succeed.
    server.AddFault({.match = "game_attachres", .status = 404});
    game.Boot();
    ASSERT_EQ(game.Run(R"(
        WebGLGameEngineEvent.OnRoleInfoAck(999)
        root:RegisterGameBaseLzmaLoadSuccCallback(Note 'base ')
        root:PreDownloadLuaBundles())"),
              "");
    ASSERT_TRUE(game.Await([&] { return server.GetHeldCount() > 0; }));
    // With the base container held, a whole second must not be enough to start the attachment
    // step.
    StepSeconds(1);
    EXPECT_EQ(StateOf(Step::GameAttachLzma), WebGLLoader::State::WaitLoad);

    server.ReleaseHeld();
    ASSERT_TRUE(game.AwaitLua("heard ~= ''"));
    // Registered after the container has loaded, the callback has to run within the call, as
    // "heard" is read with no wait. It gets no value, hence the "nil" in the text.
    ASSERT_EQ(game.Run("root:RegisterGameBaseLzmaLoadSuccCallback(Note 'late ')"), "");
    EXPECT_EQ(game.Eval("heard"), "base nil late nil ");
    EXPECT_GT(server.CountRequests("game_attachres"), 0);
    // Level 999 lies past the tutorial, so its container is not asked for.
    EXPECT_EQ(server.CountRequests("game_baseres_xinshou"), 0);
}

// One row of the level test. The level is given as a distance from the tutorial's level constant,
// -1 being just below it and 1 just above, so the rows hold if that constant changes.
struct RoleNeeds {
    int levelPastTutorial;
    bool fetchesTutorial, fetchesMainUiAtlas;
};

// Adds the parameter to the same fixture, so the level test has the Lua helpers and the server of
// the others.
class RolePhases : public Phases, public testing::WithParamInterface<RoleNeeds> {};

// The tutorial's containers are of no use past the tutorial level, and the main UI's atlas before it; a role at that
// level needs both.
TEST_P(RolePhases, TheTutorialContainersAndTheMainUiAtlasAreFetchedAsTheRoleLevelNeeds) {
    game.Write("assets/base/a.txt", "base").Write("assets/tutorial/a.txt", "tutorial");
    game.Write("game.json", R"({"containers": {"lzmas/game_baseres_brotli": ["base"],
                                               "lzmas/game_baseres_xinshou_brotli": ["tutorial"]}})");
    game.Boot();
    const LogCapture logs;
    // For a row with -1 this gives the last level before the tutorial's constant.
    const int level = WebGLAliasAtlas::aliasAtlasName_Xinshou0_Level + GetParam().levelPastTutorial;
    ASSERT_EQ(game.Run(Format("WebGLGameEngineEvent.OnRoleInfoAck({0}) root:PreDownloadLuaBundles()", level)), "");
    // These steps reach success for every role, even when there was nothing to fetch, so their
    // states only tell when to look. What was fetched is read from the request count and the log.
    ASSERT_TRUE(game.Await([&] { return StateOf(Step::MainUIAliasSpriteAtlas) == WebGLLoader::State::LoadSucc; }));
    ASSERT_TRUE(game.Await([&] { return StateOf(Step::GameAttachXinshouLzma) == WebGLLoader::State::LoadSucc; }));
    EXPECT_EQ(server.CountRequests("game_baseres_xinshou") > 0, GetParam().fetchesTutorial);
    // The sample has no such atlas, so its load is seen only in the pools' complaint.
    EXPECT_EQ(logs.Has(WebGLAliasAtlas::aliasAtlasAbName_MainUI), GetParam().fetchesMainUiAtlas);
}

// Both flags are true only in the middle row, which pins the comparison at the level itself: below
// it only the tutorial's containers are wanted, above it only the atlas.
INSTANTIATE_TEST_SUITE_P(Levels, RolePhases,
                         testing::Values(RoleNeeds{-1, true, false}, RoleNeeds{0, true, true},
                                         RoleNeeds{1, false, true}));

TEST_F(Phases, ABackgroundStepFetchesTheContainerThatReplacesItsOwnAndSaysSo) {
    for (const char* bundle : {"base", "spare"}) game.Write(Format("assets/{0}/a.txt", bundle), bundle);
    game.Write("game.json", R"({"containers": {"lzmas/game_baseres_brotli": ["base"],
                                               "lzmas/game_baseres_spare": ["spare"]}})");
    game.Boot();
    const LogCapture logs;
    // The replacement is named before the pre-download is asked for, so the base step finds it
    // when its turn comes.
    ASSERT_EQ(game.Run(R"(
        LuaCall.SetOverrideLzmaName("lzmas/game_baseres_brotli", "lzmas/game_baseres_spare")
        root:PreDownloadLuaBundles())"),
              "");
    ASSERT_TRUE(game.Await([&] { return StateOf(Step::GamebaseLzma) == WebGLLoader::State::LoadSucc; }));

    EXPECT_GT(server.CountRequests("game_baseres_spare"), 0);
    // The step keeps its name and still succeeds, but the container it was written for must not be
    // requested at all.
    EXPECT_EQ(server.CountRequests("game_baseres_brotli"), 0);
    // The count of one shows that the switch is reported once, at error level, with the old and
    // the new name.
    EXPECT_EQ(logs.Count("[WebGLLoader] LoadLzmaAndLoadAB, 切换到另一个lzma: "
                         "lzmas/game_baseres_brotli=>lzmas/game_baseres_spare",
                         LogLevel::Error),
              1);
}

TEST_F(Phases, TheTutorialSceneQueuesItsOwnStepsAndAnyOtherSceneItsBundle) {
    game.Boot();
    constexpr Step kTutorialSteps[] = {Step::GamebaseXinshouLzma, Step::GameAttachXinshouLzma, Step::XinshouSceneLzma,
                                       Step::XinshouScenePackage, Step::Xinshou0Lzma,          Step::Xinshou1Lzma};
    const WebGLLoader& loader = *game.GetRoot().GetLoader();
    // A scene other than the tutorial's stores its bundle name and queues one step. No frame is
    // stepped in this test after the boot, so queued steps can still be seen waiting.
    ASSERT_EQ(game.Run("root:PreDownloadGameScene(7, 'scenes/harbour', 'harbour')"), "");
    EXPECT_EQ(loader.preloadParams.gameSceneBundleName, "scenes/harbour");
    EXPECT_EQ(StateOf(Step::StealXinshou), WebGLLoader::State::WaitLoad);
    for (const Step step : kTutorialSteps) EXPECT_EQ(StateOf(step), WebGLLoader::State::None) << Format("{0}", step);

    ASSERT_EQ(game.Run("root:PreDownloadGameScene(201, 'scenes/tutorial', 'tutorial')"), "");
    // The tutorial's scene has steps of its own and leaves the stored name as it was.
    EXPECT_EQ(loader.preloadParams.gameSceneBundleName, "scenes/harbour");
    for (const Step step : kTutorialSteps)
        EXPECT_EQ(StateOf(step), WebGLLoader::State::WaitLoad) << Format("{0}", step);
}

// Nothing here schedules the game scene's background download. Without a bundle name there is nothing to fetch, and
// the step completes, so that it does not hold up every step behind it.
TEST_F(Phases, AGameSceneStepWithoutABundleNameCompletesAndLetsTheNextStepRun) {
    game.Boot();
    // The step started by the boot has to be out of the way, since steps run one at a time and it
    // would hold up the two added here.
    ASSERT_TRUE(game.Await([&] { return StateOf(Step::XinshouLuaLzma) == WebGLLoader::State::LoadSucc; }));
    WebGLLoader& loader = *game.GetRoot().GetLoader();
    loader.AddPreloadStep(Step::GameSceneAB);
    // Added behind the scene step, this one can only succeed if the queue gets past the scene
    // step.
    loader.AddPreloadStep(Step::Xinshou0Lzma);
    StepSeconds(1);
    EXPECT_EQ(StateOf(Step::GameSceneAB), WebGLLoader::State::LoadSucc);
    EXPECT_EQ(StateOf(Step::Xinshou0Lzma), WebGLLoader::State::LoadSucc);
}

TEST_F(Phases, BackgroundStepsStartAtLeastATwentiethOfASecondApart) {
    // The log is opened before the boot, so that the start of the first background step is
    // recorded too.
    WebGLLoginLog::Open();
    game.Boot();
    ASSERT_EQ(game.Run("root:PreDownloadLuaBundles()"), "");
    ASSERT_TRUE(game.Await([&] { return StateOf(Step::SmallGameLzma) == WebGLLoader::State::LoadSucc; }));

    std::vector<float> starts;
    // The start times are taken from the log's own items, by the text that the loader writes when
    // it starts a step.
    for (const WebGLLoginLog::LogItem& item : WebGLLoginLog::GetItems())
        if (item.log.find("UpdatePreloadStep: ") != std::string::npos) starts.push_back(item.time);
    // Without a fair number of starts the loop below would prove little, and with fewer than two
    // it would compare nothing.
    ASSERT_GE(starts.size(), 8u);
    // The small allowance takes up float rounding: a gap that comes out as 0.04995 still passes,
    // one of 0.049 does not.
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 0.05f - 1e-4f) << i;
}

TEST_F(Phases, TheLoginLogEndsWithTheLoginAndIsUploaded) {
    // Ending a log that is not open leaves it free to open and record.
    WebGLLoginLog::TryCompleteLoginLog();
    WebGLLoginLog::Open();
    game.Boot();
    ASSERT_FALSE(WebGLLoginLog::GetItems().empty());
    // The same name is asked for again two seconds later. A cost of about 2 on completion shows
    // that the time runs from the first request and is not started anew by the second.
    WebGLLoginLog::LogReqDownload("big", 0);
    StepSeconds(2);
    WebGLLoginLog::LogReqDownload("big", 0);
    // 3 << 20 is 3145728 bytes, which the report below shows as a total of 3M.
    WebGLLoginLog::LogDownloadComplete("big", 3 << 20);
    EXPECT_NEAR(WebGLLoginLog::GetItems().back().costTime, 2, 0.1);
    // A completion without a request has no start to measure from and is given a cost of zero.
    WebGLLoginLog::LogDownloadComplete("unasked", 0);
    EXPECT_EQ(WebGLLoginLog::GetItems().back().costTime, 0);
    // Entering the game scene closes the log, so "before" must be the report's last line and
    // "after" must not appear.
    ASSERT_EQ(game.Run(R"(
        WebGLGameEngineEvent.LogStep("before")
        WebGLGameEngineEvent.OnExcute("LoginStep_EnterGameScene")
        WebGLGameEngineEvent.LogStep("after"))"),
              "");

    std::string section, fetched;
    // The report is fetched back inside the upload's callback, so the text compared is what the
    // server received. The section is checked only after the wait, when both requests are through.
    WebGLLoginLog::GenerateReport(section, [&](bool isSucc, std::string_view) {
        EXPECT_TRUE(isSucc);
        game.GetRoot().DownLoadFile("title_login_alllog.txt", [&](bool, std::string_view text) { fetched = text; });
    });
    ASSERT_TRUE(game.Await([&] { return !fetched.empty(); }));
    EXPECT_EQ(section, "\n【Login】\n待完善\n");
    EXPECT_EQ(server.CountRequests("/profile/report?game_id=an11_uc_qyn"), 1);
    EXPECT_THAT(fetched,
                testing::ContainsRegex(
                    "^下载总数:[0-9]+, 总大小:3M, .*\nWWW总数:5\nCPU耗时:0\n【Step [0-9.]+】.GameRoot. Awake\n"));
    EXPECT_THAT(fetched, HasSubstr("】[WebGLLoader] OnLoadStepSuccess: InitCfgLzma, 1\n"));
    EXPECT_THAT(fetched, testing::EndsWith("】[LuaLogStep] before\n"));
}

TEST_F(Phases, TheRootServesLoadingAndTheProfilersBeforeLuaHasStarted) {
    // The device's values are shared by the whole process, so they are kept before the test sets
    // its own.
    host::Device& device = host::Device::Get();
    const test::KeptValues keep(device.model, device.processorType, device.memoryMegabytes);
    device.model = "Deckhand 7";
    device.processorType = "ARM64 FP ASIMD";
    device.memoryMegabytes = 5632;
    // Start brings up the root without running Lua, so the title and the role level have to fall
    // back to an empty text and zero.
    game.Start();
    GameRoot& root = game.GetRoot();
    ASSERT_EQ(&WebGLLoadUtility::GetWebGlLoadInterface(), &root);
    EXPECT_EQ(root.GetReportTitle(), "");
    EXPECT_EQ(root.GetMainRoleLevel(), 0);
    EXPECT_EQ(root.GetDeviceInfo(), "model:Deckhand 7 cpu:ARM64 FP ASIMD memory:5632");

    // This host keeps no file cache between runs, so loading always takes its own paths.
    IWebGLLoad& host = root;
    std::array<uint8_t, 8> buffer{};
    // Starting from -1, the zero expected below shows that the call wrote to its output even
    // though it found nothing.
    int size = -1;
    EXPECT_FALSE(host.IsExistABInWxCache("misc/clickeffect", "md5"));
    EXPECT_FALSE(host.IsExistFileInWxCache("misc/clickeffect"));
    EXPECT_FALSE(host.IsExistLzmaDecompressInWxCache("misc/clickeffect", size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(host.TryLoadABInWxCache("misc/clickeffect", "md5", ".ab", false, 8), nullptr);
    EXPECT_EQ(host.TryLoadBytesInWxCache("misc/clickeffect", buffer), 0);
    EXPECT_EQ(host.TryLoadLzmaDecompressInWxCache("misc/clickeffect", buffer), 0);
    EXPECT_EQ(host.GetWxFileSize("misc/clickeffect"), 0);

    game.Boot();
    // Once Lua runs, the title comes from the entry script's GetLuaProfileName.
    EXPECT_EQ(root.GetReportTitle(), "title");
}

TEST_F(Phases, WithoutAReportAddressNothingIsSentOrCalledBack) {
    game.Boot();
    // The exchange empties the address and keeps the old one, which is put back before the checks
    // run.
    const std::string reportUrl = std::exchange(GameRoot::ReportUrl, "");
    int calls = 0;
    game.GetRoot().UploadFile("probe.txt", "text", "application/txt", [&](bool, std::string_view) { ++calls; });
    game.GetRoot().DownLoadFile("probe.txt", [&](bool, std::string_view) { ++calls; });
    // A second of frames gives a request or callback that was merely delayed the time to show
    // itself before the zeros are checked.
    StepSeconds(1);
    GameRoot::ReportUrl = reportUrl;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.CountRequests("probe.txt"), 0);
    EXPECT_TRUE(game.log.Has("[GameRoot] UploadFile失败，没有指点上报地址, probe.txt"));
    EXPECT_TRUE(game.log.Has("[GameRoot] DownLoadFile失败，没有指点上报地址, probe.txt"));
}

TEST_F(Phases, AReportThatCannotBeFetchedReachesItsCallbackAsAFailure) {
    game.Boot();
    // The optional stays empty until the callback runs, so a callback that reports failure can be
    // told from one that was never called.
    std::optional<std::pair<bool, std::string>> heard;
    game.GetRoot().DownLoadFile("never_uploaded.txt",
                                [&](bool isSucc, std::string_view text) { heard.emplace(isSucc, text); });
    ASSERT_TRUE(game.Await([&] { return heard.has_value(); }));
    EXPECT_FALSE(heard->first);
    EXPECT_FALSE(heard->second.empty()) << "the transport's error text";
    // The file is looked up under /json/ at the server's root. The zero in the next line shows
    // that this path is not simply added to the end of the report address.
    EXPECT_EQ(server.CountRequests("/json/never_uploaded.txt"), 1);
    EXPECT_EQ(server.CountRequests("/profile/report/json"), 0);
}

TEST_F(Phases, OnlyAStepNamedExactlyMovesTheLoginAndTheLoadingViewSwitchesEveryBudget) {
    using Hub = WebGLGameEngineEvent;
    WebGLLoginLog::Open();
    game.Boot();
    // Reads the three flags anew on each call, so a single comparison covers all the budgets at
    // that moment.
    const auto budgets = [] {
        return std::array{GameObjects::isUseBudgetLimit, WebGLAssetPools::isUseBudgetLimit,
                          BaseNetClient::isUseProcessBudgetLimit};
    };
    // The second name has spaces around it and the third is the enum's resting value. Both calls
    // are accepted, and the odd name is logged as it came, but the login stays at StartGame.
    ASSERT_EQ(game.Run(R"(WebGLGameEngineEvent.OnExcute("LoginStep_StartGame")
        WebGLGameEngineEvent.OnExcute(" LoginStep_EnterGameScene ")
        WebGLGameEngineEvent.OnExcute("None"))"),
              "");
    EXPECT_EQ(gameEngineState.loginStepAction, Hub::LoginStepAction::LoginStep_StartGame);
    EXPECT_TRUE(WebGLLoginLog::isOpenLog);
    EXPECT_TRUE(game.log.Has("[WebGLGameEngineEvent] OnExcute :  LoginStep_EnterGameScene "));

    ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnOpenLoadingSceneView()"), "");
    EXPECT_THAT(budgets(), testing::Each(false));
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnCloseLoadingSceneView()"), "");
    EXPECT_THAT(budgets(), testing::Each(true));
    // The view is opened once more and left open, so the budgets are off when the restart comes
    // and the last check has something to prove.
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnOpenLoadingSceneView()"), "");

    ASSERT_EQ(game.Run(R"(WebGLGameEngineEvent.OnExcute("LoginStep_EnterGameScene"))"), "");
    EXPECT_EQ(gameEngineState.loginStepAction, Hub::LoginStepAction::LoginStep_EnterGameScene);
    EXPECT_FALSE(WebGLLoginLog::isOpenLog);
    game.Restart();
    EXPECT_EQ(gameEngineState.loginStepAction, Hub::LoginStepAction::None);
    EXPECT_THAT(budgets(), testing::Each(true)) << "a restart behind the loading view";
}

TEST_F(Phases, TheRoleAndTheDebugDigitsComeFromLuaAndARestartForgetsThem) {
    game.Boot();
    // The digits come in through two different entry points and are joined as text: "7" followed
    // by "42" gives "742", not a sum.
    ASSERT_EQ(game.Run(R"(WebGLGameEngineEvent.OnReqRoleLogin(12, 3, 1)
        LuaCall.OnClickNoDeleteBtn(7)
        WebGLGameEngineEvent.OnClickNoDeleteBtn(42))"),
              "");
    EXPECT_EQ(game.Eval("WebGLGameEngineEvent.roleLevel .. ' ' .. WebGLGameEngineEvent.roleProf .. ' ' .. "
                        "WebGLGameEngineEvent.roleSex .. ' ' .. WebGLGameEngineEvent.debugPassword"),
              "12 3 1 742");
    EXPECT_TRUE(game.log.Has("[WebGLGameEngineEvent], OnReqRoleLogin: level=12, prof=3, sex=1"));

    // After a restart the three role values are -1, which cannot be mistaken for a level,
    // profession or sex of zero.
    game.Restart();
    EXPECT_EQ(gameEngineState.roleLevel, -1);
    EXPECT_EQ(gameEngineState.roleProf, -1);
    EXPECT_EQ(gameEngineState.roleSex, -1);
    EXPECT_EQ(gameEngineState.debugPassword, "");
}

TEST_F(Phases, AFullScreenViewSwitchesTheUisHighPriorityOnlyWhenItChanges) {
    game.Boot();
    // The first change, from false to true, has to reach the UI's priority as well as the stored
    // flag.
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.SetIsInFullScreenView(true)"), "");
    EXPECT_TRUE(gameEngineState.isInFullScreenView);
    EXPECT_TRUE(WebGLLoadUtility::IsUseUIHighPriority());

    // Only a change is passed on: the same flag again leaves alone what has been set since.
    WebGLLoadUtility::SetIsUseUIHighPriority(false);
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.SetIsInFullScreenView(true)"), "");
    EXPECT_FALSE(WebGLLoadUtility::IsUseUIHighPriority());
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.SetIsInFullScreenView(false)"), "");
    EXPECT_FALSE(gameEngineState.isInFullScreenView);
    EXPECT_FALSE(WebGLLoadUtility::IsUseUIHighPriority());
    // The flag went back to false above, so this counts as a change again. It also leaves the
    // priority on, so that the restart has something to clear.
    ASSERT_EQ(game.Run("WebGLGameEngineEvent.SetIsInFullScreenView(true)"), "");
    EXPECT_TRUE(WebGLLoadUtility::IsUseUIHighPriority());
    game.Restart();
    EXPECT_FALSE(WebGLLoadUtility::IsUseUIHighPriority());
}

TEST_F(Phases, AShaderIsWarmedOnceForTheCompactVertexLayoutOfModels) {
    game.Boot();
    const Ref<host::Material> material = MakeUnlitMaterial();
    const auto collection = MakeRef<ShaderWarmupSetting>();
    // The second variant names a shader that is not the material's, and it must not add a program
    // of its own.
    collection->shaderVariants = {{material->GetShader()->GetName()}, {"Another"}};
    const int64_t compiled = host::Graphics::GetCounters().programsCompiled;
    // Two identical requests compile one program and log one success, so the second must have been
    // recognised as done.
    for (int i = 0; i < 2; ++i) game.GetRoot().WarmShader(collection.Get(), material.Get());
    EXPECT_EQ(host::Graphics::GetCounters().programsCompiled, compiled + 1);
    EXPECT_EQ(game.log.Count("WarmShader Succ"), 1);

    // Half-float positions in a stream of their own, the rest packed in a second one: drawing in that layout finds
    // the warmed program.
    using host::VertexAttribute, host::VertexFormat;
    // The last number of each row is the stream. Stream 0 has four half floats, 8 bytes a vertex;
    // stream 1 takes 4 + 4 for the texture coordinates and 4 each for normal, tangent and colour,
    // 20 bytes.
    constexpr host::VertexAttributeDescriptor kCompact[] = {{VertexAttribute::Position, VertexFormat::Float16, 4, 0},
                                                            {VertexAttribute::TexCoord0, VertexFormat::Float16, 2, 1},
                                                            {VertexAttribute::TexCoord1, VertexFormat::Float16, 2, 1},
                                                            {VertexAttribute::Normal, VertexFormat::SNorm8, 4, 1},
                                                            {VertexAttribute::Tangent, VertexFormat::SNorm8, 4, 1},
                                                            {VertexAttribute::Color, VertexFormat::UNorm8, 4, 1}};
    const auto mesh = MakeRef<host::Mesh>();
    ASSERT_TRUE(mesh->SetBufferParams(3, kCompact, 3, host::IndexFormat::UInt16));
    mesh->SetSubMesh(0, {.indexStart = 0, .indexCount = 3});
    // The draw counter shows that the mesh was really drawn. Only then does an unchanged program
    // count mean that the warmed program fitted the layout.
    const int64_t draws = host::Graphics::GetCounters().draws;
    host::Graphics::DrawMesh(*mesh, Matrix4x4::Identity(), *material);
    EXPECT_EQ(host::Graphics::GetCounters().draws, draws + 1);
    EXPECT_EQ(host::Graphics::GetCounters().programsCompiled, compiled + 1);
    // A missing collection and material are reported in the log, and the call raises no Lua error.
    ASSERT_EQ(game.Run("root:WarmShader(nil, nil)"), "");
    EXPECT_TRUE(game.log.Has("WarmShader Fail,  True True"));
}

TEST_F(Phases, MiscRecordsThatAreUnknownOrCutShortArePassedOver) {
    game.Write("assets/kept/a.txt", "").Write("game.json", R"({"resident": {"bundles": ["kept"]}})");
    // The packer puts a record of an unknown name into the bundle, and the resident bundle's
    // setting must still be read.
    game.Generate([](pack::Package& package) { package.AddMiscRecord("unknown.asset", AsBytes("whatever")); });
    game.Boot();
    EXPECT_TRUE(WebGLBundleCache::GetBaseRes()->IsHoldCacheAb("kept"));

    // The record announces 100 bytes of payload, but only the 4 of the last integer follow its
    // header.
    MiscBundleLoader::UnSerializeRecords(pack::ByteWriter().Int(0).Int(100).Int(0).View());
    EXPECT_TRUE(game.log.Has("misc/bundle is cut short"));
}

/// Records of the misc bundle laid out byte by byte as the format describes them, apart from the packer: a
/// base-resource setting whose payload is longer than its lists, a record of a name nobody reads, and a second setting,
/// which is the one that stays, since a third comes after the hundredth record.
TEST_F(Phases, MiscRecordsLaidOutByHandAreFramedByTheirLengths) {
    game.Boot();
    // Records name things by position in this list: 1 is the setting's name, 2 "cargo", 3 the name
    // nobody reads, 4 "sail" and 5 "sail.mat".
    const Bytes strings = LayStrings({"", "baseressetting.asset", "cargo", "other.asset", "sail", "sail.mat"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter out;
    // Name 1, then a length of 24: five integers, which are one held bundle, "cargo", and three
    // empty lists, plus four filler bytes. A reader that did not skip to the announced end would
    // take the filler for the next record.
    out.Int(1).Int(20 + 4).Int(1).Int(2).Int(0).Int(0).Int(0).Raw(Bytes(4, 0xEE));
    out.Int(3).Int(3).Raw("xyz");
    // Seven integers make 28 bytes: "sail" in the first list, "sail.mat" in the second, "cargo" in
    // the third and an empty fourth. The checks below find them as held bundle, asset not to
    // unload and object not to destroy.
    out.Int(1).Int(28).Int(1).Int(4).Int(1).Int(5).Int(1).Int(2).Int(0);
    // Records past the hundredth are not read.
    for (int record = 3; record < 100; ++record) out.Int(3).Int(0);
    // Three records and the loop's 97 make a hundred, so this is the next one. Were it read, it
    // would hold "cargo" in place of "sail".
    out.Int(1).Int(20).Int(1).Int(2).Int(0).Int(0).Int(0);
    // Cleared so that the check for complaints sees only what this call writes, and nothing from
    // the boot.
    game.log.Clear();
    MiscBundleLoader::UnSerializeRecords(out.View());
    EXPECT_FALSE(game.log.Has("misc/bundle"));
    const WebGLBaseRes& baseRes = *WebGLBundleCache::GetBaseRes();
    EXPECT_TRUE(baseRes.isInitialized);
    EXPECT_TRUE(baseRes.IsHoldCacheAb("sail"));
    EXPECT_FALSE(baseRes.IsHoldCacheAb("cargo"));
    EXPECT_EQ(baseRes.GetAssetUnloadPolicy("ships", "sail.mat"), AssetUnloadPolicy::NotUnload);
    EXPECT_EQ(baseRes.GetAssetUnloadPolicy("ships", "cargo"), AssetUnloadPolicy::Normal);
    EXPECT_EQ(baseRes.GetGoDestroyPolicy("cargo"), GoDestroyPolicy::NotDestroy);
    EXPECT_EQ(baseRes.GetGoDestroyPolicy("sail.mat"), GoDestroyPolicy::Normal);
}

// A setting whose lists run past the end of its record is damaged, and is not made of the next records' bytes, though
// these would give it the two names that it announces and three empty lists.
TEST_F(Phases, AMiscRecordWhoseListsRunPastItsEndIsDamaged) {
    game.Boot();
    const Bytes strings = LayStrings({"", "baseressetting.asset", "cargo", "other.asset"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter out;
    // The length of 8 covers the count of two and the first name only. A reader that went on would
    // take 3 as the second name and the three zeros after it as empty lists.
    out.Int(1).Int(8).Int(2).Int(2);
    out.Int(3).Int(0);
    out.Int(0).Int(0);
    game.log.Clear();
    MiscBundleLoader::UnSerializeRecords(out.View());
    EXPECT_TRUE(game.log.Has("[WebGLLoader] misc/bundle: baseressetting.asset is damaged"));
    // The records themselves are framed correctly, so the damage is found inside the setting and
    // not laid to the bundle as a whole.
    EXPECT_FALSE(game.log.Has("cut short"));
    EXPECT_FALSE(WebGLBundleCache::GetBaseRes()->IsHoldCacheAb("cargo"));
}

/// The emoji table and the load packages laid out byte by byte as the format describes them, apart from the packer,
/// each record longer than its fields: the table reaches the emoji parser, and each package loads its entries.
TEST_F(Phases, APackageTableReadAfterADamagedOneKeepsNothingOfIt) {
    // String ids are given out while the package is generated, so they are collected there and
    // used for the records after the boot.
    std::map<std::string, int> ids;
    game.Generate([&](pack::Package& package) {
        package.AddNativeAsset("meshes/cargo", "crate", pack::NativeType::Mesh, AsBytes("crate"));
        for (const char* text : {"loadpackagesetting.asset", "harbour", "empty", "meshes/cargo"})
            ids[text] = package.StringId(text);
    });
    game.Boot();
    // Wraps a package table in one misc record whose length is exactly the table's size, so any
    // damage lies in the table and not in the frame.
    const auto read = [&](const pack::ByteWriter& packages) {
        MiscBundleLoader::UnSerializeRecords(
            pack::ByteWriter().Int(ids["loadpackagesetting.asset"]).Int(packages.Size()).Raw(packages.View()).View());
    };
    // The second package claims more entries than there are bytes.
    pack::ByteWriter damaged;
    // The first package is complete: "harbour" with one entry for the mesh bundle. Only the second
    // is wrong, announcing 1000 entries with nothing behind them, so a reader that kept what it
    // had read so far would know "harbour".
    damaged.Int(2).Int(ids["harbour"]).Int(1).Byte(1).Int(ids["meshes/cargo"]).Int(ids["empty"]).Int(1000);
    read(damaged);
    EXPECT_TRUE(game.log.Has("loadpackagesetting.asset is damaged"));
    EXPECT_FALSE(LoadPackages::isInitialized);
    // The stop lets the next table be read from a clean start.
    LoadPackages::OnGameStop();

    pack::ByteWriter table;
    // A valid table with a single package, "empty", that has no entries.
    table.Int(1).Int(ids["empty"]).Int(0);
    read(table);
    EXPECT_TRUE(LoadPackages::isInitialized);
    bool isDone = false;
    // A package that the table does not know completes inside the call, with nothing to wait for.
    LoadPackages::LoadPackage(
        "harbour", [&] { isDone = true; }, LoadPriority::WxSync);
    EXPECT_TRUE(isDone) << "a package of the damaged table is not in this one";
    // Two frames give a request for the mesh bundle time to reach the server, had the load left
    // one behind.
    StepFrames(2);
    EXPECT_EQ(server.CountRequests("meshes/cargo_"), 0);
}

TEST_F(Phases, EmojiAndPackageRecordsLaidOutByHandReachTheirOwners) {
    game.Write("scenes/bare_main.scene.json", R"({"id": 1003})");
    std::map<std::string, int> ids;
    game.Generate([&](pack::Package& package) {
        package.AddNativeAsset("meshes/cargo", "crate", pack::NativeType::Mesh, AsBytes("crate"));
        for (const char* text :
             {"emoji.txt", "loadpackagesetting.asset", "harbour", "empty", "scenes/map/bare_main", "meshes/cargo"})
            ids[text] = package.StringId(text);
    });
    game.Boot();
    // The boot has not made this emoji known, so finding it later must be due to the record below.
    EXPECT_FALSE(RGUIEmojiTextUtil::ParseText("[dot]", {}).hasEmoji);

    const std::string_view table = "header\n0\tdot\t1\t0\t0\t1\t1\t1";
    pack::ByteWriter out;
    // The payload is a four-byte text length, the text itself and two filler bytes, which the
    // inner length keeps out of the table.
    out.Int(ids["emoji.txt"]).Int(4 + std::ssize(table) + 2).Int(std::ssize(table)).Raw(table).Raw(Bytes(2, 0xEE));
    // Two packages: a scene's data and a native-data bundle, and one of no entries.
    pack::ByteWriter packages;
    packages.Int(2);
    // Name, number of entries, then a kind byte and a name for each entry: 0 stands before the
    // scene's data and 1 before the native bundle. The mixed kinds make "harbour" go through both
    // ways of loading.
    packages.Int(ids["harbour"]).Int(2).Byte(0).Int(ids["scenes/map/bare_main"]).Byte(1).Int(ids["meshes/cargo"]);
    packages.Int(ids["empty"]).Int(0);
    out.Int(ids["loadpackagesetting.asset"]).Int(packages.Size() + 1).Raw(packages.View()).Byte(0xEE);
    // Stopping first clears what the boot had read, so that the flag can only be set again by the
    // hand-made record.
    LoadPackages::OnGameStop();
    EXPECT_FALSE(LoadPackages::isInitialized);
    MiscBundleLoader::UnSerializeRecords(out.View());
    EXPECT_FALSE(game.log.Has("misc/bundle"));
    EXPECT_TRUE(LoadPackages::isInitialized);
    EXPECT_TRUE(RGUIEmojiTextUtil::ParseText("[dot]", {}).hasEmoji);

    int completions = 0;
    const auto load = [&](std::string_view name) {
        LoadPackages::LoadPackage(
            name, [&] { ++completions; }, LoadPriority::WxSync);
    };
    // A package without entries completes inside the call.
    load("empty");
    EXPECT_EQ(completions, 1);
    load("harbour");
    // The count stays at one, as "harbour" has to wait for its data; its callback comes once,
    // after the frames stepped below.
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(game.Await([&] { return completions == 2; }));
    RSceneDataRef scene;
    // The entry was named "scenes/map/bare_main", while the scene's data is looked up by the last
    // part alone.
    EXPECT_TRUE(RSceneDatas::TryGetSceneData("bare_main", scene));
    EXPECT_EQ(server.CountRequests("meshes/cargo_"), 1);

    // The table is read as UTF-8 text, so a name with a stray byte is found by a text with the same byte.
    const std::string_view strayTable = "header\n0\td\xFFt\t1\t0\t0\t1\t1\t1";
    MiscBundleLoader::UnSerializeRecords(pack::ByteWriter()
                                             .Int(ids["emoji.txt"])
                                             .Int(4 + std::ssize(strayTable))
                                             .Int(std::ssize(strayTable))
                                             .Raw(strayTable)
                                             .View());
    EXPECT_TRUE(RGUIEmojiTextUtil::ParseText("[d\xFFt]", {}).hasEmoji);

    // An empty table is handed on as it is, and leaves no emoji.
    MiscBundleLoader::UnSerializeRecords(pack::ByteWriter().Int(ids["emoji.txt"]).Int(4).Int(0).View());
    EXPECT_FALSE(RGUIEmojiTextUtil::ParseText("[dot]", {}).hasEmoji);

    // A stop forgets the packages with the setting.
    LoadPackages::OnGameStop();
    EXPECT_FALSE(LoadPackages::isInitialized);
    // The same name that needed a wait before now completes at once, because the package is no
    // longer known.
    load("harbour");
    EXPECT_EQ(completions, 3);
}

}  // namespace
}  // namespace skiff::test
