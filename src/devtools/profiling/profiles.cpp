/*
 * Keeps the profiling recorders in one table indexed by kind, passes frame ticks and engine events
 * on to them, and holds the settings and callbacks that they share. `OpenProfile` fills the table,
 * and from then on `Update` and the hooks reach the recorders by slot until `OnGameStop` empties
 * it. The private hook bodies rely on the test of `isOpen` that their callers in the header make.
 * Report upload address, title and callbacks live in the same static object but outlast a game
 * stop; `ForgetSettings` clears them too.
 */
#include "devtools/profiling/profiles.h"

#include <memory>

#include "core/scheduling/frame_time.h"
#include "core/string_utility.h"
#include "core/util_app.h"
#include "devtools/profiling/generate_reports.h"
#include "devtools/profiling/panels/audio_profile.h"
#include "devtools/profiling/panels/lua_profile.h"
#include "devtools/profiling/panels/power_profile.h"
#include "devtools/profiling/panels/verify_profile.h"
#include "devtools/profiling/recorders/asset_profile.h"
#include "devtools/profiling/recorders/bundle_profile.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "devtools/profiling/recorders/effect_profiles.h"
#include "devtools/profiling/recorders/error_log_profile.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "devtools/profiling/recorders/frame_debug_profile.h"
#include "devtools/profiling/recorders/login_profile.h"
#include "devtools/profiling/recorders/memory_profile.h"
#include "devtools/profiling/recorders/render_info_profile.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "devtools/profiling/recorders/scene_profile.h"
#include "devtools/profiling/recorders/shader_profile.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "devtools/profiling/recorders/ui_profile.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "loading/login_log.h"

namespace skiff {
namespace {

constexpr int kDownloadTimeoutSeconds = 60;
using Factory = Ref<WebGLBaseProfile> (*)();

// Gives every recorder class a factory of one function pointer type, so that the table below can
// hold them all. The table must follow the order of `WebGLProfileType`: `CreateProfile` picks by
// enum value, and `GetProfile<T>` casts the result to `T` without a check, so two swapped rows
// would give a reference of the wrong type. A row left out at the end would leave a null pointer
// that `CreateProfile` then calls.
template <class T>
Ref<WebGLBaseProfile> Make() {
    return MakeRef<T>();
}

/// The recorder of each kind, by slot.
constexpr std::array<Factory, WebGLProfiles::kProfileCount> kFactories = {
    &Make<WebGLLuaProfile>,             //
    &Make<WebGLFpsProfile>,             //
    &Make<WebGLErrorLogProfile>,        //
    &Make<WebGLCpuProfile>,             //
    &Make<WebGLGLRenderInfoProfile>,    //
    &Make<WebGLMemoryProfile>,          //
    &Make<WebGLDownloadProfile>,        //
    &Make<WebGLLoadProfile>,            //
    &Make<WebGLAssetProfile>,           //
    &Make<WebGLGoProfile>,              //
    &Make<WebGLABProfile>,              //
    &Make<WebGLLoginProfile>,           //
    &Make<WebGLPowerProfile>,           //
    &Make<WebGLParticleSystemProfile>,  //
    &Make<WebGLSkinProfile>,            //
    &Make<WebGLEffectProfile>,          //
    &Make<WebGLSceneProfile>,           //
    &Make<WebGLUIProfile>,              //
    &Make<WebGLFrameDebugProfile>,      //
    &Make<WebGLVerifyProfiles>,         //
    &Make<WebGLSocketProfile>,          //
    &Make<WebGLWrapCallProfiles>,       //
    &Make<WebGLAudioProfile>,           //
    &Make<WebGLShaderProfile>,          //
};

/// What survives a game stop: the report server, the title and the actions. Only the recorders are dropped.
struct Hub {
    std::string reportUrl;
    std::string gameId;
    // Empty until the loader interface has given a title; `GetTitle` fills it on demand.
    std::string fileTitle;
    // The four actions below may be unset, and each function that uses one tests it first and has
    // a fallback or does nothing.
    WebGLProfiles::GetBatteryAsyncAction getBatteryAsyncAction;
    WebGLProfiles::GetPixelRatioAction getPixelRatioAction;
    WebGLProfiles::LuaCollectgarbageAction luaCollectgarbageAction;
    WebGLProfiles::PixelRatioSetter setPixelRatioAction;
    // A slot is null before its kind is first created and again after a game stop.
    std::array<Ref<WebGLBaseProfile>, WebGLProfiles::kProfileCount> profileList;
};
Hub hub;

// Visits the slots in enum order and skips the empty ones. The local `Ref` keeps the recorder
// alive until its step returns, even if that step clears or replaces its slot.
void ForEachProfile(auto&& action) {
    for (int index = 0; index < WebGLProfiles::kProfileCount; ++index) {
        // A recorder's step may restart the game and drop every recorder.
        if (const Ref<WebGLBaseProfile> profile = hub.profileList[index]) action(*profile);
    }
}

}  // namespace

// Replaces every recorder, so a second opening begins with empty ones and destroys those of the
// first. The recorders are only created here, not started.
void WebGLProfiles::OpenProfile() {
    isOpen = true;
    for (int type = 0; type < kProfileCount; ++type) CreateProfile(static_cast<WebGLProfileType>(type));
    WebGLLoginLog::Open();
}

void WebGLProfiles::Update() {
    if (!isOpen) return;
    WebGLGenerateReports::Update();
    ForEachProfile([](WebGLBaseProfile& profile) { profile.Update(); });
}

// The order matters. `isOpen` falls first, so hooks fired during the teardown return at once.
// Every recorder then gets its `OnGameStop` while the others are still in the table, and only
// afterwards is any destroyed.
void WebGLProfiles::OnGameStop() {
    isOpen = false;
    ForEachProfile([](WebGLBaseProfile& profile) { profile.OnGameStop(); });
    // The table is emptied before the first `Destroy`, so code reached from there can't find a
    // recorder that is going away. The temporary array lives until the loop ends and holds the
    // last of the hub's references.
    for (Ref<WebGLBaseProfile>& profile : std::exchange(hub.profileList, {})) {
        if (profile) profile->Destroy();
    }
    WebGLGenerateReports::OnGameStop();
}

void WebGLProfiles::ForgetSettings() {
    // Must come before the hub is reset, since resetting alone would drop the recorders without
    // their `OnGameStop` and `Destroy`.
    OnGameStop();
    hub = {};
    // These two hold static state of their classes, which outlives the recorder objects and so
    // isn't reached by the reset of the hub.
    WebGLUIProfile::ForgetOpenViews();
    WebGLVerifyPrefabProfile::ForgetQueue();
}

void WebGLProfiles::CreateProfile(WebGLProfileType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= kProfileCount) return;
    // The new recorder is built and in its slot before the old one is destroyed, so a lookup made
    // from `Destroy` already gets the new one. On an empty slot `old` is null and nothing is
    // destroyed.
    if (const Ref<WebGLBaseProfile> old = std::exchange(hub.profileList[index], kFactories[index]())) old->Destroy();
}

// Unlike `CreateProfile` this doesn't check the range, so `type` must be a real kind and not
// `MaxCount`. The reference doesn't own the recorder: a game stop or a `CreateProfile` of the same
// kind can end its life, so look it up again rather than keep it.
WebGLBaseProfile& WebGLProfiles::GetProfile(WebGLProfileType type) {
    const int index = static_cast<int>(type);
    if (!hub.profileList[index]) CreateProfile(type);
    return *hub.profileList[index];
}

// Looks at the slot first because `GetProfile` would otherwise create a recorder just to answer
// the question.
bool WebGLProfiles::IsPowerProfiling() {
    return isOpen && hub.profileList[static_cast<int>(WebGLPowerProfile::kType)] &&
           GetProfile<WebGLPowerProfile>().IsOpen();
}

bool WebGLProfiles::IsPrefabVertifying() {
    return isOpen && hub.profileList[static_cast<int>(WebGLVerifyProfiles::kType)] &&
           GetProfile<WebGLVerifyProfiles>().IsPrefabVertifying();
}

const std::string& WebGLProfiles::GetReportGameId() {
    return hub.gameId;
}

// An empty answer isn't kept, so the next call asks again. The reference points into the hub and
// its text changes with `ForgetSettings`.
const std::string& WebGLProfiles::GetTitle() {
    if (hub.fileTitle.empty()) hub.fileTitle = WebGLLoadUtility::GetWebGlLoadInterface().GetReportTitle();
    return hub.fileTitle;
}

std::string WebGLProfiles::GetPlatformName() {
    return WebGLMemory::memoryCapacity == MemoryCapacity::Low ? "IOS" : "Android";
}

void WebGLProfiles::SetReportUrl(std::string_view url, std::string_view id) {
    hub.reportUrl = url;
    hub.gameId = id;
}

void WebGLProfiles::SetPixelRatioAction(GetPixelRatioAction getAction, PixelRatioSetter setAction) {
    hub.getPixelRatioAction = std::move(getAction);
    hub.setPixelRatioAction = std::move(setAction);
}

void WebGLProfiles::SetLuaCollectgarbageAction(LuaCollectgarbageAction action) {
    hub.luaCollectgarbageAction = std::move(action);
}

void WebGLProfiles::SetSystemBatteryAsyncAction(GetBatteryAsyncAction action) {
    hub.getBatteryAsyncAction = std::move(action);
}

void WebGLProfiles::GetSystemBatteryAsync(BatteryCallback callback) {
    // Without a device to ask, the battery reads as it did at start, and answers at once.
    if (!hub.getBatteryAsyncAction) return callback(0);
    hub.getBatteryAsyncAction(std::move(callback));
}

float WebGLProfiles::GetPixelRatio() {
    return hub.getPixelRatioAction ? hub.getPixelRatioAction() : 1.0f;
}

void WebGLProfiles::SetPixelRatio(float pixelRatio) {
    if (hub.setPixelRatioAction) hub.setPixelRatioAction(pixelRatio);
}

// "count" is the option of Lua's `collectgarbage` that returns the memory in use in KB. Without an
// action the answer is 0.
double WebGLProfiles::GetLuaMem() {
    return hub.luaCollectgarbageAction ? hub.luaCollectgarbageAction("count") : 0;
}

void WebGLProfiles::SetLuaGCState(bool isLuaGC) {
    if (hub.luaCollectgarbageAction) hub.luaCollectgarbageAction(isLuaGC ? "restart" : "stop");
}

// With game id "7", "all.csv" becomes "all_7.csv", and a name with two dots gets the id twice:
// "a.b.csv" becomes "a_7.b_7.csv".
std::string WebGLProfiles::GetServerFileName(std::string_view fileName) {
    return ReplaceAll(fileName, ".", Format("_{0}.", hub.gameId));
}

// Derives the download address from the upload address: a base ending in "/profile/report" with
// game id "7" and file "all.csv" gives the same base ending in "/json/all_7.csv". `SetReportUrl`
// must have run before, as both parts come from the hub.
void WebGLProfiles::DownloadFile(std::string_view fileName, DownloadCallback callback) {
    const std::string url =
        Format("{0}/{1}", ReplaceAll(hub.reportUrl, "/profile/report", "/json"), GetServerFileName(fileName));
    UtilApp::RequestGetAnswer(url, std::move(callback), kDownloadTimeoutSeconds);
}

void WebGLProfiles::BeginSpan(std::string_view name, bool isModuleCall) {
    if (isModuleCall) GetProfile<WebGLFpsProfile>().BeginModuleCall(WebGLFpsProfile::FPSModuleType::Lua);
    GetProfile<WebGLCpuProfile>().Begin(name);
}

// Needs the same `isModuleCall` as its begin, or the module call of the frame rate recorder stays
// unpaired. `End` takes no name, so spans have to be closed in the reverse order of their opening.
void WebGLProfiles::EndSpan(bool isModuleCall) {
    if (isModuleCall) GetProfile<WebGLFpsProfile>().EndModuleCall(WebGLFpsProfile::FPSModuleType::Lua);
    GetProfile<WebGLCpuProfile>().End();
}

void WebGLProfiles::PipelineRenderBegin() {
    GetProfile<WebGLCpuProfile>().Begin("QelRenderPipeline_Render");
    GetProfile<WebGLFrameDebugProfile>().OnPipelineMonitorRenderBegin();
}

// The CPU span closes first, so the frame debugger's work at the end falls outside it, while its
// work at the beginning falls inside.
void WebGLProfiles::PipelineRenderEnd() {
    GetProfile<WebGLCpuProfile>().End();
    GetProfile<WebGLFrameDebugProfile>().OnPipelineMonitorRenderEnd();
}

void WebGLProfiles::CameraRenderBegin(host::Camera* camera) {
    GetProfile<WebGLFrameDebugProfile>().OnCameraRenderBegin(camera);
}

// One effect goes to three recorders, always in the same order: particle systems, skins, effects.
void WebGLProfiles::EffectEvent(RGUISRPEffect* effect, EffectChange change) {
    // Each recorder's step may not drop the others, so each is looked up afresh.
    switch (change) {
        case EffectChange::Enable:
            GetProfile<WebGLParticleSystemProfile>().OnEffectEnable(effect);
            GetProfile<WebGLSkinProfile>().OnEffectEnable(effect);
            GetProfile<WebGLEffectProfile>().OnEffectEnable(effect);
            break;
        case EffectChange::Disable:
            GetProfile<WebGLParticleSystemProfile>().OnEffectDisable(effect);
            GetProfile<WebGLSkinProfile>().OnEffectDisable(effect);
            GetProfile<WebGLEffectProfile>().OnEffectDisable(effect);
            break;
        case EffectChange::Destroy:
            GetProfile<WebGLParticleSystemProfile>().OnEffectDestroy(effect);
            GetProfile<WebGLSkinProfile>().OnEffectDestroy(effect);
            GetProfile<WebGLEffectProfile>().OnEffectDestroy(effect);
            break;
    }
}

// Only the skin recorder follows actors, so one lookup serves all three changes.
void WebGLProfiles::ActorEvent(RGUIActorRender* actorRender, EffectChange change) {
    WebGLSkinProfile& skins = GetProfile<WebGLSkinProfile>();
    switch (change) {
        case EffectChange::Enable: skins.OnActorRenderEnable(actorRender); break;
        case EffectChange::Disable: skins.OnActorRenderDisable(actorRender); break;
        case EffectChange::Destroy: skins.OnActorRenderDestroy(actorRender); break;
    }
}

void WebGLProfiles::OnSceneFocusTransformChange(host::Transform* centerPoint) {
    if (isOpen) GetProfile<WebGLVerifyProfiles>().SetSceneFocusTransform(centerPoint);
}

void WebGLProfiles::OnLoadSceneBegin(std::string_view sceneName) {
    if (!isOpen) return;
    // Marks the load in every recorder, for example as "OnLoadScene City", before the scene
    // recorder begins its own entry.
    OnOtherEvent(Format("OnLoadScene {0}", sceneName));
    GetProfile<WebGLSceneProfile>().OnLoadSceneBegin(sceneName);
}

void WebGLProfiles::OnLoadSceneEnd(std::string_view sceneName) {
    if (isOpen) GetProfile<WebGLSceneProfile>().OnLoadSceneEnd(sceneName);
}

void WebGLProfiles::OnEnterGameScene() {
    if (!isOpen) return;
    WebGLGenerateReports::OnEnterGameScene();
    ForEachProfile([](WebGLBaseProfile& profile) { profile.OnEnterGameScene(); });
}

// The name may be a view of a temporary, as in the two callers here that format it, so it's valid
// only during the call and a recorder that keeps it must copy it.
void WebGLProfiles::OnOtherEvent(std::string_view eventName) {
    if (!isOpen) return;
    ForEachProfile([&](WebGLBaseProfile& profile) { profile.AddEventName(eventName); });
}

void WebGLProfiles::OnRoleLevelUp(int level) {
    // `OnOtherEvent` makes the same test, but testing here saves formatting the text while
    // profiling is closed.
    if (!isOpen) return;
    OnOtherEvent(Format("OnRoleLevelUp {0}", level));
}

// A title of "T" and the suffix "_asset.csv" give "T_asset.csv".
std::string ProfileFileName(std::string_view suffix) {
    return WebGLProfiles::GetTitle() + std::string(suffix);
}

}  // namespace skiff
