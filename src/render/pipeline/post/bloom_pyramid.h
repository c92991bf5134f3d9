#pragma once

#include <algorithm>
#include <bit>

#include "host/math/color.h"

/// The arithmetic of bloom, and the passes of its shader, which both render paths share.
namespace skiff::BloomPyramid {

inline constexpr int kMaxLevels = 8;

enum Pass { kPrefilter, kBlurHorizontal, kBlurVertical, kUpsample };

inline int GetLevelCount(Vector2Int prefilterSize, int pyramidSize) {
    const int log2 = static_cast<int>(std::bit_width<unsigned>(std::max({prefilterSize.x, prefilterSize.y, 1}))) - 1;
    return std::max(std::min({log2 - 1, pyramidSize, kMaxLevels}), 1);
}

inline Vector2Int GetNextLevelSize(Vector2Int size) {
    return {std::max(size.x / 2, 1), std::max(size.y / 2, 1)};
}

/// The shader's "_Params". The threshold is a gamma value.
inline Vector4 GetParams(float scatter, float clamp, float threshold) {
    const float linear = GammaToLinear(threshold);
    return {scatter, clamp, linear, linear / 2};
}

/// Adds a frame to `passTime`, and answers whether it is time to render the main camera's bloom anew.
inline bool IsDue(float& passTime, float deltaTime, int frameRate) {
    if (frameRate <= 0) return true;
    const float period = 1 / static_cast<float>(frameRate);
    passTime += std::min(deltaTime, period);
    if (passTime < period) return false;
    passTime -= period;
    return true;
}

}  // namespace skiff::BloomPyramid
