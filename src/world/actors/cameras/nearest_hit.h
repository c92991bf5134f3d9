#pragma once

#include <span>

#include "world/physics/raycast_scene.h"

namespace skiff {

/// The nearest hit of a ray among every registered collider that it hits, written first into `hits` by the raycast
/// scene's walk, which stops once `hits` is full. Of equal distances the first in slot order wins; null on a miss.
/// Straight down, the nearest is the highest.
/// The mask of one layer; none for a layer that the host lacks (-1).
constexpr int LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
}

const RRaycastHit* RaycastNearest(const Ray& ray, float maxDistance, int layerMask, std::span<RRaycastHit> hits);

}  // namespace skiff
