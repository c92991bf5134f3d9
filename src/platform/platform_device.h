#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/lua/reference.h"
#include "host/math/rect.h"
#include "platform/channel_agent.h"
#include "render/batch/batch_types.h"

namespace skiff {

/// The device below the host kind: its platform text, and the memory class, pipeline group and safe area that follow.
class WebGLDevice {
public:
    /// What the hosts call their platforms. Case matters, and several names share a text.
    struct PlatformName {
        static constexpr std::string_view WxWindows = "windows";
        static constexpr std::string_view WxDevTools = "WxDevTools";
        static constexpr std::string_view WxIOS = "ios";
        static constexpr std::string_view WxAndroid = "android";
        static constexpr std::string_view WxHarmony = "ohos";
        static constexpr std::string_view JDIOS = "ios";
        static constexpr std::string_view JDAndroid = "android";
        static constexpr std::string_view JDHarmony = "ohos";
        static constexpr std::string_view BiliGameIOS = "ios";
        static constexpr std::string_view BiliGameAndroid = "android";
        static constexpr std::string_view BiliGameHarmony = "ohos";
        static constexpr std::string_view KwaiIOS = "ios";
        static constexpr std::string_view KwaiAndroid = "android";
        static constexpr std::string_view KwaiHarmony = "ohos";
        static constexpr std::string_view Android = "android";
        static constexpr std::string_view iOS = "iOS";
        static constexpr std::string_view WindowsEditor = "WindowsEditor";
        static constexpr std::string_view androidWeb = "androidWeb";
        static constexpr std::string_view iosWeb = "iosWeb";
        static constexpr std::string_view pcWeb = "pcWeb";
        static constexpr std::string_view WindowsPlayer = "WindowsPlayer";
        static constexpr std::string_view ByteGameAndroid = "android";
        static constexpr std::string_view ByteGameIOS = "ios";
        static constexpr std::string_view MgcAndroid = "android";
        static constexpr std::string_view MgcIOS = "iOS";
        static constexpr std::string_view AlipayIOS = "iOS";
        static constexpr std::string_view AlipayAndroid = "Android";
        static constexpr std::string_view AlipayPC = "Browser";
    };

    /// The batch renderer's pipeline groups, with its numbers.
    using PipelineGroup = PipelineGroupType;

    /// On the hosts that `Initialize` cannot ask, whatever the scripts write here.
    static inline std::optional<std::string> platform;
    static inline std::string landscape = "landscape";
    /// What the mini-game hosts tell of the device, as JSON. A native build has no such host, so it stays empty.
    static inline std::string deviceInfoJson;
    static inline std::function<void()> FromByteGameShowWithDict;

    static void Initialize();
    static void OnGameStop();
    static bool IsInitialized();
    static const std::string& GetDeviceModel();
    static const std::string& GetDeviceSystem();

    static bool IsWeb() { return IsMobileWeb() || IsPCWeb(); }
    static bool IsMobileWeb() { return IsIosWeb() || IsAndroidWeb(); }
    static bool IsIosWeb() { return Is(WebGLPlatType::Web, PlatformName::iosWeb); }
    static bool IsAndroidWeb() { return Is(WebGLPlatType::Web, PlatformName::androidWeb); }
    static bool IsPCWeb() { return Is(WebGLPlatType::Web, PlatformName::pcWeb); }
    static bool IsIosWx() { return Is(WebGLPlatType::Weixin, PlatformName::WxIOS); }
    static bool IsAndroidWx() { return Is(WebGLPlatType::Weixin, PlatformName::WxAndroid, PlatformName::WxHarmony); }
    static bool IsWindowsWx() { return Is(WebGLPlatType::Weixin, PlatformName::WxWindows); }
    static bool IsWxWDevTools() { return Is(WebGLPlatType::Weixin, PlatformName::WxDevTools); }
    static bool IsAndroidByteGame() { return Is(WebGLPlatType::ByteGame, PlatformName::ByteGameAndroid); }
    static bool IsIosByteGame() { return Is(WebGLPlatType::ByteGame, PlatformName::ByteGameIOS); }
    static bool IsAndroidMgc() { return Is(WebGLPlatType::MGC, PlatformName::MgcAndroid); }
    static bool IsIosMgc() { return Is(WebGLPlatType::MGC, PlatformName::MgcIOS); }
    static bool IsAndroidJD() { return Is(WebGLPlatType::JD, PlatformName::JDAndroid, PlatformName::JDHarmony); }
    static bool IsIosJD() { return Is(WebGLPlatType::JD, PlatformName::JDIOS); }
    static bool IsAndroidBiliGame() {
        return Is(WebGLPlatType::BiliGame, PlatformName::BiliGameAndroid, PlatformName::BiliGameHarmony);
    }
    static bool IsIosBiliGame() { return Is(WebGLPlatType::BiliGame, PlatformName::BiliGameIOS); }
    static bool IsAndroidKwai() {
        return Is(WebGLPlatType::Kwai, PlatformName::KwaiAndroid, PlatformName::KwaiHarmony);
    }
    static bool IsIosKwai() { return Is(WebGLPlatType::Kwai, PlatformName::KwaiIOS); }
    // These three complain while there is no platform text.
    static bool IsIosAlipay();
    static bool IsAndroidAlipay();
    static bool IsPCAlipay();
    static bool IsUseDXT() { return IsPCAlipay() || IsWindowsWx() || IsWxWDevTools() || IsPCWeb(); }
    static bool IsCloudTest() { return false; }

    static void CalcMemoryCapacity();
    static bool IsLowestMem();
    static bool IsLowMem();
    static bool IsBigMem();
    static PipelineGroup CalcUsePipelineGroupType();

    /// In pixels from the bottom-left corner; all zero on a host that reports none.
    static void GetScreenSafeArea(Rect& rect, int& resolutionWidth, int& resolutionHeight);
    /// The hosts that would know the level never answer in this build; all others answer 0 at once.
    static void GetSystemBatteryAsync(const std::function<void(int)>& callback);

    /// Writes below the persistent folder, and nowhere else.
    static void SaveFile(std::string_view fileName, std::string_view content);
    static void DelFile(std::string_view abName);
    static void SetDataCDN(std::string_view /*url*/) {}
    static void WriteTextInWxCache(std::string_view /*textName*/, std::string_view /*content*/) {}
    static std::string GetQueryOptionsStrSync();
    static void SetLuaFocusFunction(lua::Function fun);
    static void SetByteLuaFocusFunction(lua::Function fun);

private:
    template <class... Names>
    static bool Is(WebGLPlatType kind, Names... names) {
        return WebGLChannelAgent::GetPlatType() == kind && ((platform == names) || ...);
    }
};

}  // namespace skiff
