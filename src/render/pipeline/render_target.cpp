/*
 * Decides where a camera draws and when the intermediate picture reaches the back buffer. A push
 * binds a target and puts it on a stack; a pop binds the one below again. Intermediate colour
 * textures take turns, so that an effect can read one while it writes the next, and they share one
 * depth texture. A registered final blit is used up by the first step that carries it out, or
 * dropped once a camera has drawn straight to its target. EndFrame releases the intermediates and
 * empties the stack.
 */
#include "render/pipeline/render_target.h"

#include "render/pipeline/cameras.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/settings/pipeline_resources.h"

namespace skiff {
namespace {

constexpr std::string_view kIntermediateColorRTNames[] = {"IntermediateColor1", "IntermediateColor2"};

RenderTarget* instance = nullptr;

bool HasSize(const Ref<RRenderTexture>& rt, Vector2Int size) {
    return rt && rt->GetWidth() == size.x && rt->GetHeight() == size.y;
}

// With a flag of None no clear is recorded, so contents that were loaded stay.
void RecordClear(host::CommandBuffer& commandBuffer, const RenderBufferAction& action) {
    const ClearFlag clearFlag = action.GetClearFlag();
    if (clearFlag == ClearFlag::None) return;
    commandBuffer.ClearRenderTarget(HasAny(clearFlag, ClearFlag::Depth), HasAny(clearFlag, ClearFlag::Color),
                                    action.GetClearColor());
}

}  // namespace

RenderTarget::RenderTarget() {
    instance = this;
}

RenderTarget::~RenderTarget() {
    EndFrame();
    // A render target constructed later may have taken this place already, and must keep it.
    if (instance == this) instance = nullptr;
}

RenderTarget* RenderTarget::Instance() {
    return instance;
}

void RenderTarget::PushCamera(PipelineContext& context) {
    // What earlier cameras left in the intermediate goes under this camera's picture.
    TryFinalBlit(context);
    PushPicture(context, Id::CameraTarget(), Id::CameraTarget());
}

void RenderTarget::PushIntermediate(PipelineContext& context) {
    const Vector2Int size = Cameras::GetCameraSize();
    const ClearFlag clearFlag = Action::GetCameraClearFlag(context);
    // The current intermediate is kept while its size fits. Otherwise the next slot takes over,
    // and the old picture is copied into it unless this camera clears the colour anyway.
    if (intermediateRTIndex < 0 || size != curRtSize)
        TryCreateNextIntermediateColorRT(context, size, !HasAny(clearFlag, ClearFlag::Color));
    TryCreateNextIntermediatDepthRT(context, size, !HasAny(clearFlag, ClearFlag::Depth));
    PushPicture(context, ToTargetId(GetIntermediateColorRT()), ToTargetId(intermediateDepthRt));
}

void RenderTarget::PushOverrideIntermediate(PipelineContext& context) {
    PushPicture(context, ToTargetId(overrideintermediateColorRT), {});
}

void RenderTarget::PushColorRt(PipelineContext& context, const Id& colorRt, const Action& colorAction,
                               const Action& depthAction) {
    Push(context, {colorRt, {}, false}, colorAction, depthAction);
}

void RenderTarget::PushPicture(PipelineContext& context, const Id& colorRT, const Id& depthRT) {
    const ClearFlag clearFlag = Action::GetCameraClearFlag(context);
    const Color background = context.camera->GetBackgroundColor();
    Push(context, {colorRT, depthRT, true}, {RenderBufferType::Color, Action::Load_Store, clearFlag, background},
         {RenderBufferType::Depth, Action::Load_Store, clearFlag, background});
}

void RenderTarget::Push(PipelineContext& context, const RenderTargetState& state, Action colorAction,
                        Action depthAction) {
    stateStack.push_back(state);
    SetRenderTarget(context, state, colorAction, depthAction);
}

void RenderTarget::Pop(PipelineContext& context) {
    if (stateStack.empty()) return;
    const RenderTargetState popped = std::move(stateStack.back());
    stateStack.pop_back();
    // The final blit is considered only when the last state has left the stack.
    if (!stateStack.empty()) return RevertRenderTarget(context);
    if (!popped.isPicture) return;

    if (popped.colorRT == Id::CameraTarget()) {
        // A later copy of the intermediate would wipe out what this camera has drawn.
        finalBlit = nullptr;
    } else if (context.isLastCameraOfTarget && finalBlit) {
        std::exchange(finalBlit, nullptr)->BlitToBackBuffer(context, popped.colorRT);
    }
}

void RenderTarget::RevertRenderTarget(PipelineContext& context, const Action& colorAction, const Action& depthAction) {
    if (!stateStack.empty()) SetRenderTarget(context, stateStack.back(), colorAction, depthAction);
}

Ref<RRenderTexture> RenderTarget::NextIntermediateColorRT(PipelineContext& context, const Action& colorAction) {
    // The new picture takes the place of the old state, so the number of pops that the camera owes
    // does not change.
    if (HasPicture()) stateStack.pop_back();
    // Keeping the present size means that nothing is copied: the next texture does not hold the
    // picture until the caller draws it there.
    const Vector2Int size = intermediateRTIndex < 0 ? Cameras::GetCameraSize() : curRtSize;
    TryCreateNextIntermediateColorRT(context, size, true);
    TryCreateNextIntermediatDepthRT(context, size, true);
    Push(context, {ToTargetId(GetIntermediateColorRT()), ToTargetId(intermediateDepthRt), true}, colorAction,
         Action::DepthOnlyStore());
    return GetIntermediateColorRT();
}

Ref<RRenderTexture> RenderTarget::GetIntermediateColorRT() const {
    return intermediateRTIndex < 0 ? nullptr : intermediateColorRTs[intermediateRTIndex];
}

void RenderTarget::TryFinalBlit(PipelineContext& context) {
    // Until an intermediate is in use, the override picture is the one to show.
    const Ref<RRenderTexture> picture =
        intermediateRTIndex < 0 ? overrideintermediateColorRT : GetIntermediateColorRT();
    // The blit is unregistered before it runs, so it cannot run a second time. Without a picture
    // it stays registered.
    if (picture && finalBlit) std::exchange(finalBlit, nullptr)->BlitToBackBuffer(context, ToTargetId(picture));
}

void RenderTarget::Execute(ProcessStep processStep, PipelineContext&) {
    if (processStep == ProcessStep::MonitorRenderEnd) EndFrame();
}

void RenderTarget::EndFrame() {
    for (Ref<RRenderTexture>& rt : intermediateColorRTs) RenderTextures::Release(rt);
    RenderTextures::Release(intermediateDepthRt);
    intermediateRTIndex = -1;
    curRtSize = {};
    stateStack.clear();
    activeColorRT = {};
    finalBlit = nullptr;
}

RenderTarget::Id RenderTarget::WrapperTarget(host::CommandBuffer& commandBuffer, const Id& colorRT,
                                             const Action& colorAction) {
    commandBuffer.SetRenderTarget(colorRT, colorAction.GetLoadAction(), colorAction.GetStoreAction());
    RecordClear(commandBuffer, colorAction);
    return colorRT;
}

RenderTarget::Id RenderTarget::WrapperTarget(host::CommandBuffer& commandBuffer, const Id& colorRT,
                                             const Action& colorAction, const Id& depthRT, const Action& depthAction) {
    commandBuffer.SetRenderTarget(colorRT, colorAction.GetLoadAction(), colorAction.GetStoreAction(), depthRT,
                                  depthAction.GetLoadAction(), depthAction.GetStoreAction());
    // One clear serves both buffers and comes from the colour action, whose flag has to name depth
    // as well if depth is to be cleared. PushPicture gives both actions the camera's flag for that
    // reason.
    RecordClear(commandBuffer, colorAction);
    return colorRT;
}

void RenderTarget::SetRenderTarget(PipelineContext& context, const RenderTargetState& state, Action colorAction,
                                   Action depthAction) {
    // A target that is not a picture leaves the active colour alone, so post steps still find the
    // camera's picture.
    if (state.isPicture) activeColorRT = state.colorRT;
    // The actions are copies, so optimizing them for this bind does not change the caller's
    // values.
    colorAction.OptimizeAction(context);
    depthAction.OptimizeAction(context);
    const CommandScope commands(context, Action::GetCmdName(colorAction, depthAction));
    WrapperTarget(*commands, state.colorRT, colorAction, state.depthRT, depthAction);
}

void RenderTarget::TryCreateIntermediateColorRT(PipelineContext& context, Vector2Int size) {
    // The index must not be -1 here; TryCreateNextIntermediateColorRT moves it on first.
    Ref<RRenderTexture>& slot = intermediateColorRTs[intermediateRTIndex];
    curRtSize = size;
    if (HasSize(slot, size)) return;
    RenderTextures::Release(slot);
    slot = RenderTextures::GetTemporary(RenderTextures::GetHDRColorRtDescriptor(context, size, false));
    slot->SetName(kIntermediateColorRTNames[intermediateRTIndex]);
}

void RenderTarget::TryCreateNextIntermediateColorRT(PipelineContext& context, Vector2Int size, bool isBlitColor) {
    const Ref<RRenderTexture> previous = GetIntermediateColorRT();
    // From -1 the first call gives slot 0; after the last slot it starts again at 0.
    intermediateRTIndex = (intermediateRTIndex + 1) % static_cast<int>(intermediateColorRTs.size());
    TryCreateIntermediateColorRT(context, size);
    // The copy is for a change of size. In a slot of the same size the old contents stay until the
    // caller draws over them.
    if (!isBlitColor || !previous || HasSize(previous, size)) return;
    CommandScope(context, "BlitInDiffIntermediateColorRT")
        ->Blit(ToTargetId(previous), ToTargetId(GetIntermediateColorRT()),
               context.TryGetSharedMaterial(context.resources.builtinShaders.blit));
}

void RenderTarget::TryCreateNextIntermediatDepthRT(PipelineContext& context, Vector2Int size, bool isBlitDepth) {
    // While the size fits, the same texture serves the next colour slot, and the depth drawn so
    // far carries over with no copy.
    if (HasSize(intermediateDepthRt, size)) return;
    Ref<RRenderTexture> previous = std::move(intermediateDepthRt);
    intermediateDepthRt =
        RenderTextures::GetTemporary(RenderTextures::GetDepthRtDescriptor(size, RenderTextures::GetDepthBit()));
    intermediateDepthRt->SetName("IntermediateDepth");
    if (previous && isBlitDepth) {
        CommandScope(context, "BlitInDiffIntermediateDepthRT")
            ->Blit(ToTargetId(previous), ToTargetId(intermediateDepthRt),
                   context.TryGetSharedMaterial(context.resources.builtinShaders.copyDepth));
    }
    // Comes after the copy, which still reads the old texture.
    RenderTextures::Release(previous);
}

}  // namespace skiff
