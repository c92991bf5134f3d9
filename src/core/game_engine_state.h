#pragma once

#include <string>

#include "host/base/enum_names.h"

namespace skiff {

/// `GameEngineState`: what the scripts have told the engine of the login and the role. Loading, logging and caching
/// policies in every layer read it; scripts set it through `WebGLGameEngineEvent` (app/game_engine_event.h), whose stop
/// puts it back to these first values.
struct GameEngineState {
    SKIFF_MEMBER_ENUM(LoginStepAction, int, None, LoginStep_OpenLoginView, LoginStep_StartGame,
                      LoginStep_CloseLoginView, LoginStep_EnterGameScene);

    // -1 until the scripts report a role.
    int roleLevel = -1;
    int roleProf = -1;
    int roleSex = -1;
    /// A view hides the whole scene.
    bool isInFullScreenView = false;
    LoginStepAction loginStepAction = LoginStepAction::None;
    /// The digits entered on the hidden debug buttons.
    std::string debugPassword;
};

/// The running game's.
inline GameEngineState gameEngineState;

}  // namespace skiff
