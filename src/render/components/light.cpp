#include "render/components/light.h"

#include "host/scene/game_object.h"

namespace skiff {
void RGUILight::Apply(const LightItem& item, bool isHostEnabled) {
    light = GetGameObject()->GetOrAddComponent<host::Light>();
    light->SetEnabled(isHostEnabled);
    static_cast<host::LightSettings&>(*light) = item.settings;
}

}  // namespace skiff
