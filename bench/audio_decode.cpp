// The row `audio_decode`: a three-minute stereo MP3 made into a clip slice by slice, as a download is, against
// libmpg123 decoding the same bytes into one buffer.

#include <mpg123.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "harness.h"
#include "host/audio/audio_clip.h"
#include "host/audio/audio_device.h"
#include "host/base/files.h"
#include "host/base/format.h"

namespace skiff::bench {
namespace {

constexpr int kRuns = 5;
constexpr int kSeconds = 180;
constexpr int kFrequency = 44100;

/// Three minutes of two chords over a slow swell, encoded by sox at 128 kbit/s: about 2.9 MB.
std::shared_ptr<const Bytes> MakeMp3() {
    const std::string path = BuildPath("audio_decode/music.mp3");
    if (!host::ReadFile(path)) {
        host::CreateFolders(BuildPath("audio_decode"));
        const std::string command = Format(
            "sox -n -r {0} -c 2 -b 16 -C 128 '{1}' synth {2} sine 220 sine 277.18 remix - - tremolo 0.2 40 "
            "gain -9 2>/dev/null",
            kFrequency, path, kSeconds);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("sox could not make the MP3");
    }
    return std::make_shared<const Bytes>(host::ReadFile(path).value());
}

/// The longest that one frame spent on the clip, in milliseconds: its header and scan, or one frame's slices. In real
/// time, and in the processor time of this thread, which leaves out the time that the thread waited for a processor.
double longestFrameMs = 0;
double longestFrameCpuMs = 0;

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void TimeFrame(const std::function<void()>& work) {
    const double cpuStart = ThreadCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    longestFrameMs = std::max(longestFrameMs, ms);
    longestFrameCpuMs = std::max(longestFrameCpuMs, ThreadCpuMilliseconds() - cpuStart);
}

/// The clip decodes a slice at a time within each frame's budget; only the time spent decoding is counted.
double DecodeAsClip(const std::shared_ptr<const Bytes>& bytes) {
    std::string error;
    Ref<host::AudioClip> clip;
    TimeFrame([&] { clip = host::AudioClip::Decode("music", bytes, host::AudioType::Mp3, error); });
    if (!clip) throw std::runtime_error("the MP3 was refused: " + error);
    while (clip->GetLoadState() == host::AudioDataLoadState::Loading) TimeFrame(host::AudioClip::DecodeSlices);
    if (clip->GetLoadState() != host::AudioDataLoadState::Loaded || clip->GetChannels() != 2)
        throw std::runtime_error("the clip did not load");
    const double frames = clip->GetSamples();
    clip->Destroy();
    return frames;
}

/// Into a buffer of its own each time, as the clip's samples are.
double DecodeWithMpg123(const Bytes& bytes) {
    std::vector<int16_t> out;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle || mpg123_open_feed(handle) != MPG123_OK) throw std::runtime_error("libmpg123 does not open");
    out.resize(static_cast<size_t>(kSeconds + 1) * kFrequency * 2);
    size_t written = 0, done = 0;
    int result = mpg123_decode(handle, bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(out.data()),
                               out.size() * sizeof(int16_t), &done);
    written += done;
    while (result == MPG123_NEW_FORMAT || result == MPG123_OK) {
        const size_t room = out.size() * sizeof(int16_t) - written;
        if (room == 0) break;
        result = mpg123_decode(handle, nullptr, 0, reinterpret_cast<unsigned char*>(out.data()) + written, room, &done);
        written += done;
    }
    mpg123_delete(handle);
    return static_cast<double>(written) / (2 * sizeof(int16_t));
}

const Row row("audio_decode", [] {
    const std::shared_ptr<const Bytes> bytes = MakeMp3();
    if (host::AudioDevice::Open() == host::AudioOutput::Closed) throw std::runtime_error("there is no mixer");
    double ours = 0, floor = 0;
    const double oursMs = MedianMilliseconds(kRuns, [&] { ours = DecodeAsClip(bytes); });
    mpg123_init();
    const double floorMs = MedianMilliseconds(kRuns, [&] { floor = DecodeWithMpg123(*bytes); });
    return Figure{oursMs, floorMs, "ms",
                  Format("{0} KiB, {1:.0f} and {2:.0f} frames, at most {3:.2f} ms decoding in a frame "
                         "({4:.2f} ms of processor time)",
                         bytes->size() / 1024, ours, floor, longestFrameMs, longestFrameCpuMs)};
});

}  // namespace
}  // namespace skiff::bench
