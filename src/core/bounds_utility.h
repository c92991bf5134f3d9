#pragma once

#include <span>

#include "host/math/geometry.h"

namespace skiff {

class BoundsUtility {
public:
    /// The axis-aligned box around the eight transformed corners.
    static Bounds LocalBoundsToWorldBounds(const Bounds& localBounds, const Matrix4x4& localToWorldMatrix);
    /// Without points, an empty box at the origin.
    static Bounds CreateBoundsFromVertices(std::span<const Vector3> vertices);
};

}  // namespace skiff
