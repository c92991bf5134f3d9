// The services of the mini-game hosts and the PC client, as scripts see them in a native build: a request does nothing,
// no callback is ever called, and a question gets its neutral answer.

#include "host/lua/binding.h"
#include "platform/mini_game.h"

namespace skiff {
namespace {

// Makes one Lua C function for each list of constants. It pushes them in order and returns their
// count, which is how Lua learns the number of results: `Gives<false, 0>` hands a script false and
// then 0, `Gives<>` hands it nothing.
template <auto... Results>
int Gives(lua_State* L) {
    (lua::Push(L, Results), ...);
    // With an empty list the fold above expands to nothing, and without this line L would be an
    // unused parameter.
    static_cast<void>(L);
    return sizeof...(Results);
}

// A string literal cannot be a template argument, so this answer needs a function of its own.
int GivesEmptyText(lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
}

// One nil differs from no result: `tostring(f())` gives "nil" here but raises an error with
// `Gives<>`.
int GivesNil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// Binds one function under many names. The function cannot tell by which name it was called, so
// only requests with the same answer may share a list.
void Answer(lua::Library& library, lua_CFunction answer, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) library.RawFunction(name, answer);
}

// The existence tests answer false and the loads 0 or nil, so scripts see a cache that holds
// nothing.
void BindHostCache(lua::Library library) {
    Answer(library, Gives<false>, {"IsExistABInWxCache", "IsExistFileInWxCache"});
    // This one returns a pair, so a script that reads a second value gets 0 and not nil.
    Answer(library, Gives<false, 0>, {"IsExistLzmaDecompressInWxCache"});
    Answer(library, Gives<0>, {"TryLoadLzmaDecompressInWxCache", "TryLoadBytesInWxCache", "GetWxFileSize"});
    Answer(library, GivesNil, {"TryLoadABInWxCache", "ReadUrlTextureFromWxCache"});
    Answer(library, GivesEmptyText, {"WriteUrlTextureToWxCache"});
    Answer(library, Gives<>, {"WriteDecompressLzmaBytesInWxCache", "CreateWxDir"});
}

void BindHostServices(lua::Library library) {
    Answer(library, GivesEmptyText,
           {"GetWxSystem", "GetWxPlatform", "GetWxSDKVersion", "GetWxAppId", "ByteGameGetLaunchOptionsSync",
            "ByteGameGetLaunchFeedGameSceneSync", "HWQuickGetLaunchSceneSync"});
    Answer(library, GivesNil, {"GetDeviceInfoJson"});
    Answer(library, Gives<0>,
           {"GetWxSystemBattery", "GetBenchmarkLevel", "GetWxSysScreenWidth", "GetWxSysScreenHeight",
            "GetSysWindowWidth", "GetSysWindowHeight", "BiliGameGetLaunchScene"});
    Answer(library, Gives<false>,
           {"HasAuthorizeButton", "GetDirectAdIsInMask", "GetDirectAdIsInGameAd", "ByteGameIsFromSidebar"});
    // Names that read as questions, such as "HWQuickIsShortcutExist", stand here too: without a
    // result, a script's condition on them counts as false.
    Answer(library, Gives<>,
           {"GetWxSystemBatteryAsync",
            "WX_SetClipboardData",
            "MGC_SetClipboardData",
            "CreateAuthorizeButton",
            "DestoryAuthorizeButton",
            "ShowAuthorizeButton",
            "HideAuthorizeButton",
            "WXShowPage",
            "WXShowPageWithCallback",
            "OpenWXPrivacyContract",
            "TryGetWXAuthorizeState",
            "WXNavigateToMiniProgram",
            "GetWXUserProfile",
            "OpenSetting",
            "OpenWebView",
            "SetDirectAdStatusLuaCallback",
            "ShowVideoAdWithId",
            "RequestFeedSubscribe",
            "HWQuickCreateShortcut",
            "HWQuickIsShortcutExist"});
    Answer(library, Gives<>,
           {"ByteGameRegisterOnShow", "ByteGameUnregisterOnShow", "ByteGameCheckScene", "ByteGameNavigateToScene",
            "ByteGameRegisterShowWithDict", "ByteGameUnregisterShowWithDict", "ByteGameOpenCustomerServicePage",
            "ByteGameCreateShortcut", "ByteGameIsShortcutExist", "ByteGameReportScene",
            "ByteGameCheckFeedSubscribeStatus", "ByteGameRequestFeedSubscribe"});
    Answer(library, Gives<>,
           {"SetBiliGameOnShowCallback", "BiliGameNavigateToScene", "BiliGameCheckScene", "BiliGameAddShortcut",
            "BiliGameCheckShortcut"});
}

// Takes the library by reference because both callers, the Alipay and the WeChat table, go on
// adding to it. CreateGameClubBtn answers 0 each time, and the destroy functions ignore what they
// are given.
void BindGameClubButtons(lua::Library& library) {
    Answer(library, Gives<0>, {"CreateGameClubBtn"});
    Answer(library, Gives<>, {"DestroyGameClubeBtn", "DestroyAllGameClubBtn"});
}

void BindAlipay(lua::Library library) {
    BindGameClubButtons(library);
    // The one entry of this table that computes its answer from its arguments.
    library.Function<&AlipayDevice::CompareVersion>("CompareVersion");
    Answer(library, GivesEmptyText, {"GetAlipayAppVersion"});
    Answer(library, Gives<>,
           {"ReportLoadingCompleted", "ReportAuthorized", "ReportGamePlay", "ReportGameCharacterCreated",
            "ReportCustomEvent", "NavigateToGameCenter", "NavigateToGameCenterReturnVisit", "SetOnShowCallback",
            "GetGameClubDataAsync", "CreateAd", "ShowAd", "GetLaunchOptions", "GetAuthCode"});
}

void BindWXGameClub(lua::Library library) {
    BindGameClubButtons(library);
    Answer(library, Gives<>,
           {"BtnOnTap", "RemoveBtnOnTap", "SetGameClubeBtnStyleAttr", "GetWeiXinGameClubDataAsync",
            "OpenGameClubDataAuthorize"});
}

void BindPCPlatform(lua::Library library) {
    Answer(library, GivesEmptyText, {"GetDesktopPath"});
    Answer(library, Gives<>, {"ThunderStartGameReport", "ThunderEventReport"});
}

/// An adapter has no state, so its table serves as its own instance.
void BindRewardedVideo(lua::State& state, std::string_view name) {
    lua::Library library(state, name);
    // The library has to be made first, because `GetGlobal` reads back the table under that name.
    // In `WXRewardedVideo.Instance:ShowAd()` the table passed as self is ignored, like any other
    // argument.
    library.Constant("Instance", state.GetGlobal(name));
    // No ad ever counts as loaded, so a script that waits for this does not go on to ShowAd.
    Answer(library, Gives<false>, {"AdLoadSucc"});
    Answer(library, Gives<>, {"LoadAd", "CreateAd", "ShowAd"});
}

}  // namespace

void BindMiniGame(lua::State& state) {
    // The first two calls both fill the table "WebGLDevice", so their lists of names must not
    // overlap.
    BindHostCache({state, "WebGLDevice"});
    BindHostServices({state, "WebGLDevice"});
    BindAlipay({state, "AlipayDevice"});
    BindWXGameClub({state, "WXGameClub"});
    BindPCPlatform({state, "PCPlatform"});
    for (const char* name : {"WXRewardedVideo", "BiliGameRewardedVideo", "ByteGameRewardedVideo", "XIAOMIRewardedVideo",
                             "OPPORewardedVideo", "VIVORewardedVideo", "QGRewardedVideo"}) {
        BindRewardedVideo(state, name);
    }

    using Keys = WXKeyboardInput;
    // Scripts read `Instance` as a property, without calling it, and their listeners go to the
    // events of that single object.
    lua::Class<Keys>(state, "WXKeyboardInput")
        .StaticProperty<&Keys::Instance>("Instance")
        .AddListener<&Keys::OnKeyDownAction>("AddOnKeyDownListener")
        .RemoveListener<&Keys::OnKeyDownAction>("RemoveOnKeyDownListener")
        .AddListener<&Keys::OnKeyUpAction>("AddOnKeyUpListener")
        .RemoveListener<&Keys::OnKeyUpAction>("RemoveOnKeyUpListener");
    lua::Library(state, "IosAuditMgr")
        .Function<&IosAuditMgr::Startup>("Startup")
        .Function<&IosAuditMgr::SendMsgToAuditUI>("SendMsgToAuditUI")
        .Function<&IosAuditMgr::SwitchToIosAuditUI>("SwitchToIosAuditUI")
        .Function<&IosAuditMgr::BindMsgCallback>("BindMsgCallback")
        .Function<&IosAuditMgr::GetExternalUIIsTouchOnUI>("GetExternalUIIsTouchOnUI");
}

}  // namespace skiff
