#include "core/bounds_utility.h"

namespace skiff {

Bounds BoundsUtility::CreateBoundsFromVertices(std::span<const Vector3> vertices) {
    if (vertices.empty()) return {};
    Vector3 min = vertices.front();
    Vector3 max = min;
    for (const Vector3& vertex : vertices) {
        min = Min(min, vertex);
        max = Max(max, vertex);
    }
    return Bounds::FromCenterSize((min + max) * 0.5f, max - min);
}

}  // namespace skiff
