#include "host/audio/audio_clip.h"
#include "host/audio/audio_device.h"
#include "host/audio/audio_source.h"
#include "host/lua/binding.h"
#include "host/scene/scene_lua.h"

namespace skiff {

using namespace host;

void BindHostAudio(lua::State& state) {
    lua::Enum<AudioDataLoadState>(state, "OrvelEngine.AudioDataLoadState");
    lua::Class<AudioClip, Object>(state, "OrvelEngine.AudioClip")
        .Property<&AudioClip::GetLength>("length")
        .Property<&AudioClip::GetSamples>("samples")
        .Property<&AudioClip::GetChannels>("channels")
        .Property<&AudioClip::GetFrequency>("frequency")
        .Property<&AudioClip::GetLoadState>("loadState")
        .Method<&AudioClip::UnloadAudioData>("UnloadAudioData")
        // Floats in [-1, 1], interleaved, as the script made them.
        .Function("Create", [](std::string_view name, const std::vector<float>& samples, int channels, int frequency) {
            return AudioClip::Create(name, std::span<const float>(samples), channels, frequency);
        });

    lua::Class<AudioMixerGroup, Object>(state, "OrvelEngine.Audio.AudioMixer")
        .Property<&AudioMixerGroup::GetVolume, &AudioMixerGroup::SetVolume>("volume")
        .Function("New", [](std::string_view name, float volume) { return MakeRef<AudioMixerGroup>(name, volume); });

    lua::Class<AudioBehaviour, Behaviour>(state, "OrvelEngine.AudioBehaviour");
    AllowAddComponent<AudioListener>();
    lua::Class<AudioListener, AudioBehaviour>(state, "OrvelEngine.AudioListener");
    AllowAddComponent<AudioSource>();
    lua::Class<AudioSource, AudioBehaviour>(state, "OrvelEngine.AudioSource")
        .Property<&AudioSource::GetClip, &AudioSource::SetClip>("clip")
        .Property<&AudioSource::GetLoop, &AudioSource::SetLoop>("loop")
        .Property<&AudioSource::GetVolume, &AudioSource::SetVolume>("volume")
        .Property<&AudioSource::GetPitch, &AudioSource::SetPitch>("pitch")
        .Property<&AudioSource::GetTime, &AudioSource::SetTime>("time")
        .Property<&AudioSource::GetSpatialBlend, &AudioSource::SetSpatialBlend>("spatialBlend")
        .Property<&AudioSource::GetOutputAudioMixerGroup, &AudioSource::SetOutputAudioMixerGroup>(
            "outputAudioMixerGroup")
        .Property<&AudioSource::GetPlayOnAwake, &AudioSource::SetPlayOnAwake>("playOnAwake")
        .Property<&AudioSource::IsPlaying>("isPlaying")
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::PlayDelayed>("PlayDelayed")
        .Method<&AudioSource::Stop>("Stop");

    lua::Delegates(state, "OrvelEngine.AudioClip", {"PCMReaderCallback", "PCMSetPositionCallback"});
    lua::Library(state, "OrvelEngine.AudioSettings").StaticProperty<&AudioDevice::GetDspTime>("dspTime");
}

}  // namespace skiff
