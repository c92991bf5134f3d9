/*
 * Plays music and sounds from clips that load in the background, with one shared state behind the
 * static methods. A play takes a scene source, pooled or new, and a reference on its path's load
 * item, then joins the playing list whether or not the clip has arrived. `Update` does the rest:
 * it finishes and starts downloads, releases ended plays, hands loaded clips to the plays waiting
 * for them and unloads idle clips. A release gives back the source and the reference, then runs
 * the end callback. `Update` does nothing before `Initialize`, and `OnGameStop` drops plays,
 * downloads and clips together.
 */
#include "platform/audio/web_audio.h"

#include <algorithm>
#include <deque>
#include <regex>

#include "assets/audio_datas.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/files_utility.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/audio/audio_clip.h"
#include "host/audio/audio_source.h"
#include "host/base/files.h"
#include "host/base/log.h"
#include "host/http/audio_clip_handler.h"
#include "host/http/request.h"
#include "host/prefs/folders.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/cache/load_cache.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"
#include "platform/audio/audio_records.h"
#include "platform/platform_device.h"

namespace skiff {

// Complete only in this source file, which is why the item holds it by raw pointer and has its
// destructor defined here.
struct AudioSourceItem::Slot {
    Ref<host::GameObject> object;
    Ref<host::AudioSource> source;
};

struct WebGLWebAudio::Download {
    Ref<AudioClipLoadItem> item;
    Ref<host::HttpRequest> request;
    Ref<host::AudioClipDownloadHandler> handler;
    // Empty when the path would fall outside the cache folder; the clip is then neither read from
    // nor written to the disk.
    std::string localPath;
    bool loadFromFile = false;
};

namespace {

using Handle = WebGLWebAudio::Handle;
using Slot = AudioSourceItem::Slot;

struct State {
    // Clips loaded now and the sum of their record sizes in bytes; unloading lowers both.
    int totalAudioClipCount = 0;
    int totalAudioClipSize = 0;
    // Raised together with the two totals above, also for a clip read from the local copy, but not
    // lowered by an unload.
    int totalDownloadAudioClipCount = 0;
    int totalDownloadAudioClipSize = 0;
    std::vector<std::unique_ptr<Slot>> audioSourcePool;
    // An entry leaves the map when its clip is unloaded or its last attempt has failed; the next
    // play of that path then starts with a new item.
    OrderedMap<std::string, Ref<AudioClipLoadItem>> audioClipItemDic;
    std::vector<Handle> logicPlayingList;
    // Load items waiting for a free download slot. A failed attempt joins again at the back.
    std::deque<Ref<AudioClipLoadItem>> waitDownloadAudioClipQueue;
    float bgmVoulme = 1;
    float audioClipVolume = 1;
    // Music asked for while the music volume was 0 or less; `SetVolume` starts it once that volume
    // is above 0.
    std::string muteBgmPath;
    Ref<host::GameObject> webGLAudioRoot;
    std::string audioRootUrl;
    // Goes up and down with the entries of `downloads` and limits how many new ones start.
    int downloadingCount = 0;
    std::string cacheRootPath;
    bool isInitialized = false;

    std::vector<WebGLWebAudio::Download> downloads;
    /// Scratch of the upkeep, kept so that a warm frame allocates nothing.
    std::vector<Handle> finished;
    std::vector<Handle> waiting;
};

State& GetState() {
    static State state = [] {
        State made;
        made.audioSourcePool.reserve(WebGLWebAudio::kMaxPooledSources + 1);
        // No more than this many downloads run at once, so adding one never reallocates the
        // vector.
        made.downloads.reserve(WebGLWebAudio::kMaxDownloadingCount);
        return made;
    }();
    return state;
}

const std::string& CacheRootPath() {
    State& state = GetState();
    if (state.cacheRootPath.empty()) state.cacheRootPath = host::Folders::GetPersistent() + "/Assets";
    return state.cacheRootPath;
}

// Drops the fraction, so 12.9 becomes 12; release stamps and unload delays are compared in these
// whole seconds.
int NowSeconds() {
    return static_cast<int>(SRPTime::GetFrameTime());
}

}  // namespace

// Frees a slot the item still holds, as when a play is dropped without a release. After a release
// the pointer is null and the delete does nothing.
AudioSourceItem::~AudioSourceItem() {
    delete slot;
}

void AudioSourceItem::Reset() {
    playEndCallback = nullptr;
    isError = false;
}

// Null once the play has been released, which is what turns a late stop or volume change into a
// no-op.
host::AudioSource* AudioSourceItem::GetSource() const {
    return slot ? slot->source.Get() : nullptr;
}

void AudioSourceItem::SetVolume(float value) {
    if (value == volume) return;
    // Remembered even without a source, so the comparison above skips repeated calls to the host.
    volume = value;
    if (host::AudioSource* source = GetSource()) source->SetVolume(value);
}

// Does nothing while the clip is still loading; `UpdatePlayingList` calls it again once the clip
// has been set. A start time other than 0 keeps a running play from starting over.
void AudioSourceItem::TryPlayClip() {
    host::AudioSource* source = GetSource();
    if (!source || !source->GetClip() || beginRealPlayTime != 0) return;
    source->Play();
    beginRealPlayTime = SRPTime::GetFrameTime();
}

void AudioSourceItem::TryStopClip() {
    host::AudioSource* source = GetSource();
    if (!source || !source->GetClip() || beginRealPlayTime <= 0) return;
    source->Stop();
    beginRealPlayTime = 0;
}

// The source must have had more than one second since its start before its silence counts as an
// end. A 0.3 second sound started at 10.0 is therefore found ended only after 11.0, and a play
// still waiting for its clip, with start time 0, never ends here.
bool AudioSourceItem::IsPlayEnd() const {
    const host::AudioSource* source = GetSource();
    return beginRealPlayTime > 0 && SRPTime::GetFrameTime() - beginRealPlayTime > 1 && source && !source->IsPlaying();
}

void WebGLWebAudio::Initialize() {
    GetState().isInitialized = true;
}

bool WebGLWebAudio::IsInitialized() {
    return GetState().isInitialized;
}

// Downloads go first so that a clip finished in this call can start playing in the same call.
// Unloading goes last, after the waiting plays have seen a failed load.
void WebGLWebAudio::Update() {
    if (!GetState().isInitialized) return;
    UpdateDownloadAudioClip();
    UpdatePlayingList();
    UpdateUnloadAudioClip();
}

// Built on first use and kept until `OnGameStop`, so a change of the update URL in between is not
// picked up.
const std::string& WebGLWebAudio::GetAudioRootUrl() {
    State& state = GetState();
    if (state.audioRootUrl.empty()) state.audioRootUrl = AudioRootUrl(WebGLUpdateUrl::GetUpdateUrl(), true);
    return state.audioRootUrl;
}

float WebGLWebAudio::GetMixVolume(std::string_view path, bool isBgm) {
    const State& state = GetState();
    return MixVolume(isBgm ? state.bgmVoulme : state.audioClipVolume, path, WebGLDevice::IsWindowsWx());
}

// Each check on the record comes before a source is taken, so a refused path leaves the pool and
// the load items untouched. The returned item may still have no clip.
Handle WebGLWebAudio::TryGetOrCreateAudioSourceItem(std::string_view path, bool isBgm, bool isLoop) {
    State& state = GetState();
    const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(path);
    if (!record) {
        Log::Warning("[WebGLWebAudio] TryGetOrCreateAudioSourceItem Error! 找不到音频配置 {0}", path);
        return nullptr;
    }
    const std::string_view extension = StringPool::GetString(record->extStrId);
    if (extension != ".wav" && extension != ".mp3") {
        Log::Error("[WebGLWebAudio] TryGetOrCreateAudioSourceItem Error! 只支持wav和mp3格式，否则ios内存爆炸 {0} {1}",
                   path, extension);
        return nullptr;
    }
    // Nothing is downloaded for a length that no file has, or that no download may reach.
    if (record->size < 0 || record->size > host::BufferDownloadHandler::kMaxSize) {
        Log::Error("[WebGLWebAudio] TryGetOrCreateAudioSourceItem Error! {0} has the length {1}", path, record->size);
        return nullptr;
    }
    std::unique_ptr<Slot> slot;
    if (state.audioSourcePool.empty()) {
        slot = std::make_unique<Slot>();
        slot->object = Ref(host::GameObject::Create("AudioSource", TryCreateAudioRoot()->GetTransform()));
        slot->source = Ref(slot->object->AddComponent<host::AudioSource>());
        slot->source->SetPlayOnAwake(false);
    } else {
        // Taken from the back, so the source released last is reused first.
        slot = std::move(state.audioSourcePool.back());
        state.audioSourcePool.pop_back();
        // Released sources were switched off before they went into the pool.
        slot->object->SetActive(true);
    }
    slot->source->SetLoop(isLoop);

    auto item = MakeRef<AudioSourceItem>();
    // Ownership passes to the item here; from now on its destructor or `ReleaseAudioSourceItem`
    // must deal with the slot.
    item->slot = slot.release();
    item->path = path;
    item->isBgm = isBgm;
    // The mixer offset waits for the next volume change.
    item->volume = isBgm ? state.bgmVoulme : state.audioClipVolume;
    item->GetSource()->SetVolume(item->volume);
    item->beginRealPlayTime = 0;
    // Sets null while the clip is loading. `UpdatePlayingList` recognises a waiting play by
    // exactly that empty clip.
    item->GetSource()->SetClip(GetOrLoadAudioClip(*item).Get());
    return item;
}

// Reuses the cached root while it is alive, then one found in the scene, and creates one only when
// both are lacking.
host::GameObject* WebGLWebAudio::TryCreateAudioRoot() {
    State& state = GetState();
    if (state.webGLAudioRoot && !state.webGLAudioRoot->IsDestroyed()) return state.webGLAudioRoot.Get();
    host::GameObject* root = host::GameObject::Find("GameRoot/WebGLAudio");
    if (!root) {
        host::GameObject* gameRoot = host::GameObject::Find("GameRoot");
        root = host::GameObject::Create("WebGLAudio", gameRoot ? gameRoot->GetTransform() : nullptr);
        root->MakePersistent();
    }
    state.webGLAudioRoot = Ref(root);
    return root;
}

// Takes one reference for the play and returns the clip, or null if it is not loaded. The first
// play of a path creates its load item and queues the download; later plays share both.
Ref<host::AudioClip> WebGLWebAudio::GetOrLoadAudioClip(AudioSourceItem& item) {
    State& state = GetState();
    Ref<AudioClipLoadItem>& loadItem = state.audioClipItemDic.try_emplace(item.path).first->second;
    if (!loadItem) {
        loadItem = MakeRef<AudioClipLoadItem>();
        loadItem->path = item.path;
        const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(item.path);
        loadItem->isUnloadNow = record && record->isUnloadNow;
    }
    if (loadItem->loadState == DownLoadState::WaitDownload) {
        // Set already when queued, not when the request is sent, so a second play of the same path
        // does not queue it twice.
        loadItem->loadState = DownLoadState::Downloading;
        state.waitDownloadAudioClipQueue.push_back(loadItem);
    }
    ++loadItem->refCount;
    // Cancels a pending unload: a stamp of 0 makes the upkeep pass over the clip.
    loadItem->lastReleaseTimeStamp = 0;
    item.loadItem = loadItem;
    return loadItem->audioClip;
}

void WebGLWebAudio::ReleaseAudioClip(AudioSourceItem& item) {
    // Emptying the item's reference first makes a second release harmless, since the count is
    // lowered only once per play.
    const Ref<AudioClipLoadItem> loadItem = std::exchange(item.loadItem, nullptr);
    if (!loadItem) return;
    if (--loadItem->refCount < 0) {
        Log::Error("[WebGLWebAudio] ReleaseAudioClip BigBug!!!!, 引用计数小于0,  {0}  {1}", loadItem->path,
                   loadItem->refCount);
    } else if (loadItem->refCount == 0) {
        // Starts the unload delay. With two plays of one path, the first release leaves the count
        // at 1 and sets no stamp; the second sets it.
        loadItem->lastReleaseTimeStamp = NowSeconds();
    }
}

// Takes the handle by value, so the item outlives its removal from the list and stays valid during
// the callback. Callers must take it off the playing list first.
void WebGLWebAudio::ReleaseAudioSourceItem(Handle item) {
    State& state = GetState();
    std::unique_ptr<Slot> slot(std::exchange(item->slot, nullptr));
    // The source lets go of the clip before the reference is given back, so a pooled source never
    // keeps a clip that may be unloaded.
    if (slot && slot->source) slot->source->SetClip(nullptr);
    ReleaseAudioClip(*item);
    if (slot) {
        // A full pool or a dead scene object ends the slot here; otherwise it is switched off and
        // kept for the next play.
        if (std::ssize(state.audioSourcePool) >= kMaxPooledSources || !slot->object || slot->object->IsDestroyed()) {
            if (slot->object) slot->object->Destroy();
        } else {
            slot->object->SetActive(false);
            state.audioSourcePool.push_back(std::move(slot));
        }
    }
    // The callback may play, stop or release anything, so it comes last and holds nothing of the lists.
    if (auto callback = std::exchange(item->playEndCallback, nullptr)) {
        // An exception is logged and goes no further, so the other plays of the same batch are
        // still released.
        try {
            callback();
        } catch (const std::exception& error) {
            Log::Exception(error);
        }
    }
}

// Returns null, and drops the callback uncalled, when not initialized, when the sound volume is 0
// or less, or when the path is refused. Otherwise the callback runs when the play ends, is stopped
// or fails to load.
Handle WebGLWebAudio::PlayAudioClip(std::string_view path, bool isLoop, Callback playEndCallback) {
    State& state = GetState();
    if (!state.isInitialized || state.audioClipVolume <= 0) return nullptr;
    Handle item = TryGetOrCreateAudioSourceItem(path, false, isLoop);
    if (!item) return nullptr;
    // Set before the play joins the list, so any release that finds it there also finds the
    // callback.
    item->playEndCallback = std::move(playEndCallback);
    item->TryPlayClip();
    state.logicPlayingList.push_back(item);
    return item;
}

Handle WebGLWebAudio::PlayAudioClipInId(int pathId, bool isLoop, Callback playEndCallback) {
    return PlayAudioClip(StringPool::GetString(pathId), isLoop, std::move(playEndCallback));
}

// Only one piece of music plays at a time, so the current one is stopped even if the new one is
// only remembered or is refused.
void WebGLWebAudio::PlayBgm(std::string_view path) {
    State& state = GetState();
    StopBgm();
    if (state.bgmVoulme <= 0) {
        state.muteBgmPath = path;
        return;
    }
    state.muteBgmPath.clear();
    if (Handle item = TryGetOrCreateAudioSourceItem(path, true, true)) {
        item->TryPlayClip();
        state.logicPlayingList.push_back(std::move(item));
    }
}

void WebGLWebAudio::PlayBgmInId(int pathId) {
    PlayBgm(StringPool::GetString(pathId));
}

// Stops one play and moves its handle from the playing list to `removed`; the caller releases it
// afterwards. The erase shifts later entries down, so callers in a loop walk from the back:
// removing index 2 leaves 0 and 1 where they were.
void WebGLWebAudio::StopAndRemove(std::vector<Handle>& removed, size_t index) {
    std::vector<Handle>& list = GetState().logicPlayingList;
    list[index]->TryStopClip();
    removed.push_back(std::move(list[index]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

void WebGLWebAudio::StopBgm() {
    State& state = GetState();
    // Collected first and released after the loop, because a release can run a callback that
    // changes the playing list.
    std::vector<Handle> removed;
    for (size_t i = state.logicPlayingList.size(); i-- > 0;) {
        if (state.logicPlayingList[i]->isBgm) StopAndRemove(removed, i);
    }
    for (Handle& item : removed) ReleaseAudioSourceItem(std::move(item));
}

void WebGLWebAudio::StopAudioClip(const IAudioHandler* handle) {
    if (!handle) return;
    std::vector<Handle>& list = GetState().logicPlayingList;
    for (size_t i = list.size(); i-- > 0;) {
        // Compares addresses only, so a handle that is not in the list is never used as anything
        // but a pointer.
        if (list[i].Get() != handle) continue;
        std::vector<Handle> removed;
        StopAndRemove(removed, i);
        ReleaseAudioSourceItem(std::move(removed.front()));
        return;
    }
}

void WebGLWebAudio::SetVolume(float volume, bool isBgm) {
    State& state = GetState();
    (isBgm ? state.bgmVoulme : state.audioClipVolume) = volume;
    // Affects only plays of the chosen kind. They keep playing at volume 0, and here the mixed
    // volume of each path replaces the plain one set at creation.
    for (size_t i = state.logicPlayingList.size(); i-- > 0;) {
        AudioSourceItem& item = *state.logicPlayingList[i];
        if (item.isBgm == isBgm) item.SetVolume(GetMixVolume(item.path, isBgm));
    }
    // Passes a copy, because `PlayBgm` clears `muteBgmPath` while it still needs the path.
    if (!state.muteBgmPath.empty() && state.bgmVoulme > 0) PlayBgm(std::string(state.muteBgmPath));
}

void WebGLWebAudio::UpdateDownloadAudioClip() {
    State& state = GetState();
    // Finished downloads first, so that their slots are free for the queue. They are taken in the order they were
    // started, so that failed attempts go back to the queue in that order too.
    std::erase_if(state.downloads, [&](Download& download) {
        if (!FinishDownload(download)) return false;
        --state.downloadingCount;
        return true;
    });
    // Failed attempts requeued just above can start again in this same call if a slot is free.
    while (!state.waitDownloadAudioClipQueue.empty() && state.downloadingCount < kMaxDownloadingCount) {
        Ref<AudioClipLoadItem> item = std::move(state.waitDownloadAudioClipQueue.front());
        state.waitDownloadAudioClipQueue.pop_front();
        StartDownload(item);
    }
}

// Sends one request, either for the local copy or for the server's file, and books it in
// `downloads`. `FinishDownload` picks up the result in a later update.
void WebGLWebAudio::StartDownload(const Ref<AudioClipLoadItem>& item) {
    State& state = GetState();
    const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(item->path);
    if (!record) return;
    const std::string_view extension = StringPool::GetString(record->extStrId);
    // A record with path a/b, md5 string x and extension .wav gives a/b_x.wav, used both below the
    // root URL and below the cache folder. A changed md5 string therefore names a different file,
    // and the old copy is not matched.
    const std::string relative = Format("{0}_{1}{2}", record->path, StringPool::GetString(record->md5StrId), extension);
    const std::string url = GetAudioRootUrl() + "/" + relative;
    Download download{.item = item};
    const std::string localPath = CacheRootPath() + "/" + relative;
    if (host::IsInsideFolder(CacheRootPath(), localPath)) {
        download.localPath = localPath;
    } else {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[WebGLWebAudio] 音频路径超出缓存目录，不写本地: {0}", relative),
                            "WebGLWebAudioCachePath");
    }
    // Only the length is compared here, and a missing file never matches. A copy of the right
    // length that fails to decode is removed in `FinishDownload`.
    download.loadFromFile =
        !download.localPath.empty() && host::GetFileSize(download.localPath) == std::optional<int64_t>(record->size);
    if (!download.loadFromFile)
        WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadStart(record->path, 0, LoadPriority::Normal);
    download.handler =
        MakeRef<host::AudioClipDownloadHandler>(extension == ".wav" ? host::AudioType::Wav : host::AudioType::Unknown);
    download.request = host::HttpRequest::Get(
        download.loadFromFile ? WebGLLoadCache::PathToLocalUrl(download.localPath) : url, download.handler);
    // Only our own copy is read from the disk; a URL that the server gave never is.
    if (download.loadFromFile) download.request->AllowLocalFiles();
    download.request->SetTimeout(kDownloadTimeoutSeconds);
    download.request->Send();
    state.downloads.push_back(std::move(download));
    ++state.downloadingCount;
}

// Returns false while the request runs or the samples decode, and true once the slot can be freed,
// whether the clip loaded or the attempt failed.
bool WebGLWebAudio::FinishDownload(Download& download) {
    State& state = GetState();
    if (!download.request->IsDone()) return false;
    const Ref<host::AudioClip>& clip = download.handler->GetAudioClip();
    // A clip counts as in flight until its samples are decoded.
    if (download.request->IsSuccess() && clip && clip->GetLoadState() == host::AudioDataLoadState::Loading)
        return false;
    AudioClipLoadItem& item = *download.item;
    const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(item.path);
    const ByteSpan data = download.handler->GetData();
    if (download.request->IsSuccess() && !download.loadFromFile) {
        WebGLProfiles::GetProfile<WebGLDownloadProfile>().OnDownloadComplete(record ? record->path : item.path,
                                                                             static_cast<int>(data.size()), false);
    }
    // The byte count must equal the record's size, so a response cut short counts as a failed
    // attempt even if it decoded.
    const bool isWhole = record && std::ssize(data) == record->size;
    if (download.request->IsSuccess() && clip && clip->GetLoadState() == host::AudioDataLoadState::Loaded && isWhole) {
        if (clip->GetChannels() > 1) {
            Log::Error("[WebGLWebAudio] 音频请改成单通道资源 {0},  {1}, 以减小下载大小和内存", item.path,
                       clip->GetChannels());
        }
        item.audioClip = clip;
        item.loadState = DownLoadState::DownLoadSucc;
        // Written only after the clip has loaded and its length matched, so a bad response does
        // not become the local copy.
        if (!download.loadFromFile && !download.localPath.empty())
            TryCacheAudioToFile(download.localPath, data, record->size);
        ++state.totalAudioClipCount;
        ++state.totalDownloadAudioClipCount;
        // Adds the size from the record, not the decoded size; the unload subtracts the record's
        // size again.
        state.totalAudioClipSize += record->size;
        state.totalDownloadAudioClipSize += record->size;
    } else {
        if (clip) clip->Destroy();
        // A copy that cannot be read is no copy: the next attempt downloads.
        if (download.loadFromFile) {
            Log::Warning("[WebGLWebAudio] 本地音频读取失败，重新下载 {0}: {1}", download.localPath,
                         download.request->IsSuccess() ? clip ? clip->GetError() : "" : download.request->GetError());
            host::RemoveFile(download.localPath);
        }
        FailAttempt(item);
    }
    download.request->Destroy();
    return true;
}

// With a limit of 9, failures 1 to 8 queue the item again and the ninth marks it failed, so there
// are nine attempts in all.
void WebGLWebAudio::FailAttempt(AudioClipLoadItem& item) {
    if (++item.retryCount < kMaxRetryCount) {
        GetState().waitDownloadAudioClipQueue.push_back(Ref(&item));
    } else {
        item.loadState = DownLoadState::DownloadFail;
    }
}

void WebGLWebAudio::TryCacheAudioToFile(const std::string& path, ByteSpan data, int size) {
    // A file of the expected length is taken as already written.
    if (host::GetFileSize(path) == std::optional<int64_t>(size)) return;
    // A failed write is only logged: the clip in memory still plays, and a later load downloads it
    // again.
    if (!FilesUtility::InsureDirectory(path) || !host::WriteFile(path, data)) {
        Log::Error("音频写入本地失败,path:" + path + " error:" + "the file could not be written");
    }
}

// Runs in two passes: ended and failed plays are released first, then the remaining plays without
// a clip are checked against their load items.
void WebGLWebAudio::UpdatePlayingList() {
    State& state = GetState();
    std::vector<Handle>& list = state.logicPlayingList;
    std::vector<Handle>& finished = state.finished;
    // Walks backwards because `StopAndRemove` erases from the list being walked.
    for (size_t i = list.size(); i-- > 0;) {
        AudioSourceItem& item = *list[i];
        if (item.isError || item.IsPlayEnd()) StopAndRemove(finished, i);
    }
    // Out of the list first, then released, last to first as they were found; a callback sees whole lists.
    for (Handle& item : finished) ReleaseAudioSourceItem(std::move(item));
    finished.clear();

    for (const Handle& item : list) {
        host::AudioSource* source = item->GetSource();
        if (!source || source->GetClip() || !item->loadItem) continue;
        const AudioClipLoadItem& loadItem = *item->loadItem;
        if (loadItem.loadState == DownLoadState::DownloadFail) {
            // Only marked here; the next update removes the play and runs its end callback.
            item->isError = true;
        } else if (loadItem.loadState == DownLoadState::DownLoadSucc) {
            source->SetClip(loadItem.audioClip.Get());
            item->TryPlayClip();
        }
    }
}

// Removes at most one map entry per call, and returns right after the erase so that the loop never
// steps on from an erased entry. An item marked for quick unload goes 5 seconds after its last
// release; others wait 900 seconds and go only while the loaded total is at least 32 MiB.
void WebGLWebAudio::UpdateUnloadAudioClip() {
    State& state = GetState();
    const int now = NowSeconds();
    for (auto entry = state.audioClipItemDic.begin(); entry != state.audioClipItemDic.end(); ++entry) {
        AudioClipLoadItem& item = *entry->second;
        // The plays waiting on a failed item hold their own reference, so dropping the map entry
        // does not take it from them.
        if (item.loadState == DownLoadState::DownloadFail) {
            state.audioClipItemDic.erase(entry);
            return;
        }
        // A stamp of 0 means the clip is in use or was never released.
        if (item.lastReleaseTimeStamp < 1) continue;
        // Under the budget only a quick-unload clip may go.
        if (!item.isUnloadNow && state.totalAudioClipSize < kUnloadBudgetBytes) continue;
        const AudioDatas::AudioCliptem* record = AudioDatas::TryGetAudioCliptem(item.path);
        if (!record) continue;
        int delay = kQuickUnloadSeconds;
        if (!record->isUnloadNow) {
            if (state.totalAudioClipSize < kUnloadBudgetBytes) continue;
            delay = kLateUnloadSeconds;
        }
        // Released at second 100 with the quick delay, a clip may go from second 105 on.
        if (now < item.lastReleaseTimeStamp + delay || item.loadState != DownLoadState::DownLoadSucc ||
            !item.audioClip) {
            continue;
        }
        item.audioClip->UnloadAudioData();
        item.audioClip->Destroy();
        item.audioClip = nullptr;
        state.audioClipItemDic.erase(entry);
        --state.totalAudioClipCount;
        state.totalAudioClipSize -= record->size;
        return;
    }
}

// Does nothing when not initialized. The two volumes are left as they are and carry over to the
// next `Initialize`.
void WebGLWebAudio::OnGameStop() {
    State& state = GetState();
    if (!state.isInitialized) return;
    state.isInitialized = false;
    state.muteBgmPath.clear();
    state.audioRootUrl.clear();
    state.downloadingCount = 0;
    // Requests are ended before their entries are dropped, and `downloadingCount` was set to 0 to
    // match the emptied list.
    for (Download& download : state.downloads) download.request->Destroy();
    state.downloads.clear();
    state.audioSourcePool.clear();
    // No end callback is called; the plays' handles go dead.
    for (const Handle& item : state.logicPlayingList) {
        // Callers may still hold these handles; without a slot, a source lookup on them gives
        // null.
        delete std::exchange(item->slot, nullptr);
        // Dropped without lowering the count, since the load items themselves are cleared below.
        item->loadItem = nullptr;
        item->playEndCallback = nullptr;
    }
    state.logicPlayingList.clear();
    state.waitDownloadAudioClipQueue.clear();
    if (state.webGLAudioRoot) state.webGLAudioRoot->Destroy();
    state.webGLAudioRoot = nullptr;
    state.totalAudioClipCount = 0;
    state.totalAudioClipSize = 0;
    state.totalDownloadAudioClipCount = 0;
    state.totalDownloadAudioClipSize = 0;
    for (auto& [path, item] : state.audioClipItemDic) {
        if (item->audioClip) {
            item->audioClip->UnloadAudioData();
            item->audioClip->Destroy();
        }
    }
    state.audioClipItemDic.clear();
    state.cacheRootPath.clear();
}

int WebGLWebAudio::GetDownloadingCount() {
    return GetState().downloadingCount;
}
int WebGLWebAudio::GetTotalAudioClipCount() {
    return GetState().totalAudioClipCount;
}
int WebGLWebAudio::GetTotalAudioClipSize() {
    return GetState().totalAudioClipSize;
}
int WebGLWebAudio::GetTotalDownloadAudioClipCount() {
    return GetState().totalDownloadAudioClipCount;
}
int WebGLWebAudio::GetTotalDownloadAudioClipSize() {
    return GetState().totalDownloadAudioClipSize;
}
int WebGLWebAudio::GetPooledSourceCount() {
    return static_cast<int>(GetState().audioSourcePool.size());
}
// A view of the live list, valid only until a play, a stop or an update changes it.
std::span<const Handle> WebGLWebAudio::GetPlayingList() {
    return GetState().logicPlayingList;
}
// Null for a path that was never played or whose entry has been removed. The map owns the result,
// so it should not be kept across an update.
const AudioClipLoadItem* WebGLWebAudio::GetLoadItem(std::string_view path) {
    const Ref<AudioClipLoadItem>* found = GetState().audioClipItemDic.Find(path);
    return found ? found->Get() : nullptr;
}
const std::string& WebGLWebAudio::GetCacheRootPath() {
    return CacheRootPath();
}

}  // namespace skiff
