/*
 * Runs the one OpenAL mixer behind static functions that share a single `State`. `Open` settles on
 * an output, and `output` then decides what the clock reads, what `Render` writes and whether
 * `EndFrame` mixes. Source names leave through `TakeSource`, which opens the device on demand, and
 * come back through `GiveBackSource` to a free list, so a name is generated only when that list is
 * empty. `EndFrame`, hooked once to the end of the frame, decodes clips, mixes and drops a
 * `Loopback` step, then updates the sources. `Close` undoes `Open` in reverse order but leaves the
 * frame hook in place.
 */
#include "host/audio/audio_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/audio/audio_clip.h"
#include "host/audio/audio_source.h"
#include "host/base/log.h"
#include "host/loop/deferred_libraries.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/timeline/director.h"

namespace skiff::host {
namespace {

/// A frame longer than this is a stall; the loopback device mixes no more than this of it, so the next frame does not
/// pay for the whole wait.
constexpr double kMaxLoopbackStepSeconds = 0.25;

struct State {
    AudioOutput output = AudioOutput::Closed;
    // Outlives `Close`, so a device opened again is captured again.
    bool wantsCaptured = false;
    int capturedFrequency = AudioDevice::kLoopbackFrequency;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int frequency = 0;
    bool hasDeviceClock = false;
    /// Frames that a loopback device has mixed.
    int64_t renderedFrames = 0;
    /// When the dropped loopback mix last caught up.
    double renderedUntil = 0;
    std::vector<float> scratch;
    std::vector<ALuint> freeSources;
    // Names generated since the device opened, whether lent or free. Giving a name back does not
    // lower it; only `Close` does, once the names are deleted.
    int sourcesMade = 0;
    int sourcesInUse = 0;
    bool isOutOfSourcesLogged = false;
    bool isFrameHooked = false;
};

State& GetState() {
    static State state;
    return state;
}

// Leaves `context` null on failure but does not touch the device, which the caller opened and has
// to close.
bool MakeContext(State& state, const ALCint* attributes) {
    state.context = alcCreateContext(state.device, attributes);
    if (!state.context || !alcMakeContextCurrent(state.context)) {
        if (state.context) alcDestroyContext(state.context);
        state.context = nullptr;
        return false;
    }
    return true;
}

bool OpenLoopback(State& state, int frequency) {
    state.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!state.device) return false;
    // Stereo floats are what `Render` and `scratch` assume: two floats a frame. HRTF is turned
    // off, so the mix is plain stereo.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 frequency,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!MakeContext(state, attributes)) {
        alcCloseDevice(state.device);
        state.device = nullptr;
        return false;
    }
    state.frequency = frequency;
    return true;
}

bool OpenDefault(State& state) {
    state.device = alcOpenDevice(nullptr);
    if (!state.device) return false;
    if (!MakeContext(state, nullptr)) {
        alcCloseDevice(state.device);
        state.device = nullptr;
        return false;
    }
    ALCint frequency = 0;
    alcGetIntegerv(state.device, ALC_FREQUENCY, 1, &frequency);
    // `GetDspTime` returns 0 for a frequency of 0 or less, so a device that reports none gets a
    // usable value here.
    state.frequency = frequency > 0 ? frequency : 44100;
    state.hasDeviceClock = alcIsExtensionPresent(state.device, "ALC_SOFT_device_clock");
    return true;
}

}  // namespace

// Only notes the wish, which `Open` reads. If a device is already open, it stays as it is until
// `Close`.
void AudioDevice::UseCapturedLoopback(int frequency) {
    State& state = GetState();
    state.wantsCaptured = true;
    state.capturedFrequency = frequency > 0 ? frequency : kLoopbackFrequency;
}

// Called again by `TakeSource` for each sound, so an open device returns at once, while a failed
// attempt leaves `Closed` and is tried anew. A captured loopback that does not open falls back to
// nothing else.
AudioOutput AudioDevice::Open() {
    State& state = GetState();
    if (state.output != AudioOutput::Closed) return state.output;
    // Comes before the first OpenAL call, since both open functions below need the library.
    LoadDeferredLibrary(DeferredLibrary::OpenAl);
    if (state.wantsCaptured) {
        if (OpenLoopback(state, state.capturedFrequency)) state.output = AudioOutput::Captured;
    } else if (OpenDefault(state)) {
        state.output = AudioOutput::Device;
    } else if (OpenLoopback(state, kLoopbackFrequency)) {
        Log::Warning("[Audio] No sound device opens; sounds are mixed and dropped");
        state.output = AudioOutput::Loopback;
    }
    if (state.output == AudioOutput::Closed) {
        Log::Error("[Audio] Not even a loopback device opens; nothing will sound");
        return state.output;
    }
    // The runtime places sounds itself, in a left-handed space; the conversion is the listener's and the source's.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    state.renderedFrames = 0;
    // Also the zero point of the clock for a `Device` without a device clock: `GetDspTime` then
    // returns the wall time passed since this line.
    state.renderedUntil = Clock::Now();
    // Twice the longest step, in stereo, so that a warm frame allocates nothing.
    if (state.output == AudioOutput::Loopback) {
        // At 48000 frames a second this is 12000 frames, or 24000 floats, which is the most that
        // `EndFrame` asks for in one step.
        state.scratch.resize(static_cast<size_t>(std::ceil(kMaxLoopbackStepSeconds * state.frequency)) * 2);
    }
    state.freeSources.reserve(kMaxSources);
    // Timelines that follow the audio clock follow the mixer's from here on.
    PlayableDirector::SetAudioClock(&AudioDevice::GetDspTime);
    HookFrames();
    return state.output;
}

void AudioDevice::HookFrames() {
    State& state = GetState();
    // `std::exchange` returns the old flag while setting it, so the handler is added on the first
    // call alone, whether a clip or `Open` makes it.
    if (!std::exchange(state.isFrameHooked, true)) Loop::On(FramePhase::End).Add<&AudioDevice::EndFrame>();
}

AudioOutput AudioDevice::GetOutput() {
    return GetState().output;
}

int AudioDevice::GetFrequency() {
    return GetState().frequency;
}

// Picks one of three clocks: the device's own, the wall time since opening, or the frames
// rendered. For a loopback, 24000 frames at 48000 a second read as 0.5 seconds.
double AudioDevice::GetDspTime() {
    State& state = GetState();
    if (state.output == AudioOutput::Closed || state.frequency <= 0) return 0;
    if (state.output == AudioOutput::Device && state.hasDeviceClock) {
        ALCint64SOFT nanoseconds = 0;
        alcGetInteger64vSOFT(state.device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
        return static_cast<double>(nanoseconds) * 1e-9;
    }
    if (state.output == AudioOutput::Device) return Clock::Now() - state.renderedUntil;
    return static_cast<double>(state.renderedFrames) / state.frequency;
}

// For an output other than `Captured` the span is filled with silence and the clock stays put.
void AudioDevice::Render(std::span<float> out) {
    State& state = GetState();
    if (state.output != AudioOutput::Captured) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    // Two floats make one frame: a span of 1024 floats mixes 512 frames.
    const auto frames = static_cast<ALCsizei>(out.size() / 2);
    if (frames <= 0) return;
    alcRenderSamplesSOFT(state.device, out.data(), frames);
    state.renderedFrames += frames;
}

void AudioDevice::EndFrame() {
    State& state = GetState();
    // Runs even while the device is closed, because a clip may be decoding before anything has
    // opened the mixer.
    AudioClip::DecodeSlices();
    if (state.output == AudioOutput::Loopback) {
        const double now = Clock::Now();
        // After a wait of one second, 0.25 seconds are mixed. `renderedUntil` still jumps to now,
        // so the other 0.75 are never made up and the clock falls behind wall time by that much.
        const double step = std::min(now - state.renderedUntil, kMaxLoopbackStepSeconds);
        const auto frames = static_cast<ALCsizei>(step * state.frequency);
        if (frames > 0) {
            alcRenderSamplesSOFT(state.device, state.scratch.data(), frames);
            state.renderedFrames += frames;
        }
        state.renderedUntil = now;
    }
    // Comes after the mix, so that a sound which ended in this step gives its source back in the
    // same frame.
    AudioSource::UpdateAll();
}

void AudioDevice::Close() {
    State& state = GetState();
    if (state.output == AudioOutput::Closed) return;
    // Must run while `output` is still open: `GiveBackSource` ignores names once it is `Closed`.
    // Afterwards the lent names are in `freeSources`, ready to be deleted with the rest.
    AudioSource::StopAll();
    if (!state.freeSources.empty())
        alDeleteSources(static_cast<ALsizei>(state.freeSources.size()), state.freeSources.data());
    state.freeSources.clear();
    state.sourcesMade = 0;
    // The context may not be current when it is destroyed, and the device can be closed only after
    // its contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(state.context);
    alcCloseDevice(state.device);
    state.context = nullptr;
    state.device = nullptr;
    state.output = AudioOutput::Closed;
    state.frequency = 0;
    state.renderedFrames = 0;
    PlayableDirector::SetAudioClock(nullptr);
}

uint32_t AudioDevice::TakeSource() {
    State& state = GetState();
    if (Open() == AudioOutput::Closed) return 0;
    ALuint source = 0;
    if (!state.freeSources.empty()) {
        source = state.freeSources.back();
        state.freeSources.pop_back();
    } else if (state.sourcesMade < kMaxSources) {
        // Clears an error left by an earlier call, so that the check below speaks for
        // `alGenSources` alone.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) source = 0;
        if (source != 0) ++state.sourcesMade;
    }
    if (source == 0) {
        // The flag is not reset, not even by `Close`, so a crowded scene does not fill the log.
        if (!std::exchange(state.isOutOfSourcesLogged, true)) {
            Log::Error("[Audio] All {0} of the mixer's sources are playing; a sound is refused", state.sourcesMade);
        }
        return 0;
    }
    ++state.sourcesInUse;
    return source;
}

void AudioDevice::GiveBackSource(uint32_t source) {
    State& state = GetState();
    if (source == 0 || state.output == AudioOutput::Closed) return;
    alSourceStop(source);
    // OpenAL refuses to delete a buffer that is still attached to a source, and to detach one from
    // a source that is playing. Hence the stop first, then buffer 0.
    alSourcei(source, AL_BUFFER, 0);
    state.freeSources.push_back(source);
    --state.sourcesInUse;
}

int AudioDevice::GetSourcesInUse() {
    return GetState().sourcesInUse;
}

}  // namespace skiff::host
