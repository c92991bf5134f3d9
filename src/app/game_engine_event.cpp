/*
 * Turns the progress reports of the scripts into engine policy. Each event first stores what it
 * learns in `gameEngineState` and then notifies the loading, caching, profiling and warm-up code,
 * so that these find the new values there. A login goes from `OnReqRoleLogin`, which starts the
 * shader warm-up, to `OnEnterGameScene`, which stops it. `OnGameStop` returns the state and the
 * modes to their defaults for the next run.
 */
#include "app/game_engine_event.h"

#include <algorithm>

#include "app/lua/native_datas.h"
#include "assets/instance_pools.h"
#include "assets/pools/host_pools.h"
#include "assets/sprites/resource_asset_attach.h"
#include "core/logs.h"
#include "devtools/profiling/profiles.h"
#include "host/base/log.h"
#include "loading/cache/disk_cache.h"
#include "loading/cache/js_gc.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/login_log.h"
#include "net/base_client.h"
#include "object/object_engine.h"
#include "render/objects/materials/shader_warmup.h"
#include "ui/text/fonts/fonts.h"

namespace skiff {
namespace {

constexpr float kWarmupDelaySeconds = 0.3f;

// The three flags move together: off while the loading screen is open, on again when it closes or
// the game stops.
void SetIsUseBudgetLimits(bool isUse) {
    GameObjects::isUseBudgetLimit = isUse;
    WebGLAssetPools::isUseBudgetLimit = isUse;
    BaseNetClient::isUseProcessBudgetLimit = isUse;
}

}  // namespace

void WebGLGameEngineEvent::OnExcute(std::string_view action) {
    Log::Info("[WebGLGameEngineEvent] OnExcute : {0}", action);
    // Lua names a step exactly: a text with blanks around a name is no step.
    const auto& steps = GetEnumInfo<LoginStepAction>().GetEntries();
    const auto found = std::ranges::find(steps, action, &EnumInfo::Entry::name);
    // An unknown text becomes None, which leaves the recorded step as it was.
    const auto step = found != steps.end() ? static_cast<LoginStepAction>(found->value) : LoginStepAction::None;
    if (step != LoginStepAction::None) gameEngineState.loginStepAction = step;
    if (step == LoginStepAction::LoginStep_EnterGameScene) OnEnterGameScene();
}

void WebGLGameEngineEvent::OnEnterGameScene() {
    WebGLLogs::OnEnterGameScene();
    WebGLDiskCache::OnEnterGameScene();
    WebGLJSGC::OnEnterGameScene();
    WebGLLoadUtility::CalcBackgroundLoadingPriority();
    ShaderWarmup::StopWarmup();
    WebGLLoginLog::TryCompleteLoginLog();
    // The profilers take their measure of the login before the resident resources go.
    WebGLProfiles::OnEnterGameScene();
    // This is the level stored last, so scripts have to report the role before they enter the
    // scene.
    WebGLLuaNativeDatas::OnEnterGameScene(gameEngineState.roleLevel);
    RGUIFonts::OnEnterGameScene();
    RGUIResourceAssetAttach::TryReleaseResourceAssets();
}

void WebGLGameEngineEvent::OnOtherEvent(std::string_view eventName) {
    WebGLProfiles::OnOtherEvent(eventName);
}

// Only records the role; no loading policy is recalculated here.
void WebGLGameEngineEvent::OnSetNowRole(int level, int prof, int sex) {
    gameEngineState.roleLevel = level;
    gameEngineState.roleProf = prof;
    gameEngineState.roleSex = sex;
}

void WebGLGameEngineEvent::OnReqRoleLogin(int level, int prof, int sex) {
    OnSetNowRole(level, prof, sex);
    Log::Info("[WebGLGameEngineEvent], OnReqRoleLogin: level={0}, prof={1}, sex={2}", level, prof, sex);
    ShaderWarmup::StartWarmup(kWarmupDelaySeconds);
}

void WebGLGameEngineEvent::OnRoleLevelUp(int level) {
    // Stored first, because the two steal calls below are told of a change without being given the
    // level.
    gameEngineState.roleLevel = level;
    WebGLStealDownload::OnRoleLevelChange();
    WebGLStealLoad::OnRoleLevelChange();
    WebGLLoadUtility::CalcBackgroundLoadingPriority();
    WebGLProfiles::OnRoleLevelUp(level);
    WebGLLuaNativeDatas::OnRoleLevelChange(level);
}

void WebGLGameEngineEvent::OnOpenLoadingSceneView() {
    SetIsUseBudgetLimits(false);
}

void WebGLGameEngineEvent::OnCloseLoadingSceneView() {
    SetIsUseBudgetLimits(true);
    WebGLLuaNativeDatas::TryCompactionAllBuffer();
}

void WebGLGameEngineEvent::SetIsInFullScreenView(bool value) {
    // `std::exchange` stores the new value and yields the old one: true after false goes on, true
    // after true returns here.
    if (std::exchange(gameEngineState.isInFullScreenView, value) == value) return;
    // This mode also decides how many load passes `GameRoot::Update` makes in a frame.
    WebGLLoadUtility::SetIsUseUIHighPriority(value);
    WebGLLoadUtility::CalcBackgroundLoadingPriority();
    RGUIEngine::OnSetIsInFullScreenView(value);
}

void WebGLGameEngineEvent::LogStep(std::string_view step) {
    // The text is formatted only while the log is open.
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogStep(Format("[LuaLogStep] {0}", step));
}

void WebGLGameEngineEvent::OnGameStop() {
    // Resets each field, including the digits that `OnClickNoDeleteBtn` has gathered in
    // `debugPassword`.
    gameEngineState = {};
    // A restart from behind a loading screen or a full-screen view must not leave the next run in its mode.
    WebGLLoadUtility::SetIsUseUIHighPriority(false);
    SetIsUseBudgetLimits(true);
}

}  // namespace skiff
