#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "devtools/profiling/base_profile.h"
#include "host/base/enum_names.h"

namespace skiff {
namespace host {
class Camera;
class Transform;
}  // namespace host
class RGUISRPEffect;
class RGUIActorRender;

/// `WebGLProfiles`: the one way in to the recorders. It owns one recorder per kind, ticks them while profiling is
/// open, fans the engine's events out to them and keeps what they share (the report server, the file title and the
/// actions that reach the platform and Lua).
///
/// The engine calls the hooks unconditionally on its hot paths: each is one test of `isOpen` while profiling is
/// closed, which it is unless the profile window opened it. Recorders are shared (`Ref`), so an upload or download
/// answer that arrives after a game stop finds its recorder destroyed and does nothing. Main thread only.
class WebGLProfiles {
public:
    static constexpr int kProfileCount = static_cast<int>(WebGLProfileType::MaxCount);
    using BatteryCallback = std::function<void(int level)>;
    using GetBatteryAsyncAction = std::function<void(BatteryCallback callback)>;
    using GetPixelRatioAction = std::function<float()>;
    using PixelRatioSetter = std::function<void(float pixelRatio)>;
    using LuaCollectgarbageAction = std::function<double(std::string_view option)>;
    using DownloadCallback = WebGLBaseProfile::ReportCallback;

    static inline bool isOpen = false;

    // Lifecycle, from the profile window.
    static void OpenProfile();
    static void Update();
    static void OnGameStop();
    /// Forgets what a game stop keeps (the report server, the title, the actions, what recorders of a kind share), as
    /// a new process starts without them. For programs that run several games in turn.
    static void ForgetSettings();

    /// Replaces the kind's recorder with a new one. A value outside the kinds does nothing.
    static void CreateProfile(WebGLProfileType type);
    /// Creates the recorder on first use, also while profiling is closed (it is then never started).
    static WebGLBaseProfile& GetProfile(WebGLProfileType type);
    template <class T>
    static T& GetProfile() {
        return static_cast<T&>(GetProfile(T::kType));
    }

    static bool IsOpenProfile() { return isOpen; }
    static bool IsPowerProfiling();
    static bool IsPrefabVertifying();
    static const std::string& GetReportGameId();
    /// The report file title, asked of the loader interface until it gives one.
    static const std::string& GetTitle();
    /// "IOS" on a device of low memory, else "Android": the all-device files are kept per platform name.
    static std::string GetPlatformName();

    static void SetReportUrl(std::string_view url, std::string_view id);
    static void SetPixelRatioAction(GetPixelRatioAction getAction, PixelRatioSetter setAction);
    static void SetLuaCollectgarbageAction(LuaCollectgarbageAction action);
    static void SetSystemBatteryAsyncAction(GetBatteryAsyncAction action);

    static void GetSystemBatteryAsync(BatteryCallback callback);
    static float GetPixelRatio();
    static void SetPixelRatio(float pixelRatio);
    /// The Lua heap in KB.
    static double GetLuaMem();
    static void SetLuaGCState(bool isLuaGC);

    /// Fetches an uploaded report file back; the callback gets the success flag and the answer's text.
    static void DownloadFile(std::string_view fileName, DownloadCallback callback);
    /// The name under which the report server keeps `fileName`: the game id before every ".".
    static std::string GetServerFileName(std::string_view fileName);

    // Hooks of the engine. Each returns at once while profiling is closed.
    static void OnGameUpdateBegin() {
        if (isOpen) BeginSpan("GameRoot_Update", false);
    }
    static void OnGameUpdateEnd() {
        if (isOpen) EndSpan(false);
    }
    static void OnNetClientProcessReadBufferBegin() {
        if (isOpen) BeginSpan("NetClient_Update", true);
    }
    static void OnNetClientProcessReadBufferEnd() {
        if (isOpen) EndSpan(true);
    }
    static void OnLuaUpdateBegin() {
        if (isOpen) BeginSpan("Lua_Update", true);
    }
    static void OnLuaUpdateEnd() {
        if (isOpen) EndSpan(true);
    }
    static void OnPipelineMonitorRenderBegin() {
        if (isOpen) PipelineRenderBegin();
    }
    static void OnPipelineMonitorRenderEnd() {
        if (isOpen) PipelineRenderEnd();
    }
    static void OnCameraRenderBegin(host::Camera* camera) {
        if (isOpen) CameraRenderBegin(camera);
    }
    static void OnEffectEnable(RGUISRPEffect* effect) {
        if (isOpen) EffectEvent(effect, EffectChange::Enable);
    }
    static void OnEffectDisable(RGUISRPEffect* effect) {
        if (isOpen) EffectEvent(effect, EffectChange::Disable);
    }
    static void OnEffectDestroy(RGUISRPEffect* effect) {
        if (isOpen) EffectEvent(effect, EffectChange::Destroy);
    }
    static void OnActorEnable(RGUIActorRender* actorRender) {
        if (isOpen) ActorEvent(actorRender, EffectChange::Enable);
    }
    static void OnActorDisable(RGUIActorRender* actorRender) {
        if (isOpen) ActorEvent(actorRender, EffectChange::Disable);
    }
    static void OnActorDestroy(RGUIActorRender* actorRender) {
        if (isOpen) ActorEvent(actorRender, EffectChange::Destroy);
    }
    static void OnSceneFocusTransformChange(host::Transform* centerPoint);
    static void OnLoadSceneBegin(std::string_view sceneName);
    static void OnLoadSceneEnd(std::string_view sceneName);
    static void OnEnterGameScene();
    static void OnOtherEvent(std::string_view eventName);
    static void OnRoleLevelUp(int level);

    enum class EffectChange { Enable, Disable, Destroy };

private:
    static void BeginSpan(std::string_view name, bool isModuleCall);
    static void EndSpan(bool isModuleCall);
    static void PipelineRenderBegin();
    static void PipelineRenderEnd();
    static void CameraRenderBegin(host::Camera* camera);
    static void EffectEvent(RGUISRPEffect* effect, EffectChange change);
    static void ActorEvent(RGUIActorRender* actorRender, EffectChange change);
};

/// Names a report file: the hub's title and the recorder's suffix, such as "_download.csv".
std::string ProfileFileName(std::string_view suffix);

}  // namespace skiff
