/*
 * Finds the copy of a sprite in the gathered atlases. ReadDataInBuffer fills one table per alias,
 * and TryGetAliasName picks the atlases that fit the login step, the role level and the kind of
 * use, then returns the first copy found. TryCheckAliasAtlasWarm works the other way: given a
 * sprite just used, it logs an error if its bundle is not the one expected at this stage. They
 * share one file-wide state, which each read of the config clears except for the callback that
 * tells whether an atlas is loaded.
 */
#include "loading/alias_atlas.h"

#include "core/game_engine_state.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

using Atlas = WebGLAliasAtlas;
using LoginStep = GameEngineState::LoginStepAction;

// Bytes per sprite entry: the two ints that the inner loop of ReadDataInBuffer reads, the key's
// string id and the sprite name's.
constexpr int kSpritePairSize = 8;

struct AliasAtlasItem {
    std::string aliasName;
    std::string abName;
    /// "<source bundle>/<source sprite>" to the string id of the sprite's name in this atlas.
    StringMap<int> spriteDic;
    /// The other way round, for the gathering check.
    StringMap<std::string> checkWarmDic;
};

struct State {
    OrderedMap<std::string, AliasAtlasItem> aliasAtlasDic;
    /// Source bundle to source sprite to "<bundle>/<sprite>": each key is formatted once, on its first lookup.
    StringMap<StringMap<std::string>> atlasKeyDic;
    std::function<bool(std::string_view)> isAtlasLoaded;
} state;

bool IsLoaded(std::string_view abName) {
    // Until a callback is set, no atlas counts as loaded, and the early main UI candidates for
    // newbies do not apply.
    return state.isAtlasLoaded && state.isAtlasLoaded(abName);
}

// Joins the two names with a slash: "uis/a" and "b" give "uis/a/b". The search uses the views as
// they are, and strings are built only for a pair not seen before. The result points into
// atlasKeyDic, so it must not be kept across ReadDataInBuffer.
std::string_view GetKey(std::string_view abName, std::string_view assetName) {
    auto bundle = state.atlasKeyDic.find(abName);
    if (bundle == state.atlasKeyDic.end()) bundle = state.atlasKeyDic.try_emplace(std::string(abName)).first;
    StringMap<std::string>& keys = bundle->second;
    auto key = keys.find(assetName);
    if (key == keys.end()) key = keys.try_emplace(std::string(assetName), Format("{0}/{1}", abName, assetName)).first;
    return key->second;
}

std::optional<Atlas::Alias> Lookup(std::string_view aliasName, std::string_view abName, std::string_view assetName) {
    // The key is made before the atlas is looked up, so a sprite that is in no atlas still adds an
    // entry and counts in GetAtlasKeyCount.
    const std::string_view key = GetKey(abName, assetName);
    const AliasAtlasItem* atlas = state.aliasAtlasDic.Find(aliasName);
    if (!atlas) return std::nullopt;
    const auto sprite = atlas->spriteDic.find(key);
    if (sprite == atlas->spriteDic.end()) return std::nullopt;
    // The bundle name is a view into the stored item, which is why an Alias does not outlive the
    // next read.
    return Atlas::Alias{atlas->abName, StringPool::GetString(sprite->second, true)};
}

/// Empty if using a sprite of this bundle now is as it should be.
std::string DescribeMissedGathering(std::string_view abName, AliasAtlasType type) {
    constexpr std::string_view kCostsDrawCalls = "[WebGLAliasAtlas] 资源漏收集影响DC:  {0}";
    const LoginStep step = gameEngineState.loginStepAction;
    // This limit is lower than the newbie limit in TryGetAliasName: a role of level 3 is new here,
    // while one of level 4 goes on to the main UI checks.
    const bool isNewRole = gameEngineState.roleLevel <= Atlas::aliasAtlasName_Xinshou0_Level;

    if (step <= LoginStep::LoginStep_OpenLoginView && abName != Atlas::aliasAtlasAbName_Login)
        return Format(
            "[WebGLAliasAtlas] 必须收集处理，将影响启动速度！！原因: 在点击开始游戏前使用未收集的登陆资源, !! {0}",
            Atlas::aliasAtlasName_Login);
    if (abName == Atlas::aliasAtlasAbName_Xinshou0) return {};
    if (isNewRole) {
        // For a new role a sprite is reported only during this one login step. The scene loading
        // atlas is exempt.
        if (step != LoginStep::LoginStep_CloseLoginView || abName == Atlas::aName_SceneLoading) return {};
        return Format("[WebGLAliasAtlas] 在新手期使用了未收集的新手资源, 必须收集处理: {0}",
                      Atlas::aliasAtlasName_Xinshou0);
    }
    // The main UI complaints are reached only by roles above the new-role level.
    if (type == AliasAtlasType::MainUITask && abName != Atlas::aliasAtlasAbName_MainUITask)
        return Format(kCostsDrawCalls, Atlas::aliasAtlasName_MainUITask);
    if ((type == AliasAtlasType::MainUI && abName != Atlas::aliasAtlasAbName_MainUI) ||
        abName == Atlas::atlasABName_MainUI)
        return Format(kCostsDrawCalls, Atlas::aliasAtlasName_MainUI);
    return {};
}

}  // namespace

void WebGLAliasAtlas::SetIsAtlasLoadedAction(std::function<bool(std::string_view abName)> isAtlasLoaded) {
    state.isAtlasLoaded = std::move(isAtlasLoaded);
}

void WebGLAliasAtlas::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    state.aliasAtlasDic.clear();
    state.atlasKeyDic.clear();
    // The reverse tables serve only the check, so they stay empty when it is off at the time of
    // reading.
    const bool isChecking = IsNeedCheckAliasAtlasWarm();
    // Each item holds the alias id, the bundle id, a count and that many pairs. With a count of 2,
    // four ints follow it. The end is tested only between items.
    for (stream.position = offset; stream.position < offset + size;) {
        const std::string_view aliasName = StringPool::GetString(stream.ReadInt(), true);
        AliasAtlasItem item;
        item.aliasName = aliasName;
        item.abName = StringPool::GetString(stream.ReadInt(), true);
        const int count = stream.ReadCount(kSpritePairSize);
        for (int i = 0; i < count; ++i) {
            const std::string_view key = StringPool::GetString(stream.ReadInt(), true);
            const int spriteId = stream.ReadInt();
            // If a key repeats, the last sprite wins. The reverse table keeps the first source
            // instead, because emplace does not overwrite.
            item.spriteDic[std::string(key)] = spriteId;
            if (isChecking) item.checkWarmDic.emplace(StringPool::GetString(spriteId, true), key);
        }
        // Tested only after the whole item has been read, so the stream already stands at the next
        // one. The first item of that name is kept.
        if (state.aliasAtlasDic.contains(aliasName))
            Log::Error("[WebGLAliasAtlas] ReadDataInBuffer：BigBug, aliasName重复 {0}, {1}, {2} ", aliasName,
                       item.abName, count);
        else
            state.aliasAtlasDic.try_emplace(aliasName, std::move(item));
    }
}

std::optional<WebGLAliasAtlas::Alias> WebGLAliasAtlas::TryGetAliasName(std::string_view abName,
                                                                       std::string_view assetName,
                                                                       AliasAtlasType useAliasAtlasType) {
    if (abName.empty() || assetName.empty() || !SystemInfos::s_isAssetBundle) return std::nullopt;

    const LoginStep step = gameEngineState.loginStepAction;
    const bool isNewbie =
        step >= LoginStep::LoginStep_CloseLoginView && gameEngineState.roleLevel <= aliasAtlasName_Xinshou0_MaxLevel;
    const bool isTask = useAliasAtlasType == AliasAtlasType::MainUITask;
    // The main UI's own image bundle counts as main UI whatever type the caller passes.
    const bool isMainUI = useAliasAtlasType == AliasAtlasType::MainUI || abName == atlasABName_MainUI;

    // A newbie is spared the download of the main UI's atlases, but uses them once they are there.
    const std::pair<bool, std::string_view> candidates[] = {
        {step <= LoginStep::LoginStep_OpenLoginView, aliasAtlasName_Login},
        {isNewbie && isTask && IsLoaded(aliasAtlasAbName_MainUITask), aliasAtlasName_MainUITask},
        {isNewbie && isMainUI && IsLoaded(aliasAtlasAbName_MainUI), aliasAtlasName_MainUI},
        {isNewbie, aliasAtlasName_Xinshou0},
        {isTask, aliasAtlasName_MainUITask},
        {isMainUI, aliasAtlasName_MainUI},
        {abName.starts_with("uis/imagesv6/"), aliasAtlasName_Common},
        {abName.starts_with("uis/icons/item_"), aliasAtlasName_ItemIcon},
    };
    // The order of the candidates is their priority, and an atlas without the sprite passes the
    // search on. For a level 5 role after login and a MainUI sprite, Xinshou0 is tried before
    // MainUI as long as the main UI atlas is not loaded. Once it is loaded, MainUI comes first.
    for (const auto& [applies, aliasName] : candidates) {
        if (!applies) continue;
        if (const std::optional<Alias> alias = Lookup(aliasName, abName, assetName)) return alias;
    }
    return std::nullopt;
}

int WebGLAliasAtlas::GetAtlasKeyCount() {
    int count = 0;
    // Adds up the inner maps, since the outer one has only one entry per bundle.
    for (const auto& [abName, keys] : state.atlasKeyDic) count += static_cast<int>(keys.size());
    return count;
}

bool WebGLAliasAtlas::IsNeedCheckAliasAtlasWarm() {
    // True when running without asset bundles, or in debug mode.
    return !SystemInfos::s_isAssetBundle || SystemInfos::GetIsDebugMode();
}

void WebGLAliasAtlas::TryCheckAliasAtlasWarm(std::string_view abName, std::string_view spriteName,
                                             AliasAtlasType aliasAtlasType) {
    if (!IsNeedCheckAliasAtlasWarm()) return;
    const std::string message = DescribeMissedGathering(abName, aliasAtlasType);
    if (message.empty()) return;

    // Name the sprite as its author knows it.
    for (const auto& [aliasName, atlas] : state.aliasAtlasDic) {
        const auto source = atlas.checkWarmDic.find(spriteName);
        // Both the bundle and the sprite name must match, as different atlases may use the same
        // sprite name. Without a match the names are logged as they were passed in.
        if (atlas.abName != abName || source == atlas.checkWarmDic.end()) continue;
        const std::string_view key = source->second;
        // Splits at the last slash because bundle names contain slashes themselves:
        // "uis/icons/item_1/Sword" gives "uis/icons/item_1" and "Sword".
        const std::size_t slash = key.rfind('/');
        abName = key.substr(0, slash);
        spriteName = key.substr(slash + 1);
    }
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("{0} {1} {2}", message, abName, spriteName));
}

}  // namespace skiff
