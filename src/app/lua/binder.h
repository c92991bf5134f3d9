#pragma once

namespace skiff {

namespace lua {
class State;
}

/// The register of everything that scripts can reach.
class LuaBinder {
public:
    /// Once per state, after the rename table is read and before the entry script.
    static void Bind(lua::State& state);
};

}  // namespace skiff
