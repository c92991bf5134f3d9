#pragma once

#include <optional>

#include "host/render/culling.h"

// Shadow maps of directional lights. `lightIndex` points into the culling's visible lights.
namespace skiff::host {

struct CascadeRequest {
    int index = 0;
    /// From 1 to 4.
    int count = 1;
    /// Where each cascade but the last ends, as a share of the distance.
    Vector3 splitRatios;
    /// How far from the camera the last one ends.
    float shadowDistance = 0;
    /// The texels along a side of its tile.
    int resolution = 0;
    /// Room in front of the nearest caster.
    float nearPlaneOffset = 0;
};

struct ShadowCascade {
    Matrix4x4 view;
    Matrix4x4 projection;
    /// The centre and the radius of the part of the view that it covers.
    Vector4 cullingSphere;
};

/// Around all that casts a shadow in this light; none if nothing does.
std::optional<Bounds> GetShadowCasterBounds(const CullingResults& culling, int lightIndex);

/// The cascade keeps its size as the camera turns and moves by whole texels, so that shadows do not shimmer. Its sphere
/// stays clear of the tile's border.
std::optional<ShadowCascade> ComputeDirectionalCascade(const CullingResults& culling, int lightIndex,
                                                       const Camera& camera, const CascadeRequest& request);

/// Draws the "ShadowCaster" passes of the casters that can darken the sphere and share a rendering layer with the
/// light.
void DrawShadowCasters(const CullingResults& culling, int lightIndex, Vector4 cullingSphere);

}  // namespace skiff::host
