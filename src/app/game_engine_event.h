#pragma once

#include <string>
#include <string_view>

#include "host/base/enum_names.h"

namespace skiff {

/// Where the scripts tell the engine how far the login has come and who the role is. Loading, logging and caching
/// policies follow from it.
class WebGLGameEngineEvent {
public:
    SKIFF_MEMBER_ENUM(LoginStepAction, int, None, LoginStep_OpenLoginView, LoginStep_StartGame,
                      LoginStep_CloseLoginView, LoginStep_EnterGameScene);

    // -1 until the scripts report a role.
    static inline int roleLevel = -1;
    static inline int roleProf = -1;
    static inline int roleSex = -1;
    /// A view hides the whole scene.
    static inline bool isInFullScreenView = false;
    static inline LoginStepAction loginStepAction = LoginStepAction::None;
    /// The digits entered on the hidden debug buttons.
    static inline std::string debugPassword;

    /// `action` is the name of a login step; any other text is only logged.
    static void OnExcute(std::string_view action);
    /// Ends the login phase.
    static void OnEnterGameScene();

    static void OnSetNowRole(int level, int prof, int sex);
    static void OnReqRoleLogin(int level, int prof, int sex);
    static void OnRoleInfoAck(int level) { roleLevel = level; }
    static void OnRoleLevelUp(int level);

    static void OnRequireGameLuaBegin() {}
    static void OnRequireGameLuaEnd() {}
    /// Lifts the per-frame budgets, since nobody minds a long frame behind a loading screen.
    static void OnOpenLoadingSceneView();
    static void OnCloseLoadingSceneView();
    static void SetIsInFullScreenView(bool value);

    /// Only the profilers listen for these.
    static void OnOtherEvent(std::string_view /*eventName*/) {}
    static void LogStep(std::string_view step);
    static void OnClickNoDeleteBtn(int buttonId) { debugPassword += std::to_string(buttonId); }
    static void OnGameStop();
};

}  // namespace skiff
