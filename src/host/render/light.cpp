/*
 * Keeps the list of enabled lights, which culling walks and `GetSun` searches, and turns the
 * scene's fog and ambient settings into the form that shading uses. Fog goes straight to the
 * shader globals when it is set, while ambient colours become a probe that is stored for others to
 * read.
 */
#include "host/render/light.h"

#include "host/gfx/property_block.h"
#include "host/render/copy_settings.h"

namespace skiff::host {
namespace {

// Plain pointers: an entry is valid because `OnEnable` adds it and `OnDisable` takes it out.
std::vector<Light*> enabledLights;

}  // namespace

std::span<Light* const> Light::GetAllLights() {
    return enabledLights;
}

void Light::OnEnable() {
    enabledLights.push_back(this);
}

void Light::OnDisable() {
    std::erase(enabledLights, this);
}

void Light::CopyOnto(GameObject& copy) const {
    CopySettingsOnto<LightSettings>(*this, copy);
}

SceneLighting& SceneLighting::Get() {
    static SceneLighting lighting;
    return lighting;
}

Vector4 FogSettings::GetShaderParams() const {
    // With these, both exponential modes are powers of two.
    constexpr float kLn2 = 0.6931472f, kSqrtLn2 = 0.83255464f;
    // Distance times z plus w falls from 1 at the start to 0 at the end: from 0 to 300, a distance
    // of 150 gives 0.5.
    const float span = endDistance - startDistance;
    // Without a span there is no linear fog.
    if (span == 0) return {density / kSqrtLn2, density / kLn2, 0, 1};
    return {density / kSqrtLn2, density / kLn2, -1 / span, endDistance / span};
}

void SceneLighting::SetFog(const FogSettings& value) {
    fog = value;
    ShaderGlobals& globals = ShaderGlobals::Get();
    globals.SetVector(PropertyToId("_FogParams"), fog.GetShaderParams());
    globals.SetColor(PropertyToId("_FogColor"), fog.color);
    // All three keywords are written each time, so that of the previous mode goes off.
    globals.SetKeyword(PropertyToId("FOG_LINEAR"), fog.isEnabled && fog.mode == FogMode::Linear);
    globals.SetKeyword(PropertyToId("FOG_EXP"), fog.isEnabled && fog.mode == FogMode::Exponential);
    globals.SetKeyword(PropertyToId("FOG_EXP2"), fog.isEnabled && fog.mode == FogMode::ExponentialSquared);
}

LightProbe MakeAmbientProbe(const AmbientSettings& settings) {
    const auto rgb = [&](Color color) { return Vector4(color.r, color.g, color.b, 0) * settings.intensity; };
    LightProbe probe{};
    if (settings.mode == AmbientMode::Flat) {
        probe[0] = rgb(settings.ambientLight);
        return probe;
    }
    // Sky up, equator at the horizon and ground down, along a parabola in y, whose mean over the sphere is this.
    const Vector4 sky = rgb(settings.skyColor), equator = rgb(settings.equatorColor),
                  ground = rgb(settings.groundColor);
    // The mean of y squared over the sphere is 1/3. Sky 1, equator 0.4 and ground 0.2 give 0.4 +
    // (0.6 - 0.4) / 3, about 0.47.
    probe[0] = equator + ((sky + ground) * 0.5f - equator) * (1.0f / 3);
    probe[1] = (sky - ground) * 0.5f;
    return probe;
}

void SceneLighting::SetAmbient(const AmbientSettings& value) {
    ambient = value;
    if (ambient.mode != AmbientMode::Custom) ambientProbe = MakeAmbientProbe(ambient);
}

Light* SceneLighting::GetSun() const {
    // A chosen sun is returned whatever its type, and even while disabled.
    if (sun) return sun.Get();
    Light* brightest = nullptr;
    for (Light* light : enabledLights) {
        // The strict comparison lets the light enabled first win a tie.
        if (light->type == LightType::Directional && (!brightest || light->intensity > brightest->intensity))
            brightest = light;
    }
    return brightest;
}

}  // namespace skiff::host
