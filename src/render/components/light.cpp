#include "render/components/light.h"

#include "host/scene/game_object.h"

namespace skiff {
namespace {

host::LightShadowResolution ReadShadowResolution(RecordReader& in) {
    // The byte 255 is the host's -1.
    const auto resolution = EnumFromNumber<host::LightShadowResolution>(in.Read<int8_t>());
    if (!resolution) throw ReadError("a light has an unknown shadow resolution");
    return *resolution;
}

}  // namespace

void LightItem::Read(RecordReader& in) {
    settings.type = in.ReadEnum<host::LightType>();
    settings.color = in.file.colorPool[in.ReadColorId()];
    settings.shadows = in.ReadEnum<host::LightShadows>();
    settings.renderMode = in.ReadEnum<host::LightRenderMode>();
    settings.cullingMask = in.ReadInt();

    const bool hasShadows = settings.shadows != host::LightShadows::None;
    settings.shadowStrength = hasShadows ? in.ReadFloat() : 0;
    settings.shadowResolution = hasShadows ? ReadShadowResolution(in) : host::LightShadowResolution::Low;
    settings.shadowBias = hasShadows ? in.ReadFloat() : 0;
    settings.shadowNormalBias = hasShadows ? in.ReadFloat() : 0;
    settings.shadowNearPlane = hasShadows ? in.ReadFloat() : 0;
    settings.intensity = in.ReadFloat();
}

void RGUILight::Apply(const LightItem& item, bool isHostEnabled) {
    light = GetGameObject()->GetOrAddComponent<host::Light>();
    light->SetEnabled(isHostEnabled);
    static_cast<host::LightSettings&>(*light) = item.settings;
}

}  // namespace skiff
