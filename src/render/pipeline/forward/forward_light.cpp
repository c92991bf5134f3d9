/*
 * Publishes the lights found by a camera's culling as global shader constants. The frame's first
 * step resets the light count, the main light's direction and colour, and the keywords. Each
 * camera step then copies the visible lights into the context, uploads the main one and packs the
 * others into fixed arrays. The main light's index stays in the context, where the shadow pass
 * reads it, so this has to run after culling and before that pass.
 */
#include "render/pipeline/forward/forward_light.h"

#include "core/system_infos.h"
#include "host/scene/transform.h"
#include "render/batch/global_buffers.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;

// The ids are looked up once, when the constant below is initialized, so setting a value needs no
// lookup by name. Each string has to match the shaders' spelling to the letter.
struct LightConstantBuffer {
    PropertyId mainLightDirection = PropertyToId("_MainLightDirection");
    PropertyId mainLightDirectionForCamera = PropertyToId("_MainLightDirectionForCamera");
    PropertyId mainLightColor = PropertyToId("_MainLightColor");
    PropertyId mainLightInstensity = PropertyToId("_MainLightInstensity");
    PropertyId additionalLightsColor = PropertyToId("_AdditionalLightsColor");
    PropertyId additionalLightsPosition = PropertyToId("_AdditionalLightsPosition");
    PropertyId additionalLightsAttenuation = PropertyToId("_AdditionalLightsAttenuation");
    PropertyId additionalLightsCount = PropertyToId("_AdditionalLightsCount");
    host::KeywordId additionalLights = PropertyToId(ShaderKeywordStrings::AdditionalLightsPixel);
    host::KeywordId subtractive = PropertyToId(ShaderKeywordStrings::MixedLightingSubtractive);
};
const LightConstantBuffer ids;

// Column 2 is the light's forward axis, so its negative points back towards the light. Normalizing
// takes out the scale of the pose: an axis of (0, -2, 0) gives (0, 1, 0).
Vector4 GetDirectionToLight(const host::VisibleLight& light) {
    return Vector4(Normalized(-light.localToWorldMatrix.GetColumn(2).XYZ()));
}

void ClearLightState(PipelineContext& context) {
    const CommandScope commands(context, "ClearLightState");
    for (const PropertyId id : {ids.additionalLightsCount, ids.mainLightDirection, ids.mainLightColor})
        commands->SetGlobalVector(id, {});
    commands->SetKeyword(ids.additionalLights, false);
    commands->SetKeyword(ids.subtractive, false);
}

void SetupMainLightConstants(host::CommandBuffer& commands, const PipelineContext& context) {
    // Without a main light nothing is written, and the constants keep what they held before.
    if (context.mainLightIndex < 0) return;
    const host::VisibleLight& visible = context.visibleLights[context.mainLightIndex];
    const host::Light& light = *visible.light;
    const Vector4 direction = GetDirectionToLight(visible);
    const Vector3 forward = context.camera->GetTransform()->GetForward();
    RBatchGlobalBuffers::SetLightData({0, 0, 1, 0});
    RBatchGlobalBuffers::SetMainLightDirection(direction);
    RBatchGlobalBuffers::SetMainLightColor(visible.finalColor.ToVector4());
    commands.SetGlobalVector(ids.mainLightDirection, direction);
    commands.SetGlobalColor(ids.mainLightColor, visible.finalColor);
    // Despite its name this holds the camera's forward axis with y negated, not the light's
    // direction: (0, -0.6, 0.8) is sent as (0, 0.6, 0.8).
    commands.SetGlobalVector(ids.mainLightDirectionForCamera, {forward.x, -forward.y, forward.z, 0});
    commands.SetGlobalFloat(ids.mainLightInstensity, light.intensity);
    // The keyword is only switched on here; ClearLightState turns it off when the next frame
    // begins.
    if (light.bakeType == host::LightBakeType::Mixed &&
        light.mixedLightingMode == host::MixedLightingMode::Subtractive && light.shadows != host::LightShadows::None) {
        commands.SetKeyword(ids.subtractive, true);
    }
}

}  // namespace

void ForwardLight::Execute(ProcessStep processStep, PipelineContext& context) {
    if (SystemInfos::GetIsAssetBundle()) return;
    if (processStep == ProcessStep::MonitorRenderBegin) ClearLightState(context);
    if (processStep != ProcessStep::CamerRender) return;

    context.visibleLights = context.cullingResults.visibleLights;
    context.mainLightIndex = RenderPipelineUtil::GetMainLightIndex(context);
    const CommandScope commands(context, "Setup Light Constants");
    SetupMainLightConstants(*commands, context);
    SetupAdditionalLightConstants(*commands, context);
}

void ForwardLight::SetupAdditionalLightConstants(host::CommandBuffer& commands, PipelineContext& context) {
    int count = 0;
    for (int i = 0; i < std::ssize(context.visibleLights); ++i) {
        // The main light and those beyond the 32 slots get -1, the others the next free slot. With
        // three lights and main index 1 the map becomes 0, -1, 1 and the count ends at 2.
        const bool isLeftOut = i == context.mainLightIndex || count == kMaxAdditionalLightCount;
        context.cullingResults.lightIndexMap[i] = isLeftOut ? -1 : count;
        if (isLeftOut) continue;
        const host::VisibleLight& light = context.visibleLights[i];
        additionalLightColors[count] = light.finalColor.ToVector4();
        if (light.lightType == host::LightType::Directional) {
            // Unlike the main light's, this direction is passed as the pose gives it, scale and all.
            additionalLightPositions[count] = Vector4(-light.localToWorldMatrix.GetColumn(2).XYZ(), 0);
        } else {
            // The w component tells the two kinds apart: 1 marks a position, 0 a direction.
            additionalLightPositions[count] = Vector4(light.localToWorldMatrix.GetPosition(), 1);
            additionalLightAttenuations[count].x = light.range;
        }
        ++count;
    }

    context.additionalLightCount = count;
    commands.SetKeyword(ids.additionalLights, count > 0);
    commands.SetGlobalVector(ids.additionalLightsCount, {static_cast<float>(count), 0, 0, 0});
    if (count == 0) return;
    // The arrays go up whole, so slots from the count onwards can hold an earlier camera's lights;
    // a reader has to stop at the count.
    commands.SetGlobalVectorArray(ids.additionalLightsColor, additionalLightColors);
    commands.SetGlobalVectorArray(ids.additionalLightsPosition, additionalLightPositions);
    commands.SetGlobalVectorArray(ids.additionalLightsAttenuation, additionalLightAttenuations);
}

}  // namespace skiff
