/*
 * Casts a ray into the caller's buffer and scans the filled part for the smallest distance.
 */
#include "world/actors/cameras/nearest_hit.h"

namespace skiff {

const RRaycastHit* RaycastNearest(const Ray& ray, float maxDistance, int layerMask, std::span<RRaycastHit> hits) {
    const int count = RPhysics::RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, hits);
    const RRaycastHit* nearest = nullptr;
    for (const RRaycastHit& hit : hits.first(count)) {
        if (!nearest || hit.distance < nearest->distance) nearest = &hit;
    }
    // Points into `hits`, so it is valid only until that buffer is reused.
    return nearest;
}

}  // namespace skiff
