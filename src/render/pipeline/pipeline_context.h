#pragma once

#include <unordered_map>
#include <vector>

#include "host/gfx/command_buffer.h"
#include "host/render/render_context.h"
#include "render/pipeline/base_context.h"

namespace skiff {

class BaseScriptableRender;
class PipelineResources;
class QelRenderPipelineAsset;
class SrpFeaturesProfile;
struct ClusterSetting;
struct CullingSetting;
struct FeaturesSettings;
struct LodSetting;
struct ModulesSetting;
struct PipelineAnalyzeSetting;
struct TerrainSetting;
struct PipelineOptimizeSetting;
struct PipelinePostProcessingSetting;
struct PipelineQualitySetting;
struct PipelineShadowSetting;

/// The forward renderer's context. It keeps its asset alive.
class PipelineContext final : public BasePipelineContext {
public:
    explicit PipelineContext(QelRenderPipelineAsset& asset);

    void OnCameraRenderBegin() override;
    /// Brings the context and the registered features up to date with the asset, as a frame begins.
    void AssemblySetting();
    void OnPipelineDispose();
    /// One material for each shader, kept until the pipeline is disposed. Null for null.
    host::Material* TryGetSharedMaterial(const Ref<host::Shader>& shader);

    void ExecuteCommandBuffer(RBatchCommandBuffer& cmd) override;

    // While assets come from bundles, the selected quality level answers these in the asset's place.
    bool GetIsUseHdr() const override;
    SRPQualityLevel GetUseQualityLevel() const override;
    RtDimensionSize GetUseMainCameraResolution() const override;
    RtDimensionSize GetUseUICameraResolution() const override;
    ColorRtForamt GetUseHdrColorFormat() const override;
    ColorRtForamt GetUseColorFormat() const override;

    const Ref<QelRenderPipelineAsset> setting;
    // The groups of the asset that the frame reads.
    const PipelineResources& resources;
    const PipelineQualitySetting& quality;
    const PipelineOptimizeSetting& optimize;
    const PipelinePostProcessingSetting& postProcessing;
    const PipelineShadowSetting& shadowSetting;
    const CullingSetting& cullingSetting;
    const FeaturesSettings& featuresSetting;
    const TerrainSetting& terrainSetting;
    const ClusterSetting& clusterSetting;
    const ModulesSetting& modulesSetting;
    const LodSetting& lodSetting;
    const PipelineAnalyzeSetting& analyzeSetting;
    const std::vector<Ref<BaseScriptableRender>>& renderFeatures;
    /// Null closes every feature that asks for the quality check.
    SrpFeaturesProfile* srpFeaturesSettings = nullptr;
    DepthMapOption depthMapOption = DepthMapOption::Auto;
    GPUDrivenFlag gpuDrivenFlag{};

    /// Null between frames.
    host::RenderContext* context = nullptr;
    /// No later camera goes on with this one's picture: it ends the frame, or the next draws to another target.
    bool isLastCameraOfTarget = false;
    host::CullingResults cullingResults;
    std::span<const host::VisibleLight> visibleLights;
    /// Into `visibleLights`; -1 for none.
    int mainLightIndex = -1;
    int additionalLightCount = 0;

private:
    std::unordered_map<Ref<host::Shader>, Ref<host::Material>> sharedMaterials;
};

/// A pooled command buffer that is executed and given back as the scope ends. Materials are read only then.
class CommandScope {
public:
    explicit CommandScope(PipelineContext& pipelineContext, std::string_view label = {})
        : context(*pipelineContext.context), buffer(*host::CommandBufferPool::Get(label)) {}
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    ~CommandScope() {
        Execute();
        host::CommandBufferPool::Release(&buffer);
    }

    /// Runs what has been recorded so far, and forgets it.
    void Execute() {
        context.ExecuteCommandBuffer(buffer);
        buffer.Clear();
    }

    host::CommandBuffer* operator->() const { return &buffer; }
    host::CommandBuffer& operator*() const { return buffer; }

private:
    host::RenderContext& context;
    host::CommandBuffer& buffer;
};

}  // namespace skiff
