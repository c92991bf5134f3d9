#pragma once

#include <array>

#include "host/base/text.h"
#include "host/lua/file_source.h"

namespace skiff {

namespace lua {
class State;
}

/// Answers Lua's file requests from the bundles that have loaded, from its construction until it is disposed.
/// Folders, extension and case do not count in a name, and a bundle serves each name once.
class LuaBundleLoader final : public lua::FileSource {
public:
    LuaBundleLoader();

    /// The state is not owned. It must be set before a bundle is added.
    void SetLuaState(lua::State* state) { luaState = state; }
    bool ReadLuaFileInBundle() const;

    /// Registers a bundle that `WebGLLuaNativeDatas` has loaded, and runs its string-pool module if it has one.
    void TryAddLuaBundle(std::string_view bundleName);
    std::optional<std::string_view> ReadFile(std::string_view fileName) override;

    /// The bundle that holds a normalised name. This uses the name up.
    std::string GetAbName(std::string_view luaName);
    static std::string GetLowerFileNameWithoutExtension(std::string_view fileName);
    void RequireLuaFile(std::string_view luaName);

    // The phases of the game. Bundles in memory need no preparing for any of them.
    void Update() {}
    void OnEnterGameScene() {}
    void OnUseGameLua() {}
    void OnStartRequireExtendedList() {}
    void OnExtendedListCreateSucc() {}
    void CheckAndCacheLoginLuaFile(std::string_view) {}
    void CheckAndCacheXinshouLuaFile(std::string_view) {}
    void CheckAndCacheGameLuaFile(std::string_view) {}

private:
    enum BundleKind { Login, GameCfg, Game, Misc, Xinshou, BundleCount };

    void TryBuildLuaNameSet(BundleKind kind);

    StringSet luabDic;
    lua::State* luaState = nullptr;
    /// For each bundle, the names not read yet.
    std::array<std::optional<StringSet>, BundleCount> luaNameSets;
    /// Whether scripts come from bundles at all, given that the build has them.
    bool isReadLuaInAssetBundle = true;
};

}  // namespace skiff
