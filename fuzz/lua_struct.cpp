// The scripts' `struct` module. The input's first byte is the length of a format, which follows it; the rest is the
// data. The data is unpacked with the format, what came out is packed again, and the format's size is asked for.

#include <sanitizer/lsan_interface.h>

#include <lua.hpp>

#include "fuzz/harness.h"
#include "host/lua/state.h"

namespace {

/// Calls struct.NAME with what is on the stack above `base`, and leaves its results there. False on a Lua error,
/// which leaves nothing.
bool Call(lua_State* L, const char* name, int base) {
    lua_getglobal(L, "struct");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_insert(L, base + 1);
    if (lua_pcall(L, lua_gettop(L) - base - 1, LUA_MULTRET, 0) == 0) return true;
    lua_settop(L, base);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    static lua::State& state = []() -> lua::State& {
        // LuaJIT keeps some of its blocks where LeakSanitizer does not look until the state is closed, at exit.
        const __lsan::ScopedDisabler opening;
        static lua::State opened;
        opened.OpenExtensions();
        return opened;
    }();
    if (size == 0) return 0;
    const size_t formatLength = std::min<size_t>(data[0], size - 1);
    const auto* format = reinterpret_cast<const char*>(data + 1);
    const auto* bytes = format + formatLength;
    lua_State* L = state.Raw();
    const int base = lua_gettop(L);

    lua_pushlstring(L, format, formatLength);
    lua_pushlstring(L, bytes, size - 1 - formatLength);
    if (Call(L, "unpack", base)) {
        // Drop the position after the last value, and pack the values where the format and the data were.
        lua_pop(L, 1);
        lua_pushlstring(L, format, formatLength);
        lua_insert(L, base + 1);
        Call(L, "pack", base);
    }
    lua_settop(L, base);
    lua_pushlstring(L, format, formatLength);
    Call(L, "size", base);
    lua_settop(L, base);
    return 0;
}
