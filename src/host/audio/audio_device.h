#pragma once

#include <cstdint>
#include <span>

#include "host/base/enum_names.h"

namespace skiff::host {

/// Where the mix goes. `Device` is the system's default output. `Loopback` is what a machine without one gets: the mix
/// is rendered and dropped as each frame ends, so that sounds still start, play and end on time. `Captured` is a
/// loopback device that nobody renders but the caller of `Render`, which is how tests read what was mixed.
SKIFF_ENUM(AudioOutput, uint8_t, Closed, Device, Loopback, Captured);

/// The one mixing device, opened at the first sound. It owns the OpenAL device and context and every OpenAL source
/// name; `AudioSource` borrows a name while it plays and gives it back when it falls silent. Main thread only.
class AudioDevice {
public:
    /// Frames a second of the loopback devices, in stereo floats.
    static constexpr int kLoopbackFrequency = 48000;
    /// OpenAL Soft mixes this many sources at most.
    static constexpr int kMaxSources = 256;

    /// Before the device opens: mix into a loopback device that only `Render` drains, at this rate.
    static void UseCapturedLoopback(int frequency = kLoopbackFrequency);
    /// Opens the device unless it is open; `Closed` only when not even a loopback device could be made.
    static AudioOutput Open();
    static AudioOutput GetOutput();
    /// Frames a second of the mix; 0 while closed.
    static int GetFrequency();

    /// The mixer's clock: seconds of sound mixed since the device opened. It moves in steps of the mixer's updates,
    /// never backwards, and stands still while nothing renders a loopback device.
    static double GetDspTime();

    /// `Captured` only: mixes the next `out.size() / 2` frames into interleaved stereo floats, and moves the clock on.
    static void Render(std::span<float> out);

    /// Stops every sound and lets the device go; the next sound opens it again.
    static void Close();

    // For `AudioSource`: names of OpenAL sources. Zero when all are taken, which is logged once.
    static uint32_t TakeSource();
    static void GiveBackSource(uint32_t source);
    static int GetSourcesInUse();

    /// Turns the frame's audio work from now on, open or not: a clip decodes over frames before the mixer that it
    /// opens when done, so its decoding cannot wait for the mixer to hook the frame.
    static void HookFrames();

private:
    friend class AudioSource;

    /// Renders and drops the frame's share of a `Loopback` device, then lets the sources catch up.
    static void EndFrame();
};

}  // namespace skiff::host
