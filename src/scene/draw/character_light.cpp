/*
 * Feeds the lighting values of a scene's characters to the shaders and loads the reflection
 * texture that goes with them. `RSceneCharacterLight` reads the scene's record, polls the texture
 * pool from `Update` and hands the result to its feature. The feature publishes on two paths,
 * `OnCameraRenderBegin` for the batch buffer alone and `Execute` for shader globals as well as the
 * batch buffer. Both test and clear the same `isDirty` flag, so values go out only after a change.
 */
#include "scene/draw/character_light.h"

#include "assets/sprites/texture_pools.h"
#include "loading/database.h"
#include "render/batch/batch_engine.h"
#include "render/batch/global_buffers.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/pipeline_context.h"
#include "scene/data/scene_data.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"

namespace skiff {

RSceneCharacterLightFeature::RSceneCharacterLightFeature() = default;

void RSceneCharacterLightFeature::Initialize(const RSceneData& sceneData) {
    const SceneCharacterLightData& record = sceneData.characterLight;
    isActive = RSceneEngine::CheckSceneIsActive(sceneData);
    isDirty = true;
    intensity = record.intensity;
    amibentColor = sceneData.GetFloat4(record.amibentColorID);
    reflectColor = sceneData.GetFloat4(record.reflectColorID);
    // Any 16-bit value stands: a pass event or tag set that names nothing simply matches nothing.
    passEvent = static_cast<PassEvent>(record.passEvent);
    cameraTag = static_cast<CameraTagFlag>(record.cameraTag);
    isEnable = record.isEnable == 1;
    // The ids come from the exact strings, odd spellings included; a corrected spelling would name
    // a different property.
    charParams0ID = host::PropertyToId("_CharParams0");
    relectionTexID = host::PropertyToId("_CharRelectionTex");
    reflectColorID = host::PropertyToId("_CharReflectColor");
    amibentColorID = host::PropertyToId("_CharAmibentColor");
    // When the batch renderer draws, the feature stays out of the forward frames and its values go
    // out through `OnCameraRenderBegin`.
    if (isEnable && isActive && !RBatchEngine::isUseRBatchDraw) Register();
}

void RSceneCharacterLightFeature::Register() {
    Features::Instance().AddFeature(this, cameraTag, passEvent, true, nullptr, true);
    isRegistered = true;
}

// Also called when the feature was never added, as `SetActive` and `Release` don't look at
// `isRegistered` first.
void RSceneCharacterLightFeature::Unregister() {
    Features::Instance().RemoveFeature(this);
    isRegistered = false;
}

// Null is allowed and means no probe. The pointer is only borrowed.
void RSceneCharacterLightFeature::ChangeLightProbe(RTexture2D* probeTex) {
    reflectionProbe = probeTex;
    isDirty = true;
}

void RSceneCharacterLightFeature::SetActive(bool value) {
    isDirty = true;
    isActive = value;
    // Removing before adding keeps a repeated activation from registering the feature twice.
    Unregister();
    if (isActive && isEnable && !RBatchEngine::isUseRBatchDraw) Register();
}

// Carries the numbers only; the reflection texture is set in `Execute`. The intensity travels in
// the first component of its vector.
void RSceneCharacterLightFeature::PublishToBatchBuffer() const {
    RBatchGlobalBuffers::SetCharParams0({intensity, 0, 0, 0});
    RBatchGlobalBuffers::SetCharAmibentColor(amibentColor);
    RBatchGlobalBuffers::SetCharReflectColorColor(reflectColor);
}

void RSceneCharacterLightFeature::OnCameraRenderBegin(const BasePipelineContext&) {
    // The checks come before the flag is cleared, so a change made while inactive waits until the
    // light is active again.
    if (!isEnable || !isDirty || !isActive) return;
    isDirty = false;
    PublishToBatchBuffer();
}

void RSceneCharacterLightFeature::Execute(PassEvent, PipelineContext& context) {
    if (!std::exchange(isDirty, false)) return;
    {
        const CommandScope commands(context, "CharacterLightSet");
        commands->SetGlobalVector(charParams0ID, {intensity, 0, 0, 0});
        commands->SetGlobalVector(amibentColorID, amibentColor);
        // Without a probe the global texture keeps whatever was set before.
        if (reflectionProbe) commands->SetGlobalTexture(relectionTexID, reflectionProbe->GetHostTexture());
        commands->SetGlobalVector(reflectColorID, reflectColor);
    }
    PublishToBatchBuffer();
}

void RSceneCharacterLightFeature::Release() {
    Unregister();
    reflectionProbe = nullptr;
    isActive = false;
}

void RSceneCharacterLight::Initialize(RScene& scene) {
    sceneData = scene.GetSceneData().Get();
    feature.Initialize(*sceneData);
    loadState = LoadState::None;
    abName.clear();
    assetName.clear();
    // No path means no texture to load, and `LoadProbeAsset` then reports success straight away.
    const auto path = WebGLDatabase::GuidToPath(sceneData->characterLight.probeTexGuidStrID, true);
    isNeedLoadProbTex = path.has_value();
    if (path) {
        abName = path->abName;
        assetName = path->assetName;
    }
}

// `done` may already have run when this returns, either because there is no texture to load or
// because the pool has it at hand.
bool RSceneCharacterLight::StartLoadBaseAssets(Completion done) {
    LoadProbeAsset(std::move(done));
    return true;
}

void RSceneCharacterLight::LoadProbeAsset(Completion callback) {
    if (!isNeedLoadProbTex) {
        if (callback) callback(true);
        return;
    }
    loadState = LoadState::WaitLoad;
    loadCompleteCallback = std::move(callback);
    // Asks the pool at once instead of waiting for the next `Update`.
    UpdateLoadAsset();
}

// One polling step. The first call requests the texture, and later ones ask again until the pool
// delivers it or reports a failure. Both outcomes end in `LoadSucc` and call back with true.
void RSceneCharacterLight::UpdateLoadAsset() {
    if (loadState != LoadState::WaitLoad && loadState != LoadState::Loading) return;
    TexturePools& pools = TexturePools::Instance();
    // A failure that the pool is sure of ends the load as the sky's does: done, with no texture. It is taken before
    // the next request, which would start the download over.
    const bool isFailed = loadState == LoadState::Loading && pools.IsLoadTextureFail(abName, assetName);
    loadState = LoadState::Loading;
    RTexture* loaded =
        isFailed ? nullptr
                 : pools.TryGetOrLoadTexture(abName, assetName, LoadPriority::WxSync, true, MemoryTag::Default);
    if (!loaded && !isFailed) return;
    // Noted from the pool's answer and not from the cast: a texture of another type leaves
    // `texture` null, yet its reference still has to go back.
    isTextureHeld = loaded != nullptr;
    texture = dynamic_cast<RTexture2D*>(loaded);
    loadState = LoadState::LoadSucc;
    // The callback is moved out before it runs, so it is called once and may itself call
    // `Release`. The state is already `LoadSucc` by then, so a nested update returns at once.
    if (Completion done = std::exchange(loadCompleteCallback, {})) done(true);
    // A callback that released the scene has emptied `texture`, so the feature is then left without a probe.
    feature.ChangeLightProbe(texture);
}

void RSceneCharacterLight::Release() {
    // Needs the two names, so it comes before they are cleared. The flag makes sure that a
    // reference is given back only once.
    if (std::exchange(isTextureHeld, false)) TexturePools::Instance().ReleaseTexture(abName, assetName);
    abName.clear();
    assetName.clear();
    texture = nullptr;
    isNeedLoadProbTex = false;
    loadState = LoadState::None;
    sceneData = nullptr;
    // A load still under way is dropped without calling back.
    loadCompleteCallback = {};
    feature.Release();
}

}  // namespace skiff
