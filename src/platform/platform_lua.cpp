#include "core/json/json.h"
#include "host/lua/binding.h"
#include "platform/device.h"
#include "platform/js_utility.h"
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

}  // namespace skiff
