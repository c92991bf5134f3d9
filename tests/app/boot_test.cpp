/*
 * Plays start-ups of the client against a test server and checks what the loader requests, shows,
 * logs and reports. A test first prepares files, options, preferences or server faults, then
 * begins a run: Start leaves the frames to the test, for checks in mid-load, Boot stands where the
 * load should get through, and TryBoot gives back whether it did. The outcome is read from request
 * counts, the loader view, the states of the load steps, the log or Lua values. Requests add up
 * over the restarts within a test until ClearRequests, so exact counts depend on where it is
 * called. The last two tests work without the shared fixture, because they handle the root or
 * several games themselves.
 */
#include "app/game_root.h"
#include "app/loader_view.h"
#include "app/lua/lua_call.h"
#include "core/scheduling/frame_time.h"
#include "core/string_utility.h"
#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/base/text.h"
#include "host/loop/loop.h"
#include "host/prefs/folders.h"
#include "host/prefs/preferences.h"
#include "host/scene/game_object.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/download_queue.h"
#include "loading/login_log.h"
#include "object/ui_prefab_pools.h"
#include "pack/byte_writer.h"
#include "pack/formats.h"
#include "platform/player_prefs.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using serve::Fault;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// Gives the tests below a game and its server, with helpers for the two outcomes read most often:
// the loader view and the step reports.
class Boot : public testing::Test {
protected:
    // Asks for the current root and view at every call, so it can be used again after a restart.
    // The display comes back by value: call again after stepping frames to see a change.
    RGUIWebGLLoaderView::Display Shown() { return game.GetRoot().GetLoaderView()->GetDisplay(); }

    /// The step reports that have arrived, once there are `count`, each as its fields.
    std::vector<std::vector<std::string>> AwaitReports(int count) {
        // An EXPECT and not an ASSERT, since the function returns a value. If the wait fails, the
        // reports that did arrive are still returned, so callers must cope with a shorter list.
        // More than `count` may come back as well.
        EXPECT_TRUE(game.Await([&] { return server.CountRequests("/step-report") >= count; }));
        std::vector<std::vector<std::string>> reports;
        for (const serve::LoggedRequest& request : server.GetRequests("/step-report")) {
            // Tabs separate the fields and arrive escaped as %09. No other escape is undone, so a
            // field may still hold some.
            const std::string line = ReplaceAll(request.body, "%09", "\t");
            const std::vector<std::string_view> fields = Split(line, '\t');
            // The fields are views into `line`, which ends with this round of the loop, so they
            // are copied into strings here.
            reports.emplace_back(fields.begin(), fields.end());
        }
        return reports;
    }

    // Keeps the eleventh field, index 10, of every report. A report with fewer fields makes `at`
    // throw, which fails the test rather than reading past the end.
    std::vector<std::string> AwaitReportCodes(int count) {
        std::vector<std::string> codes;
        for (const auto& fields : AwaitReports(count)) codes.push_back(fields.at(10));
        return codes;
    }

    Game game;
    // Bound to the server that `game` owns or reaches, so it must stay declared after `game`:
    // members are initialised in order of declaration.
    serve::Server& server = game.GetServer();
};

TEST_F(Boot, RunsTheEntryScriptAndDrivesIt) {
    // The version text is a number and a time split by a bar: "12|noon" comes back below as script
    // version 12 and in the log as "12, noon".
    game.Write("builtin/version.txt", "12|noon\n").Write(Game::kEntryScript, R"(
        frames, heard = 0, {}
        function GameUpdate() frames = frames + 1 end
        function GameFocus(has) heard[#heard + 1] = "focus " .. tostring(has) end
        function GamePause(is) heard[#heard + 1] = "pause " .. tostring(is) end)");
    game.Boot();
    // The count is checked exactly, so five steps must give five GameUpdate calls, with none made
    // before Boot returns.
    StepFrames(5);
    host::Application::SetFocused(false);
    host::Application::SetPaused(true);

    EXPECT_EQ(game.Eval("frames"), "5");
    EXPECT_EQ(game.Eval("table.concat(heard, ', ')"), "focus false, pause true");
    EXPECT_TRUE(SystemInfos::s_IsInBackGround);
    EXPECT_EQ(game.Eval("GameRoot.GetBuildScriptVersion()"), "12");
    EXPECT_TRUE(game.log.Has("当前底层版本：12, noon"));
    EXPECT_EQ(game.Eval("GameRoot.GetAssetVersion()"), game.GetAssetVersion());
    // This check has to come before the next one: the first read gets the query reply, and a
    // second read finds it empty.
    EXPECT_EQ(game.Eval("require('cjson').decode(GameRoot.GetQueryContent()).param_list.update_url"),
              server.GetUpdateUrl());
    EXPECT_EQ(game.Eval("GameRoot.GetQueryContent()"), "");
    EXPECT_TRUE(host::GameObject::Find("GameRoot/UILayer/LoadingView"));
    // The boot views are built from one blank template, which each names in turn.
    const host::GameObject* blank = host::GameObject::Find("None");
    // Ends the test on a null pointer, because the next check dereferences it.
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->GetComponent<RGUIPrefabIdentifier>()->assetName, "loadingview.prefab");
    EXPECT_EQ(Shown().percent, "70%");
    EXPECT_FALSE(game.log.Has("BigBug"));
}

TEST_F(Boot, AVersionWhoseFirstFieldIsNoNumberKeepsTheNumberAndTakesTheTime) {
    // Both values are static and outlast this test's game, so they go into the keeper before the
    // test changes them.
    const KeptValues keep(GameRoot::scriptVersion, GameRoot::scriptVersionTime);
    GameRoot::scriptVersion = 0;
    game.Write("builtin/version.txt", "dev|dusk\n");
    game.Start();
    EXPECT_EQ(GameRoot::scriptVersion, 0);
    EXPECT_EQ(GameRoot::scriptVersionTime, "dusk");
    EXPECT_TRUE(game.log.Has("当前底层版本：0, dusk"));
}

/// The loader steps inside the frame's load block, which runs as many times as the priority of the moment asks: none
/// holds the start-up where it stands.
TEST_F(Boot, TheLoadBlockRunsAsOftenAsThePriorityAsks) {
    const KeptValues keep(LuaCall::updateLoopInNormalPriority, LuaCall::updateLoopInHighPriority);
    // With no rounds of the load block in a frame, a whole second of frames leaves the query step
    // waiting and no request sent.
    LuaCall::updateLoopInNormalPriority = 0;
    game.Start();
    StepSeconds(1);
    EXPECT_EQ(game.GetRoot().GetLoader()->GetState(WebGLLoader::LoadStepType::QueryUrl), WebGLLoader::State::WaitLoad);
    EXPECT_EQ(server.CountRequests("init-query"), 0);

    // One round a frame at high priority is enough to finish the load, even though the normal
    // count is still 0.
    LuaCall::updateLoopInHighPriority = 1;
    WebGLLoadUtility::SetIsUseUIHighPriority(true);
    EXPECT_TRUE(game.TryBoot());
    // Set back by hand, since the keeper above holds just the two counts. The check before it is
    // an EXPECT, so this line is reached even when the boot fails.
    WebGLLoadUtility::SetIsUseUIHighPriority(false);
}

TEST_F(Boot, AScriptFromSeveralPartsHasItsLibraries) {
    // A small part size makes the entry script's bundle span several files, which the request
    // count below confirms. The script then uses a library of each kind: 1 shifted left by 9 is
    // 512, packed as two little-endian bytes ahead of the text "[7]", whose base64 form is "Wzdd".
    game.Write("game.json", R"({"lua": {"partSize": 256}})").Write(Game::kEntryScript, R"(
        local packed = struct.pack("<I2s", bit.lshift(1, 9), require("cjson").encode({7}))
        local number, text = struct.unpack("<I2s", packed)
        result = number .. " " .. require("mime.core").b64(text))");
    game.Boot();
    EXPECT_GE(server.CountRequests("lua/login_ab_"), 2);
    EXPECT_EQ(game.Eval("result"), "512 Wzdd");
}

TEST_F(Boot, ADesktopBrowserFetchesTheContainersWithItsOwnTextures) {
    game.Set("platType", "Web").Boot();
    // Exactly one request for each container also shows that neither was tried again or fetched in
    // a second variant.
    EXPECT_EQ(server.CountRequests("initcfg_brotli_dxt_"), 1);
    EXPECT_EQ(server.CountRequests("initres_brotli_dxt_"), 1);
    EXPECT_FALSE(game.log.Has("BigBug"));
}

TEST_F(Boot, WhatShipsWithTheClientIsNotDownloaded) {
    // The first Pack publishes the login bundle so that its full name can be found. The bundle is
    // then copied among the packaged files, and the second Pack takes that copy in.
    game.Write(Game::kEntryScript, "").Pack();
    const std::string part = game.FindPublished("lua/login_ab");
    game.Write("packaged/AssetBundle/" + part, *host::ReadTextFile(game.GetCdnFolder() + "/" + part)).Pack();
    game.Boot();
    EXPECT_EQ(server.CountRequests("login_ab"), 0);
}

TEST_F(Boot, AsksTheQueryServerAndReportsItsSteps) {
    // The values patched in here come back in the reports below: "agent7" as the fourth field and
    // "3.1" as the fifteenth.
    server.PatchQueryReply(R"({"param_list": {"agent_id": "agent7", "channel_id": null},
                               "version_info": {"package_info": {"version": "3.1"}}})");
    game.Boot();
    // Read from the running game, because the same identifier must appear both in the query's
    // address and in the reports.
    const std::string device = game.Eval("DeviceTool.GetDeviceID()");
    EXPECT_EQ(server.GetRequests("init-query").at(0).target,
              "/init-query.php?os=android&plat=dev&pkg=&data=&device=" + device);

    // The order is left open, as reports are separate requests, but the set is exact: a sixth
    // report or a repeated code fails.
    EXPECT_THAT(AwaitReportCodes(5), UnorderedElementsAre("9000", "9005", "9007", "9008", "9010"));
    const auto any = testing::_;
    // Holds for all five reports. The first wildcard is the eleventh field, the code that was
    // checked just above.
    EXPECT_THAT(AwaitReports(5), testing::Each(ElementsAre("12", "pz63", "cn", "agent7", "-", "7759204", "-", "-", "-",
                                                           "-", any, HasSubstr("Linux"), any, device, "3.1",
                                                           HasSubstr(game.GetAssetVersion()), "android_app")));
}

TEST_F(Boot, TheLaunchQueryOfARestartWaitsATenthOfASecond) {
    using Step = WebGLLoader::LoadStepType;
    game.Boot();
    game.GetRoot().Restart();
    // The old run's query had succeeded.
    ASSERT_TRUE(StepUntil([] {
        // Asked afresh at every step, with null checks for the root and its loader, since either
        // may be absent while the restart is under way.
        const GameRoot* root = GameRoot::Instance();
        return root && root->GetLoader() && root->GetLoader()->GetState(Step::QueryUrl) != WebGLLoader::State::LoadSucc;
    }));
    // Taken after the wait, so that it refers to the new run's loader and not to the one being
    // replaced.
    const WebGLLoader& loader = *game.GetRoot().GetLoader();
    const float begun = SRPTime::GetFrameTime();
    // Stops at 0.06 seconds, well short of the tenth, so that the length of a frame cannot carry a
    // check past the moment of sending.
    while (SRPTime::GetFrameTime() < begun + 0.06f) {
        EXPECT_EQ(loader.GetState(Step::QueryUrl), WebGLLoader::State::WaitLoad) << SRPTime::GetFrameTime() - begun;
        StepFrames(1);
    }
    // Brings the total to at least 0.12 seconds, past the tenth by more than the time between the
    // restart and `begun` needs to matter.
    StepSeconds(0.06);
    EXPECT_NE(loader.GetState(Step::QueryUrl), WebGLLoader::State::WaitLoad) << "sent";
}

TEST_F(Boot, TriesTheQueryUrlsInTurnAndSavedFallbacksFirst) {
    // Doubled braces come out of Format as single ones; {0} is the URL that this reply asks the
    // client to remember for its next run.
    server.PatchQueryReply(Format(R"({{"param_list": {{"fallback_url": ["{0}"]}}}})", server.GetUrl("/fallback")));
    game.Set("queryUrl", Format("{0},{1},{2}", server.GetUrl("/dead1"), server.GetUrl("/dead2"), server.GetQueryUrl()));
    game.Boot();
    // A dead URL is tried eight times before the next in the list has its turn.
    EXPECT_EQ(server.CountRequests("/dead1"), 8);
    EXPECT_EQ(server.CountRequests("/dead2"), 8);

    // Waits for the first run's reports before clearing the log. One that came in late would
    // otherwise take the place of the restart's query at index 0.
    AwaitReports(5);
    server.ClearRequests();
    game.Restart();
    EXPECT_THAT(server.GetRequests().at(0).target, testing::StartsWith("/fallback?os=android"));
}

TEST_F(Boot, ShowsWhyItFailedAndRestartsFromTheButton) {
    struct Case {
        Fault answer;
        std::string message;
    };
    const auto reply = [](std::string body) { return Fault{.status = 200, .body = std::move(body)}; };
    // Wraps a version_info object in a reply that has an update URL and the update_package switch
    // on, so the load gets as far as the package and version checks.
    const auto versioned = [&](std::string_view more) {
        return reply(Format(R"({{"param_list": {{"update_url": "x", "switch_list": {{"update_package": true}}}}, )"
                            R"("version_info": {0}}})",
                            more));
    };
    // Among the blocked logins, a given IP is named first, an empty one gives way to the device,
    // and a reply with no `msg` gets the bare text. Both "_7" and "7" are refused as versions: one
    // has nothing before its underscore, the other has no underscore.
    const Case cases[] = {
        {{.status = 503}, "连接服务器失败"},
        {reply("<html>"), "Query解析失败"},
        {reply("[1]"), "Query解析失败"},
        {reply(R"({"ret": "ok"})"), R"(更新url获取失败：{"ret": "ok"})"},
        {reply(R"({"ret": "login block", "msg": {"ip": "1.2.3.4", "device": "d"}})"), "IP已被封禁：1.2.3.4"},
        {reply(R"({"ret": "login block", "msg": {"ip": "", "device": "d"}})"), "您的设备已被封禁,设备为:d"},
        {reply(R"({"ret": "login block"})"), "您的设备已被封禁"},
        {versioned(R"({"assets_info": {"version": "_7"}})"), "version is Invalid: _7"},
        // 0.9.9.9 counts as 999, and the installed 1.0.0 as 100. A desktop cannot install the package.
        {versioned(R"({"package_info": {"version": "0.9.9.9", "url": "u", "md5": "m", "size": 1}})"), "执行换包失败"},
        // Without its URL the package is passed over.
        {versioned(R"({"package_info": {"version": "9.0.0"}, "assets_info": {"version": "7"}})"),
         "version is Invalid: 7"},
    };
    // Taken by copy, since the table is const and `match` is filled in for each round.
    for (auto [answer, message] : cases) {
        answer.match = "init-query";
        server.AddFault(answer);
        // A boot that succeeds here ends the test: there would be no message box to read or button
        // to press.
        ASSERT_FALSE(game.TryBoot());
        EXPECT_TRUE(Shown().isMessageBoxShown);
        EXPECT_EQ(Shown().message, message);
        EXPECT_EQ(Shown().buttonCaption, "确定");
        server.ClearFaults();
        // Begins the run that the next round's TryBoot, or the Boot after the loop, carries on. No
        // frame is stepped before the next AddFault.
        game.GetRoot().GetLoaderView()->OnClickMessageBoxBtn();
    }
    game.Boot();
    EXPECT_FALSE(Shown().isMessageBoxShown);
}

// A check that cannot be made is logged and passed over: the load goes on with the installed application.
TEST_F(Boot, APackageCheckThatCannotBeMadeIsLoggedAndPassedOver) {
    const struct {
        std::string_view versionInfo, error;
    } cases[] = {
        {R"({})", "Upgrade APK Error!!!!：the reply has no package_info"},
        {R"({"package_info": {"version": "9.0.0", "md5": "m", "size": 1}})",
         "Upgrade APK Error!!!!：package_info has no \"url\""},
    };
    bool isBooted = false;
    for (const auto& [versionInfo, error] : cases) {
        SCOPED_TRACE(versionInfo);
        server.PatchQueryReply(Format(R"({{"param_list": {{"switch_list": {{"update_package": true}}}}, )"
                                      R"("version_info": {0}}})",
                                      versionInfo));
        // Without this, a message from an earlier round could satisfy the check.
        game.log.Clear();
        // `exchange` returns the old value while setting the new one: false in the first round,
        // which boots, and true afterwards, which restarts.
        std::exchange(isBooted, true) ? game.Restart() : game.Boot();
        EXPECT_TRUE(game.log.Has(error));
        EXPECT_EQ(game.GetRoot().GetLoader()->GetState(WebGLLoader::LoadStepType::ApkUpdate),
                  WebGLLoader::State::LoadSucc);
    }
}

TEST_F(Boot, AsksAnAuditUrlAloneAndDecodesItsReply) {
    const std::string key = "0123456789abcdefghijABCDEFGHIJkl";
    std::string text =
        Format(R"(%7B"param_list": {{"update_url": "{0}", "switch_list": {{"newui_audit_version": true}}}}}})",
               ReplaceAll(server.GetUpdateUrl() + "/", "/", "\\/"));
    // XOR with the key repeated over the text: byte 32 meets key[0] again. Applying the same key a
    // second time restores the text, which is how the reply can be read. The escaped opening
    // brace, the "\/" escapes and the extra slash after the URL are further forms that the client
    // has to undo.
    for (size_t i = 0; i < text.size(); ++i) text[i] ^= key[i % key.size()];
    // The ordinary query URL comes first in the list, yet it must be left alone once an audit URL
    // is present. The count of init-query at the end covers both runs, as the requests are not
    // cleared between them.
    game.Set("replyKey", key)
        .Set("queryUrl", server.GetQueryUrl() + "," + server.GetUrl("/audit?p={{plat}}&o={{os}}{{speed}}"));

    EXPECT_FALSE(game.TryBoot());
    // The placeholders are filled in before sending: the platform becomes "dev" and the system
    // "android". With no answer, the URL is tried eight times and the run fails.
    EXPECT_EQ(server.CountRequests("/audit?p=dev&o=android"), 8);
    server.AddFault({.match = "/audit", .status = 200, .body = StringUtil::ToBase64Str("2xx" + text)});
    game.Restart();

    EXPECT_EQ(server.CountRequests("init-query"), 0);
    // The reply has no asset version, so it is taken from version.txt. A slash left over from the
    // reply's URL would give "/cdn//version.txt" and a count of 0.
    EXPECT_EQ(server.CountRequests("/cdn/version.txt?version="), 1);
    EXPECT_FALSE(Shown().isProgressShown);
}

TEST_F(Boot, AnOverrideUrlTakesThePlaceOfTheRepliesUrlsAndVersion) {
    server.PatchQueryReply(R"({"version_info": {"assets_info": {"version": "stale_1"}}})");
    // The override names the backup folder, so any request under /cdn/ would mean that the reply's
    // own URL had been used; likewise "stale_1" must not become the asset version.
    game.Set("overrideUpdateUrl", server.GetBackupUrl());
    game.Boot();
    EXPECT_EQ(server.CountRequests("/cdn/"), 0);
    EXPECT_EQ(game.Eval("GameRoot.GetAssetVersion()"), game.GetAssetVersion());
}

TEST_F(Boot, AReplyWithoutAnAssetVersionTakesItFromTheVersionTextOfTheUpdateUrlThatAnswers) {
    server.PatchQueryReply(R"({"version_info": {"assets_info": {"version": ""}}})");
    for (const std::string_view text : {"7", "_7"}) {
        SCOPED_TRACE(text);
        // The server does answer, but with a version that is refused: "7" has no underscore and
        // "_7" nothing before it. The log then names the first update URL.
        server.AddFault({.match = "/version.txt", .status = 200, .body = std::string(text)});
        EXPECT_FALSE(game.TryBoot());
        EXPECT_EQ(Shown().message, " Lua加载不成功");
        EXPECT_TRUE(game.log.Has(
            Format("LoadVersionTxt Fail, version is Invalid {0}/version.txt?version=", server.GetUpdateUrl())));
        server.ClearFaults();
        game.GetRoot().GetLoaderView()->OnClickMessageBoxBtn();
    }
    // With every update URL tried, the step fails with no reason of its own.
    server.AddFault({.match = "/version.txt"});
    // The fault has no folder in its match, so it hits both update URLs; the backup is the last
    // one tried and the one named in the log.
    EXPECT_FALSE(game.TryBoot());
    EXPECT_EQ(Shown().message, " Lua加载不成功");
    EXPECT_TRUE(
        game.log.Has(Format("[WebGLLoader] LoadVersionTxt Fail {0}/version.txt?version=", server.GetBackupUrl())));
    server.ClearFaults();
    game.GetRoot().GetLoaderView()->OnClickMessageBoxBtn();

    // The failed runs above asked for the same file, and the exact counts below are for this run
    // alone.
    server.ClearRequests();
    server.AddFault({.match = "/cdn/version.txt"});
    game.Boot();
    // Eight failures use up the first URL, and the backup then answers at the first request.
    EXPECT_EQ(server.CountRequests("/cdn/version.txt?version="), 8);
    EXPECT_EQ(server.CountRequests("/backup/version.txt?version="), 1);
    EXPECT_EQ(game.Eval("GameRoot.GetAssetVersion()"), game.GetAssetVersion());
}

TEST_F(Boot, FailsOverToTheSecondUpdateUrl) {
    server.AddFault({.match = "/cdn/"});
    game.Boot();
    EXPECT_EQ(game.Eval("GameRoot.GetUpdateUrl()"), server.GetBackupUrl());
    // The same five codes as in an undisturbed boot: the change of URL adds no report and takes
    // none away.
    EXPECT_THAT(AwaitReportCodes(5), UnorderedElementsAre("9000", "9005", "9007", "9008", "9010"));
}

TEST_F(Boot, GivesUpWhenBothUpdateUrlsFailOrAreTheSame) {
    // Matches the file in both folders, so changing to the second URL does not help.
    server.AddFault({.match = "initcfg"});
    EXPECT_FALSE(game.TryBoot());
    EXPECT_EQ(Shown().message, " Lua加载不成功");
    EXPECT_THAT(AwaitReportCodes(3), UnorderedElementsAre("9000", "9005", "9006"));

    // The second URL is now the same as the first, and the fault is still in place, so this run
    // too must end in failure rather than go on trying.
    server.PatchQueryReply(Format(R"({{"param_list": {{"update_url2": "{0}"}}}})", server.GetUpdateUrl()));
    game.GetRoot().Restart();
    EXPECT_FALSE(game.TryBoot());
}

TEST_F(Boot, AShaderBundleThatIsNotResidentIsFetchedFirstAndTheLoadEndsWithoutIt) {
    using Step = WebGLLoader::LoadStepType;
    // Keeps each matching message from the searched text onwards, so whatever stands before it in
    // the log item does not enter the comparison.
    const auto loggedShaderResults = [] {
        std::vector<std::string> results;
        for (const WebGLLoginLog::LogItem& item : WebGLLoginLog::GetItems()) {
            if (const std::size_t at = item.log.find("LoadShader complete,  "); at != std::string::npos)
                results.push_back(item.log.substr(at));
        }
        return results;
    };
    WebGLLoginLog::Open();
    server.AddFault({.match = "shaders_v5"});
    EXPECT_FALSE(game.Set("isUseRBatch", "true").Set("batchBufferType", "NoneBuffer").TryBoot());
    EXPECT_EQ(game.GetRoot().GetLoader()->GetState(Step::Shader), WebGLLoader::State::LoadFail);
    // No request for the resident container shows the order: the shader step comes first, and its
    // failure stops the load before that.
    EXPECT_EQ(server.CountRequests("initres_brotli"), 0);
    EXPECT_THAT(loggedShaderResults(), ElementsAre("LoadShader complete,  isSucc = False, shaderName = shaders_v5"));

    server.ClearFaults();
    game.GetRoot().Restart();
    WebGLLoginLog::Open();
    game.Boot();
    EXPECT_THAT(loggedShaderResults(),
                testing::Contains("LoadShader complete,  isSucc = True, shaderName = shaders_v5"));
    EXPECT_FALSE(game.log.Has("BigBug"));
    // The login log is reached through static functions and is not part of this test's game, so
    // the test closes what it opened.
    WebGLLoginLog::OnGameStop();
}

TEST_F(Boot, AContainerThatCannotBeDecodedIsFetchedAgainFromTheOtherUrl) {
    game.Write(Game::kEntryScript, "").Pack();
    const std::string path = game.FindPublished("lzmas/initcfg_brotli_");
    std::string damaged = *host::ReadTextFile(game.GetCdnFolder() + "/" + path);
    // The length and the first 12 bytes stay as they were, so the damage lies in what follows. The
    // fault below serves it from the first URL alone; the backup still has the good file.
    std::fill(damaged.begin() + 12, damaged.end(), '\xff');
    server.AddFault({.match = "/cdn/lzmas/initcfg", .status = 200, .body = damaged});
    game.Boot();
    EXPECT_EQ(server.CountRequests("/backup/lzmas/initcfg"), 1);
    // Compares an optional with the text, so it holds for a good copy and for no copy at all: what
    // it rules out is the damaged bytes being kept.
    EXPECT_NE(host::ReadTextFile(game.GetDataFolder() + "/" + path), damaged);
}

TEST_F(Boot, AnInitConfigThatDecodesButDoesNotReadIsNotASuccessAndIsFetchedAgainFromTheOtherUrl) {
    game.Write(Game::kEntryScript, "").Pack();
    // A sound container whose payload promises a section table and ends.
    const Bytes broken = pack::WriteContainer(pack::ByteWriter().Int(32).View());
    server.AddFault({.match = "/cdn/lzmas/initcfg", .status = 200, .body = std::string(AsText(broken))});
    game.Boot();
    EXPECT_EQ(server.CountRequests("/backup/lzmas/initcfg"), 1);
    EXPECT_TRUE(game.log.Has("ReadLzma Fail, 数据已损坏"));
    // Success may be logged just for the URL whose config was read. A container that merely
    // decodes must not count, hence the pair of checks.
    EXPECT_FALSE(game.log.Has("LoadInitCfg Success " + server.GetUpdateUrl()));
    EXPECT_TRUE(game.log.Has("LoadInitCfg Success " + server.GetBackupUrl()));
}

TEST_F(Boot, AResidentContainerThatDoesNotReadIsNotASuccessAndIsFetchedAgainFromTheOtherUrl) {
    game.Write(Game::kEntryScript, "").Pack();
    const std::string path = game.FindPublished("lzmas/initres_brotli_");
    std::string damaged = *host::ReadTextFile(game.GetCdnFolder() + "/" + path);
    // Damages the second half and leaves the first as it was, so the container starts out well and
    // fails further in.
    std::fill(damaged.begin() + damaged.size() / 2, damaged.end(), '\xff');
    server.AddFault({.match = "/cdn/lzmas/initres", .status = 200, .body = damaged});
    game.Boot();
    EXPECT_EQ(server.CountRequests("/backup/lzmas/initres"), 1);
    EXPECT_FALSE(game.log.Has("LoadInitLzmaBundle Success " + server.GetUpdateUrl()));
    EXPECT_TRUE(game.log.Has("LoadInitLzmaBundle Success " + server.GetBackupUrl()));
}

// A build made without the platform's shader bundle still starts; only the settings that it carries are not applied.
TEST_F(Boot, AResidentContainerWithoutTheShaderBundleIsLoggedAndTheLoadGoesOn) {
    using Step = WebGLLoader::LoadStepType;
    game.Write(Game::kEntryScript, "").Pack();
    // A game that ran before in this process kept its shader bundle over its stop; a fresh process has none.
    WebGLBundleCache::Initialize();
    WebGLBundleCache::TryUnloadLastShaderAB();
    WebGLBundleCache::OnGameStop();
    const Bytes empty = pack::WriteContainer(pack::WriteContainerMembers({}));
    // Served from both update URLs. A container with no members still reads, so the missing bundle
    // must not cause a change of URL, which the backup count of 0 confirms.
    server.AddFault({.match = "/lzmas/initres", .status = 200, .body = std::string(AsText(empty))});
    game.Boot();
    EXPECT_TRUE(
        game.log.Has("[WebGLLoader] TryLoadAssets BigBug!!!!, ShaderAB不存在，可能是打包时未激活对应平台。: shaders"));
    EXPECT_EQ(server.CountRequests("/backup/lzmas/initres"), 0);
    EXPECT_EQ(server.CountRequests("shaders"), 0);
    EXPECT_EQ(game.GetRoot().GetLoader()->GetState(Step::InitResLzma), WebGLLoader::State::LoadSucc);
    EXPECT_EQ(game.GetRoot().GetLoader()->GetState(Step::LoginLuaLzma), WebGLLoader::State::LoadSucc);
}

TEST_F(Boot, WaitsForWhatTheHostPageFetches) {
    using Step = WebGLLoader::LoadStepType;
    // The host page writes its flags into the storage of the data folder that the client is about to open.
    host::Folders::SetPersistent(game.GetDataFolder());
    // Written before Start, so that the flags are there when the loader looks for them.
    WebGLPlayerPrefs::SetInt("JS_START_REQUIRE_QUERY_FLAG_KEY", 1);
    WebGLPlayerPrefs::SetInt("PRELOAD_ASSET_START_FLAG_KEY", 1);
    game.Set("platType", "Weixin").Start();
    const WebGLLoader& loader = *game.GetRoot().GetLoader();
    // Listed in the order in which the loader reaches the steps, since each wait has to be
    // released before the next begins. The query's key holds the reply itself; the others are end
    // flags.
    const std::tuple<Step, const char*, std::string> waits[] = {
        {Step::QueryUrl, "PRELOAD_QUERY_DATA_CACHE_KEY",
         Format(R"({{"param_list": {{"update_url": "{0}"}}}})", server.GetUpdateUrl())},
        {Step::InitCfgLzma, "PRELOAD_INIT_CFG_END_FLAG_KEY", "1"},
        {Step::InitResLzma, "PRELOAD_INIT_RES_END_FLAG_KEY", "1"},
        {Step::LoginLuaLzma, "PRELOAD_LUA_LOGIN_END_FLAG_KEY", "1"},
    };
    for (const auto& [step, key, value] : waits) {
        ASSERT_TRUE(game.Await([&] { return loader.GetState(step) != WebGLLoader::State::None; }));
        // Half a second of frames shows that the step really holds. Writing its key afterwards is
        // what lets it go on.
        StepSeconds(0.5);
        EXPECT_EQ(loader.GetState(step), WebGLLoader::State::WaitLoad) << key;
        WebGLPlayerPrefs::SetString(key, value);
    }
    game.Boot();
    // The query was answered from the stored reply, so the server was not asked.
    EXPECT_EQ(server.CountRequests("init-query"), 0);
    game.GetRoot().Restart();
    // The start flag is gone after a restart, so the new run is not told to wait for the page
    // again.
    EXPECT_FALSE(WebGLPlayerPrefs::HasKey("PRELOAD_ASSET_START_FLAG_KEY"));
}

TEST_F(Boot, AnAlipayPageIsWaitedForWithTheContainersButNotWithTheLoginBundle) {
    using Step = WebGLLoader::LoadStepType;
    host::Folders::SetPersistent(game.GetDataFolder());
    WebGLPlayerPrefs::SetInt("PRELOAD_ASSET_START_FLAG_KEY", 1);
    game.Set("platType", "Alipay").Start();
    const WebGLLoader& loader = *game.GetRoot().GetLoader();
    for (const auto& [step, key] : {std::pair{Step::InitCfgLzma, "PRELOAD_INIT_CFG_END_FLAG_KEY"},
                                    std::pair{Step::InitResLzma, "PRELOAD_INIT_RES_END_FLAG_KEY"}}) {
        ASSERT_TRUE(game.Await([&] { return loader.GetState(step) != WebGLLoader::State::None; }));
        StepSeconds(0.5);
        EXPECT_EQ(loader.GetState(step), WebGLLoader::State::WaitLoad) << key;
        WebGLPlayerPrefs::SetString(key, "1");
    }
    // Only a Weixin page fetches the login bundle, so it is not waited for here.
    game.Boot();
    // The key was not written by this test, and yet the login step succeeds, so nothing waited for
    // it.
    EXPECT_FALSE(WebGLPlayerPrefs::HasKey("PRELOAD_LUA_LOGIN_END_FLAG_KEY"));
    EXPECT_EQ(loader.GetState(Step::LoginLuaLzma), WebGLLoader::State::LoadSucc);
}

TEST_F(Boot, TheBarEasesTowardsWhatHasLoaded) {
    // Holding back this one answer stops the load at a known point, which gives the bar a fixed
    // value to approach.
    server.AddFault({.kind = Fault::Kind::Hold, .match = "initres"});
    game.Start();
    EXPECT_EQ(Shown().status, "正在请求网络");
    ASSERT_TRUE(game.Await([&] { return server.GetHeldCount() == 1; }));
    EXPECT_LT(Shown().bar, 0.4f);
    StepSeconds(2.1);
    // The bar was below 0.4 when the request arrived and has now reached its resting value. As a
    // percentage that is 45.5, shown below as 46.
    EXPECT_FLOAT_EQ(Shown().bar, 0.455f);
    EXPECT_EQ(Shown().status, "正在加载资源，请稍等");
    // A half rounds away from zero in the percent text.
    EXPECT_EQ(Shown().percent, "46%");
}

// What the start makes is there from the start on: a root that has only woken has no split-code window to tell.
TEST(Root, MakesItsSplitCodeWindowAtTheStart) {
    // Builds the root without a Game around it and steps no frames, so it has woken but not
    // started.
    GameRoot::BuildFirstScene();
    GameRoot* root = GameRoot::Instance();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetWasmSplitWindow(), nullptr);
    // Must do nothing harmful while the window is still null. The root is then destroyed by hand,
    // as no Game is there to do so.
    root->OnWasmSplitFetchJs("7");
    host::GameObject::Find("GameRoot")->Destroy();
    EXPECT_FALSE(GameRoot::Instance());
}

// Games played one after another in a process each keep their preferences in their own data folder, saved as the game
// stops, the second as well as the first; and once a game has stopped, nothing is written into its folder, which its
// owner may have removed meanwhile.
TEST(Stop, SavesTheRunsPreferencesAndWritesNothingIntoItsDataFolderLater) {
    constexpr int kRuns = 3;
    const TempFolder data;
    const auto dataFolder = [&](int run) { return data / Format("run{0}", run); };
    std::vector<std::string> saved;
    for (int run = 1; run <= kRuns; ++run) {
        {
            // The inner scope matters: leaving it destroys the game, which stops it and saves its
            // preferences before they are read below.
            Game game;
            game.options.dataFolder = dataFolder(run);
            game.Write(Game::kEntryScript, Format(R"(WebGLPlayerPrefs.SetInt("run", {0}))", run));
            game.Boot();
        }
        // A missing file becomes an empty text. Its lookup later gives the default 0, which no run
        // matches, as they count from 1.
        saved.push_back(host::ReadTextFile(dataFolder(run) + "/preferences").value_or(""));
        // Removed at once, so that the later games run while this folder is gone. Anything still
        // writing to it would bring the file back.
        host::RemoveFolder(dataFolder(run));
    }
    // A second loop, after all the runs, so that a write caused by a later game is noticed too.
    for (int run = 1; run <= kRuns; ++run) {
        EXPECT_FALSE(host::FileExists(dataFolder(run) + "/preferences")) << run;
        // The saved text is loaded from a separate folder, which keeps this check from touching
        // the runs' own folders. Runs count from 1 and the vector from 0.
        data.Write("read/preferences", saved[run - 1]);
        host::Folders::SetPersistent(data / "read");
        host::Preferences::Load();
        EXPECT_EQ(host::Preferences::GetInt("run", 0), run) << "saved as the game stopped";
    }
}

}  // namespace
}  // namespace skiff::test
