#include "render/components/light.h"

#include "host/scene/game_object.h"

namespace skiff {

void RGUILight::Apply(const LightItem& item, bool isHostEnabled) {
    light = GetGameObject()->GetOrAddComponent<host::Light>();
    light->SetEnabled(isHostEnabled);
    // Only what a record describes is set: range, cone and baking stay as scripts or the template left them.
    const host::LightSettings& settings = item.settings;
    light->type = settings.type;
    light->color = settings.color;
    light->shadows = settings.shadows;
    light->renderMode = settings.renderMode;
    light->cullingMask = settings.cullingMask;
    light->shadowStrength = settings.shadowStrength;
    light->shadowResolution = settings.shadowResolution;
    light->shadowBias = settings.shadowBias;
    light->shadowNormalBias = settings.shadowNormalBias;
    light->shadowNearPlane = settings.shadowNearPlane;
    light->intensity = settings.intensity;
}

}  // namespace skiff
