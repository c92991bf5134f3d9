#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdlib>

#include "assets/instance_pools.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/panels/audio_profile.h"
#include "devtools/profiling/panels/lua_profile.h"
#include "devtools/profiling/panels/power_profile.h"
#include "devtools/profiling/panels/verify_profile.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "host/script/page.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "loading/manifest.h"
#include "object/data/data.h"
#include "pack/source.h"
#include "pack/ui/data_file.h"
#include "platform/bridge.h"
#include "profile_client.h"
#include "render/batch/batch_engine.h"
#include "render/objects/materials/material_datas.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/util.h"
#include "scene/scene_engine.h"
#include "serve/server.h"
#include "support/frames.h"
#include "support/game/object_world.h"

namespace skiff::test {
namespace {

/// The game scripts' side of the Lua profiler: a log of the calls, and texts by kind.
constexpr std::string_view kLuaProfiler = R"(
    calls = {}
    kind = -1
    needComplete = false
    summary = "a,f1,1,2,3,4,5\na,f2,10,20,30,40,50\n【ignore】b,f3,1,1,1,1,1\n"
    function StartLuaProfile(k) kind = k; calls[#calls + 1] = "start" .. k end
    function StopLuaProfile()
        calls[#calls + 1] = "stop"
        if kind == 0 then return '{"cpu":' .. #calls .. '}' end
        if kind == 1 then return summary end
        return "m,f,1,2,3,4,5"
    end
    function GetLuaProfileInfo() return summary end
    function CheckProfileIsNeedComplete() return needComplete end
)";

class LuaProfilePanelTest : public ProfileWindowTest {
protected:
    void Open() {
        Boot(kLuaProfiler);
        Click(PointOf("Toggle"));
        StepFrames(2);
        ASSERT_TRUE(ClickLabelled("打开LuaProfile"));
        StepFrames(1);
    }
    WebGLLuaProfile& Lua() { return WebGLProfiles::GetProfile<WebGLLuaProfile>(); }
    std::string Calls() { return game.Eval("table.concat(calls, ',')"); }
    std::optional<std::string> Upload(std::string_view name) { return game.GetServer().GetUpload(name); }
};

TEST_F(LuaProfilePanelTest, TogglesFollowThePanelButtonAndOneKindRunsAtATime) {
    Open();
    // Lua comes from bundles here, so the summary starts with the panel's first opening.
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::SummaryProfiling);
    EXPECT_EQ(Calls(), "start1");
    const std::vector<RGUINode*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 27u);
    EXPECT_EQ(LabelOf(buttons[1]), "关闭LuaProfile");
    EXPECT_EQ(LabelOf(buttons[2]), "开始Cpu");
    EXPECT_EQ(LabelOf(buttons[3]), "开始Mem");
    EXPECT_EQ(LabelOf(buttons[4]), "结束监测");
    EXPECT_EQ(LabelOf(buttons[5]), "结束FpsProfile");

    // Entering the game scene restarts the summary and uploads nothing.
    WebGLProfiles::OnEnterGameScene();
    EXPECT_EQ(Calls(), "start1,stop,start1");
    EXPECT_FALSE(Upload("probe_luasummary.csv"));

    // A summary of three lines ending in a line feed: the header and four lines; the merge against a server without
    // all-device files gives each row one report and moves the row marked 【ignore】 into the ignore list.
    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    EXPECT_EQ(*Upload("probe_luasummary.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem(kb), totalCostMem(kb), totalCount\n"
              "a,f1,1,2,3,4,5\na,f2,10,20,30,40,50\n【ignore】b,f3,1,1,1,1,1\n\n");
    EXPECT_EQ(*Upload("alldevice_lua_summary_Android_an11_uc_qyn.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem, totalCostMem(ms), totalCount, reportTimes\n"
              "a,f1,1,2,3,4,5,1\na,f2,10,20,30,40,50,1\n");
    ASSERT_TRUE(game.Await([&] { return Upload("alldevice_lua_ignore_Android_an11_uc_qyn.csv").has_value(); }));
    EXPECT_EQ(*Upload("alldevice_lua_ignore_Android_an11_uc_qyn.csv"), "ignoreFunction\nf3\n");
    EXPECT_EQ(LabelOf(buttons[4]), "开始监测");

    // A second summary merges into the first: larger values win and each row counts one more report. A new row's
    // fields past its seventh are not read.
    EXPECT_EQ(game.Run(R"(summary = "a,f1,7,1,1,1,1\nc,f3,1,1,1,1,1\nd,f4,2,2,2,2,2,hot")"), "");
    ASSERT_TRUE(ClickLabelled("开始监测"));
    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    EXPECT_EQ(*Upload("alldevice_lua_summary_Android_an11_uc_qyn.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem, totalCostMem(ms), totalCount, reportTimes\n"
              "a,f1,7,2,3,4,5,2\na,f2,10,20,30,40,50,1\nd,f4,2,2,2,2,2,1\n");

    // A memory click during a CPU profile reports the CPU profile first.
    ASSERT_TRUE(ClickLabelled("开始Cpu"));
    EXPECT_EQ(LabelOf(buttons[2]), "结束Cpu");
    ASSERT_TRUE(ClickLabelled("开始Mem"));
    EXPECT_EQ(LabelOf(buttons[2]), "开始Cpu");
    EXPECT_EQ(LabelOf(buttons[3]), "结束Mem");
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::MemoryProfiling);
    EXPECT_TRUE(Calls().ends_with("start0,stop,start2")) << Calls();
    ASSERT_TRUE(game.Await([&] { return Upload("probe_luacpu0.json").has_value(); }));
    ASSERT_TRUE(ClickLabelled("结束Mem"));
    ASSERT_TRUE(game.Await([&] { return Upload("probe_luamem.csv").has_value(); }));
    EXPECT_EQ(*Upload("probe_luamem.csv"),
              "tag, name, costMem(kb), totalCostmem(kb), selfCostMem(kb), selfTotalCostmem(kb), totalCount\n"
              "m,f,1,2,3,4,5\n");
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::None);
}

// The ignore file keeps its lines in the order that they came: the downloaded ones, then each newly ignored one. A
// function that it names is left out of the all-device summary.
TEST_F(LuaProfilePanelTest, TheIgnoreFileKeepsItsLinesInTheirOrderAndItsFunctionsOutOfTheSummary) {
    Open();
    const std::string downloaded = "z9\nf9\nk2\nf2\nq4\nm1\nc8\nx5\n";
    const std::string ignore = "ignoreFunction\n" + downloaded;
    const Ref<host::HttpRequest> put =
        host::HttpRequest::Put(game.GetServer().GetUrl("/json/alldevice_lua_ignore_Android_an11_uc_qyn.csv"),
                               ByteSpan(reinterpret_cast<const uint8_t*>(ignore.data()), ignore.size()));
    put->Send();
    ASSERT_TRUE(game.Await([&] { return put->IsDone(); }));

    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    // The file on the server is the one that was put there until the new one is in.
    ASSERT_TRUE(game.Await([&] { return Upload("alldevice_lua_ignore_Android_an11_uc_qyn.csv") != ignore; }));
    EXPECT_EQ(*Upload("alldevice_lua_ignore_Android_an11_uc_qyn.csv"), "ignoreFunction\n" + downloaded + "f3\n");
    EXPECT_EQ(*Upload("alldevice_lua_summary_Android_an11_uc_qyn.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem, totalCostMem(ms), totalCount, reportTimes\n"
              "a,f1,1,2,3,4,5,1\n");
}

// The ignore list is taken as soon as it is in, even when the summary's download then fails.
TEST_F(LuaProfilePanelTest, AFailedSummaryDownloadEndsTheMergeAfterTheIgnoreListWasTaken) {
    Open();
    const std::string ignore = "ignoreFunction\nf9\n";
    const Ref<host::HttpRequest> put =
        host::HttpRequest::Put(game.GetServer().GetUrl("/json/alldevice_lua_ignore_Android_an11_uc_qyn.csv"),
                               ByteSpan(reinterpret_cast<const uint8_t*>(ignore.data()), ignore.size()));
    put->Send();
    ASSERT_TRUE(game.Await([&] { return put->IsDone(); }));
    game.GetServer().AddFault({.match = "/json/alldevice_lua_summary", .times = 1});

    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(game.Await([&] { return Console().starts_with("上传失败"); })) << Console();
    EXPECT_TRUE(Console().starts_with("上传失败，原因：下载汇总记录失败，")) << Console();
    EXPECT_FALSE(Upload("alldevice_lua_summary_Android_an11_uc_qyn.csv"));
    EXPECT_TRUE(WebGLLuaProfile::GetIgnoreSet().contains("f9"));
}

TEST_F(LuaProfilePanelTest, TheScriptsCutARunningProfileIntoOneFileASecond) {
    Open();
    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(ClickLabelled("开始Cpu"));
    EXPECT_EQ(game.Run("needComplete = true"), "");
    for (std::string_view file : {"probe_luacpu0.json", "probe_luacpu1.json", "probe_luacpu2.json"}) {
        StepSeconds(1.05);
        ASSERT_TRUE(game.Await([&] { return Upload(file).has_value(); })) << file;
    }
    EXPECT_FALSE(Upload("probe_luacpu3.json"));
    // Each cut restarts the kind that runs.
    EXPECT_TRUE(Calls().ends_with("start0,stop,start0,stop,start0,stop,start0")) << Calls();
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::CPUProfiling);

    // A memory profile goes on as memory: a CPU restart would put the next cut's CPU text into the memory file.
    ASSERT_TRUE(ClickLabelled("结束Cpu"));
    ASSERT_TRUE(ClickLabelled("开始Mem"));
    for (int cut = 0; cut < 2; ++cut) StepSeconds(1.05);
    EXPECT_TRUE(Calls().ends_with("start2,stop,start2,stop,start2")) << Calls();
    ASSERT_TRUE(game.Await([&] { return Upload("probe_luamem.csv").has_value(); }));
    StepFrames(2);
    EXPECT_EQ(*Upload("probe_luamem.csv"),
              "tag, name, costMem(kb), totalCostmem(kb), selfCostMem(kb), selfTotalCostmem(kb), totalCount\n"
              "m,f,1,2,3,4,5\n");
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::MemoryProfiling);
}

// The combined report takes the summary so far without stopping it, and counts its lines in the analysis.
TEST_F(LuaProfilePanelTest, TheCombinedReportUploadsTheSummarySoFarAndCountsItsLines) {
    Open();
    std::string analysis = "before";
    std::optional<bool> answer;
    Lua().GenerateReport(analysis, [&](bool isSucc, std::string_view) { answer = isSucc; });
    ASSERT_TRUE(game.Await([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(analysis, "before\n【LuaSummaryProfile】\n热点函数个数：4, ");
    EXPECT_EQ(*Upload("probe_luasummary.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem(kb), totalCostMem(kb), totalCount\n"
              "a,f1,1,2,3,4,5\na,f2,10,20,30,40,50\n【ignore】b,f3,1,1,1,1,1\n\n");
    EXPECT_EQ(Calls(), "start1");
    EXPECT_EQ(Lua().GetState(), WebGLLuaProfile::State::SummaryProfiling);

    // With nothing running the recorder adds nothing.
    ASSERT_TRUE(ClickLabelled("结束监测"));
    std::string idle;
    answer.reset();
    Lua().GenerateReport(idle, [&](bool isSucc, std::string_view) { answer = isSucc; });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(idle, "");
}

/// A page that tells the device's pixel ratio, as a browser does.
class PixelRatioPage final : public host::Page {
public:
    PixelRatioPage() { Set(this); }
    ~PixelRatioPage() override { Set(nullptr); }

private:
    std::optional<std::string> Perform(std::string_view operation, const Arguments&) override {
        if (operation == "WebJS_GetDevicePixelRatio") return "1";
        return std::nullopt;
    }
};

class PowerPanelTest : public ProfileWindowTest {
protected:
    PixelRatioPage page;

    void Open() {
        // The collector switch goes through the scripts' own collector.
        Boot("function Collectgarbage(option) return collectgarbage(option) end");
        Click(PointOf("Toggle"));
        StepFrames(2);
        ASSERT_TRUE(ClickLabelled("打开Power"));
        StepFrames(1);
    }
    WebGLPowerProfile& Power() { return WebGLProfiles::GetProfile<WebGLPowerProfile>(); }
    /// The panel's button after the power item, by its place among the twelve.
    RGUINode* PanelButton(int index) const {
        const std::vector<RGUINode*> buttons = Buttons();
        return buttons[13 + index];
    }
};

TEST_F(PowerPanelTest, TwelveButtonsSwitchTheEnginesWorkAndTheyLastWhileThePanelIsClosed) {
    Open();
    EXPECT_TRUE(WebGLProfiles::IsPowerProfiling());
    const std::vector<RGUINode*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 36u);
    std::vector<std::string> labels;
    for (int index = 0; index < 12; ++index) labels.push_back(LabelOf(PanelButton(index)));
    EXPECT_EQ(labels, (std::vector<std::string>{"隐藏场景", "隐藏特效", "隐藏角色", "隐藏UI", "PixelRatio(1.0)",
                                                "CameraScale(1.00)", "替换Material", "开启Overdraw", "暂停LuaGC",
                                                "开始下载", "开始加载", "开始Testing"}));
    game.Screenshot("power_panel");

    Click(CentreOf(PanelButton(0)));
    EXPECT_TRUE(RBatchEngine::sceneForceRendereringOff);
    EXPECT_EQ(LabelOf(PanelButton(0)), "显示场景");
    Click(CentreOf(PanelButton(6)));
    EXPECT_TRUE(RenderPipelineUtil::overrideOpaqueMaterial);
    EXPECT_TRUE(RenderPipelineUtil::overrideTransparentMaterial);
    EXPECT_EQ(LabelOf(PanelButton(6)), "恢复Material");
    Click(CentreOf(PanelButton(7)));
    EXPECT_TRUE(RenderPipelineUtil::overdrawMaterial);
    // Each switch of the pipeline's materials is written out as an error, so that it shows in any log that is kept.
    EXPECT_EQ(game.log.Count("[RenderPipelineUtil]SetMainCameraOverrideMaterial: unlitopaquemat.mat(Shared), "
                             "unlittransparentmat.mat(Shared)",
                             LogLevel::Error),
              1);
    EXPECT_EQ(game.log.Count("[RenderPipelineUtil]SetOverdrawMaterial: overdrawtmat.mat(Shared)", LogLevel::Error), 1);
    Click(CentreOf(PanelButton(8)));
    EXPECT_EQ(game.Eval("collectgarbage('isrunning')"), "false");
    EXPECT_EQ(LabelOf(PanelButton(8)), "恢复LuaGC");
    Click(CentreOf(PanelButton(5)));
    EXPECT_FLOAT_EQ(Cameras::GetMainCameraScale(), 0.95f);
    EXPECT_EQ(LabelOf(PanelButton(5)), "CameraScale 0.95");

    // Closing the panel hides its buttons; the switches stay, and so does the answer to scripts.
    ASSERT_TRUE(ClickLabelled("关闭Power"));
    EXPECT_FALSE(WebGLProfiles::IsPowerProfiling());
    EXPECT_EQ(Buttons().size(), 24u);
    EXPECT_TRUE(RBatchEngine::sceneForceRendereringOff);
    ASSERT_TRUE(ClickLabelled("打开Power"));
    Click(CentreOf(PanelButton(0)));
    Click(CentreOf(PanelButton(6)));
    Click(CentreOf(PanelButton(7)));
    Click(CentreOf(PanelButton(8)));
    EXPECT_FALSE(RBatchEngine::sceneForceRendereringOff);
    EXPECT_FALSE(RenderPipelineUtil::overrideOpaqueMaterial);
    EXPECT_FALSE(RenderPipelineUtil::overdrawMaterial);
    EXPECT_EQ(game.log.Count("[RenderPipelineUtil]SetMainCameraOverrideMaterial: , ", LogLevel::Error), 1);
    EXPECT_EQ(game.log.Count("[RenderPipelineUtil]SetOverdrawMaterial: ", LogLevel::Error), 2);
    EXPECT_EQ(game.Eval("collectgarbage('isrunning')"), "true");
    Cameras::SetMainCameraScale(1);
}

TEST_F(PowerPanelTest, TheMaterialSwitchesGiveBackTheirMaterialsWhenTheyTurnOffAndWhenThePanelGoes) {
    Open();
    const int before = MaterialDatas::GetUsingMaterialCount();
    const auto clickBoth = [&] {
        Click(CentreOf(PanelButton(6)));
        Click(CentreOf(PanelButton(7)));
    };
    for (int round = 0; round < 2; ++round) {
        clickBoth();
        ASSERT_TRUE(RenderPipelineUtil::overrideOpaqueMaterial);
        EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before + 3);
        clickBoth();
        EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before) << "round " << round;
    }
    // A panel that goes with its switches on turns them off, as none could do it later.
    clickBoth();
    WebGLProfiles::CreateProfile(WebGLProfileType::WebGLPowerProfile);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before);
    EXPECT_FALSE(RenderPipelineUtil::overrideOpaqueMaterial);
    EXPECT_FALSE(RenderPipelineUtil::overdrawMaterial);
}

TEST_F(PowerPanelTest, ThePixelRatioSwingsBetweenATenthAndOne) {
    Open();
    std::vector<std::string> labels;
    for (int click = 0; click < 20; ++click) {
        Click(CentreOf(PanelButton(4)));
        labels.push_back(LabelOf(PanelButton(4)));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "PixelRatio 0.9", "PixelRatio 0.8", "PixelRatio 0.7", "PixelRatio 0.6", "PixelRatio 0.5",
                          "PixelRatio 0.4", "PixelRatio 0.3", "PixelRatio 0.2", "PixelRatio 0.1", "PixelRatio 0.2",
                          "PixelRatio 0.3", "PixelRatio 0.4", "PixelRatio 0.5", "PixelRatio 0.6", "PixelRatio 0.7",
                          "PixelRatio 0.8", "PixelRatio 0.9", "PixelRatio 1.0", "PixelRatio 0.9", "PixelRatio 0.8"}));
    WebGLProfiles::SetPixelRatio(1);
}

TEST_F(PowerPanelTest, ABatteryTestReportsItsDrainAndEndsItselfAfterAnHour) {
    Open();
    int battery = 80;
    WebGLProfiles::SetSystemBatteryAsyncAction([&](WebGLProfiles::BatteryCallback answer) { answer(battery); });
    Click(CentreOf(PanelButton(11)));
    EXPECT_EQ(LabelOf(PanelButton(11)), "停止并上报");
    host::Clock::Advance(90);
    StepFrames(1);
    EXPECT_EQ(Console(), "当前收集时间:90s");
    battery = 79;
    Click(CentreOf(PanelButton(11)));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    EXPECT_EQ(LabelOf(PanelButton(11)), "开始Testing");
    const std::string report = *game.GetServer().GetUpload("probe_power.csv");
    const std::vector<std::string_view> lines = Split(report, '\n');
    ASSERT_EQ(lines.size(), 3u) << report;
    EXPECT_EQ(lines[0], "开始时间, 结束时间, 开始电量, 结束电量, 耗时(min), 耗电, 平均值, 描述,");
    EXPECT_THAT(std::string(lines[1]), ::testing::MatchesRegex("[0-9:]{8}, [0-9:]{8}, 80, 79, 1, -1, -0\\.66[0-9]+, "
                                                               "PixelRatio:1; "));
    EXPECT_EQ(
        WebGLPowerProfile::FormatReport({{"d", 10, 100, "a", "b", 80, 79}}),
        "开始时间, 结束时间, 开始电量, 结束电量, 耗时(min), 耗电, 平均值, 描述,\na, b, 80, 79, 1, -1, -0.6666667, d\n");

    // A failed upload leaves the test to be reported again: the next click stamps its end anew and uploads it.
    Click(CentreOf(PanelButton(11)));
    // Uploads name their file in the form, so the fault takes the next upload of any file: this one.
    game.GetServer().AddFault({.match = "game_id=", .times = 1});
    Click(CentreOf(PanelButton(11)));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传失败"; })) << Console();
    EXPECT_EQ(LabelOf(PanelButton(11)), "继续上报");
    EXPECT_EQ(Power().GetTestingState(), WebGLPowerProfile::TestingState::UploadFail);
    battery = 78;
    Click(CentreOf(PanelButton(11)));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    EXPECT_EQ(LabelOf(PanelButton(11)), "开始Testing");
    const std::string retried = *game.GetServer().GetUpload("probe_power.csv");
    ASSERT_EQ(Split(retried, '\n').size(), 4u) << retried;
    EXPECT_THAT(std::string(Split(retried, '\n')[2]), ::testing::HasSubstr(", 79, 78, 0, -1, ")) << retried;

    // Left running with the panel open, a test reports itself after an hour; each report holds every test.
    Click(CentreOf(PanelButton(11)));
    host::Clock::Advance(WebGLPowerProfile::kTestingReportTime);
    StepFrames(1);
    ASSERT_TRUE(game.Await([&] { return Power().GetTestingState() == WebGLPowerProfile::TestingState::None; }));
    EXPECT_EQ(Split(*game.GetServer().GetUpload("probe_power.csv"), '\n').size(), 5u);
}

TEST_F(PowerPanelTest, TheDownloadLoadStartsAtMostTwentyOneAFrameAndKeepsCycling) {
    Open();
    const size_t bundleCount = WebGLAssetBundleManifest::GetABNameList().size();
    ASSERT_GT(bundleCount, 1u);
    Click(CentreOf(PanelButton(9)));
    EXPECT_EQ(LabelOf(PanelButton(9)), "停止下载");
    const auto started = [&] { return Power().GetDownloadingCount() + Power().GetTotalDownloadCount(); };
    for (int frame = 0; frame < 3; ++frame) {
        const int before = started();
        StepFrames(1);
        EXPECT_LE(started() - before, WebGLPowerProfile::kMaxDownloadingCount);
    }
    // Bundles fetched once complete at once after that; the frames still end, and the count goes on past the table.
    const int past = static_cast<int>(bundleCount) * 3;
    ASSERT_TRUE(game.Await([&] { return Power().GetTotalDownloadCount() > past; }));
    EXPECT_TRUE(Console().starts_with("下载总个数：")) << Console();

    // The size goes on past 2 GiB: with every bundle at 1 GiB, three more completions pass it.
    for (std::string_view name : WebGLAssetBundleManifest::GetABNameList()) {
        WebGLAssetBundleManifest::TryChangeABManifestForLang(name, 0, 1 << 30);
        WebGLAssetBundleManifest::TryChangeNativeDataManifestForLang(name, 0, 1 << 30);
    }
    const auto shownMiB = [&] {
        const std::string text = Console();
        const size_t at = text.find("大小：");
        return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + std::string_view("大小：").size());
    };
    const long long shownBefore = shownMiB();
    ASSERT_TRUE(game.Await([&] { return shownMiB() > shownBefore + 3 * 1024; })) << Console();
    Click(CentreOf(PanelButton(9)));
    EXPECT_EQ(LabelOf(PanelButton(9)), "开始下载");
}

class VerifyPanelTest : public ProfileWindowTest {
protected:
    void Open() {
        for (std::string_view bundle : {"va", "vb", "vc"}) {
            for (std::string_view asset : {"one", "two"}) {
                // Effects: one shown in the UI, one in the scene.
                const std::string_view members =
                    bundle != "vc" && asset == "one"
                        ? (bundle == "va" ? R"("SRPEffect": {"assetMask": 2}, )" : R"("SRPEffect": {}, )")
                        : "";
                game.Write(Format("assets/{0}/{1}.prefab.json", bundle, asset),
                           Format(R"({{{0}"children": [{{}}]}})", members));
            }
        }
        Boot();
        Click(PointOf("Toggle"));
        StepFrames(2);
        ASSERT_TRUE(ClickLabelled("打开Verify"));
        StepFrames(1);
    }
    WebGLVerifyProfiles& Verify() { return WebGLProfiles::GetProfile<WebGLVerifyProfiles>(); }
    /// The panel's pause, template and scene buttons, after its own.
    RGUINode* PanelButton(int index) const {
        const std::vector<RGUINode*> buttons = Buttons();
        const auto own = std::ranges::find(buttons, ButtonLabelled("关闭Verify"));
        return own + 1 + index < buttons.end() ? own[1 + index] : nullptr;
    }
};

// A file's templates go to the walk bundle by bundle, in the order in which the file first names each bundle.
TEST(VerifyTemplateWalk, TakesAFilesBundlesInTheOrderTheFileNamesThem) {
    ObjectWorld world;
    pack::UiDataFile file(world.GetPackage());
    const std::pair<std::string_view, std::string_view> templates[] = {
        {"ui/zeta", "one.prefab"}, {"ui/alpha", "two.prefab"}, {"ui/zeta", "three.prefab"}, {"ui/mid", "four.prefab"}};
    for (const auto& [bundle, asset] : templates)
        file.AddTemplate(bundle, asset, pack::Source::Parse(asset, R"({"RectTransform": {}})"));
    const Bytes bytes = file.Write();
    MemStream stream(bytes);
    const Ref<RGUIData> data = RGUIData::ReadDataInBuffer(7, "walk", stream);
    ASSERT_TRUE(data);
    WebGLVerifyPrefabProfile::VertifyItem item;
    item.SetRGUIData(*data);
    std::vector<std::string> queued;
    for (const auto& go : item.waitCreateGoQueue) queued.push_back(go.abName + "/" + go.assetName);
    EXPECT_THAT(queued, ::testing::ElementsAre("ui/zeta/one.prefab", "ui/zeta/three.prefab", "ui/alpha/two.prefab",
                                               "ui/mid/four.prefab"));
}

TEST_F(VerifyPanelTest, TheTemplateWalkMakesEveryTemplateOneAFrameAndReleasesEachThreeSecondsLater) {
    Open();
    ASSERT_TRUE(ButtonLabelled("PauseOrNext"));
    ASSERT_TRUE(ButtonLabelled("开始Scene检测"));
    ASSERT_TRUE(ClickLabelled("开始Prefab检测"));
    EXPECT_TRUE(WebGLProfiles::IsPrefabVertifying());
    EXPECT_TRUE(Console().starts_with("开始检测Prefab, ")) << Console();
    EXPECT_TRUE(ButtonLabelled("结束Prefab"));

    struct Made {
        Ref<host::GameObject> go;
        std::string name;
        float destroyTime = 0;
        int frame = 0;
        std::string parent;
    };
    std::vector<Made> made;
    constexpr double kFrame = 0.5;
    const auto observe = [&] {
        for (const auto& item : Verify().GetPrefabWalk().GetWaitDestroyGos()) {
            // Released objects are reused for later instances, so an instance is told by its time.
            if (std::ranges::none_of(made, [&](const Made& seen) { return seen.destroyTime == item.destroyTime; })) {
                const host::Transform* parent = item.go ? item.go->GetTransform()->GetParent() : nullptr;
                made.push_back({item.go, item.go ? item.go->GetName() : "", item.destroyTime, SRPTime::frameCount,
                                parent ? parent->GetName() : ""});
            }
        }
        // Instances still waiting when a slow frame passes their time are released one a frame, so give them room.
        const bool isWalking = Verify().GetPrefabWalk().IsOpen();
        for (const Made& seen : isWalking ? made : std::vector<Made>()) {
            const bool isWaiting =
                std::ranges::any_of(Verify().GetPrefabWalk().GetWaitDestroyGos(),
                                    [&](const auto& item) { return item.destroyTime == seen.destroyTime; });
            const double now = SRPTime::GetFrameTime();
            if (now < seen.destroyTime - 0.001) {
                EXPECT_TRUE(isWaiting) << seen.name;
            } else if (now > seen.destroyTime + kFrame * 2) {
                EXPECT_FALSE(isWaiting) << seen.name;
            }
        }
        host::Clock::Advance(kFrame);
        return Verify().GetProfileState() == WebGLVerifyProfiles::ProfileState::None;
    };
    ASSERT_TRUE(AwaitFrames(observe));
    EXPECT_FALSE(WebGLProfiles::IsPrefabVertifying());
    EXPECT_TRUE(ButtonLabelled("开始Prefab"));

    // Six of ours, after the built-in file's templates, each on a frame of its own.
    std::vector<std::string> ours;
    std::vector<int> frames;
    for (const Made& seen : made) {
        frames.push_back(seen.frame);
        if (seen.name.find("(ProfileVerify) abName:v") != std::string::npos) ours.push_back(seen.name);
    }
    EXPECT_EQ(std::ranges::adjacent_find(frames), frames.end()) << "one instance a frame";
    EXPECT_EQ(ours.size(), 6u);
    // An effect goes under the UI layer when it is shown in the UI, else under the effect layer.
    for (const auto& [template_, layer] :
         {std::pair{"abName:va; assetName:one", "UILayer"}, std::pair{"abName:vb; assetName:one", "EffectLayer"}}) {
        const auto effect = std::ranges::find_if(
            made, [&](const Made& seen) { return seen.name.find(template_) != std::string::npos; });
        ASSERT_NE(effect, made.end()) << template_;
        EXPECT_EQ(effect->parent, layer) << template_;
    }
    ASSERT_FALSE(made.empty());
    EXPECT_THAT(made.back().name, ::testing::HasSubstr("(ProfileVerify) abName:vc; assetName:"));
    // The last ones were made less than three seconds before the end, and stay in the scene.
    ASSERT_TRUE(made.back().go);
    EXPECT_TRUE(GameObjects::IsGoUsing(made.back().go.Get()));
    EXPECT_EQ(made.back().go->GetName(), made.back().name);
    // The run's errors go up with the error log, bracketed and without stack traces.
    const auto errors = [&] { return game.GetServer().GetUpload("probe_errorlog.txt").value_or(""); };
    ASSERT_TRUE(game.Await([&] { return errors().find("结束Prefab检测") != std::string::npos; }));
    EXPECT_NE(errors().find("[WebGLVerify] 开始RGUI=========3"), std::string::npos);
}

TEST_F(VerifyPanelTest, AnActorTemplateStandsAtTheScenesFocusUnderTheSceneObjectLayer) {
    game.Write("assets/vd/actor.prefab.json", R"({"ActorRender": {}, "children": [{}]})");
    Open();
    const Ref<host::GameObject> focus = host::GameObject::Create("Focus");
    focus->GetTransform()->SetPosition({4, 0, -6});
    RSceneEngine::SetFocusTransform(focus->GetTransform());
    ASSERT_TRUE(ClickLabelled("开始Prefab检测"));
    Ref<host::GameObject> actor;
    ASSERT_TRUE(AwaitFrames([&] {
        for (const auto& item : Verify().GetPrefabWalk().GetWaitDestroyGos()) {
            if (item.go && item.go->GetName().find("abName:vd; assetName:actor") != std::string::npos) actor = item.go;
        }
        return actor != nullptr;
    }));
    const host::Transform* parent = actor->GetTransform()->GetParent();
    EXPECT_EQ(parent ? parent->GetName() : "", "SceneObjLayer");
    EXPECT_LT(SqrMagnitude(actor->GetTransform()->GetPosition() - Vector3(4, 0, -6)), 1e-6f);
    EXPECT_TRUE(ClickLabelled("结束Prefab"));
}

TEST_F(VerifyPanelTest, ClosingThePanelLeavesItsButtonsShown) {
    Open();
    ASSERT_TRUE(ClickLabelled("关闭Verify"));
    StepFrames(1);
    EXPECT_TRUE(ButtonLabelled("打开Verify"));
    EXPECT_TRUE(ButtonLabelled("PauseOrNext"));
    EXPECT_TRUE(ButtonLabelled("开始Prefab检测"));
    EXPECT_TRUE(ButtonLabelled("开始Scene检测"));
    ASSERT_TRUE(ClickLabelled("打开Verify"));
    StepFrames(1);
    EXPECT_EQ(std::ranges::count_if(Buttons(), [](RGUINode* button) { return LabelOf(button) == "PauseOrNext"; }), 1)
        << "opening again makes no second set";
}

TEST_F(VerifyPanelTest, TheFilesLeftByAWalkThatAGameStopDroppedGoToTheNextWalk) {
    Open();
    ASSERT_TRUE(ClickLabelled("开始Prefab检测"));
    WebGLProfiles::OnGameStop();
    WebGLProfiles::OpenProfile();
    Verify().Start();
    Verify().OnClickPrefabBtn();
    ASSERT_TRUE(Verify().GetPrefabWalk().IsOpen());
    std::vector<float> ours;
    ASSERT_TRUE(AwaitFrames([&] {
        for (const auto& item : Verify().GetPrefabWalk().GetWaitDestroyGos()) {
            const bool isOurs = item.go && item.go->GetName().find("(ProfileVerify) abName:v") != std::string::npos;
            if (isOurs && std::ranges::find(ours, item.destroyTime) == ours.end()) ours.push_back(item.destroyTime);
        }
        host::Clock::Advance(0.5);
        return Verify().GetProfileState() == WebGLVerifyProfiles::ProfileState::None;
    }));
    EXPECT_EQ(ours.size(), 12u) << "the dropped walk's files, then the new walk's own";
}

TEST_F(VerifyPanelTest, PauseMakesOneInstanceAPressAndTheSceneWalkWaitsAtItsFirstScene) {
    Open();
    ASSERT_TRUE(ClickLabelled("开始Prefab检测"));
    ASSERT_TRUE(ClickLabelled("PauseOrNext"));
    const auto count = [&] { return Verify().GetPrefabWalk().GetWaitDestroyGos().size(); };
    const size_t afterPress = count();
    StepFrames(10);
    EXPECT_LE(count(), afterPress + 1) << "at most the press's own, once the file is in";
    const size_t paused = count();
    StepFrames(5);
    EXPECT_EQ(count(), paused);

    // The scene button only relabels itself while the template walk runs.
    RGUINode* sceneButton = PanelButton(2);
    EXPECT_EQ(LabelOf(sceneButton), "开始Scene检测");
    Click(CentreOf(sceneButton));
    EXPECT_EQ(Verify().GetProfileState(), WebGLVerifyProfiles::ProfileState::PrefabProfiling);
    EXPECT_EQ(LabelOf(sceneButton), "开始Scene");
    ASSERT_TRUE(ClickLabelled("结束Prefab"));
    EXPECT_EQ(Verify().GetProfileState(), WebGLVerifyProfiles::ProfileState::None);
    Click(CentreOf(sceneButton));
    EXPECT_EQ(Verify().GetProfileState(), WebGLVerifyProfiles::ProfileState::SceneProfiling);
    EXPECT_EQ(LabelOf(sceneButton), "结束Scene");
    StepFrames(3);
    EXPECT_EQ(Console(), "[0/0] 开始检测Scene");
    EXPECT_EQ(Verify().GetSceneWalk().GetState(), WebGLVerifySceneProfile::State::WaitLoadScene);
    Click(CentreOf(sceneButton));
    EXPECT_EQ(Verify().GetSceneWalk().GetState(), WebGLVerifySceneProfile::State::None);
}

// The scene walk takes the main scenes of the maps, in the manifest's order, all but the one it is told to pass over;
// the loader it asks never answers here, so it waits at the first.
TEST_F(VerifyPanelTest, TheSceneWalkQueuesTheMapsMainScenesAndWaitsAtTheFirst) {
    for (std::string_view bundle : {"scenes/map/harbour_main", "scenes/map/isle_main", "scenes/map/f20_yw_guizhen_main",
                                    "scenes/map/isle_walk", "scenes/isle_main", "scenes/map/isle_main_lod"}) {
        game.Write(Format("assets/{0}/note.txt", bundle), "a scene's stand-in");
    }
    Open();
    std::vector<std::string_view> mains;
    for (std::string_view name : WebGLAssetBundleManifest::GetABNameList()) {
        if (name == "scenes/map/harbour_main" || name == "scenes/map/isle_main") mains.push_back(name);
    }
    ASSERT_EQ(mains.size(), 2u) << "both scenes are in the manifest";

    Click(CentreOf(PanelButton(2)));
    EXPECT_EQ(Verify().GetSceneWalk().GetVerifyMaxCount(), 2);
    // The click's own frame takes the first scene; later frames take no other.
    EXPECT_EQ(Console(), Format("[1/2] 正在加载Prefab: {0}", mains[0]));
    StepFrames(3);
    EXPECT_EQ(Console(), Format("[1/2] 正在加载Prefab: {0}", mains[0]));
    EXPECT_EQ(Verify().GetSceneWalk().GetState(), WebGLVerifySceneProfile::State::SceneLoading);
    Click(CentreOf(PanelButton(2)));
    EXPECT_EQ(Verify().GetSceneWalk().GetState(), WebGLVerifySceneProfile::State::None);
}

class AudioPanelTest : public ProfileWindowTest {
protected:
    using Audio = WebGLAudioProfile;

    /// A player of the test's: it remembers each clip's callbacks, and answers a stop with the end, as a real one may.
    struct Player {
        struct Clip final : IAudioHandler {
            std::string path;
            std::function<void()> end;
            std::function<void()> begin;
        };
        std::vector<Ref<Clip>> clips;
        int stops = 0;
    };

    void Open(std::string_view clips) {
        for (const std::string_view name : Split(clips, ',')) game.Write(Format("audio/{0}.ogg", name), "sound");
        std::string table;
        float length = 1;
        for (const std::string_view name : Split(clips, ',')) {
            table += Format(R"({0}"audio/{1}.ogg": {{"length": {2}}})", table.empty() ? "" : ",", name, length++);
        }
        game.Write("game.json", Format(R"({{"audio": {{"clips": {{{0}}}}}}})", table));
        Boot();
        WebGLBridge::PlayAudioClip = [this](std::string_view path, bool, auto end, auto begin) {
            auto clip = MakeRef<Player::Clip>();
            clip->path = path;
            clip->end = std::move(end);
            clip->begin = std::move(begin);
            player.clips.push_back(clip);
            return Ref<IAudioHandler>(clip);
        };
        WebGLBridge::StopAudioClip = [this](IAudioHandler* handler) {
            ++player.stops;
            if (auto* clip = static_cast<Player::Clip*>(handler); clip->end) clip->end();
        };
        Click(PointOf("Toggle"));
        StepFrames(2);
        ASSERT_TRUE(ClickLabelled("打开Audio"));
        StepFrames(1);
    }
    Audio& Panel() { return WebGLProfiles::GetProfile<Audio>(); }
    std::string Results() { return game.GetServer().GetUpload(Audio::kResultsFile).value_or(""); }
    bool AwaitState(Audio::TestingState state) {
        return game.Await([&] { return Panel().GetTestingState() == state; });
    }

    Player player;
};

TEST_F(AudioPanelTest, ATableWithoutLowQualityClipsEndsWithOneUpload) {
    Open("a,b,c");
    ASSERT_EQ(Panel().GetAudioItems().size(), 3u);
    // A failed upload stops the test, with the reason; the button starts it again.
    game.GetServer().AddFault({.match = "game_id=", .times = 1});
    ASSERT_TRUE(ClickLabelled("开启新的测试"));
    ASSERT_TRUE(game.Await([&] { return Console().starts_with("上报失败："); })) << Console();
    EXPECT_EQ(Panel().GetTestingState(), Audio::TestingState::None);
    ASSERT_TRUE(ClickLabelled("开启新的测试"));
    ASSERT_TRUE(game.Await([&] { return Console() == "Test Finish"; })) << Console();
    EXPECT_EQ(Results(), "3\naudio/a#" + Panel().GetAudioItems()[0].md5 + "#0.0ms#Unkonwn\naudio/b#" +
                             Panel().GetAudioItems()[1].md5 + "#0.0ms#Unkonwn\naudio/c#" +
                             Panel().GetAudioItems()[2].md5 + "#0.0ms#Unkonwn\n");
    EXPECT_TRUE(player.clips.empty());
}

TEST_F(AudioPanelTest, ClipsThatPlayAreTestedOnceAndOneThatHangsIsSkippedWithItsError) {
    Open("played_lowquality,hangs_lowquality,ends_lowquality");
    const auto states = [&] {
        const std::string results = Results();
        std::vector<std::string> names;
        for (const std::string_view line : Split(results, '\n')) {
            if (const auto at = line.rfind('#'); at != std::string_view::npos) names.emplace_back(line.substr(at + 1));
        }
        return names;
    };
    ASSERT_TRUE(ClickLabelled("开启新的测试"));
    // Before each clip the results go up with that clip marked as the one that would have crashed.
    ASSERT_TRUE(game.Await([&] { return player.clips.size() == 1; }));
    EXPECT_NE(Results().find("played_lowquality#"), std::string::npos);
    EXPECT_EQ(states(), (std::vector<std::string>{"PlayCrash", "Unkonwn", "Unkonwn"})) << Results();
    player.clips[0]->begin();
    EXPECT_EQ(Panel().GetTestingState(), Audio::TestingState::Playing);
    // Stopped after a second of playing, it stays marked as playing: the stop's own end answer changes nothing.
    StepSeconds(1.1);
    EXPECT_EQ(player.stops, 1);
    EXPECT_EQ(Panel().GetAudioItems()[0].state, Audio::AudioState::Playing);

    // A clip that never begins is given up after ten seconds and keeps its error; the next clip is tested.
    ASSERT_TRUE(game.Await([&] { return player.clips.size() == 2; }));
    EXPECT_EQ(player.clips[1]->path, "audio/hangs_lowquality");
    host::Clock::Advance(10.2);
    StepFrames(1);
    EXPECT_TRUE(game.log.Has("播放音频超时，跳过 audio/hangs_lowquality"));
    EXPECT_EQ(Panel().GetAudioItems()[1].state, Audio::AudioState::PlayError);
    ASSERT_TRUE(game.Await([&] { return player.clips.size() == 3; }));
    EXPECT_EQ(player.clips[2]->path, "audio/ends_lowquality");
    EXPECT_EQ(states(), (std::vector<std::string>{"Playing", "PlayError", "PlayCrash"})) << Results();
    player.clips[2]->begin();
    player.clips[2]->end();
    ASSERT_TRUE(game.Await([&] { return Console() == "Test Finish"; })) << Console();
    EXPECT_EQ(player.clips.size(), 3u);
    EXPECT_TRUE(Results().starts_with("3\n")) << Results();
    EXPECT_NE(Results().find("audio/played_lowquality#" + Panel().GetAudioItems()[0].md5), std::string::npos);
    EXPECT_EQ(states(), (std::vector<std::string>{"Playing", "PlayError", "PlaySucc"}));
}

TEST_F(AudioPanelTest, ABeginThatComesAfterItsClipEndedLeavesTheNextClipToBeTested) {
    Open("ends_lowquality,next_lowquality");
    ASSERT_TRUE(ClickLabelled("开启新的测试"));
    ASSERT_TRUE(game.Await([&] { return player.clips.size() == 1; }));
    player.clips[0]->end();
    player.clips[0]->begin();
    EXPECT_EQ(Panel().GetAudioItems()[0].state, Audio::AudioState::PlaySuccButNoBegin);
    EXPECT_EQ(Panel().GetAudioItems()[1].state, Audio::AudioState::Unkonwn) << "the late begin is not the next clip's";
    ASSERT_TRUE(game.Await([&] { return player.clips.size() == 2; })) << Console();
    EXPECT_EQ(player.clips[1]->path, "audio/next_lowquality");
}

TEST_F(AudioPanelTest, ContinuingResumesAfterTheClipOfTheStoredFile) {
    Open("a_lowquality,b_lowquality");
    const std::string md5 = Panel().GetAudioItems()[1].md5;
    bool isUploaded = false;
    WebGLLoadUtility::GetWebGlLoadInterface().UploadFile(
        Audio::kResultsFile,
        "6\naudio/a_lowquality#changed#0.0ms#PlayCrash\naudio/b_lowquality#" + md5 + "#0.0ms#PlaySucc\n",
        "application/json", [&](bool isSucc, std::string_view) { isUploaded = isSucc; });
    ASSERT_TRUE(game.Await([&] { return isUploaded; }));
    ASSERT_TRUE(ClickLabelled("继续上一次的测试"));
    ASSERT_TRUE(game.Await([&] { return Console().starts_with("下载成功"); })) << Console();
    EXPECT_EQ(Console(), "下载成功, 开始收集  curIndex: 7");
    EXPECT_EQ(Panel().GetAudioItems()[0].state, Audio::AudioState::Unkonwn) << "its digest changed";
    EXPECT_EQ(Panel().GetAudioItems()[1].state, Audio::AudioState::PlaySucc);

    // A first line that is not a whole number of at least -1 fails as a failed download would.
    EXPECT_FALSE(Panel().ReadResults("x\n"));
    EXPECT_FALSE(Panel().ReadResults("-2\n"));
    EXPECT_TRUE(Panel().ReadResults("-1"));
    EXPECT_EQ(Panel().GetCurIndex(), 0);
}

TEST(PowerScale, TheCameraScaleTurnsAtItsBounds) {
    float scale = 1;
    int direction = -1;
    int turnsDown = 0;
    for (int click = 0; click < 18; ++click) StepPowerScale(scale, direction, 0.05f, true);
    EXPECT_EQ(direction, 1) << scale;
    EXPECT_NEAR(scale, 0.1f, 1e-5);
    for (int click = 0; click < 18; ++click) {
        StepPowerScale(scale, direction, 0.05f, true);
        turnsDown += direction == -1;
    }
    EXPECT_EQ(turnsDown, 1);
    EXPECT_NEAR(scale, 1.0f, 1e-5);
}

// The lower bound is the double 0.1, which a scale of exactly 0.1f lies above.
TEST(PowerScale, TurnsUpOnlyAtOrBelowATenthHeldAsADouble) {
    const struct {
        float scale;
        int direction;
        bool isLowerTestedFirst;
        float scaleAfter;
        int directionAfter;
    } cases[] = {
        {0.2f, -1, false, 0.1f, -1},
        {0.2f, -1, true, 0.1f, -1},
        {0.15f, -1, false, 0.05f, 1},
        {0.9f, 1, false, 1, -1},
    };
    for (const auto& c : cases) {
        float scale = c.scale;
        int direction = c.direction;
        StepPowerScale(scale, direction, 0.1f, c.isLowerTestedFirst);
        EXPECT_FLOAT_EQ(scale, c.scaleAfter) << c.scale;
        EXPECT_EQ(direction, c.directionAfter) << c.scale << " " << c.isLowerTestedFirst;
    }
}

TEST(LuaProfileRecords, ShortOrNonNumericLinesAreSkipped) {
    EXPECT_FALSE(WebGLLuaProfile::ParseRecord("a,b,1,2,3,4"));
    EXPECT_FALSE(WebGLLuaProfile::ParseRecord("a,b,1,2,x,4,5"));
    EXPECT_FALSE(WebGLLuaProfile::ParseRecord(""));
    const auto item = WebGLLuaProfile::ParseRecord("t,n,1,2,3,4,5,9");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->totalCount, 5);
    EXPECT_EQ(item->reportTimes, 9);
    EXPECT_EQ(WebGLLuaProfile::ParseRecord("t,n,1,2,3,4,5")->reportTimes, 0);
    // An all-device row's eighth field is its count of reports; a row of the scripts' has none.
    EXPECT_FALSE(WebGLLuaProfile::ParseRecord("t,n,1,2,3,4,5,x"));
    EXPECT_EQ(WebGLLuaProfile::ParseRecord("t,n,1,2,3,4,5,x", false)->reportTimes, 0);
}

}  // namespace
}  // namespace skiff::test
