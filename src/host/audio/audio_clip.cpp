/*
 * Turns WAV and MP3 bytes, or samples handed over directly, into OpenAL buffers. Decode opens a
 * decoder, checks the layout and puts the clip on a shared waiting list; DecodeSlices works
 * through that list within a time budget, while FinishLoading drives one clip to its end at once.
 * Both go through DecodeSlice, which makes the buffer at the first slice and fills it in place.
 * The decoder owns that buffer until the last frame is written, then the clip takes it over.
 */
#include "host/audio/audio_clip.h"

#include <AL/al.h>
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#define MPG123_NO_LARGENAME
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "host/audio/audio_device.h"
#include "host/audio/audio_source.h"
#include "host/base/format.h"
#include "host/loop/deferred_libraries.h"

namespace skiff::host {

/// Reads one clip's samples out of its bytes, a slice at a time. WAV goes through libsndfile; MP3 straight through
/// libmpg123, which gives 16-bit samples as it decodes them and whose scan of the frame headers gives the exact length
/// before the first slice, so the mixer's buffer is sized once and filled in place.
struct AudioClip::Decoder {
    // Frames are 64 bits wide so that Decode can compare a header's length with kMaxFrames before
    // narrowing it to int.
    struct Layout {
        int channels = 0;
        int frequency = 0;
        int64_t frames = 0;
    };

    Decoder(AudioType type, std::shared_ptr<const Bytes> bytes) : type(type), bytes(std::move(bytes)) {}
    virtual ~Decoder() {
        // Frees a buffer left half filled when the decoder is dropped; after a finished decode the
        // clip has taken it and this is 0.
        if (buffer) alDeleteBuffers(1, &buffer);
    }
    /// False, with the reason, when the bytes are not a sound of this kind.
    virtual bool Open(Layout& format, std::string& error) = 0;
    /// Up to `count` frames into `out`; 0 at the end, -1 with the reason on damage.
    virtual int64_t Read(int16_t* out, int count, std::string& error) = 0;

    AudioType type;
    // Shared, so that a second decoder can be opened over the same bytes when a file proves
    // shorter than its header says.
    std::shared_ptr<const Bytes> bytes;
    size_t position = 0;
    /// The mixer's buffer, once the first slice made it, and the frames written into it.
    uint32_t buffer = 0;
    int written = 0;

    size_t ReadBytes(void* out, size_t count) {
        // At position 8 of 10 bytes, a request for 4 returns 2. The position never passes the
        // size, so the subtraction cannot wrap.
        const size_t taken = std::min(count, bytes->size() - position);
        std::memcpy(out, bytes->data() + position, taken);
        position += taken;
        return taken;
    }
    // The target is clamped into the bytes: of 100 bytes, an offset of -10 from the end lands on
    // 90 and +10 on 100.
    int64_t SeekBytes(int64_t offset, int whence) {
        const auto size = static_cast<int64_t>(bytes->size());
        const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(position) : size;
        position = static_cast<size_t>(std::clamp<int64_t>(from + offset, 0, size));
        return static_cast<int64_t>(position);
    }
};

namespace {

class WavDecoder final : public AudioClip::Decoder {
public:
    using Decoder::Decoder;
    ~WavDecoder() override {
        if (file) sf_close(file);
    }

    bool Open(Layout& format, std::string& error) override {
        LoadDeferredLibrary(DeferredLibrary::Sndfile);
        SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
        SF_INFO info{};
        // The callbacks get this decoder back as their user pointer, so it must stay at one
        // address while the file is open; moving the unique_ptr that holds it does not move the
        // object.
        file = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!file) {
            error = sf_strerror(nullptr);
            return false;
        }
        // libsndfile opens other containers as well, so the type it found is checked.
        if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
            error = "not a WAV file";
            return false;
        }
        format = {info.channels, info.samplerate, info.frames};
        return true;
    }

    int64_t Read(int16_t* out, int count, std::string& error) override {
        const sf_count_t read = sf_readf_short(file, out, count);
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            error = sf_strerror(file);
            return -1;
        }
        return std::max<sf_count_t>(read, 0);
    }

private:
    static WavDecoder& Of(void* user) { return *static_cast<WavDecoder*>(user); }
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes->size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) { return Of(user).SeekBytes(offset, whence); }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        return static_cast<sf_count_t>(Of(user).ReadBytes(out, static_cast<size_t>(std::max<sf_count_t>(count, 0))));
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return static_cast<sf_count_t>(Of(user).position); }

    SNDFILE* file = nullptr;
};

class Mp3Decoder final : public AudioClip::Decoder {
public:
    using Decoder::Decoder;
    ~Mp3Decoder() override {
        if (handle) mpg123_delete(handle);
    }

    bool Open(Layout& format, std::string& error) override {
        // An MP3 begins with its tag or its first frame; the decoder would otherwise hunt through any bytes for
        // something that looks like a frame header.
        const Bytes& b = *bytes;
        // Ten bytes is the length of an ID3v2 header. Without a tag, the first eleven bits must be
        // the frame sync: in FF FB, FB & E0 is E0, so it passes.
        const bool tagged = b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0;
        const bool framed = b.size() >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
        if (!tagged && !framed) {
            error = "not an MP3 file";
            return false;
        }
        LoadDeferredLibrary(DeferredLibrary::Mpg123);
        int failure = MPG123_OK;
        handle = mpg123_new(nullptr, &failure);
        if (!handle) {
            error = mpg123_plain_strerror(failure);
            return false;
        }
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the accepted output formats and then allows signed 16-bit at each rate, so that
        // Read can fill an int16_t array.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int channels = 0, encoding = 0;
        // The reader must be replaced before the handle is opened. The scan walks the whole file,
        // so the length asked for below is counted rather than estimated. The chain stops at the
        // first failure.
        if (mpg123_replace_reader_handle(handle, Read, Seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, this) != MPG123_OK ||
            mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || mpg123_scan(handle) != MPG123_OK) {
            error = Format("not an MP3 file ({0})", mpg123_strerror(handle));
            return false;
        }
        const off_t frames = mpg123_length(handle);
        if (frames < 0) {
            error = "an MP3 file of unknown length";
            return false;
        }
        format = {channels, static_cast<int>(rate), static_cast<int64_t>(frames)};
        frameBytes = channels * static_cast<int>(sizeof(int16_t));
        frequency = rate;
        return true;
    }

    int64_t Read(int16_t* out, int count, std::string& error) override {
        size_t done = 0;
        const int result =
            mpg123_read(handle, reinterpret_cast<unsigned char*>(out), static_cast<size_t>(count) * frameBytes, &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            // The mixer's buffer was sized for one layout, so a change of channels or rate ends
            // the decoding; a notice that repeats the known format does not.
            if (channels * static_cast<int>(sizeof(int16_t)) != frameBytes || rate != frequency) {
                error = "the MP3 changes its format";
                return -1;
            }
        } else if (result != MPG123_OK && result != MPG123_DONE) {
            error = mpg123_strerror(handle);
            return -1;
        }
        return static_cast<int64_t>(done / frameBytes);
    }

private:
    static Mp3Decoder& Of(void* user) { return *static_cast<Mp3Decoder*>(user); }
    static ssize_t Read(void* user, void* out, size_t count) {
        return static_cast<ssize_t>(Of(user).ReadBytes(out, count));
    }
    static off_t Seek(void* user, off_t offset, int whence) { return Of(user).SeekBytes(offset, whence); }

    mpg123_handle* handle = nullptr;
    int frameBytes = 1;
    long frequency = 0;
};

std::unique_ptr<AudioClip::Decoder> OpenDecoder(AudioType type, std::shared_ptr<const Bytes> bytes,
                                                AudioClip::Decoder::Layout& format, std::string& error) {
    std::unique_ptr<AudioClip::Decoder> decoder;
    if (type == AudioType::Wav)
        decoder = std::make_unique<WavDecoder>(type, std::move(bytes));
    else
        decoder = std::make_unique<Mp3Decoder>(type, std::move(bytes));
    if (!decoder->Open(format, error)) return nullptr;
    return decoder;
}

struct Decoding {
    std::vector<Ref<AudioClip>> clips;
    /// One slice of samples on their way into the mixer, kept for every clip.
    std::vector<int16_t> slice;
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
    // Clamping comes first, as a value past 32767 would not fit the cast. 1.5 gives 32767 and -1
    // gives -32767.
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(clamped * std::numeric_limits<int16_t>::max()));
}

}  // namespace

AudioClip::AudioClip(std::string_view name, int channels, int frequency, int frames)
    : NamedObject(name), channels(channels), frequency(frequency), frames(frames) {}

AudioClip::~AudioClip() = default;

Ref<AudioClip> AudioClip::Decode(std::string_view name, std::shared_ptr<const Bytes> bytes, AudioType type,
                                 std::string& error) {
    if (!bytes || bytes->empty()) {
        error = "no bytes";
        return nullptr;
    }
    // Must be settled before the bytes are moved into the decoder below. Bytes of unknown type
    // without a RIFF header are tried as MP3, whose Open rejects those with neither tag nor frame
    // sync.
    const AudioType kind = type != AudioType::Unknown ? type : IsRiff(*bytes) ? AudioType::Wav : AudioType::Mp3;
    Decoder::Layout format;
    std::unique_ptr<Decoder> decoder = OpenDecoder(kind, std::move(bytes), format, error);
    if (!decoder) return nullptr;
    // The limits are tested before the frame count is narrowed to int. A length of 0 passes here
    // and fails at the first slice.
    if (format.channels < 1 || format.channels > kMaxChannels || format.frequency < 1 ||
        format.frequency > kMaxFrequency || format.frames < 0 || format.frames > kMaxFrames) {
        error = Format("{0} channels at {1} Hz, {2} frames, are not played", format.channels, format.frequency,
                       format.frames);
        return nullptr;
    }
    Ref<AudioClip> clip(new AudioClip(name, format.channels, format.frequency, static_cast<int>(format.frames)));
    clip->decoder = std::move(decoder);
    clip->loadState = AudioDataLoadState::Loading;
    GetDecoding().clips.push_back(clip);
    AudioDevice::HookFrames();
    return clip;
}

// Null means that the arguments were out of range; when the mixer refuses the samples the clip
// still comes back, in the Failed state. Samples that do not fill a frame are dropped: 7 samples
// in stereo give 3 frames.
Ref<AudioClip> AudioClip::Create(std::string_view name, std::span<const int16_t> samples, int channels, int frequency) {
    if (channels < 1 || channels > kMaxChannels || frequency < 1 || frequency > kMaxFrequency ||
        static_cast<int64_t>(samples.size() / channels) > kMaxFrames)
        return nullptr;
    Ref<AudioClip> clip(new AudioClip(name, channels, frequency, static_cast<int>(samples.size() / channels)));
    clip->Upload(samples.first(static_cast<size_t>(clip->frames) * channels));
    return clip;
}

Ref<AudioClip> AudioClip::Create(std::string_view name, std::span<const float> samples, int channels, int frequency) {
    std::vector<int16_t> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(), ToSample);
    return Create(name, std::span<const int16_t>(converted), channels, frequency);
}

// Returns true while more work remains. False covers success, failure and a clip with no decoder,
// so callers tell them apart by the load state. Fail destroys the decoder that d refers to, so
// each call to it is followed by a return.
bool AudioClip::DecodeSlice() {
    if (!decoder) return false;
    Decoder& d = *decoder;
    if (frames == 0) {
        Fail("no samples");
        return false;
    }
    const int frameBytes = channels * static_cast<int>(sizeof(int16_t));
    if (d.buffer == 0) {
        // The whole length at once, written slice by slice: no copy of the samples is ever held here.
        if (AudioDevice::Open() == AudioOutput::Closed) {
            Fail("no mixer");
            return false;
        }
        // Clears any earlier error, so that the check below speaks for these calls alone.
        alGetError();
        alGenBuffers(1, &d.buffer);
        alBufferData(d.buffer, FormatOf(channels), nullptr, frames * frameBytes, frequency);
        if (alGetError() != AL_NO_ERROR) {
            Fail("the mixer has no room for the samples");
            return false;
        }
    }
    std::vector<int16_t>& slice = GetDecoding().slice;
    slice.resize(static_cast<size_t>(kSliceFrames) * kMaxChannels);
    // Caps the read to the room left in the buffer: with 9000 of 10000 frames written, at most
    // 1000 are asked for.
    const int wanted = std::min(kSliceFrames, frames - d.written);
    std::string reason;
    const int64_t read = d.Read(slice.data(), wanted, reason);
    if (read < 0) {
        Fail(std::move(reason));
        return false;
    }
    if (read > 0) {
        // Offset and length are in bytes: after 100 stereo frames the next slice starts at byte
        // 400.
        alBufferSubDataSOFT(d.buffer, FormatOf(channels), slice.data(), d.written * frameBytes,
                            static_cast<int>(read) * frameBytes);
        d.written += static_cast<int>(read);
        if (d.written < frames) return true;
    }
    if (d.written == 0) {
        Fail("no samples");
        return false;
    }
    if (d.written < frames) {
        // Fewer samples than the header promised (a cut file): decode again into a buffer of the length there is.
        Decoder::Layout format;
        std::unique_ptr<Decoder> again = OpenDecoder(d.type, d.bytes, format, reason);
        if (!again) {
            Fail(std::move(reason));
            return false;
        }
        // If 1000 frames were promised and 600 came, frames becomes 600 and the next slice makes a
        // buffer of that size. The count has to be taken first, since assigning decoder destroys d
        // along with its oversized buffer.
        frames = d.written;
        decoder = std::move(again);
        return true;
    }
    // The buffer changes owner before the reset, or the decoder's destructor would delete it.
    buffer = std::exchange(d.buffer, 0);
    decoder.reset();
    loadState = AudioDataLoadState::Loaded;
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
        // The buffer can exist even when filling it failed, and nothing else holds it yet.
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

// Runs on the calling thread without a budget. The clip stays on the waiting list until the next
// DecodeSlices drops it for no longer being Loading.
bool AudioClip::FinishLoading() {
    while (DecodeSlice()) {
    }
    return loadState == AudioDataLoadState::Loaded;
}

// Dropping the decoder abandons an unfinished load along with its buffer. Returns true when a
// finished buffer was freed; a Failed clip without one keeps its state.
bool AudioClip::UnloadAudioData() {
    decoder.reset();
    if (loadState == AudioDataLoadState::Loading) loadState = AudioDataLoadState::Unloaded;
    if (buffer == 0) return false;
    // OpenAL refuses to delete a buffer that a source still holds, so the sources are stopped
    // first.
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
    // All clips share this one deadline. It is tested between slices, so a slice begun just in
    // time may run past it.
    const Steady::time_point until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                                         std::chrono::duration<double>(kDecodeBudgetSeconds));
    // Oldest first; what the budget does not reach waits for the next frame.
    size_t kept = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        AudioClip& clip = *clips[i];
        // A clip finished, failed or unloaded since the last call starts with false and drops out.
        // One that the deadline cuts off stays true and is kept.
        bool more = clip.loadState == AudioDataLoadState::Loading;
        while (more && Steady::now() < until) more = clip.DecodeSlice();
        // Kept clips close up in their order: if A finishes and B and C do not, B moves to slot 0
        // and C to slot 1.
        if (more) clips[kept++] = std::move(clips[i]);
    }
    clips.resize(kept);
}

// Can include clips that FinishLoading has completed, until DecodeSlices next runs.
int AudioClip::GetDecodingCount() {
    return static_cast<int>(GetDecoding().clips.size());
}

}  // namespace skiff::host
