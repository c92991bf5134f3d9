#pragma once

#include <string>
#include <string_view>

#include "core/game_engine_state.h"

namespace skiff {

/// `WebGLGameEngineEvent`: where the scripts tell the engine how far the login has come and who the role is. It keeps
/// what they say in `gameEngineState` (core/game_engine_state.h), which every layer reads, and tells the loading,
/// logging and caching policies that follow from it.
class WebGLGameEngineEvent {
public:
    using LoginStepAction = GameEngineState::LoginStepAction;

    /// `action` is the name of a login step; any other text is only logged.
    static void OnExcute(std::string_view action);
    /// Ends the login phase.
    static void OnEnterGameScene();

    static void OnSetNowRole(int level, int prof, int sex);
    static void OnReqRoleLogin(int level, int prof, int sex);
    static void OnRoleInfoAck(int level) { gameEngineState.roleLevel = level; }
    static void OnRoleLevelUp(int level);

    static void OnRequireGameLuaBegin() {}
    static void OnRequireGameLuaEnd() {}
    /// Lifts the per-frame budgets, since nobody minds a long frame behind a loading screen.
    static void OnOpenLoadingSceneView();
    static void OnCloseLoadingSceneView();
    static void SetIsInFullScreenView(bool value);

    /// Only the profilers listen for these.
    static void OnOtherEvent(std::string_view eventName);
    static void LogStep(std::string_view step);
    static void OnClickNoDeleteBtn(int buttonId) { gameEngineState.debugPassword += std::to_string(buttonId); }
    static void OnGameStop();
};

}  // namespace skiff
