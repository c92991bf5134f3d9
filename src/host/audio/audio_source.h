#pragma once

#include <cstdint>
#include <string_view>

#include "host/scene/component.h"

namespace skiff::host {

class AudioClip;

/// A mixer group: a name and a factor on the volume of every source that plays into it. An asset; sources hold it.
class AudioMixerGroup final : public NamedObject {
public:
    explicit AudioMixerGroup(std::string_view name = {}, float volume = 1) : NamedObject(name), volume(volume) {}

    float GetVolume() const { return volume; }
    /// Reaches sources in play at the next frame's end.
    void SetVolume(float value) { volume = value < 0 ? 0 : value; }

private:
    float volume;
};

/// Base of the components that make or hear sound, as scripts know them.
class AudioBehaviour : public Behaviour {
protected:
    AudioBehaviour() = default;
};

/// Where spatial sounds are heard from: the first enabled one on an active object. Without any, the world's origin,
/// looking along z.
class AudioListener final : public AudioBehaviour {
public:
    static AudioListener* GetCurrent();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void CopyOnto(GameObject& target) const override;
};

/// Plays a clip on its object. It holds one of the mixer's sources only while it plays or waits out a delay; when none
/// is left the play is refused (logged once) and it reports not playing. A volume above 1 is kept as given and played
/// at 1. Spatial blend 0 plays flat; above 0 the sound is placed at the object relative to the listener. Deactivating
/// the object stops it, and it never plays on activation.
class AudioSource final : public AudioBehaviour {
public:
    AudioSource();
    ~AudioSource() override;

    AudioClip* GetClip() const { return clip.Get(); }
    /// Stops what plays.
    void SetClip(AudioClip* value);
    bool GetLoop() const { return loop; }
    void SetLoop(bool value);
    float GetVolume() const { return volume; }
    void SetVolume(float value);
    float GetPitch() const { return pitch; }
    void SetPitch(float value);
    float GetSpatialBlend() const { return spatialBlend; }
    void SetSpatialBlend(float value);
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return mixerGroup.Get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* value);
    bool GetPlayOnAwake() const { return false; }
    void SetPlayOnAwake(bool) {}

    /// Seconds into the clip: where the next play starts, or where the one in progress is. Setting it seeks.
    float GetTime() const;
    void SetTime(float seconds);

    void Play();
    /// Starts after this many seconds of the mixer's clock; `IsPlaying` is true meanwhile.
    void PlayDelayed(float delaySeconds);
    void Stop();
    bool IsPlaying() const;

    /// Starts what waited out its delay, places spatial sounds and lets go of sources that fell silent. Once a frame.
    static void UpdateAll();
    /// Stops every source, as the device closes.
    static void StopAll();
    /// Stops every source that plays this clip, before its samples go.
    static void StopAllOf(const AudioClip& clip);

protected:
    void OnDisable() override;
    void OnDestroy() override;
    void CopyOnto(GameObject& target) const override;

private:
    bool Acquire();
    void Release();
    void Start() override;
    void ApplyGain() const;
    void ApplyPlacement() const;
    void UpdatePlaying();

    Ref<AudioClip> clip;
    Ref<AudioMixerGroup> mixerGroup;
    bool loop = false;
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;
    /// Where the next play starts.
    float startTime = 0;
    uint32_t source = 0;
    /// Mixer time at which a delayed play starts; negative when none waits.
    double startAt = -1;
    /// Index in the list of sources that hold an OpenAL source, or -1.
    int activeIndex = -1;
};

}  // namespace skiff::host
