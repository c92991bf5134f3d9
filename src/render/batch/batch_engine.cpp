/*
 * Starts the parts of the batch renderer in a fixed order, stops them again, and passes frame and
 * camera calls on to the global buffers. Two switches make three modes: closed, open while the
 * forward renderer draws, and open with the batch pipeline drawing. Both the start and the stop
 * have a short path for the closed mode, and the stop picks its path by the `isOpen` that the
 * start left behind.
 */
#include "render/batch/batch_engine.h"

#include "core/system_infos.h"
#include "host/base/log.h"
#include "loading/download/steal_load.h"
#include "object/com_core.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_pipeline.h"
#include "render/batch/batch_render_target.h"
#include "render/batch/batch_settings.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/draw_buffers.h"
#include "render/batch/draw_culling.h"
#include "render/batch/dynamic_batch.h"
#include "render/batch/global_buffers.h"
#include "render/batch/renderer_data.h"
#include "render/batch/renderers.h"
#include "render/batch/shaders.h"
#include "render/batch/texture_groups.h"
#include "render/objects/material_object.h"

namespace skiff {
namespace {

// The middle mode alone: the batch data is kept up, but the forward renderer draws.
bool IsServingForwardRenderer() {
    return RBatchEngine::isOpen && !RBatchEngine::isUseRBatchDraw;
}

}  // namespace

// The switches are set before any part starts, since `RBatchCore::Initialize` derives its own from
// `isUseRBatchDraw`. The shaders start in every mode, and `OnGameStop` likewise stops them before
// it looks at `isOpen`.
void RBatchEngine::Initialize(bool isUseRBatch, bool isDrawWanted, BatchBufferType bufferType, bool isMeshLodWanted,
                              PipelineGroupType pipelineGroupType) {
    isInitialized = true;
    isOpen = isUseRBatch;
    // A restart may come with batching off: nothing of the last run's choice may stay on.
    isUseRBatchDraw = isOpen && isDrawWanted;
    // Follows `isOpen` alone, so batch skies are also on while the forward renderer draws
    // everything else.
    isUseRBachSkybox = isOpen;
    isUseMeshLod = isOpen && isMeshLodWanted;
    RBatchShaders::Initialize();
    if (!isOpen) {
        // Both receivers are told even when closed, so that a true from an earlier run does not
        // linger in them.
        WebGLStealLoad::SetIsUseRBatchDraw(false);
        RGUICore::MarkExcludeComponentTypes(false, false);
        return;
    }

    Log::Error("[RBatchEngine] 注意：当前正在使用RBatch, RBatchDraw:{0}, BufferType:{1},  CBufferOffsetAlignment: {2}",
               isUseRBatchDraw, bufferType, SystemInfos::GetConstantBufferOffsetAlignment());
    RBatchCore::Initialize(bufferType);
    RBatchPipelineSettings::Initialize(pipelineGroupType);
    RBatchPipeline::Initialize();
    RBatchTextureGroups::Initialize();
    RBatchGlobalBuffers::Initialize();
    RBatchRenderers::Initialize();
    RBatchDrawBuffers::Initialize();
    RBatchGpuInstance::isInitialize = true;
    RBatchDynamicBatch::Initialize();
    RBatchRenderPasss::Initialize();
    WebGLStealLoad::SetIsUseRBatchDraw(isUseRBatchDraw);
    // Has to come after `RBatchCore::Initialize`, which sets `isStripRenderer` for this run.
    RGUICore::MarkExcludeComponentTypes(isUseRBatchDraw, RBatchCore::isStripRenderer);
}

// Leaves `isOpen` as it is, because the check further down needs to know which path the start
// took.
void RBatchEngine::OnGameStop() {
    isInitialized = false;
    sceneForceRendereringOff = false;
    // Scene skies read it as they are made, and a start without the batch renderer never sets it again.
    isUseRBachSkybox = false;
    // A plain pointer that owns nothing, so it is dropped here rather than left pointing at a sky
    // of the ended run.
    shownBatchSky = nullptr;
    RBatchBuffers::OnGameStop();
    RBatchMaterials::OnGameStop();
    RBatchShaders::OnGameStop();
    // A run without the batch renderer never started the admission: those that woke in it wait for the next start.
    if (!isOpen) return;

    RBatchPipeline::OnGameStop();
    RBatchBindContext::OnGameStop();
    RBatchUploadContext::OnGameStop();
    RBatchBufferTextureGroups::OnGameStop();
    RBatchTextures::OnGameStop();
    RBatchTextureGroups::OnGameStop();
    RBatchGlobalBuffers::Release();
    RBatchRenderers::OnGameStop();
    RBatchDrawCulling::OnGameStop();
    RBatchDrawBuffers::OnGameStop();
    RBatchGpuInstance::isInitialize = false;
    RBatchDynamicBatch::OnGameStop();
    RBatchRenderPasss::OnGameStop();
    RBatchRenderTarget::OnGameStop();
}

bool RBatchEngine::IsCanUseRBatchPipeline() {
    return SystemInfos::s_isAssetBundle && isUseRBatchDraw && RBatchShaders::IsDataInitialized() &&
           RMaterials::IsBuilitinMaterialInitialized();
}

// Does nothing while the batch pipeline draws or the engine is closed, so the caller need not
// check the mode.
void RBatchEngine::OnMonitorRender() {
    if (!IsServingForwardRenderer()) return;
    RBatchBuffers::OnMonitorRender();
    RBatchBindContext::OnMonitorRender();
    RBatchGlobalBuffers::OnMonitorRender();
}

void RBatchEngine::OnCameraRender(BasePipelineContext& context) {
    if (IsServingForwardRenderer()) RBatchGlobalBuffers::OnCameraRenderBegin(context);
}

}  // namespace skiff
