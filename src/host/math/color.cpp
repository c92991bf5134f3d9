/*
 * Reads colours from hex digits or names, converts their channels between gamma and linear light
 * or to bytes, and writes them as text. Names are looked up as hex strings, so both notations end
 * in the same parser.
 */
#include "host/math/color.h"

#include <charconv>

#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff {
namespace {

// Each value must start with '#', or Parse would look it up as a name again.
constexpr std::pair<std::string_view, std::string_view> kNamedColors[] = {
    {"aqua", "#00ffff"},    {"black", "#000000"},    {"blue", "#0000ff"},      {"brown", "#a52a2a"},
    {"cyan", "#00ffff"},    {"darkblue", "#00008b"}, {"fuchsia", "#ff00ff"},   {"gray", "#808080"},
    {"green", "#008000"},   {"grey", "#808080"},     {"lightblue", "#add8e6"}, {"lime", "#00ff00"},
    {"magenta", "#ff00ff"}, {"maroon", "#800000"},   {"navy", "#000080"},      {"olive", "#808000"},
    {"orange", "#ffa500"},  {"purple", "#800080"},   {"red", "#ff0000"},       {"silver", "#c0c0c0"},
    {"teal", "#008080"},    {"white", "#ffffff"},    {"yellow", "#ffff00"},
};

std::optional<Color> ParseHexDigits(std::string_view digits) {
    const std::size_t count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8) return std::nullopt;

    const std::size_t width = count <= 4 ? 1 : 2;
    // Alpha stays opaque when the text has only three channels.
    uint8_t channels[] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < count / width; ++i) {
        const char* first = digits.data() + i * width;
        // Parsing must reach the end of the channel, which refuses a non-hex character in either
        // place.
        if (std::from_chars(first, first + width, channels[i], 16).ptr != first + width) return std::nullopt;
        // Doubles the digit, 8 becoming 0x88, so "f80" means the same as "ff8800".
        if (width == 1) channels[i] *= 0x11;
    }
    return Color32(channels[0], channels[1], channels[2], channels[3]).ToColor();
}

uint8_t ToByte(float channel) {
    // Clamped before scaling, so 1.7 gives 255 and -0.2 gives 0 instead of wrapping in the byte.
    return static_cast<uint8_t>(RoundToInt(Clamp01(channel) * 255));
}

}  // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (text.starts_with('#')) return ParseHexDigits(text.substr(1));
    for (const auto& [name, hex] : kNamedColors) {
        if (EqualsIgnoreCase(name, text)) return Parse(hex);
    }
    return std::nullopt;
}

Color Color::Linear() const {
    // Alpha is coverage rather than light, so it has no curve.
    return {GammaToLinear(r), GammaToLinear(g), GammaToLinear(b), a};
}

Color Color::Gamma() const {
    return {LinearToGamma(r), LinearToGamma(g), LinearToGamma(b), a};
}

Color32::Color32(Color color) : Color32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)) {}

float GammaToLinear(float value) {
    // Keeps full intensity exact, whatever rounding the power would bring.
    if (value == 1) return 1;
    // The sRGB curve: straight near black, a power above. Negative values take the straight part,
    // so pow never gets a negative base.
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float LinearToGamma(float value) {
    if (value == 1) return 1;
    // The inverse curve, switching at the matching point: 0.04045 / 12.92 is about 0.0031308.
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1 / 2.4f) - 0.055f;
}

std::string ToText(Color color) {
    // The channels are passed on unclamped, so values above 1 remain visible in the text.
    return Format("RGBA({0}, {1}, {2}, {3})", color.r, color.g, color.b, color.a);
}

std::string ToText(Color32 color) {
    return Format("RGBA({0}, {1}, {2}, {3})", color.r, color.g, color.b, color.a);
}

}  // namespace skiff
