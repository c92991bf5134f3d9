/*
 * Drives each profiling recorder by hand and checks its rows, its report text or the files that
 * reach the test's report server. The tests that upload create a ReportServer, open the profile
 * hub and take their recorder from it. Callbacks wait for AnswerAll, while an uploaded file can be
 * looked up before that. Frame count, frame time, the login log and the click recorder are static
 * state shared by the tests, so some tests set or clear them before they rely on them.
 */
#include <gtest/gtest.h>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/error_log_profile.h"
#include "devtools/profiling/recorders/frame_debug_profile.h"
#include "devtools/profiling/recorders/login_profile.h"
#include "devtools/profiling/recorders/render_info_profile.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "loading/login_log.h"
#include "report_server.h"

namespace skiff {
namespace {

using test::ReportServer;

TEST(DownloadRecorder, KeepsTheFirstCompletionOfAUrlAndCountsTheRest) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& downloads = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    downloads.OnDownloadStart("http://cdn/a.ab", 0, LoadPriority::Normal);  // closed: no row
    downloads.Start();
    downloads.OnDownloadStart("file:///tmp/x", 0, LoadPriority::Normal);
    downloads.OnDownloadStart("http://cdn/b.ab", 3, LoadPriority::Low);
    // The second start of the same URL must not overwrite the 3 and Low of the first.
    downloads.OnDownloadStart("http://cdn/b.ab", 0, LoadPriority::Normal);
    downloads.OnDownloadComplete("http://cdn/b.ab", 2048, true);
    downloads.OnDownloadComplete("http://cdn/b.ab", 9999, false);
    // A completion without a start must not create a row.
    downloads.OnDownloadComplete("http://cdn/never-started.ab", 1, false);
    const std::string report = downloads.BuildReport();
    // 3 and Low come from the first start, True and 2.0 (2048 / 1024) from the first completion.
    // The 9999 and false of the repeat show up only in the closing count of 2.
    EXPECT_NE(report.find(", 3, True, 2.0, Low, Lv.-1, 2\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("file://"), std::string::npos);
    EXPECT_EQ(report.find("never-started"), std::string::npos);

    bool answered = false;
    downloads.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    // The result reaches the callback only once the server has answered.
    server.AnswerAll();
    EXPECT_TRUE(answered);
    EXPECT_EQ(server.uploads.back().mimeType, "application/csv");
    ASSERT_TRUE(server.Find("t_download.csv"));
}

TEST(LoadRecorder, TakesAPriorityChangeOnlyBeforeTheLoadCompletes) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
    loads.Start();
    // Two assets of one bundle get separate rows, so the key has to include the asset name and not
    // just the bundle.
    loads.OnLoadStart("uis/bag", "bag.prefab", LoadPriority::Low, true);
    loads.OnLoadStart("uis/bag", "icon.png", LoadPriority::Low, false);
    loads.ChangeLoadPriority("uis/bag", "bag.prefab", LoadPriority::Normal);
    loads.OnLoadComplete("uis/bag", "icon.png", 4, 2);
    // icon.png has completed by now, so this change is ignored and its row stays Low, while
    // bag.prefab, still loading, moved to Normal.
    loads.ChangeLoadPriority("uis/bag", "icon.png", LoadPriority::Normal);
    const std::string report = loads.BuildReport();
    EXPECT_NE(report.find("0, bag.prefab, uis/bag, "), std::string::npos) << report;
    // The asset that never completed still gets a row, with 0 for both load figures and a
    // completion count of 0.
    EXPECT_NE(report.find(", 0, 0, True, Normal, Lv.-1, 0\n"), std::string::npos) << report;
    // 4 and 2 are the figures given to OnLoadComplete, False is the last argument of OnLoadStart,
    // and 1 is the single completion.
    EXPECT_NE(report.find(", 4, 2, False, Low, Lv.-1, 1\n"), std::string::npos) << report;
}

TEST(InstanceRecorder, CountsInstancesOfATemplate) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& instances = WebGLProfiles::GetProfile<WebGLGoProfile>();
    instances.Start();
    // A null instance is accepted and reported with a particle count of 0.
    instances.OnCreateGameObject("uis/bag", "bag.prefab", nullptr, LoadPriority::High);
    instances.OnCreateGameObject("uis/bag", "bag.prefab", nullptr, LoadPriority::Low);
    const std::string report = instances.BuildReport();
    EXPECT_TRUE(report.starts_with("Name, AssetBundle, InstantCount, Priority, ParticleCount, frame\n"));
    // Both creations fall into one row: the count rises to 2 and the priority stays High, as the
    // first one set it.
    EXPECT_NE(report.find("bag.prefab, uis/bag, 2, High, 0, "), std::string::npos) << report;
}

TEST(ErrorLogRecorder, StoresLinesAsTheSummaryWantsThem) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    errors.Start();
    using Type = WebGLErrorLogProfile::LogType;
    // The stored text becomes a column of a comma-separated file, so an ASCII comma is swapped for
    // the full-width one.
    errors.OnLogCallback("a,b", "", Type::Error);
    // Plain log lines are not kept, so the five messages below and above leave four records and
    // the later ones move up by one index.
    errors.OnLogCallback("info only", "", Type::Log);
    // The text is split at "stack traceback:". The message before it loses its line breaks, giving
    // "boomline", and what follows the marker becomes the trace with its breaks intact.
    errors.OnLogCallback("[Lua报错] boom\nline\nstack traceback:\n\tat x", "", Type::Error);
    errors.ConsoleErrorLog("page broke");
    errors.OnLogCallback("\v\f \tlate", "", Type::Warning);
    ASSERT_EQ(errors.GetNewRecords().size(), 4u);
    EXPECT_EQ(errors.GetNewRecords()[0].logMsg, "a，b");
    EXPECT_EQ(errors.GetNewRecords()[1].logMsg, "[Lua报错] boomline");
    EXPECT_EQ(errors.GetNewRecords()[1].stackTrace, "\n\tat x");
    // Errors from the page come without a trace, so a fixed marker takes that place.
    EXPECT_EQ(errors.GetNewRecords()[2].stackTrace, "[Console.JS]");
    EXPECT_EQ(errors.GetNewRecords()[3].logMsg, "late") << "leading white space of every kind goes";
}

// A line the log already stamped loses every stamp and keeps no trace; past ten thousand lines nothing is kept.
TEST(ErrorLogRecorder, DropsTheStampOfStampedLinesAndKeepsTenThousandLines) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    errors.Start();
    using Type = WebGLErrorLogProfile::LogType;
    test::NextFrame();
    // Read after the frame step, with no further step before it is logged, so the stamp belongs to
    // the current frame.
    const std::string stamp = SRPTime::GetLogerTimeStr();
    ASSERT_FALSE(stamp.empty());
    // Without both stamps this reads "  sail torn", and the leading blanks then go as well. The
    // trace "at deck" is dropped because the line was stamped.
    errors.OnLogCallback(stamp + "  sail " + stamp + "torn", "at deck", Type::Error);
    errors.OnLogCallback("mast", "at deck,2", Type::Error);
    ASSERT_EQ(errors.GetNewRecords().size(), 2u);
    EXPECT_EQ(errors.GetNewRecords()[0].logMsg, "sail torn");
    EXPECT_EQ(errors.GetNewRecords()[0].stackTrace, "");
    EXPECT_EQ(errors.GetNewRecords()[1].stackTrace, "at deck，2");

    // Two records exist already and the loop offers 10,003 more, 10,005 in all, so the last five
    // must be refused. Equal lines are not merged, or the limit would never be reached here.
    for (int line = 2; line < 10'005; ++line) errors.OnLogCallback("keel", "", Type::Warning);
    EXPECT_EQ(errors.GetCount(), 10'000);
    EXPECT_EQ(errors.GetNewRecords().size(), 10'000u);
}

// Started again while it listens, it still takes each line of the host's log once.
TEST(ErrorLogRecorder, ASecondStartKeepsOneListener) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    errors.Start();
    errors.Start();
    Log::Error("the rope frays");
    // Logged lines reach the listener on delivery, so the records are checked after it. A second
    // listener would make two records of this one line.
    Log::DeliverPending();
    ASSERT_EQ(errors.GetNewRecords().size(), 1u);
    EXPECT_EQ(errors.GetNewRecords()[0].logMsg, "the rope frays");
}

TEST(ErrorLogRecorder, ReadsTheSharedSummaryAsItIsWritten) {
    ReportServer server;
    // The summary on the server: a message seen three times, one marked to be ignored, and a damaged count.
    const std::vector<WebGLErrorLogProfile::LogReportData> summary = WebGLErrorLogProfile::ParseSummary(
        "time,message,stacktrace,reportTimes\n"
        "12:00:00,two\n"
        "12:00:01,dup,,1\n12:00:02,dup,,1\n12:00:03,dup,,1\n"
        "【ignore】12:00:04,noisy【换行】line,,5\n"
        "12:00:05,odd,,many\n");
    // Three dup rows, the ignored one and the odd one make five: the parser neither merges repeats
    // nor leaves out marked lines.
    ASSERT_EQ(summary.size(), 5u) << "the short line is skipped";
    EXPECT_EQ(summary[4].reportTimes, 0) << "a count that is no number reads 0, and the line stays";

    // A line break is stored as a visible marker, which keeps a message on one line of the file,
    // in the same form as the noisy entry above.
    EXPECT_EQ(WebGLErrorLogProfile::ToStoredForm("noisy\nline"), "noisy【换行】line");
}

TEST(FrameDebugRecorder, CountsEachDrawWithTheCommandsBeforeItUnderItsProgramsGroup) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& frames = WebGLProfiles::GetProfile<WebGLFrameDebugProfile>();
    // A command id is a position in this blank-separated list: 0 is _glUseProgram, 1 is
    // _glBindBuffer and 2 is _glDrawElements.
    frames.SetFrameDebugGLCmdNames("_glUseProgram _glBindBuffer _glDrawElements");
    // Entries are separated by semicolons, and "0,1" is command 0 with program 1 as its argument.
    // The capture uploads its file by itself, with no Start or Stop before it.
    frames.OnCaptureFrameDebugCmdData("1000;1001;0,1;1;2;1004;10000;77;-3;x;0,notanumber;2;1005");
    const std::string* file = server.Find("t_framedebug.txt");
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("第1帧, 指令总数:10\n"), std::string::npos) << *file;
    EXPECT_NE(file->find("Shader/Scene:10     "), std::string::npos) << *file;
    EXPECT_NE(file->find("_glDrawElements Shader/Scene  \n"), std::string::npos) << *file;
    // The table holds ids 0 to 2, so 77, -3 and x each need the fallback name instead of a lookup.
    EXPECT_NE(file->find("UnknowCmdName \n"), std::string::npos) << "ids past the table, negative or not numbers";
    // The heading comes from tag 1001 in the capture, the mark that a camera tagged MainCamera
    // sends.
    EXPECT_NE(file->find("【MainCamera】"), std::string::npos);
}

TEST(FrameDebugRecorder, ShowsAUseProgramOneCommandAndADrawAsThreeSceneCommands) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& frames = WebGLProfiles::GetProfile<WebGLFrameDebugProfile>();
    frames.SetFrameDebugGLCmdNames("_glUseProgram _glBindBuffer _glDrawElements");
    frames.OnCaptureFrameDebugCmdData("1000;0,1;1;2;1005");
    const std::string* file = server.Find("t_framedebug.txt");
    ASSERT_TRUE(file);
    // Program 1 is in use when the draw comes, so use, bind and draw are all charged to
    // Shader/Scene. That gives 3 there and 0 for Unknown, and the tags 1000 and 1005 are not
    // counted as commands.
    EXPECT_NE(file->find("第1帧, 指令总数:3\nShader/Unknown:0     Shader/Scene:3     "), std::string::npos) << *file;
}

TEST(FrameDebugRecorder, MarksTheFrameWhileOpenAndAsksThePageToStopAtEachRenderEnd) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& frames = WebGLProfiles::GetProfile<WebGLFrameDebugProfile>();
    std::string page;
    // The three callbacks write into one string, so the checks cover the order of the calls as
    // well as their number.
    frames.SetFrameDebugAction([&] { page += "start "; }, [&] { page += "stop "; },
                               [&](int tag) { page += std::to_string(tag) + " "; });
    frames.Update();
    frames.OnPipelineMonitorRenderEnd();
    EXPECT_EQ(page, "") << "closed";
    frames.Start();
    frames.Update();
    frames.OnPipelineMonitorRenderBegin();
    // A null camera adds no mark, so nothing stands between 1000 and 1005 below.
    frames.OnCameraRenderBegin(nullptr);
    frames.OnPipelineMonitorRenderEnd();
    EXPECT_EQ(page, "start 10000 1000 1005 stop ");

    // Each camera is marked by its tag, and any camera not of the three named ones as another camera.
    page.clear();
    host::GameObject* cameras = host::GameObject::Create("Cameras");
    for (const std::string_view tag : {"MainCamera", "UICamera", "UISceneCamera", "Untagged", "Player"}) {
        // Each camera hangs under one parent, so a single Destroy removes them all.
        host::GameObject* object = host::GameObject::Create(tag, cameras->GetTransform());
        object->SetTag(tag);
        frames.OnCameraRenderBegin(object->AddComponent<host::Camera>());
    }
    cameras->Destroy();
    EXPECT_EQ(page, "1001 1002 1003 1004 1004 ");
    // Puts back the trace from before the camera part, so the next checks can compare the whole
    // string.
    page = "start 10000 1000 1005 stop ";

    // The captured frame goes up with the callback of the last stop.
    std::optional<bool> answered;
    // Stop asks the page to stop once more, then holds the callback until a captured frame has
    // been uploaded and answered.
    frames.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    EXPECT_EQ(page, "start 10000 1000 1005 stop stop ");
    // The recorder is closed, so this tag must not reach the page.
    frames.AddFrameTag(7);
    frames.OnCaptureFrameDebugCmdData("1000;1005");
    server.AnswerAll();
    EXPECT_EQ(answered, true);
    EXPECT_EQ(page, "start 10000 1000 1005 stop stop ") << "closed again";
}

TEST(RenderInfoRecorder, TakesPerFrameFiguresFromTheSecondLine) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& info = WebGLProfiles::GetProfile<WebGLGLRenderInfoProfile>();
    std::string page;
    info.Start();
    info.SetProfileGLRenderInfoAction([&] { page += "open "; }, [&] { page += "stop "; });
    EXPECT_EQ(page, "open ") << "bound while open: the page is asked at once";
    // A line has 17 fields: two buffer sizes, then draw calls, triangles and commands, first for
    // the whole frame and then for scene, role, effect and UI. Here the scene's draw calls are 60.
    const auto line = [](int drawCalls) { return Format("0|0|{0}|60000|600|60|0|0|0|0|0|0|0|0|0|0|0", drawCalls); };
    SRPTime::frameCount = 100;
    info.RecordInfo(line(6000));
    EXPECT_TRUE(info.GetRecords().empty()) << "the first line only sets the base";
    SRPTime::frameCount = 160;
    info.RecordInfo("1|2|3");  // short: dropped
    // The right number of fields but one that is no number, so it is dropped. Had it been taken,
    // the good line after it would count as a repeat of frame 160.
    info.RecordInfo("0|0|x|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    info.RecordInfo(line(6000));
    info.RecordInfo(line(6000));  // the same frame: dropped
    ASSERT_EQ(info.GetRecords().size(), 1u);
    // The figures cover the frames since the base: 160 - 100 = 60, so 6000 draw calls give 100 a
    // frame and the scene's 60 give 1.
    EXPECT_EQ(info.GetRecords()[0].dcCount, 100);
    EXPECT_EQ(info.GetRecords()[0].shaderDcAvgCounts[1], 1);

    // An empty callback is accepted, and the four graph files are uploaded all the same.
    info.Stop({});
    EXPECT_EQ(page, "open stop ");
    server.AnswerAll();
    for (std::string_view name :
         {"t_glrenderinfo_graph.csv", "t_dc_graph.csv", "t_triangle_graph.csv", "t_glcmd_graph.csv"}) {
        const std::string* file = server.Find(name);
        ASSERT_TRUE(file) << name;
        EXPECT_NE(file->find("Show{"), std::string::npos) << *file;
    }
    // The averages stand in the event column of the first row, after any event name.
    EXPECT_NE(server.Find("t_dc_graph.csv")->find("100,1,0,0,0,Show{avgDC all:100 scene:1"), std::string::npos);
}

// Records two rows of ten frames each, with different figures, so that per-frame division,
// averaging over rows and rounding down can be told apart in the expected text.
TEST(RenderInfoRecorder, GraphsEachGroupWithTheRowsEventsAndAveragesThemInTheCombinedReport) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& info = WebGLProfiles::GetProfile<WebGLGLRenderInfoProfile>();
    info.Start();
    SRPTime::frameCount = 10;
    info.RecordInfo("0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    // Ten frames of uploads, draws, triangles and commands, then the scene, role, effect and UI shares of each.
    test::NextFrame(2.5);
    // Set after the step and just before recording, so the distance to the last line is exactly 10
    // frames.
    SRPTime::frameCount = 20;
    // The event belongs to the next recorded row only, and its comma becomes a blank so that it
    // stays in one column.
    info.AddEventName("a,b");
    info.RecordInfo("4194304|2097152|300|90000|500|100|30000|200|80|20000|100|60|10000|90|60|30000|110");
    test::NextFrame(1);
    SRPTime::frameCount = 30;
    info.RecordInfo("0|0|100|10000|100|0|0|0|0|0|0|0|0|0|100|10000|100");

    std::string builder;
    bool answered = false;
    info.GenerateReport(builder, [&](bool isSucc, std::string_view) { answered = isSucc; });
    server.AnswerAll();
    EXPECT_TRUE(answered);
    // 90000 triangles over 10 frames are 9000, shown as 9. The averages are taken before cutting
    // to thousands: scene (3000 + 0) / 2 = 1500 shows as 1k, effect 500 as 0k.
    EXPECT_EQ(*server.Find("t_triangle_graph.csv"),
              "all(k),scene(k),role(k),effect(k),ui(k),Event\n"
              "9,3,2,1,3,a b;Show{avgTriangle all:5k scene:1k role:1k effect:0k ui:2k}\n"
              "1,0,0,0,1,\n");
    // 500 commands over 10 frames are 50. Averages lose their fraction: effect (9 + 0) / 2 = 4.5
    // shows as 4, UI (11 + 10) / 2 = 10.5 as 10.
    EXPECT_EQ(*server.Find("t_glcmd_graph.csv"),
              "all,scene,role,effect,ui,Event\n"
              "50,20,10,9,11,a b;Show{avgGLCmd all:30 scene:10 role:5 effect:4 ui:10}\n"
              "10,0,0,0,10,\n");
    // Buffer sizes are not divided by frames: 4194304 bytes show as 4 megabytes, and the average
    // over the two rows is 2.
    EXPECT_EQ(*server.Find("t_glrenderinfo_graph.csv"),
              "glBufferDataSize(m),glBufferSubDataSize(m),dc,triangle(k),Event\n"
              "4,2,30,9,a b;Show{avgBD:2m avgSBD:1m avgDC:20 avgTri:5k glCmd:30}\n"
              "0,0,10,1,\n");
    // The averages match those in the graph files. Draw calls appear here by group: scene (10 + 0)
    // / 2 = 5 and UI (6 + 10) / 2 = 8.
    EXPECT_EQ(builder,
              "\n【GLRenderInfo】\n"
              "平均每秒显存分配: 2M,  平均每秒显存数据更新: 1M\n"
              "平均DC:20, 场景:5, 角色:4, 特效:3, UI:8\n"
              "平均面数:5k, 场景:1k, 角色:1k, 特效:0k, UI:2k\n"
              "平均GLCmd:30, 场景:10, 角色:5, 特效:4, UI:10\n");
}

// The window's handle on the login-phase log: starting it opens the log, stopping it uploads what the log holds
// under its own name, the combined report gets the log's section, and a game stop closes and empties the log.
TEST(LoginRecorder, OpensTheLoginLogUploadsItAndEmptiesItAtAGameStop) {
    ReportServer server;
    WebGLProfiles::OpenProfile();
    auto& login = WebGLProfiles::GetProfile<WebGLLoginProfile>();
    // Opening the hub opened the log as well.
    WebGLLoginLog::OnGameStop();
    login.Start();
    EXPECT_TRUE(WebGLLoginLog::isOpenLog);
    WebGLLoginLog::LogStep("first step");

    bool answered = false;
    login.Stop([&](bool isSucc, std::string_view) { answered = isSucc; });
    server.AnswerAll();
    EXPECT_TRUE(answered);
    const std::string* file = server.Find("t_login_alllog.txt");
    ASSERT_TRUE(file);
    // Only the end of the line is compared, because the log puts a prefix ending in 】 before each
    // step.
    EXPECT_NE(file->find("】first step\n"), std::string::npos) << *file;
    EXPECT_EQ(server.uploads.back().mimeType, "application/txt");

    std::string builder;
    login.GenerateReport(builder, {});
    EXPECT_EQ(builder, "") << "the section waits for the upload";
    server.AnswerAll();
    EXPECT_EQ(builder, "\n【Login】\n待完善\n");
    // One upload came from Stop and one from GenerateReport, each under the same file name.
    EXPECT_EQ(server.CountUploads("t_login_alllog.txt"), 2);

    login.OnGameStop();
    EXPECT_FALSE(WebGLLoginLog::isOpenLog);
    EXPECT_TRUE(WebGLLoginLog::GetItems().empty());
}

// A click's path names each object from the root down by its name and its place among its siblings.
TEST(ClickPathRecorder, NamesEveryObjectFromTheRootDownWithItsSiblingIndex) {
    host::GameObject* root = host::GameObject::Create("Canvas");
    host::GameObject::Create("Title", root->GetTransform());
    host::GameObject* panel = host::GameObject::Create("Panel", root->GetTransform());
    host::GameObject* button = host::GameObject::Create("Close", panel->GetTransform());
    // The root's index depends on what else stands at the top of the scene, so it is read and not
    // written as a fixed number.
    const std::string rootPart = "Canvas|" + std::to_string(root->GetTransform()->GetSiblingIndex());
    // Panel was created after Title under the same parent and so has index 1, while Close is the
    // first child of Panel and has 0.
    EXPECT_EQ(WebGLAutomatedProfile::GetTransformPath(button), rootPart + "/Panel|1/Close|0");
    EXPECT_EQ(WebGLAutomatedProfile::GetTransformPath(root), rootPart);
    EXPECT_EQ(WebGLAutomatedProfile::GetTransformPath(nullptr), "");
    root->Destroy();
}

// Closed, as the system leaves it, the recorder keeps nothing; open, it keeps each click once, but never the profile
// window's own.
TEST(ClickPathRecorder, KeepsClicksOnlyWhileOpenAndSkipsRepeatsAndTheProfileWindow) {
    host::GameObject* root = host::GameObject::Create("Canvas");
    host::GameObject* button = host::GameObject::Create("Close", root->GetTransform());
    host::GameObject* window = host::GameObject::Create("ProfileWindow", root->GetTransform());
    host::GameObject* own = host::GameObject::Create("Upload", window->GetTransform());
    using Recorder = WebGLAutomatedProfile;
    const std::string path = Recorder::GetTransformPath(button);

    Recorder::TrackClick(button);
    EXPECT_TRUE(Recorder::recordList.empty());

    Recorder::isOpen = true;
    test::NextFrame();
    // Record times count from this start. Setting it two seconds back makes the first click land
    // at 2, and the click one second later at 3.
    Recorder::startRecordTime = SRPTime::GetFrameTime() - 2;
    // Only the first of the four is kept: the second repeats it in the same frame, the third lies
    // under ProfileWindow and the last is null. The cast gives the list a single element type,
    // which the loop needs.
    for (host::GameObject* clicked : {button, button, own, static_cast<host::GameObject*>(nullptr)}) {
        Recorder::TrackClick(clicked);
    }
    // A second later, the same object makes a record of its own.
    test::NextFrame(1);
    Recorder::TrackClick(button);
    ASSERT_EQ(Recorder::recordList.size(), 2u);
    EXPECT_EQ(Recorder::recordList[0].path, path);
    EXPECT_FLOAT_EQ(Recorder::recordList[0].time, 2);
    EXPECT_EQ(Recorder::recordList[1].path, path);
    EXPECT_FLOAT_EQ(Recorder::recordList[1].time, 3);

    // These fields are static and would carry the open state and the records into later tests.
    Recorder::isOpen = false;
    Recorder::startRecordTime = 0;
    Recorder::recordList.clear();
    root->Destroy();
}

}  // namespace
}  // namespace skiff
