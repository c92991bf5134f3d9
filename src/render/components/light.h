/*
 * Holds a light's settings as a pooled record, and the component that applies them to a host
 * light. With a record, the pool's item is applied with the component's own enabled state; without
 * one, a plain item is applied and the light is switched on.
 */
#pragma once

#include "host/render/light.h"
#include "object/data/data_pool.h"

namespace skiff {

struct LightItem {
    static constexpr std::string_view kPoolName = "RGUILightComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        const host::LightSettings defaults;
        f.Enum("type", settings.type, defaults.type);
        f.ColorId("color", settings.color, fields::kWhite);
        // Has to be described before the branch below, which depends on its value.
        f.Enum("shadows", settings.shadows, defaults.shadows);
        f.Enum("renderMode", settings.renderMode, defaults.renderMode);
        f.Int("cullingMask", settings.cullingMask, kEveryLayer);
        // A light without shadows holds none of their settings.
        if (settings.shadows != host::LightShadows::None) {
            f.Float("shadowStrength", settings.shadowStrength, defaults.shadowStrength);
            f.Enum("shadowResolution", settings.shadowResolution, defaults.shadowResolution);
            f.Float("shadowBias", settings.shadowBias, defaults.shadowBias);
            f.Float("shadowNormalBias", settings.shadowNormalBias, defaults.shadowNormalBias);
            f.Float("shadowNearPlane", settings.shadowNearPlane, defaults.shadowNearPlane);
        } else {
            // These replace the host's defaults, which the item was built with. A record whose
            // shadows are None thus ends with strength 0 and low resolution, whatever the defaults
            // are.
            settings.shadowStrength = settings.shadowBias = settings.shadowNormalBias = settings.shadowNearPlane = 0;
            settings.shadowResolution = host::LightShadowResolution::Low;
        }
        f.Float("intensity", settings.intensity, defaults.intensity);
    }
    // As a mask, -1 has all bits set.
    static constexpr int kEveryLayer = -1;

    /// What a record does not hold has the host's default.
    host::LightSettings settings;
};
using RGUILightComDataPool = ComDataPool<LightItem>;

/// Sets up the host light of its node, once. That keeps its settings after the release.
class RGUILight final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Light;

    // Describe is not run for this item, so its shadow settings stay at the host's defaults even
    // if the default light casts none.
    void NoneReadInPool() override { Apply({}, true); }
    void ReadInPool(int index) override { Apply(RGUILightComDataPool::GetItem(*this, index), isEnabled); }
    void Release() override { light = nullptr; }
    host::Component* GetComponent() const override { return light.Get(); }

private:
    void Apply(const LightItem& item, bool isHostEnabled);

    // Null until one of the two read methods has run, and again after Release, so GetComponent can
    // give null.
    Ref<host::Light> light;
};

}  // namespace skiff
