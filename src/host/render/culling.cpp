/*
 * Sorts the scene's renderers and lights into what one view needs. `FromCamera` takes the view
 * from a camera, the caller adjusts the options and shadow distance, and `Cull` then tests each
 * renderer once for the view and once for shadows before it gathers the lights.
 */
#include "host/render/culling.h"

#include <algorithm>
#include <numeric>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"

namespace skiff::host {
namespace {

// Tests the sphere of the light's range, for spot lights too, whose cone is not considered. With a
// range of 10, a light 8 behind a plane passes and one 12 behind it fails. Near the frustum's
// corners a sphere can pass without touching it, which costs a needless light but loses none.
bool ReachesIntoView(const Light& light, const Frustum& planes) {
    const Vector3 position = light.GetTransform()->GetPosition();
    return std::ranges::all_of(planes,
                               [&](const Plane& plane) { return plane.GetDistanceToPoint(position) >= -light.range; });
}

void FindLights(const CullingParameters& parameters, std::vector<VisibleLight>& found) {
    for (const bool wantsDirectional : {true, false}) {
        for (Light* light : Light::GetAllLights()) {
            if ((light->type == LightType::Directional) != wantsDirectional) continue;
            if (light->bakeType == LightBakeType::Baked || light->intensity <= 0) continue;
            if (!Layers::IsInMask(light->GetGameObject()->GetLayer(), parameters.cullingMask)) continue;
            if (!wantsDirectional && !ReachesIntoView(*light, parameters.planes)) continue;
            const Transform& pose = *light->GetTransform();
            found.push_back({light, light->type, light->color * light->intensity, light->range, light->spotAngle,
                             Matrix4x4::TRS(pose.GetPosition(), pose.GetRotation(), Vector3::One())});
        }
    }
}

}  // namespace

// `shadowDistance` stays 0 here, so `Cull` finds no shadow casters until the caller sets it,
// although `options` asks for them.
CullingParameters CullingParameters::FromCamera(const Camera& camera) {
    CullingParameters parameters;
    parameters.planes = camera.GetFrustum();
    parameters.cullingMask = camera.GetCullingMask();
    parameters.origin = camera.GetCameraToWorldMatrix().GetPosition();
    return parameters;
}

void CullingResults::Clear() {
    renderers.clear();
    shadowCasters.clear();
    visibleLights.clear();
    lightIndexMap.clear();
}

void CullingResults::Cull(const CullingParameters& parameters) {
    Clear();
    // The distance is squared below, so without the sign check -5 would act like 5.
    const bool wantsCasters =
        HasAny(parameters.options, CullingOptions::ShadowCasters) && parameters.shadowDistance > 0;
    for (Renderer* renderer : Renderer::GetAllRenderers()) {
        if (renderer->forceRenderingOff ||
            !Layers::IsInMask(renderer->GetGameObject()->GetLayer(), parameters.cullingMask) || !renderer->GetMesh())
            continue;
        const Bounds bounds = renderer->GetBounds();
        // The two tests are independent: a renderer may land in both lists, and one that only
        // casts a shadow from out of view is not marked visible.
        if (renderer->shadowCastingMode != ShadowCastingMode::ShadowsOnly &&
            TestPlanesBounds(parameters.planes, bounds)) {
            renderer->MarkVisible();
            renderers.push_back({renderer, bounds});
        }
        if (wantsCasters && renderer->shadowCastingMode != ShadowCastingMode::Off &&
            bounds.SqrDistance(parameters.origin) <= parameters.shadowDistance * parameters.shadowDistance) {
            shadowCasters.push_back({renderer, bounds});
        }
    }

    if (HasAny(parameters.options, CullingOptions::Lights)) FindLights(parameters, visibleLights);
    // Sized after the lights are found, to keep one entry per light; without the `Lights` option
    // both stay empty.
    lightIndexMap.resize(visibleLights.size());
    std::iota(lightIndexMap.begin(), lightIndexMap.end(), 0);
}

}  // namespace skiff::host
