#pragma once

#include "host/gfx/texture.h"
#include "host/math/geometry.h"
#include "host/scene/component.h"

namespace skiff::host {

SKIFF_ENUM(ReflectionProbeMode, int, Baked, Realtime, Custom);

struct ReflectionProbeSettings {
    /// Nothing is baked or captured here, so only a custom probe has a picture.
    ReflectionProbeMode mode = ReflectionProbeMode::Baked;
    Ref<Texture> customBakedTexture;
    int importance = 1;
    float intensity = 1;
    /// How far beyond its box it still counts.
    float blendDistance = 1;
    // Its box, which follows its object's position but does not turn with it.
    Vector3 size{10, 10, 10};
    Vector3 center;
};

/// The surroundings that the renderers inside its box reflect, in place of the scene's.
class ReflectionProbe final : public Behaviour, public ReflectionProbeSettings {
public:
    /// The most important of the enabled probes that reach the bounds, and of those the smallest; null for none.
    static const ReflectionProbe* FindFor(const Bounds& bounds);

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { customBakedTexture = nullptr; }
    void CopyOnto(GameObject& copy) const override;
};

}  // namespace skiff::host
