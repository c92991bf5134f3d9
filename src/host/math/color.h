#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/math/vector.h"

namespace skiff {

/// Transparent black unless given. As with vectors, `==` allows for rounding and `Equals` is exact.
struct Color {
    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
    constexpr explicit Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    static constexpr Color White() { return {1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0}; }
    static constexpr Color Clear() { return {}; }
    /// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA", or one of the basic colour names of the web.
    static std::optional<Color> Parse(std::string_view text);

    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Between sRGB and linear light. Alpha stays.
    Color Linear() const;
    Color Gamma() const;

    constexpr bool Equals(Color c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator==(const Color& c) const { return ToVector4() == c.ToVector4(); }
    constexpr Color operator+(Color c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    constexpr Color operator-(Color c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    constexpr Color operator*(Color c) const { return {r * c.r, g * c.g, b * c.b, a * c.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }

    float r = 0, g = 0, b = 0, a = 0;
};

/// A colour of four bytes.
struct Color32 {
    constexpr Color32() = default;
    constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : r(r), g(g), b(b), a(a) {}
    /// Clamps and rounds.
    explicit Color32(Color color);

    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    constexpr bool operator==(const Color32&) const = default;

    uint8_t r = 0, g = 0, b = 0, a = 0;
};

float GammaToLinear(float value);
float LinearToGamma(float value);

std::string ToText(Color color);
std::string ToText(Color32 color);

}  // namespace skiff
