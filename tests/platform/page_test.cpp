#include "host/script/page.h"

#include <set>

#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/error_log_profile.h"

#include "host/base/text.h"
#include "host/input/event_system.h"
#include "host/input/raycaster.h"
#include "host/input/touch.h"
#include "host/loop/loop.h"
#include "host/math/random.h"
#include "host/prefs/preferences.h"
#include "host/scene/game_object.h"
#include "loading/download/update_url.h"
#include "platform/audio/html_audio.h"
#include "platform/bridge.h"
#include "platform/channel_agent.h"
#include "platform/player_prefs.h"
#include "platform/sdk_manager_handler.h"
#include "platform/touch.h"
#include "support/game/game.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using host::TouchPhase;
using testing::ElementsAre;

/// A browser page on an Android phone, which remembers the last arguments of each operation.
class WebPage : public testing::Test, public host::Page {
protected:
    WebPage() {
        Set(this);
        game.Set("platType", "Web").Set("needSDK", "true").Boot();
    }
    // The tests after this one run without a page.
    ~WebPage() override { Set(nullptr); }

    std::optional<std::string> Perform(std::string_view operation, const Arguments& arguments) override {
        calls[std::string(operation)] = arguments;
        if (const auto answer = answers.find(std::string(operation)); answer != answers.end()) return answer->second;
        return operation == "GetPlatformName" ? std::optional<std::string>("androidWeb") : std::nullopt;
    }

    static void Answer(std::string_view id, std::string_view type, std::string_view res) {
        const std::string json =
            Format(R"({{"callbackId": "{0}", "type": "{1}", "res": "{2}"}})", id, type, ReplaceAll(res, "\"", "\\\""));
        SendMessage("ZQSDKManagerHandler", "GetZQCallbackResult", json);
    }

    std::map<std::string, Arguments> calls;
    std::map<std::string, std::string> answers;
    Game game{{100, 200}};
};

TEST_F(WebPage, TheSdkLogsInThroughNavigationMessages) {
    ASSERT_EQ(game.Run(R"(
        heard = ""
        WebGLChannelAgent.LoginEvent = function(text) heard = heard .. "login " .. text .. ";" end
        WebGLChannelAgent.LogoutEvent = function(text) heard = heard .. "logout " .. text .. ";" end
        WebGLChannelAgent.FromJSCallbackEvent = function(texts) heard = heard .. table.concat(texts, "+") .. ";" end
        WebGLChannelAgent.Login("{}"))"),
              "");
    EXPECT_THAT(calls["JS_ZQ_PostFunMessage"], ElementsAre("call_login", "{}", ""));

    const std::string id = calls["JS_ZQ_SetNavigaCallBack"].at(0);
    for (const char* message :
         {R"(["LoginCallBack", "secret"])", R"(["LoginCallBack2", "secret"])", R"(["LoginCallBack"])",
          R"(["LoginCallBack", "secret)", "[]", R"(["share", "1"])", R"(["logoutCallBack", "bye"])"}) {
        Answer(id, "complete", message);
    }
    SendMessage("ZQSDKManagerHandler", "GetZQCallbackResult", R"({"res": "secret)");
    EXPECT_EQ(game.Eval("heard"), "login secret;share+1;logout bye;");
    EXPECT_FALSE(game.log.Has("secret"));
    EXPECT_EQ(game.log.Count("[WebGLChannelAgent] A navigation message") + game.log.Count("has no payload"), 3);
    EXPECT_TRUE(game.log.Has("GetZQCallbackResult failed"));

    game.Restart();
    EXPECT_EQ(game.Eval("WebGLChannelAgent.LoginEvent"), "nil");
    Answer(id, "complete", R"(["LoginCallBack", "late"])");
}

TEST_F(WebPage, CallbacksWaitUntilAnAnswerDropsThemOrTheirStateCloses) {
    const std::string prepare = R"(
        heard, sdk = "", ZQSDK.ZQSDKManagerHandler.Instance
        function Note(name) return function(res) heard = heard .. name .. res .. ";" end end)";
    ASSERT_EQ(game.Run(prepare + " sdk:PostFunMessage('f', '', Note 'a')"), "");
    const std::string first = calls["JS_ZQ_PostFunMessage"].at(2);
    ASSERT_EQ(game.Run("sdk:PostFunMessage('f', '', Note 'b') sdk:copyToClipboard('x', Note 'c')"), "");
    const std::string second = calls["JS_ZQ_PostFunMessage"].at(2);
    for (const char* type : {"complete", "success", "again"}) Answer(first, type, type);
    for (const char* type : {"delete", "success"}) Answer(second, type, type);
    EXPECT_EQ(game.Eval("heard"), "acomplete;asuccess;");
    EXPECT_EQ(game.Eval("sdk:GetSdkConfig().data.abc"), "0000");

    game.Restart();
    ASSERT_EQ(game.Run(prepare + " sdk:copyToClipboard('x', Note 'd') sdk:copyToClipboard('x', Note 'e')"), "");
    Answer("JS_ZQ_CopyToClipboard", "success", "!");
    EXPECT_EQ(game.Eval("heard"), "d!;");

    // A callback that asks again from inside its answer waits under the same id.
    ASSERT_EQ(game.Run("sdk:copyToClipboard('x', function(res) Note 'f'(res) sdk:copyToClipboard('y', Note 'g') end)"),
              "");
    for (const char* res : {"1", "2"}) Answer("JS_ZQ_CopyToClipboard", "success", res);
    EXPECT_EQ(game.Eval("heard"), "d!;f1;g2;");
}

TEST_F(WebPage, AFunctionMessageWhoseDrawRepeatsAWaitingIdTakesTheNextCount) {
    ZQSDKManagerHandler& sdk = ZQSDKManagerHandler::Instance();
    std::string heard;
    const auto post = [&](const char* name) {
        // The same draw each time: only the count of waiting callbacks tells the ids apart.
        Random::Seed(7);
        sdk.PostFunMessage("f", "",
                           {.native = [&heard, name](std::string_view res) { heard += Format("{0}{1};", name, res); }});
        return calls["JS_ZQ_PostFunMessage"].at(2);
    };
    const std::string first = post("a");
    const std::string second = post("b");
    Answer(first, "success", "1");
    // As many wait as when the second was posted, so the first id tried is the second's.
    const std::string third = post("c");
    EXPECT_NE(third, second);
    Answer(third, "success", "2");
    Answer(second, "success", "3");
    EXPECT_EQ(heard, "a1;c2;b3;");
}

TEST_F(WebPage, AFreshBridgeReadsNoAnswerUntilARequestWaits) {
    ZQSDKManagerHandler::Instance().GetGameObject()->Destroy();
    ZQSDKManagerHandler& sdk = ZQSDKManagerHandler::Instance();
    SendMessage("ZQSDKManagerHandler", "GetZQCallbackResult", R"({"res": "torn)");
    EXPECT_FALSE(game.log.Has("GetZQCallbackResult failed")) << "no request waits, so the answer is not read";

    std::string heard;
    sdk.copyToClipboard("x", {.native = [&](std::string_view res) { heard = res; }});
    SendMessage("ZQSDKManagerHandler", "GetZQCallbackResult", R"({"res": "torn)");
    EXPECT_TRUE(game.log.Has("GetZQCallbackResult failed"));
    Answer("JS_ZQ_CopyToClipboard", "success", "copied");
    EXPECT_EQ(heard, "copied");
}

TEST_F(WebPage, TheSdkConfigIsReadOnceUntilDroppedAndAnEmptyOneIsNone) {
    ZQSDKManagerHandler& sdk = ZQSDKManagerHandler::Instance();
    sdk.ClearSdkConfig();
    answers["JS_ZQ_GetSdkConfig"] = R"({"pkg": "2"})";
    const auto config = sdk.GetSdkConfig();
    ASSERT_NE(config, nullptr);
    answers["JS_ZQ_GetSdkConfig"] = "";
    EXPECT_EQ(sdk.GetSdkConfig(), config);
    sdk.ClearSdkConfig();
    EXPECT_EQ(sdk.GetSdkConfig(), nullptr);
    EXPECT_TRUE(game.log.Has("[ZQSDKManagerHandler] 获取到的Json为空，请检查False:True:"));
}

// A channel without the SDK still copies, opens pages and notes crashes through the page, and nothing else.
TEST_F(WebPage, WithoutTheSdkOnlyTheClipboardWebViewAndCrashNotesReachThePage) {
    const KeptValues keep(WebGLChannelAgent::platSetting.needSDK);
    WebGLChannelAgent::platSetting.needSDK = false;
    ZQSDKManagerHandler& sdk = ZQSDKManagerHandler::Instance();
    calls.clear();
    std::string heard;
    const auto note = [&heard](const char* name) -> ZQSDKManagerHandler::Callback {
        return {.native = [&heard, name](std::string_view res) { heard += Format("{0}{1};", name, res); }};
    };
    sdk.SetNavigaCallBack(note("n"));
    sdk.PostFunMessage("f", "", note("f"));
    sdk.SetQueryData("q");
    sdk.copyToClipboard("x", note("c"));
    sdk.OpenWebView("https://a.example/page");
    sdk.SetBuglyMsg("crash");
    std::set<std::string> called;
    for (const auto& [operation, arguments] : calls) called.insert(operation);
    EXPECT_THAT(called, ElementsAre("JS_ZQ_CopyToClipboard", "JS_ZQ_OpenWebView", "JS_ZQ_SetBuglyMsg"));
    EXPECT_THAT(calls["JS_ZQ_CopyToClipboard"], ElementsAre("x", "JS_ZQ_CopyToClipboard"));
    EXPECT_THAT(calls["JS_ZQ_OpenWebView"], ElementsAre("https://a.example/page"));
    EXPECT_THAT(calls["JS_ZQ_SetBuglyMsg"], ElementsAre("crash"));

    // Answers are not read without the SDK, so even the clipboard's callback waits on.
    Answer("JS_ZQ_CopyToClipboard", "success", "1");
    EXPECT_EQ(heard, "");
    WebGLChannelAgent::platSetting.needSDK = true;
    Answer("JS_ZQ_CopyToClipboard", "success", "2");
    EXPECT_EQ(heard, "c2;");

    for (const auto& [answer, isQQ] : {std::pair{"true", true}, {"false", false}}) {
        answers["JS_ZQ_IS_QQ"] = answer;
        EXPECT_EQ(sdk.IsQQ(), isQQ) << answer;
    }
}

TEST_F(WebPage, TouchMessagesBecomeTouches) {
    std::vector<std::string> events;
    for (auto [event, name] : {std::pair{&WebGLBridge::On_TouchStart, "start"},
                               {&WebGLBridge::On_TouchDown, "move"},
                               {&WebGLBridge::On_TouchUp, "up"},
                               {&WebGLBridge::On_TouchCancel, "cancel"}}) {
        event->Add(&events, [&events, name](int id, Vector2 at) {
            events.push_back(Format("{0} {1} {2},{3}", name, id, at.x, at.y));
        });
    }
    // The bridge's events outlive this test; its listeners must not.
    struct Unlisten {
        ~Unlisten() {
            WebGLBridge::On_TouchStart.RemoveAll(owner);
            WebGLBridge::On_TouchDown.RemoveAll(owner);
            WebGLBridge::On_TouchUp.RemoveAll(owner);
            WebGLBridge::On_TouchCancel.RemoveAll(owner);
        }
        const void* owner;
    } unlisten{&events};
    const host::TouchSource& source = *host::EventSystem::GetTouchSource();

    SendMessage("JsToEngine", "OnTouchStart", "1,100,200,2,300");
    SendMessage("JsToEngine", "OnTouchStart", "4,1,1,5,x,1");
    ASSERT_EQ(WebGLBridge::GetWebGLTouchCount(), 1);
    EXPECT_EQ(WebGLBridge::GetWebGLGetTouchPhase(0), TouchPhase::Began);
    // A finger is a direct touch, pressed once and fully; one that is not there reads as nothing at all.
    const host::Touch made = source.GetTouch(0);
    EXPECT_EQ(std::tuple(made.fingerId, made.pressure, made.maximumPressure, made.tapCount, made.kind),
              std::tuple(1, 1.0f, 1.0f, 1, host::TouchKind::Direct));
    for (const int outside : {-1, 1}) {
        const host::Touch none = source.GetTouch(outside);
        EXPECT_EQ(std::tuple(none.fingerId, none.position, none.pressure, none.tapCount),
                  std::tuple(0, Vector2(), 0.0f, 0))
            << outside;
    }
    StepFrames();
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Stationary);

    SendMessage("JsToEngine", "OnTouchMove", "1,110,190,");
    StepFrames();
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(source.GetTouch(0).deltaPosition, Vector2(10, -10));
    EXPECT_EQ(source.GetTouch(0).rawPosition, Vector2(100, 200));

    SendMessage("JsToEngine", "OnTouchEnd", "1,110,190,9,0,0");
    EXPECT_EQ(source.GetTouchCount(), 1);
    StepFrames();
    EXPECT_EQ(source.GetTouchCount(), 0);
    EXPECT_THAT(events, ElementsAre("start 1 100,200", "move 1 110,190", "up 1 110,190", "up 9 0,0"));
    EXPECT_TRUE(game.log.Has("Malformed touch message"));

    // A finger first heard of by a move begins where it is, not where an earlier finger was.
    SendMessage("JsToEngine", "OnTouchMove", "5,30,40");
    ASSERT_EQ(source.GetTouchCount(), 1);
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(source.GetTouch(0).deltaPosition, Vector2(0, 0));
    EXPECT_EQ(source.GetTouch(0).rawPosition, Vector2(30, 40));

    // A second start of a held finger takes up its record afresh: no change carried over from its last move.
    SendMessage("JsToEngine", "OnTouchMove", "5,60,90");
    SendMessage("JsToEngine", "OnTouchStart", "5,70,95");
    ASSERT_EQ(source.GetTouchCount(), 1);
    EXPECT_EQ(source.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(source.GetTouch(0).deltaPosition, Vector2(0, 0));
    EXPECT_EQ(source.GetTouch(0).rawPosition, Vector2(70, 95));

    // A cancelled finger can still be read as cancelled until the late step; one never heard of is still announced.
    events.clear();
    SendMessage("JsToEngine", "OnTouchCancel", "5,71,96,8,1,2");
    ASSERT_EQ(source.GetTouchCount(), 1);
    EXPECT_EQ(WebGLBridge::GetWebGLGetTouchPhase(0), TouchPhase::Canceled);
    EXPECT_EQ(source.GetTouch(0).deltaPosition, Vector2(1, 1));
    EXPECT_EQ(WebGLBridge::GetWebGLGetTouchPhase(1), TouchPhase::Stationary);
    StepFrames();
    EXPECT_EQ(source.GetTouchCount(), 0);
    EXPECT_THAT(events, ElementsAre("cancel 5 71,96", "cancel 8 1,2"));

    // The page's fingers stand in for the device's only while their source is enabled.
    auto* pageTouches = host::GameObject::Find("GameRoot/EventSystem")->GetComponent<WebGLTouchInputOverride>();
    ASSERT_NE(pageTouches, nullptr);
    pageTouches->SetEnabled(false);
    EXPECT_EQ(host::EventSystem::GetTouchSource(), nullptr);
    pageTouches->SetEnabled(true);
    EXPECT_EQ(host::EventSystem::GetTouchSource(), static_cast<const host::TouchSource*>(pageTouches));
}

TEST_F(WebPage, AnEndOrACancelGivesAFingerItsRaycastsBackEvenIfThePageNeverStartedIt) {
    // Writes down which pointers the event system looks under.
    struct Looks : host::Raycaster {
        Looks() { host::EventSystem::AddRaycaster(*this); }
        bool IsActiveAndEnabled() const override { return true; }
        void Raycast(const host::PointerEvent& event, std::vector<host::RaycastHit>&) override {
            pointers.insert(event.pointerId);
        }
        Ref<host::Camera> GetEventCamera() const override { return nullptr; }
        std::set<int> pointers;
    } looks;
    struct Unswipe {
        ~Unswipe() { host::EventSystem::ClearRycastStopOptimizeInGestureSwipe(); }
    } unswipe;
    for (const int finger : {3, 4, 5}) host::EventSystem::UseRycastStopOptimizeInGestureSwipe(finger);

    // The event system never sees these lifts, as the page has no touch of either finger to report.
    SendMessage("JsToEngine", "OnTouchEnd", "3,0,0");
    SendMessage("JsToEngine", "OnTouchCancel", "4,0,0");
    SendMessage("JsToEngine", "OnTouchStart", "3,10,10,4,20,20,5,30,30");
    StepFrames();
    EXPECT_THAT(looks.pointers, ElementsAre(3, 4));

    SendMessage("JsToEngine", "OnTouchEnd", "3,10,10,4,20,20,5,30,30");
    StepFrames();
}

TEST_F(WebPage, APageOnAPhoneStaysBehindWhileItHasNoFocus) {
    EXPECT_FALSE(host::Application::GetRunInBackground());
    host::Application::SetRunInBackground(true);
}

TEST_F(WebPage, FocusSafeAreaAndConsoleAreThePages) {
    EXPECT_FALSE(WebGLBridge::IsFocusGame());
    SendMessage("JsToEngine", "OnFocusCanvas", "1");
    SendMessage("JsToEngine", "OnFocusCanvas", "no");
    SendMessage("JsToEngine", "OnNothing");
    EXPECT_TRUE(WebGLBridge::IsFocusGame());
    EXPECT_EQ(game.log.Count("[Page]"), 2);

    Rect area;
    int width = 0, height = 0;
    WebGLBridge::GetScreenSafeArea(area, width, height);
    EXPECT_EQ(area, Rect(0, 4, 100, 182));

    WebGLUpdateUrl::SetCurUpdateUrl("https://cdn/Web/WebGL/Android/StreamingAssets/Web");
    ASSERT_EQ(game.Run("WebGLJSUtility.WebJS_OpenConsole()"), "");
    EXPECT_THAT(calls["WebJS_OpenConsole"], ElementsAre("https://cdn/WebGL/vconsole.min.js"));
}

TEST_F(WebPage, ThePagesReportsReachTheirRecordersAndAnAudioEndItsCallback) {
    int ends = 0;
    WebGLHTMLAudio::AddPlayEndCallback(7, [&] { ++ends; });
    SendMessage("JsToEngine", "OnHTMLAudioClipPlayEnded", "7");
    SendMessage("JsToEngine", "OnHTMLAudioClipPlayEnded", "7");
    EXPECT_EQ(ends, 1);

    WebGLProfiles::OpenProfile();
    auto& errors = WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
    errors.Start();
    SendMessage("JsToEngine", "ConsoleErrorLog", "page broke");
    ASSERT_FALSE(errors.GetNewRecords().empty());
    EXPECT_EQ(errors.GetNewRecords().back().stackTrace, "[Console.JS]");
}

TEST_F(WebPage, NothingIsStored) {
    WebGLPlayerPrefs::totalTimes = WebGLPlayerPrefs::totalSize = 0;
    WebGLPlayerPrefs::SetInt("key", 5);
    EXPECT_EQ(WebGLPlayerPrefs::GetString("key", "中😀"), "中😀");
    EXPECT_FALSE(host::Preferences::HasKey("key"));
    EXPECT_EQ(WebGLPlayerPrefs::totalTimes, 2);
    EXPECT_EQ(WebGLPlayerPrefs::totalSize, 4 + 3);
}

}  // namespace
}  // namespace skiff::test
