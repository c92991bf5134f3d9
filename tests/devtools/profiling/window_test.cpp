/*
 * Boots the client against a local server and drives its profiling tools as a user, a script or
 * the page would: by clicks, Lua calls and messages. The results are then read back from the
 * window's buttons, the console line and the files the server received. A typical test opens the
 * panel with the toggle, lets frames pass, clicks a recorder to stop it and waits for its upload.
 * The overlay tests instead compare the shown text with the counters of the subsystems, and the
 * sampler tests work out rates on a clock that the test controls. Recorders, counters and the
 * clock are state of the process, so tests that change them directly put them back at their end.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/game_root.h"
#include "assets/animation_pools.h"
#include "assets/pools/pool_base.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "devtools/profiling/recorders/error_log_profile.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "devtools/profiling/recorders/render_info_profile.h"
#include "devtools/profiling/recorders/shader_profile.h"
#include "devtools/profiling/window/profile_window.h"
#include "devtools/profiling/window/show_fps.h"
#include "devtools/profiling/window/wasm_split_window.h"
#include "host/animation/clip.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/script/page.h"
#include "loading/cache/bundle_cache.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "object/com_core.h"
#include "object/create/game_object_pool.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/ui_prefab_pools.h"
#include "pack/package.h"
#include "platform/player_prefs.h"
#include "profile_client.h"
#include "render/batch/batch_core.h"
#include "render/batch/texture_groups.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/objects/memory_tracker.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "scene/draw/batch_draw.h"
#include "scene/draw/plants_instance.h"
#include "serve/game_server.h"
#include "serve/server.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/game/ui.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/batching/batch_buffer.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_generators.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/effects/fps_sampler.h"

namespace skiff::test {
namespace {

// A button's label tells what its next click does: "结束" stops a recorder that collects, "开始"
// starts one that waits and "打开" opens a panel. The labels are checked against the order of the
// buttons, so a recorder added in the middle shifts the indices used here and in the tests that
// take the frame rate's button by its place.
TEST_F(ProfileWindowTest, ARealClickOnTheToggleShowsAButtonForEveryRecorder) {
    Boot();
    ASSERT_TRUE(Window().IsOpen());
    EXPECT_TRUE(WebGLProfiles::IsOpenProfile());
    // The window counts as open while its panel is still hidden; the toggle shows the panel, not
    // the window.
    EXPECT_FALSE(Node("BackGround")->GetGameObject()->GetActiveSelf());
    Click(PointOf("Toggle"));
    StepFrames(2);
    ASSERT_TRUE(Node("BackGround")->GetGameObject()->GetActiveSelf());
    game.Screenshot("profile_window");
    const std::vector<RGUINode*> buttons = Buttons();
    // Asserted rather than expected, because the fixed indices below, up to 22, read from a list
    // of this length.
    ASSERT_EQ(buttons.size(), 24u);

    // After the game's start the recorders marked for it collect, and the rest wait.
    EXPECT_EQ(Window().FindItem("ErrorLog")->state, ProfileWindow::ProfileState::Collect);
    EXPECT_EQ(TextOf("BackGround/Panel/GenerateReportsBtn"), "生成分析报告");
    std::vector<std::string> labels;
    for (RGUINode* button : buttons) {
        const RGUIText* text = static_cast<RGUIText*>(button->GetComInChildrenNodes(ComType::Text, true, true, true));
        labels.push_back(text->GetText());
    }
    EXPECT_EQ(labels[0], "结束ErrorLog");
    EXPECT_EQ(labels[1], "打开LuaProfile");
    EXPECT_EQ(labels[2], "结束FpsProfile");
    // "CpuProfile" and "FrameDebug" wait to start; the panels "Power", "Verify" and "Audio" to open.
    for (size_t index : {3u, 18u}) EXPECT_TRUE(labels[index].starts_with("开始")) << labels[index];
    for (size_t index : {12u, 19u, 22u}) EXPECT_TRUE(labels[index].starts_with("打开")) << labels[index];
}

// The script's function stands in for the collector and notes each option it is asked for. Memory
// is read with "count", whose result comes back unchanged, and switching the collector off sends
// "stop".
TEST_F(ProfileWindowTest, TheHubsLuaCollectorIsTheScriptsOwnCollectgarbage) {
    Boot(R"(
        asked = {}
        function Collectgarbage(option) asked[#asked + 1] = option return 1234 end
    )");
    EXPECT_EQ(WebGLProfiles::GetLuaMem(), 1234);
    // Looks at the last request, since the client may have asked for the figure earlier, during
    // its start.
    EXPECT_EQ(game.Eval("asked[#asked]"), "count");
    WebGLProfiles::SetLuaGCState(false);
    EXPECT_EQ(game.Eval("asked[#asked]"), "stop");
}

// Follows one recorder through its whole round: collecting, uploading after the click, and ready
// to start again once the server has answered.
TEST_F(ProfileWindowTest, ClickingTheFrameRateButtonUploadsItsGraphOnce) {
    Boot();
    Click(PointOf("Toggle"));
    StepFrames(2);
    // Gives the recorder more than two seconds of frames to measure before it is stopped.
    StepSeconds(2.5);
    RGUINode* fps = Buttons()[2];
    // The point is worked out before the click, while the panel is laid out and visible.
    const Vector2 at = CentreOf(fps);
    Click(at);
    const RGUIText* label = static_cast<RGUIText*>(fps->GetComInChildrenNodes(ComType::Text, true, true, true));
    EXPECT_EQ(label->GetText(), "上传中");
    EXPECT_EQ(Console(), "正在上传，请稍候...");
    // The answer may arrive while the click's own frames run, so the second click is tried just
    // when the upload is still on its way. Without this condition it would start a new collection
    // and the check would depend on timing.
    if (Window().FindItem("FpsProfile")->state == ProfileWindow::ProfileState::Uploading) {
        Window().Click("FpsProfile");  // while it uploads: nothing
        EXPECT_EQ(Window().FindItem("FpsProfile")->state, ProfileWindow::ProfileState::Uploading);
    }
    ASSERT_TRUE(game.Await([&] { return Console() == "FpsProfile上传成功"; }));
    // The label is the same text object as before the upload, so this also shows that the button
    // was updated in place.
    EXPECT_EQ(label->GetText(), "开始FpsProfile");
    const std::optional<std::string> graph = game.GetServer().GetUpload("probe_fps_graph.csv");
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->starts_with("AvgFPS, FrameTime(ms), LuaTime(ms), Event\n")) << *graph;
    // The header alone would also be there for an empty graph; the averages show that the recorder
    // wrote a summary of what it measured.
    EXPECT_NE(graph->find("Show{AvgFps:"), std::string::npos) << *graph;
}

// A failure leaves the recorder in a state of its own, UploadFail, but with the same "开始" label as
// one that is idle. The next click goes from there straight back to Collect, and a successful
// upload then ends in None.
TEST_F(ProfileWindowTest, AFailedUploadShowsItsReasonAndTheNextClickCollectsAgain) {
    using State = ProfileWindow::ProfileState;
    Boot();
    Click(PointOf("Toggle"));
    StepFrames(2);
    StepSeconds(2.5);
    // Every upload goes to the one report address.
    game.GetServer().AddFault({.match = "game_id="});
    RGUINode* fps = Buttons()[2];
    Click(CentreOf(fps));
    // Waits for the prefix alone, as the reason after it depends on how the request failed.
    ASSERT_TRUE(game.Await([&] { return Console().starts_with("FpsProfile上传失败，原因："); })) << Console();
    EXPECT_EQ(Window().FindItem("FpsProfile")->state, State::UploadFail);
    EXPECT_EQ(LabelOf(fps), "开始FpsProfile");

    // The fault has no limit on its uses here, so it must go before the second upload is tried.
    game.GetServer().ClearFaults();
    Click(CentreOf(fps));
    EXPECT_EQ(Window().FindItem("FpsProfile")->state, State::Collect);
    EXPECT_EQ(LabelOf(fps), "结束FpsProfile");
    StepSeconds(2.5);
    Click(CentreOf(fps));
    ASSERT_TRUE(game.Await([&] { return Console() == "FpsProfile上传成功"; })) << Console();
    EXPECT_EQ(Window().FindItem("FpsProfile")->state, State::None);
}

// The combined report and the separate files of the recorders come out of the one button.
// Messages, events and downloads are made first so that the files have something to show.
TEST_F(ProfileWindowTest, TheReportButtonAsksEveryRecorderAndUploadsOneCombinedReport) {
    Boot();
    Click(PointOf("Toggle"));
    StepFrames(2);
    // Gives the error log a line of its own, so that its file is uploaded along with the report.
    Log::Error("a line for the error log");
    for (int time = 0; time < 3; ++time) ASSERT_EQ(game.Run("WebGLGameEngineEvent.OnOtherEvent('OpenView Bag')"), "");
    Click(PointOf("BackGround/Panel/GenerateReportsBtn"));
    Click(PointOf("BackGround/Panel/GenerateReportsBtn"));
    ASSERT_TRUE(game.Await([&] { return Console() == "分析完成"; }));
    const std::optional<std::string> report = game.GetServer().GetUpload("probe_reports.txt");
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->starts_with("游戏在线时长:")) << *report;
    // The search goes on from the last title found, so the sections must stand in this order and
    // not merely be present.
    size_t at = 0;
    for (std::string_view title : {"【Res-AssetBundle】", "【Res-GameObject】", "【Res-Asset】", "【Load】",
                                   "【Download】", "【Memory】", "【GLRenderInfo】", "【ErrorLog】", "【CPU性能】"}) {
        const size_t next = report->find(title, at);
        ASSERT_NE(next, std::string::npos) << title << " in\n" << *report;
        at = next;
    }
    EXPECT_TRUE(game.GetServer().GetUpload("probe_errorlog.txt"));
    // A file that was not uploaded becomes an empty string, which fails the checks below with a
    // readable message instead of reading an empty optional.
    const std::string downloads = game.GetServer().GetUpload("probe_download.csv").value_or("");
    const std::string loads = game.GetServer().GetUpload("probe_load.csv").value_or("");
    // The client's own downloads, by their names below the update URL, with their priority and one completion; the
    // event raised three times has one row in each file.
    EXPECT_THAT(downloads, ::testing::HasSubstr("\n0, lua/xinshou_ab_")) << downloads;
    EXPECT_THAT(downloads, ::testing::Not(::testing::HasSubstr("http"))) << downloads;
    EXPECT_THAT(downloads, ::testing::ContainsRegex(", WxSync, Lv.-1, 1\n")) << downloads;
    // Counts the places where the text occurs by searching again one byte after each find. Three
    // rows of the event would give 3, so the expected 1 shows that the repeats were folded
    // together.
    const auto rowsOf = [](std::string_view file, std::string_view part) {
        int rows = 0;
        for (std::size_t at = file.find(part); at != std::string_view::npos; at = file.find(part, at + 1)) ++rows;
        return rows;
    };
    EXPECT_EQ(rowsOf(downloads, "【Event】OpenView Bag, "), 1) << downloads;
    EXPECT_EQ(rowsOf(loads, "【Event】OpenView Bag, "), 1) << loads;
}

// The summary lives on the server and is shared by the runs: each stop downloads it, adds its own
// lines and uploads it again. A line found there raises the count of its record, and a record
// marked as ignored leaves the summary for the ignore file.
TEST_F(ProfileWindowTest, TwoRunsShareOneErrorSummaryAndALineMarkedIgnoredMovesToTheIgnoreFile) {
    const auto fileName = [](std::string_view kind) {
        return Format("alldevice_errorlog_{0}_{1}_{2}.csv", kind, WebGLProfiles::GetPlatformName(),
                      WebGLProfiles::GetReportGameId());
    };
    // The summary's records of a message, each as "time field,count".
    const auto recordsOf = [&](std::string_view message) {
        // A line such as "T,the mast creaks,,1" splits into four fields and gives "T,1". The
        // header also has four fields, but its second is "message". A message that holds a comma
        // would split into more than four and be passed over, so the tests' messages have none.
        std::vector<std::string> records;
        const std::string summary = game.GetServer().GetUpload(fileName("summary")).value_or("");
        for (const std::string_view line : Split(summary, '\n')) {
            const std::vector<std::string_view> fields = Split(line, ',');
            if (fields.size() == 4 && fields[1] == message) records.push_back(Format("{0},{1}", fields[0], fields[3]));
        }
        return records;
    };
    // Stopping uploads the log and merges it into the summary; the button comes back when that has answered.
    const auto stop = [&] {
        // A fatal failure inside a lambda leaves just the lambda, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(ClickLabelled("结束ErrorLog"));
        ASSERT_TRUE(game.Await([&] { return ButtonLabelled("开始ErrorLog") != nullptr; }));
        EXPECT_EQ(Console(), "ErrorLog上传成功");
    };
    // Each run logs its lines, and its error log is stopped.
    const auto run = [&](std::initializer_list<std::string_view> lines) {
        // The toggle turns the panel over, so this is called once after a start. Later stops in
        // the same run use `stop` directly, with the panel already shown.
        Click(PointOf("Toggle"));
        StepFrames(2);
        for (const std::string_view line : lines) Log::Error(line);
        ASSERT_NO_FATAL_FAILURE(stop());
    };

    Boot();
    // The third message has a line break, which would tear a line of the summary in two if it were
    // written as it is.
    ASSERT_NO_FATAL_FAILURE(run({"the mast creaks", "a gull calls", "the sail\nrips"}));
    ASSERT_EQ(recordsOf("the mast creaks").size(), 1u);
    EXPECT_THAT(recordsOf("the mast creaks")[0], ::testing::EndsWith(",1"));
    // Kept as "time,count" from the first run; its time is used below to find the very line to
    // mark.
    const std::string gullRecord = recordsOf("a gull calls").at(0);

    // The page's errors are kept after a stop. One that comes while a report is on its way waits for the next report,
    // and what the first one merged is not merged again.
    game.GetServer().AddFault(
        {.kind = serve::Fault::Kind::Hold, .match = "/json/alldevice_errorlog_summary", .times = 1});
    // The recorder is started and stopped a second time within the same run, now with one new
    // line.
    ASSERT_TRUE(ClickLabelled("开始ErrorLog"));
    Log::Error("the tide turns");
    ASSERT_TRUE(ClickLabelled("结束ErrorLog"));
    // The report has reached the download of the summary and stands still there. This is the
    // moment at which a new error must not slip into the report that is under way.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    // Handed to the recorder directly, as the page would do it, because the recorder is stopped
    // and its button shows an upload.
    WebGLProfiles::GetProfile<WebGLErrorLogProfile>().ConsoleErrorLog("a late page error");
    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] { return ButtonLabelled("开始ErrorLog") != nullptr; }));
    EXPECT_TRUE(recordsOf("a late page error").empty());
    ASSERT_TRUE(ClickLabelled("开始ErrorLog"));
    // Nothing new was logged since the start, so this report carries just the error that came
    // late.
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_EQ(recordsOf("a late page error").size(), 1u);
    // Two more reports have gone out since the first, and the count is still 1: a line that was
    // merged once does not add to its record again.
    EXPECT_THAT(recordsOf("the mast creaks"), ::testing::ElementsAre(::testing::EndsWith(",1")));

    // A maintainer marks the gull's line on the server as one to ignore.
    std::string summary = *game.GetServer().GetUpload(fileName("summary"));
    // The part before the first comma: a record of "T,1" gives "T".
    const std::string gullTime = gullRecord.substr(0, gullRecord.find(','));
    // Replacing zero characters inserts the mark in front of the time, so the line becomes
    // "【ignore】T,a gull calls,...". Searching for time and message together finds the start of
    // that line.
    summary.replace(summary.find(gullTime + ",a gull calls"), 0, "【ignore】");
    const Ref<host::HttpRequest> put =
        host::HttpRequest::Put(game.GetServer().GetUrl("/json/" + fileName("summary")),
                               ByteSpan(reinterpret_cast<const uint8_t*>(summary.data()), summary.size()));
    put->Send();
    // The changed summary must be on the server before the restart, or the second run could merge
    // into the unmarked one.
    ASSERT_TRUE(game.Await([&] { return put->IsDone(); }));

    // The client starts afresh while the server keeps its files, which is what makes this a second
    // run and not a continuation.
    game.Restart();
    StepFrames(2);
    ASSERT_NO_FATAL_FAILURE(run({"the mast creaks", "a gull calls", "the sail\nrips"}));
    EXPECT_THAT(recordsOf("the mast creaks"), ::testing::ElementsAre(::testing::EndsWith(",2")))
        << "the second run counts up the first run's record";
    // The line break is stored as "【换行】". The new message has to be turned into that form before
    // it is looked up; otherwise it would get a second record with a count of 1 instead of raising
    // the first to 2.
    EXPECT_THAT(recordsOf("the sail【换行】rips"), ::testing::ElementsAre(::testing::EndsWith(",2")))
        << "a message with line breaks finds its record in the form that the summary keeps it";
    // The mark sits in the time field and does not hide the message from `recordsOf`, so an empty
    // result means that the marked line itself has gone from the summary too.
    EXPECT_THAT(recordsOf("a gull calls"), ::testing::IsEmpty()) << "ignored, and left out when it comes again";
    const std::string ignored = game.GetServer().GetUpload(fileName("ignore")).value_or("");
    // The line break in front shows that the ignore file's line starts with the message, with no
    // time or mark before it.
    EXPECT_NE(ignored.find("\na gull calls"), std::string::npos) << ignored;
}

// Lines leave the error log as soon as their merge is uploaded, before its stop hears of it: a stop that answers with
// another report sends nothing twice, and the summary counts each line once.
TEST_F(ProfileWindowTest, AnErrorReportAskedForFromTheAnswerOfTheLastFindsItsLinesGone) {
    Boot();
    auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    Log::Error("the keel cracks");
    // Hands the logged line on at once; no frame is stepped between here and the stop below.
    Log::DeliverPending();
    // Both answers are optional so that "not answered yet" differs from an answer of false or of
    // an empty text, which is the very thing expected of the second.
    std::optional<bool> first;
    std::optional<std::string> second;
    errors.Stop([&](bool isSucc, std::string_view) {
        first = isSucc;
        // The second stop is made from inside the first one's answer, the earliest moment at which
        // a caller can ask again. Had the lines still been in the log then, they would be merged
        // twice and the record would end in 2.
        errors.Stop([&](bool, std::string_view text) { second = std::string(text); });
    });
    ASSERT_TRUE(game.Await([&] { return second.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, "") << "nothing was left to report";
    const std::string summary =
        game.GetServer()
            .GetUpload(Format("alldevice_errorlog_summary_{0}_{1}.csv", WebGLProfiles::GetPlatformName(),
                              WebGLProfiles::GetReportGameId()))
            .value_or("");
    // The field between the two commas is the stack trace, empty for this message, and 1 is the
    // count.
    EXPECT_NE(summary.find(",the keel cracks,,1\n"), std::string::npos) << summary;
}

// The ignore file keeps its lines in the order that they came: the downloaded ones, then each newly ignored one.
TEST_F(ProfileWindowTest, TheErrorLogsIgnoreFileKeepsItsLinesInTheirOrder) {
    const auto serverName = [](std::string_view kind) {
        return Format("/json/alldevice_errorlog_{0}_{1}_{2}.csv", kind, WebGLProfiles::GetPlatformName(),
                      WebGLProfiles::GetReportGameId());
    };
    const auto put = [&](std::string_view kind, const std::string& text) {
        const Ref<host::HttpRequest> request =
            host::HttpRequest::Put(game.GetServer().GetUrl(serverName(kind)),
                                   ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        request->Send();
        ASSERT_TRUE(game.Await([&] { return request->IsDone(); }));
    };
    Boot();
    Click(PointOf("Toggle"));
    StepFrames(2);
    // The words are in no sorted order, so a file written out from a sorted or hashed collection
    // would come back changed.
    const std::string downloaded = "zeta\nalpha\nmu\nbeta\nomicron\ngamma\nkappa\ndelta\n";
    ASSERT_NO_FATAL_FAILURE(put("ignore", "ignoreMessage\n" + downloaded));
    // The summary starts out with one record that is already marked, so the next stop has a line
    // to move to the ignore file without a second run.
    ASSERT_NO_FATAL_FAILURE(put("summary", "time,message,stacktrace,reportTimes\n【ignore】t,psi,,1\n"));
    // A fresh line gives the stop something to report; it is not marked, so it must not show up in
    // the ignore file.
    Log::Error("the anchor drags");
    ASSERT_TRUE(ClickLabelled("结束ErrorLog"));
    ASSERT_TRUE(game.Await([&] { return ButtonLabelled("开始ErrorLog") != nullptr; }));
    EXPECT_EQ(Console(), "ErrorLog上传成功");
    // The server's address has "/json/" before the name, while its uploads are looked up by the
    // bare name.
    const std::string uploadName = serverName("ignore").substr(std::string_view("/json/").size());
    // The file on the server is the one that was put there until the new one is in.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetUpload(uploadName) != "ignoreMessage\n" + downloaded; }));
    // "psi" comes after the eight downloaded lines, and just its message is kept, without time or
    // count.
    EXPECT_EQ(*game.GetServer().GetUpload(uploadName), "ignoreMessage\n" + downloaded + "psi\n");
}

// The error log's ignore list is replaced as soon as its download answers: by what came, or by nothing when the
// download failed. A failure of the summary's download after it does not keep the old list, nor the old summary.
TEST_F(ProfileWindowTest, TheErrorLogsIgnoreListIsReplacedAsSoonAsItsDownloadAnswers) {
    // The three stops differ in which download answers: first both, then just the ignore list,
    // then neither list is obtained because the first download fails. After each stop the
    // recorder's own copies are read, not the files.
    const auto serverName = [](std::string_view kind) {
        return Format("/json/alldevice_errorlog_{0}_{1}_{2}.csv", kind, WebGLProfiles::GetPlatformName(),
                      WebGLProfiles::GetReportGameId());
    };
    const auto stopAndAwait = [&] {
        ASSERT_TRUE(ClickLabelled("结束ErrorLog"));
        ASSERT_TRUE(game.Await([&] { return ButtonLabelled("开始ErrorLog") != nullptr; }));
    };
    Boot();
    Click(PointOf("Toggle"));
    StepFrames(2);
    const std::string ignore = "ignoreMessage\nthe bell rings\n";
    const Ref<host::HttpRequest> put =
        host::HttpRequest::Put(game.GetServer().GetUrl(serverName("ignore")),
                               ByteSpan(reinterpret_cast<const uint8_t*>(ignore.data()), ignore.size()));
    put->Send();
    ASSERT_TRUE(game.Await([&] { return put->IsDone(); }));
    const auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    Log::Error("the hull leaks");
    ASSERT_NO_FATAL_FAILURE(stopAndAwait());
    ASSERT_EQ(Console(), "ErrorLog上传成功");
    // The summary has to be filled here, or finding it empty after the next stop would prove
    // nothing.
    EXPECT_FALSE(errors.GetSummary().empty());
    ASSERT_TRUE(ClickLabelled("开始ErrorLog"));

    // Fails one request and then lifts itself, so the third stop meets a working summary again.
    game.GetServer().AddFault({.match = "/json/alldevice_errorlog_summary", .times = 1});
    Log::Error("the anchor drags");
    ASSERT_NO_FATAL_FAILURE(stopAndAwait());
    EXPECT_THAT(Console(), ::testing::StartsWith("ErrorLog上传失败，原因：下载汇总记录失败，"));
    // The ignore list was downloaded before the summary failed, and it stays although the report
    // as a whole did not succeed.
    EXPECT_TRUE(errors.GetIgnoreSet().contains("the bell rings"));
    // The summary of the successful stop is dropped when the new download fails, rather than kept
    // as an outdated copy.
    EXPECT_TRUE(errors.GetSummary().empty());

    // The unmerged line is reported again, and this time the ignore list's download fails.
    game.GetServer().AddFault({.match = "/json/alldevice_errorlog_ignore", .times = 1});
    ASSERT_TRUE(ClickLabelled("开始ErrorLog"));
    ASSERT_NO_FATAL_FAILURE(stopAndAwait());
    EXPECT_THAT(Console(), ::testing::StartsWith("ErrorLog上传失败，原因：下载忽略记录失败，"));
    // "the bell rings" was in the list until now, so the failed download has emptied it.
    EXPECT_TRUE(errors.GetIgnoreSet().empty());
}

// The connection is a real one, made from Lua over TCP to the game server of the test. The frames
// sent have known sizes, so the recorder's rows and totals can be checked as exact figures.
TEST_F(ProfileWindowTest, TheSocketRecorderFollowsAScriptsTcpConnectionToTheGameServer) {
    // The address comes from the start parameters that the client was given. In `SendOf`, "<HH"
    // packs two 16-bit numbers into four bytes, so 96 filler bytes follow for a size of 100. A
    // size under 4 would give no filler and still four bytes.
    Boot(R"(
        local address = require("cjson").decode(GameRoot.GetQueryContent()).param_list
        function Open()
            WebGLSocketNetClient.UseApplicationWebSocket = false
            client = WebGLSocketNetClient.CreateNetClient()
            client:Connect(address.game_host, tonumber(address.game_port), false, function(isUp) isConnected = isUp end)
        end
        -- A message of code 1001 with its four header bytes, `size` bytes in all.
        function SendOf(size) client:SendMsg(struct.pack("<HH", 1001, 0) .. string.rep("x", size - 4)) end
    )");
    Click(PointOf("Toggle"));
    StepFrames(2);
    ASSERT_EQ(game.Run("Open()"), "");
    ASSERT_TRUE(game.Await([&] { return game.Eval("isConnected") == "true"; }));
    // The largest message is neither the first nor the last, which tells a column for the largest
    // size from one for the latest.
    for (const int size : {100, 300, 200}) ASSERT_EQ(game.Run(Format("SendOf({0})", size)), "");
    // The server must have received the three messages before the connection is closed, so that
    // the row count below is fixed.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetGame().GetReceived().size() == 3; }));
    ASSERT_EQ(game.Run("client:Disconnect()"), "");
    StepFrames(2);

    ASSERT_TRUE(ClickLabelled("结束Socket"));
    // Two files come from one stop. This waits for the message totals and then reads the events as
    // well.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetUpload("probe_socketMsg.csv").has_value(); }));
    const std::string events = game.GetServer().GetUpload("probe_socket.csv").value_or("");
    // One header and six events: the three sends and three events of the connection. As the first
    // send has index 2, two of those come before it.
    EXPECT_EQ(std::ranges::count(events, '\n'), 1 + 6) << events;
    const std::vector<std::string_view> lines = Split(events, '\n');
    // Guards the index below; a shorter file then fails here instead of reading past the end.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines[3].starts_with("2, Send, 1001, ")) << events;
    // The first frame has 104 bytes with its length, and 104 / 1024 is 0.10.
    EXPECT_TRUE(lines[3].ends_with(", 0.1")) << "the size column: the code's first size, in KB";
    const std::string messages = game.GetServer().GetUpload("probe_socketMsg.csv").value_or("");
    // Each send counts its whole frame, the four bytes of its length too: 104, 304 and 204 bytes.
    EXPECT_NE(messages.find("1001, Send, 3, 0.30, 0.60\n"), std::string::npos) << messages;
}

TEST_F(ProfileWindowTest, APagesRenderFiguresBecomeRecordsAndGraphsOfTheRenderInfoRecorder) {
    // A browser host, whose page reaches the client by messages.
    game.Set("platType", "Web");
    // The platform is set before the start, as the client reads its parameters then.
    Boot();
    // Totals since the page's last call: draw calls, triangles and commands, then three of each shader group.
    const auto figures = [](int drawCalls) {
        return Format("0|0|{0}|60000|600|60|0|0|{0}|0|0|0|0|0|0|0|0", drawCalls);
    };
    host::Page::SendMessage("JsToEngine", "SetWebGLRenderInfo", figures(6000));
    // The number of frames between the two messages is the divisor: 6000 draw calls over 60 frames
    // make 100 a frame.
    StepFrames(60);
    host::Page::SendMessage("JsToEngine", "SetWebGLRenderInfo", figures(6000));
    // A reference to the recorder's own list, read before the recorder is stopped.
    const auto& records = WebGLProfiles::GetProfile<WebGLGLRenderInfoProfile>().GetRecords();
    ASSERT_EQ(records.size(), 1u) << "the first call only starts the count";
    EXPECT_EQ(records[0].dcCount, 100) << "per frame, over the 60 frames between the calls";

    Click(PointOf("Toggle"));
    StepFrames(2);
    ASSERT_TRUE(ClickLabelled("结束GLRenderInfo"));
    // One stop sends four files, and each is awaited by itself because their uploads need not
    // finish together.
    for (std::string_view name : {"glrenderinfo_graph", "dc_graph", "triangle_graph", "glcmd_graph"}) {
        const std::string file = Format("probe_{0}.csv", name);
        ASSERT_TRUE(game.Await([&] { return game.GetServer().GetUpload(file).has_value(); })) << file;
        EXPECT_THAT(*game.GetServer().GetUpload(file), ::testing::HasSubstr("Show{")) << file;
    }
    // With a single record of 100 draw calls, the average over the whole recording is 100 too.
    EXPECT_THAT(*game.GetServer().GetUpload("probe_dc_graph.csv"), ::testing::HasSubstr("Show{avgDC all:100 "));
}

// The first click on the recorder starts it and the second one stops and uploads it, with 30
// frames in between to trace. The file is a JSON object around one array of events, so its opening
// and its closing brackets have to be written for a trace viewer to read it.
TEST_F(ProfileWindowTest, TheCpuTraceNestsTheNetworkSpanInTheFrameSpan) {
    Boot();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    // Goes to the window by the recorder's name, so the panel need not be shown.
    Window().Click("CpuProfile");
    EXPECT_TRUE(cpu.IsOpen());
    StepFrames(30);
    Window().Click("CpuProfile");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetUpload("probe_cpuprofile.json").has_value(); }));
    const std::string trace = *game.GetServer().GetUpload("probe_cpuprofile.json");
    EXPECT_TRUE(trace.starts_with("{\n\"traceEvents\": [\n")) << trace;
    EXPECT_TRUE(trace.ends_with("]}")) << trace;
}

// The client sees compiles as bare shader sources. The recorder takes the MD5 of each source and
// looks it up in a map stored next to the shader bundle, which gives the shader's name, pass and
// keywords.
TEST_F(ProfileWindowTest, TheShaderRecorderNamesCompilesByTheKeywordMapBesideTheShaderBundleAndUploadsThem) {
    // A line of the map is "md5#shader#pass#stage#keywords"; the two lines made here differ in
    // their hash and in the stage, 0 for "vs" and 1 for "fs".
    const auto mapLine = [](std::string_view source, int stage) {
        return Format("{0}#Scene/Lit#Forward#{1}#FOG_ON\n", WebGLShaderProfile::GetShaderMd5(source), stage);
    };
    const std::string vs = WebGLShaderProfile::GetShaderMd5("vs"), fs = WebGLShaderProfile::GetShaderMd5("fs");
    // The records and the map are static and outlive a client, so they are cleared before the test
    // and again after it.
    WebGLShaderProfile::ClearForTest();
    // A fault with status 200 makes the server answer with this body, so the test needs no map
    // file on disk. It must be in place before the start, when the recorder asks for the map.
    game.GetServer().AddFault({.match = "_keyword.txt", .status = 200, .body = mapLine("vs", 0) + mapLine("fs", 1)});
    const int64_t startedAt = host::Clock::GetUnixMilliseconds() / 1000;
    // The window opens the recorder with the others at the start.
    Boot();
    // The map has to be read before a compile is reported, because the names are looked up in it;
    // 2 is the number of its lines.
    ASSERT_TRUE(game.Await([&] { return game.log.Has("[ShaderProfile] 一共有2个Shader Resource"); }));
    const std::vector<serve::LoggedRequest> asked = game.GetServer().GetRequests("_keyword.txt");
    ASSERT_EQ(asked.size(), 1u);
    const std::string prefix = Format("/cdn/{0}_keyword.txt?version=", WebGLBundleCache::GetShaderAbName());
    ASSERT_THAT(asked[0].target, ::testing::StartsWith(prefix));
    // The time in seconds, so that no cache answers with an older map.
    EXPECT_NEAR(std::stoll(asked[0].target.substr(prefix.size())), startedAt, 60);

    // The page reports the compile of one program.
    WebGLShaderProfile::OnShaderResource("vs");
    // The order matters: both sources first, then the program that is compiled from them, then the
    // render call that marks the end of the compile and so gives its cost.
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(3);
    WebGLShaderProfile::OnGLRenderCallBegin("programcompileend");
    EXPECT_TRUE(game.log.Has("Scene/Lit#Forward cost:"));
    Window().Click("Shader");
    ASSERT_TRUE(game.Await([&] { return Console() == "Shader上传成功"; })) << Console();
    const auto uploaded = [&] { return game.GetServer().GetUpload("probe_shader.csv").value_or(""); };
    const std::string row = Format(",Scene/Lit,Forward,[0-9.]+,True,FOG_ON,{0},{1}\n", vs, fs);
    // The pattern is tied to both ends of the file, so there is one header and exactly one record.
    // The text ",True," stands for a compile found in the map.
    EXPECT_THAT(uploaded(), ::testing::ContainsRegex("^Frame,Level,ShaderName,PassName,CompileCost\\(ms\\),HasFind,"
                                                     "Keywords,vsMd5,psMd5\n[0-9]+,-?[0-9]+" +
                                                     row + "$"))
        << uploaded();

    // A second run keeps the records and the map: nothing is fetched again, and the next program's record, whose
    // compile has not ended, follows the first.
    Window().Click("Shader");
    // This program reports a single source and no end of its compile. Its record therefore has a
    // negative cost, "False", no keywords and an empty field for the missing hash.
    WebGLShaderProfile::OnUseProgram(4);
    WebGLShaderProfile::OnShaderResource("fs");
    WebGLShaderProfile::OnCompileShaderProgram(4);
    Window().Click("Shader");
    // The second upload replaces the first under the same name. Waiting for three line breaks, the
    // header and two records, makes sure that the new file is the one read.
    ASSERT_TRUE(game.Await([&] { return std::ranges::count(uploaded(), '\n') == 3; })) << uploaded();
    EXPECT_THAT(uploaded(),
                ::testing::ContainsRegex(row + "[0-9]+,-?[0-9]+,Scene/Lit,Forward,-[0-9.]+,False,,," + fs + "\n$"))
        << uploaded();
    EXPECT_EQ(game.GetServer().CountRequests("_keyword.txt"), 1);
    WebGLShaderProfile::ClearForTest();
}

// The overlay's text is compared with figures read straight from the subsystems. No frame may pass
// between taking the text and reading the figures, or a counter could move on and the two would
// differ.
TEST_F(ProfileWindowTest, LuaSwitchesTheOverlayAndItsCountersAreLive) {
    Boot();
    host::GameObject* overlay = host::GameObject::Find("GameRoot/UILayer/FPSControl");
    ASSERT_TRUE(overlay);
    ShowFPS* fps = overlay->GetComponent<ShowFPS>();
    ASSERT_TRUE(fps);
    host::GameObject* root = RGUINodeTree::GetNodeInGo(overlay)->FindChildNodeByPath("Root")->GetGameObject();
    // The overlay's object is there from the start, but its root is hidden until Lua asks for it.
    EXPECT_FALSE(root->GetActiveSelf());
    EXPECT_EQ(game.Run("LuaCall.ShowFps(true)"), "");
    StepFrames(2);
    EXPECT_TRUE(root->GetActiveSelf());
    // A copy, so the text stays that of the frame just drawn.
    const std::string shown = fps->GetShownText();
    const RGUINodeTree::NodeCounts nodes = RGUINodeTree::GetNodeCounts();
    EXPECT_NE(shown.find(Format(", rNode:{0}/", nodes.total)), std::string::npos) << shown;
    EXPECT_NE(shown.find(", atexture:"), std::string::npos);
    EXPECT_NE(shown.find(", net:0.000m"), std::string::npos);
    // Each counter reads its subsystem's own figure.
    const Vector2Int pixels = Cameras::GetMainCameraPixelSize();
    const RMemoryTracker::MemInfo textures = RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::Texture);
    // The parts are built with the same divisions as the overlay's text, so whole thousands and
    // megabytes match, and a failing part is named together with the full text.
    for (const std::string& part :
         {Format(", ui:{0}/{1}k", RGUICanvasManager::totalBatchCount, RGUICanvasManager::totalIndexCount / 1000),
          Format(", mat:{0}/{1}", MaterialDatas::GetUsingMaterialCount(), MaterialDatas::GetMaterialPoolCount()),
          Format(", prefab:{0}/{1}", RGUIPrefabPools::GetTotalPrefabIdentifierCount(),
                 RGUIPrefabPools::GetTotalPrefabCount()),
          Format("\nscreen:{0}/{1}/", pixels.x, pixels.y),
          Format("\nrGo:{0}/{1}/{2}", RGUIGameObjects::GetTotalGoCount(), RGUIGameObjectPool::GetInPoolGoCount(),
                 RGUIGameObjectPool::GetWaitBackPoolGoCount()),
          Format(" rTex:{0}/{1}m/", textures.counter, textures.graphiMem / 1'048'576),
          Format(", rgo:{0}", RMemoryTracker::GetCounter(RMemoryTracker::GroupType::GameObject))}) {
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    }
    // Without this, a size of 0/0 on both sides would pass the comparison above.
    EXPECT_GT(pixels.x, 0);
    game.Screenshot("fps_overlay");

    // The counters kept at their sources: each reads what its subsystem counted by the frame just drawn. Two
    // key-value writes from Lua reach the store's counters, and the overlay shows them the frame after.
    const int writes = WebGLPlayerPrefs::totalTimes;
    ASSERT_EQ(game.Run("WebGLPlayerPrefs.SetInt('probe', 5) WebGLPlayerPrefs.SetString('probe2', 'abcd')"), "");
    EXPECT_EQ(WebGLPlayerPrefs::totalTimes, writes + 2);
    StepFrames(1);
    const std::string counted = fps->GetShownText();
    const WebGLStealDownload::Progress download = WebGLStealDownload::GetProgress();
    const WebGLStealLoad::Progress load = WebGLStealLoad::GetProgress();
    // The commas and names around the numbers belong to the search, so a figure cannot match by
    // chance as part of a longer number or in another counter's place.
    for (const std::string& part :
         {Format(", scene:{0}/{1}k/{2}k", RSceneBatchDraw::totalDc, RSceneBatchDraw::totalTriangle / 1000,
                 RScenePlantsInstance::totalTriangle / 1000),
          Format(", rt:{0}/{1}m", RenderTextures::GetTotalRtCount(), RenderTextures::GetTotalRtSize() / 1'048'576),
          Format(", wait:{0}/{1}/{2}/", WebGLLoadUtility::GetDownloadingCount(),
                 AssetPoolBase::totalPoolWaitDownloadCount, AssetPoolBase::totalPoolWaitLoadCount),
          Format(", steal:{0}/{1}/{2}m/{3}/{4}/0/0", download.stealDownloadIndex, download.targetDownloadIndex,
                 download.stealDownloadSize / 1'048'576, load.stealLoadIndex, load.targetLoadIndex),
          Format(", storge:{0}/{1:.2f}kb", WebGLPlayerPrefs::totalTimes,
                 static_cast<float>(WebGLPlayerPrefs::totalSize) / 1024),
          Format(", warm:{0}/{1}", ShaderWarmup::GetWarmupCompleteCount(), ShaderWarmup::GetTotalVaintCount()),
          Format(", textGen:{0}/{1}", RGUITextGenerators::totalGeneratorCount, RGUITextGenerators::usingGeneratorCount),
          Format(", uimesh:{0:.2f}m/{1:.2f}m", RGUIGraphicMeshPool::GetStatistics().totalMeshMemory / 1'048'576,
                 static_cast<float>(RGUIBatchBufferPool::totalMeshMemory) / 1'048'576),
          Format("\nrbatch: {0} texAry:{1}/{2}m/{3}m", EnumName(RBatchCore::batchBufferType),
                 RBatchTextureGroups::totalBatchTextureCount, RBatchTextureGroups::totalBatchTextureMemSize / 1'048'576,
                 RBatchTextureGroups::totalUsingMemSize / 1'048'576),
          Format(", log:{0}", WebGLLogs::GetReceiveHostErrorMessageCount())}) {
        EXPECT_NE(counted.find(part), std::string::npos) << part << " in " << counted;
    }
    // The boot UI's texts hold generators, and its graphics and batches own meshes.
    EXPECT_GT(RGUITextGenerators::usingGeneratorCount, 0);
    EXPECT_GT(RGUIGraphicMeshPool::GetStatistics().totalMeshMemory, 0);
    EXPECT_GT(RGUIBatchBufferPool::totalMeshMemory, 0);

    EXPECT_NE(game.Run("LuaCall.ShowFps('x')"), "") << "a wrong argument is a Lua error";
    EXPECT_EQ(game.Run("LuaCall.ShowManaged(true)"), "");
    StepFrames(1);
    // The pattern has to match the whole text: in this mode the two numbers replace the long list
    // of counters.
    EXPECT_THAT(fps->GetShownText(), ::testing::MatchesRegex("[0-9]+/[0-9]+"));
    EXPECT_EQ(game.Run("LuaCall.ShowManaged(false)"), "");
    StepFrames(1);
    EXPECT_FALSE(root->GetActiveSelf()) << "hidden the frame after";
}

// The animation row counts the clips of the animator that runs: the host's clip pools, or the engine's own.
TEST(FpsOverlay, TheAnimationRowCountsTheClipsOfTheAnimatorThatRuns) {
    test::Ui ui;
    ui.Generate([](pack::Package& package) {
        const auto clip = MakeRef<host::AnimationClip>("wave", 1.0f, WrapMode::Loop, std::vector<host::ClipCurve>{});
        package.AddHostAsset("anims/probe", "wave", host::AnimationClip::kAssetType.name, clip->Serialize());
    });
    ui.Show("{}");
    ASSERT_FALSE(RGUICore::isUseRAnimator);
    AnimationClipPools::Instance().TryGetOrLoadClip("anims/probe", "wave", LoadPriority::WxSync, false);
    ASSERT_TRUE(ui.Await([] { return AnimationClipPools::Instance().GetClipCount() == 1; }));
    // With 1 in one pool and 0 in the other, reading the wrong pool shows at once.
    ASSERT_EQ(RGUIAnimationClipPools::Instance().GetClipCount(), 0);
    auto* fps = host::GameObject::Create("FPSControl")->AddComponent<ShowFPS>();
    fps->SetSwich(true);
    StepFrames(1);
    EXPECT_THAT(fps->GetShownText(), ::testing::HasSubstr("\nanim:1/1,"));

    RGUICore::isUseRAnimator = true;
    StepFrames(1);
    // The clip is still loaded, yet the first figure drops to 0 because it now comes from the
    // engine's own pools.
    EXPECT_THAT(fps->GetShownText(), ::testing::HasSubstr("\nanim:0/1,"));
    // The flag is static, so it is set back for the tests that follow in the process.
    RGUICore::isUseRAnimator = false;
    ShowFPS::OnClientStop();
}

// The third battery figure is how long the last step of the battery lasted, in whole seconds; a level that holds
// leaves it alone.
TEST(FpsOverlay, TheBatteryFigureIsTheTimeBetweenTwoDrops) {
    test::Ui ui;
    ui.Show("{}");
    // Makes a frame last one second, so that frames can be counted as the battery's seconds.
    host::Clock::UseManual(1);
    auto* fps = host::GameObject::Create("FPSControl")->AddComponent<ShowFPS>();
    fps->SetSwich(true);
    // This host answers a battery query with 0 at once, so wait for a query to start from a known moment: the
    // next comes 30 seconds later.
    SystemInfos::s_batteryLevel = 80;
    // Each try puts 80 back and looks at what was there before; a 0 means that a query has just
    // answered. The limit of 40 is longer than the 30 seconds between two queries. From here on,
    // the test has that long to set levels by hand.
    ASSERT_TRUE(StepUntil([] { return std::exchange(SystemInfos::s_batteryLevel, 80) == 0; }, 40));
    StepFrames(1);
    const std::string first = fps->GetShownText();
    const size_t at = first.find(", bl:80/80/");
    ASSERT_NE(at, std::string::npos) << first;
    // Cuts out the battery's figures up to the next counter, with the duration included, so the
    // comparison below covers it as well.
    const std::string steady = first.substr(at, first.find(", scene:") - at);
    StepFrames(5);
    EXPECT_THAT(fps->GetShownText(), ::testing::HasSubstr(steady)) << "the level held";
    SystemInfos::s_batteryLevel = 79;
    StepFrames(1);
    // The five steady frames and this one last a second each, which makes 6s; 79 is the new level
    // and 80 the one at the start.
    EXPECT_THAT(fps->GetShownText(), ::testing::HasSubstr(", bl:79/80/6s, scene:"));
    SystemInfos::s_batteryLevel = 0;
    host::Clock::UseReal();
    ShowFPS::OnClientStop();
}

TEST_F(ProfileWindowTest, TheOverlaySwitchedOnByLuaStaysOnThroughARestart) {
    Boot();
    // Looks the overlay up afresh at each call, because a pointer taken before the restart would
    // belong to the old client. A missing overlay or root counts as hidden.
    const auto shown = [] {
        host::GameObject* overlay = host::GameObject::Find("GameRoot/UILayer/FPSControl");
        RGUINode* root = overlay ? RGUINodeTree::GetNodeInGo(overlay)->FindChildNodeByPath("Root") : nullptr;
        return root && root->GetGameObject()->GetActiveSelf();
    };
    EXPECT_EQ(game.Run("LuaCall.ShowFps(true)"), "");
    StepFrames(2);
    ASSERT_TRUE(shown());
    // The platform setting, which would hide it, is applied once in the process, not again after a restart.
    game.Restart();
    StepFrames(2);
    EXPECT_TRUE(shown());
    EXPECT_EQ(game.Run("LuaCall.ShowFps(false)"), "");
    StepFrames(2);
    EXPECT_FALSE(shown());
}

// The rate is cut to a whole number: 59 / 1.01 is 58.4, shown as 58. Before the first full second
// the overlay shows 0.
TEST_F(ProfileWindowTest, TheOverlaysRateIsTheWholeFramesASecondOfItsFirstMeasure) {
    Boot();
    const ShowFPS& fps = *host::GameObject::Find("GameRoot/UILayer/FPSControl")->GetComponent<ShowFPS>();
    // 59 frames in 1.01 s.
    host::Clock::UseManual(1.01 / 59);
    ASSERT_EQ(game.Run("LuaCall.ShowFps(true)"), "");
    // 58 frames of 1.01 / 59 s come to about 0.993 s, just short of the second that ends a
    // measure.
    StepFrames(58);
    EXPECT_THAT(fps.GetShownText(), ::testing::HasSubstr("] 0, bl:")) << "not a second yet";
    StepFrames(1);
    EXPECT_THAT(fps.GetShownText(), ::testing::HasSubstr("] 58, bl:"));
    host::Clock::UseReal();
}

// The sampler is changed from Lua while it runs. Its event is imitated by a property that takes
// part in + and -, and its period may be set to values that a timer cannot count down.
TEST_F(ProfileWindowTest, TheRootsSamplerTakesListenersByPlusAndMinusAndSurvivesBadPeriods) {
    Boot();
    // The threshold of 100 lets the jump of 60 seconds below count in full; with a small one, that
    // single frame would not end the period.
    ASSERT_EQ(game.Run(R"(
        sampler = GameRoot.Instance:GetFPSSampler()
        rates = {}
        note = function(fps) rates[#rates + 1] = fps end
        sampler.SamplePeriod = 1
        sampler.ThresholdDeltaTime = 100
        sampler.FPSEvent = sampler.FPSEvent + note)"),
              "");
    EXPECT_EQ(game.Eval("GameRoot.Instance:GetFPSSampler() == sampler"), "true");
    // The first period is the one it woke with; the new one applies from the next.
    host::Clock::Advance(60);
    StepFrames(1);
    EXPECT_EQ(game.Eval("#rates"), "1");
    ASSERT_EQ(game.Run("sampler.ThresholdDeltaTime = 0.1"), "");
    // With the cap of 0.1 this frame takes a tenth of the new one-second period. The other 0.9 s
    // hold 54 frames at 60 a second, so 55 frames are counted.
    host::Clock::Advance(2);
    StepFrames(60);
    EXPECT_EQ(game.Eval("rates[2]"), "55") << "the hitch counts as a tenth of a second";
    ASSERT_EQ(game.Run("sampler.FPSEvent = sampler.FPSEvent - note"), "");
    // Listeners come and go only through + and -: a plain assignment is refused and adds none.
    EXPECT_THAT(game.Run("sampler.FPSEvent = note"), ::testing::HasSubstr("only through + and -"));
    EXPECT_THAT(game.Run("sampler.FPSEvent = nil"), ::testing::HasSubstr("only through + and -"));
    // Five frames were left over from the last period, and 70 more go past its end, so a listener
    // still attached would have added a third rate.
    StepFrames(70);
    EXPECT_EQ(game.Eval("#rates"), "2");

    // Zero, a negative number and NaN are each run for a few frames, which have to pass without an
    // error or an endless loop.
    for (std::string_view period : {"0", "-1", "0/0"}) {
        ASSERT_EQ(game.Run(Format("sampler.SamplePeriod = {0}", period)), "");
        StepFrames(3);
    }
    // NaN is the one number that differs from itself, so this shows that the period was stored as
    // it was given.
    EXPECT_EQ(game.Eval("sampler.SamplePeriod ~= sampler.SamplePeriod"), "true");

    // The split-code window and the runtime overlay stay closed: they answer as nothing were there.
    EXPECT_EQ(game.Run("GameRoot.Instance:OnWasmSplitFetchJs('7')"), "");
    EXPECT_FALSE(game.GetRoot().GetWasmSplitWindow()->IsOpen());
    EXPECT_EQ(game.GetRoot().GetWasmSplitWindow()->GetNewCount(), 0);
    EXPECT_EQ(game.Eval("RuntimeGUIMgr.Instance:IsGUIOpening()"), "false");
    EXPECT_EQ(game.Eval("RuntimeGUIMgr.Instance:GetGameSpeed()"), "-1");
    EXPECT_EQ(game.Run("RuntimeGUIMgr.Instance:OnLoadObject('b', 'a', nil)"), "");
}

// Uses the sampling window by itself, with frame times passed in, so that the rounding and the cap
// can be checked without a clock or a client.
TEST(FPSSampleWindow, RoundsHalvesToEvenAndCapsLongFrames) {
    FPSSampleWindow window;
    window.Start(2);
    std::optional<int> rate;
    // 1/64 has an exact binary form, so 120 of them add up to precisely 1.875 and the period of 2
    // is not over yet.
    for (int frame = 0; frame < 120; ++frame) EXPECT_FALSE(window.Step(1.0f / 64, 0.1f));
    rate = window.Step(0.125f, 0.2f);
    // The last 0.125 brings the sum to exactly 2, and 121 / 2 = 60.5 lies halfway; rounding to the
    // even neighbour gives 60 and not 61.
    EXPECT_EQ(rate, 60) << "121 frames in 2 s";

    window.Start(1);
    // The frame of 2 s counts as 0.1, so the period of 1 s goes on although more time has really
    // passed.
    EXPECT_FALSE(window.Step(2, 0.1f));
    EXPECT_FLOAT_EQ(window.sampleAccumTime, 0.1f);
    // A period of nothing ends at every frame; one of no time gives no rate.
    window.Start(0);
    // The period is over at once, but no time has been summed up, and a rate would mean dividing
    // by zero.
    EXPECT_FALSE(window.Step(0, 0.1f));
    window.Start(std::numeric_limits<float>::quiet_NaN());
    // A NaN period ends at the first frame too. The frame of 0.5 s is capped at 0.1, and one frame
    // in 0.1 s is a rate of 10.
    EXPECT_EQ(window.Step(0.5f, 0.1f), 10);
    // One frame of 0.08 s is a rate of 12.5 in single precision (a little more in double), so it reports 12.
    window.Start(0.08f);
    EXPECT_EQ(window.Step(0.08f, 0.1f), 12);
}

}  // namespace
}  // namespace skiff::test

namespace skiff::test {
namespace {

// Runs the sample's own scripts instead of a script written for the test, and checks that they
// name the upload files and that their wrapped calls are counted.
TEST(SampleProfiling, TheSamplesScriptsNameTheReportsAndCountLuaCalls) {
    // Settings of the recorders are shared in the process, so what an earlier test left is dropped
    // before the client starts.
    WebGLProfiles::ForgetSettings();
    Game game{kScreen};
    game.Copy(SourcePath("sample"));
    // The profiling switch is a start parameter and has to be set before the boot for the window
    // to open.
    game.Set("useProfile", "true");
    game.Boot();
    StepFrames(2);
    ProfileWindow& window = game.GetRoot().GetProfileWindow();
    ASSERT_TRUE(window.IsOpen());
    // The wrap-call item starts with the game; stopping it uploads what the scripts counted meanwhile.
    ASSERT_EQ(window.FindItem("LuaWrap")->state, ProfileWindow::ProfileState::Collect);
    StepFrames(10);
    window.Click("LuaWrap");
    // The file's prefix comes from the sample's scripts, where the other tests here have "probe".
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetUpload("skiff_sample_luaWrap.csv").has_value(); }));
    const std::string calls = *game.GetServer().GetUpload("skiff_sample_luaWrap.csv");
    EXPECT_TRUE(calls.starts_with("function,calls\n")) << calls;
    // More than one line break means that at least one counted function follows the header.
    EXPECT_GT(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
}

}  // namespace
}  // namespace skiff::test
