#pragma once

namespace skiff {

namespace lua {
class State;
}

/// The members of the host's classes that must go through the node tree, and a few that scripts need from the start.
class LuaReRegister {
public:
    /// When the state is made: builds the component tables, and binds what the first string pool may already use.
    static void Register(lua::State& state);
    /// After `LuaBinder::Bind`, whose members of the same name it replaces.
    static void Bind(lua::State& state);
};

}  // namespace skiff
