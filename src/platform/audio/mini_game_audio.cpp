/*
 * Runs the clip model that the five full mini-game adapters share, with their differences read
 * from a table at compile time. A play resolves the path to its quality variant, takes an idle
 * item of that path or queues a fresh one for creation, and enters it in the list of playing
 * items. Each update first drops items that ended or ran far past their length, then tears down
 * idle items whose time is up and keeps their empty objects for reuse. State is static per host,
 * so adapters never see each other's clips, and sounds need initialization before they play.
 */
#include "platform/audio/mini_game_audio.h"

#include <algorithm>
#include <stdexcept>

#include "assets/audio_datas.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "loading/string_pool.h"
#include "platform/platform_device.h"

namespace skiff {

// Must stay above the registration below: statics of one source file are initialized in order of
// definition, and the registration reads this one at startup.
const host::AssetType WebGLWXAudioSetting::kAssetType{"wxaudiosetting", host::ReadFields<WebGLWXAudioSetting>};

namespace {

// Scripts load the table by its class and hand it to `SetAudioSetting`.
[[maybe_unused]] const bool kSettingTypeRegistered =
    (host::RegisterAssetType(WebGLWXAudioSetting::kAssetType, typeid(WebGLWXAudioSetting)), true);

/// How a low-quality path is chosen: only when its text is not empty, or whenever its id is above 0.
enum class QualityRule { NonEmptyText, AnyId, OwnTable };
/// How the mixed volume is bounded: cut at 1 only on the Windows Weixin client; always 0 to 1; never above.
enum class VolumeRule { CapOnWindowsWx, Clamp, NoUpperLimit };

/// What sets the five full adapters apart. Everything else is the model's.
struct MiniGameVariant {
    // An empty message switches the error log in `Destroy` off at compile time.
    std::string_view teardownMessage;
    // Only `NonEmptyText` adds a check of its own; the other two rules both follow
    // `hasLowQualityId`.
    QualityRule quality;
    VolumeRule volume;
    /// Kwai and MGC look the record up before reusing an idle item, and log a missing one.
    bool checksRecordFirst;
    /// Kwai reads its own tables, filled by `SetAudioSetting`.
    bool usesOwnTables;
    /// MGC counts clips but not their bytes, and warns silently.
    bool countsSize;
};

// The order must match the values of `MiniGameHost`, because `kVariant` uses the enum value as the
// index. A row out of place would silently give a host another's rules.
constexpr MiniGameVariant kMiniGameVariants[] = {
    // Weixin
    {"[WebGLWxAudio] 音频数量异常，小于0，可能微信又出Bug！{0}", QualityRule::NonEmptyText, VolumeRule::CapOnWindowsWx,
     false, false, true},
    // JD
    {"[WebGLJDAudio] 音频数量异常，小于0，可能微信又出Bug！{0}", QualityRule::AnyId, VolumeRule::CapOnWindowsWx, false,
     false, true},
    // BiliGame
    {"[WebGLBiliGameAudio] 音频数量异常，小于0，可能微信又出Bug！{0}", QualityRule::AnyId, VolumeRule::Clamp, false,
     false, true},
    // Kwai
    {"[WebGLKwaiAudio] 音频数量异常，小于0，可能微信又出Bug！{0}", QualityRule::OwnTable, VolumeRule::Clamp, true, true,
     true},
    // MGC
    {{}, QualityRule::AnyId, VolumeRule::NoUpperLimit, true, false, false},
};

template <MiniGameHost Host>
constexpr const MiniGameVariant& kVariant = kMiniGameVariants[static_cast<int>(Host)];

constexpr std::string_view kMissingRecord = "[TryCreateClipItem] Error! 找不到音频配置 {0}";

/// The little that the adapters read of a clip's record, from whichever table holds it.
struct ClipRecord {
    int size = 0;
    float length = 0;
    std::string_view lowQualityPath;
    bool hasLowQualityId = false;
    // Empty when the clip's mixer group has no entry; the volume of the kind is then used without
    // an offset.
    std::optional<float> mixerVolume;
};

// Brings both table formats into one shape, so that the rest of the model need not know which one
// a host reads. No record gives nullopt, while a missing mixer only leaves the offset empty.
template <MiniGameHost Host>
std::optional<ClipRecord> FindRecord(std::string_view path) {
    if constexpr (kVariant<Host>.usesOwnTables) {
        auto& state = MiniGameAudio<Host>::GetState();
        const WebGLWXAudioSetting::AudioCliptem* record = state.audioSettingDic.Find(path);
        if (!record) return std::nullopt;
        const WebGLWXAudioSetting::Mixer* mixer = state.audioMixerDic.Find(record->mixerGroup);
        // These tables hold the low-quality path as text, not as an id, so a text that is not
        // empty counts as having one.
        return ClipRecord{record->size, record->length, record->lowQualityPath, !record->lowQualityPath.empty(),
                          mixer ? std::optional(mixer->volume) : std::nullopt};
    } else {
        const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(path);
        if (!record) return std::nullopt;
        return ClipRecord{record->size, record->length,
                          record->lowQualityPathStrId > 0 ? StringPool::GetString(record->lowQualityPathStrId) : "",
                          record->lowQualityPathStrId > 0, AudioDatas::TryGetMixerVolume(record->mixerGroupStrId)};
    }
}

float Now() {
    return SRPTime::GetFrameTime();
}

}  // namespace

template <MiniGameHost Host>
typename MiniGameAudio<Host>::State& MiniGameAudio<Host>::GetState() {
    static State state;
    return state;
}

// Changes only the flags. The callers take the item off `playingList` themselves.
template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::Stop() {
    isPlaying = false;
    isEnded = true;
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::Play() {
    // An item that is already playing keeps its `playTime`, so a repeated call does not push its
    // timeout back.
    if (isPlaying) return;
    isEnded = false;
    isPlaying = true;
    playTime = Now();
}

// Marks an item that outlived its expected length; `TryUpdateAudioClipEnd` then takes it off the
// list.
template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::OnPlayEndTimeOut() {
    isPlayEndTimeOut = true;
    isEnded = true;
    isPlaying = false;
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::SetVolume(float value) {
    if (volume != value) volume = value;
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::SetLoop(bool value) {
    if (loop != value) loop = value;
}

// Takes the item out of the totals and blanks it, so that `TryCreateClipItem` can use the same
// object for another path.
template <MiniGameHost Host>
void MiniGameAudio<Host>::ClipItem::Destroy() {
    State& state = GetState();
    --state.totalAudioClipCount;
    if constexpr (kVariant<Host>.countsSize) state.totalAudioClipSize -= audioClipSize;
    // Lowering the threshold with each report keeps the log from repeating on every teardown: the
    // next one comes only when the count has reached the lowered threshold.
    if (state.minWarmingTotalAudioClipCount >= state.totalAudioClipCount) {
        state.minWarmingTotalAudioClipCount -= kWarningStep;
        if constexpr (!kVariant<Host>.teardownMessage.empty()) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format(kVariant<Host>.teardownMessage, state.totalAudioClipCount));
        }
    }
    isBgm = loop = isEnded = isPlaying = isPlayed = isPlayEndTimeOut = hasReqDownload = false;
    path.clear();
    playEndCallback = nullptr;
    unloadTime = 0;
    playTime = 0;
    length = 0;
    volume = 1;
}

// Until this runs, and again after `OnGameStop`, `PlayAudioClip` returns null.
template <MiniGameHost Host>
void MiniGameAudio<Host>::Initialize() {
    GetState().isInitialized = true;
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::Update() {
    TryUpdateAudioClipEnd();
    TryUpdateUnloadClip();
}

// For a base of 0.8 and a mixer offset of 0.5 the sum is 1.3. `Clamp` gives 1, `NoUpperLimit`
// gives 1.3, and `CapOnWindowsWx` gives 1 on that client and 1.3 elsewhere.
template <MiniGameHost Host>
float MiniGameAudio<Host>::GetMixVolume(std::string_view path, bool isBgm) {
    const State& state = GetState();
    float volume = isBgm ? state.bgmVoulme : state.audioClipVolume;
    if (const std::optional<ClipRecord> record = FindRecord<Host>(path); record && record->mixerVolume) {
        volume += *record->mixerVolume;
        if (volume < 0) return 0;
    }
    switch (kVariant<Host>.volume) {
        case VolumeRule::CapOnWindowsWx: return volume > 1 && WebGLDevice::IsWindowsWx() ? 1 : volume;
        case VolumeRule::Clamp: return std::clamp(volume, 0.0f, 1.0f);
        case VolumeRule::NoUpperLimit: return std::max(volume, 0.0f);
    }
    return volume;
}

// A missing record gives 0, which `TryUpdateAudioClipEnd` takes as "no timeout".
template <MiniGameHost Host>
float MiniGameAudio<Host>::GetAudioLength(std::string_view path) {
    const std::optional<ClipRecord> record = FindRecord<Host>(path);
    return record ? record->length : 0;
}

// Falls back to the path itself when there is no record or no low-quality variant, so callers can
// pass the result on without a check.
template <MiniGameHost Host>
std::string MiniGameAudio<Host>::GetAudioQualityPath(std::string_view path) {
    const std::optional<ClipRecord> record = FindRecord<Host>(path);
    if (!record || !record->hasLowQualityId) return std::string(path);
    if (kVariant<Host>.quality == QualityRule::NonEmptyText && record->lowQualityPath.empty()) return std::string(path);
    return std::string(record->lowQualityPath);
}

// Takes an item from one of two pools: `audioClipPool` holds idle items by path, ready to play
// again, and `clipItemPool` holds blank ones for any path. The caller enters the result in
// `playingList`.
template <MiniGameHost Host>
typename MiniGameAudio<Host>::Item MiniGameAudio<Host>::TryCreateClipItem(std::string_view path, bool isBgm,
                                                                          bool isLoop, float length) {
    State& state = GetState();
    // The path is already the quality path, so the low-quality variant needs a record of its own;
    // size and mixer offset come from that one.
    const std::optional<ClipRecord> record = FindRecord<Host>(path);
    // With this check a missing record wins over an idle item. The other hosts may still reuse an
    // idle item and fail only further down.
    if (kVariant<Host>.checksRecordFirst && !record) {
        Log::Error(kMissingRecord, path);
        return nullptr;
    }
    if (std::vector<Item>* idle = state.audioClipPool.Find(path); idle && !idle->empty()) {
        Item item = std::move(idle->back());
        idle->pop_back();
        item->isBgm = isBgm;
        item->SetLoop(isLoop);
        // Worked out again because `SetVolume` reaches only playing items, and the volume may have
        // changed while this one was idle.
        item->SetVolume(GetMixVolume(item->path, isBgm));
        item->Play();
        return item;
    }
    // Past this point the record exists, which the read of its size below relies on.
    if (!record) return nullptr;
    Item item;
    if (state.clipItemPool.empty()) {
        item = MakeRef<ClipItem>();
    } else {
        item = std::move(state.clipItemPool.back());
        state.clipItemPool.pop_back();
    }
    item->path = path;
    item->loop = isLoop;
    item->isBgm = isBgm;
    item->volume = GetMixVolume(path, isBgm);
    item->length = length;
    if constexpr (kVariant<Host>.countsSize) item->audioClipSize = record->size;
    // Unlike a reused item, a new one is only queued here and `Play` is not called on it, so its
    // clock does not start yet.
    state.waitCreateClipQueue.push_back(item);
    return item;
}

template <MiniGameHost Host>
typename MiniGameAudio<Host>::Item MiniGameAudio<Host>::PlayAudioClip(std::string_view path, bool isLoop,
                                                                      Callback playEndCallback,
                                                                      Callback playStartCallback) {
    State& state = GetState();
    // A sound asked for while the volume is 0 or less is dropped for good, whereas music in that
    // case is remembered by `PlayBgm`.
    if (!state.isInitialized || state.audioClipVolume <= 0) return nullptr;
    // The length is that of the requested path, taken before the change to the quality path.
    const float length = GetAudioLength(path);
    Item item = TryCreateClipItem(GetAudioQualityPath(path), false, isLoop, length);
    if (!item) return nullptr;
    // Set on reused items too, so that callbacks of an earlier play do not stay attached.
    item->playEndCallback = std::move(playEndCallback);
    item->playStartCallback = std::move(playStartCallback);
    state.playingList.push_back(item);
    return item;
}

template <MiniGameHost Host>
typename MiniGameAudio<Host>::Item MiniGameAudio<Host>::PlayAudioClipInId(int pathId, bool isLoop,
                                                                          Callback playEndCallback,
                                                                          Callback playStartCallback) {
    return PlayAudioClip(StringPool::GetString(pathId), isLoop, std::move(playEndCallback),
                         std::move(playStartCallback));
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::PlayBgm(std::string_view path) {
    State& state = GetState();
    // Stopping first keeps a single piece of music in the list, and it happens even when the new
    // one is muted.
    StopBgm();
    std::string quality = GetAudioQualityPath(path);
    if (state.bgmVoulme <= 0) {
        // `SetVolume` starts this path once the music volume is above 0. Another muted call
        // replaces it, so only the latest request survives.
        state.muteBgmPath = std::move(quality);
        return;
    }
    state.muteBgmPath.clear();
    // Both looping and the length of 0 exempt music from the timeout.
    if (Item item = TryCreateClipItem(quality, true, true, 0)) state.playingList.push_back(std::move(item));
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::PlayBgmInId(int pathId) {
    PlayBgm(StringPool::GetString(pathId));
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::StopBgm() {
    std::vector<Item>& list = GetState().playingList;
    // Going from the back keeps the indices still to visit valid after an erase.
    for (size_t i = list.size(); i-- > 0;) {
        if (!list[i]->isBgm) continue;
        // The reference moved out here keeps the item alive for `Stop` after its slot is gone.
        const Item item = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        item->Stop();
    }
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::StopAudioClip(const IAudioHandler* handle) {
    if (!handle) return;
    std::vector<Item>& list = GetState().playingList;
    for (size_t i = list.size(); i-- > 0;) {
        // Items are matched by address. A handle that has already left the list matches nothing,
        // so a late stop has no effect.
        if (list[i].Get() != handle) continue;
        // Comes before the erase, which may release the last reference.
        list[i]->Stop();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::SetVolume(float volume, bool isBgm) {
    State& state = GetState();
    (isBgm ? state.bgmVoulme : state.audioClipVolume) = volume;
    for (size_t i = state.playingList.size(); i-- > 0;) {
        ClipItem& item = *state.playingList[i];
        // Mixed anew for each item, since every path can have its own mixer offset; items of the
        // other kind keep their volume.
        if (item.isBgm == isBgm) item.SetVolume(GetMixVolume(item.path, isBgm));
    }
    // `PlayBgm` clears `muteBgmPath`, so it gets a copy and not a view of the string it empties.
    if (!state.muteBgmPath.empty() && state.bgmVoulme > 0) PlayBgm(std::string(state.muteBgmPath));
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::SetTimeoutEndTimeLengthRatio(float value) {
    GetState().timeOutEndTimeLengthRatio = value;
}

// Replaces both tables. A path that appears twice throws midway: the records before it stay
// entered, and the mixers are still the previous ones.
template <MiniGameHost Host>
void MiniGameAudio<Host>::SetAudioSetting(const WebGLWXAudioSetting& setting) {
    State& state = GetState();
    state.audioSettingDic.clear();
    for (const WebGLWXAudioSetting::AudioCliptem& record : setting.audioList) {
        if (!state.audioSettingDic.try_emplace(record.path, record).second) {
            throw std::runtime_error(
                Format("[WebGLKwaiAudio] SetAudioSetting: the path {0} is there twice", record.path));
        }
    }
    state.audioMixerDic.clear();
    for (const WebGLWXAudioSetting::Mixer& mixer : setting.mixerList) {
        if (!state.audioMixerDic.try_emplace(mixer.name, mixer).second) {
            throw std::runtime_error(
                Format("[WebGLKwaiAudio] SetAudioSetting: the mixer {0} is there twice", mixer.name));
        }
    }
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::TryUpdateAudioClipEnd() {
    State& state = GetState();
    std::vector<Item>& list = state.playingList;
    const float now = Now();
    for (size_t i = list.size(); i-- > 0;) {
        ClipItem& item = *list[i];
        // A looping item marked as ended stays in the list; others leave it here.
        if (item.isEnded) {
            if (!item.loop) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (item.loop || item.length <= 0 || item.playTime <= 0) continue;
        const float elapsed = now - item.playTime;
        // Both limits must be passed. A length of 4 with a ratio of 1.5 times out after 6 seconds,
        // or after `kLeastTimeout` if that is longer.
        if (elapsed < item.length * state.timeOutEndTimeLengthRatio || elapsed < kLeastTimeout) continue;
        // `item` refers into the list, so its path and flags are dealt with before the erase.
        state.playEndTimeOutPathSet.insert(item.path);
        item.OnPlayEndTimeOut();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

template <MiniGameHost Host>
void MiniGameAudio<Host>::TryUpdateUnloadClip() {
    State& state = GetState();
    if (state.audioClipPool.empty()) return;
    // Whole seconds: at 12.9 this is 12, so an item due at 13 waits until the clock reaches 13.
    const int now = static_cast<int>(Now());
    for (auto entry = state.audioClipPool.begin(); entry != state.audioClipPool.end(); ++entry) {
        std::vector<Item>& idle = entry->second;
        for (size_t i = idle.size(); i-- > 0;) {
            if (idle[i]->unloadTime > now) continue;
            Item item = std::move(idle[i]);
            idle.erase(idle.begin() + static_cast<std::ptrdiff_t>(i));
            item->Destroy();
            // The blanked object goes back to the pool that `TryCreateClipItem` draws from.
            state.clipItemPool.push_back(std::move(item));
        }
        if (idle.empty()) {
            // Erasing the entry ends the walk, as the iterator is no longer valid. At most one
            // path is emptied per call, and the rest wait for the next update.
            state.audioClipPool.erase(entry);
            return;
        }
    }
}

// Ends the run but keeps the volumes, the muted music's path, the timeout ratio and the blank
// items in `clipItemPool` for the next one.
template <MiniGameHost Host>
void MiniGameAudio<Host>::OnGameStop() {
    State& state = GetState();
    state.isInitialized = false;
    state.maxWarmingTotalAudioClipCount = kDefaultMaxWarming;
    state.minWarmingTotalAudioClipCount = kDefaultMinWarming;
    for (const Item& item : state.playingList) {
        item->Stop();
        item->Destroy();
    }
    state.playingList.clear();
    for (auto& [path, idle] : state.audioClipPool) {
        for (const Item& item : idle) item->Destroy();
    }
    state.audioClipPool.clear();
    state.waitCreateClipQueue.clear();
    // Zeroed after the loops, because each `Destroy` above still subtracts from these totals.
    state.totalAudioClipCount = 0;
    state.totalAudioClipSize = 0;
    state.playEndTimeOutPathSet.clear();
    state.logList.clear();
    state.nextWriteLogTime = 0;
    // After a stop this host finds no record until `SetAudioSetting` is called again.
    if constexpr (kVariant<Host>.usesOwnTables) {
        state.audioSettingDic.clear();
        state.audioMixerDic.clear();
    }
}

// The member bodies are visible only in this source file, so each host that others use needs its
// instantiation here or linking fails.
template class MiniGameAudio<MiniGameHost::Weixin>;
template class MiniGameAudio<MiniGameHost::JD>;
template class MiniGameAudio<MiniGameHost::BiliGame>;
template class MiniGameAudio<MiniGameHost::Kwai>;
template class MiniGameAudio<MiniGameHost::Mgc>;

}  // namespace skiff
