#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/scene/object.h"

namespace skiff::host {

/// What a clip's bytes are said to be. `Unknown` leaves it to the content: a RIFF header is WAV, anything else is
/// tried as MP3. No other format is read.
SKIFF_ENUM(AudioType, uint8_t, Unknown, Wav, Mp3);

/// `Loading`: the bytes are being decoded, a slice each frame. `Loaded`: the samples are in the mixer. `Unloaded`: made
/// empty, or its samples let go. `Failed`: the bytes were damaged; the clip stays empty.
SKIFF_ENUM(AudioDataLoadState, uint8_t, Unloaded, Loading, Loaded, Failed);

/// A sound, as 16-bit samples in one mixer buffer. The clip owns that buffer and, while it decodes, the bytes that it
/// came from (shared with whoever downloaded them, and never written). Channels, frequency and length are known from
/// the start; the samples only once `Loaded`. `UnloadAudioData` stops whatever plays the clip and frees its samples;
/// `Destroy` does the same for good. Main thread only.
class AudioClip final : public NamedObject {
public:
    /// One or two channels, 1 to 384,000 frames a second.
    static constexpr int kMaxChannels = 2;
    static constexpr int kMaxFrequency = 384000;
    /// The longest clip whose 16-bit samples the mixer takes as one buffer.
    static constexpr int64_t kMaxFrames = std::numeric_limits<int>::max() / (kMaxChannels * sizeof(int16_t));
    /// Decoding stops for the frame once a slice ends past this. Half of the 4 ms that a frame may give to decoding,
    /// so that a frame on a busy processor, whose thread is put aside for a while, still stays within it.
    static constexpr double kDecodeBudgetSeconds = 0.002;
    /// Frames decoded between two looks at the budget: about 25 us of MP3, so a frame ends close to its budget.
    static constexpr int kSliceFrames = 2048;

    /// Reads the header now and decodes the rest over the next frames. Null, with the reason, when the bytes are not
    /// a sound of the given type.
    static Ref<AudioClip> Decode(std::string_view name, std::shared_ptr<const Bytes> bytes, AudioType type,
                                 std::string& error);
    /// From interleaved samples, loaded at once.
    static Ref<AudioClip> Create(std::string_view name, std::span<const int16_t> samples, int channels, int frequency);
    /// From interleaved floats in [-1, 1], as scripts make them.
    static Ref<AudioClip> Create(std::string_view name, std::span<const float> samples, int channels, int frequency);

    int GetChannels() const { return channels; }
    int GetFrequency() const { return frequency; }
    /// Frames, which is samples of one channel.
    int GetSamples() const { return frames; }
    /// Seconds.
    float GetLength() const { return frequency > 0 ? static_cast<float>(frames) / static_cast<float>(frequency) : 0; }
    AudioDataLoadState GetLoadState() const { return loadState; }
    /// Why it failed; empty otherwise.
    const std::string& GetError() const { return error; }

    /// Decodes what is left at once. True if the clip is `Loaded`.
    bool FinishLoading();
    /// Stops every source that plays it and frees the samples. False if there were none.
    bool UnloadAudioData();

    /// The mixer's buffer; 0 unless `Loaded`.
    uint32_t GetBuffer() const { return buffer; }

    /// Moves every decoding clip on, within the frame's budget. The device calls it once a frame.
    static void DecodeSlices();
    static int GetDecodingCount();

    struct Decoder;
    ~AudioClip() override;

private:
    AudioClip(std::string_view name, int channels, int frequency, int frames);
    void FreeResources() override;
    /// False once there is nothing left to decode.
    bool DecodeSlice();
    void Upload(std::span<const int16_t> samples);
    void Fail(std::string reason);

    int channels;
    int frequency;
    int frames;
    AudioDataLoadState loadState = AudioDataLoadState::Unloaded;
    uint32_t buffer = 0;
    std::string error;
    std::unique_ptr<Decoder> decoder;
};

}  // namespace skiff::host
