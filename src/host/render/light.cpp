#include "host/render/light.h"

#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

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
    Light* light = copy.AddComponent<Light>();
    static_cast<LightSettings&>(*light) = *this;
    light->SetEnabled(GetEnabled());
}

SceneLighting& SceneLighting::Get() {
    static SceneLighting lighting;
    return lighting;
}

Light* SceneLighting::GetSun() const {
    if (sun) return sun.Get();
    Light* brightest = nullptr;
    for (Light* light : enabledLights) {
        if (light->type == LightType::Directional && (!brightest || light->intensity > brightest->intensity))
            brightest = light;
    }
    return brightest;
}

}  // namespace skiff::host
