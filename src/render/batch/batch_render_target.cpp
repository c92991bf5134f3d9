/*
 * Keeps a stack of draw targets and records the commands that bind, clear and blit them. A
 * camera's push puts its entry at the bottom, a pass may push its own above, and Pop goes back
 * down one level. A camera that draws into an intermediate leaves a picture and a final blit
 * pending, which the Pop of the target's last camera or a later PushCamera uses up. All of this
 * lives in one file-wide state, and OnMonitorRenderEnd gives the temporaries back and drops
 * whatever is still pending.
 */
#include "render/batch/batch_render_target.h"

#include "host/gfx/graphics.h"
#include "host/render/camera.h"
#include "render/batch/batch_core.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

using Action = RenderBufferAction;

constexpr std::string_view intermediateColorRTNames[] = {"IntermediateColor1", "IntermediateColor2"};

// One level of the stack, with all that Bind needs to bring the target back after something else
// was bound.
struct RenderTargetState {
    /// Null is the back buffer.
    Ref<RRenderTexture> colorRT;
    /// Null is the colour texture's own.
    Ref<RRenderTexture> depthRT;
    /// All of the target when there is none.
    std::optional<Rect> viewport;
};

struct State {
    /// The camera's target is at the bottom.
    std::vector<RenderTargetState> stateStack;
    // Pending while it is not null. TryFinalBlit empties it together with pictureRT.
    RBatchRenderTarget::FinalBlit finalBlitAction = nullptr;
    /// The picture that the final blit is to show.
    Ref<RRenderTexture> pictureRT;
    // Made on demand and used in turn. Both are drawn with the one intermediateDepthRt.
    std::array<Ref<RRenderTexture>, 2> intermediateColorRTs;
    // The current entry of intermediateColorRTs, or -1 before the frame's first, so that the first
    // step lands on 0.
    int intermediateRTIndex = -1;
    Ref<RRenderTexture> intermediateDepthRt;
    // Set from outside, so it is not released with the temporaries; a stop only lets go of the
    // reference.
    Ref<RRenderTexture> overrideintermediateColorRT;
    Ref<RMesh> fullscreenMesh;
};
State state;

Vector2Int SizeOf(const RRenderTexture& texture) {
    return {texture.GetWidth(), texture.GetHeight()};
}

/// A camera's rectangle is measured on the host's target, which a registered texture is not.
std::optional<Rect> GetViewport(host::Camera& camera) {
    return Cameras::TryGetCameraRenderTarget(&camera) ? std::nullopt : std::optional(camera.GetPixelRect());
}

// Both actions are copies, so neither the optimising nor the clear flag taken out below reaches
// the caller.
void Bind(RBatchPipelineContext& context, const RenderTargetState& target, Action colorAction, Action depthAction) {
    colorAction.OptimizeAction(context);
    depthAction.OptimizeAction(context);
    const RBatchCommandScope cmd(context, Action::GetCmdName(colorAction, depthAction));
    // The clear must wait for the viewport, or a camera would wipe more than its own part.
    const ClearFlag clearFlag = std::exchange(colorAction.clearFlag, ClearFlag::None);
    cmd->SetRenderTarget(target.colorRT.Get(), colorAction, target.depthRT.Get(), depthAction);
    if (target.viewport) cmd->SetViewport(*target.viewport);
    // One clear serves colour and depth: PushForCamera puts the camera's whole clear flag into the
    // colour action.
    cmd->ClearRenderTarget(clearFlag, colorAction.clearColor);
}

void Push(RBatchPipelineContext& context, RenderTargetState target, const Action& colorAction,
          const Action& depthAction) {
    Bind(context, state.stateStack.emplace_back(std::move(target)), colorAction, depthAction);
}

// Loads what the target already holds, so that a camera that does not clear draws over the picture
// of the one before.
void PushForCamera(RBatchPipelineContext& context, RenderTargetState target) {
    const ClearFlag clearFlag = Action::GetCameraClearFlag(context);
    const Color color = context.camera->GetBackgroundColor();
    Push(context, std::move(target), {RenderBufferType::Color, Action::Load_Store, clearFlag, color},
         {RenderBufferType::Depth, Action::Load_Store, clearFlag, color});
}

/// Makes the other intermediate the current one.
void TryCreateNextIntermediateColorRT(RBatchPipelineContext& context, Vector2Int size, bool isCopied) {
    // Taken before the index moves, as it is the source of the copy below.
    RRenderTexture* previous = RBatchRenderTarget::GetIntermediateColorRT();
    // Goes from -1 to 0, then to 1, then back to 0.
    state.intermediateRTIndex = (state.intermediateRTIndex + 1) % std::ssize(state.intermediateColorRTs);
    Ref<RRenderTexture>& next = state.intermediateColorRTs[state.intermediateRTIndex];
    // A slot of another size is replaced. One of the right size is used again with its old
    // contents, so unless the picture is copied, the caller has to clear it or draw over all of
    // it.
    if (next && SizeOf(*next) != size) RenderTextures::Release(next);
    if (!next) {
        next = RenderTextures::GetTemporary(RenderTextures::GetHDRColorRtDescriptor(context, size, false));
        next->SetName(intermediateColorRTNames[state.intermediateRTIndex]);
    }
    if (previous && isCopied)
        RBatchCommandScope(context, "BlitInDiffIntermediateColorRT")
            ->Blit(previous, next.Get(), RMaterials::blitMaterial.Get());
}

void TryCreateNextIntermediatDepthRT(RBatchPipelineContext& context, Vector2Int size, bool isCopied) {
    // The new texture is taken while the old one is still held, so the two are distinct and the
    // copy has both a source and a destination.
    Ref<RRenderTexture> previous = std::exchange(
        state.intermediateDepthRt,
        RenderTextures::GetTemporary(RenderTextures::GetDepthRtDescriptor(size, RenderTextures::GetDepthBit())));
    state.intermediateDepthRt->SetName("IntermediateDepth");
    if (previous && isCopied) {
        RBatchCommandScope(context, "BlitInDiffIntermediateDepthRT")
            ->Blit(previous.Get(), state.intermediateDepthRt.Get(), RMaterials::copyDepthMaterial.Get());
    }
    RenderTextures::Release(previous);
}

// Also points the pending picture at the current intermediate, so that the final blit shows the
// latest one after the drawing has moved on.
RenderTargetState UseIntermediates() {
    state.pictureRT = RBatchRenderTarget::GetIntermediateColorRT();
    return {state.pictureRT, state.intermediateDepthRt, std::nullopt};
}

}  // namespace

void RBatchRenderTarget::OnGameStop() {
    OnMonitorRenderEnd();
    state.overrideintermediateColorRT = nullptr;
}

// Also called when a camera goes away while it is being recorded. A pending final blit is dropped
// here, not run.
void RBatchRenderTarget::OnMonitorRenderEnd() {
    state.stateStack.clear();
    state.finalBlitAction = nullptr;
    state.pictureRT = nullptr;
    for (Ref<RRenderTexture>& texture : state.intermediateColorRTs) RenderTextures::Release(texture);
    RenderTextures::Release(state.intermediateDepthRt);
    state.intermediateRTIndex = -1;
}

RRenderTexture* RBatchRenderTarget::GetCameraTarget(host::Camera& camera) {
    // A registered texture wins over the host camera's own target. GetViewport makes the same
    // test, so the rectangle is left out exactly when this texture is used.
    RRenderTexture* registered = Cameras::TryGetCameraRenderTarget(&camera);
    return registered ? registered : RTextures::GetOrCreateRRenderTexture(camera.GetTargetTexture());
}

void RBatchRenderTarget::PushCamera(RBatchPipelineContext& context) {
    // An earlier camera of this target may have left its picture in an intermediate. When only the
    // first of two cameras needs one, the second comes here, and the picture must reach the target
    // before the second draws on top.
    TryFinalBlit(context);
    RRenderTexture* target = GetCameraTarget(*context.camera);
    // The camera's own texture holds the picture, so the flag is raised as it is for an
    // intermediate. SetCameraRenderTarget has already made its choice by now, so this sets no
    // final blit.
    if (target) context.camerasAttributeFlag |= AttributeFlag::Intermediate;
    PushForCamera(context, {target, nullptr, GetViewport(*context.camera)});
}

void RBatchRenderTarget::PushIntermediate(RBatchPipelineContext& context) {
    const Vector2Int size = Cameras::GetCameraSize();
    const RRenderTexture* current = GetIntermediateColorRT();
    // A camera of the same size goes on in the current textures. At another size it gets new ones,
    // and what it does not clear is copied over: a camera that clears only depth keeps the colours
    // drawn so far and gets a depth texture without a copy.
    if (!current || SizeOf(*current) != size) {
        const ClearFlag clearFlag = Action::GetCameraClearFlag(context);
        TryCreateNextIntermediateColorRT(context, size, !HasAny(clearFlag, ClearFlag::Color));
        TryCreateNextIntermediatDepthRT(context, size, !HasAny(clearFlag, ClearFlag::Depth));
    }
    PushForCamera(context, UseIntermediates());
}

void RBatchRenderTarget::PushOverrideIntermediate(RBatchPipelineContext& context) {
    // The final blit is to read the override, not an intermediate. The null depth below means that
    // the override's own depth is used.
    state.pictureRT = state.overrideintermediateColorRT;
    PushForCamera(context, {state.pictureRT, nullptr, std::nullopt});
}

void RBatchRenderTarget::PushColorRt(RBatchPipelineContext& context, RRenderTexture* colorRT, const Action& colorAction,
                                     const Action& depthAction) {
    Push(context, {colorRT, nullptr, std::nullopt}, colorAction, depthAction);
}

void RBatchRenderTarget::Pop(RBatchPipelineContext& context) {
    if (state.stateStack.empty()) return;
    // A stack of one holds only the camera's entry, so popping a pass's texture does not start the
    // blit. If another camera of this target follows, the blit stays pending for it.
    if (state.stateStack.size() == 1 && context.isLastCameraOfTarget) TryFinalBlit(context);
    state.stateStack.pop_back();
    RevertRenderTarget(context);
}

void RBatchRenderTarget::RevertRenderTarget(RBatchPipelineContext& context, const Action& colorAction,
                                            const Action& depthAction) {
    if (!state.stateStack.empty()) Bind(context, state.stateStack.back(), colorAction, depthAction);
}

RRenderTexture* RBatchRenderTarget::NextIntermediateColorRT(RBatchPipelineContext& context, const Action& colorAction) {
    const Vector2Int size = Cameras::GetCameraSize();
    // Takes the camera's entry off so that the new one replaces it. Left in place, it would make
    // the stack two deep, and Pop would not run the final blit.
    if (!state.stateStack.empty()) state.stateStack.pop_back();
    // Nothing is copied. A caller that reads the old picture must get it from
    // GetIntermediateColorRT before this call: when the index goes from 0 to 1, the picture stays
    // in texture 0 and texture 1 is returned.
    TryCreateNextIntermediateColorRT(context, size, false);
    if (!state.intermediateDepthRt) TryCreateNextIntermediatDepthRT(context, size, false);
    Push(context, UseIntermediates(), colorAction, Action::DepthOnlyStore());
    return GetIntermediateColorRT();
}

RRenderTexture* RBatchRenderTarget::GetActiveColorRT() {
    // The bottom entry, not the top one, so that a texture pushed by a pass does not pass for the
    // camera's picture.
    return state.stateStack.empty() ? nullptr : state.stateStack.front().colorRT.Get();
}

RRenderTexture* RBatchRenderTarget::GetIntermediateColorRT() {
    return state.intermediateRTIndex < 0 ? nullptr : state.intermediateColorRTs[state.intermediateRTIndex].Get();
}

RRenderTexture* RBatchRenderTarget::GetIntermediateDepthRT() {
    return state.intermediateDepthRt.Get();
}

RRenderTexture* RBatchRenderTarget::GetOverrideIntermediate() {
    return state.overrideintermediateColorRT.Get();
}

void RBatchRenderTarget::SetOverrideIntermediate(RRenderTexture* texture) {
    state.overrideintermediateColorRT = texture;
}

void RBatchRenderTarget::SetFinalBlit(FinalBlit action) {
    state.finalBlitAction = action;
}

void RBatchRenderTarget::TryFinalBlit(RBatchPipelineContext& context) {
    if (!state.finalBlitAction || !state.pictureRT) return;
    // Both members are emptied before the action runs, so it would find nothing pending if it came
    // back here. The exchanged Ref is a temporary that holds the texture until the call has
    // returned.
    std::exchange(state.finalBlitAction, nullptr)(context, std::exchange(state.pictureRT, nullptr).Get());
}

RRenderTexture* RBatchRenderTarget::WrapperTarget(RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                                                  const Action& colorAction) {
    cmd.SetRenderTarget(colorRT, colorAction);
    return colorRT;
}

RRenderTexture* RBatchRenderTarget::WrapperTarget(RBatchCommandBuffer& cmd, RRenderTexture* colorRT,
                                                  const Action& colorAction, RRenderTexture* depthRT,
                                                  const Action& depthAction) {
    cmd.SetRenderTarget(colorRT, colorAction, depthRT, depthAction);
    return colorRT;
}

RMesh& RBatchPipelineUtility::GetFullscreenMesh() {
    // Built on first use and then kept; neither the end of a frame nor a stop clears it.
    Ref<RMesh>& mesh = state.fullscreenMesh;
    if (mesh) return *mesh;
    mesh = MakeRef<RMesh>();
    mesh->SetName("Fullscreen Quad");
    mesh->SetVertices(std::array<Vector3, 4>{{{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}}});
    mesh->SetUVs(0, std::array<Vector2, 4>{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}});
    // The triangles share the edge between vertices 1 and 2, from (-1, 1) to (1, -1), and wind the
    // same way, so that culling treats both halves alike.
    mesh->SetTriangles(std::array{0, 1, 2, 2, 1, 3});
    mesh->UploadMeshData(true, MemoryTag::Default);
    return *mesh;
}

void RBatchPipelineUtility::SetDisplayConversion(RBatchCommandBuffer& cmd) {
    // Given a condition, this turns the keyword off as well as on, so an earlier setting does not
    // linger in the commands.
    cmd.SetKeyword(ShaderKeywordStrings::LinearToSRGBConversion,
                   host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear);
}

void RBatchPipelineUtility::BlitToBackBuffer(RBatchPipelineContext& context, RBatchCommandBuffer& cmd,
                                             RRenderTexture* colorRT, const RMaterial* material) {
    SetDisplayConversion(cmd);
    // Comes before the draw, because BlitInDrawMesh draws to whatever is bound. Without a material
    // the target is only bound.
    cmd.SetRenderTarget(RBatchRenderTarget::GetCameraTarget(*context.camera), Action::ColorOnlyStore(), nullptr,
                        Action::DepthNoLoadNoStore());
    if (material) BlitInDrawMesh(context, cmd, colorRT, *material);
}

void RBatchPipelineUtility::BlitInDrawMesh(RBatchPipelineContext& context, RBatchCommandBuffer& cmd,
                                           RRenderTexture* colorRT, const RMaterial& material) {
    host::Camera& camera = *context.camera;
    cmd.SetGlobalTexture(RBatchCore::mainTexID, colorRT);
    cmd.SetViewProjectionMatrices({}, {});
    if (const std::optional<Rect> viewport = GetViewport(camera)) cmd.SetViewport(*viewport);
    cmd.DrawMesh(GetFullscreenMesh(), {}, material);
    // Puts the camera's matrices back for whatever is recorded next.
    cmd.SetViewProjectionMatrices(camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix());
}

}  // namespace skiff
