#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "host/bundle/field_archive.h"
#include "host/scene/object.h"
#include "loading/audio_setting.h"
#include "platform/bridge.h"

namespace skiff {

/// The audio table of a Kwai build, an asset of the host's: mixers by name and clip records by path.
class WebGLWXAudioSetting final : public host::NamedObject {
public:
    static const host::AssetType kAssetType;

    /// The records of the editor's audio table.
    using Mixer = WebGLAudioSetting::Mixer;
    using AudioCliptem = WebGLAudioSetting::AudioCliptem;

    std::vector<Mixer> mixerList;
    std::vector<AudioCliptem> audioList;

    SKIFF_FIELDS(mixerList, audioList);
};

/// The mini-game hosts whose adapters keep the whole clip bookkeeping.
enum class MiniGameHost { Weixin, JD, BiliGame, Kwai, Mgc };

/// The clip bookkeeping of one mini-game host: music, sound handles, two volumes, a time-out for ends that the host
/// never reports, idle items per path with a timed unload, and clip counters with a warning threshold. The host
/// integration that would create the clips and report their ends plugs into `waitCreateClipQueue` and `ClipItem::Play`;
/// here nothing does, so these adapters keep their books and never sound. One class per host, which differ only by
/// the row of `kMiniGameVariants`; the state of each is its own. Main thread only.
template <MiniGameHost Host>
class MiniGameAudio {
public:
    using Callback = std::function<void()>;

    /// One played clip. The adapter owns it; a caller keeps the handle only to stop it.
    class ClipItem final : public IAudioHandler {
    public:
        void Stop();
        void Play();
        void OnPlayEndTimeOut();
        void SetVolume(float value);
        void SetLoop(bool value);
        /// The teardown: the counters go down, and every field but the size and the start callback is cleared.
        void Destroy();

        bool isBgm = false;
        /// The quality path in use.
        std::string path;
        int audioClipSize = 0;
        float playTime = 0;
        float length = 0;
        int unloadTime = 0;
        bool loop = false;
        bool isEnded = false;
        bool isPlaying = false;
        bool isPlayed = false;
        bool isPlayEndTimeOut = false;
        float volume = 1;
        Callback playEndCallback;
        bool hasReqDownload = false;
        Callback playStartCallback;
    };
    using Item = Ref<ClipItem>;

    static constexpr int kDefaultMaxWarming = 150;
    static constexpr int kDefaultMinWarming = -1;
    static constexpr int kWarningStep = 100;
    static constexpr float kDefaultTimeoutRatio = 2.0f;
    static constexpr float kLeastTimeout = 3.0f;

    static void Initialize();
    static void Update();
    static void OnGameStop();

    static void PlayBgm(std::string_view path);
    static void PlayBgmInId(int pathId);
    static void StopBgm();
    static Item PlayAudioClip(std::string_view path, bool isLoop, Callback playEndCallback,
                              Callback playStartCallback = {});
    static Item PlayAudioClipInId(int pathId, bool isLoop, Callback playEndCallback, Callback playStartCallback = {});
    /// Takes the item out of play without a teardown or a callback. Anything not in play changes nothing.
    static void StopAudioClip(const IAudioHandler* item);
    static void SetVolume(float volume, bool isBgm);
    static void SetTimeoutEndTimeLengthRatio(float value);
    /// Kwai's own tables. A repeated path or name stops the filling there and throws, naming it.
    static void SetAudioSetting(const WebGLWXAudioSetting& setting);

    static float GetMixVolume(std::string_view path, bool isBgm);
    static float GetAudioLength(std::string_view path);
    static std::string GetAudioQualityPath(std::string_view path);
    static Item TryCreateClipItem(std::string_view path, bool isBgm, bool isLoop, float length);
    /// Where a host integration would create the queued clips and take back finished ones; nothing here.
    static void UpdateCreateAudioClip() {}
    static void Release(ClipItem&) {}

    struct State {
        int totalAudioClipCount = 0;
        int totalAudioClipSize = 0;
        int maxWarmingTotalAudioClipCount = kDefaultMaxWarming;
        int minWarmingTotalAudioClipCount = kDefaultMinWarming;
        std::vector<Item> clipItemPool;
        std::vector<Item> playingList;
        OrderedMap<std::string, std::vector<Item>> audioClipPool;
        OrderedMap<std::string, WebGLWXAudioSetting::Mixer> audioMixerDic;
        OrderedMap<std::string, WebGLWXAudioSetting::AudioCliptem> audioSettingDic;
        OrderedMap<std::string, std::string> md5PathDic;
        std::deque<Item> waitCreateClipQueue;
        float bgmVoulme = 1;
        float audioClipVolume = 1;
        std::string muteBgmPath;
        float timeOutEndTimeLengthRatio = kDefaultTimeoutRatio;
        std::unordered_set<std::string> playEndTimeOutPathSet;
        std::vector<std::string> logList;
        float nextWriteLogTime = 0;
        bool isInitialized = false;
    };
    /// Open to tests and to the host integration that would fill it.
    static State& GetState();

    static int GetMaxWarmingTotalAudioClipCount() { return GetState().maxWarmingTotalAudioClipCount; }
    static void SetMaxWarmingTotalAudioClipCount(int value) { GetState().maxWarmingTotalAudioClipCount = value; }
    static int GetMinWarmingTotalAudioClipCount() { return GetState().minWarmingTotalAudioClipCount; }
    static void SetMinWarmingTotalAudioClipCount(int value) { GetState().minWarmingTotalAudioClipCount = value; }

private:
    static void TryUpdateAudioClipEnd();
    static void TryUpdateUnloadClip();
};

using WebGLWXAudio = MiniGameAudio<MiniGameHost::Weixin>;
using WebGLJDAudio = MiniGameAudio<MiniGameHost::JD>;
using WebGLBiliGameAudio = MiniGameAudio<MiniGameHost::BiliGame>;
using WebGLKwaiAudio = MiniGameAudio<MiniGameHost::Kwai>;
using WebGLMgcAudio = MiniGameAudio<MiniGameHost::Mgc>;

extern template class MiniGameAudio<MiniGameHost::Weixin>;
extern template class MiniGameAudio<MiniGameHost::JD>;
extern template class MiniGameAudio<MiniGameHost::BiliGame>;
extern template class MiniGameAudio<MiniGameHost::Kwai>;
extern template class MiniGameAudio<MiniGameHost::Mgc>;

/// The hosts whose adapters keep no books. `GivesItems`: a play hands out a new, empty item that stops nothing;
/// otherwise it gives none.
enum class ShellHost { Alipay, ByteGame, HWQuick, OPPO, XIAOMI, QG };

template <ShellHost Host>
class ShellAudio {
public:
    using Callback = std::function<void()>;
    class ClipItem final : public IAudioHandler {};
    using Item = Ref<ClipItem>;
    static constexpr bool kGivesItems = Host != ShellHost::Alipay && Host != ShellHost::ByteGame;

    /// The books of the two hosts that give no items: made with the class, and kept as made, since no operation here
    /// plays anything.
    struct State {
        float bgmVoulme = 1;
        float audioClipVolume = 1;
        std::vector<Item> playingList;
        OrderedMap<std::string, std::vector<Item>> audioClipPool;
        std::deque<Item> waitCreateClipQueue;
        std::string audioRootUrl;
    };
    static State& GetState() requires(!kGivesItems) {
        static State state;
        return state;
    }

    static void Initialize() {}
    static void Update() {}
    static void OnGameStop() {}
    static void SetVolume(float, bool) {}
    static void PlayBgm(std::string_view) {}
    static void PlayBgmInId(int) {}
    static void StopBgm() {}
    static Item PlayAudioClip(std::string_view, bool, Callback) { return kGivesItems ? MakeRef<ClipItem>() : nullptr; }
    static Item PlayAudioClipInId(int, bool, Callback) { return PlayAudioClip({}, false, {}); }
    static void StopAudioClip(const IAudioHandler*) {}
};

using WebGLAlipayAudio = ShellAudio<ShellHost::Alipay>;
using WebGLByteGameAudio = ShellAudio<ShellHost::ByteGame>;
using WebGLHWQuickAudio = ShellAudio<ShellHost::HWQuick>;
using WebGLOPPOAudio = ShellAudio<ShellHost::OPPO>;
using WebGLXIAOMIAudio = ShellAudio<ShellHost::XIAOMI>;
using WebGLQGAudio = ShellAudio<ShellHost::QG>;

}  // namespace skiff
