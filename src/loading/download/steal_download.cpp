/*
 * Fetches a level-sorted list of bundles and scenes in the background, ahead of the role's level.
 * Lists are read and one is selected before the start, which finds the first entry for the current
 * level. Each update hands at most one entry to a loader, whose callback frees the walk for the
 * next; a level change extends how far it may go.
 */
#include "loading/download/steal_download.h"

#include <unordered_set>

#include "core/game_engine_state.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "loading/download/download_queue.h"
#include "loading/download/level_list.h"
#include "loading/manifest.h"
#include "loading/string_pool.h"
#include "scene/index/scene_datas.h"

namespace skiff {
namespace {

using ABType = WebGLStealDownload::ABType;

// Must match what ReadEntry consumes: the list reader multiplies it by a count to skip the full
// list.
constexpr int kEntrySize = 9;
/// Lists name a scene by the path of its data file; the scene data knows it by what follows.
constexpr std::string_view kScenePath = "scenes/map/";

struct LoadAbItem {
    int nameStrId = 0;
    ABType type{};
    int level = 0;
};

using LoadState = LevelList<LoadAbItem>::LoadState;

struct State {
    LevelList<LoadAbItem> list;
    std::unordered_set<int> waitDownloadAbNameStrIdSet;
    int64_t stealDownloadSize = 0;
} state;

// Braces evaluate left to right, so the reads follow the order of the fields in the stream.
LoadAbItem ReadEntry(MemStream& stream) {
    return {stream.ReadInt(), stream.Read<ABType>(), stream.ReadInt()};
}

// A failure completes the entry too, so that one bundle cannot stall the walk.
void OnDownloaded(const std::string& name, bool isSucc) {
    if (isSucc) state.stealDownloadSize += WebGLAssetBundleManifest::TryGetABSize(name);
    state.list.CompleteEntry();
}

std::string SceneNameOf(std::string_view path) {
    std::string name(path);
    // One pass from left to right: what the removal joins together is not taken out again.
    for (std::size_t at = 0; (at = name.find(kScenePath, at)) != std::string::npos;) name.erase(at, kScenePath.size());
    return name;
}

void ReportMissingList() {
    Log::Error("偷偷下载settingId:{0}找不到，请重新收集！！！", state.list.GetSettingId());
}

}  // namespace

void WebGLStealDownload::ReadDataInBuffer(MemStream& stream, int offset, int, int settingId) {
    state.list.Read(stream, offset, settingId, kEntrySize, ReadEntry);
}

void WebGLStealDownload::SetUseSttingId(int settingId) {
    state.list.Select(settingId);
}

void WebGLStealDownload::StartStealXinshou() {
    if (state.list.loadState != LoadState::None || !SystemInfos::s_isAssetBundle) return;
    // A game need not have the first list, but a script that picks another means it to be there.
    if (state.list.GetEntries().empty() && state.list.GetSettingId() != 0) ReportMissingList();
    if (!state.list.Start(gameEngineState.roleLevel)) return;
    // Entries beyond the present reach count as waiting too; those before the starting index do
    // not.
    for (const LoadAbItem& entry : std::span(state.list.GetEntries()).subspan(state.list.index))
        state.waitDownloadAbNameStrIdSet.insert(entry.nameStrId);
}

void WebGLStealDownload::OnRoleLevelChange() {
    if (!state.list.IsUnderWay()) return;
    if (state.list.GetEntries().empty()) ReportMissingList();
    state.list.ExtendReach();
}

void WebGLStealDownload::Update() {
    const LoadAbItem* entry = state.list.Peek();
    if (!entry) return;
    // Index and state change before the loader is called, since it may call back before it returns
    // and CompleteEntry reads both. After the last entry that callback frees the list, so `entry`
    // must not be used once the call is made.
    ++state.list.index;
    state.list.loadState = LoadState::Loading;
    state.waitDownloadAbNameStrIdSet.erase(entry->nameStrId);

    const std::string_view name = StringPool::GetString(entry->nameStrId, true);
    switch (entry->type) {
        case ABType::AssetBundle:
        case ABType::NativeDataBundle: WebGLLoadUtility::StealDownload(name, OnDownloaded, GetStealHoldTime()); return;
        case ABType::RScene: return RSceneDatas::StealDownload(SceneNameOf(name), OnDownloaded);
    }
    Log::Error("[WebGLStealDownload] 偷偷加载失败，找不到对应的类型: {0}, {1}", name, entry->type);
    state.list.loadState = LoadState::Loaded;
}

void WebGLStealDownload::Clear() {
    state = {};
}

// An entry leaves the set when its download starts, so one in progress no longer counts.
bool WebGLStealDownload::IsInWaitStealDownload(int abNameStrId) {
    return state.list.IsUnderWay() && state.waitDownloadAbNameStrIdSet.contains(abNameStrId);
}

WebGLStealDownload::Progress WebGLStealDownload::GetProgress() {
    return {state.list.index, state.list.targetIndex, state.stealDownloadSize};
}

}  // namespace skiff
