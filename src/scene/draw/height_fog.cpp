/*
 * Turns a scene's height fog record into two parameter vectors and a colour, and passes them to
 * the shaders. The batch renderer's global buffers are rewritten at every camera begin while the
 * fog is enabled and active. Shader globals are written only after a change, by a feature that
 * joins the forward frames when the batch renderer is neither open nor drawing. Both paths read
 * the scene data through a plain pointer, which `Release` clears.
 */
#include "scene/draw/height_fog.h"

#include "host/gfx/property_block.h"
#include "render/batch/batch_engine.h"
#include "render/batch/global_buffers.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"
#include "scene/data/scene_data.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

struct Ids {
    host::PropertyId hightFogParam1 = host::PropertyToId("_HightFogParam1");
    host::PropertyId hightFogParam2 = host::PropertyToId("_HightFogParam2");
    host::PropertyId heightColor = host::PropertyToId("_FogHightColor");
    host::KeywordId heightFog = host::PropertyToId(ShaderKeywordStrings::HeightFog);
};
// The ids are looked up on the first call and not during static initialisation, then shared by all
// fogs.
const Ids& GetIds() {
    static const Ids ids;
    return ids;
}

constexpr std::string_view kCommandName = "SetHeightfog";

}  // namespace

RSceneHeightFog::RSceneHeightFog() = default;

void RSceneHeightFog::Initialize(RScene& scene) {
    sceneData = scene.GetSceneData().Get();
    isDirty = true;
    isActive = RSceneEngine::CheckSceneIsActive(*sceneData);
    hightFogParam1 = {};
    hightFogParam2 = {};
    heightColorId = GetIds().heightColor;
    isEnable = sceneData->heightFog.isEnable == 1;
    // Depends on the scene data, `isActive` and `isEnable` set above; any earlier it would return
    // without writing.
    UpdateBatchDrawFogParams();
    if (isEnable && !RBatchEngine::isOpen && !RBatchEngine::isUseRBatchDraw) {
        // A UI scene is drawn by its own camera, so its fog must join that camera's frames instead
        // of the main one's.
        const CameraTagFlag tag = scene.IsUIScene() ? CameraTagFlag::UISceneCamera : CameraTagFlag::MainCamera;
        Features::Instance().AddFeature(this, tag, PassEvent::AfterRenderingOpaques, true, nullptr, true);
        isRegistered = true;
    }
}

void RSceneHeightFog::Release() {
    sceneData = nullptr;
    isDirty = false;
    isActive = false;
    // Nothing here switches the keyword on (materials carry it); a fog that leaves takes the global one off.
    if (isEnable && !RBatchEngine::isOpen) {
        // Cleared so that a second `Release` doesn't switch off the keyword again, which another
        // fog may need by then.
        isEnable = false;
        host::ShaderGlobals::Get().SetKeyword(GetIds().heightFog, false);
        Features::Instance().RemoveFeature(this);
        isRegistered = false;
    }
}

// Switching off writes nothing, because both update paths return while inactive. Switching on
// refreshes the batch buffers at once and the shader globals at the feature's next step.
void RSceneHeightFog::SetActive(bool value) {
    isActive = value;
    isDirty = true;
    UpdateBatchDrawFogParams();
}

void RSceneHeightFog::OnCameraRenderBegin(const BasePipelineContext&) {
    UpdateBatchDrawFogParams();
}

// Needs the scene data; both update paths check for it before they call this.
Vector4 RSceneHeightFog::GetHeightColor() const {
    return sceneData->GetFloat4(sceneData->heightFog.heightColorId);
}

// Packs the record in the component order that the shaders read: density and rates in the first
// vector, start and end distances in the second.
void RSceneHeightFog::ComputeParams() {
    const SceneHeightFog& fog = sceneData->heightFog;
    hightFogParam1 = {fog.fogDensity, fog.fogRate, fog.heightRate, fog.depthRate};
    hightFogParam2 = {fog.heightStart, fog.heightEnd, fog.depthStart, fog.depthEnd};
}

// Doesn't look at `isDirty`, so the buffers follow the record on each call.
void RSceneHeightFog::UpdateBatchDrawFogParams() {
    if (!isEnable || !isActive || !sceneData) return;
    ComputeParams();
    RBatchGlobalBuffers::SetFogHightColor(GetHeightColor());
    RBatchGlobalBuffers::SetFogHightParam1(hightFogParam1);
    RBatchGlobalBuffers::SetFogHightParam2(hightFogParam2);
}

void RSceneHeightFog::UpdateProperties(PipelineContext& context) {
    // While the fog is inactive the flag stays set, and the change goes out once it is active
    // again.
    if (!isDirty || !isActive) return;
    SetProperties(context);
    isDirty = false;
}

void RSceneHeightFog::SetProperties(PipelineContext& context) {
    if (!sceneData) return;
    ComputeParams();
    const CommandScope commands(context, kCommandName);
    commands->SetGlobalVector(heightColorId, GetHeightColor());
    commands->SetGlobalVector(GetIds().hightFogParam1, hightFogParam1);
    commands->SetGlobalVector(GetIds().hightFogParam2, hightFogParam2);
}

void RSceneHeightFog::Execute(ProcessStep step, PipelineContext& context) {
    if (step != ProcessStep::CameraRenderBegin && step != ProcessStep::CamerRenderEnd) return;
    // Only the begin step refreshes the batch buffers. The globals may go out at either step,
    // whichever comes first after a change.
    if (step == ProcessStep::CameraRenderBegin) UpdateBatchDrawFogParams();
    UpdateProperties(context);
    // Run, empty, at every begin and end, as the frame's command list expects of this feature.
    const CommandScope empty(context, kCommandName);
}

}  // namespace skiff
