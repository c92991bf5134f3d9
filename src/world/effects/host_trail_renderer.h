#pragma once

#include "host/render/trail_renderer.h"
#include "object/data/data_pool.h"
#include "render/components/renderer.h"

namespace skiff {

struct TrailRendererItem {
    static constexpr std::string_view kPoolName = "RGUITrailRendererComDataPool";
    /// The trail readers step to each record's end before they check the section's, so the last record may hold
    /// bytes past its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("reflectionProbeUsage", reflectionProbeUsage, host::ReflectionProbeUsage::BlendProbes);
        f.Int("renderingLayerMask", renderingLayerMask, 1);
        f.Float("startWidth", startWidth, 1);
        f.Float("endWidth", endWidth, 1);
        f.Float("widthMultiplier", widthMultiplier, 1);
        f.Float("minVertexDistance", minVertexDistance, 0.1f);
        f.Float("shadowBias", shadowBias, 0.5f);
        f.Float("time", time, 5);
        f.Bool("autodestruct", autodestruct);
        f.Bool("emitting", emitting, true);
        f.Int("numCornerVertices", numCornerVertices);
        f.Int("numCapVertices", numCapVertices);
        f.Bool("generateLightingData", generateLightingData);
        f.Enum("textureMode", textureMode, host::LineTextureMode::Stretch);
        f.Enum("alignment", alignment, host::LineAlignment::View);
        f.ColorId("startColor", startColor);
        f.ColorId("endColor", endColor);
        f.GradientId("colorGradient", colorGradient);
        f.CurveId("widthCurve", widthCurve);
    }

    host::ReflectionProbeUsage reflectionProbeUsage = host::ReflectionProbeUsage::BlendProbes;
    uint32_t renderingLayerMask = 1;
    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    bool autodestruct = false;
    bool emitting = true;
    int numCornerVertices = 0;
    int numCapVertices = 0;
    float minVertexDistance = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    float shadowBias = 0.5f;
    bool generateLightingData = false;
    host::LineTextureMode textureMode = host::LineTextureMode::Stretch;
    host::LineAlignment alignment = host::LineAlignment::View;
    float time = 5;
    /// Not in the record.
    uint8_t numPositions = 0;
    Gradient colorGradient;
    AnimationCurve widthCurve;
};
using RGUITrailRendererComDataPool = ComDataPool<TrailRendererItem>;

/// Configures the host trail renderer of its node's object from its record, and clears the trail when the node jumps
/// farther than `kMaxJump` in a frame, so that no strip stretches across the jump.
class RGUITrailRenderer final : public RGUIRenderer {
public:
    static constexpr ComType kComType = ComType::TrailRenderer;
    static constexpr float kMaxJump = 10;

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    host::TrailRenderer* GetHostTrail() const { return trailRenderer.Get(); }

private:
    void Apply(const TrailRendererItem& item, bool isHostEnabled);

    Vector3 lastPosition;
    Ref<host::TrailRenderer> trailRenderer;
};

}  // namespace skiff
