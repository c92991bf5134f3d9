#pragma once

struct lua_State;

namespace skiff::lua {

/// Opens the global module `struct`, which packs values into byte strings and back, and leaves it
/// on the stack. The formats are listed in docs/scripting.md.
int OpenStruct(lua_State* L);

}  // namespace skiff::lua
