#pragma once

#include <span>
#include <vector>

#include "host/tween/tweens.h"

namespace skiff::host {

/// A curve cut into straight pieces, so that it can be walked at an even speed.
class TweenPath {
public:
    struct Place {
        Vector3 position;
        /// Of length 1, or zero on a path that goes nowhere.
        Vector3 direction;
    };

    TweenPath() = default;
    /// `points` starts with where the path starts. Bezier points that do not make up a piece are left out.
    TweenPath(std::span<const Vector3> points, PathType type);

    /// `share` of the whole length, clamped to the path. The path must have a point.
    Place GetPlace(float share) const;

private:
    void Add(Vector3 point);
    void AddBezier(Vector3 start, Vector3 firstControl, Vector3 secondControl, Vector3 end);

    std::vector<Vector3> corners;
    std::vector<float> distances;
};

}  // namespace skiff::host
