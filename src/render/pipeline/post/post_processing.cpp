/*
 * Runs a camera's post-processing between two feature events. TryUpdateStack finds the camera's
 * volume and updates the shared stack; GetAttributeFlag and Execute ask the effects whether they
 * are open only after it succeeds. Open effects render in list order, and uberPost comes last.
 */
#include "render/pipeline/post/post_processing.h"

#include "host/scene/game_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/features.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/settings/settings.h"

namespace skiff {

bool PostProcessing::TryUpdateStack(const PipelineContext& context) {
    if (!context.postProcessing.IsOpenPostProcessing(context)) return false;
    // An edit-mode camera borrows the main camera's volume, position and layer.
    const host::Camera* camera = context.isEditModeCamera ? Cameras::GetMainCamera() : context.camera.Get();
    const host::Volume* volume = camera ? camera->GetGameObject()->GetComponent<host::Volume>() : nullptr;
    if (!volume || !volume->IsActiveAndEnabled()) return false;
    // The mask holds the camera's own layer alone: layer 5 gives 1 << 5 = 32.
    state.stack.Update(camera->GetTransform()->GetPosition(), ShiftLeft(1, camera->GetGameObject()->GetLayer()));
    return true;
}

AttributeFlag PostProcessing::GetAttributeFlag(const PipelineContext& context) {
    AttributeFlag flags{};
    if (!TryUpdateStack(context)) return flags;
    for (IPost* post : executeList) {
        if (post->IsOpening(context)) flags |= post->GetAttributeFlag();
    }
    return flags;
}

void PostProcessing::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep == ProcessStep::PipelineDispose) {
        // Reaches the effects whether they are open or not.
        for (IPost* post : executeList) post->OnPipelineDispose();
    }
    if (processStep != ProcessStep::CamerRender) return;

    Features::Instance().Execute(PassEvent::BeforeRenderingPostProcessing, context);
    if (TryUpdateStack(context)) {
        // Must come before the effects render, so that nothing from an earlier camera is left in
        // it.
        state.uberData.Clear();
        for (IPost* post : executeList) {
            if (post->IsOpening(context)) post->Render(context);
        }
        uberPost.Render(context);
    }
    // Runs even when the stack was not updated, as the event before does.
    Features::Instance().Execute(PassEvent::AfterRenderingPostProcessing, context);
}

}  // namespace skiff
