#include <gtest/gtest.h>

#include "devtools/profiling/panels/lua_profile.h"
#include "devtools/profiling/profiles.h"
#include "profile_client.h"
#include "serve/server.h"
#include "support/frames.h"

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

    // A second summary merges into the first: larger values win and each row counts one more report.
    EXPECT_EQ(game.Run(R"(summary = "a,f1,7,1,1,1,1\nc,f3,1,1,1,1,1")"), "");
    ASSERT_TRUE(ClickLabelled("开始监测"));
    ASSERT_TRUE(ClickLabelled("结束监测"));
    ASSERT_TRUE(game.Await([&] { return Console() == "上传成功"; })) << Console();
    EXPECT_EQ(*Upload("alldevice_lua_summary_Android_an11_uc_qyn.csv"),
              "tag, name, costTime(ms), totalCostTime(ms), costMem, totalCostMem(ms), totalCount, reportTimes\n"
              "a,f1,7,2,3,4,5,2\na,f2,10,20,30,40,50,1\n");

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
}

}  // namespace
}  // namespace skiff::test
