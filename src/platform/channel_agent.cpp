/*
 * Loads the platform settings, builds the launch-query URLs from them and passes the SDK's answers
 * to the script hooks. Most answers depend on platSetting, so Initialize has to run first; needSDK
 * then decides whether a value comes from the SDK or from the settings. The channel id feeds both
 * the query text and the key under which fallback URLs are saved. SDK messages enter through
 * OnNavigaCallBack, which picks a hook by the first text of the message.
 */
#include "platform/channel_agent.h"

#include "app/game_root.h"
#include "core/json/json.h"
#include "core/json/json_util.h"
#include "core/string_utility.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/loop/loop.h"
#include "host/prefs/device.h"
#include "host/prefs/folders.h"
#include "platform/android/android_channel_agent.h"
#include "platform/android/android_class.h"
#include "platform/android/tools.h"
#include "platform/js_utility.h"
#include "platform/player_prefs.h"
#include "platform/query_reply.h"
#include "platform/sdk_manager_handler.h"

namespace skiff {
namespace {

constexpr std::string_view kInternalNetworkPrefix = "http://192.168";
constexpr std::string_view kPixelRatioKey = "QualityData.default_pixel_ratio";
constexpr std::string_view kProfileKey = "openprofile_v2";

// A question mark marks a URL that brings its own query with placeholders, such as q?os={{os}};
// one without it gets a standard query appended in QueryUrlFormat.
bool IsAuditUrl(std::string_view url) {
    return url.find('?') != url.npos;
}

/// Calls a copy, since a handler may set its own hook.
template <class Hook, class Argument>
void Raise(Hook hook, const Argument& argument) {
    // With no hook set, the message is dropped without a log entry.
    if (hook) hook(argument);
}

std::vector<std::string> ReadNavigationMessage(std::string_view text) {
    try {
        // Text that yields no value and text that makes the reader throw both end as an empty
        // list, which the caller reports.
        return JsonUtil::FromJson<std::vector<std::string>>(text).value_or(std::vector<std::string>());
    } catch (const std::exception&) {
        // The reader's own message quotes the text, which may hold a login token.
        return {};
    }
}

}  // namespace

void WebGLChannelAgent::Initialize() {
    const auto asset = host::Resources::Load<host::TextAsset>(WebGLPlatSetting::kResourceName);
    // Leaving here keeps the previous platSetting and registers no navigation callback.
    if (!asset) return Log::Error("[WebGLChannelAgent] Error! 没有找到WebGLPlatSetting");

    const auto assign = [](std::string_view line) {
        if (!line.empty()) RunGuarded([&] { platSetting.Assign(line); });
    };
    // Starting from fresh values keeps a second call from inheriting lines that the asset or the
    // overrides no longer hold. Overrides are applied after the asset, so they win where both
    // assign the same setting.
    platSetting = {};
    for (const std::string_view line : Split(asset->GetText(), '\n')) assign(line);
    for (const std::string& line : settingOverrides) assign(line);
    Log::Error("[WebGLChannelAgent] Initialize Scucess! {0}", platSetting.GetInfo());

    ZQSDKManagerHandler::Instance().SetNavigaCallBack({OnNavigaCallBack});
    // Only the start of the setting is compared, so in a comma-separated list the first URL
    // decides. The flag is raised here but not lowered.
    if (platSetting.queryUrl.starts_with(kInternalNetworkPrefix)) {
        Log::Error("[WebGLChannelAgent] 注意：当前处于内网");
        SystemInfos::s_isInsideNetWork = true;
    }
}

bool WebGLChannelAgent::IsApp() {
    using enum WebGLPlatType;
    const WebGLPlatType kind = GetPlatType();
    return kind == Android || kind == IOS || kind == Windows || kind == Harmony;
}

bool WebGLChannelAgent::IsQQ() {
    return ZQSDKManagerHandler::Instance().IsQQ();
}

bool WebGLChannelAgent::IsOpenProfile() {
    // Either source is enough: the setting, or a stored value of exactly 1. A missing key reads as
    // 0.
    return platSetting.useProfile || WebGLPlayerPrefs::GetInt(kProfileKey, 0) == 1;
}

std::string WebGLChannelAgent::GetChannelID() {
    if (const auto reply = GameRoot::GetQueryContentTab()) {
        // An empty id in the reply counts as no answer and falls through to the SDK or the
        // setting.
        if (std::string id = TextOf(reply->GetValue("param_list", "channel_id")); !id.empty()) return id;
    }
    return NeedSDK() ? OrNeutral(ChannelAgent::GetChannelID) : platSetting.channelId;
}

std::string WebGLChannelAgent::GetPkg() {
    return NeedSDK() ? host::Device::Get().applicationVersion : "";
}

std::string WebGLChannelAgent::GetSdkConfigData() {
    return NeedSDK() ? StringUtil::ToBase64Str(OrNeutral(ChannelAgent::GetInitData)) : "";
}

std::vector<std::string> WebGLChannelAgent::GetInitUrls(bool getAudit) {
    std::string list = WebGLPlayerPrefs::GetString(GetFallbackUrlSaveKey(), "");
    // The comma is added only behind a non-empty saved list, so no empty first entry arises. With
    // "a,b?x" saved and "c" configured, the list is "a,b?x,c": getAudit true gives b?x, false
    // gives a and c.
    if (!list.empty()) list += ',';
    list += NeedSDK() ? OrNeutral(ChannelAgent::GetInitUrl) : platSetting.queryUrl;

    std::vector<std::string> urls;
    for (const std::string_view url : Split(list, ',')) {
        if (IsAuditUrl(url) == getAudit) urls.emplace_back(url);
    }
    return urls;
}

std::vector<std::string> WebGLChannelAgent::GetQueryUrlArray(bool getAudit) {
    std::vector<std::string> urls = GetInitUrls(getAudit);
    for (std::string& url : urls) url = QueryUrlFormat(url);
    return urls;
}

std::string WebGLChannelAgent::GetAuditQueryUrl() {
    const std::vector<std::string> urls = GetQueryUrlArray(true);
    // Saved URLs come first in the list, so a saved audit URL is preferred to a configured one.
    return urls.empty() ? "" : urls.front();
}

std::string WebGLChannelAgent::QueryUrlFormat(std::string_view initUrl) {
    const std::string plat = GetChannelID();
    const std::string pkg = GetPkg();
    const std::string data = GetSdkConfigData();
    const std::string device = OrNeutral(DeviceTool::GetDeviceID);
    // A plain URL "q" becomes "q?os=android&plat=..." and so on; an audit URL keeps its own query
    // and only has its placeholders filled.
    if (!IsAuditUrl(initUrl)) {
        return Format("{0}?os={1}&plat={2}&pkg={3}&data={4}&device={5}", initUrl, GetOSStr(), plat, pkg, data, device);
    }

    // The double braces are literal text here, as these strings do not pass through Format. The
    // asset and speed placeholders are replaced by nothing.
    const std::pair<std::string_view, std::string> placeholders[] = {
        {"{{plat}}", plat},     {"{{pkg}}", pkg},  {"{{asset}}", ""},  {"{{device}}", device},
        {"{{os}}", GetOSStr()}, {"{{speed}}", ""}, {"{{data}}", data},
    };
    std::string url(initUrl);
    for (const auto& [placeholder, value] : placeholders) url = ReplaceAll(url, placeholder, value);
    return url;
}

std::string WebGLChannelAgent::GetFallbackUrlSaveKey() {
    // The channel id is part of the key, so each channel has its own list, and a launch reply that
    // changes the id also changes which list is read.
    return "WebGLChannelAgent_QueryFallbackUrls" + GetChannelID();
}

void WebGLChannelAgent::SaveFallbackUrl(const JsonArray* fallbackUrlData) {
    if (!fallbackUrlData) return;
    std::string list;
    // Joins with the comma that GetInitUrls splits on, so two entries become "u1,u2" and a URL
    // must not contain a comma itself.
    for (int i = 0; i < fallbackUrlData->Count(); ++i)
        list.append(i > 0 ? "," : "").append(UrlOf((*fallbackUrlData)[i]));
    WebGLPlayerPrefs::SetString(GetFallbackUrlSaveKey(), list);
}

void WebGLChannelAgent::Login(std::string_view userInfoJson) {
    // Without the SDK the error goes to LoginEvent at once, before Login returns, so the caller
    // must have set its hook beforehand.
    if (!NeedSDK()) return OnLogin("{error: \"Interface is invalid at editor mode\"}");
    ZQSDKManagerHandler::Instance().PostFunMessage("call_login", userInfoJson, {});
}

void WebGLChannelAgent::Logout(std::string_view userInfo) {
    // Without the SDK the logout is reported at once with an empty text.
    if (!NeedSDK()) return OnLogout("");
    ZQSDKManagerHandler::Instance().PostFunMessage("call_logout", userInfo, {});
}

void WebGLChannelAgent::OnNavigaCallBack(std::string_view infoStr) {
    const std::vector<std::string> infos = ReadNavigationMessage(infoStr);
    // An empty array ends here too, which keeps the front() below valid.
    if (infos.empty()) return Log::Error("[WebGLChannelAgent] A navigation message is not a JSON array of texts");

    const std::string& kind = infos.front();
    // Kept apart from the logout handler because only login messages have their content withheld
    // from the log.
    const auto login = kind == "LoginCallBack" ? &OnLogin : kind == "LoginCallBack2" ? &OnLogin2 : nullptr;
    // A login answer holds the player's credentials.
    Log::Info("SDK OnNavigaCallBack:{0}", login ? std::string_view(kind) : infoStr);

    const auto handler = kind == "logoutCallBack" ? &OnLogout : login;
    // Unknown kinds go on whole, kind included, and may consist of one text; the payload check
    // below applies only to login and logout.
    if (!handler) return OnOtherCallback(infos);
    if (infos.size() < 2) return Log::Error("[WebGLChannelAgent] The navigation message {0} has no payload", kind);
    handler(infos[1]);
}

void WebGLChannelAgent::OnLogin(std::string_view loginInfo) {
    Raise(LoginEvent, loginInfo);
}

void WebGLChannelAgent::OnLogin2(std::string_view loginInfo) {
    Raise(LoginEvent2, loginInfo);
}

void WebGLChannelAgent::OnLogout(std::string_view logoutInfo) {
    Raise(LogoutEvent, logoutInfo);
}

void WebGLChannelAgent::OnOtherCallback(const std::vector<std::string>& infos) {
    Raise(FromJSCallbackEvent, infos);
}

void WebGLChannelAgent::SetTargetFramerate(int fps) {
    Log::Info("[WebGLChannelAgent] SetTargetFramerate {0}", fps);
    host::Application::SetVSyncCount(0);
    // On Weixin the target frame rate is left untouched, though the vertical sync count is still
    // set.
    if (!IsWeixin()) host::Application::SetTargetFrameRate(fps);
}

float WebGLChannelAgent::GetDevicePixelRatio() {
    return WebGLJSUtility::WebJS_GetDevicePixelRatio();
}

float WebGLChannelAgent::GetDefaultPixelRatio() {
    // Zero doubles as "not read yet". A missing key is created with 0, so later calls keep reading
    // the preference until it is non-zero; after that, changes to it go unnoticed.
    if (defaultPixelRatio != 0) return defaultPixelRatio;
    if (WebGLPlayerPrefs::HasKey(kPixelRatioKey)) {
        defaultPixelRatio = WebGLPlayerPrefs::GetFloat(kPixelRatioKey, 0);
    } else {
        WebGLPlayerPrefs::SetFloat(kPixelRatioKey, 0);
    }
    return defaultPixelRatio;
}

void WebGLChannelAgent::SetDevicePixelRatio(float pixelRatio) {
    Log::Info("[WebGLChannelAgent] SetDevicePixelRatio {0}", pixelRatio);
    SystemInfos::s_devicePixelRatio = pixelRatio;
}

std::string WebGLChannelAgent::GetUserDataPath() {
    return host::Folders::GetPersistent();
}

}  // namespace skiff
