#include "render/batch/passes/draw.h"

#include <optional>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/prefetch.h"
#include "host/scene/transform.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/bind_context.h"
#include "render/batch/command_buffer.h"
#include "render/batch/draw_buffers.h"
#include "render/batch/draw_culling.h"
#include "render/batch/dynamic_batch.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

constexpr std::size_t kPrefetchStep = 4;
using enum PassNameId;
using DrawFlag = RBatchDrawPass::DrawFlag;
using DrawRangeType = RBatchDrawPass::DrawRangeType;

constexpr int kLastOpaqueQueue = 2900;
constexpr RenderingLayerMask defaultRenderingLayerMask =
    RenderingLayerMask::Default | RenderingLayerMask::DefaultLimitInPQ | RenderingLayerMask::DefaultLimitInGQ |
    RenderingLayerMask::DefaultLimitInNQ;

struct DrawRange {
    /// Call for every renderer of the list, in order, saying whether it is of this range's kind.
    void Walk(int index, uint32_t layers, bool isOfKind) {
        passedLayers |= layers;
        if (!isOfKind) return;
        if (begin == end) {
            begin = index;
            passedLayers = layers;
        }
        end = index + 1;
        renderingLayers |= passedLayers;
        passedLayers = 0;
    }

    int begin = 0;
    int end = 0;
    /// Those of every renderer from its first to its last, of its kind or not, since its pass draws them all: a pass
    /// for layers that none of them is in need not look at each.
    uint32_t renderingLayers = 0;
    /// Those of the renderers since the last of its kind.
    uint32_t passedLayers = 0;
};

std::array<DrawRange, static_cast<int>(DrawRangeType::Max)> drawRanges;

/// The instanced runs of the default layers, found while the rows are laid out and the renderers are still in the
/// cache. For each renderer of the draw list that begins one, how many renderers follow it in a draw from there to the
/// end of the list, itself included; 0 for the others.
struct InstanceRuns {
    /// The draw list they were found for.
    uint32_t drawListVersion = 0;
    /// False when a renderer may change its mesh as it is drawn.
    bool isKnown = false;
    std::vector<int> lengths;
    int runStart = -1;
    std::optional<RBatchRunMatcher> matcher;
};
InstanceRuns instanceRuns;

void BeginInstanceRuns(std::size_t count) {
    instanceRuns.isKnown = RBatchCore::isUseGpuInstance;
    instanceRuns.lengths.assign(count, 0);
    instanceRuns.runStart = -1;
    instanceRuns.matcher.reset();
}

/// Call in draw order, once the renderer's rows are laid out.
void TrackInstanceRun(std::span<RBatchRendererData* const> drawList, int index) {
    const RBatchRendererData& data = *drawList[index];
    if (data.HasUpdateMeshAction()) instanceRuns.isKnown = false;
    const int start = instanceRuns.runStart;
    if (start >= 0 && drawList[start]->mesh == data.mesh && instanceRuns.matcher->Matches(data)) {
        ++instanceRuns.lengths[start];
        return;
    }
    instanceRuns.runStart = index;
    instanceRuns.lengths[index] = 1;
    instanceRuns.matcher.emplace(data, false, ToUnderlying(defaultRenderingLayerMask));
}

/// What `RBatchGpuInstance::TryGpuInstance` gives for the run.
int CountInstances(RBatchRun run, int layers) {
    const std::vector<RBatchRendererData*>& drawList = RBatchDrawCulling::GetDrawRenderers();
    const auto index = run.data() - drawList.data();
    const bool isKnown = instanceRuns.isKnown && layers == ToUnderlying(defaultRenderingLayerMask) &&
                         instanceRuns.drawListVersion == RBatchDrawCulling::GetDrawListVersion() && index >= 0 &&
                         index < std::ssize(instanceRuns.lengths) && instanceRuns.lengths[index] > 0;
    if (!isKnown) return RBatchGpuInstance::TryGpuInstance(run, false, layers);
    const int count = std::min(instanceRuns.lengths[index], static_cast<int>(run.size()));
    return count > 1 ? count : 0;
}

DrawRange& GetRange(DrawRangeType type) {
    return drawRanges[static_cast<int>(type)];
}

/// -1 when the shader has none.
int GetShaderPass(const RBatchRendererData& data, PassNameId passName) {
    const PassNameId withEffect = passName == RBatch_Forward    ? RBatch_Forward_PostEffect
                                  : passName == RBatch_ToonEdge ? RBatch_ToonEdge_PostEffect
                                                                : passName;
    const int pass = data.isUsePostEffect ? data.batchMaterial.GetPassIndex(withEffect) : -1;
    return pass >= 0 ? pass : data.batchMaterial.GetPassIndex(passName);
}

RMesh& GetMesh(const RBatchRendererData& data, DrawFlag flags) {
    if (!HasAny(flags, DrawFlag::LOD1 | DrawFlag::LOD2) || !RBatchEngine::isUseMeshLod) return *data.mesh;
    const int wantedLevel = HasAny(flags, DrawFlag::LOD1) ? 1 : 2;
    return data.mesh->GetLodLevel() < wantedLevel ? data.mesh->GetTempLodMesh(wantedLevel) : *data.mesh;
}

void SetDynamicUniforms(RBatchCommandBuffer& cmd, const RBatchRendererData& data) {
    const RBatchShaderItem& layout = *data.batchMaterial.shader->GetBatchShaderItem();
    const Vector4* value = RBatchDrawBuffers::GetDynamicRows(data).data();
    for (const RBatchShaders::PropertyItem& property : layout.dynamicPropertys) {
        if (const std::optional<int> id = RBatchShaders::TryGetDynamicPropertyID(property.nameId)) {
            RBatchBindContext::SetGlobalVector4(cmd, *id, *value);
        } else if (SystemInfos::s_isInsideNetWork) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[RBatchDrawPass] DrawRenderers，找不到对应的动态属性: {0}, {1}",
                                       layout.shaderName, property.nameId));
        }
        ++value;
    }
}

void BindRows(RBatchCommandBuffer& cmd, const RBatchRendererData& data) {
    const RBatchRows &record = data.batchBuffer, &material = data.materialBuffer;
    const RBatchRows &dynamic = data.materialDynamicBuffer, &slices = data.materialTextureIndexBuffer;
    RBatchBindContext::BindBatchBuffer(cmd, RBatchDrawBuffers::GetBatchBuffer(data), record.offset, record.stride);
    RBatchBindContext::BindMaterialBuffer(cmd, RBatchDrawBuffers::GetMaterialBuffer(data), material.offset,
                                          material.stride);
    if (dynamic.Exists() && RBatchCore::HasDynamicUniforms()) {
        SetDynamicUniforms(cmd, data);
    } else if (dynamic.Exists()) {
        RBatchBindContext::BindMaterialDynamicBuffer(cmd, RBatchDrawBuffers::GetMaterialDynamicBuffer(data),
                                                     dynamic.offset, dynamic.stride);
    }
    if (slices.Exists()) {
        RBatchBindContext::BindMaterialTextureIndexBuffer(cmd, RBatchDrawBuffers::GetMaterialTextureIndexBuffer(data),
                                                          slices.offset, slices.stride);
    }
}

/// Where the shader finds the renderer's rows in the buffers bound for it.
void SetRowOffsets(RBatchCommandBuffer& cmd, const RBatchRendererData& data) {
    if (RBatchCore::batchBufferType == BatchBufferType::NoneBuffer) {
        RBatchBindContext::SetGlobalInt(cmd, RBatchCore::isUseMaterialDynamicBufferID,
                                        data.materialDynamicBuffer.Exists() ? 1 : 0);
    } else {
        RBatchBindContext::SetBufferOffset(cmd, data.batchBuffer.offset, data.materialBuffer.offset,
                                           data.materialDynamicBuffer.offset, data.materialTextureIndexBuffer.offset);
    }
}

/// Gives the number of renderers that it has dealt with.
int DrawRenderer(RBatchCommandBuffer& cmd, RBatchRun run, PassNameId passName, int layers, DrawFlag flags) {
    const RBatchRendererData& data = *run.front();
    int pass = GetShaderPass(data, passName);
    if (pass < 0 || !data.batchBuffer.Exists() || !data.materialBuffer.Exists() || !data.mesh) return 1;

    int instanceCount = CountInstances(run, layers);
    int combinedCount = instanceCount > 0 ? 0 : RBatchDynamicBatch::TryDynamicBatch(run, false, layers);
    if (instanceCount == 0 && combinedCount == 0 && passName == RBatch_Forward)
        RBatchKeywordBatch::TryUseKeywordBatch(run, layers, instanceCount, combinedCount);

    BindRows(cmd, data);
    if (data.GetBoneTexture()) RBatchBindContext::BindGpuSkinBoneTex(cmd, data.GetBoneTexture().Get());
    if (combinedCount == 0) data.UpdateMesh();
    RBatchBindContext::BindMaterialBatchTextures(cmd, data.batchMaterial, pass);
    SetRowOffsets(cmd, data);

    const RMaterial* material = data.batchMaterial.material.Get();
    if (!data.batchMaterial.shader || data.batchMaterial.shader->IsErrorShader()) {
        material = MaterialDatas::GetErrorShaderMaterial();
        if (material) pass = std::max(RBatchMaterials::GetPassNameIndex(*material, RBatch_Forward), 0);
    }
    if (!material || !data.mesh) return 1;

    const RMesh& mesh = combinedCount > 0 ? *data.dynamicBatchMesh : GetMesh(data, flags);
    if (instanceCount > 0) {
        cmd.DrawMeshInstancedProcedural(mesh, 0, *material, pass, instanceCount);
    } else {
        const bool hasRecords = RBatchCore::batchBufferType != BatchBufferType::NoneBuffer;
        cmd.DrawMesh(mesh, hasRecords ? Matrix4x4() : data.transform->GetLocalToWorldMatrix(), *material, 0, pass);
    }
    return std::max({instanceCount, combinedCount, 1});
}

/// Hands each renderer of the draw list to the draw buffers, keeping those that can still be drawn, and gives their
/// number. Flattened, or the compiler would drop the transform's prefetch, a call that has no other effect.
[[gnu::flatten]] int LayOutRows(std::vector<RBatchRendererData*>& drawList) {
    // While nothing has moved since the culling, the records are written from the matrices that it kept, and the walk
    // need not visit the transforms: the memory, not the work, bounds this loop.
    const std::span<const Matrix4x4* const> poses = RBatchDrawCulling::GetCulledPoses();
    int count = 0;
    for (std::size_t i = 0; i < drawList.size(); ++i) {
        if (i + 2 * kPrefetchStep < drawList.size()) {
            // Up to the last field that the rows and the runs read.
            const RBatchRendererData* ahead = drawList[i + 2 * kPrefetchStep];
            PrefetchBytes(
                ahead, reinterpret_cast<const char*>(&ahead->GetSkinRows() + 1) - reinterpret_cast<const char*>(ahead));
            if (poses.empty()) host::Transform::PrefetchPose(drawList[i + kPrefetchStep]->transform);
        }
        RBatchRendererData* data = drawList[i];
        // The game's code has run since the culling.
        if (data->cullingSlotIndex < 0 || !data->mesh || !data->batchMaterial.HasMaterial()) continue;
        RBatchDrawBuffers::UpdateBatch(*data, poses.empty() ? nullptr : poses[i]);
        const bool isTransparent = data->renderQueue > kLastOpaqueQueue;
        GetRange(DrawRangeType::Transparent).Walk(count, data->renderingLayerMask, isTransparent);
        GetRange(DrawRangeType::Opaque).Walk(count, data->renderingLayerMask, !isTransparent);
        GetRange(DrawRangeType::All).Walk(count, data->renderingLayerMask, true);
        drawList[count] = data;
        TrackInstanceRun(drawList, count++);
    }
    return count;
}

}  // namespace

void RBatchDrawPass::StartDraw() {
    std::vector<RBatchRendererData*>& drawList = RBatchDrawCulling::GetDrawRenderers();
    drawRanges = {};
    RBatchDrawBuffers::StartUpdateBatch();
    BeginInstanceRuns(drawList.size());
    drawList.resize(LayOutRows(drawList));
    instanceRuns.drawListVersion = RBatchDrawCulling::GetDrawListVersion();
    RBatchDrawBuffers::StopUpdateBatch();
}

void RBatchDrawPass::DrawUI(RBatchPipelineContext& context) {
    DrawRenderers(*RBatchCommandScope(context, "BatchDrawPass (UI)"), DrawRangeType::Transparent, RBatch_Forward,
                  defaultRenderingLayerMask, DrawFlag::ExteralDrawToonEdge);
}

void RBatchDrawPass::DrawOpaque(RBatchPipelineContext& context) {
    DrawRenderers(*RBatchCommandScope(context, "BatchDrawPass (Opaque)"), DrawRangeType::Opaque, RBatch_Forward,
                  defaultRenderingLayerMask);
}

void RBatchDrawPass::DrawOcclusionXR(RBatchPipelineContext& context, bool isXRay) {
    const RBatchCommandScope cmd(context,
                                 isXRay ? "BatchDrawPass (OcclusionXR Step1)" : "BatchDrawPass (Occlusion Step2)");
    DrawRenderers(*cmd, DrawRangeType::All, isXRay ? RBatch_OcclusionXRay : RBatch_Forward,
                  RenderingLayerMask::OcclusionXR);
}

void RBatchDrawPass::DrawToonEdge(RBatchPipelineContext& context) {
    if (!RBatchCore::isSupportToonEdge || (context.isMainCamera && RenderPipelineUtil::isForceAllToonEdgeDisable))
        return;
    const bool isForced = context.isMainCamera && RenderPipelineUtil::isForceAllToonEdge;
    DrawRenderers(*RBatchCommandScope(context, "BatchDrawPass (ToonEdge)"), DrawRangeType::All, RBatch_ToonEdge,
                  isForced ? RenderingLayerMask::ToonEdge : RenderingLayerMask::Default);
}

void RBatchDrawPass::DrawTransparent(RBatchPipelineContext& context) {
    DrawRenderers(*RBatchCommandScope(context, "BatchDrawPass (Transparent)"), DrawRangeType::Transparent,
                  RBatch_Forward, defaultRenderingLayerMask);
}

void RBatchDrawPass::DrawRenderers(RBatchCommandBuffer& cmd, DrawRangeType rangeType, PassNameId passName,
                                   RenderingLayerMask layers, DrawFlag flags) {
    const DrawRange& range = GetRange(rangeType);
    const int mask = ToUnderlying(layers);
    if (mask >= 1 && (range.renderingLayers & mask) == 0) return;
    const bool drawsEdges = HasAny(flags, DrawFlag::ExteralDrawToonEdge) && RBatchCore::isSupportToonEdge;
    for (RBatchRun run = RBatchRun(RBatchDrawCulling::GetDrawRenderers()).subspan(range.begin, range.end - range.begin);
         !run.empty();) {
        const RBatchRendererData& data = *run.front();
        if (!data.IsInLayers(mask)) {
            run = run.subspan(1);
            continue;
        }
        if (drawsEdges && data.IsInLayers(ToUnderlying(RenderingLayerMask::ToonEdge)))
            DrawRenderer(cmd, run, RBatch_ToonEdge, mask, flags);
        run = run.subspan(DrawRenderer(cmd, run, passName, mask, flags));
    }
}

}  // namespace skiff
