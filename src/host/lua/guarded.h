#pragma once

#include <exception>
#include <lua.hpp>

namespace skiff::lua {
namespace detail {

struct Member;

/// Turns the exception being handled into a message, and pushes that.
void PushCurrentException(lua_State* L, const Member* member);

}  // namespace detail

/// A plain C function whose C++ exceptions become Lua errors. Members of a binding are guarded already.
template <lua_CFunction F>
int Guarded(lua_State* L) {
    try {
        return F(L);
    } catch (const std::exception&) {
        detail::PushCurrentException(L, nullptr);
    }
    return lua_error(L);
}

}  // namespace skiff::lua
