/*
 * Fits an orthographic shadow projection around one slice of the camera's view and draws the
 * casters that matter to it. ComputeDirectionalCascade wraps the slice in a sphere, turns the
 * sphere into a tile with a margin and snaps it to whole texels. DrawShadowCasters takes such a
 * sphere, drops casters whose shadow cannot reach it and passes the others to DrawRendererList.
 * Both ignore any light index that FindLight does not accept.
 */
#include "host/render/shadows.h"

#include <algorithm>

#include "host/render/camera.h"
#include "host/render/renderer_list.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"

namespace skiff::host {
namespace {

/// Texels at each side of a tile that stay outside its sphere: the pipeline's border, the filter and the snapping.
constexpr int kMarginTexels = 8;

const VisibleLight* FindLight(const CullingResults& culling, int lightIndex) {
    if (lightIndex < 0 || lightIndex >= std::ssize(culling.visibleLights)) return nullptr;
    const VisibleLight& visible = culling.visibleLights[lightIndex];
    return visible.light && visible.lightType == LightType::Directional ? &visible : nullptr;
}

/// Around the slice of the view between two distances. It is worked out in view space, where the pose cannot disturb
/// it.
Vector4 GetSliceSphere(const Camera& camera, float nearDistance, float farDistance) {
    const auto sqrHalfDiagonal = [&](float distance) {
        const float halfHeight = camera.GetOrthographic() ? camera.GetOrthographicSize()
                                                          : distance * std::tan(camera.GetFieldOfView() * kDeg2Rad / 2);
        return SqrMagnitude(Vector2(halfHeight * camera.GetAspect(), halfHeight));
    };
    const float sqrFar = sqrHalfDiagonal(farDistance);
    // The point of the axis that is as far from the near corners as from the far ones.
    const float balanced = (nearDistance + farDistance) / 2 +
                           (sqrFar - sqrHalfDiagonal(nearDistance)) / (2 * (farDistance - nearDistance));
    // With half diagonals 0.5 at distance 1 and 1.5 at distance 3, the centre lies at 2 + 2 / 4 =
    // 2.5. In wide views the balance point falls beyond the far plane; stopping there gives a
    // smaller sphere that still holds the near corners.
    const float center = std::min(balanced, farDistance);
    return Vector4(camera.GetCameraToWorldMatrix().MultiplyPoint3x4({0, 0, -center}),
                   std::sqrt(sqrFar + (farDistance - center) * (farDistance - center)));
}

}  // namespace

std::optional<Bounds> GetShadowCasterBounds(const CullingResults& culling, int lightIndex) {
    const VisibleLight* visible = FindLight(culling, lightIndex);
    if (!visible) return std::nullopt;
    std::optional<Bounds> bounds;
    for (const CulledRenderer& caster : culling.shadowCasters) {
        if (!caster.renderer) continue;
        if (!Layers::IsInMask(caster.renderer->GetGameObject()->GetLayer(), visible->light->cullingMask)) continue;
        // Starts from a real caster, so that no default box is mixed into the result.
        if (!bounds) bounds = caster.bounds;
        bounds->Encapsulate(caster.bounds);
    }
    return bounds;
}

std::optional<ShadowCascade> ComputeDirectionalCascade(const CullingResults& culling, int lightIndex,
                                                       const Camera& camera, const CascadeRequest& request) {
    const std::optional<Bounds> casters = GetShadowCasterBounds(culling, lightIndex);
    const float start = camera.GetNearClipPlane(), end = std::min(request.shadowDistance, camera.GetFarClipPlane());
    // Boundary i is where cascade i starts and cascade i - 1 ends. From 1 to 101 with a first
    // ratio of 0.1, cascade 0 covers 1 to 11.
    const auto splitAt = [&](int boundary) {
        return boundary == 0               ? start
               : boundary == request.count ? end
                                           : Lerp(start, end, request.splitRatios[boundary - 1]);
    };
    const float nearDistance = splitAt(request.index), farDistance = splitAt(request.index + 1);
    // Having casters also proves that lightIndex is in range, which the view below relies on. An
    // empty slice or a tile no wider than its margins would lead to a division by zero or a
    // negative texel size.
    if (!casters || !(nearDistance < farDistance) || request.resolution <= 2 * kMarginTexels) return std::nullopt;

    const Vector4 sphere = GetSliceSphere(camera, nearDistance, farDistance);
    // At resolution 1024 and radius 10.08, a texel is 20.16 / 1008 = 0.02 and halfSize 10.24,
    // which leaves 0.16, or 8 texels, on each side.
    const float texel = 2 * sphere.w / static_cast<float>(request.resolution - 2 * kMarginTexels);
    const float halfSize = texel * static_cast<float>(request.resolution) / 2;
    // Placed at the world origin, so the texel grid depends on the light's rotation alone and not
    // on the camera.
    const Matrix4x4 view = Matrix4x4::View({}, culling.visibleLights[lightIndex].localToWorldMatrix.GetRotation());
    const Vector3 center = view.MultiplyPoint3x4(sphere.XYZ());
    // Moves the tile by half a texel at most, which the margin absorbs.
    const float x = Round(center.x / texel) * texel, y = Round(center.y / texel) * texel;

    // The view looks down -z, and casters between the light and the sphere count too.
    const float nearPlane = std::min(-center.z - sphere.w, -casters->Transformed(view).GetMax().z);
    return ShadowCascade{view,
                         Matrix4x4::Ortho(x - halfSize, x + halfSize, y - halfSize, y + halfSize,
                                          nearPlane - request.nearPlaneOffset, -center.z + halfSize),
                         sphere};
}

void DrawShadowCasters(const CullingResults& culling, int lightIndex, Vector4 cullingSphere) {
    static const ShaderTagId casterTag = PropertyToId("ShadowCaster");
    // Keeps its capacity between calls. The draw list points into it, so it may be cleared only
    // after DrawRendererList returns.
    static std::vector<CulledRenderer> casters;
    const VisibleLight* visible = FindLight(culling, lightIndex);
    if (!visible) return;

    const Vector3 direction = visible->localToWorldMatrix.GetColumn(2).XYZ();
    for (const CulledRenderer& caster : culling.shadowCasters) {
        // Its shadow sweeps from it along the light.
        const Vector3 toSphere = cullingSphere.XYZ() - caster.bounds.center;
        // The shortest way from the caster's half-line to the sphere's centre. For an offset of
        // (3, 0, 10) and light along +z it is 3 long; the clamp to 0 keeps the line from running
        // back towards the light.
        const Vector3 miss = toSphere - direction * std::max(Dot(toSphere, direction), 0.0f);
        if (Magnitude(miss) <= cullingSphere.w + Magnitude(caster.bounds.extents)) casters.push_back(caster);
    }
    DrawingSettings drawing;
    drawing.criteria = SortingCriteria::OptimizeStateChanges;
    drawing.AddPassTag(casterTag);
    DrawRendererList(casters, culling, drawing,
                     {RenderQueueRange::All(), visible->light->cullingMask, visible->light->renderingLayerMask});
    casters.clear();
}

}  // namespace skiff::host
