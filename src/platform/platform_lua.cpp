#include "core/json/json.h"
#include "host/lua/binding.h"
#include "platform/js_utility.h"
#include "platform/mini_game.h"
#include "platform/platform_device.h"
#include "platform/player_prefs.h"
#include "platform/report.h"
#include "platform/sdk_manager_handler.h"

namespace skiff {
namespace {

void SaveFallbackUrls(const std::optional<std::vector<std::string>>& urls) {
    if (!urls) return;
    JsonArray array;
    for (const std::string& url : *urls) array.Add(std::make_unique<JsonString>(url));
    WebGLChannelAgent::SaveFallbackUrl(&array);
}

void PushJson(lua_State* L, const JsonElement* value) {
    luaL_checkstack(L, 2, "JSON");
    if (const auto* object = dynamic_cast<const JsonObject*>(value)) {
        lua_newtable(L);
        for (const auto& [key, member] : *object) {
            PushJson(L, member.get());
            lua_setfield(L, -2, key.c_str());
        }
    } else if (const auto* array = dynamic_cast<const JsonArray*>(value)) {
        lua_newtable(L);
        for (int i = 0; i < array->Count(); ++i) {
            PushJson(L, (*array)[i]);
            lua_rawseti(L, -2, i + 1);
        }
    } else if (const auto* text = dynamic_cast<const JsonString*>(value)) {
        lua::Push(L, text->Value);
    } else if (const auto* number = dynamic_cast<const JsonNumber*>(value)) {
        lua::Push(L, number->Value);
    } else if (const auto* flag = dynamic_cast<const JsonBoolean*>(value)) {
        lua::Push(L, flag->Value);
    } else {
        lua_pushnil(L);
    }
}

void BindChannelAgent(lua::State& state) {
    using Agent = WebGLChannelAgent;
    lua::Enum<WebGLPlatType>(state, "WebGLPlatType");
    lua::Library(state, "WebGLChannelAgent")
        .StaticField<&Agent::LoginEvent>("LoginEvent")
        .StaticField<&Agent::LoginEvent2>("LoginEvent2")
        .StaticField<&Agent::LogoutEvent>("LogoutEvent")
        .StaticField<&Agent::FromJSCallbackEvent>("FromJSCallbackEvent")
        .Function<&Agent::IsWeb>("IsWeb")
        .Function<&Agent::IsWeixin>("IsWeixin")
        .Function<&Agent::IsHwQuick>("IsHwQuick")
        .Function<&Agent::IsByteGame>("IsByteGame")
        .Function<&Agent::IsOPPO>("IsOPPO")
        .Function<&Agent::IsVIVO>("IsVIVO")
        .Function<&Agent::IsXIAOMI>("IsXIAOMI")
        .Function<&Agent::IsMgc>("IsMgc")
        .Function<&Agent::IsAlipay>("IsAlipay")
        .Function<&Agent::IsHonor>("IsHonor")
        .Function<&Agent::IsJD>("IsJD")
        .Function<&Agent::IsBiliGame>("IsBiliGame")
        .Function<&Agent::IsKwai>("IsKwai")
        .Function<&Agent::IsWindows>("IsWindows")
        .Function<&Agent::IsApp>("IsApp")
        .Function<&Agent::IsQQ>("IsQQ")
        .Function<&Agent::GetPlatType>("GetPlatType")
        .Function<&Agent::NeedSDK>("NeedSDK")
        .Function<&Agent::GetChannelID>("GetChannelID")
        .Function<&Agent::GetQueryUrls>("GetQueryUrls")
        .Function<&Agent::GetAuditQueryUrl>("GetAuditQueryUrl")
        .Function<&Agent::GetUserDataPath>("GetUserDataPath")
        .Function<&Agent::ClearSdkConfig>("ClearSdkConfig")
        .Function<&Agent::SetDiskCacheMode>("SetDiskCacheMode")
        .Function<&Agent::SetTargetFramerate>("SetTargetFramerate")
        .Function<&Agent::GetDevicePixelRatio>("GetDevicePixelRatio")
        .Function<&Agent::GetDefaultPixelRatio>("GetDefaultPixelRatio")
        .Function<&Agent::SetDevicePixelRatio>("SetDevicePixelRatio")
        .Function<&Agent::Login>("Login")
        .Function<&Agent::Logout>("Logout")
        .Function<&Agent::IsOpenProfile>("IsOpenProfile")
        .Function<&SaveFallbackUrls>("SaveFallbackUrl");
}

/// The mini-game hosts' services join this table in mini_game_lua.cpp.
void BindDevice(lua::State& state) {
    using Device = WebGLDevice;
    lua::Library(state, "WebGLDevice")
        .StaticField<&Device::platform>("platform")
        .StaticField<&Device::FromByteGameShowWithDict>("FromByteGameShowWithDict")
        .Function<&Device::Initialize>("Initialize")
        .Function<&Device::OnGameStop>("OnGameStop")
        .Function<&Device::IsInitialized>("IsInitialized")
        .Function<&Device::IsWeb>("IsWeb")
        .Function<&Device::IsMobileWeb>("IsMobileWeb")
        .Function<&Device::IsIosWeb>("IsIosWeb")
        .Function<&Device::IsAndroidWeb>("IsAndroidWeb")
        .Function<&Device::IsPCWeb>("IsPCWeb")
        .Function<&Device::IsIosWx>("IsIosWx")
        .Function<&Device::IsAndroidWx>("IsAndroidWx")
        .Function<&Device::IsWindowsWx>("IsWindowsWx")
        .Function<&Device::IsWxWDevTools>("IsWxWDevTools")
        .Function<&Device::IsAndroidByteGame>("IsAndroidByteGame")
        .Function<&Device::IsIosByteGame>("IsIosByteGame")
        .Function<&Device::IsAndroidMgc>("IsAndroidMgc")
        .Function<&Device::IsIosMgc>("IsIosMgc")
        .Function<&Device::IsIosAlipay>("IsIosAlipay")
        .Function<&Device::IsAndroidAlipay>("IsAndroidAlipay")
        .Function<&Device::IsPCAlipay>("IsPCAlipay")
        .Function<&Device::IsAndroidJD>("IsAndroidJD")
        .Function<&Device::IsIosJD>("IsIosJD")
        .Function<&Device::IsAndroidBiliGame>("IsAndroidBiliGame")
        .Function<&Device::IsIosBiliGame>("IsIosBiliGame")
        .Function<&Device::IsAndroidKwai>("IsAndroidKwai")
        .Function<&Device::IsIosKwai>("IsIosKwai")
        .Function<&Device::IsUseDXT>("IsUseDXT")
        .Function<&Device::IsCloudTest>("IsCloudTest")
        .Function<&Device::IsLowestMem>("IsLowestMem")
        .Function<&Device::IsLowMem>("IsLowMem")
        .Function<&Device::IsBigMem>("IsBigMem")
        .Function<&Device::CalcMemoryCapacity>("CalcMemoryCapacity")
        .Function<&Device::GetScreenSafeArea>("GetScreenSafeArea")
        .Function<&Device::GetSystemBatteryAsync>("GetSystemBatteryAsync")
        .Function<&Device::GetDeviceModel>("GetDeviceModel")
        .Function<&Device::GetDeviceSystem>("GetDeviceSystem")
        .Function<&Device::SaveFile>("SaveFile")
        .Function<&Device::DelFile>("DelFile")
        .Function<&Device::SetDataCDN>("SetDataCDN")
        .Function<&Device::WriteTextInWxCache>("WriteTextInWxCache")
        .Function<&Device::SetLuaFocusFunction>("SetLuaFocusFunction")
        .Function<&Device::SetByteLuaFocusFunction>("SetByteLuaFocusFunction")
        .Function<&Device::GetQueryOptionsStrSync>("GetQueryOptionsStrSync")
        .Function("CalcUsePipelineGroupType", [] { return ToUnderlying(Device::CalcUsePipelineGroupType()); });
}

void BindPlayerPrefs(lua::State& state) {
    using Prefs = WebGLPlayerPrefs;
    lua::Library(state, "WebGLPlayerPrefs")
        .StaticField<&Prefs::totalTimes>("totalTimes")
        .StaticField<&Prefs::totalSize>("totalSize")
        .Function<&Prefs::Initialize>("Initialize")
        .Function<&Prefs::SetInt>("SetInt")
        .Function<&Prefs::GetInt>("GetInt")
        .Defaults(0)
        .Function<&Prefs::SetFloat>("SetFloat")
        .Function<&Prefs::GetFloat>("GetFloat")
        .Defaults(0.0f)
        .Function<&Prefs::SetString>("SetString")
        .Defaults(std::string())
        .Function<&Prefs::GetString>("GetString")
        .Defaults(std::string())
        .Function<&Prefs::DeleteKey>("DeleteKey")
        .Function<&Prefs::HasKey>("HasKey")
        .Function<&Prefs::Save>("Save");
}

void BindSdkBridge(lua::State& state) {
    using Sdk = ZQSDKManagerHandler;
    using Script = std::optional<lua::Function>;
    lua::Class<Sdk, host::Behaviour>(state, "ZQSDK.ZQSDKManagerHandler")
        .StaticProperty<&Sdk::Instance>("Instance")
        .Method("PostFunMessage",
                [](Sdk& self, std::string_view funName, std::string_view arg, Script option) {
                    self.PostFunMessage(funName, arg, {.script = option.value_or(lua::Function())});
                })
        .Method("copyToClipboard",
                [](Sdk& self, std::string_view txt, Script option) {
                    self.copyToClipboard(txt, {.script = option.value_or(lua::Function())});
                })
        .RawMethod("GetSdkConfig",
                   [](lua_State* L) {
                       PushJson(L, lua::Read<Sdk>(L, 1).GetSdkConfig().get());
                       return 1;
                   })
        .Method<&Sdk::SetQueryData>("SetQueryData")
        .Method<&Sdk::OpenWebView>("OpenWebView")
        .Method<&Sdk::GetSdkConfigJsonStr>("GetSdkConfigJsonStr")
        .Method<&Sdk::ClearSdkConfig>("ClearSdkConfig");
}

}  // namespace

void BindPlatform(lua::State& state) {
    BindChannelAgent(state);
    BindDevice(state);
    BindPlayerPrefs(state);
    BindSdkBridge(state);
    lua::Library(state, "ReportMgr")
        .Function<&ReportMgr::Step>("Step")
        .Function<&ReportMgr::GetDeviceID>("GetDeviceID")
        .Function<&ReportMgr::GetReportPlatName>("GetReportPlatName");
    lua::Library(state, "WebGLJSUtility")
        .Function("WebJS_OpenConsole", [] { WebGLJSUtility::WebJS_OpenConsole(); })
        .Function("WebJS_OpenConsole", [](std::string_view url) { WebGLJSUtility::WebJS_OpenConsole(url); })
        .Function<&WebGLJSUtility::WebJS_GetDevicePixelRatio>("WebJS_GetDevicePixelRatio");
}

// The services of the mini-game hosts and the PC client, as scripts see them in a native build: a request does nothing,
// no callback is ever called, and a question gets its neutral answer.
namespace {

template <auto... Results>
int Gives(lua_State* L) {
    (lua::Push(L, Results), ...);
    static_cast<void>(L);
    return sizeof...(Results);
}

int GivesEmptyText(lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
}

int GivesNil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

void Answer(lua::Library& library, lua_CFunction answer, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) library.RawFunction(name, answer);
}

void BindHostCache(lua::Library library) {
    Answer(library, Gives<false>, {"IsExistABInWxCache", "IsExistFileInWxCache"});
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

void BindGameClubButtons(lua::Library& library) {
    Answer(library, Gives<0>, {"CreateGameClubBtn"});
    Answer(library, Gives<>, {"DestroyGameClubeBtn", "DestroyAllGameClubBtn"});
}

void BindAlipay(lua::Library library) {
    BindGameClubButtons(library);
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
    library.Constant("Instance", state.GetGlobal(name));
    Answer(library, Gives<false>, {"AdLoadSucc"});
    Answer(library, Gives<>, {"LoadAd", "CreateAd", "ShowAd"});
}

}  // namespace

void BindMiniGame(lua::State& state) {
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
