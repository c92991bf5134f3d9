#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_setting.h"

namespace skiff {

class JsonArray;

/// Which host and channel this build is for, the launch-query URLs that follow from that, and the channel SDK's
/// answers.
class WebGLChannelAgent {
public:
    using TextHook = std::function<void(std::string_view text)>;

    /// A new asset's values until `Initialize`.
    static inline WebGLPlatSetting platSetting;
    /// Assignments that `Initialize` applies over the asset, as the command line gives them.
    static inline std::vector<std::string> settingOverrides;

    // Scripts set these; a restart leaves them alone.
    static inline TextHook LoginEvent;
    static inline TextHook LoginEvent2;
    static inline TextHook LogoutEvent;
    static inline std::function<void(const std::vector<std::string>& infos)> FromJSCallbackEvent;
    /// The stored default pixel ratio once it has been read; 0 is read again at every call.
    static inline float defaultPixelRatio = 0;

    static void Initialize();

    static WebGLPlatType GetPlatType() { return platSetting.platType; }
    static bool IsWeb() { return GetPlatType() == WebGLPlatType::Web; }
    static bool IsWeixin() { return GetPlatType() == WebGLPlatType::Weixin; }
    static bool IsHwQuick() { return GetPlatType() == WebGLPlatType::HwQuick; }
    static bool IsByteGame() { return GetPlatType() == WebGLPlatType::ByteGame; }
    static bool IsOPPO() { return GetPlatType() == WebGLPlatType::OPPO; }
    static bool IsVIVO() { return GetPlatType() == WebGLPlatType::VIVO; }
    static bool IsXIAOMI() { return GetPlatType() == WebGLPlatType::XIAOMI; }
    static bool IsMgc() { return GetPlatType() == WebGLPlatType::MGC; }
    static bool IsAlipay() { return GetPlatType() == WebGLPlatType::Alipay; }
    static bool IsHonor() { return GetPlatType() == WebGLPlatType::Honor; }
    static bool IsJD() { return GetPlatType() == WebGLPlatType::JD; }
    static bool IsBiliGame() { return GetPlatType() == WebGLPlatType::BiliGame; }
    static bool IsKwai() { return GetPlatType() == WebGLPlatType::Kwai; }
    static bool IsWindows() { return GetPlatType() == WebGLPlatType::Windows; }
    /// A native application.
    static bool IsApp();
    /// A host that runs the game inside a script engine of its own, with messages and garbage collection.
    static bool IsScriptHost() { return IsWeb() || IsAlipay() || IsMgc() || IsByteGame() || IsKwai(); }
    static bool IsQQ();
    static bool NeedSDK() { return platSetting.needSDK; }
    static bool IsOpenProfile();

    /// The launch query's answer once there is one, else the SDK's or the setting.
    static std::string GetChannelID();
    static std::string GetPkg();
    static std::string GetSdkConfigData();
    static std::string GetOSStr() { return "android"; }
    static void ClearSdkConfig() {}

    /// The saved fallback URLs, then the configured ones: either those that are audit URLs or those that are not.
    static std::vector<std::string> GetInitUrls(bool getAudit);
    static std::vector<std::string> GetQueryUrlArray(bool getAudit);
    static std::vector<std::string> GetQueryUrls() { return GetQueryUrlArray(false); }
    /// Empty when there is none.
    static std::string GetAuditQueryUrl();
    /// The servers expect the values as they are, without URL encoding.
    static std::string QueryUrlFormat(std::string_view initUrl);
    static std::string GetFallbackUrlSaveKey();
    /// Null keeps the saved list; an empty array clears it.
    static void SaveFallbackUrl(const JsonArray* fallbackUrlData);

    static void Login(std::string_view userInfoJson);
    static void Logout(std::string_view userInfo);
    /// Takes a JSON array of texts whose first says what the rest is.
    static void OnNavigaCallBack(std::string_view infoStr);
    static void OnLogin(std::string_view loginInfo);
    static void OnLogin2(std::string_view loginInfo);
    static void OnLogout(std::string_view logoutInfo);
    static void OnOtherCallback(const std::vector<std::string>& infos);

    static void SetTargetFramerate(int fps);
    static float GetDevicePixelRatio();
    static float GetDefaultPixelRatio();
    static void SetDevicePixelRatio(float pixelRatio);
    static void SetDiskCacheMode(int /*cacheMode*/, float /*cacheInterval*/, int /*cacheCount*/,
                                 int /*maxCountPerFrame*/) {}
    static std::string GetUserDataPath();
};

}  // namespace skiff
