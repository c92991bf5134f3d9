/*
 * Works out which device the game runs on and what follows from that. `Initialize` settles
 * `WebGLDevice::platform`; the platform tests, memory class, pipeline group and safe area then
 * depend on that text, the host kind or both. On the hosts that detection skips, `platform` must
 * already hold its text when `Initialize` is called, or the memory class comes out as Big.
 */
#include "platform/platform_device.h"

#include "core/streams/files_utility.h"
#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"
#include "host/prefs/device.h"
#include "host/prefs/folders.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "platform/android/tools.h"
#include "platform/js_utility.h"

namespace skiff {
namespace {

using Agent = WebGLChannelAgent;

// Shares of the screen's height.
constexpr float kBottomMargin = 0.02f;
constexpr float kMobileWebTopMargin = 0.07f;

// `OnGameStop` resets the flag and both Lua functions; the device texts stay until a later
// detection overwrites them.
struct State {
    bool isInitialized = false;
    std::string deviceModel;
    std::string deviceSystem;
    lua::Function luaFocus;
    lua::Function byteLuaFocus;
} state;

void DetectPlatform() {
    // On these hosts `platform` stays as it is, and the device model and system are not filled in.
    if (Agent::IsWeixin() || Agent::IsByteGame() || Agent::IsMgc() || Agent::IsAlipay()) return;
    if (Agent::IsWeb()) {
        WebGLDevice::platform = WebGLJSUtility::GetPlatformName();
        Log::Error("[WebGLDevice] Web Initialize, platform={0} ", *WebGLDevice::platform);
        // A page on a phone stays behind while another has the focus; one on a computer goes on.
        host::Application::SetRunInBackground(WebGLDevice::IsPCWeb());
        return;
    }
    const host::Device& device = host::Device::Get();
    WebGLDevice::platform = device.platformName;
    state.deviceModel = device.model;
    state.deviceSystem = device.operatingSystem;
    Log::Error("[WebGLDevice] Initialize, platform={0}", device.platformName);
}

// The kind is tested first so that other hosts never log the complaint. An unset `platform` equals
// no name, so the answer is then false.
bool IsAlipayPlatform(std::string_view name, std::string_view predicate) {
    if (!Agent::IsAlipay()) return false;
    if (WebGLDevice::platform.value_or("").empty()) Log::Error("[{0}] 平台还没有值，请检查:", predicate);
    return WebGLDevice::platform == name;
}

}  // namespace

void WebGLDevice::Initialize() {
    state.isInitialized = true;
    WebGLLoadUtility::SetIsUseSyncLoadFromWxCache(Agent::IsWeixin());
    // Must precede the mobile tests and the memory class below, which compare the platform text
    // that it sets.
    DetectPlatform();

    // The WeChat client counts as mobile even on Windows.
    if (host::Device::Get().isMobile || IsMobileWeb() || IsIosWx() || IsAndroidWx() || IsWindowsWx() ||
        IsAndroidByteGame() || IsIosByteGame() || IsIosAlipay() || IsAndroidAlipay() || IsAndroidJD() || IsIosJD() ||
        IsAndroidBiliGame() || IsIosBiliGame() || IsAndroidKwai() || IsIosKwai()) {
        // Only ever raised here, so a true that was set earlier survives.
        SystemInfos::s_IsMobileDevice = true;
    }
    SystemInfos::s_IsMobileWeb = IsMobileWeb();
    CalcMemoryCapacity();
}

void WebGLDevice::OnGameStop() {
    state.isInitialized = false;
    state.luaFocus = {};
    state.byteLuaFocus = {};
}

bool WebGLDevice::IsInitialized() {
    return state.isInitialized;
}

const std::string& WebGLDevice::GetDeviceModel() {
    return state.deviceModel;
}

const std::string& WebGLDevice::GetDeviceSystem() {
    return state.deviceSystem;
}

bool WebGLDevice::IsIosAlipay() {
    return IsAlipayPlatform(PlatformName::AlipayIOS, "IsIosAlipay");
}

bool WebGLDevice::IsAndroidAlipay() {
    return IsAlipayPlatform(PlatformName::AlipayAndroid, "IsAndroidAlipay");
}

bool WebGLDevice::IsPCAlipay() {
    return IsAlipayPlatform(PlatformName::AlipayPC, "IsPCAlipay");
}

void WebGLDevice::CalcMemoryCapacity() {
    const bool isLowest = IsIosWeb() || IsIosMgc() || IsIosAlipay() || IsIosJD() || IsIosBiliGame() || IsIosKwai();
    const bool isIosApp = IsIosWx() || IsIosByteGame();
    const bool isDevelopmentPage =
        SystemInfos::s_isInsideNetWork && host::Device::Get().isEditor && platform == PlatformName::pcWeb;
    const bool isLow = isIosApp || isDevelopmentPage || platform == PlatformName::WxDevTools;
    // Lowest wins over Low, and Big is what remains. Weixin with "ios" gives Low, Web with
    // "iosWeb" gives Lowest, and Web with "pcWeb" gives Big, or Low in the editor when
    // `s_isInsideNetWork` is already set.
    WebGLMemory::memoryCapacity = isLowest ? MemoryCapacity::Lowest : isLow ? MemoryCapacity::Low : MemoryCapacity::Big;
    if (isIosApp) WebGLMemory::isUseAppGraphicMem = true;
}

bool WebGLDevice::IsLowestMem() {
    return WebGLMemory::memoryCapacity == MemoryCapacity::Lowest;
}

bool WebGLDevice::IsLowMem() {
    return WebGLMemory::IsLowCapacity();
}

bool WebGLDevice::IsBigMem() {
    return WebGLMemory::memoryCapacity == MemoryCapacity::Big;
}

WebGLDevice::PipelineGroup WebGLDevice::CalcUsePipelineGroupType() {
    if (Agent::IsApp()) return PipelineGroup::APP;
    if (IsPCWeb()) return PipelineGroup::PCWeb;
    // Only the text is compared, not the kind. "ios" is also what ByteGame, JD, BiliGame and Kwai
    // use, so they get IOSWeb as well; whatever is left, an unset platform included, gets
    // AndroidWeb.
    const bool isIos = platform == PlatformName::WxIOS || platform == PlatformName::iosWeb;
    return isIos ? PipelineGroup::IOSWeb : PipelineGroup::AndroidWeb;
}

void WebGLDevice::GetScreenSafeArea(Rect& rect, int& resolutionWidth, int& resolutionHeight) {
    rect = {};
    resolutionWidth = resolutionHeight = 0;
    if (Agent::IsWeixin() || Agent::IsByteGame() || Agent::IsHwQuick()) return;

    if (IsMobileWeb()) {
        resolutionWidth = host::Window::GetSize().x;
        resolutionHeight = host::Window::GetSize().y;
        const auto height = static_cast<float>(resolutionHeight);
        // At a height of 1000, y is 20 and the rectangle is 1000 - 70 - 20 = 910 high, so its top
        // edge lies at 930.
        rect = {0, height * kBottomMargin, static_cast<float>(resolutionWidth),
                height + height * -kMobileWebTopMargin - height * kBottomMargin};
        return;
    }

    RunGuarded([&] { DeviceTool::GetScreenSafeAreaFix(rect, resolutionWidth, resolutionHeight); });
    const auto height = static_cast<float>(resolutionHeight);
    // Turns a y counted from the top into one counted from the bottom. With a screen height of
    // 1000, y 50 and rectangle height 900, y becomes 1000 - 900 - 50 + 20 = 70 and the height 880,
    // so the top edge stays at 950. The height must shrink second, since y is derived from the
    // full one.
    rect.y = height - rect.height - rect.y + height * kBottomMargin;
    rect.height -= height * kBottomMargin;
}

void WebGLDevice::GetSystemBatteryAsync(const std::function<void(int)>& callback) {
    // The callback runs before this returns. An empty one is skipped, because calling it would
    // throw.
    if (callback && !Agent::IsWeixin() && !Agent::IsJD() && !Agent::IsBiliGame()) callback(0);
}

void WebGLDevice::SaveFile(std::string_view fileName, std::string_view content) {
    const std::string& folder = host::Folders::GetPersistent();
    const std::string path = Format("{0}/{1}", folder, fileName);
    // The folder test stands before the write, so a name that leads out of the persistent folder
    // is refused before a file is touched.
    if (Agent::IsWeixin() || (host::IsInsideFolder(folder, path) && FilesUtility::WriteAllText(path, content))) {
        Log::Error("[WebGLChannelAgent] 保存文件成功 {0}", path);
    } else {
        Log::Error("[WebGLChannelAgent] 保存文件失败 {0}", path);
    }
}

void WebGLDevice::DelFile(std::string_view abName) {
    if (!Agent::IsWeixin()) return;
    Log::Error("[WebGLDevice] DelFile 删除异常文件，路径1: {0},  路径2: {1}", abName,
               Format("StreamingAssets/{0}", abName));
}

std::string WebGLDevice::GetQueryOptionsStrSync() {
    Log::Error("LaunchOptionsGame GetLaunchOptionsSync: {0}", "");
    return {};
}

// One function is held at a time: a new one replaces the last, and `OnGameStop` drops it.
void WebGLDevice::SetLuaFocusFunction(lua::Function fun) {
    state.luaFocus = std::move(fun);
}

void WebGLDevice::SetByteLuaFocusFunction(lua::Function fun) {
    state.byteLuaFocus = std::move(fun);
}

}  // namespace skiff
