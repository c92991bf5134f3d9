#pragma once

#include <cstdint>

namespace skiff {

/// The main thread's random numbers, seeded anew for each process. Not for secrets.
class Random {
public:
    static void Seed(uint32_t seed);
    /// From `min` up to, but not including, `max`; `min` when there is nothing between them.
    static int Range(int min, int max);
    static float Range(float min, float max);
};

}  // namespace skiff
