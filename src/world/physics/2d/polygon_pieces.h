#pragma once

#include <span>
#include <vector>

#include "host/base/enum_names.h"
#include "host/math/vector.h"

namespace skiff::physics {

SKIFF_ENUM(PolygonCut, uint8_t, Done, TooFewPoints, NoArea, Crossing);

/// Convex pieces of a polygon, for an engine that takes only convex shapes of few vertices. Piece i is the
/// `sizes[i]` vertices after those of the pieces before it, counter-clockwise. Buffers are the caller's, reused.
struct PolygonPieces {
    std::vector<Vector2> vertices;
    std::vector<int> sizes;
};

/// Cuts an outline, convex or not and in either winding, into convex pieces of at most `maxVertices` (3 or more) that
/// cover it exactly, so that their areas and point tests are the outline's. Points closer than `weld` to the one before
/// and points on the line between their neighbours are dropped first. Fewer than three points left, no area, or an
/// outline that crosses itself gives no pieces. Quadratic in the number of points.
PolygonCut CutIntoConvexPieces(std::span<const Vector2> outline, int maxVertices, float weld, PolygonPieces& pieces);

}  // namespace skiff::physics
