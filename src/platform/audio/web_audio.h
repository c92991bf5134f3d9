#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "platform/bridge.h"

namespace skiff {
namespace host {
class AudioClip;
class AudioSource;
class AudioClipDownloadHandler;
class GameObject;
class HttpRequest;
}  // namespace host

SKIFF_ENUM(DownLoadState, int, WaitDownload, Downloading, DownLoadSucc, DownloadFail);

/// One clip path's download and its clip, shared by every sound of that path. The player's map holds it while the
/// path is known; a sound holds it until it is released, so that it gives its reference back to this item and not to a
/// newer one of the same path.
class AudioClipLoadItem final : public RefCounted {
public:
    std::string path;
    /// Null until loaded.
    Ref<host::AudioClip> audioClip;
    int refCount = 0;
    /// Whole seconds of frame time at which `refCount` last reached 0; 0 while in use.
    int lastReleaseTimeStamp = 0;
    int retryCount = 0;
    DownLoadState loadState = DownLoadState::WaitDownload;
    /// The record's quick-unload mark when the item was made, so that the upkeep looks up only the records of clips
    /// that may go.
    bool isUnloadNow = false;
};

/// What one play of `WebGLWebAudio` hands out, good for that play only: once the play is released its stop does
/// nothing, whatever sound reuses the pooled source. `IsPlayError` stays true for a play whose clip could not be had.
class AudioSourceItem final : public IAudioHandler {
public:
    AudioSourceItem() = default;
    AudioSourceItem(const AudioSourceItem&) = delete;
    AudioSourceItem& operator=(const AudioSourceItem&) = delete;
    ~AudioSourceItem() override;

    bool IsPlayError() const { return isError; }
    /// Clears the callback and the error flag.
    void Reset();

    bool isBgm = false;
    std::string path;
    /// The last volume given to the source.
    float volume = 0;
    /// Frame time at which the source was told to play; 0 while not playing.
    float beginRealPlayTime = 0;
    std::function<void()> playEndCallback;
    bool isError = false;

    /// A pooled source on its own scene object.
    struct Slot;

private:
    friend class WebGLWebAudio;

    void SetVolume(float value);
    void TryPlayClip();
    void TryStopClip();
    bool IsPlayEnd() const;
    host::AudioSource* GetSource() const;

    /// The pooled source, owned while the play holds it.
    Slot* slot = nullptr;
    Ref<AudioClipLoadItem> loadItem;
};

/// Plays music and sounds on the host's audio sources for every host that no mini-game adapter serves. Clips come
/// from the CDN, or from a local copy under the persistent folder when that has the expected length; a download is
/// kept there for the next run. Clips are shared by path and unloaded late; idle sources are pooled, 50 at most.
/// Main thread only; its statics are one struct, reset by `OnGameStop`.
class WebGLWebAudio {
public:
    using Handle = Ref<AudioSourceItem>;
    using Callback = std::function<void()>;

    static constexpr int kMaxDownloadingCount = 5;
    static constexpr int kMaxRetryCount = 9;
    static constexpr int kMaxPooledSources = 50;
    static constexpr int kUnloadBudgetBytes = 32 * 1024 * 1024;
    static constexpr int kQuickUnloadSeconds = 5;
    static constexpr int kLateUnloadSeconds = 900;
    static constexpr int kDownloadTimeoutSeconds = 60;

    static void Initialize();
    static void Update();
    static void OnGameStop();

    static void PlayBgm(std::string_view path);
    static void PlayBgmInId(int pathId);
    static void StopBgm();
    static Handle PlayAudioClip(std::string_view path, bool isLoop, Callback playEndCallback);
    static Handle PlayAudioClipInId(int pathId, bool isLoop, Callback playEndCallback);
    /// A handle of another adapter, of an ended play, or none, stops nothing.
    static void StopAudioClip(const IAudioHandler* item);
    static void SetVolume(float volume, bool isBgm);

    static float GetMixVolume(std::string_view path, bool isBgm);
    static std::string_view GetAudioQualityPath(std::string_view path) { return path; }
    static const std::string& GetAudioRootUrl();
    static bool GetUseCache() { return true; }
    static bool GetNeedUnloadAudioClip() { return true; }

    // What tests and the inspector read.
    static bool IsInitialized();
    static int GetDownloadingCount();
    static int GetTotalAudioClipCount();
    static int GetTotalAudioClipSize();
    static int GetTotalDownloadAudioClipCount();
    static int GetTotalDownloadAudioClipSize();
    static int GetPooledSourceCount();
    static std::span<const Handle> GetPlayingList();
    static const AudioClipLoadItem* GetLoadItem(std::string_view path);
    static const std::string& GetCacheRootPath();

    /// A download in flight, until its clip is decoded.
    struct Download;

private:
    static Handle TryGetOrCreateAudioSourceItem(std::string_view path, bool isBgm, bool isLoop);
    static void ReleaseAudioSourceItem(Handle item);
    static Ref<host::AudioClip> GetOrLoadAudioClip(AudioSourceItem& item);
    static void ReleaseAudioClip(AudioSourceItem& item);
    static host::GameObject* TryCreateAudioRoot();
    static void TryCacheAudioToFile(const std::string& path, ByteSpan data, int size);

    static void UpdateDownloadAudioClip();
    static void StartDownload(const Ref<AudioClipLoadItem>& item);
    static bool FinishDownload(Download& download);
    static void FailAttempt(AudioClipLoadItem& item);
    static void UpdatePlayingList();
    static void UpdateUnloadAudioClip();
    static void StopAndRemove(std::vector<Handle>& removed, size_t index);
};

}  // namespace skiff
