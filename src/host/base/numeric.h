#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The arithmetic that content and scripts rely on, defined for every input.
namespace skiff {

constexpr float kPi = 3.14159274f;
constexpr float kDeg2Rad = 0.0174532924f;
constexpr float kRad2Deg = 57.29578f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

/// Truncates. Out of range, or not a number, gives the least value.
constexpr int32_t ToInt32(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : kIntMin;
}

constexpr int64_t ToInt64(double value) {
    return value >= -0x1p63 && value < 0x1p63 ? static_cast<int64_t>(value) : std::numeric_limits<int64_t>::min();
}

/// Halves go to the even neighbour.
inline float Round(float value) {
    return std::rint(value);
}

inline int32_t RoundToInt(double value) {
    return ToInt32(std::rint(value));
}

inline int32_t FloorToInt(double value) {
    return ToInt32(std::floor(value));
}

inline int32_t CeilToInt(double value) {
    return ToInt32(std::ceil(value));
}

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Shift counts are taken modulo 32.
constexpr int32_t ShiftLeft(int32_t value, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31));
}

constexpr int32_t ShiftRight(int32_t value, int32_t count) {
    return value >> (count & 31);
}

/// Unlike `std::clamp`, this allows `min` above `max`: the lower bound is tested first.
template <class T>
constexpr T Clamp(T value, T min, T max) {
    return value < min ? min : value > max ? max : value;
}

constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

/// 1 for zero too.
constexpr float Sign(float value) {
    return value >= 0 ? 1.0f : -1.0f;
}

// For floats, vectors and colours.
template <class T>
constexpr T LerpUnclamped(const T& from, const T& to, float t) {
    return from + (to - from) * t;
}

template <class T>
constexpr T Lerp(const T& from, const T& to, float t) {
    return LerpUnclamped(from, to, Clamp01(t));
}

/// Where `value` lies between the two, from 0 to 1; 0 when they are equal.
constexpr float InverseLerp(float from, float to, float value) {
    return from != to ? Clamp01((value - from) / (to - from)) : 0.0f;
}

/// Equal to within a millionth of the larger magnitude.
inline bool Approximately(float a, float b) {
    const float larger = std::abs(a) > std::abs(b) ? std::abs(a) : std::abs(b);
    const float difference = std::abs(a - b);
    return difference < 1e-6f * larger || difference < 8 * std::numeric_limits<float>::denorm_min();
}

/// Wraps `value` into 0 to `length`.
/// What is left of `value` after taking out whole `divisor`s, with the sign of `value`: the quotient is cut towards
/// zero. Exact, as the nearest remainder is and as the result is representable.
inline float TruncatedRemainder(float value, float divisor) {
    const float nearest = std::remainder(value, divisor);
    if (nearest != 0 && std::signbit(nearest) != std::signbit(value)) return nearest + std::copysign(divisor, value);
    return nearest;
}
float Repeat(float value, float length);
float PingPong(float value, float length);
float MoveTowards(float current, float target, float maxStep);
/// One step of a critically damped spring that never overshoots. `velocity` carries over from step to step.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

/// The least power of two that is not below `value`; 0 for values outside 1 to 2^30.
int32_t NextPowerOfTwo(int32_t value);

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace skiff
