#pragma once

#include "render/objects/texture_object.h"
#include "render/pipeline/features/projection.h"

namespace skiff {

/// Projector shadows on the forward path. It renders the casters from the projector into the global
/// "_ProjectionShadowTexture", then the receivers with the projector's material, whose "_ProjectionMatrix" here leads
/// to clip space. Register it twice: at `BeforeEarlyDrawPass`, and at `AfterRenderingOpaques` or, in the UI, at
/// `BeforeRenderingTransparents`.
class ZQShadowProject final : public Projection {
public:
    ZQShadowProject();
    ~ZQShadowProject() override { Dispose(); }

    /// With a null `casterMaterial`, casters are drawn with their own.
    void SetProjector(host::Projector* value, host::Material* casterMaterial, RtDimensionSize size);
    /// In the UI it culls for itself, and only transparent renderers on the layer "UI3D" cast.
    void SetIsInUI(bool value) { isInUI = value; }
    /// Gives the shadow texture back, which otherwise keeps the size that it first had.
    void Dispose();

    using Projection::Execute;
    void Execute(PassEvent passEvent, PipelineContext& context) override;

private:
    Matrix4x4 GetViewMatrix() const;
    void RenderCasterShadow(PipelineContext& context, const host::CullingResults& culled);
    void RenderInCullingResults(PipelineContext& context, const host::CullingResults& culled);

    Ref<RRenderTexture> shadowRt;
    int castShadowLayerMask;
    Ref<host::Material> overrideMaterial;
    RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
    bool isInUI = false;
};

}  // namespace skiff
