#pragma once

#include <cstdint>
#include <span>

namespace skiff {

/// The particle library's random source. No generator ever runs: a draw moves a cursor over two fixed tables, so a
/// system whose cursors start where they started before replays the same births on every machine. The shared cursor
/// is process-wide and every shared draw anywhere in the library moves it; a caller that wants its own sequence keeps
/// a cursor of its own (a setting's fixed cursors) and passes it in. A cursor is any int32: one outside the tables is
/// brought back to the start by the next draw. Main thread only.
class GPUParticleCore {
public:
    static constexpr int32_t kTableSize = 512;
    /// The integer table holds 0 up to, but not including, this.
    static constexpr int32_t kIntRange = 200;

    /// The next float of the shared cursor, in (0, 1).
    static float GetRandomNumb();
    /// From the caller's cursor when `isFixed`, else the shared draw.
    static float GetRandomNumb(bool isFixed, int32_t& randomIndex);
    /// When `isFixed`, evenly spaced steps of 1/512 from the caller's cursor, each jittered by up to half of
    /// `randomRange` and wrapped back into 0 to 1; else the shared draw, whatever the range.
    static float GetRandomNumb(bool isFixed, float randomRange, int32_t& randomIndex);
    /// An integer from 0 to 199, on the same cursors as the float draws.
    static int32_t GetRandomNumbInt(bool isFixed, int32_t& randomIndex);

    /// A seek from a record as a cursor: brought into the tables, modulo their size and never negative.
    static constexpr int32_t ToCursor(int32_t seek) { return (seek % kTableSize + kTableSize) % kTableSize; }

    /// The shared cursor; 0 when the process starts, and never reset after.
    static int32_t GetRandomNumberIndex() { return randomNumberIndex; }
    static std::span<const float> GetRandomNumbers();
    static std::span<const int32_t> GetRandomNumbersInt();

    /// For tests, which need the shared sequence from a known place.
    static void SetRandomNumberIndex(int32_t index) { randomNumberIndex = index; }

private:
    static inline int32_t randomNumberIndex = 0;
};

}  // namespace skiff
