#pragma once

#include <span>

#include "host/render/renderer_list.h"
#include "render/pipeline/types.h"

namespace skiff {

namespace host {
class CommandBuffer;
class RenderTargetId;
}  // namespace host
class PipelineContext;
class RMaterial;

/// The two halves of a scene, each with its queues and its order.
enum class DrawGroup { Opaque, Transparent };

/// One draw of culled renderers.
struct RendererDraw {
    DrawGroup group;
    std::span<const host::ShaderTagId> passTags;
    RenderingLayerMask renderingLayers = kSceneRenderingLayers;
    int layerMask = -1;
    bool hasPerObjectData = true;
    host::Material* overrideMaterial = nullptr;
    int overridePassIndex = 0;
    /// Takes the other group's queues too.
    bool isOfAllQueues = false;
};

/// What every drawing step of the forward renderer has in common, and the switches that scripts and profilers set. The
/// switches last for the process.
class RenderPipelineUtil {
public:
    static constexpr Vector4 kDefaultPlantsInstanceLod{1, 0.5f, 0.3f, 0};

    /// The share of plant instances that is drawn at each level of detail.
    static inline Vector4 plantsInstanceLod = kDefaultPlantsInstanceLod;
    static inline Ref<host::Material> overrideOpaqueMaterial;
    static inline Ref<host::Material> overrideTransparentMaterial;
    /// For the main camera's transparent renderers, unless the one above is set.
    static inline Ref<host::Material> overdrawMaterial;
    static inline Ref<RMaterial> occulusionXRMaterial;
    static inline bool isForceAllToonEdge = false;
    static inline bool isForceAllToonEdgeDisable = false;
    static inline bool isForceAllToonUIEdgeDisable = false;

    static void SetOverrideMaterial(host::Material* opaqueMaterial, host::Material* transparentMaterial);
    static void SetOverdrawMaterial(host::Material* material);
    static void SetOcculusionXRMaterial(RMaterial* material);
    static void SetIsForceAllToonEdge(bool value) { isForceAllToonEdge = value; }
    static void SetIsForceAllToonEdgeDisable(bool value) { isForceAllToonEdgeDisable = value; }
    static void SetIsForceAllToonUIEdgeDisable(bool value) { isForceAllToonUIEdgeDisable = value; }
    static void SetPlantsInstanceLod(float x, float y, float z, float w) { plantsInstanceLod = {x, y, z, w}; }
    static void SetDefPlantsInstanceLod() { plantsInstanceLod = kDefaultPlantsInstanceLod; }

    static host::DrawingSettings CreateDrawingSettings(const PipelineContext& context,
                                                       std::span<const host::ShaderTagId> shaderTagIdList,
                                                       host::SortingCriteria sortingCriteria);
    /// A mask with `Default` is widened by the layers that the quality level admits.
    static host::FilteringSettings CreateFilteringSettings(const PipelineContext& context,
                                                           host::RenderQueueRange renderQueueRange, int layerMask,
                                                           RenderingLayerMask renderingLayerMask);
    /// Draws from the camera's own culling results unless given others.
    static void DrawRenderers(PipelineContext& context, const RendererDraw& draw,
                              const host::CullingResults* cullingResults = nullptr);
    /// Culls for the context's camera. A simple cull finds neither lights nor shadow casters.
    static void GetCullingResults(const PipelineContext& context, bool isSimpleCull, host::CullingResults& results);
    /// The sun if it is visible, or else the brightest directional light; -1 for none.
    static int GetMainLightIndex(const PipelineContext& context);

    /// Records the copy of a picture onto the camera's target.
    static void BlitToBackBuffer(const PipelineContext& context, host::CommandBuffer& commandBuffer,
                                 const host::RenderTargetId& colorRT, host::Material* material);
    /// Records a quad over the camera's rectangle of the bound target, with the picture as the global "_MainTex".
    static void BlitInDrawMesh(const PipelineContext& context, host::CommandBuffer& commandBuffer,
                               const host::RenderTargetId& colorRT, host::Material* material);
    static void RestoreCameraMatrices(const PipelineContext& context, host::CommandBuffer& commandBuffer);
    static host::Mesh& GetFullscreenMesh();
};

}  // namespace skiff
