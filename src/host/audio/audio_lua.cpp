/*
 * Makes the audio types available to Lua scripts and builds clips from script callbacks.
 * `BindHostAudio` registers clips, mixer groups, listeners, sources and the mixer's clock, mostly
 * by pointing script names straight at C++ members. `CreateFromReader` is the exception: it checks
 * its arguments, lets the script fill a table, copies that table into floats and passes them to
 * `AudioClip::Create`.
 */
#include <lua.hpp>

#include "host/audio/audio_clip.h"
#include "host/audio/audio_device.h"
#include "host/audio/audio_source.h"
#include "host/base/format.h"
#include "host/lua/binding.h"
#include "host/scene/scene_lua.h"

namespace skiff {

using namespace host;

namespace {

/// The longest clip that a script may make: ten minutes at the highest frequency.
constexpr int64_t kMaxScriptFrames = int64_t{AudioClip::kMaxFrequency} * 600;

/// A clip that a script fills: the position callback is told 0, then the reader is handed one table of
/// `lengthSamples` × `channels` zeros, which it overwrites with interleaved floats in [-1, 1]. The mixer keeps a whole
/// clip in one buffer, so a streamed clip is filled the same way, once, at its creation.
Ref<AudioClip> CreateFromReader(std::string_view name, int lengthSamples, int channels, int frequency, bool stream,
                                std::optional<lua::Function> reader, std::optional<lua::Function> setPosition) {
    // Accepted so that scripts can pass it, but it changes nothing: the reader is called once
    // either way.
    static_cast<void>(stream);
    // The checks come before the allocation, whose size is the product of length and channels.
    if (channels < 1 || channels > AudioClip::kMaxChannels) throw lua::Error(Format("{0} channels", channels));
    if (frequency < 1 || frequency > AudioClip::kMaxFrequency)
        throw lua::Error(Format("a frequency of {0}", frequency));
    // The limit is 384000 × 600 = 230,400,000 frames. In stereo that makes 460,800,000 values, so
    // the casts of table sizes and indices to `int` below do not overflow.
    if (lengthSamples < 0 || lengthSamples > kMaxScriptFrames)
        throw lua::Error(Format("a length of {0} samples", lengthSamples));
    std::vector<float> samples(static_cast<std::size_t>(lengthSamples) * channels);
    // Called even for a length of 0, unlike the reader. Each callback may be left out or be empty,
    // hence the two tests; without a reader the clip is silence.
    if (setPosition && *setPosition) setPosition->Call(0);
    if (reader && *reader && !samples.empty()) {
        lua_State* const L = reader->Thread();
        // Room for the whole array is reserved at once, so that filling it does not make the table
        // grow again and again.
        lua_createtable(L, static_cast<int>(samples.size()), 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            lua_pushnumber(L, 0);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        // `data` takes the table from the stack before the pop removes it; the other order would
        // read a wrong slot. The pop leaves the stack as it was before the table was made.
        const lua::Table data(L, -1);
        lua_pop(L, 1);
        reader->Call(data);
        lua::Value value;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Lua counts from 1 and C++ from 0. In a stereo clip the second channel of the third
            // frame is entry 6 of the table and `samples[5]`. Entries that the script adds past
            // the end are not read.
            value = data.Get(static_cast<double>(i + 1));
            samples[i] = static_cast<float>(value.AsNumber());
        }
    }
    return AudioClip::Create(name, std::span<const float>(samples), channels, frequency);
}

}  // namespace

void BindHostAudio(lua::State& state) {
    lua::Enum<AudioDataLoadState>(state, "OrvelEngine.AudioDataLoadState");
    // `Create` is registered twice: once for samples that are ready, and once for a length with
    // callbacks, which goes through `CreateFromReader`.
    lua::Class<AudioClip, Object>(state, "OrvelEngine.AudioClip")
        .Property<&AudioClip::GetLength>("length")
        .Property<&AudioClip::GetSamples>("samples")
        .Property<&AudioClip::GetChannels>("channels")
        .Property<&AudioClip::GetFrequency>("frequency")
        .Property<&AudioClip::GetLoadState>("loadState")
        .Method<&AudioClip::UnloadAudioData>("UnloadAudioData")
        // Floats in [-1, 1], interleaved, as the script made them.
        .Function("Create",
                  [](std::string_view name, const std::vector<float>& samples, int channels, int frequency) {
                      return AudioClip::Create(name, std::span<const float>(samples), channels, frequency);
                  })
        .Function("Create", CreateFromReader);

    // Scripts see the group type under the name `AudioMixer`. A new volume reaches sources that
    // are already playing when they are next updated, as `UpdatePlaying` applies the gain again.
    lua::Class<AudioMixerGroup, Object>(state, "OrvelEngine.Audio.AudioMixer")
        .Property<&AudioMixerGroup::GetVolume, &AudioMixerGroup::SetVolume>("volume")
        .Function("New", [](std::string_view name, float volume) { return MakeRef<AudioMixerGroup>(name, volume); });

    lua::Class<AudioBehaviour, Behaviour>(state, "OrvelEngine.AudioBehaviour");
    AllowAddComponent<AudioListener>();
    lua::Class<AudioListener, AudioBehaviour>(state, "OrvelEngine.AudioListener");
    AllowAddComponent<AudioSource>();
    // The setters work on a sounding source too: volume, pitch, loop and placement change at once,
    // while setting another clip stops it. `isPlaying` has a getter only.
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
    // Reading it does not open the device, so a script gets 0 until something else has.
    lua::Library(state, "OrvelEngine.AudioSettings").StaticProperty<&AudioDevice::GetDspTime>("dspTime");
}

}  // namespace skiff
