#pragma once

#include <vector>

#include "host/base/enum_names.h"
#include "host/math/color.h"

namespace skiff {

/// `Fixed` does not blend: it gives the first key at or after the time.
SKIFF_ENUM(GradientMode, uint8_t, Blend, Fixed);

/// A colour over a time from 0 to 1, with colour and alpha keyed apart, each in order of time.
/// Without keys it is opaque white.
struct Gradient {
    struct ColorKey {
        Color color;
        float time = 0;
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
    };

    Color Evaluate(float time) const;

    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;
};

}  // namespace skiff
