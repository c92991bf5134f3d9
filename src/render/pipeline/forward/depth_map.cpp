/*
 * Provides the camera's depth by one of two routes. CalcDepthDrawMode picks the route and has to
 * run first for a camera, because the mode otherwise stays as the last one left it. PreDraw draws
 * the opaque renderers' depth ahead of the scene; DelayBlit waits until DrawPass calls
 * CopyDepthMap, and copies the intermediate depth by compute or by blit. The pre-pass and the blit
 * fill the temporary that shaders read, while the compute copy is a separate texture, held in
 * gpuDepthMap.
 */
#include "render/pipeline/forward/depth_map.h"

#include "core/system_infos.h"
#include "loading/cache/memory_pressure.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/settings/pipeline_resources.h"
#include "render/pipeline/shader_names.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

constexpr std::string_view kTextureName = "_CameraDepthTexture";
constexpr int kShallowBits = ToUnderlying(DepthBit::Depth16);
/// The kernel's work group.
constexpr Vector2Int kGroupSize{32, 16};

const RenderTargetHandle rtHandle(kTextureName);
const host::PropertyId destTexId = host::PropertyToId(ComputeParamNames::DestTex);
const host::PropertyId sourceTexId = host::PropertyToId(ComputeParamNames::SourceTex);

void TakeTexture(host::CommandBuffer& commands, int depthBits) {
    // Point filtering, since a blend of two depths at an edge is the depth of neither surface.
    commands.GetTemporaryRT(rtHandle.id, RenderTextures::GetDepthRtDescriptor(Cameras::GetCameraSize(), depthBits),
                            host::FilterMode::Point);
}

}  // namespace

AttributeFlag DepthMap::GetAttributeFlag(const PipelineContext& context) const {
    // The copy needs an intermediate target to read from, so DelayBlit asks for one. Auto asks for
    // nothing, as it follows the flags that others raise.
    const bool isCopied = !context.isUIcamera && context.depthMapOption == DepthMapOption::DelayBlit;
    return isCopied ? AttributeFlag::Intermediate | AttributeFlag::DepthMap : AttributeFlag{};
}

void DepthMap::CalcDepthDrawMode(const PipelineContext& context) {
    switch (context.depthMapOption) {
        case DepthMapOption::PerDraw: drawMode = DrawMode::PreDraw; break;
        case DepthMapOption::DelayBlit: drawMode = DrawMode::DelayBlit; break;
        case DepthMapOption::Auto:
            // The pre-pass wins if both are asked for: with SSAO on and a WaterToolFeature
            // present, the early map serves both.
            drawMode = HasAny(context.curCameraAtrributeFlag, AttributeFlag::ExpensivePreDepthMap) ? DrawMode::PreDraw
                       : HasAny(context.curCameraAtrributeFlag, AttributeFlag::DepthMap)           ? DrawMode::DelayBlit
                                                                                                   : DrawMode::None;
    }
}

void DepthMap::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep == ProcessStep::PipelineDispose) ReleaseGpuDepthMap();
    if (processStep == ProcessStep::CamerRender && context.isMainCamera && drawMode == DrawMode::PreDraw)
        DrawPrePass(context);
}

void DepthMap::DrawPrePass(PipelineContext& context) {
    TakeTexture(*CommandScope(context, "PerDrawDepthmap"), kShallowBits);
    renderTarget.PushColorRt(context, rtHandle.Identifier(), RenderBufferAction::ColorOnlyStoreClearAll());
    RenderPipelineUtil::DrawRenderers(context, {.group = DrawGroup::Opaque, .passTags = {&ShaderTagIds::DepthOnly, 1}});
    renderTarget.Pop(context);
}

void DepthMap::CopyDepthMap(PipelineContext& context) {
    // A camera that draws without an intermediate depth has nothing to copy from, and gets no
    // copy.
    if (drawMode != DrawMode::DelayBlit || !renderTarget.GetIntermediateDepthRT()) return;
    if (SystemInfos::IsSupportComputeShader() && HasAny(context.gpuDrivenFlag, GPUDrivenFlag::GenDepthMap)) {
        CopyByCompute(context);
    } else {
        CopyByBlit(context);
    }
}

void DepthMap::CopyByCompute(PipelineContext& context) {
    host::Shader* shader = context.resources.builtinShaders.copyDepthCS.Get();
    if (!shader) return;
    const Vector2Int size = Cameras::GetCameraSize();
    // The texture is kept between frames and replaced when the camera's size changes, say from
    // 1280 by 720 to 1920 by 1080.
    if (gpuDepthMap && Vector2Int{gpuDepthMap->GetWidth(), gpuDepthMap->GetHeight()} != size) ReleaseGpuDepthMap();
    if (!gpuDepthMap) {
        gpuDepthMap = host::RenderTexture::GetTemporary(RenderTextures::GetGPUDepthRtDescriptor(size, kShallowBits));
        gpuDepthMap->SetName(kTextureName);
        gpuDepthMap->SetFilterMode(host::FilterMode::Point);
        gpuDepthMap->Create();
    }
    const CommandScope commands(context, "CopyDetphMap(GPUDriven)");
    commands->SetComputeTextureParam(destTexId, gpuDepthMap);
    commands->SetComputeTextureParam(sourceTexId, ToTargetId(renderTarget.GetIntermediateDepthRT()));
    // The counts are of work groups, not texels: 1280 by 720 gives 40 by 45.
    commands->DispatchCompute(shader, shader->FindKernel("CopyDepth"), size.x / kGroupSize.x, size.y / kGroupSize.y, 1);
}

void DepthMap::CopyByBlit(PipelineContext& context) {
    // This route doesn't use the compute copy, so one left from an earlier frame is given back.
    ReleaseGpuDepthMap();
    CommandScope commands(context, "CopyDetphMap");
    TakeTexture(*commands,
                WebGLMemory::memoryCapacity == MemoryCapacity::Low ? kShallowBits : RenderTextures::GetDepthBit());
    commands->Blit(ToTargetId(renderTarget.GetIntermediateDepthRT()), rtHandle.Identifier(),
                   context.TryGetSharedMaterial(context.resources.builtinShaders.copyDepth));
    commands.Execute();

    // Transparent draws come after this. If the map is to include them, their depth must be
    // stored; otherwise the depth is only loaded for testing and needn't be written back.
    const bool keepsDepth = HasAny(context.curCameraAtrributeFlag, AttributeFlag::IncludeTransparentDepthMap);
    renderTarget.RevertRenderTarget(
        context, RenderBufferAction::ColorLoadStore(),
        keepsDepth ? RenderBufferAction::DepthLoadStore() : RenderBufferAction::DepthOnlyLoad());
}

void DepthMap::ReleaseGpuDepthMap() {
    // The member is emptied first, and the temporary Ref holds the texture until the call is over.
    host::RenderTexture::ReleaseTemporary(std::exchange(gpuDepthMap, nullptr).Get());
}

}  // namespace skiff
