// The row `audio_frame`: the players' frame with 5 sounds playing, 50 idle sources and 100 loaded clips, against asking
// the mixer for the state of 5 playing sources.

#include <AL/al.h>

#include <cmath>
#include <numbers>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/audio/audio_clip.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "platform/audio/audio_hosts.h"
#include "platform/audio/web_audio.h"

namespace skiff::bench {
namespace {

constexpr int kClips = 100;
constexpr int kPlaying = 5;
// Stopping this many sounds fills the pool exactly to its cap, which MakeTheScene checks for.
constexpr int kIdle = WebGLWebAudio::kMaxPooledSources;
constexpr int kFrequency = 22050;
constexpr double kClipSeconds = 0.5;
// One frame is too short to time alone. With 1000 frames to a sample, a sample's milliseconds are
// numerically the microseconds of one frame: 2 ms a sample is 2 us a frame.
constexpr int kFramesPerSample = 1000;
constexpr int kSamples = 51;
constexpr int kWarmFrames = 200;
constexpr double kPatienceSeconds = 60;

/// Half a second of a mono tone as a 16-bit WAV file.
std::string MakeWav(float hz) {
    const int frames = static_cast<int>(kClipSeconds * kFrequency);
    std::string out;
    // Writes the low byte first, as WAV wants, whatever the machine's own byte order: 22050 in two
    // bytes is 0x22, then 0x56.
    const auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    out += "RIFF";
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make the 36. With 11025 frames of two bytes the field holds 22086.
    put(36 + frames * 2, 4);
    out += "WAVEfmt ";
    // In order: chunk size, PCM, one channel, sample rate, bytes a second, bytes a frame, bits a
    // sample.
    put(16, 4), put(1, 2), put(1, 2), put(kFrequency, 4), put(kFrequency * 2, 4), put(2, 2), put(16, 2);
    out += "data";
    put(frames * 2, 4);
    for (int i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * hz * i / kFrequency;
        // A negative sample keeps its two's complement bits: -8000 becomes 0xE0C0, written as C0
        // E0.
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(8000 * std::sin(phase)))), 2);
    }
    return out;
}

// The name without its extension, as the player takes it; WriteSource adds ".wav" for both the
// file and the table.
std::string ClipPath(int i) {
    return Format("audio/c{0}", i);
}

/// A game whose audio table has the hundred clips, and whose script only says that it runs.
std::string WriteSource() {
    const std::string folder = BuildPath("audio_frame/source");
    std::string clips;
    for (int i = 0; i < kClips; ++i) {
        // Each clip has its own pitch, from 200 Hz for the first to 695 Hz for the last.
        host::WriteTextFile(Format("{0}/{1}.wav", folder, ClipPath(i)), MakeWav(200 + 5 * static_cast<float>(i)));
        clips += Format(R"({0}"{1}.wav": {{"length": {2}}})", i ? ", " : "", ClipPath(i), kClipSeconds);
    }
    host::WriteTextFile(
        folder + "/game.json",
        Format(R"({{"settings": {{"platType": "Android", "channelId": "dev"}}, "audio": {{"clips": {{{0}}}}}}})",
               clips));
    // MakeTheScene polls the global that this script sets, so the two names must agree.
    host::WriteTextFile(
        folder + "/lua/login/lib/startup.lua",
        "OrvelEngine.GameObject.Find('GameRoot/UILayer/LoadingView'):SetActive(false)\nisReady = true\n");
    return folder;
}

// Tests before it steps, so a condition that already holds costs no frame. The deadline is looked
// at between steps only.
void StepUntil(const std::function<bool()>& done, std::string_view what) {
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!done()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error(std::string(what));
        host::Loop::Step();
    }
}

bool AllLoaded(int count) {
    for (int i = 0; i < count; ++i) {
        const AudioClipLoadItem* item = WebGLWebAudio::GetLoadItem(ClipPath(i));
        // A clip that has no load item yet counts as not loaded, so this can be polled from the
        // first frame.
        if (!item || item->loadState != DownLoadState::DownLoadSucc) return false;
    }
    return true;
}

/// Loads every clip and lets them go, then plays 55 sounds and stops 50 of them, which leaves 5 in play and 50
/// sources idle in the pool.
void MakeTheScene() {
    // Static, so that the game outlives this call: the measured frames run after it returns.
    static const Game game("audio_frame", WriteSource());
    game.StartHere();
    StepUntil([] { return Game::GetGlobal("isReady").AsBool(); }, "the game does not start");
    std::vector<WebGLWebAudio::Handle> handles;
    // This first round is there to load the clips, so that no load falls into the measured frames.
    for (int i = 0; i < kClips; ++i) handles.push_back(WebGLWebAudio::PlayAudioClip(ClipPath(i), false, nullptr));
    StepUntil([] { return AllLoaded(kClips); }, "the clips do not load");
    for (const WebGLWebAudio::Handle& handle : handles) WebGLWebAudio::StopAudioClip(handle.Get());
    // The second round must start at index 0, since the loop that stops sounds picks them by
    // index.
    handles.clear();
    // The first five get true here and must still be playing 1.5 seconds later, three times the
    // length of a clip.
    for (int i = 0; i < kPlaying + kIdle; ++i)
        handles.push_back(WebGLWebAudio::PlayAudioClip(ClipPath(i), i < kPlaying, nullptr));
    host::Loop::Step();
    for (int i = kPlaying; i < kPlaying + kIdle; ++i) WebGLWebAudio::StopAudioClip(handles[i].Get());
    // Past the second after which a sound's end is looked for.
    const double until = host::Clock::Now() + 1.5;
    StepUntil([until] { return host::Clock::Now() > until; }, "the clock stands still");
    // The figures mean something only for this exact scene, so any other one fails the row.
    // Staying under the unload budget keeps the clips from being let go for their size.
    if (WebGLWebAudio::GetPlayingList().size() != kPlaying || WebGLWebAudio::GetPooledSourceCount() != kIdle ||
        WebGLWebAudio::GetTotalAudioClipCount() != kClips ||
        WebGLWebAudio::GetTotalAudioClipSize() >= WebGLWebAudio::kUnloadBudgetBytes)
        throw std::runtime_error(Format("{0} playing, {1} idle, {2} clips", WebGLWebAudio::GetPlayingList().size(),
                                        WebGLWebAudio::GetPooledSourceCount(),
                                        WebGLWebAudio::GetTotalAudioClipCount()));
}

// Calls the two updates directly, so that the rest of the loop's step is not in the figure.
void PlayersFrame() {
    PlatformAudio::UpdateAdapters();
    PlatformAudio::UpdateLateAdapters();
}

enum class Part { Ours, Floor, Allocations };

/// Microseconds a frame, or allocations a frame.
double MeasurePart(Part part) {
    // The floor needs the scene too: it plays the buffers of the clips loaded here.
    MakeTheScene();
    if (part == Part::Allocations) {
        // The first 200 frames go uncounted, so that buffers that grow once are not charged to the
        // later ones. 50 allocations in the next 200 would give 0.25.
        for (int frame = 0; frame < kWarmFrames; ++frame) PlayersFrame();
        const int64_t before = GetAllocationCount();
        for (int frame = 0; frame < kWarmFrames; ++frame) PlayersFrame();
        return static_cast<double>(GetAllocationCount() - before) / kWarmFrames;
    }
    if (part == Part::Ours) {
        return MedianMilliseconds(kSamples,
                                  [] {
                                      for (int frame = 0; frame < kFramesPerSample; ++frame) PlayersFrame();
                                  }) *
               1000 / kFramesPerSample;
    }
    ALuint sources[kPlaying] = {};
    alGenSources(kPlaying, sources);
    for (int i = 0; i < kPlaying; ++i) {
        const AudioClipLoadItem* item = WebGLWebAudio::GetLoadItem(ClipPath(i));
        alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(item->audioClip->GetBuffer()));
        // Looped, because half a second of sound could run out before all the samples are taken.
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcePlay(sources[i]);
    }
    int playing = 0;
    const double floor = MedianMilliseconds(kSamples,
                                            [&] {
                                                for (int frame = 0; frame < kFramesPerSample; ++frame) {
                                                    for (ALuint source : sources) {
                                                        ALint state = AL_STOPPED;
                                                        alGetSourcei(source, AL_SOURCE_STATE, &state);
                                                        // Summing the answers gives the queries a use, and
                                                        // lets the check below tell that the sources really
                                                        // played.
                                                        playing += state == AL_PLAYING;
                                                    }
                                                }
                                            }) *
                         1000 / kFramesPerSample;
    if (playing == 0) throw std::runtime_error("the floor's sources do not play");
    alDeleteSources(kPlaying, sources);
    return floor;
}

const Row row("audio_frame", [] {
    // A process for each part gives each a fresh game, and the allocation count its own warm-up.
    const auto run = [](Part part) { return RunInChild([part] { return MeasurePart(part); }).value; };
    const double ours = run(Part::Ours), floor = run(Part::Floor), allocations = run(Part::Allocations);
    return Figure{ours, floor, "us", Format("{0:.2f} allocations in a warm frame", allocations)};
});

}  // namespace
}  // namespace skiff::bench
