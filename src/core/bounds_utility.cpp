#include "core/bounds_utility.h"

#include <array>

namespace skiff {

Bounds BoundsUtility::LocalBoundsToWorldBounds(const Bounds& localBounds, const Matrix4x4& localToWorldMatrix) {
    // The corners themselves are transformed, rather than the centre and the reach of each axis, so that the box ends
    // exactly at its outermost corners. Main thread only: every call shares the scratch.
    static std::array<Vector3, 8> s_tempBoundVertices;
    const Vector3 high = localBounds.center + localBounds.extents;
    const Vector3 low = localBounds.center - localBounds.extents;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 point((corner & 4) ? low.x : high.x, (corner & 2) ? low.y : high.y,
                            (corner & 1) ? low.z : high.z);
        s_tempBoundVertices[corner] = localToWorldMatrix.MultiplyPoint3x4(point);
    }
    return CreateBoundsFromVertices(s_tempBoundVertices);
}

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
