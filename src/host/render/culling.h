#pragma once

#include <vector>

#include "host/render/light.h"
#include "host/render/renderer.h"

namespace skiff::host {

class Camera;

/// What to look for besides the visible renderers.
SKIFF_FLAGS(CullingOptions, int, None = 0, Lights = 1, ShadowCasters = 2, All = 3);

struct CullingParameters {
    static CullingParameters FromCamera(const Camera& camera);

    /// Facing inwards.
    Frustum planes;
    int cullingMask = -1;
    CullingOptions options = CullingOptions::All;
    /// Shadow casters are those within this distance of `origin`, in view or not.
    float shadowDistance = 0;
    Vector3 origin;
};

struct CulledRenderer {
    Ref<Renderer> renderer;
    /// In world space.
    Bounds bounds;
};

struct VisibleLight {
    Ref<Light> light;
    LightType lightType;
    /// The colour times the intensity.
    Color finalColor;
    float range;
    float spotAngle;
    /// Without scale.
    Matrix4x4 localToWorldMatrix;
};

/// What one culling found. Keep it from frame to frame and its memory is reused.
struct CullingResults {
    /// Replaces what it held. Renderers that are forced off, or have no mesh, are never found.
    void Cull(const CullingParameters& parameters);
    void Clear();

    std::vector<CulledRenderer> renderers;
    std::vector<CulledRenderer> shadowCasters;
    /// Directional lights first, each kind in the order they were enabled.
    std::vector<VisibleLight> visibleLights;
    /// The index by which shaders know each visible light, or -1 to hide it from them. It starts as 0, 1, 2 and so on.
    std::vector<int> lightIndexMap;
};

}  // namespace skiff::host
