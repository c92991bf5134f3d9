#include "app/game_root.h"
#include "host/java/java.h"
#include "host/loop/loop.h"
#include "platform/android/android_channel_agent.h"
#include "platform/android/sdk_scheduler.h"
#include "platform/android/tools.h"
#include "platform/bridge.h"
#include "support/game/game.h"
#include "support/own_process.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

namespace java = host::java;
using testing::HasSubstr;

class Java : public testing::Test {
protected:
    Java() { game.options.javaClassPath = BuildPath("test-classes"); }

    Game game;
    java::Class deviceTool{"com.vantrel.android.DeviceTool"};
    java::Class network{"com.vantrel.android.NetWorkState"};
};

TEST_F(Java, LoginAndPayReachTheSdkAndItsAnswersComeBackInOrder) {
    game.Boot();
    std::string paid;
    ChannelAgentEvent::PayEvent.Add(
        [&](bool isSucc, std::string_view text) { paid = Format("{0} {1}", isSucc, text); });
    ASSERT_EQ(game.Run(R"(
        heard = {}
        for _, name in ipairs {"Initialized", "Login", "Reserve", "Logout", "Exit"} do
            ChannelAgent[name .. "Event"] = function(value) heard[#heard + 1] = name .. " " .. tostring(value) end
        end
        local user = ChannelUserInfo.New()
        user.ZoneID, user.ZoneName, user.RoleName = 3, "一区", 'a"b\\\n\1😀'
        user.CreateTime, user.RoleCapability = "1700000000123", "99"
        ChannelAgent.Initialize()
        ChannelAgent.Login(user)
        ChannelAgent.Reserve("中😀")
        ChannelAgent.Pay(user, "order", "宝石", 6.5)
        ChannelAgent.Logout(user))"),
              "");
    EXPECT_EQ(game.Eval("#heard"), "0");
    ASSERT_TRUE(game.AwaitLua("#heard == 5"));

    const std::string json = R"({"ZoneID": 3, "ZoneName": "一区", "RoleID": 0, "RoleName": "a\"b\\\n\u0001😀", )"
                             R"("RoleLevel": 0, "Currency": 0, "Diamond": 0, "VIP": 0, "GuildName": "", "UserID": "", )"
                             R"("CreateTime": "1700000000123","ProductName": "", "ProductDesc": "", "Ratio": "", )"
                             R"("paramStr": "", "roleCapability": "99"})";
    EXPECT_EQ(game.Eval("table.concat(heard, '|')"),
              "Initialized true|Login " + json + "|Reserve 2 中😀|Logout nil|Exit nil");
    EXPECT_EQ(paid, "True " + json + "|order|宝石|6.5");
}

TEST_F(Java, FailuresReachTheCallerAndTheClientGoesOn) {
    game.Boot();
    EXPECT_TRUE(game.log.Has("UnsupportedOperationException: cannot tell"));
    EXPECT_THAT(game.Run("ChannelAgent.ReportEnterZone(ChannelUserInfo.New())"),
                HasSubstr("IllegalStateException: 没有区服"));
    EXPECT_THAT(game.Run("ChannelAgent.ReportLevelUp(ChannelUserInfo.New())"), HasSubstr("no method reportLevelUp"));
    EXPECT_THAT(game.Run("WebView.Open('x')"), HasSubstr("GameWebView"));
    EXPECT_THROW(deviceTool.CallStatic("setScreenBrightness", {"bright"}), java::Error);
    EXPECT_EQ(game.Eval("ChannelAgent.GetAgentID() .. ChannelAgent.GetChannelID()"), "sdk");
}

TEST_F(Java, TheToolsAnswer) {
    game.Boot();
    ASSERT_EQ(game.Run(R"(
        ClipboardTool.CopyTextToClipboard("复制\0😀")
        assert(ClipboardTool.GetTextClipboard() == "复制\0😀")
        DeviceTool.SetScreenBrightness(0.25)
        assert(DeviceTool.GetScreenBrightness() == 0.25)
        picks = {}
        ImagePicker.PickFromCamera(64, 32, function(picked, scaled) picks[#picks + 1] = picked .. " " .. tostring(scaled) end))"),
              "");
    ASSERT_TRUE(game.AwaitLua("#picks == 2")) << "each answer to a pick reaches its completion";
    EXPECT_EQ(game.Eval("table.concat(picks, '|')"), "camera/64x32 nil|camera/again camera/again-small");

    const std::pair<const char*, Rect> notches[] = {{"10_80_980_1900_1000_2000_more", {10, 60, 980, 1860}},
                                                    {"10_80_980_1900_1000", {}},
                                                    {"10_x_980_1900_1000_2000", {}}};
    for (const auto& [text, expected] : notches) {
        deviceTool.CallStatic("setNotch", {text});
        Rect area;
        int width = 0, height = 0;
        WebGLBridge::GetScreenSafeArea(area, width, height);
        EXPECT_EQ(area, expected) << text;
    }
    // Too few parts: no area, and no screen either.
    deviceTool.CallStatic("setNotch", {"10_80_980_1900_1000"});
    Rect unread{1, 2, 3, 4};
    int unreadWidth = 5, unreadHeight = 6;
    DeviceTool::GetScreenSafeAreaFix(unread, unreadWidth, unreadHeight);
    EXPECT_EQ(unread, Rect());
    EXPECT_EQ(unreadWidth, 0);
    EXPECT_EQ(unreadHeight, 0);

    deviceTool.CallStatic("setNotch", {"10_80_980_1900_1000_2000"});
    EXPECT_EQ(game.Eval(R"((function()
        local area, width, height = DeviceTool.GetScreenSafeAreaFix()
        return table.concat({area.x, area.y, area.width, area.height, width, height}, " ")
    end)())"),
              "10 80 980 1900 1000 2000");
}

TEST_F(Java, TheNetworkStateIsRecordedWhileTheListenerIsFromAClosedLuaState) {
    game.Write(Game::kEntryScript, R"(
        heard = ""
        function Listen() NetWorkState.SetNetWorkStateListener(function(state, text) heard = heard .. state .. text .. ";" end) end
        ChannelAgent.LoginEvent:AddListener(function() print_error("an answer") end))");
    game.Boot();
    ASSERT_EQ(game.Run("Listen()"), "");
    network.CallStatic("report", {1, "wifi"});
    StepFrames();
    EXPECT_EQ(game.Eval("heard"), "0;1wifi;");

    game.Restart();
    network.CallStatic("report", {2, "蜂窝"});
    StepFrames();
    ASSERT_EQ(game.Run("Listen()"), "");
    network.CallStatic("report", {3, "off"});
    ChannelAgentEvent::LoginEvent("late");
    StepFrames();
    EXPECT_EQ(game.Eval("heard"), "2蜂窝;3off;");
    EXPECT_EQ(game.log.Count("an answer"), 1);

    // Without a listener a report is only kept, for the next one to hear at once.
    ASSERT_EQ(game.Run("NetWorkState.SetNetWorkStateListener(nil)"), "");
    network.CallStatic("report", {4, "lost"});
    StepFrames();
    EXPECT_EQ(game.Eval("heard"), "2蜂窝;3off;");
    ASSERT_EQ(game.Run("Listen()"), "");
    EXPECT_EQ(game.Eval("heard"), "2蜂窝;3off;4lost;");
}

TEST_F(Java, TheSdkSuppliesTheQueryAndAnUpdateTakesOverTheStart) {
    serve::Server& server = game.GetServer();
    java::Start(std::exchange(game.options.javaClassPath, ""));
    java::Class("com.vantrel.channel.ChannelAgent").CallStatic("setInitUrl", {server.GetUrl("/sdk")});
    server.AddFault({.match = "/sdk", .status = 200, .body = R"({
        "param_list": {"update_url": "x", "switch_list": {"update_package": true}},
        "version_info": {"package_info":
            {"version": "1.3.0", "url": "http:\/\/cdn\/a.apk", "md5": "m", "size": 7.9, "desc": "新\n\"x\""}}})"});
    game.Write("game.json", R"({"version": "1.2.9", "settings": {"needSDK": true}})");
    game.Start();

    const WebGLLoader& loader = *game.GetRoot().GetLoader();
    ASSERT_TRUE(
        game.Await([&] { return loader.GetState(WebGLLoader::LoadStepType::ApkUpdate) != WebGLLoader::State::None; }));
    StepSeconds(1);
    EXPECT_TRUE(loader.GetLoadResult().isLoading);
    ASSERT_EQ(server.CountRequests(), 1);
    EXPECT_EQ(server.GetRequests()[0].target, "/sdk?os=android&plat=sdk&pkg=1.2.9&data=YT5iPw==&device=java-device");
    EXPECT_EQ(deviceTool.CallStatic("getUpdate", {}).ToText(),
              R"({"ApkUrl":"http:\/\/cdn\/a.apk","ApkMD5":"m","ApkVersion":"1.3.0","ApkName":"","ApkDesc":"新\n\"x\"",)"
              R"("ApkSize":7,"Msg":"","ClearCache":false})");
}

TEST(Desktop, AnswersForTheAndroidClasses) {
    // A Java machine stays until its process ends, so the desktop's own answers come only in a process that never
    // started one.
    test::InAProcessOfItsOwn([] {
        Game game;
        game.Set("needSDK", "true").Boot();
        ASSERT_EQ(game.Run(R"(
            assert(DeviceTool.GetNetworkAccessibility() and not DeviceTool.IsEmulator())
            assert(DeviceTool.GetDeviceID() == io.open(WebGLChannelAgent.GetUserDataPath() .. "/device_id"):read("*a"))
            ClipboardTool.CopyTextToClipboard("复制")
            assert(ClipboardTool.GetTextClipboard() == "复制")
            local area, width, height = WebGLDevice.GetScreenSafeArea()
            assert(area.width == 320 and width == 320 and height == 240)
            ChannelAgent.LoginEvent = function(json) refusal = require("cjson").decode(json).error end
            ChannelAgent.Login(ChannelUserInfo.New())
            ImagePicker.PickFromPhoto(1, 1, function(path) cancelled = path == nil end)
            DeviceTool.Quit())"),
                  "");
        EXPECT_TRUE(game.AwaitLua("refusal and cancelled"));
        EXPECT_TRUE(host::Application::IsQuitRequested());
    });
}

TEST(SdkSchedulerTest, WhatThrowsIsPassedOverInSilence) {
    LogCapture log;
    std::string order;
    const auto note = [&](char letter) -> Action {
        return [&order, letter] {
            order += letter;
            if (std::isupper(letter)) throw std::runtime_error("thrown");
        };
    };
    SdkScheduler::Instance();
    SdkScheduler::Delay(note('t'), 0);
    SdkScheduler::Delay(note('n'));
    SdkScheduler::PostTask(note('P'));
    SdkScheduler::AddFrameListener(note('L'));
    SdkScheduler::AddFrameListener(note('l'));
    StepFrames(2);
    EXPECT_EQ(order, "LlPntl");
    EXPECT_FALSE(log.Has("thrown"));
}

}  // namespace
}  // namespace skiff::test
