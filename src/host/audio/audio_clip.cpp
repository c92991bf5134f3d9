#include "host/audio/audio_clip.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/audio/audio_device.h"
#include "host/audio/audio_source.h"
#include "host/base/format.h"
#include "host/loop/deferred_libraries.h"

namespace skiff::host {

/// Reads one clip's bytes through libsndfile's virtual file, a slice at a time.
struct AudioClip::Decoder {
    std::shared_ptr<const Bytes> bytes;
    sf_count_t position = 0;
    SNDFILE* file = nullptr;
    std::vector<int16_t> samples;
    int decodedFrames = 0;

    ~Decoder() {
        if (file) sf_close(file);
    }

    static Decoder& Of(void* user) { return *static_cast<Decoder*>(user); }
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes->size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        Decoder& self = Of(user);
        const sf_count_t size = Length(user);
        sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? self.position + offset : size + offset;
        self.position = std::clamp<sf_count_t>(to, 0, size);
        return self.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        Decoder& self = Of(user);
        const sf_count_t left = Length(user) - self.position;
        const sf_count_t taken = std::clamp<sf_count_t>(count, 0, left);
        std::memcpy(out, self.bytes->data() + self.position, static_cast<size_t>(taken));
        self.position += taken;
        return taken;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return Of(user).position; }
};

namespace {

struct Decoding {
    std::vector<Ref<AudioClip>> clips;
};

Decoding& GetDecoding() {
    static Decoding decoding;
    return decoding;
}

bool IsRiff(ByteSpan bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

ALenum FormatOf(int channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

int16_t ToSample(float value) {
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(clamped * std::numeric_limits<int16_t>::max()));
}

}  // namespace

AudioClip::AudioClip(std::string_view name, int channels, int frequency, int frames)
    : Object(name), channels(channels), frequency(frequency), frames(frames) {}

AudioClip::~AudioClip() = default;

Ref<AudioClip> AudioClip::Decode(std::string_view name, std::shared_ptr<const Bytes> bytes, AudioType type,
                                 std::string& error) {
    if (!bytes || bytes->empty()) {
        error = "no bytes";
        return nullptr;
    }
    const AudioType expected = type != AudioType::Unknown ? type : IsRiff(*bytes) ? AudioType::Wav : AudioType::Mp3;
    LoadDeferredLibrary(DeferredLibrary::Sndfile);
    auto decoder = std::make_unique<Decoder>();
    decoder->bytes = std::move(bytes);
    SF_VIRTUAL_IO io{Decoder::Length, Decoder::Seek, Decoder::Read, Decoder::Write, Decoder::Tell};
    SF_INFO info{};
    decoder->file = sf_open_virtual(&io, SFM_READ, &info, decoder.get());
    if (!decoder->file) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((expected == AudioType::Wav) != (major == SF_FORMAT_WAV) ||
        (expected == AudioType::Mp3) != (major == SF_FORMAT_MPEG)) {
        error = expected == AudioType::Wav ? "not a WAV file" : "not an MP3 file";
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 || info.samplerate > kMaxFrequency ||
        info.frames < 0 || info.frames > std::numeric_limits<int>::max() / kMaxChannels) {
        error =
            Format("{0} channels at {1} Hz, {2} frames, are not played", info.channels, info.samplerate, info.frames);
        return nullptr;
    }
    Ref<AudioClip> clip(new AudioClip(name, info.channels, info.samplerate, static_cast<int>(info.frames)));
    // The count in the header may be an estimate (an MP3 without its tag); the decoder's end decides.
    decoder->samples.reserve(static_cast<size_t>(info.frames) * info.channels);
    clip->decoder = std::move(decoder);
    clip->loadState = AudioDataLoadState::Loading;
    GetDecoding().clips.push_back(clip);
    AudioDevice::HookFrames();
    return clip;
}

Ref<AudioClip> AudioClip::Create(std::string_view name, std::span<const int16_t> samples, int channels, int frequency) {
    if (channels < 1 || channels > kMaxChannels || frequency < 1 || frequency > kMaxFrequency) return nullptr;
    Ref<AudioClip> clip(new AudioClip(name, channels, frequency, static_cast<int>(samples.size() / channels)));
    clip->Upload(samples.first(static_cast<size_t>(clip->frames) * channels));
    return clip;
}

Ref<AudioClip> AudioClip::Create(std::string_view name, std::span<const float> samples, int channels, int frequency) {
    std::vector<int16_t> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(), ToSample);
    return Create(name, std::span<const int16_t>(converted), channels, frequency);
}

bool AudioClip::DecodeSlice() {
    if (!decoder) return false;
    Decoder& d = *decoder;
    const size_t at = d.samples.size();
    d.samples.resize(at + static_cast<size_t>(kSliceFrames) * channels);
    const sf_count_t read = sf_readf_short(d.file, d.samples.data() + at, kSliceFrames);
    d.samples.resize(at + static_cast<size_t>(std::max<sf_count_t>(read, 0)) * channels);
    if (sf_error(d.file) != SF_ERR_NO_ERROR) {
        Fail(sf_strerror(d.file));
        return false;
    }
    if (read > 0) return true;
    if (d.samples.empty()) {
        Fail("no samples");
        return false;
    }
    frames = static_cast<int>(d.samples.size() / channels);
    std::vector<int16_t> samples = std::move(d.samples);
    decoder.reset();
    Upload(samples);
    return false;
}

void AudioClip::Upload(std::span<const int16_t> samples) {
    decoder.reset();
    if (AudioDevice::Open() == AudioOutput::Closed) return Fail("no mixer");
    alGetError();
    ALuint made = 0;
    alGenBuffers(1, &made);
    alBufferData(made, FormatOf(channels), samples.data(), static_cast<ALsizei>(samples.size_bytes()), frequency);
    if (alGetError() != AL_NO_ERROR) {
        if (made) alDeleteBuffers(1, &made);
        return Fail("the mixer has no room for the samples");
    }
    buffer = made;
    loadState = AudioDataLoadState::Loaded;
}

void AudioClip::Fail(std::string reason) {
    decoder.reset();
    error = std::move(reason);
    loadState = AudioDataLoadState::Failed;
}

bool AudioClip::FinishLoading() {
    while (DecodeSlice()) {
    }
    return loadState == AudioDataLoadState::Loaded;
}

bool AudioClip::UnloadAudioData() {
    decoder.reset();
    if (loadState == AudioDataLoadState::Loading) loadState = AudioDataLoadState::Unloaded;
    if (buffer == 0) return false;
    AudioSource::StopAllOf(*this);
    alDeleteBuffers(1, &buffer);
    buffer = 0;
    loadState = AudioDataLoadState::Unloaded;
    return true;
}

void AudioClip::FreeResources() {
    UnloadAudioData();
    Object::FreeResources();
}

void AudioClip::DecodeSlices() {
    std::vector<Ref<AudioClip>>& clips = GetDecoding().clips;
    if (clips.empty()) return;
    // Real time, whichever clock the frame runs on: the budget is the processor's.
    using Steady = std::chrono::steady_clock;
    const Steady::time_point until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                                         std::chrono::duration<double>(kDecodeBudgetSeconds));
    // Oldest first; what the budget does not reach waits for the next frame.
    size_t kept = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        AudioClip& clip = *clips[i];
        bool more = clip.loadState == AudioDataLoadState::Loading;
        while (more && Steady::now() < until) more = clip.DecodeSlice();
        if (more) clips[kept++] = std::move(clips[i]);
    }
    clips.resize(kept);
}

int AudioClip::GetDecodingCount() {
    return static_cast<int>(GetDecoding().clips.size());
}

}  // namespace skiff::host
