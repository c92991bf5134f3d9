#include "app/lua/lua_log.h"

#include <lua.hpp>

#include "core/logs.h"
#include "host/lua/guarded.h"
#include "host/lua/state.h"

namespace skiff {
namespace {

constexpr int kMaxTableDepth = 4;

void PrintVariable(lua_State* L, int index, int depth, std::string& text);

void PrintTable(lua_State* L, int index, int depth, std::string& text) {
    luaL_checkstack(L, LUA_MINSTACK, nullptr);
    const char* separator = "";
    text += '{';
    for (lua_pushnil(L); lua_next(L, index); lua_pop(L, 1)) {
        text += std::exchange(separator, ", ");
        PrintVariable(L, lua_gettop(L) - 1, depth + 1, text);
        text += " = ";
        PrintVariable(L, lua_gettop(L), depth + 1, text);
    }
    text += '}';
}

void PrintVariable(lua_State* L, int index, int depth, std::string& text) {
    if (lua_isstring(L, index)) {
        // Reading a number as text changes it, which would derail a walk that has it as its key.
        lua_pushvalue(L, index);
        std::size_t length = 0;
        const char* characters = lua_tolstring(L, -1, &length);
        text.append(characters, length);
        lua_pop(L, 1);
    } else if (lua_isboolean(L, index)) {
        text += lua_toboolean(L, index) ? "true" : "false";
    } else if (lua_istable(L, index) && depth < kMaxTableDepth) {
        PrintTable(L, index, depth, text);
    } else if (lua_istable(L, index)) {
        text += "{...}";
    } else if (const void* address = lua_topointer(L, index)) {
        text += Format("{0}:0x{1:X}", luaL_typename(L, index), reinterpret_cast<uintptr_t>(address));
    } else {
        text += "nil";
    }
}

std::string FormatPrint(lua_State* L) {
    // One builder serves every line, so that a game logging every frame does not grow a new one each time. Nothing
    // here runs Lua, so no line starts while another is being built.
    thread_local std::string text;
    text.clear();
    text.reserve(256);
    for (int index = 1; index <= lua_gettop(L); ++index) {
        if (index > 1) text += "    ";
        PrintVariable(L, index, 0, text);
    }
    return text;
}

int PrintLog(lua_State* L) {
    WebGLLogs::Log(FormatPrint(L));
    return 0;
}

int PrintWarning(lua_State* L) {
    WebGLLogs::LogWarning(FormatPrint(L));
    return 0;
}

int PrintError(lua_State* L) {
    const std::string text = FormatPrint(L);
    WebGLLogs::LogLuaError(text, text, false);
    return 0;
}

}  // namespace

void LuaLog::OpenLibs(lua::State& luaState) {
    lua_State* const L = luaState.Raw();
    lua_register(L, "print_log", lua::Guarded<PrintLog>);
    lua_register(L, "print_warning", lua::Guarded<PrintWarning>);
    lua_register(L, "print_error", lua::Guarded<PrintError>);
    lua_register(L, "console_error", lua::Guarded<PrintError>);
    lua_register(L, "c_print", lua::Guarded<PrintLog>);
}

}  // namespace skiff
