#pragma once

#include <optional>

#include "host/render/render_context.h"
#include "render/pipeline/features/scriptable.h"
#include "render/pipeline/settings/features_profile.h"
#include "render/pipeline/settings/modules.h"
#include "render/pipeline/settings/pipeline_resources.h"
#include "render/pipeline/settings/settings.h"
#include "render/pipeline/settings/world.h"

namespace skiff {

/// Everything that a game sets about its rendering. It ships with the client, with its shaders in the same bundle.
class QelRenderPipelineAsset final : public host::RenderPipelineAsset {
public:
    static const host::AssetType kAssetType;
    static constexpr std::string_view kResourceName = "RenderPipeline";

    Ref<host::RenderPipeline> CreatePipeline() override;

    /// As every forward frame begins.
    void GetSetting(PipelineContext& context);
    /// Call it after changing the list of features, or a group that has a dirty flag.
    void MarkDirty();

    /// What the user's resources answer, or else the built-in ones:
    /// `GetDefault(&BasePipelineResources::GetDefaultShader)`.
    template <class T>
    T* GetDefault(T* (BasePipelineResources::*query)() const) const {
        T* answer = userResources ? (*userResources.*query)() : nullptr;
        return answer ? answer : (builtinResources.*query)();
    }
    /// The names that the built-in resources and then the user's give the rendering layers, in one array that every
    /// asset shares and that each call fills again.
    const BasePipelineResources::LayerNames& GetRenderingLayerMaskNames() const;

    PipelineResources builtinResources;
    std::optional<ZQPipelineResources> userResources;
    std::optional<SrpFeaturesProfile> srpFeaturesSetting;
    FeaturesSettings featuresSetting;
    TerrainSetting terrainSetting;
    ClusterSetting clusterSetting;
    CullingSetting cullingSetting;
    ModulesSetting modulesSetting;
    LodSetting lodSetting;
    PipelineOptimizeSetting optimizeSetting;
    GPUDrivenFlag gpuDrivenFlag{};
    DepthMapOption depthmap = DepthMapOption::Auto;
    PipelineShadowSetting shadow;
    PipelinePostProcessingSetting postProcessing;
    PipelineQualitySetting quality;
    PipelineAnalyzeSetting analyzeSetting;
    std::vector<Ref<BaseScriptableRender>> renderFeatures;
    /// The head start, in seconds, that makes bloom render at once when it comes back on.
    float resetFrameTime = 0.1f;

    void Describe(host::FieldArchive& archive);

private:
    void FreeResources() override;
    void TryAddConfigureFeatures();
    void StopFeatures();

    std::vector<Ref<BaseScriptableRender>> lastRenderFeautes;
    bool isDirty = true;
    static inline BasePipelineResources::LayerNames layerMaskNames;
};

}  // namespace skiff
