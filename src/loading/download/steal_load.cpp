/*
 * Preloads listed assets before they are needed, in two stages. `StartSteal` only raises a flag;
 * `Update` then waits for the role's profession and sex, requests the switched-on newbie sets in
 * bulk and starts the level list. After that, each `Update` checks on a pending UI prefab, passes
 * over unwanted entries and begins at most one load, and `CompleteEntry` opens the way to the next
 * after a short pause. All progress sits in the file-wide `state`; the switches are kept apart
 * from it.
 */
#include "loading/download/steal_load.h"

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "loading/download/level_list.h"
#include "loading/download/steal_download.h"
#include "loading/manifest.h"
#include "loading/preload.h"
#include "loading/string_pool.h"
#include "object/com_core.h"

namespace skiff {
namespace {

using AssetType = WebGLStealLoad::AssetType;
const GameEngineState& game = gameEngineState;

// The bytes that `ReadEntry` consumes: two ints and four 16-bit values, 2 * 4 + 4 * 2 = 16. The
// two must change together.
constexpr int kEntrySize = 16;
/// Up to this role level the player is a newbie, who may still change profession and sex.
constexpr int kXinshou0Level = 3;
constexpr int kRoleSetKeepAlive = 120;
constexpr float kPauseBetweenLoads = 0.03f;

struct LoadAssetItem {
    std::string_view GetAbName() const { return StringPool::GetString(abNameStrId, true); }
    std::string_view GetAssetName() const { return StringPool::GetString(assetNameStrId, true); }

    int abNameStrId = 0;
    int assetNameStrId = 0;
    int level = 0;
    AssetType assetType{};
    /// Negative for everyone.
    int prof = 0;
    // As with `prof`, a negative value fits everyone.
    int sex = 0;
};

using LoadState = LevelList<LoadAssetItem>::LoadState;

/// Entries for every role that a newbie is given all at once.
struct NewbieSet {
    std::string_view bundlePrefix;
    int maxLevel;
    int keepAliveTime;
    bool isIncludeAttachAssets;
};

constexpr NewbieSet kMonsterSet{"actors/monster", 1, 60, false};
constexpr NewbieSet kUISet{"uis/", 3, 300, true};

/// These survive `Clear`.
struct Switches {
    bool useStealLoadProfSexXinshou0 = false;
    bool useStealLoadMonsterXinshou0 = false;
    bool useStealLoadUIXinshou0 = false;
    bool isUseRBatchDraw = false;
} switches;

struct State {
    LevelList<LoadAssetItem> list;
    bool isWaitingForRole = false;
    // Frame time that must be passed before the next load; 0 means no pause.
    float nextLoadTime = 0;
    /// The entry whose UI level-of-detail data is loading.
    std::optional<LoadAssetItem> loadingUILodPrefab;
} state;

LoadAssetItem ReadEntry(MemStream& stream) {
    // Braces evaluate their items from left to right, which keeps the reads in stream order.
    // Arguments in parentheses would not promise that.
    return {stream.ReadInt(),         stream.ReadInt(),   stream.ReadShort(),
            stream.Read<AssetType>(), stream.ReadShort(), stream.ReadShort()};
}

// Gives nothing for a type that cannot be preloaded now. The answer for GPU-skin clips follows the
// switch at the time of the call, so it can change between calls.
std::optional<PreloadType> TryGetType(const LoadAssetItem& entry) {
    switch (entry.assetType) {
        case AssetType::Texture: return PreloadType::Texture;
        case AssetType::Mesh: return PreloadType::Mesh;
        case AssetType::GameObject: return PreloadType::GameObject;
        case AssetType::AnimClip:
            return RGUICore::isUseRAnimator ? PreloadType::RAnimationClip : PreloadType::AnimationClip;
        case AssetType::SpriteAtlas: return PreloadType::SpriteAtlas;
        case AssetType::GPUSkinAnimationClip:
            return switches.isUseRBatchDraw ? std::optional(PreloadType::GPUSkinAnimationClip) : std::nullopt;
        default: return std::nullopt;
    }
}

// Without a preload type nothing is requested and `complete` is never called. An entry of the list
// must therefore pass `IsWanted` first, or the list would stay in its loading state.
void Preload(const LoadAssetItem& entry, std::function<void()> complete, LoadPriority priority, int keepAliveTime,
             bool isIncludeAttachAssets) {
    if (const auto type = TryGetType(entry))
        WebGLPreLoad::LoadAsset(entry.GetAbName(), entry.GetAssetName(), *type, std::move(complete), priority,
                                keepAliveTime, isIncludeAttachAssets);
}

// Demands an exact match, so entries for everyone, with negative values, are left out. The list's
// index does not move; the ordinary walk meets these entries again.
void LoadRoleSet() {
    for (const LoadAssetItem& entry : state.list.GetEntries())
        if (entry.level <= game.roleLevel && entry.prof == game.roleProf && entry.sex == game.roleSex)
            Preload(entry, nullptr, LoadPriority::High, kRoleSetKeepAlive, true);
}

void LoadNewbieSet(const NewbieSet& set) {
    for (const LoadAssetItem& entry : state.list.GetEntries()) {
        // Both must be negative: an entry for any profession but one sex is left out.
        if (entry.prof >= 0 || entry.sex >= 0) continue;
        // Stopping here relies on entries being sorted by rising level.
        if (entry.level > set.maxLevel) return;
        if (entry.GetAbName().starts_with(set.bundlePrefix))
            Preload(entry, nullptr, LoadPriority::Steal, set.keepAliveTime, set.isIncludeAttachAssets);
    }
}

void StartOnceRoleIsKnown() {
    // Negative values mean that the role is not known yet; the flag stays up and the next `Update`
    // asks again.
    if (!state.isWaitingForRole || game.roleProf < 0 || game.roleSex < 0) return;
    state.isWaitingForRole = false;
    if (game.roleLevel <= kXinshou0Level) {
        if (switches.useStealLoadProfSexXinshou0) LoadRoleSet();
        if (switches.useStealLoadMonsterXinshou0) LoadNewbieSet(kMonsterSet);
        if (switches.useStealLoadUIXinshou0) LoadNewbieSet(kUISet);
    }
    // On iOS web the newbie sets above are still requested, but the one-by-one list is not
    // started.
    if (!SystemInfos::s_isIosWeb) state.list.Start(game.roleLevel);
}

bool IsWanted(const LoadAssetItem& entry) {
    const bool isForAnotherRole =
        (entry.prof >= 0 && entry.prof != game.roleProf) || (entry.sex >= 0 && entry.sex != game.roleSex);
    // Up to level 3 another role's entries still count. For a role of profession 1, an entry of
    // profession 2 is wanted at level 3 and passed over at level 4.
    if ((isForAnotherRole && game.roleLevel > kXinshou0Level) || !TryGetType(entry)) return false;
    // Templates of UI data files have no manifest entry.
    return entry.assetType == AssetType::GameObject || WebGLAssetBundleManifest::TryGetInfo(entry.GetAbName());
}

void CompleteEntry() {
    // Reached from the preload callback or from the poll in `UpdateStealLoad`. The reset keeps
    // that poll from completing the same prefab twice.
    state.loadingUILodPrefab.reset();
    state.nextLoadTime = SRPTime::GetFrameTime() + kPauseBetweenLoads;
    state.list.CompleteEntry();
}

void LoadEntry(const LoadAssetItem entry) {
    // Index and state move before the request, so a completion that arrives during `Preload` is
    // not overwritten.
    ++state.list.index;
    state.list.loadState = LoadState::Loading;
    const bool isPrefab = entry.assetType == AssetType::GameObject;
    IPreloadPools* pools = WebGLPreLoad::GetPools();
    // This path takes no callback; the stored entry is what `UpdateStealLoad` polls to learn of
    // the end.
    if (isPrefab && pools && pools->TryLoadPrefabLod(entry.GetAbName(), entry.GetAssetName()))
        state.loadingUILodPrefab = entry;
    else
        Preload(entry, CompleteEntry, LoadPriority::Steal, GetStealHoldTime(),
                isPrefab && entry.GetAbName().starts_with("cg/"));
}

void UpdateStealLoad() {
    IPreloadPools* pools = WebGLPreLoad::GetPools();
    // Checked before the pause, so a prefab finished at 10.00 holds back the next load until after
    // 10.03.
    if (const auto& prefab = state.loadingUILodPrefab;
        prefab && pools && pools->IsPrefabLodLoadComplete(prefab->GetAbName(), prefab->GetAssetName()))
        CompleteEntry();
    if (state.nextLoadTime > 0 && SRPTime::GetFrameTime() <= state.nextLoadTime) return;

    while (state.list.Peek() && !IsWanted(*state.list.Peek())) ++state.list.index;
    const LoadAssetItem* entry = state.list.Peek();
    // An entry whose bundle still awaits its download is not skipped: the index stays, and the
    // list waits here until a later `Update` finds it fetched.
    if (entry && !WebGLStealDownload::IsInWaitStealDownload(entry->abNameStrId)) LoadEntry(*entry);
}

}  // namespace

void WebGLStealLoad::ReadDataInBuffer(MemStream& stream, int offset, int, int settingId) {
    state.list.Read(stream, offset, settingId, kEntrySize, ReadEntry);
}

void WebGLStealLoad::SetUseSttingId(int settingId) {
    state.list.Select(settingId);
}
void WebGLStealLoad::SetIsUseProfSexXinshou0Load(bool isUse) {
    switches.useStealLoadProfSexXinshou0 = isUse;
}
void WebGLStealLoad::SetIsUseMonsterXinshou0Load(bool isUse) {
    switches.useStealLoadMonsterXinshou0 = isUse;
}
void WebGLStealLoad::SetIsUseUIXinshou0Load(bool isUse) {
    switches.useStealLoadUIXinshou0 = isUse;
}
void WebGLStealLoad::SetIsUseRBatchDraw(bool isUse) {
    switches.isUseRBatchDraw = isUse;
}

void WebGLStealLoad::StartSteal() {
    if (SystemInfos::s_isAssetBundle) state.isWaitingForRole = true;
}

void WebGLStealLoad::OnRoleLevelChange() {
    // Before the start nothing needs extending, as `Start` is given the level of that moment.
    if (state.list.IsUnderWay()) state.list.ExtendReach();
}

void WebGLStealLoad::Update() {
    // Comes first so that the list can start and begin its first load within one call.
    StartOnceRoleIsKnown();
    UpdateStealLoad();
}

void WebGLStealLoad::Clear() {
    state = {};
}

WebGLStealLoad::Progress WebGLStealLoad::GetProgress() {
    return {state.list.index, state.list.targetIndex};
}

}  // namespace skiff
