/*
 * Copies one scene's environment record into the host's shared lighting object. Initialize and
 * SetActive both set the active flag and then run UpdateFog, so repeating either one rewrites the
 * whole set, not just the fog. The record stores its colours as ids, which are resolved through
 * the scene data at each write. Nothing here restores earlier settings when a scene is deactivated
 * or released.
 */
#include "scene/environment.h"

#include "host/render/light.h"
#include "render/batch/global_buffers.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

Color ToColor(Vector4 v) {
    return {v.x, v.y, v.z, v.w};
}

/// A mode the host lacks is taken as the sky's.
host::AmbientMode ToAmbientMode(uint8_t mode) {
    switch (mode) {
        case ToUnderlying(host::AmbientMode::Trilight): return host::AmbientMode::Trilight;
        case ToUnderlying(host::AmbientMode::Flat): return host::AmbientMode::Flat;
        case ToUnderlying(host::AmbientMode::Custom): return host::AmbientMode::Custom;
        default: return host::AmbientMode::Skybox;
    }
}

// Any value up to ExponentialSquared is cast straight through, so this relies on the host
// numbering its modes without gaps below it. A larger byte becomes Off.
host::FogMode ToFogMode(uint8_t mode) {
    return mode <= ToUnderlying(host::FogMode::ExponentialSquared) ? static_cast<host::FogMode>(mode)
                                                                   : host::FogMode::Off;
}

}  // namespace

void RSceneEnvironment::Initialize(const RSceneDataRef& data) {
    sceneData = data;
    isActive = RSceneEngine::CheckSceneIsActive(*data);
    UpdateFog();
}

void RSceneEnvironment::SetActive(bool value) {
    isActive = value;
    UpdateFog();
}

// Without data, a later SetActive(true) sets the flag but writes nothing until Initialize supplies
// data again.
void RSceneEnvironment::Release() {
    sceneData = nullptr;
    isActive = false;
}

void RSceneEnvironment::UpdateFog() {
    if (!sceneData || !isActive) return;
    const RSceneData& data = *sceneData;
    const SceneEnvironment& e = data.environment;
    host::SceneLighting& lighting = host::SceneLighting::Get();
    lighting.subtractiveShadowColor = ToColor(data.GetFloat4(e.subtractiveShadowColorId));

    host::AmbientSettings ambient;
    ambient.ambientLight = ToColor(data.GetFloat4(e.ambientLightId));
    ambient.groundColor = ToColor(data.GetFloat4(e.ambientGroundColorId));
    ambient.equatorColor = ToColor(data.GetFloat4(e.ambientEquatorColorId));
    ambient.skyColor = ToColor(data.GetFloat4(e.ambientSkyColorId));
    ambient.mode = ToAmbientMode(e.ambientMode);
    ambient.intensity = e.ambientIntensity;
    lighting.SetAmbient(ambient);

    host::FogSettings fog;
    fog.density = e.fogDensity;
    fog.color = ToColor(data.GetFloat4(e.fogColorId));
    fog.mode = ToFogMode(e.fogMode);
    fog.endDistance = e.fogEndDistance;
    fog.startDistance = e.fogStartDistance;
    // Exactly 1 turns fog on; with any other value the density, colour and distances are still
    // written.
    fog.isEnabled = e.isEnableFog == 1;
    lighting.SetFog(fog);

    lighting.defaultReflectionMode =
        e.defaultReflectionMode == 1 ? host::DefaultReflectionMode::Custom : host::DefaultReflectionMode::Skybox;
    lighting.defaultReflectionResolution = e.defaultReflectionResolution;
    lighting.reflectionIntensity = e.reflectionIntensity;
    lighting.reflectionBounces = e.reflectionBounces;
    // Marked last, once the settings above are all in place, so that a refill prompted by the mark
    // finds the complete set.
    RBatchGlobalBuffers::SetRenderSettingsDirty();
}

}  // namespace skiff
