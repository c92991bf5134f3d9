/*
 * Feeds global shader values for height fog, character lighting, a curved surface and a character
 * light probe. The fog and the curved surface register themselves with `Features` when enabled and
 * then run for the cameras they match, while the probe is applied by whoever calls it. Global
 * values last until they are written again, so the fog publishes its settings only after a change
 * and merely switches its keyword for each camera.
 */
#include "render/pipeline/features/scene_features.h"

#include "host/gfx/graphics.h"
#include "host/scene/transform.h"
#include "render/batch/global_buffers.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;

// The names are looked up once, at static initialisation. Their spelling has to match the
// shaders', so a name such as "_FogHightColor" cannot be changed here alone.
struct Ids {
    host::KeywordId heightFog = PropertyToId(ShaderKeywordStrings::HeightFog);
    PropertyId fogColor = PropertyToId("_FogHightColor");
    PropertyId fogParam1 = PropertyToId("_HightFogParam1");
    PropertyId fogParam2 = PropertyToId("_HightFogParam2");

    PropertyId charParams0 = PropertyToId("_CharParams0");
    PropertyId charReflectionTex = PropertyToId("_CharRelectionTex");
    PropertyId charReflectColor = PropertyToId("_CharReflectColor");
    PropertyId charAmbientColor = PropertyToId("_CharAmibentColor");

    PropertyId curvedSurfacePos = PropertyToId("_CurvedSurfacePos");

    PropertyId shA[3] = {PropertyToId("_Character_SHAr"), PropertyToId("_Character_SHAg"),
                         PropertyToId("_Character_SHAb")};
    PropertyId shB[3] = {PropertyToId("_Character_SHBr"), PropertyToId("_Character_SHBg"),
                         PropertyToId("_Character_SHBb")};
    PropertyId shC = PropertyToId("_Character_SHC");
    PropertyId shIntensity = PropertyToId("_Character_SH_Instensity");
};
const Ids ids;

}  // namespace

void SrpMatHeightFog::OnEnable() {
    // Another fog may have written the same globals while this one was disabled, so they are sent
    // again.
    SetDirt();
    Features::Instance().AddFeature(this, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques, true);
}

void SrpMatHeightFog::OnDisable() {
    // Switched off directly, as a feature that has been removed hears no end step to do it.
    host::ShaderGlobals::Get().SetKeyword(ids.heightFog, false);
    Features::Instance().RemoveFeature(this);
}

void SrpMatHeightFog::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep != ProcessStep::CameraRenderBegin && processStep != ProcessStep::CamerRenderEnd) return;
    const CommandScope commands(context, "SetHeightfog");
    if (std::exchange(isDirt, false)) Publish(*commands);
    // On when a matching camera begins and off when it ends, so that cameras the fog is not
    // registered for draw without it.
    commands->SetKeyword(ids.heightFog, processStep == ProcessStep::CameraRenderBegin);
}

void SrpMatHeightFog::Publish(host::CommandBuffer& commands) {
    // The order of the components is a contract with the readers: z of the second vector is
    // `depthStart`, for example. The same values go to the batch buffers below, and the two sets
    // must stay equal.
    hightFogParam1 = {fogDensity, fogRate, heightRate, depthRate};
    hightFogParam2 = {heightStart, heightEnd, depthStart, depthEnd};
    commands.SetGlobalColor(ids.fogColor, heightColor);
    commands.SetGlobalVector(ids.fogParam1, hightFogParam1);
    commands.SetGlobalVector(ids.fogParam2, hightFogParam2);
    RBatchGlobalBuffers::SetFogHightColor(heightColor.ToVector4());
    RBatchGlobalBuffers::SetFogHightParam1(hightFogParam1);
    RBatchGlobalBuffers::SetFogHightParam2(hightFogParam2);
}

void CharacterLightFeature::Execute(PassEvent, PipelineContext& context) {
    // The limit is written back to the field: -0.5 becomes 0 and stays 0.
    intensity = std::max(intensity, 0.0f);
    const CommandScope commands(context, "CharacterLightSet");
    commands->SetGlobalVector(ids.charParams0, {intensity, 0, 0, 0});
    commands->SetGlobalColor(ids.charAmbientColor, amibentColor);
    // Without a probe, the global keeps the texture that was set last.
    if (reflectionProbe) commands->SetGlobalTexture(ids.charReflectionTex, reflectionProbe);
    commands->SetGlobalColor(ids.charReflectColor, reflectColor);
}

void SrpCurvedSurfaceFeature::OnEnable() {
    Features::Instance().AddFeature(this, CameraTagFlag::SceneCamera | CameraTagFlag::MainCamera,
                                    PassEvent::BeforeEarlyDrawPass, true);
}

void SrpCurvedSurfaceFeature::Execute(PassEvent, PipelineContext& context) {
    const host::Transform& pose = *context.camera->GetTransform();
    const Vector3 forward = pose.GetForward();
    // The second offset follows the view direction flattened to the ground, so pitch does not
    // shorten it. From (0, 10, 0) looking along (0, -0.6, 0.8), with focus distance 10 and offset
    // 5, the point is (0, 4, 13).
    const Vector3 top =
        pose.GetPosition() + forward * focusDistance + Normalized(Vector3(forward.x, 0, forward.z)) * offsetPos;
    host::ShaderGlobals::Get().SetVector(ids.curvedSurfacePos, Vector4(top, sphereRadius));
}

void CharacterLightProbe::SetLightProbe() const {
    // Uses a buffer of its own and runs it at once; the other overload leaves the moment to the
    // owner of the buffer.
    host::CommandBuffer commands;
    SetLightProbe(commands);
    host::Graphics::ExecuteCommandBuffer(commands);
}

void CharacterLightProbe::SetLightProbe(host::CommandBuffer& commandBuffer) const {
    // The channels are red, green and blue. `SHA` may have no more entries than the three ids, and
    // `SHB` needs at least as many as `SHA`.
    for (std::size_t channel = 0; channel < SHA.size(); ++channel) {
        commandBuffer.SetGlobalVector(ids.shA[channel], SHA[channel]);
        commandBuffer.SetGlobalVector(ids.shB[channel], SHB[channel]);
    }
    commandBuffer.SetGlobalVector(ids.shC, SHC);
    commandBuffer.SetGlobalFloat(ids.shIntensity, intensityMultiplier);
}

}  // namespace skiff
