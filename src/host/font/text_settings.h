#pragma once

#include <cstdint>

#include "host/font/font.h"
#include "host/math/color.h"

namespace skiff::host {

SKIFF_ENUM(TextAnchor, uint8_t, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
           LowerCenter, LowerRight);
SKIFF_ENUM(HorizontalOverflow, uint8_t, Wrap, Overflow);
/// `Truncate` drops the lines that do not fit, but never the first.
SKIFF_ENUM(VerticalOverflow, uint8_t, Truncate, Overflow);

/// All that a layout depends on besides its text. Any values are safe.
struct TextSettings {
    /// Larger sizes count as this.
    static constexpr int kMaxFontSize = 1000;

    /// Colour, extents and pivot are compared allowing for rounding.
    bool operator==(const TextSettings&) const = default;

    Ref<Font> font;
    /// A colour tag replaces it, but keeps its alpha as a factor.
    Color color;
    /// 0 is the font's own size. A static font has no other, and no styles.
    int fontSize = 0;
    float lineSpacing = 0;
    bool richText = false;
    /// Sizes and extents are multiplied by it, and everything that the generator gives is in the resulting pixels.
    /// 0 counts as 1.
    float scaleFactor = 0;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor anchor = TextAnchor::UpperLeft;
    /// Aligns the glyphs' ink instead of their advances and line heights.
    bool alignByGeometry = false;
    /// Takes the largest size within the two bounds at which the whole text fits the extents.
    bool bestFit = false;
    int minSize = 0;
    int maxSize = 0;
    /// Makes `GetExtents` give the size of the text instead of `extents`.
    bool updateBounds = false;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    Vector2 extents;
    Vector2 pivot;
    /// Keeps the lines that `Truncate` would drop.
    bool generateOutOfBounds = false;
};

}  // namespace skiff::host
