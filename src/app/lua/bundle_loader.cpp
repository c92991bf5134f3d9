/*
 * Finds the bundle that holds a Lua file and reads the file from it. Adding a bundle builds the
 * set of its file names, once they can be listed, and then runs its string pool module if it has
 * one. ReadFile reduces a path to a bare lower-case name, has GetAbName look it up in the sets,
 * and asks WebGLLuaNativeDatas for the bytes. The module is required through the Lua state, so
 * building a set can lead back into ReadFile.
 */
#include "app/lua/bundle_loader.h"

#include <algorithm>

#include "app/lua/confuse.h"
#include "app/lua/native_datas.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/lua/state.h"

namespace skiff {
namespace {

struct BundleRow {
    std::string_view name;
    std::string_view stringPoolModule;
};

/// In the order of `BundleKind`.
constexpr BundleRow kBundles[] = {
    {"lua/login_ab", "login_strpool"},     {"lua/gamecfg_ab"}, {"lua/game_ab"}, {"lua/misc_ab", "game_strpool"},
    {"lua/xinshou_ab", "xinshou_strpool"},
};

/// The whole first UTF-8 sequence, so that a name that starts with a letter beyond ASCII logs that letter.
std::string_view FirstCharacter(std::string_view text) {
    if (text.empty()) return text;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length: 0xE4 starts a sequence of three bytes. The next line cuts
    // that to what the text holds.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size());
    // A lead byte that its continuation bytes do not follow stands alone.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return text.substr(0, 1);
    return text.substr(0, length);
}

}  // namespace

LuaBundleLoader::LuaBundleLoader() {
    WebGLLuaConfuse::isReadLuaInAssetBundle = isReadLuaInAssetBundle;
}

bool LuaBundleLoader::ReadLuaFileInBundle() const {
    return SystemInfos::s_isAssetBundle && isReadLuaInAssetBundle;
}

void LuaBundleLoader::TryAddLuaBundle(std::string_view bundleName) {
    luabDic.emplace(bundleName);
    for (const BundleKind kind : {Login, GameCfg, Game, Misc, Xinshou}) TryBuildLuaNameSet(kind);
}

void LuaBundleLoader::TryBuildLuaNameSet(BundleKind kind) {
    const BundleRow& bundle = kBundles[kind];
    if (luaNameSets[kind] || !luabDic.contains(bundle.name)) return;
    const std::vector<std::string> names = WebGLLuaNativeDatas::GetAllAssetNames(bundle.name);
    // No set is stored for an empty list, so a later call tries again.
    if (names.empty()) return;
    // The set comes first, because the module's own file is found through it.
    luaNameSets[kind].emplace(names.begin(), names.end());
    if (!bundle.stringPoolModule.empty() && ReadLuaFileInBundle()) RequireLuaFile(bundle.stringPoolModule);
}

std::string LuaBundleLoader::GetAbName(std::string_view luaName) {
    constexpr BundleKind kSearchOrder[] = {Login, Xinshou, GameCfg, Game, Misc};
    for (const BundleKind kind : kSearchOrder) TryBuildLuaNameSet(kind);
    const std::string name(luaName);
    for (const BundleKind kind : kSearchOrder) {
        // A found name is taken out of its set, so each listing serves one request. The next
        // request goes on to a later bundle or to the fallback, which for "bagview" is "lua/b".
        if (luaNameSets[kind] && luaNameSets[kind]->erase(name)) return std::string(kBundles[kind].name);
    }
    return Format("lua/{0}", FirstCharacter(luaName));
}

std::optional<std::string_view> LuaBundleLoader::ReadFile(std::string_view fileName) {
    if (!ReadLuaFileInBundle() || luabDic.empty()) return FileSource::ReadFile(fileName);
    if (!luaNameSets[Login]) {
        Log::Error("[LuaBundleLoader] BigBug,  loginAB还没有初始完毕？不符合预期， {0}", fileName);
        return FileSource::ReadFile(fileName);
    }
    const std::string luaName = GetLowerFileNameWithoutExtension(fileName);
    const std::string abName = GetAbName(luaName);
    if (luabDic.contains(abName)) return WebGLLuaNativeDatas::LoadLuaBytes(abName, luaName, false);
    Log::Error("[LuaBundleLoader] ReadFile, 不存在luaAbItem {0} , {1}, {2}", fileName, abName, luaName);
    return std::nullopt;
}

// Without a slash, npos + 1 is 0 and nothing is removed; without a dot the whole name stays.
// "Game/UI/BagView.lua" gives "bagview", so files of the same name in different folders share one
// key.
std::string LuaBundleLoader::GetLowerFileNameWithoutExtension(std::string_view fileName) {
    fileName.remove_prefix(fileName.rfind('/') + 1);
    return ToLower(fileName.substr(0, fileName.rfind('.')));
}

void LuaBundleLoader::RequireLuaFile(std::string_view luaName) {
    if (const auto failure = luaState->DoString(Format("require(\"{0}\")", luaName), luaName))
        luaState->Report(*failure);
}

}  // namespace skiff
