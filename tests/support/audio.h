#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/base/bytes.h"

namespace skiff::test {

/// A sine tone as 16-bit PCM in a WAV file.
Bytes MakeWav(float hz, double seconds, int channels = 1, int frequency = 44100, float amplitude = 0.5f);
/// The same tone as an MP3, through libsndfile's encoder.
Bytes MakeMp3(float hz, double seconds, int channels = 1, int frequency = 44100, float amplitude = 0.5f);

/// Reads the mix: it makes the device a loopback that only it drains, and at the end of each frame renders the
/// frame's share of samples on the clock, which it makes manual. One in a process, made before the first sound.
class MixCapture {
public:
    MixCapture();
    ~MixCapture();
    MixCapture(const MixCapture&) = delete;
    MixCapture& operator=(const MixCapture&) = delete;

    /// Renders this much more at once, outside the frame loop.
    void Render(double seconds);
    /// Drops what was captured; times count from here.
    void Clear();
    /// Seconds captured since the last `Clear`.
    double GetSeconds() const;

    /// The largest magnitude over both channels between two times (seconds since `Clear`).
    float Peak(double from, double to) const;
    float Peak() const { return Peak(0, GetSeconds()); }
    /// Of one channel, 0 left and 1 right.
    float ChannelPeak(int channel, double from, double to) const;
    /// The frequency that dominates, from the upward zero crossings of the left channel.
    double DominantHz(double from, double to) const;

    std::span<const float> GetSamples() const { return samples; }
    int GetFrequency() const { return frequency; }

private:
    void EndFrame();
    std::pair<size_t, size_t> Range(double from, double to) const;

    int frequency;
    std::vector<float> samples;
    double renderedSeconds = 0;
    double clockAtStart = 0;
};

}  // namespace skiff::test
