/*
 * Wraps, steps and smooths floats, and converts them to and from 16-bit halves through the
 * compiler's `_Float16`.
 */
#include "host/base/numeric.h"

#include <algorithm>
#include <bit>

namespace skiff {

float Repeat(float value, float length) {
    // Flooring makes negative values wrap upwards: -1 with length 3 gives -1 + 3 = 2. The clamp
    // catches results that rounding pushes outside the range.
    return Clamp(value - std::floor(value / length) * length, 0.0f, length);
}

float PingPong(float value, float length) {
    // For 5 with length 3, `Repeat` over 6 gives 5, and 3 - |5 - 3| = 1.
    return length - std::abs(Repeat(value, length * 2) - length);
}

float MoveTowards(float current, float target, float maxStep) {
    return std::abs(target - current) <= maxStep ? target : current + Sign(target - current) * maxStep;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    constexpr float kLeastSmoothTime = 0.0001f;
    // Keeps the division below finite when the time is zero.
    smoothTime = std::max(kLeastSmoothTime, smoothTime);
    const float frequency = 2 / smoothTime;

    // A rational approximation of exp(-x).
    const float x = frequency * deltaTime;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);

    const float maxOffset = maxSpeed * smoothTime;
    const float offset = Clamp(current - target, -maxOffset, maxOffset);
    const float push = (velocity + frequency * offset) * deltaTime;
    velocity = (velocity - frequency * push) * decay;
    const float next = current - offset + (offset + push) * decay;

    // True when the step has passed the target, which then becomes the result, at rest.
    if ((target > current) == (next > target)) {
        velocity = 0;
        return target;
    }
    return next;
}

int32_t NextPowerOfTwo(int32_t value) {
    // 2^30 is the greatest power that an `int32_t` holds.
    return value < 1 || value > (1 << 30) ? 0 : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(value)));
}

uint16_t FloatToHalf(float value) {
    return std::bit_cast<uint16_t>(static_cast<_Float16>(value));
}

float HalfToFloat(uint16_t half) {
    return static_cast<float>(std::bit_cast<_Float16>(half));
}

}  // namespace skiff
