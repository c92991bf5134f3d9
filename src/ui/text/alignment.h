#pragma once

#include "host/font/text_settings.h"

namespace skiff {

/// The share of the free room that an anchor leaves to the left of a text, and above it: 0, a half or 1.
inline Vector2 GetAlignmentFactors(host::TextAnchor anchor) {
    constexpr int kAnchorsPerRow = 3;
    const int index = anchor <= host::TextAnchor::LowerRight ? ToUnderlying(anchor) : 0;
    return Vector2Int{index % kAnchorsPerRow, index / kAnchorsPerRow}.ToVector2() / 2;
}

}  // namespace skiff
