/*
 * Makes test tones as WAV or MP3 bytes and captures what the audio device mixes, to be measured by
 * level and pitch. Both encoders start from the same PCM samples; the MP3 goes through libsndfile
 * into a file held in memory. The capture opens the device as a loopback and hooks the end of the
 * frame, where it renders as many samples as the clock has moved on. The measurements then read
 * the stored stereo samples by time.
 */
#include "support/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "host/audio/audio_device.h"
#include "host/loop/deferred_libraries.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "support/frames.h"

namespace skiff::test {
namespace {

// The samples are interleaved, with the same value on each channel: half a second of stereo at
// 44100 Hz is 22050 frames, or 44100 samples. `amplitude` must stay within 1 for the result to fit
// 16 bits.
std::vector<int16_t> Tone(float hz, double seconds, int channels, int frequency, float amplitude) {
    const auto frames = static_cast<size_t>(seconds * frequency);
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / frequency);
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<int16_t>(std::lrint(value * 32767));
    }
    return samples;
}

// The callbacks get this object back as their `user` pointer, so it must stay in place until the
// sound file is closed.
struct MemoryFile {
    Bytes bytes;
    sf_count_t position = 0;

    static MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        MemoryFile& self = Of(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self.position : Length(user);
        // Held at 0 from below but not at the end: past it, `Read` takes nothing and `Write` fills
        // the gap with zeros.
        self.position = std::max<sf_count_t>(base + offset, 0);
        return self.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        MemoryFile& self = Of(user);
        const sf_count_t taken = std::clamp<sf_count_t>(Length(user) - self.position, 0, count);
        std::memcpy(out, self.bytes.data() + self.position, static_cast<size_t>(taken));
        self.position += taken;
        return taken;
    }
    static sf_count_t Write(const void* in, sf_count_t count, void* user) {
        MemoryFile& self = Of(user);
        const auto end = static_cast<size_t>(self.position + count);
        // Grows but never shrinks: 4 bytes written at position 10 of a 100-byte file replace bytes
        // 10 to 13 and leave the size at 100.
        if (self.bytes.size() < end) self.bytes.resize(end);
        std::memcpy(self.bytes.data() + self.position, in, static_cast<size_t>(count));
        self.position += count;
        return count;
    }
    static sf_count_t Tell(void* user) { return Of(user).position; }
};

}  // namespace

Bytes MakeWav(float hz, double seconds, int channels, int frequency, float amplitude) {
    const std::vector<int16_t> samples = Tone(hz, seconds, channels, frequency, amplitude);
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    Bytes out;
    const auto put = [&out](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    // Copies the number as it lies in memory, which matches WAV's byte order on a little-endian
    // machine.
    const auto u32 = [&put](uint32_t value) { put(&value, 4); };
    const auto u16 = [&put](uint16_t value) { put(&value, 2); };
    put("RIFF", 4);
    // The size leaves out the first 8 bytes of the 44-byte header. One second of mono at 44100 Hz
    // has 88200 bytes of data, so 88236 stands here.
    u32(36 + dataSize);
    put("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(frequency));
    u32(static_cast<uint32_t>(frequency * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    put("data", 4);
    u32(dataSize);
    put(samples.data(), dataSize);
    return out;
}

Bytes MakeMp3(float hz, double seconds, int channels, int frequency, float amplitude) {
    // Must come before the first `sf_` call, as the library is loaded on demand.
    host::LoadDeferredLibrary(host::DeferredLibrary::Sndfile);
    const std::vector<int16_t> samples = Tone(hz, seconds, channels, frequency, amplitude);
    MemoryFile file;
    SF_VIRTUAL_IO io{MemoryFile::Length, MemoryFile::Seek, MemoryFile::Read, MemoryFile::Write, MemoryFile::Tell};
    SF_INFO info{};
    info.samplerate = frequency;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) throw std::runtime_error(sf_strerror(nullptr));
    // Takes a count of frames, so the samples are divided by the channels.
    sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    // Closing finishes the file, so the bytes are taken only after it.
    sf_close(out);
    return std::move(file.bytes);
}

MixCapture::MixCapture() {
    // The loopback is chosen before the device opens, and the frequency is read once it is open.
    host::AudioDevice::UseCapturedLoopback();
    host::AudioDevice::Open();
    frequency = host::AudioDevice::GetFrequency();
    // On the real clock the mix would run ahead by however long the test takes between frames.
    if (!host::Clock::IsManual()) host::Clock::UseManual(kFrameSeconds);
    clockAtStart = host::Clock::Now();
    host::Loop::On(host::FramePhase::End).Add<&MixCapture::EndFrame>(this);
}

MixCapture::~MixCapture() {
    // The loop holds a pointer to this object, which must not outlive it.
    host::Loop::On(host::FramePhase::End).Remove<&MixCapture::EndFrame>(this);
}

void MixCapture::EndFrame() {
    // In step with the clock: render what the clock has moved on since the capture began, less what was rendered.
    const double due = host::Clock::Now() - clockAtStart;
    // After a direct `Render(1)` the capture is a second ahead, so frames add nothing until the
    // clock has caught up.
    if (due > renderedSeconds) Render(due - renderedSeconds);
}

void MixCapture::Render(double seconds) {
    const auto frames = static_cast<size_t>(std::lround(seconds * frequency));
    if (frames == 0) return;
    const size_t at = samples.size();
    samples.resize(at + frames * 2);
    host::AudioDevice::Render(std::span<float>(samples).subspan(at));
    // Adds the time of the whole frames rendered, not the time asked for, so rounding does not
    // build up. At 44100 Hz, steps of 0.016 s are 705.6 frames: the first renders 706, the next
    // 705.
    renderedSeconds += static_cast<double>(frames) / frequency;
}

void MixCapture::Clear() {
    // `renderedSeconds` stays, as it is measured against `clockAtStart`. Set to 0, it would make
    // the next frame render the whole past again.
    samples.clear();
}

double MixCapture::GetSeconds() const {
    return static_cast<double>(samples.size() / 2) / frequency;
}

std::pair<size_t, size_t> MixCapture::Range(double from, double to) const {
    const size_t frames = samples.size() / 2;
    const auto first = std::min(frames, static_cast<size_t>(std::max(from, 0.0) * frequency));
    const auto last = std::min(frames, static_cast<size_t>(std::max(to, 0.0) * frequency));
    // Times past the capture are cut to its end, and a reversed range becomes empty. With 2
    // seconds held at 44100 Hz, 1.5 to 3 gives frames 66150 to 88200.
    return {first, std::max(first, last)};
}

float MixCapture::Peak(double from, double to) const {
    return std::max(ChannelPeak(0, from, to), ChannelPeak(1, from, to));
}

float MixCapture::ChannelPeak(int channel, double from, double to) const {
    const auto [first, last] = Range(from, to);
    float peak = 0;
    for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(samples[i * 2 + channel]));
    return peak;
}

double MixCapture::DominantHz(double from, double to) const {
    const auto [first, last] = Range(from, to);
    int crossings = 0;
    // A sine rises through zero once a cycle, so 220 crossings in half a second make 440 Hz.
    // Crossings are whole, so a window of 0.1 s tells pitches apart in steps of 10 Hz; silence
    // gives 0.
    for (size_t i = first + 1; i < last; ++i) crossings += samples[(i - 1) * 2] < 0 && samples[i * 2] >= 0;
    const double seconds = static_cast<double>(last - first) / frequency;
    return seconds > 0 ? crossings / seconds : 0;
}

}  // namespace skiff::test
