/*
 * Plays clips on borrowed mixer sources and keeps the mixer's listener in place. An `AudioSource`
 * stores its settings all the time but holds an OpenAL name only from `Acquire` to `Release`, and
 * during that time it is listed in `active`. Setters therefore store first and touch OpenAL only
 * if `source` is not zero; `Start` applies the stored values. `UpdateAll` walks the list once a
 * frame to start delayed sounds, release finished ones and refresh the rest.
 */
#include "host/audio/audio_source.h"

#include <AL/al.h>

#include <algorithm>
#include <vector>

#include "host/audio/audio_clip.h"
#include "host/audio/audio_device.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

struct Sources {
    /// Those that hold one of the mixer's sources, in no order.
    std::vector<AudioSource*> active;
    /// Enabled listeners, latest last.
    std::vector<AudioListener*> listeners;
};

// `active` gets its full room up front: each entry holds one of at most `kMaxSources` names, so
// playing a sound never reallocates the list.
Sources& GetSources() {
    static Sources sources = [] {
        Sources made;
        made.active.reserve(AudioDevice::kMaxSources);
        return made;
    }();
    return sources;
}

/// The runtime's space is left-handed with z forward; the mixer's is right-handed with z backward.
void ToMixer(Vector3 value, float out[3]) {
    out[0] = value.x;
    out[1] = value.y;
    // Negating one axis changes the handedness: (1, 2, 3) becomes (1, 2, -3). Directions go
    // through the same flip as positions.
    out[2] = -value.z;
}

void PlaceListener() {
    const std::vector<AudioListener*>& listeners = GetSources().listeners;
    float position[3] = {0, 0, 0};
    // Forward, then up. Without a listener the mixer hears from the origin, looking along the
    // runtime's +z, which is -z here.
    float orientation[6] = {0, 0, -1, 0, 1, 0};
    if (!listeners.empty()) {
        const Transform& transform = *listeners.back()->GetTransform();
        ToMixer(transform.GetPosition(), position);
        ToMixer(transform.GetForward(), orientation);
        ToMixer(transform.GetUp(), orientation + 3);
    }
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace

AudioListener* AudioListener::GetCurrent() {
    const std::vector<AudioListener*>& listeners = GetSources().listeners;
    return listeners.empty() ? nullptr : listeners.back();
}

void AudioListener::OnEnable() {
    GetSources().listeners.push_back(this);
}

void AudioListener::OnDisable() {
    // The listener enabled before takes over: with A and then B enabled, disabling B makes A
    // current again.
    std::erase(GetSources().listeners, this);
}

void AudioListener::CopyOnto(GameObject& target) const {
    target.AddComponent<AudioListener>()->SetEnabled(GetEnabled());
}

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    // `active` holds plain pointers, so a source that dies while listed would leave a dangling
    // one.
    Release();
}

void AudioSource::SetClip(AudioClip* value) {
    if (clip.Get() == value) return;
    // Stops before the old reference is dropped, so that no source still plays the buffer of a
    // clip that may go with it. Setting the same clip again leaves it playing.
    Stop();
    clip = Ref<AudioClip>(value);
}

void AudioSource::SetLoop(bool value) {
    loop = value;
    if (source) alSourcei(source, AL_LOOPING, value ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetVolume(float value) {
    volume = std::max(value, 0.0f);
    ApplyGain();
}

void AudioSource::SetPitch(float value) {
    pitch = value;
    // The mixer gets a pitch from 0.01 to 3, while the field keeps what was set: -1 is stored as
    // -1 and played at 0.01.
    if (source) alSourcef(source, AL_PITCH, std::clamp(pitch, 0.01f, 3.0f));
}

void AudioSource::SetSpatialBlend(float value) {
    spatialBlend = std::clamp(value, 0.0f, 1.0f);
    ApplyPlacement();
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* value) {
    mixerGroup = Ref<AudioMixerGroup>(value);
    ApplyGain();
}

float AudioSource::GetTime() const {
    // While a delayed play waits, OpenAL has no position to report yet, so the answer is where it
    // will start.
    if (!source || startAt >= 0) return startTime;
    float seconds = 0;
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioSource::SetTime(float seconds) {
    const float length = clip ? clip->GetLength() : 0;
    // Without a clip the length is 0 and so is the result, so the clip has to be set first. With a
    // clip of 2 seconds, 5 becomes 2. The value also stays as the starting point of later plays.
    startTime = std::clamp(seconds, 0.0f, length);
    if (source && startAt < 0) alSourcef(source, AL_SEC_OFFSET, startTime);
}

void AudioSource::Play() {
    PlayDelayed(0);
}

void AudioSource::PlayDelayed(float delaySeconds) {
    Stop();
    // A clip that is still loading is not queued: the call ends here, with the earlier sound
    // already stopped.
    if (!clip || clip->GetLoadState() != AudioDataLoadState::Loaded || !IsActiveAndEnabled()) return;
    if (!Acquire()) return;
    if (delaySeconds > 0) {
        // The source is held through the delay, so the start cannot be refused later. At a clock
        // of 10 a delay of 0.5 gives 10.5, and the first update at or past that calls `Start`.
        startAt = AudioDevice::GetDspTime() + delaySeconds;
        return;
    }
    Start();
}

// Needs a held source and a loaded clip. A borrowed name still carries the settings of its last
// user, so each is written again. The buffer comes before the offset, which is a position within
// it.
void AudioSource::Start() {
    startAt = -1;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(clip->GetBuffer()));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, std::clamp(pitch, 0.01f, 3.0f));
    ApplyGain();
    ApplyPlacement();
    alSourcef(source, AL_SEC_OFFSET, startTime);
    alSourcePlay(source);
}

void AudioSource::Stop() {
    Release();
}

bool AudioSource::IsPlaying() const {
    if (!source) return false;
    // A sound that waits for its delay counts as playing.
    if (startAt >= 0) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioSource::Acquire() {
    source = AudioDevice::TakeSource();
    if (!source) return false;
    Sources& sources = GetSources();
    activeIndex = static_cast<int>(sources.active.size());
    sources.active.push_back(this);
    return true;
}

// Can be called at any time; without a source it only cancels the delay. The last entry fills the
// gap, so removal needs no search: releasing A from [A, B, C] leaves [C, B], with C's index now 0.
void AudioSource::Release() {
    startAt = -1;
    if (!source) return;
    AudioDevice::GiveBackSource(std::exchange(source, 0));
    std::vector<AudioSource*>& active = GetSources().active;
    AudioSource* last = active.back();
    active[activeIndex] = last;
    last->activeIndex = activeIndex;
    active.pop_back();
    // Stays last: when this source is itself the last entry, the lines above write its old index
    // back.
    activeIndex = -1;
}

void AudioSource::ApplyGain() const {
    if (!source) return;
    const float group = mixerGroup ? mixerGroup->GetVolume() : 1.0f;
    // The volume is capped at 1 before the group scales it: 3 with a group at 0.5 gives 0.5, and
    // 0.8 gives 0.4.
    alSourcef(source, AL_GAIN, std::min(volume, 1.0f) * group);
}

void AudioSource::ApplyPlacement() const {
    if (!source) return;
    float position[3] = {0, 0, 0};
    // Placement is all or nothing: a blend of 0.3 is placed just like 1. At 0 the source sits at
    // the listener itself, relative to it, so distance and direction have no effect.
    const bool isSpatial = spatialBlend > 0;
    if (isSpatial) ToMixer(GetTransform()->GetPosition(), position);
    alSourcei(source, AL_SOURCE_RELATIVE, isSpatial ? AL_FALSE : AL_TRUE);
    alSource3f(source, AL_POSITION, position[0], position[1], position[2]);
}

void AudioSource::UpdatePlaying() {
    if (startAt >= 0) {
        if (AudioDevice::GetDspTime() >= startAt) Start();
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        // Played through: the next play starts from the beginning, as it would after `Stop`.
        Release();
        return;
    }
    // The object may have moved and the group's volume may have changed since the last frame, and
    // neither tells the source.
    if (spatialBlend > 0) ApplyPlacement();
    if (mixerGroup) ApplyGain();
}

void AudioSource::UpdateAll() {
    if (AudioDevice::GetOutput() == AudioOutput::Closed) return;
    PlaceListener();
    std::vector<AudioSource*>& active = GetSources().active;
    // Releasing moves the last one into the place of the released; walking backwards visits each once.
    for (size_t i = active.size(); i-- > 0;) {
        // The test guards against an update that shortens the list by more than its own entry.
        if (i < active.size()) active[i]->UpdatePlaying();
    }
}

void AudioSource::StopAll() {
    std::vector<AudioSource*>& active = GetSources().active;
    while (!active.empty()) active.back()->Release();
}

void AudioSource::StopAllOf(const AudioClip& of) {
    std::vector<AudioSource*>& active = GetSources().active;
    for (size_t i = active.size(); i-- > 0;) {
        // Matches delayed sounds too, since they are listed from `Acquire` on. Afterwards no
        // source has the clip's buffer attached, so it can be freed.
        if (i < active.size() && active[i]->clip.Get() == &of) active[i]->Release();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::CopyOnto(GameObject& target) const {
    AudioSource* copy = target.AddComponent<AudioSource>();
    // Fields are written directly, since the new component holds no mixer source to update. The
    // clip and group are shared, not duplicated, and a playing sound does not carry over.
    copy->clip = clip;
    copy->mixerGroup = mixerGroup;
    copy->loop = loop;
    copy->volume = volume;
    copy->pitch = pitch;
    copy->spatialBlend = spatialBlend;
    copy->startTime = startTime;
    copy->SetEnabled(GetEnabled());
}

}  // namespace skiff::host
