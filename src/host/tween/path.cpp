/*
 * Flattens a path into corners, with the distance walked up to each one kept at the same index.
 * The constructor feeds straight points or Bezier pieces through Add, and GetPlace then searches
 * the distances.
 */
#include "host/tween/path.h"

#include <algorithm>

namespace skiff::host {

TweenPath::TweenPath(std::span<const Vector3> points, PathType type) {
    const int last = static_cast<int>(points.size()) - 1;
    // Clamping repeats the first and last point, which gives the outer Catmull-Rom pieces their
    // missing neighbours.
    const auto at = [&](int index) { return points[Clamp(index, 0, last)]; };
    if (last >= 0) Add(points[0]);

    if (type == PathType::CubicBezier) {
        for (int i = 0; i + 3 <= last; i += 3) AddBezier(at(i), at(i + 1), at(i + 2), at(i + 3));
    } else if (type == PathType::CatmullRom) {
        for (int i = 0; i < last; ++i) {
            AddBezier(at(i), at(i) + (at(i + 1) - at(i - 1)) / 6, at(i + 1) - (at(i + 2) - at(i)) / 6, at(i + 1));
        }
    } else {
        for (int i = 1; i <= last; ++i) Add(at(i));
    }
}

void TweenPath::Add(Vector3 point) {
    // Skipping repeats avoids pieces without length, which would have no direction.
    if (!corners.empty() && point.Equals(corners.back())) return;
    distances.push_back(corners.empty() ? 0 : distances.back() + Distance(corners.back(), point));
    corners.push_back(point);
}

void TweenPath::AddBezier(Vector3 start, Vector3 firstControl, Vector3 secondControl, Vector3 end) {
    constexpr int kPieces = 32;
    for (int piece = 1; piece < kPieces; ++piece) {
        const float t = static_cast<float>(piece) / kPieces;
        const float u = 1 - t;
        Add(start * (u * u * u) + firstControl * (3 * u * u * t) + secondControl * (3 * u * t * t) + end * (t * t * t));
    }
    Add(end);
}

TweenPath::Place TweenPath::GetPlace(float share) const {
    if (corners.size() == 1) return {corners[0], {}};
    const float distance = share * distances.back();
    // Leaving out both ends of the list keeps next between 1 and the last index. With distances 0,
    // 3, 7 and share 0.5, distance is 3.5, next is 2 and along is 0.125.
    const auto next = std::lower_bound(distances.begin() + 1, distances.end() - 1, distance) - distances.begin();
    const Vector3 from = corners[next - 1];
    const Vector3 to = corners[next];
    const float along = InverseLerp(distances[next - 1], distances[next], distance);
    return {share >= 1 ? to : Lerp(from, to, along), Normalized(to - from)};
}

}  // namespace skiff::host
