#pragma once

namespace skiff {

namespace lua {
class State;
}

/// The globals through which scripts write to the log: "print_log", "print_warning", "print_error", "console_error"
/// and "c_print".
class LuaLog {
public:
    static void OpenLibs(lua::State& luaState);
};

}  // namespace skiff
