#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {
namespace host {
class GameObject;
}
class IText;
class IButton;

/// The recorder kinds; a kind's value is its slot in the hub.
SKIFF_ENUM(WebGLProfileType, int, WebGLLuaProfile, WebGLFpsProfile, WebGLErrorLogProfile, WebGLCpuProfile,
           WebGLGLRenderInfoProfile, WebGLMemoryProfile, WebGLDownloadProfile, WebGLLoadProfile, WebGLAssetProfile,
           WebGLGoProfile, WebGLABProfile, WebGLLoginProfile, WebGLPowerProfile, WebGLParticleSystemProfile,
           WebGLSkinProfile, WebGLEffectProfile, WebGLSceneProfile, WebGLUIProfile, WebGLFrameDebugProfile,
           WebGLVerifyProfiles, WebGLSocketProfiles, WebGLWrapCallProfiles, WebGLAudioProfiles, WebGLShaderProfiles,
           MaxCount);

/// `WebGLBaseProfile`: what the hub and the profile window ask of every recorder. Each operation does nothing here
/// but `GenerateReport`, which adds nothing and answers success at once.
///
/// A recorder keeps an open flag: `Start` sets it, `Stop` clears it and uploads what was recorded, which stays for the
/// next report. Recorders are shared, so that an upload answer can test whether its recorder outlived a game stop:
/// the hub destroys them there, and `Alive()` of a destroyed one tests false.
class WebGLBaseProfile : public RefCounted {
public:
    using ReportCallback = std::function<void(bool isSucc, std::string_view text)>;

    virtual void OnGameStop() {}
    /// The window's button template, console line and this recorder's own button: for recorders with a panel.
    virtual void SetView(host::GameObject* /*buttonTemplate*/, IText* /*consoleText*/, IButton* /*parentButton*/) {}
    virtual void Start() {}
    virtual void Stop(ReportCallback /*callback*/) {}
    virtual void Update() {}
    virtual void AddEventName(std::string_view /*eventName*/) {}
    virtual void OnEnterGameScene() {}
    /// Uploads the recorder's files as `Stop` does, then adds its section to `builder`, which outlives the callback.
    virtual void GenerateReport(std::string& builder, ReportCallback callback);

    /// The class name, as the combined report's console line shows it.
    virtual std::string_view GetProfileName() const { return "WebGLBaseProfile"; }

protected:
    /// A callback that does nothing once this recorder has been dropped.
    template <class F>
    auto Guarded(F function) {
        return [self = Ref<WebGLBaseProfile>(this), function = std::move(function)](auto&&... args) mutable {
            if (self) function(std::forward<decltype(args)>(args)...);
        };
    }
};

/// The report server's answer for a file that was never uploaded; such a file reads as empty.
inline constexpr std::string_view kNotFoundAnswer = "Not Found";

/// What the all-device merge of a recorder gets: the ignore list's names (past its header, blank lines left out) and
/// the summary's text, empty where the server has no such file.
using AllDeviceMerge = std::function<void(std::vector<std::string> ignoreNames, std::string_view summaryText)>;

/// How a failed download of an all-device ignore list begins its text; the summary's says "下载汇总记录失败，".
inline constexpr std::string_view kIgnoreDownloadFailure = "下载忽略记录失败，";

/// Fetches a recorder's all-device ignore list, then its summary, and hands both to `merge`. A failed download other
/// than a missing file ends in `failed` with "下载忽略记录失败，" or "下载汇总记录失败，" and the server's text.
/// `ignoreArrived`, when given, hears the ignore list's names as soon as they are in, before the summary is asked for.
void DownloadAllDeviceFiles(std::string_view ignoreFile, std::string_view summaryFile, AllDeviceMerge merge,
                            WebGLBaseProfile::ReportCallback failed,
                            std::function<void(const std::vector<std::string>&)> ignoreArrived = {});

/// Uploads a report through the loader interface.
void UploadProfileFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                       WebGLBaseProfile::ReportCallback callback);

}  // namespace skiff
