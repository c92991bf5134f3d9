/*
 * Checks the profiling hub, its CPU trace and frame rate recorders and the combined report, with a
 * ReportServer object taking the uploads. The hub is reached through static calls: a test opens
 * it, starts a recorder, feeds it, then stops it or asks for a report and reads the file that was
 * handed over. An upload's callback waits until AnswerAll, so a test decides when a step may go
 * on. Exact figures come from hand-made time: a manual clock, added ticks, or the seconds passed
 * to StepFrame. Recorder references have to be fetched after OpenProfile, because opening replaces
 * the recorders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "devtools/profiling/generate_reports.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "object/view_contracts.h"
#include "report_server.h"
#include "support/frames.h"
#include "support/nginx.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

using test::ReportServer;

TEST(ProfilerHub, GivesOneRecorderPerKindAndDropsThemAtAGameStop) {
    ReportServer server;
    WebGLBaseProfile* closed = &WebGLProfiles::GetProfile(WebGLProfileType::WebGLDownloadProfile);
    EXPECT_EQ(&WebGLProfiles::GetProfile(WebGLProfileType::WebGLDownloadProfile), closed);
    // The Ref can be tested after its recorder is gone, which the raw pointer cannot. It does not
    // keep the recorder alive, or the check after OpenProfile would fail.
    const Ref<WebGLBaseProfile> held(closed);

    WebGLProfiles::OpenProfile();
    EXPECT_TRUE(WebGLProfiles::IsOpenProfile());
    EXPECT_FALSE(held) << "opening makes every recorder anew";
    // Fetched again because OpenProfile has replaced the recorder that `closed` points to.
    const Ref<WebGLBaseProfile> opened(&WebGLProfiles::GetProfile(WebGLProfileType::WebGLDownloadProfile));

    WebGLProfiles::OnGameStop();
    EXPECT_FALSE(WebGLProfiles::IsOpenProfile());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(WebGLProfiles::IsPowerProfiling());
    // There is no result to compare. The check is that the call returns without creating or
    // indexing anything out of range.
    WebGLProfiles::CreateProfile(static_cast<WebGLProfileType>(24));  // outside the kinds: nothing
}

TEST(ProfilerHub, FansNamedEventsOutAndNamesServerFiles) {
    ReportServer server;
    // Every file name starts with the title: an empty one is asked for again, one that is not is kept.
    server.title = "";
    EXPECT_EQ(WebGLProfiles::GetTitle(), "");
    server.title = "run";
    EXPECT_EQ(WebGLProfiles::GetTitle(), "run");
    server.title = "later";
    EXPECT_EQ(WebGLProfiles::GetTitle(), "run");

    WebGLProfiles::OpenProfile();
    // Taken after OpenProfile, so both references stay valid for the rest of the test, which
    // neither reopens nor stops the hub.
    auto& downloads = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
    downloads.Start();
    loads.Start();
    WebGLProfiles::OnRoleLevelUp(35);
    // Three equal calls must give a single row, numbered 1 after the level-up row 0. The same
    // event also has to reach the load recorder, which shows that the hub passes it to more than
    // one recorder.
    for (int i = 0; i < 3; ++i) WebGLProfiles::OnLoadSceneBegin("1001");
    EXPECT_NE(downloads.BuildReport().find("0, 【Event】OnRoleLevelUp 35, "), std::string::npos);
    // An event row takes no level and leaves the download's columns empty.
    EXPECT_NE(downloads.BuildReport().find(", -, -, -, -, -, Lv.0, -\n1, 【Event】OnLoadScene 1001, "),
              std::string::npos)
        << downloads.BuildReport();
    // This searches the whole report, not just the starts of rows, so a column value ending in 2
    // before a comma and a space would fail it too.
    EXPECT_EQ(downloads.BuildReport().find("2, "), std::string::npos) << "one row per distinct event";
    EXPECT_NE(loads.BuildReport().find("1, 【Event】OnLoadScene 1001, -, "), std::string::npos);

    WebGLProfiles::SetReportUrl("http://127.0.0.1:1/profile/report", "g1");
    // The second argument of SetReportUrl goes in before each dot, not just before the extension:
    // the two dots of a.b.csv give two _g1 marks.
    EXPECT_EQ(WebGLProfiles::GetServerFileName("a.b.csv"), "a_g1.b_g1.csv");
}

// The callback gets the answer's body, which a request that got no answer at all does not have.
TEST(ProfilerHub, AReportFileThatCannotBeFetchedFailsWithAnEmptyText) {
    ReportServer server;
    WebGLProfiles::SetReportUrl("http://127.0.0.1:1/profile/report", "g1");
    std::optional<std::pair<bool, std::string>> answer;
    WebGLProfiles::DownloadFile("a.csv", [&](bool isSucc, std::string_view text) { answer.emplace(isSucc, text); });
    // The answer comes while frames are stepped, not inside DownloadFile. ASSERT ends the test on
    // a timeout, so the lines below never read an empty optional.
    ASSERT_TRUE(test::StepUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second, "");
}

// The report address names the upload route; files are fetched from the json folder beside it, under their server
// names, and an error status hands over the page that came with it.
TEST(ProfilerHub, FetchesAReportFileFromTheJsonFolderUnderItsServerName) {
    ReportServer server;
    // Both folders are declared before the server, so they are destroyed after it and their paths
    // exist for as long as it runs.
    const test::TempFolder root;
    const test::TempFolder work;
    // Stored under the name the hub will ask for: a.b.csv with g1 becomes a_g1.b_g1.csv.
    root.Write("json/a_g1.b_g1.csv", "rows");
    const test::Nginx nginx(root.GetPath(), work.GetPath());
    WebGLProfiles::SetReportUrl(Format("http://127.0.0.1:{0}/profile/report", nginx.GetPort()), "g1");

    const auto fetch = [](std::string_view fileName) {
        std::optional<std::pair<bool, std::string>> answer;
        WebGLProfiles::DownloadFile(fileName,
                                    [&](bool isSucc, std::string_view text) { answer.emplace(isSucc, text); });
        EXPECT_TRUE(test::StepUntil([&] { return answer.has_value(); })) << fileName;
        // The fallback for a missing answer is success with an empty text, a pair that matches
        // neither expectation below, so a timeout cannot pass for a real result.
        return answer.value_or(std::pair(true, std::string()));
    };
    EXPECT_EQ(fetch("a.b.csv"), std::pair(true, std::string("rows")));
    // No file of that name was written, so the server answers with its error page. Unlike a failed
    // connection, this failure comes with a text.
    const auto [isSucc, text] = fetch("missing.csv");
    EXPECT_FALSE(isSucc);
    EXPECT_NE(text.find("Not Found"), std::string::npos) << text;
}

TEST(ProfilerHub, HooksOfAClosedHubRecordNothing) {
    ReportServer server;
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    // The recorder itself is started, so the zero count below comes from the closed hub holding
    // back the hooks.
    cpu.Start();
    WebGLProfiles::OnGameUpdateBegin();
    WebGLProfiles::OnGameUpdateEnd();
    EXPECT_EQ(cpu.GetRecordCount(), 0);
    WebGLProfiles::OpenProfile();
    // The earlier `cpu` reference is dead after OpenProfile; only this new one may be used.
    auto& opened = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    opened.Start();
    WebGLProfiles::OnGameUpdateBegin();
    // Nested inside the game update. Records are kept in the order their spans begin, so the
    // update is record 0 and the buffer read is record 1.
    WebGLProfiles::OnNetClientProcessReadBufferBegin();
    WebGLProfiles::OnNetClientProcessReadBufferEnd();
    WebGLProfiles::OnGameUpdateEnd();
    ASSERT_EQ(opened.GetRecordCount(), 2);
    EXPECT_EQ(opened.GetRecordNameIndex(0), 0);
    EXPECT_EQ(opened.GetRecordNameIndex(1), 1) << "a new name takes the next index on its first call";
}

/// Runs a recorder's file writing to its end, as the hub's frames do.
int StepUntilWritten(WebGLCpuProfile& cpu) {
    int frames = 0;
    // The cap turns a writer that never finishes into a failed check instead of an endless loop.
    // The frame count returned is what the tests of the per-frame budget compare.
    while (cpu.IsStepReporting() && frames < 1000) {
        cpu.Update();
        ++frames;
    }
    return frames;
}

TEST(CpuTrace, LeavesOutSpansOfAMillisecondAndWritesLongerOnes) {
    ReportServer server;
    // Starting the clock at 0 makes the timestamps in the file exact sums of the ticks added
    // below.
    host::Clock::UseManual(0);
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    cpu.Start();
    cpu.Begin("Short");
    // Exactly 1000 ticks is still left out; the limit is passed at 1001, as the span named Long
    // shows.
    cpu.AddTicksForTest(1000);
    cpu.End();
    cpu.Begin("Outer");
    cpu.Begin("Long");
    // Outer and Long both begin at 1000, after Short. Long ends at 2001 and Outer at 2001 + 5000 =
    // 7001, which gives durations of 1001 and 6001.
    cpu.AddTicksForTest(1001);
    cpu.End();
    cpu.AddTicksForTest(5000);
    cpu.End();
    // Never ended, so it has no duration and must not show up in the file.
    cpu.Begin("Open");
    bool answered = false;
    // Stop only begins the writing. The updates then build the file, and the callback runs when
    // the server answers the upload, so the next two calls are needed in this order.
    cpu.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    StepUntilWritten(cpu);
    server.AnswerAll();
    EXPECT_TRUE(answered);
    const std::string* file = server.Find("t_cpuprofile.json");
    ASSERT_TRUE(file);
    // Events stand in the order they began, so Outer comes first although Long ended earlier. The
    // last event has no comma after it, as JSON demands.
    EXPECT_EQ(*file,
              "{\n\"traceEvents\": [\n"
              R"({"name": "Outer", "ph": "X", "dur": 6001, "ts": 1000, "pid": 1},)"
              "\n"
              R"({"name": "Long", "ph": "X", "dur": 1001, "ts": 1000, "pid": 1}]})");
    EXPECT_EQ(server.uploads.back().mimeType, "application/json");
    EXPECT_EQ(cpu.GetRecordCount(), 0) << "a successful upload clears the records";
}

TEST(CpuTrace, WritesManyShortRecordsWithinFiveFramesAndAnEmptyRecordingAtOnce) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    cpu.Start();
    // Spans without ticks are all too short to be written, but the writer still has to pass over
    // them. Finishing 5000 within five frames takes an average of at least 1000 a frame.
    for (int i = 0; i < 5000; ++i) {
        cpu.Begin("Tiny");
        cpu.End();
    }
    cpu.Stop({});
    EXPECT_LE(StepUntilWritten(cpu), 5);
    EXPECT_EQ(*server.Find("t_cpuprofile.json"), "{\n\"traceEvents\": [\n]}");

    // The successful answer clears the 5000 records, so the next Start and Stop really have
    // nothing to write.
    server.AnswerAll();
    bool answered = false;
    cpu.Start();
    // No Update follows this Stop: an empty recording has to reach its answer without being
    // stepped.
    cpu.Stop([&](bool, std::string_view) { answered = true; });
    server.AnswerAll();
    EXPECT_TRUE(answered) << "a stop with nothing recorded still answers";
}

// A written event costs 11 of the frame's 1000: the 91st still starts with budget left, the 92nd waits.
TEST(CpuTrace, AFrameWritesNinetyOneLongSpansAndLeavesTheRestToTheNext) {
    // Ninety spans cost 990, so the 91st still starts and brings the frame to 1001. The pairs sit
    // on both sides of that edge for one frame and for two: 182 is 2 * 91, and 183 needs a third
    // frame.
    for (const auto& [spans, frames] : {std::pair{91, 1}, std::pair{92, 2}, std::pair{182, 2}, std::pair{183, 3}}) {
        ReportServer server;
        WebGLProfiles::OpenProfile();
        auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
        cpu.Start();
        for (int i = 0; i < spans; ++i) {
            cpu.Begin("Long");
            cpu.AddTicksForTest(2000);
            cpu.End();
        }
        cpu.Stop({});
        EXPECT_EQ(StepUntilWritten(cpu), frames) << spans << " spans";
        const std::string* file = server.Find("t_cpuprofile.json");
        ASSERT_TRUE(file);
        // Each written event holds the quoted name once, so this count shows that no span is lost
        // or written twice where one frame hands over to the next.
        int written = 0;
        for (size_t at = file->find("\"Long\""); at != std::string::npos; at = file->find("\"Long\"", at + 1))
            ++written;
        EXPECT_EQ(written, spans);
    }
}

TEST(CpuTrace, KeepsDurationsRightPastTheWrapOfBeginTicks) {
    ReportServer server;
    host::Clock::UseManual(0);
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    cpu.Start();
    // The begin tick is 2^31 + 10 = 2147483658. Held in 32 signed bits it becomes 2147483658 -
    // 2^32 = -2147483638, the "ts" expected below, while the duration must still come out as 2000.
    cpu.AddTicksForTest((int64_t{1} << 31) + 10);
    cpu.Begin("Late");
    cpu.AddTicksForTest(2000);
    cpu.End();
    cpu.Stop({});
    StepUntilWritten(cpu);
    const std::string* file = server.Find("t_cpuprofile.json");
    ASSERT_TRUE(file);
    EXPECT_NE(file->find(R"("dur": 2000, "ts": -2147483638)"), std::string::npos) << *file;
}

TEST(CpuTrace, ARefusedUploadKeepsTheRecordsForTheNextFile) {
    ReportServer server;
    server.isUploadSucc = false;
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    const auto span = [&](std::string_view name) {
        cpu.Begin(name);
        cpu.AddTicksForTest(2000);
        cpu.End();
    };
    cpu.Start();
    span("First");
    std::string answer;
    cpu.Stop([&](bool isSucc, std::string_view text) { answer = Format("{0} {1}", isSucc, text); });
    StepUntilWritten(cpu);
    server.AnswerAll();
    EXPECT_EQ(answer, "False refused") << "the upload's failure goes to the caller unchanged";
    EXPECT_EQ(cpu.GetRecordCount(), 1);

    server.isUploadSucc = true;
    // Starting again must not clear what the refused upload left behind: the next file has to hold
    // First as well as Second.
    cpu.Start();
    span("Second");
    cpu.Stop({});
    StepUntilWritten(cpu);
    server.AnswerAll();
    const std::string& file = *server.Find("t_cpuprofile.json");
    EXPECT_NE(file.find(R"("name": "First")"), std::string::npos) << file;
    EXPECT_NE(file.find(R"("name": "Second")"), std::string::npos) << file;
    EXPECT_EQ(cpu.GetRecordCount(), 0);
}

TEST(FpsRecorder, RecordsTheLongestFrameAndLuaTimeOfEachSecond) {
    ReportServer server;
    host::Clock::UseManual(0);
    WebGLProfiles::OpenProfile();
    auto& fps = WebGLProfiles::GetProfile<WebGLFpsProfile>();
    fps.Start();
    fps.StepFrame(0.01f, 0.5f);  // before a whole second: no record, and not the base yet
    fps.StepFrame(0.01f, 1.0f);  // the base second
    using Module = WebGLFpsProfile::FPSModuleType;
    const auto luaBracket = [&](int64_t ticks) {
        fps.BeginModuleCall(Module::Lua);
        fps.AddTicksForTest(ticks);
        fps.EndModuleCall(Module::Lua);
    };
    // Two brackets before one StepFrame add up to 5000 for that frame. The next frame has 3000, so
    // the second's maximum is 5000, neither the largest bracket nor the sum of 8000.
    luaBracket(2000);
    luaBracket(3000);
    fps.StepFrame(0.016f, 1.2f);
    luaBracket(3000);
    fps.StepFrame(0.016f, 1.4f);
    fps.StepFrame(0.040f, 1.9f);
    EXPECT_TRUE(fps.GetRecords().empty());
    // Reaching second 2 closes second 1 and makes its record. The longest frame in it is the 0.040
    // one.
    fps.StepFrame(0.016f, 2.0f);
    ASSERT_EQ(fps.GetRecords().size(), 1u);
    EXPECT_FLOAT_EQ(fps.GetRecords()[0].maxFrameTime, 0.04f);
    EXPECT_FLOAT_EQ(fps.GetRecords()[0].maxLuaFrameTime, 5000);

    WebGLProfiles::OnOtherEvent("a,b");
    const std::string report = fps.BuildReport();
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), "AvgFPS, FrameTime(ms), LuaTime(ms), Event\n");
    // The average covers all six frames since Start, also those before the base second: 6 / 0.108
    // s = 55.6. The frame time of 0.04 s is shown as 40 ms and the 5000 ticks as 5 ms.
    EXPECT_NE(report.find("55.6,40,5,"), std::string::npos) << report;
    EXPECT_NE(report.find("Show{AvgFps:"), std::string::npos);
}

TEST(FpsRecorder, WritesTheEventsOfASecondOnThatSecondsRow) {
    ReportServer server;
    host::Clock::UseManual(0);
    host::Clock::Advance(5);
    // No engine steps the frame time base here: a new frame number makes it read the clock again.
    ++SRPTime::frameCount;
    WebGLProfiles::OpenProfile();
    auto& fps = WebGLProfiles::GetProfile<WebGLFpsProfile>();
    fps.Start();
    // Events are kept under the whole second of the frame time, and a row names those of the second it was made at.
    const int second = static_cast<int>(SRPTime::GetFrameTime());
    // The first step below uses second 1 as the base, so a row can be made only at second 2 or
    // later.
    ASSERT_GE(second, 2);
    fps.StepFrame(0.02f, 1.0f);
    WebGLProfiles::OnOtherEvent("a,b");
    WebGLProfiles::OnOtherEvent("c");
    // The step jumps from second 1 straight to `second` and still makes one row, not one for each
    // second skipped.
    fps.StepFrame(0.02f, static_cast<float>(second));
    ASSERT_EQ(fps.GetRecords().size(), 1u);
    const std::string report = fps.BuildReport();
    // Two frames of 0.02 s give 50 fps. The comma inside "a,b" becomes a space, since commas part
    // the columns, and each event ends with a semicolon. The low is -1 because two frames are too
    // few.
    EXPECT_EQ(report.substr(report.find('\n') + 1), "50.0,20,0,a b;c;Show{AvgFps:50 1%Low:-1}\n");
}

TEST(FpsRecorder, KeepsItsRingAtAnHourOfFramesAndFindsTheOnePercentLow) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& fps = WebGLProfiles::GetProfile<WebGLFpsProfile>();
    fps.Start();
    EXPECT_EQ(fps.GetLowFps(0.01f), -1);
    for (int i = 0; i < 99; ++i) fps.StepFrame(0.01f, 0.5f);
    EXPECT_EQ(fps.GetLowFps(0.01f), -1) << "under 100 frames there is no 1% low";
    // The hundredth frame makes one percent equal to one frame, the slowest: 1 / 0.1 s = 10 fps.
    fps.StepFrame(0.1f, 0.5f);
    EXPECT_NEAR(fps.GetLowFps(0.01f), 10, 0.01);
    // Adds a full ring's worth to the 100 frames already there, so the oldest must drop out for
    // the size to stay at the limit. The time stays at 0.5, so no per-second records are made.
    for (int i = 0; i < WebGLFpsProfile::kMaxFrameSaveCount; ++i) fps.StepFrame(0.02f, 0.5f);
    EXPECT_EQ(fps.GetRingSize(), WebGLFpsProfile::kMaxFrameSaveCount);
    EXPECT_NEAR(fps.GetAverageFps(), 50, 0.5);
}

TEST(FpsRecorder, FillsTheCpuSectionWithTheFiguresOfItsGraphFile) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& fps = WebGLProfiles::GetProfile<WebGLFpsProfile>();
    fps.Start();
    const auto luaBracket = [&](int64_t ticks) {
        fps.BeginModuleCall(WebGLFpsProfile::FPSModuleType::Lua);
        fps.AddTicksForTest(ticks);
        fps.EndModuleCall(WebGLFpsProfile::FPSModuleType::Lua);
    };
    // A hundred frames: 99 of 20 ms and one of 50 ms; two seconds recorded, with Lua times of 7 and 2 ms.
    fps.StepFrame(0.02f, 1.0f);
    luaBracket(7000);
    for (int i = 0; i < 49; ++i) fps.StepFrame(0.02f, 1.5f);
    fps.StepFrame(0.05f, 2.0f);
    luaBracket(2000);
    for (int i = 0; i < 48; ++i) fps.StepFrame(0.02f, 2.5f);
    fps.StepFrame(0.02f, 3.0f);
    ASSERT_EQ(fps.GetRecords().size(), 2u);

    std::string builder;
    bool answered = false;
    fps.GenerateReport(builder, [&](bool isSucc, std::string_view) { answered = isSucc; });
    // Frame times add up to 99 * 0.02 + 0.05 = 2.03 s, so the average is 100 / 2.03 = 49.26, shown
    // as 49.3. The low is 1 / 0.05 = 20. The Lua mean of 7 and 2 is 4.5, printed as 4.
    EXPECT_EQ(builder,
              "\n【CPU性能】\n"
              "平均帧率: 49.3f,  1%Low：20.0f\n"
              "Lua平均耗时: 4ms,  最大耗时：7ms\n");
    EXPECT_FALSE(answered) << "the combined report goes on when the graph file's upload answers";
    server.AnswerAll();
    EXPECT_TRUE(answered);
    const std::string& graph = *server.Find("t_fps_graph.csv");
    // The summary goes in the event column of the first row; the second row, with no events, ends
    // in an empty column.
    EXPECT_NE(graph.find(",7,Show{AvgFps:49.26"), std::string::npos) << graph;
    EXPECT_NE(graph.find(",2,\n"), std::string::npos) << graph;
    EXPECT_EQ(server.uploads.back().mimeType, "application/txt");
}

TEST(CombinedReport, AsksEveryRecorderOnceAndUploadsOneFile) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLDownloadProfile>().Start();
    WebGLGenerateReports::OnClickGenerateReporstBtn();
    WebGLGenerateReports::OnClickGenerateReporstBtn();  // a run is under way: ignored
    EXPECT_TRUE(WebGLGenerateReports::IsGenerating());
    // Some recorders write over frames, as the hub steps them.
    for (int frame = 0; frame < 10 && WebGLGenerateReports::IsGenerating(); ++frame) {
        server.AnswerAll();
        WebGLProfiles::Update();
    }
    EXPECT_FALSE(WebGLGenerateReports::IsGenerating());
    EXPECT_EQ(server.CountUploads("t_reports.txt"), 1);
    ASSERT_TRUE(server.Find("t_reports.txt"));
    const std::string& report = *server.Find("t_reports.txt");
    EXPECT_TRUE(report.starts_with("游戏在线时长:")) << report;
    size_t at = 0;
    for (std::string_view title : {"【Res-AssetBundle】", "【Res-GameObject】", "【Res-Asset】", "【Load】",
                                   "【Download】", "【Memory】", "【GLRenderInfo】", "【ErrorLog】", "【CPU性能】"}) {
        // Each search starts where the last title was found, so this checks the order of the
        // sections as well as their presence.
        const size_t next = report.find(title, at);
        ASSERT_NE(next, std::string::npos) << title << " in\n" << report;
        at = next;
    }
}

TEST(CombinedReport, ASecondClickWhileTheBatteryIsAskedStartsNoSecondRun) {
    ReportServer server;
    std::vector<WebGLProfiles::BatteryCallback> asked;
    WebGLProfiles::SetSystemBatteryAsyncAction(
        [&](WebGLProfiles::BatteryCallback callback) { asked.push_back(std::move(callback)); });
    WebGLProfiles::OpenProfile();
    WebGLGenerateReports::OnClickGenerateReporstBtn();
    WebGLGenerateReports::OnClickGenerateReporstBtn();
    // Two runs over the one text would interleave their sections in one file.
    EXPECT_EQ(asked.size(), 1u);
    for (auto& answer : asked) answer(50);
    for (int frame = 0; frame < 10 && WebGLGenerateReports::IsGenerating(); ++frame) {
        server.AnswerAll();
        WebGLProfiles::Update();
    }
    EXPECT_FALSE(WebGLGenerateReports::IsGenerating());
    EXPECT_EQ(server.CountUploads("t_reports.txt"), 1);
    ASSERT_TRUE(server.Find("t_reports.txt"));
    std::set<std::string_view> titles;
    // The set holds views into the text the server keeps, so that text must stay unchanged while
    // the lines are compared.
    for (std::string_view line : Split(*server.Find("t_reports.txt"), '\n')) {
        if (!line.starts_with("【")) continue;
        EXPECT_TRUE(titles.insert(line).second) << line << " twice";
    }
    EXPECT_TRUE(titles.contains("【Download】"));
}

TEST(CombinedReport, OpensWithThePlayPeriodAndGoesOnPastRefusedUploads) {
    ReportServer server;
    server.isUploadSucc = false;
    int battery = 80;
    // The battery is read each time it is asked for, so the value changed later in the test is the
    // one the report sees.
    WebGLProfiles::SetSystemBatteryAsyncAction([&](WebGLProfiles::BatteryCallback callback) { callback(battery); });
    WebGLProfiles::OpenProfile();
    gameEngineState.roleLevel = 12;
    test::NextFrame();
    WebGLProfiles::OnEnterGameScene();
    test::NextFrame(120);
    battery = 79;
    gameEngineState.roleLevel = 14;
    WebGLGenerateReports::OnClickGenerateReporstBtn();
    for (int frame = 0; frame < 10 && WebGLGenerateReports::IsGenerating(); ++frame) {
        server.AnswerAll();
        WebGLProfiles::Update();
    }
    // The game state is global. It is put back before the checks, because a failing ASSERT would
    // leave the test early.
    gameEngineState.roleLevel = -1;
    EXPECT_FALSE(WebGLGenerateReports::IsGenerating()) << "a refused upload holds no step";
    ASSERT_TRUE(server.Find("t_reports.txt"));
    const std::vector<std::string_view> lines = Split(*server.Find("t_reports.txt"), '\n');
    ASSERT_GE(lines.size(), 2u);
    // The 120 seconds played give 2min, and the levels are those at entering the scene and at the
    // report.
    EXPECT_TRUE(lines[0].starts_with("游戏在线时长:2min, ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" , 等级:Lv.12 - Lv.14")) << lines[0];
    // The battery fell from 80 to 79, a drop of 1.0, and over two minutes that is 0.5 a minute.
    EXPECT_EQ(lines[1], "功耗:1.0格电，0.5格电/分钟");
}

/// Opens the profiles in a build of that kind, enters the game scene and plays that many seconds, answering uploads.
void PlaySecondsInBuild(ReportServer& server, bool isInsideNetWork, bool isAssetBundle, int seconds) {
    SystemInfos::s_isInsideNetWork = isInsideNetWork;
    SystemInfos::s_isAssetBundle = isAssetBundle;
    WebGLProfiles::OpenProfile();
    test::NextFrame();
    WebGLProfiles::OnEnterGameScene();
    for (int second = 0; second < seconds; ++second) {
        // Each round is one second of play. Answering after the update lets a report that started
        // by itself go on in the rounds that follow.
        test::NextFrame(1);
        WebGLProfiles::Update();
        server.AnswerAll();
    }
}

TEST(CombinedReport, RunsByItselfThreeTimesInAnInsideNetworkBundleBuild) {
    ReportServer server;
    PlaySecondsInBuild(server, true, true, 2500);
    // The 2500 seconds must hold exactly three runs, so this also checks that no fourth one
    // starts.
    EXPECT_EQ(server.CountUploads("t_reports.txt"), 3);
    EXPECT_EQ(WebGLGenerateReports::GetAutoGenerateCounts(), 3);
    SystemInfos::s_isInsideNetWork = false;
}

TEST(CombinedReport, RunsByItselfOnlyInABuildBothInsideTheNetworkAndOfBundles) {
    // The three mixes that lack at least one condition; the test above covers the one with both.
    for (const auto& [isInside, isBundle] : {std::pair{true, false}, {false, true}, {false, false}}) {
        ReportServer server;
        PlaySecondsInBuild(server, isInside, isBundle, 700);
        EXPECT_EQ(server.CountUploads("t_reports.txt"), 0) << isInside << isBundle;
        // Closes the hub before the next round sets new build flags and opens it again.
        WebGLProfiles::OnGameStop();
    }
    SystemInfos::s_isInsideNetWork = false;
}

/// The window's report button and console line, as a run labels them.
struct ReportView final : IButton, IText {
    // Texts are kept in the order they arrive, so a test can check the whole sequence of labels
    // and not just the last one.
    std::vector<std::string> buttonTexts, consoleLines;
    std::function<void()> click;

    void SetButtonText(std::string_view text) override { buttonTexts.emplace_back(text); }
    host::GameObject* GetGameObject() const override { return nullptr; }
    host::Transform* GetTransform() const override { return nullptr; }
    void AddClickListener(std::function<void()> action) override { click = std::move(action); }
    void SetText(std::string_view text) override { consoleLines.emplace_back(text); }
};

TEST(CombinedReport, TheConsoleCountsTheRecordersFromTheLastKindToTheFirst) {
    ReportServer server;
    ReportView view;
    WebGLProfiles::OpenProfile();
    // One object serves as both the button and the console text. Setting the view also labels the
    // button and hands over the click action.
    WebGLGenerateReports::SetView(&view, &view);
    ASSERT_TRUE(view.click);
    view.click();
    for (int frame = 0; frame < 10 && WebGLGenerateReports::IsGenerating(); ++frame) {
        server.AnswerAll();
        WebGLProfiles::Update();
    }
    // The view is a local object, so the static report code must let go of its pointers before the
    // test returns.
    WebGLGenerateReports::SetView(nullptr, nullptr);
    EXPECT_EQ(view.buttonTexts, (std::vector<std::string>{"生成分析报告", "正在分析...", "生成分析报告"}));
    // One line for each of the 24 recorders, plus the closing line.
    ASSERT_EQ(view.consoleLines.size(), 25u);
    EXPECT_EQ(view.consoleLines.front(), "正在分析: WebGLShaderProfile,1/24");
    EXPECT_EQ(view.consoleLines[23], "正在分析: WebGLLuaProfile,24/24");
    for (std::size_t step = 0; step < 24; ++step)
        EXPECT_TRUE(view.consoleLines[step].ends_with(Format(",{0}/24", step + 1))) << view.consoleLines[step];
    EXPECT_EQ(view.consoleLines.back(), "分析完成");
}

TEST(CombinedReport, AnAnswerAfterAGameStopReachesNoDroppedRecorder) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    WebGLGenerateReports::OnClickGenerateReporstBtn();
    // Makes sure an upload is really waiting, or the late answer below would test nothing.
    EXPECT_FALSE(server.pending.empty());
    WebGLProfiles::OnGameStop();
    // Runs the callbacks after their recorders were dropped. They must neither touch those
    // recorders nor carry the run on to its final upload.
    server.AnswerAll();
    EXPECT_EQ(server.CountUploads("t_reports.txt"), 0);
    EXPECT_FALSE(WebGLGenerateReports::IsGenerating());
}

}  // namespace
}  // namespace skiff
