/*
 * Copies a record's trail settings onto the host trail renderer of the node's object and watches
 * for jumps. Both read paths end in Apply, which finds or adds the host component, fills it and
 * notes the current position. While enabled, the component is on the update list, and OnUpdate
 * measures the distance from the last update's position to decide whether the strip is cleared.
 */
#include "world/effects/host_trail_renderer.h"

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/runners.h"

namespace skiff {

void RGUITrailRenderer::Release() {
    RGUIRenderer::Release();
    lastPosition = {};
    trailRenderer = nullptr;
}

void RGUITrailRenderer::Apply(const TrailRendererItem& item, bool isHostEnabled) {
    trailRenderer = GetGameObject()->GetOrAddComponent<host::TrailRenderer>();
    renderer = trailRenderer;
    trailRenderer->SetEnabled(isHostEnabled);
    // Replaces the whole settings struct, so a reused host component keeps no setting from an
    // earlier record.
    static_cast<host::TrailRendererSettings&>(*trailRenderer) = {
        .time = item.time,
        .minVertexDistance = item.minVertexDistance,
        .startWidth = item.startWidth,
        .endWidth = item.endWidth,
        .widthMultiplier = item.widthMultiplier,
        .widthCurve = item.widthCurve,
        .startColor = item.startColor,
        .endColor = item.endColor,
        .colorGradient = item.colorGradient,
        .emitting = item.emitting,
        .textureMode = item.textureMode,
        .alignment = item.alignment,
        .autodestruct = item.autodestruct,
        .numCornerVertices = item.numCornerVertices,
        .numCapVertices = item.numCapVertices,
        .shadowBias = item.shadowBias,
        .generateLightingData = item.generateLightingData,
    };
    SetReflectionProbeUsage(item.reflectionProbeUsage);
    SetRenderingLayerMask(item.renderingLayerMask);
    // Starts the jump test here; measured from the zero that Release leaves, the first update
    // could count as a jump.
    lastPosition = GetTransform()->GetPosition();
}

void RGUITrailRenderer::NoneReadInPool() {
    RGUIRenderer::NoneReadInPool();
    TrailRendererItem defaults;
    defaults.reflectionProbeUsage = host::ReflectionProbeUsage::Off;
    Apply(defaults, true);
}

void RGUITrailRenderer::ReadInPool(int index) {
    RGUIRenderer::ReadInPool(index);
    Apply(RGUITrailRendererComDataPool::GetItem(*this, index), isEnabled);
}

void RGUITrailRenderer::OnEnableInNodeTree() {
    RGUIRenderer::OnEnableInNodeTree();
    RGUIRunners::AddUpdate(this);
}

void RGUITrailRenderer::OnDisableInNodeTree() {
    RGUIRenderer::OnDisableInNodeTree();
    RGUIRunners::RemoveUpdate(this);
}

void RGUITrailRenderer::OnUpdate() {
    const Vector3 position = GetTransform()->GetPosition();
    // Compares squares: a move of 11 gives 121 > 100 and clears, while a move of exactly 10 does
    // not.
    if (SqrMagnitude(position - lastPosition) > kMaxJump * kMaxJump && trailRenderer) trailRenderer->Clear();
    lastPosition = position;
}

}  // namespace skiff
