#include "core/player_prefs_hooks.h"
#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/loop/loop.h"
#include "host/prefs/device.h"
#include "host/prefs/preferences.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "loading/cache/memory_pressure.h"
#include "pack/error.h"
#include "platform/bridge.h"
#include "platform/bridge_builder.h"
#include "platform/mini_game.h"
#include "platform/platform_device.h"
#include "platform/player_prefs.h"
#include "platform/report.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(Device, ItsClassFollowsFromHostKindAndPlatformText) {
    using enum WebGLPlatType;
    using enum MemoryCapacity;
    using Group = WebGLDevice::PipelineGroup;
    // The later tests of this program find the platform as it was before.
    KeptValues keepPlatform(WebGLChannelAgent::platSetting.platType, WebGLDevice::platform,
                            WebGLMemory::memoryCapacity);
    const std::tuple<WebGLPlatType, std::optional<std::string>, MemoryCapacity, Group, bool> cases[] = {
        {Android, "Android", Big, Group::APP, false},
        {Weixin, std::nullopt, Big, Group::AndroidWeb, false},
        {Weixin, "windows", Big, Group::AndroidWeb, true},
        {Weixin, "ios", Low, Group::IOSWeb, false},
        {OPPO, "WxDevTools", Low, Group::AndroidWeb, false},
        {MGC, "iOS", Lowest, Group::AndroidWeb, false},
        {JD, "ios", Lowest, Group::IOSWeb, false},
        {Web, "iosWeb", Lowest, Group::IOSWeb, false},
        {Web, "pcWeb", Big, Group::PCWeb, true},
        {Alipay, "Browser", Big, Group::AndroidWeb, true},
    };
    for (const auto& [kind, platform, capacity, group, isDxt] : cases) {
        SCOPED_TRACE(Format("{0} {1}", kind, platform.value_or("")));
        WebGLChannelAgent::platSetting.platType = kind;
        WebGLDevice::platform = platform;
        WebGLDevice::CalcMemoryCapacity();
        EXPECT_EQ(WebGLMemory::memoryCapacity, capacity);
        EXPECT_EQ(WebGLDevice::CalcUsePipelineGroupType(), group);
        EXPECT_EQ(WebGLDevice::IsUseDXT(), isDxt);
    }

    // A computer's page opened from the development environment inside the test network is budgeted as a small
    // device, so that its developers see what the players' phones see; either condition alone changes nothing.
    KeptValues keepDevice(host::Device::Get().isEditor, SystemInfos::s_isInsideNetWork);
    const std::tuple<bool, bool, const char*, MemoryCapacity> development[] = {{true, true, "pcWeb", Low},
                                                                               {true, false, "pcWeb", Big},
                                                                               {false, true, "pcWeb", Big},
                                                                               {true, true, "iosWeb", Lowest}};
    WebGLChannelAgent::platSetting.platType = Web;
    for (const auto& [isEditor, isInsideNetWork, platform, capacity] : development) {
        SCOPED_TRACE(Format("{0} {1} {2}", isEditor, isInsideNetWork, platform));
        host::Device::Get().isEditor = isEditor;
        SystemInfos::s_isInsideNetWork = isInsideNetWork;
        WebGLDevice::platform = platform;
        WebGLDevice::CalcMemoryCapacity();
        EXPECT_EQ(WebGLMemory::memoryCapacity, capacity);
    }

    // Only the phone apps' hosts on iOS have the budget read their graphics memory.
    KeptValues keep(WebGLMemory::isUseAppGraphicMem);
    const std::tuple<WebGLPlatType, const char*, bool> graphicMemory[] = {
        {Weixin, "ios", true}, {ByteGame, "ios", true}, {JD, "ios", false}, {Weixin, "android", false}};
    for (const auto& [kind, platform, isAppGraphicMem] : graphicMemory) {
        SCOPED_TRACE(Format("{0} {1}", kind, platform));
        WebGLChannelAgent::platSetting.platType = kind;
        WebGLDevice::platform = platform;
        WebGLMemory::isUseAppGraphicMem = false;
        WebGLDevice::CalcMemoryCapacity();
        EXPECT_EQ(WebGLMemory::isUseAppGraphicMem, isAppGraphicMem);
    }
}

TEST(Device, StartUpMarksTheMobileHostsAndTheBatteryComesOnlyWhereNoHostIsAsked) {
    using enum WebGLPlatType;
    KeptValues keep(WebGLChannelAgent::platSetting, WebGLDevice::platform, SystemInfos::s_IsMobileDevice,
                    SystemInfos::s_IsMobileWeb);
    const std::tuple<WebGLPlatType, std::optional<std::string>, bool, bool> cases[] = {
        {Weixin, "windows", true, false}, {Weixin, "WxDevTools", false, false},
        {ByteGame, "ios", true, true},    {Alipay, "Browser", false, true},
        {JD, "ios", false, false},        {BiliGame, "android", false, false},
        {MGC, "android", false, true},    {Android, std::nullopt, false, true},
    };
    for (const auto& [kind, platform, isMobile, answersBattery] : cases) {
        SCOPED_TRACE(Format("{0} {1}", kind, platform.value_or("")));
        WebGLChannelAgent::platSetting.platType = kind;
        WebGLDevice::platform = platform;
        SystemInfos::s_IsMobileDevice = false;
        WebGLDevice::Initialize();
        // JD and BiliGame take the desktop's platform text, as every kind does whose host is not asked for one.
        EXPECT_EQ(SystemInfos::s_IsMobileDevice, isMobile);
        EXPECT_FALSE(SystemInfos::s_IsMobileWeb);
        int battery = -1;
        WebGLDevice::GetSystemBatteryAsync([&](int level) { battery = level; });
        EXPECT_EQ(battery, answersBattery ? 0 : -1);
        // Nobody to tell, and no error either.
        EXPECT_NO_THROW(WebGLDevice::GetSystemBatteryAsync(nullptr));
    }

    LogCapture log;
    WebGLChannelAgent::platSetting.platType = Alipay;
    WebGLDevice::platform = "";
    EXPECT_FALSE(WebGLDevice::IsIosAlipay() || WebGLDevice::IsAndroidAlipay() || WebGLDevice::IsPCAlipay());
    for (const char* predicate : {"IsIosAlipay", "IsAndroidAlipay", "IsPCAlipay"}) {
        EXPECT_EQ(log.Count(Format("[{0}] 平台还没有值，请检查:", predicate)), 1);
    }

    // Only the WeChat host keeps files of its own to delete, and this build just says which.
    WebGLChannelAgent::platSetting.platType = Android;
    WebGLDevice::DelFile("uis/a_1.txt");
    WebGLChannelAgent::platSetting.platType = Weixin;
    WebGLDevice::DelFile("uis/a_1.txt");
    EXPECT_EQ(log.Count("[WebGLDevice] DelFile 删除异常文件，路径1: uis/a_1.txt,  路径2: StreamingAssets/uis/a_1.txt"),
              1);
    EXPECT_EQ(log.Count("DelFile"), 1);

    // A page on a computer goes on while another window has the focus.
    host::Application::SetRunInBackground(false);
    WebGLChannelAgent::platSetting.platType = Web;
    WebGLDevice::Initialize();
    EXPECT_EQ(WebGLDevice::platform, "pcWeb");
    EXPECT_TRUE(host::Application::GetRunInBackground());
}

TEST(Platform, ScriptsReachItsServices) {
    Game game;
    game.Boot();
    EXPECT_EQ(game.Run(R"(
        assert(WebGLChannelAgent.GetPlatType() == WebGLPlatType.Android and WebGLChannelAgent.IsApp())
        WebGLChannelAgent.LoginEvent = function(text) refusal = text end
        WebGLChannelAgent.Login("")
        assert(refusal == '{error: "Interface is invalid at editor mode"}')

        WebGLChannelAgent.SaveFallbackUrl({"http:\\/\\/a", "http://b?{{plat}}"})
        assert(#WebGLChannelAgent.GetQueryUrls() == 2 and WebGLChannelAgent.GetQueryUrls()[1]:find("^http://a%?os="))
        assert(WebGLChannelAgent.GetAuditQueryUrl() == "http://b?dev")
        WebGLChannelAgent.SaveFallbackUrl({})
        assert(#WebGLChannelAgent.GetQueryUrls() == 1)

        -- Nothing stored: 0 is stored, and it is asked for again at the next call.
        assert(WebGLChannelAgent.GetDefaultPixelRatio() == 0)
        assert(WebGLPlayerPrefs.HasKey("QualityData.default_pixel_ratio"))
        WebGLPlayerPrefs.SetFloat("QualityData.default_pixel_ratio", 1.5)
        assert(WebGLChannelAgent.GetDefaultPixelRatio() == 1.5)
        assert(GameLayers.Clickable == 9 and WebGLDevice.GetWxSystem() == "")
        assert(OPPORewardedVideo.Instance:AdLoadSucc() == false)
        for _, case in ipairs {{"1.2", "1.10", -1}, {"1.0", "1", 0}, {"2", "1.9.9", 1}} do
            assert(AlipayDevice.CompareVersion(case[1], case[2]) == case[3])
        end
        WebGLDevice.SaveFile("notes/a.txt", "kept")
        WebGLDevice.SaveFile("../outside.txt", "refused")
        IosAuditMgr.SwitchToIosAuditUI())"),
              "");
    EXPECT_EQ(host::GameObject::Find("GameRoot/UICamera")->GetComponent<host::Camera>()->GetCullingMask(), 0);
    EXPECT_EQ(host::ReadTextFile(game.GetDataFolder() + "/notes/a.txt"), "kept");
    EXPECT_FALSE(host::FileExists(game.GetDataFolder() + "/../outside.txt"));
    EXPECT_EQ(game.log.Count("保存文件成功"), 1);
}

TEST(Platform, ScriptsKeepKeyListenersAndTheReviewCallbackAndEachAdvertHasOneInstance) {
    Game game;
    game.Boot();
    EXPECT_EQ(game.Run(R"(
        heard = ""
        local keyboard = WXKeyboardInput.Instance
        down = function(key) heard = heard .. "down " .. key .. " " end
        up = function(key) heard = heard .. "up " .. key .. " " end
        keyboard:RemoveOnKeyDownListener(up)
        keyboard:AddOnKeyDownListener(down)
        keyboard:AddOnKeyUpListener(up)
        IosAuditMgr.BindMsgCallback(function(text) heard = heard .. "review " .. text end)
        assert(not IosAuditMgr.GetExternalUIIsTouchOnUI())
        for _, name in ipairs {"WXRewardedVideo", "BiliGameRewardedVideo", "ByteGameRewardedVideo",
                               "XIAOMIRewardedVideo", "OPPORewardedVideo", "VIVORewardedVideo", "QGRewardedVideo"} do
            local adverts = _G[name]
            assert(adverts.Instance == adverts.Instance and adverts.Instance:AdLoadSucc() == false, name)
            adverts.Instance:CreateAd("unit", print, print)
            adverts.Instance:ShowAd(print)
        end)"),
              "");
    WXKeyboardInput& keyboard = WXKeyboardInput::Instance();
    keyboard.OnKeyDownAction("a");
    keyboard.OnKeyUpAction("b");
    EXPECT_EQ(game.Run("WXKeyboardInput.Instance:RemoveOnKeyDownListener(down)"), "");
    keyboard.OnKeyDownAction("c");
    IosAuditMgr::receiveMsgCallback("{}");
    EXPECT_EQ(game.Eval("heard"), "down a up b review {}");

    // The keyboard and the review switch outlive the script state.
    EXPECT_EQ(game.Run("WXKeyboardInput.Instance:RemoveOnKeyUpListener(up)"), "");
    EXPECT_EQ(keyboard.OnKeyDownAction.GetCount() + keyboard.OnKeyUpAction.GetCount(), 0);
    IosAuditMgr::receiveMsgCallback = nullptr;
}

TEST(ChannelAgent, TheReplyNamesTheChannelAndTheSettingsDecideTheRest) {
    Game game;
    game.GetServer().PatchQueryReply(R"({"param_list": {"channel_id": "pz", "fallback_url": ["http://f"]}})");
    game.Boot();
    using Agent = WebGLChannelAgent;
    EXPECT_EQ(Agent::GetChannelID(), "pz");
    EXPECT_EQ(WebGLPlayerPrefs::GetString("WebGLChannelAgent_QueryFallbackUrlspz", ""), "http://f");
    EXPECT_EQ(Agent::GetQueryUrls().front(),
              "http://f?os=android&plat=pz&pkg=&data=&device=" + game.Eval("DeviceTool.GetDeviceID()"));

    for (const auto& [stored, open] : {std::pair(2, false), std::pair(1, true)}) {
        WebGLPlayerPrefs::SetInt("openprofile_v2", stored);
        EXPECT_EQ(Agent::IsOpenProfile(), open) << stored;
    }

    KeptValues keep(Agent::platSetting, SystemInfos::s_isInsideNetWork);
    const int frameRate = host::Application::GetTargetFrameRate();
    host::Application::SetTargetFrameRate(60);
    for (const auto& [kind, rate] : {std::pair(WebGLPlatType::Weixin, 60), std::pair(WebGLPlatType::Android, 30)}) {
        Agent::platSetting.platType = kind;
        Agent::SetTargetFramerate(30);
        EXPECT_EQ(host::Application::GetTargetFrameRate(), rate) << Format("{0}", kind);
        EXPECT_EQ(host::Application::GetVSyncCount(), 0);
    }
    host::Application::SetTargetFrameRate(frameRate);

    // Only a plain address of the private network is the inside one.
    for (const auto& [url, inside] :
         {std::pair("http://192.168.3.4/q", true), std::pair("https://192.168.3.4/q", false)}) {
        SystemInfos::s_isInsideNetWork = false;
        Agent::settingOverrides.push_back(Format("queryUrl={0}", url));
        Agent::Initialize();
        Agent::settingOverrides.pop_back();
        EXPECT_EQ(SystemInfos::s_isInsideNetWork, inside) << url;
    }
}

TEST(Platform, WeixinDoesNotSaveOnRequest) {
    Game game;
    game.Set("platType", "Weixin").Boot();
    ASSERT_EQ(game.Run("WebGLPlayerPrefs.SetInt('a', 1) WebGLPlayerPrefs.Save()"), "");
    EXPECT_FALSE(host::FileExists(host::Preferences::GetFilePath()));
}

TEST(Platform, ABrowserKeepsNoValueYetCountsEveryOperation) {
    Game game;
    game.Set("platType", "Web").Boot();
    using Prefs = WebGLPlayerPrefs;
    Prefs::totalTimes = Prefs::totalSize = 0;
    Prefs::SetInt("k", 5);
    EXPECT_EQ(Prefs::GetInt("k", 7), 7);
    EXPECT_FALSE(Prefs::HasKey("k"));
    EXPECT_EQ(Prefs::totalTimes, 3);
    EXPECT_EQ(Prefs::totalSize, 8);
    Prefs::SetString("s", "long text");
    EXPECT_EQ(SRPPlayerPrefs::GetInt("k", 2), 2) << "nor through the engine's hook";
    EXPECT_EQ(Prefs::GetString("s", "abc"), "abc");
    EXPECT_EQ(Prefs::totalSize, 8 + 9 + 4 + 3);
}

TEST(Platform, TheEngineAndTheStoreShareValuesAndEveryValueOperationIsCounted) {
    Game game;
    game.Boot();
    using Prefs = WebGLPlayerPrefs;
    Prefs::totalTimes = Prefs::totalSize = 0;
    SRPPlayerPrefs::SetInt("from engine", 3);
    EXPECT_EQ(Prefs::GetInt("from engine", 7), 3);
    Prefs::SetInt("from store", 4);
    EXPECT_EQ(SRPPlayerPrefs::GetInt("from store", 7), 4);
    EXPECT_EQ(SRPPlayerPrefs::getStringAction("absent", "abc"), "abc");
    SRPPlayerPrefs::setStringAction("text", "");
    Prefs::Save();
    EXPECT_TRUE(Prefs::HasKey("from engine"));
    Prefs::DeleteKey("from engine");
    EXPECT_FALSE(Prefs::HasKey("from engine"));
    EXPECT_EQ(Prefs::totalTimes, 9);
    EXPECT_EQ(Prefs::totalSize, 4 * 4 + 3);

    // Scripts reach every operation, and read and reset both counters.
    EXPECT_EQ(game.Run(R"(
        local prefs = WebGLPlayerPrefs
        prefs.totalTimes, prefs.totalSize = 0, 0
        prefs.Initialize()
        prefs.SetInt("i", 3) assert(prefs.GetInt("i", 0) == 3)
        prefs.SetFloat("f", 0.5) assert(prefs.GetFloat("f", 0) == 0.5)
        prefs.SetString("s", "ab") assert(prefs.GetString("s", "") == "ab")
        assert(prefs.HasKey("s")) prefs.DeleteKey("s") assert(not prefs.HasKey("s"))
        prefs.Save()
        assert(prefs.totalTimes == 9 and prefs.totalSize == 4 * 4 + 2 + 2, prefs.totalTimes .. " " .. prefs.totalSize))"),
              "");
    EXPECT_EQ(Prefs::totalTimes, 9);
}

TEST(Platform, GesturesReachTheBridgeOnceAfterARestart) {
    Game game;
    game.Boot();
    game.Restart();
    std::string events;
    WebGLBridge::On_TouchStart.Add([&](int, Vector2) { events += "start "; });
    WebGLBridge::On_SimpleTap.Add([&](int, Vector2) { events += "tap "; });
    WebGLBridge::On_TouchUp.Add([&](int, Vector2) { events += "up"; });
    Click({10, 20});
    EXPECT_EQ(events, "start tap up");
}

TEST(Platform, AStopEmptiesOnlyTheHooksThatCannotBeCalledAfterIt) {
    Game game;
    game.Boot();
    using Bridge = WebGLBridge;
    WebGLBridgeBuilder::OnGameStop();
    EXPECT_FALSE(Bridge::PlayAudioClip || Bridge::GetTouchCount || Bridge::GetWebGLTouchCount ||
                 Bridge::GetWebGLGetTouchPhase || Bridge::IsWebGLDeviceInitialized || Bridge::GetScreenSafeArea ||
                 Bridge::IsFocusGame || Bridge::HideKeyboard);
    EXPECT_TRUE(Bridge::StopAudioClip && Bridge::GetAnimationClip && Bridge::RemoveLuaObject);
    EXPECT_TRUE(Bridge::AddMoveableObject && Bridge::RemoveMoveableObject);
    WebGLBridgeBuilder::Initialize();
}

TEST(Report, ASecondUrlInTheReplyTakesTheReportsEvenWhenItIsEmpty) {
    for (const bool isEmpty : {false, true}) {
        Game game;
        serve::Server& server = game.GetServer();
        server.PatchQueryReply(
            Format(R"({{"param_list": {{"report_url2": "{0}"}}}})", isEmpty ? "" : server.GetUrl("/second")));
        game.Boot();
        if (isEmpty) {
            ASSERT_TRUE(game.Await([&] { return game.log.Count("[ReportMgr] url为空，请补上！！！") == 5; }));
        } else {
            ASSERT_TRUE(game.Await([&] { return server.CountRequests("/second") == 5; }));
        }
        EXPECT_EQ(server.CountRequests("/step-report"), 0) << isEmpty;
    }
}

TEST(Report, TheFirstReplyOfTheProcessKeepsTheReportsAfterARestart) {
    Game game;
    serve::Server& server = game.GetServer();
    EXPECT_EQ(ReportMgr::QueryTab(), nullptr) << "asked before there is a reply, and nothing kept";
    game.Boot();
    EXPECT_NE(ReportMgr::QueryTab(), nullptr);
    ASSERT_TRUE(game.Await([&] { return server.CountRequests("/step-report") == 5; }));
    server.PatchQueryReply(Format(R"({{"param_list": {{"report_url": "{0}"}}}})", server.GetUrl("/second")));
    game.Restart();
    ASSERT_TRUE(game.Await([&] { return server.CountRequests("/step-report") == 10; }));
    EXPECT_EQ(server.CountRequests("/second"), 0);
}

TEST(Report, TheChannelIsTheNumberOfItsFirstFourBytes) {
    const std::pair<std::string_view, int> cases[] = {
        {"dev", 7759204}, {"", 0}, {"abcdef", 0x64636261}, {"中", 0xADB8E4}, {"\xff\xff\xff\xff", -1}};
    for (const auto& [channel, number] : cases) EXPECT_EQ(ReportMgr::StrToInt32(channel), number) << channel;
}

TEST(Platform, ThePackerRefusesSettingsThatDoNotFit) {
    for (const char* setting :
         {R"("platType": "Toaster")", R"("needSDK": "yes")", R"("colour": true)", R"("channelId": "a\nb")"}) {
        Content content;
        content.Write(Game::kEntryScript, "").Write("game.json", Format(R"({{"settings": {{{0}}}}})", setting));
        EXPECT_THAT([&] { content.Pack(); }, ThrowsMessage<pack::PackError>(HasSubstr("settings."))) << setting;
    }
}

}  // namespace
}  // namespace skiff::test
