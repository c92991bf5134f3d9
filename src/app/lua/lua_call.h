#pragma once

#include <optional>
#include <string>

namespace skiff {

namespace lua {
class State;
}

/// The engine's switches as scripts see them, and the engine's calls into scripts. The switches belong to their
/// subsystems, so they are only rows of the table in lua_call_lua.cpp.
class LuaCall {
public:
    /// Passes of the load block in each frame, with and without priority for the UI. A restart keeps them.
    static inline int updateLoopInHighPriority = 2;
    static inline int updateLoopInNormalPriority = 1;

    /// Looks up the scripts' dispatcher for load completions, and points the bridge's hooks at it.
    static void Initialize(lua::State& luaState);
    /// The hooks stay, and reach nothing until the next `Initialize`.
    static void OnGameStop();

    /// None if the scripts have no function for it.
    static std::optional<std::string> C2LuaGetSceneName(int sceneId);
};

}  // namespace skiff
