#pragma once

#include "host/render/shadows.h"
#include "render/pipeline/render_target.h"

namespace skiff {

/// One cascade, and its square tile of the atlas.
struct ShadowSliceData {
    host::ShadowCascade cascade;
    /// From the world to the atlas's texture coordinates and depth.
    Matrix4x4 shadowTransform;
    int offsetX = 0;
    int offsetY = 0;
    int resolution = 1024;
};

class ShadowUtils {
public:
    /// The caller gives it back to `RenderTextures`.
    static Ref<RRenderTexture> GetTemporaryShadowTexture(int width, int height, int bits);
    static int GetMaxTileResolutionInAtlas(int atlasWidth, int atlasHeight, int tileCount);
    static Matrix4x4 GetShadowTransform(const Matrix4x4& projection, const Matrix4x4& view);
    static void ApplySliceTransform(ShadowSliceData& slice, int atlasWidth, int atlasHeight);
};

/// Renders the main light's shadows into an atlas of one, two or four cascades, and sets what receivers need to sample
/// it. Only a main camera that comes first in its frame has them.
class MainShadowmap final : public IExecute {
public:
    static constexpr int kMaxCascades = 4;

    explicit MainShadowmap(RenderTarget& renderTarget) : renderTarget(renderTarget) {}

    void Execute(ProcessStep processStep, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(const PipelineContext& context) const;

private:
    bool CalcShadowIsOpening(const PipelineContext& context);
    bool ExtractDirectionalLightMatrix(const PipelineContext& context, const host::Light& light, int shadowResolution);
    void RenderCSM(PipelineContext& context);
    void SetupMainLightShadowReceiverConstants(PipelineContext& context, const host::Light& shadowLight) const;
    void ClearShadowState(PipelineContext& context);

    RenderTarget& renderTarget;
    /// Kept for as long as there are shadows.
    Ref<RRenderTexture> shadowmap;
    int shadowmapWidth = 0;
    int shadowmapHeight = 0;
    int cascadeCount = 0;
    /// Screen-space shadows take the place of the receivers' own sampling, as the setting asked when they turned on.
    bool isUseScreenShadow = false;
    std::array<ShadowSliceData, kMaxCascades> slicesDatas;
};

}  // namespace skiff
