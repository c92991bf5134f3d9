/*
 * Turns a polygon outline into convex, counter-clockwise pieces with a limited number of vertices.
 * The outline is first thinned out, then refused if it is too small, crosses itself or has no
 * area, and then put in counter-clockwise order, which the later steps rely on. A convex outline
 * is split as a fan. Any other is clipped ear by ear, and each triangle is joined to the newest
 * piece when that keeps it convex and within the limit.
 */
#include "world/physics/2d/polygon_pieces.h"

#include <algorithm>

namespace skiff::physics {
namespace {

// Twice the signed area of the triangle o, a, b: positive for a left turn, negative for a right
// turn, 0 when the three are in line. With o (0,0), a (1,0) and b (0,1) it is 1; with a and b
// swapped it is -1.
float Cross(Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Sums the cross products of the edges, the last one wrapping round to the first point. The unit
// square gives 2 counter-clockwise and -2 clockwise, so the sign tells the winding.
float TwiceArea(std::span<const Vector2> points) {
    float area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2 a = points[i], b = points[(i + 1) % points.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

/// Proper crossings and touches of two segments; shared end points of neighbours are left to the caller.
bool SegmentsMeet(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    // d1 and d2 say on which side of the line c-d the points a and b lie; d3 and d4 do the same
    // for c and d against a-b. A proper crossing needs opposite signs in both pairs.
    const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Only a bounding box test, so it means something only once the cross product has shown that r
    // is on the line through p and q.
    const auto onSegment = [](Vector2 p, Vector2 q, Vector2 r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

bool CrossesItself(std::span<const Vector2> points) {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            // Starting at i + 2 skips the edge that shares a point with edge i. The first and last
            // edges share points[0] as well, which this line covers. With four points that leaves
            // the pairs 0-2 and 1-3.
            if (i == 0 && j == n - 1) continue;
            if (SegmentsMeet(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n])) return true;
        }
    }
    return false;
}

/// Drops repeated points, then points on the line through their neighbours, until none is left to drop.
void Simplify(std::vector<Vector2>& points, float weld) {
    std::size_t kept = 0;
    for (const Vector2 p : points) {
        // Compares with the last point kept, not the last one read, so a run of tiny steps cannot
        // slip through. Writing in place is fine because kept never overtakes the reading
        // position.
        if (kept == 0 || SqrMagnitude(p - points[kept - 1]) > weld * weld) points[kept++] = p;
    }
    while (kept > 1 && SqrMagnitude(points[kept - 1] - points[0]) <= weld * weld) --kept;
    points.resize(kept);
    for (bool isChanged = true; isChanged && points.size() >= 3;) {
        isChanged = false;
        for (std::size_t i = 0; i < points.size() && points.size() >= 3;) {
            const std::size_t n = points.size();
            // After an erase the next point slides into place i, so i stays. The neighbours of the
            // dropped point now form new corners, and one already passed may have become straight,
            // which is why the outer loop goes round again.
            if (Cross(points[(i + n - 1) % n], points[i], points[(i + 1) % n]) == 0) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                isChanged = true;
            } else {
                ++i;
            }
        }
    }
}

// Expects a counter-clockwise triangle. Points on an edge count as inside.
bool IsInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

/// Ear clipping over a ring of indices: each ear's state is worked out once and again only when a neighbour goes.
class EarClipper {
public:
    explicit EarClipper(std::span<const Vector2> points) : points(points), n(static_cast<int>(points.size())) {
        prev.resize(n);
        next.resize(n);
        isEar.resize(n);
        for (int i = 0; i < n; ++i) {
            prev[i] = (i + n - 1) % n;
            next[i] = (i + 1) % n;
        }
        // Needs the whole ring linked first, since IsEar walks it through next.
        for (int i = 0; i < n; ++i) isEar[i] = IsEar(i);
    }

    /// Calls `take(a, b, c)` for each triangle, counter-clockwise. False if it found no ear before the end.
    template <class Take>
    bool Run(Take&& take) {
        int left = n;
        int at = 0;
        while (left > 3) {
            int tried = 0;
            while (!isEar[at] && tried < left) {
                at = next[at];
                ++tried;
            }
            // A full round without an ear ends the run; triangles already handed to take stay with
            // the caller.
            if (!isEar[at]) return false;
            const int a = prev[at], c = next[at];
            take(a, at, c);
            next[a] = c;
            prev[c] = a;
            --left;
            // Only the corners at a and c have changed shape by losing their neighbour, so only
            // their flags are worked out again.
            isEar[a] = IsEar(a);
            isEar[c] = IsEar(c);
            at = c;
        }
        take(prev[at], at, next[at]);
        return true;
    }

private:
    bool IsEar(int i) const {
        const int a = prev[i], c = next[i];
        const Vector2 pa = points[a], pb = points[i], pc = points[c];
        if (Cross(pa, pb, pc) <= 0) return false;
        for (int j = next[c]; j != a; j = next[j]) {
            const Vector2 p = points[j];
            // A point at the same place as a corner would count as inside and block the ear, so it
            // is passed over.
            if (p.Equals(pa) || p.Equals(pb) || p.Equals(pc)) continue;
            if (IsInTriangle(p, pa, pb, pc)) return false;
        }
        return true;
    }

    std::span<const Vector2> points;
    int n;
    std::vector<int> prev, next;
    std::vector<char> isEar;
};

bool IsConvexCorner(Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, c) > 0;
}

/// Grows the last piece by a triangle that shares one of its edges, if the result stays convex and small enough.
bool TryMerge(PolygonPieces& pieces, std::span<const Vector2> points, int a, int b, int c, int maxVertices,
              std::vector<int>& lastPiece) {
    if (lastPiece.empty() || static_cast<int>(lastPiece.size()) >= maxVertices) return false;
    const int tri[3] = {a, b, c};
    const int size = static_cast<int>(lastPiece.size());
    for (int e = 0; e < 3; ++e) {
        const int u = tri[e], v = tri[(e + 1) % 3], w = tri[(e + 2) % 3];
        for (int i = 0; i < size; ++i) {
            // The piece runs v then u where the triangle runs u then v.
            if (lastPiece[i] != v || lastPiece[(i + 1) % size] != u) continue;
            const Vector2 before = points[lastPiece[(i + size - 1) % size]];
            const Vector2 after = points[lastPiece[(i + 2) % size]];
            // The new vertex changes the corners at v and u, and both must stay strict left turns.
            if (!IsConvexCorner(before, points[v], points[w]) || !IsConvexCorner(points[w], points[u], after))
                return false;
            lastPiece.insert(lastPiece.begin() + i + 1, w);
            // The last piece ends the vertex list, so stepping back over the entries after v finds
            // the matching place. Piece 0,1,2 with triangle 0,2,3 meets at i = 2, steps back 0 and
            // becomes 0,1,2,3.
            pieces.vertices.insert(pieces.vertices.end() - (size - i - 1), points[w]);
            ++pieces.sizes.back();
            return true;
        }
    }
    return false;
}

}  // namespace

PolygonCut CutIntoConvexPieces(std::span<const Vector2> outline, int maxVertices, float weld, PolygonPieces& pieces) {
    pieces.vertices.clear();
    pieces.sizes.clear();
    std::vector<Vector2> points(outline.begin(), outline.end());
    Simplify(points, weld);
    if (points.size() < 3) return PolygonCut::TooFewPoints;
    if (CrossesItself(points)) return PolygonCut::Crossing;
    const float area = TwiceArea(points);
    // Written as a negated comparison so that a NaN area is refused too.
    if (!(std::fabs(area) > 0)) return PolygonCut::NoArea;
    if (area < 0) std::reverse(points.begin(), points.end());

    const int n = static_cast<int>(points.size());
    bool isConvex = true;
    for (int i = 0; i < n && isConvex; ++i)
        isConvex = IsConvexCorner(points[i], points[(i + 1) % n], points[(i + 2) % n]);
    if (isConvex) {
        // A fan of pieces from the first point, each sharing an edge with the one before.
        for (int start = 1; start < n - 1; start += maxVertices - 2) {
            // Ten points with a limit of 8 give start 1, end 7 (points 0 to 7) and then start 7,
            // end 9 (points 0, 7, 8, 9), so the sizes are 8 and 4. A limit below 3 would keep
            // start from moving forward.
            const int end = std::min(start + maxVertices - 2, n - 1);
            pieces.vertices.push_back(points[0]);
            for (int i = start; i <= end; ++i) pieces.vertices.push_back(points[i]);
            pieces.sizes.push_back(end - start + 2);
        }
        return PolygonCut::Done;
    }

    std::vector<int> lastPiece;
    const bool isCut = EarClipper(points).Run([&](int a, int b, int c) {
        if (TryMerge(pieces, points, a, b, c, maxVertices, lastPiece)) return;
        lastPiece.assign({a, b, c});
        pieces.vertices.insert(pieces.vertices.end(), {points[a], points[b], points[c]});
        pieces.sizes.push_back(3);
    });
    // Some triangles may have been written before the ears ran out; clearing them keeps a failed
    // cut from leaving half a shape.
    if (!isCut) {
        pieces.vertices.clear();
        pieces.sizes.clear();
        return PolygonCut::NoArea;
    }
    return PolygonCut::Done;
}

}  // namespace skiff::physics
