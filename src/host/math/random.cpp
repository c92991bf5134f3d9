/*
 * Draws integers and floats from one shared generator, built on first use, so both kinds of draw
 * advance the same sequence.
 */
#include "host/math/random.h"

#include <random>

#include "host/base/numeric.h"

namespace skiff {
namespace {

std::mt19937& GetGenerator() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

}  // namespace

void Random::Seed(uint32_t seed) {
    GetGenerator().seed(seed);
}

int Random::Range(int min, int max) {
    // The distribution includes both its ends: Range(0, 3) draws 0, 1 or 2.
    return max > min ? std::uniform_int_distribution<int>(min, max - 1)(GetGenerator()) : min;
}

float Random::Range(float min, float max) {
    return LerpUnclamped(min, max, std::uniform_real_distribution<float>()(GetGenerator()));
}

}  // namespace skiff
