#pragma once

#include <string>
#include <string_view>

#include "host/lua/state.h"

namespace skiff::test {

/// Runs Lua and gives its error message, or the empty text: `EXPECT_EQ(RunLua(state, "assert(x)"), "")`.
inline std::string RunLua(lua::State& state, std::string_view code) {
    const std::optional<lua::Failure> failure = state.DoString(code, "test");
    return failure ? failure->message : "";
}

/// What `tostring` makes of a Lua expression, or its error message.
inline std::string EvalLua(lua::State& state, std::string_view expression) {
    const std::string error = RunLua(state, "evaluated = tostring((" + std::string(expression) + "))");
    return error.empty() ? state.GetGlobal("evaluated").AsString() : error;
}

}  // namespace skiff::test
