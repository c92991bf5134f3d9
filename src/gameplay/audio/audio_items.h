#pragma once

#include <string>
#include <vector>

#include "host/audio/audio_clip.h"
#include "host/audio/audio_source.h"
#include "host/bundle/audio_assets.h"
#include "host/scene/transform.h"

// Authored sound items, played through pooled audio sources of the host. An `AudioItem` lists sub-items and says which
// sounds next; an `AudioGroup` limits how often and how many sounds of several items play at once. Each accepted play
// yields a controller that owns one pooled source while it sounds; `AudioManager` steps the controllers.
namespace skiff::Vantrel {

class AudioSourcePool;
class IAudioController;

/// Real time since start, which every interval and fade of these items counts in.
float AudioNow();

/// One sound of an item: a clip with volume, pitch, delay and start offset, each with a random spread, and fades.
struct AudioSubItem {
    Ref<host::AudioClip> audioClip;
    /// None: the item's group is used.
    Ref<host::AudioMixerGroup> outputAudioMixerGroup;
    float weight = 1;
    float volume = 1, randomVolume = 0;
    float pitch = 1, randomPitch = 0;
    float delay = 0, randomDelay = 0;
    float startAt = 0, randomStartAt = 0;
    float fadeInTime = 0;
    float fadeOutTime = 0;

    SKIFF_FIELDS(audioClip, outputAudioMixerGroup, weight, volume, randomVolume, pitch, randomPitch, delay, randomDelay,
                 startAt, randomStartAt, fadeInTime, fadeOutTime);

    host::AudioClip* Clip() const { return audioClip.Get(); }
    host::AudioMixerGroup* MixerGroup() const { return outputAudioMixerGroup.Get(); }
    float Weight() const { return weight; }
    // Each call draws its own spread, uniformly from [-1, 1].
    float GetVolume() const;
    float GetPitch() const;
    float GetStartAt() const;
    float GetDelay() const;
    float GetFadeInTime() const { return fadeInTime; }
    float GetFadeOutTime() const { return fadeOutTime; }
};

/// What `IsPlaying` and `Stop` reach of a play. The manager holds it while it sounds, and a caller or a script for as
/// long as it likes.
class IAudioPlayer : public RefCounted {
public:
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;
};

class AudioGroup;

/// One play of an item, from `AudioItem::Play` until the manager finds it silent and finishes it.
class IAudioController : public IAudioPlayer {
public:
    ~IAudioController() override;

    /// Seconds still to play.
    virtual float LeftTime() const = 0;
    virtual void SetPosition(Vector3 position) = 0;
    /// The source follows the transform while it lives.
    virtual void SetTransform(host::Transform* transform) = 0;
    virtual void Play() = 0;
    virtual void Update() = 0;
    /// Gives the source back and lowers the counts.
    virtual void FinshAudio() = 0;

private:
    friend class AudioGroup;
    /// The group that lists this among its playing sounds. A sound stopped with its manager is never finished, and
    /// leaves the list only when it is dropped.
    Ref<AudioGroup> joinedGroup;
};

/// Limits how often and how many sounds of the items that share it play at once, and may cut the one that ends soonest.
class AudioGroup final : public host::NamedObject {
public:
    SKIFF_MEMBER_ENUM(EliminationMode, int32_t, SkipCurrent = 0, StopByLeftTime);
    static const host::AssetType kAssetType;

    EliminationMode eliminationMode = EliminationMode::SkipCurrent;
    float interval = 0;
    /// Below 1: no limit.
    int maxCount = 0;

    SKIFF_FIELDS(eliminationMode, interval, maxCount);

    bool IsPlayable() const;
    /// Playable, or made so by stopping the playing sound with the least time left (`StopByLeftTime` only).
    bool CheckPlayableAndTryToEliminate();
    void AddPlaying(IAudioController& controller);
    void StopPlaying(IAudioController& controller);

    // Kept on the loaded asset. The sounds in the order they began, so that of those that end alike the oldest is cut.
    std::vector<IAudioController*> playgings;
    float lastTime = 0;
    int playingCount = 0;
};

/// An authored sound: its sub-items and how the next one is chosen. A data asset; its run-time state lives on it.
class AudioItem final : public host::NamedObject {
public:
    SKIFF_MEMBER_ENUM(AudioPlayMode, int32_t, SequencePick = 0, ShufflePick, RandomPick, SequenceLoop, ShuffleLoop);
    static const host::AssetType kAssetType;

    AudioPlayMode playMode = AudioPlayMode::SequencePick;
    std::vector<AudioSubItem> subItems;
    Ref<host::AudioMixerGroup> outputAudioMixerGroup;
    float volume = 1;
    float delay = 0;
    float spatialBlend = 0;
    /// The least real time between two plays.
    float interval = 0;
    /// Below 1: no limit.
    int maxCount = 0;
    Ref<AudioGroup> audioGroup;

    SKIFF_FIELDS(playMode, subItems, outputAudioMixerGroup, volume, delay, spatialBlend, interval, maxCount,
                 audioGroup);

    AudioPlayMode GetPlayMode() const { return playMode; }
    const std::vector<AudioSubItem>& GetSubItems() const { return subItems; }
    float GetDelay() const { return delay; }

    /// A controller with its source, not yet started; the shared dummy when the play is refused.
    Ref<IAudioController> Play(AudioSourcePool& pool);
    void Reset();
    /// Every sub-item has a clip; true for none.
    bool IsValid() const;
    void ReducePlayingCount(IAudioController& controller);
    void SetupAudioSource(host::AudioSource& source, const AudioSubItem& subItem) const;

    // Kept on the loaded asset.
    std::vector<AudioSubItem> sequence;
    int index = 0;
    float lastTime = 0;
    int playingCount = 0;

private:
    Ref<IAudioController> Dispatch(AudioSourcePool& pool);
    void Shuffle();
};

/// Fades and delays one source. Times are real time since start.
class AudioItemPlayer {
public:
    explicit AudioItemPlayer(host::AudioSource* source) : source(source) {}

    void SetSource(host::AudioSource* value) { source = value; }
    void SetDelay(float value) { delay = value; }
    void SetFadeinTime(float value) { fadeinTime = value; }
    float GetFadeoutTime() const { return fadeoutTime; }
    void SetFadeoutTime(float value) { fadeoutTime = value; }
    bool IsPlaying() const;
    float PlayTime() const;
    float TotalTime() const;
    bool IsFadeout() const { return stopTime > 0; }

    void Play();
    /// Starts the fade-out, or stops at once without one.
    void Stop();
    void Update();

private:
    void StopSource();

    Ref<host::AudioSource> source;
    float delay = 0;
    float fadeinTime = 0;
    float fadeoutTime = 0;
    float startTime = 0;
    float stopTime = 0;
    float volume = 0;
};

/// Audio sources for controllers: in use under one root, free and inactive under another. Its controllers keep it.
class AudioSourcePool final : public RefCounted {
public:
    AudioSourcePool(host::Transform* usingRoot, host::Transform* cacheRoot)
        : usingRoot(usingRoot), cacheRoot(cacheRoot) {}

    host::AudioSource* Allocate(std::string_view name);
    void Free(host::AudioSource* source);

private:
    Ref<host::Transform> usingRoot;
    Ref<host::Transform> cacheRoot;
    std::vector<Ref<host::AudioSource>> cache;
};

/// Every refused play: silent, and deaf to every call.
class AudioDummyController final : public IAudioController {
public:
    static const Ref<AudioDummyController>& Default();

    bool IsPlaying() const override { return false; }
    void Stop() override {}
    float LeftTime() const override { return 0; }
    void SetPosition(Vector3) override {}
    void SetTransform(host::Transform*) override {}
    void Play() override {}
    void Update() override {}
    void FinshAudio() override {}
};

/// One sub-item on one source.
class AudioSingleController final : public IAudioController {
public:
    AudioSingleController(AudioSourcePool& pool, AudioItem& item, const AudioSubItem& subItem, bool loop);

    bool IsPlaying() const override { return player.IsPlaying(); }
    void Stop() override { player.Stop(); }
    float LeftTime() const override { return player.TotalTime() - player.PlayTime(); }
    void SetPosition(Vector3 position) override;
    void SetTransform(host::Transform* transform) override { trans3D = transform; }
    void Play() override { player.Play(); }
    void Update() override;
    void FinshAudio() override;
    std::string ToString() const;

private:
    Ref<AudioItem> item;
    Ref<AudioSourcePool> pool;
    Ref<host::AudioSource> source;
    AudioItemPlayer player;
    Ref<host::Transform> trans3D;
};

/// Every sub-item in turn, looping, on one source.
class AudioSequenceController final : public IAudioController {
public:
    AudioSequenceController(AudioSourcePool& pool, AudioItem& item, host::AudioSource* source);

    bool IsPlaying() const override { return !stopped || player.IsPlaying(); }
    void Stop() override;
    float LeftTime() const override { return stopped ? 0 : player.TotalTime() - player.PlayTime(); }
    void SetPosition(Vector3 position) override;
    void SetTransform(host::Transform* transform) override { trans3D = transform; }
    void Play() override;
    void Update() override;
    void FinshAudio() override;
    std::string ToString() const;

private:
    void PlayCurrent();

    Ref<AudioItem> item;
    Ref<AudioSourcePool> pool;
    Ref<host::AudioSource> source;
    AudioItemPlayer player;
    std::vector<AudioSubItem> subItems;
    bool stopped = false;
    int playIndex = 0;
    Ref<host::Transform> trans3D;
};

/// Copies a followed transform's world pose onto a source; a destroyed one leaves the source where it was.
void FollowTransform(host::Transform* followed, host::AudioSource* source);

}  // namespace skiff::Vantrel
