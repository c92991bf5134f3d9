#pragma once

#include <array>
#include <span>
#include <vector>

#include "host/gfx/texture.h"
#include "host/scene/component.h"

namespace skiff::host {

class Material;

SKIFF_ENUM(LightType, int, Spot, Directional, Point, Area, Disc);
SKIFF_ENUM(LightShadows, int, None, Hard, Soft);
SKIFF_ENUM(LightRenderMode, int, Auto, ForcePixel, ForceVertex);
SKIFF_ENUM(LightShadowResolution, int, FromQualitySettings = -1, Low, Medium, High, VeryHigh);
SKIFF_ENUM(LightBakeType, int, Realtime, Mixed, Baked);
SKIFF_ENUM(MixedLightingMode, int, IndirectOnly, Subtractive, Shadowmask);

/// What a light is. No value depends on another, so they are plain fields.
struct LightSettings {
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 10;
    /// The whole cone, in degrees.
    float spotAngle = 30;
    LightRenderMode renderMode = LightRenderMode::Auto;
    int cullingMask = -1;
    uint32_t renderingLayerMask = 1;

    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    LightShadowResolution shadowResolution = LightShadowResolution::FromQualitySettings;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;

    LightBakeType bakeType = LightBakeType::Realtime;
    MixedLightingMode mixedLightingMode = MixedLightingMode::IndirectOnly;
};

/// A light at its object's position, shining along its z axis. Culling finds it; the pipeline decides what it does.
class Light final : public Behaviour, public LightSettings {
public:
    /// The enabled lights of active objects, in the order they were enabled.
    static std::span<Light* const> GetAllLights();

private:
    void OnEnable() override;
    void OnDisable() override;
    void CopyOnto(GameObject& copy) const override;
};

/// Second-order spherical harmonics: nine coefficients, the constant one first, with red, green and blue in xyz.
using LightProbe = std::array<Vector4, 9>;

struct Lightmap {
    Ref<Texture2D> color;
    Ref<Texture2D> shadowMask;
};

SKIFF_ENUM(FogMode, int, Off, Linear, Exponential, ExponentialSquared);

struct FogSettings {
    /// The factors of the squared, the exponential and (in z and w) the linear mode.
    Vector4 GetShaderParams() const;

    /// The switch over the mode: while off, no fog keyword is set, whatever the mode.
    bool isEnabled = true;
    FogMode mode = FogMode::Off;
    Color color{0.5f, 0.5f, 0.5f};
    float density = 0.01f;
    float startDistance = 0;
    float endDistance = 300;
};

/// Where the ambient light comes from. Skybox is lit as Trilight here; Custom keeps the probe that was set.
SKIFF_ENUM(AmbientMode, int, Skybox = 0, Trilight = 1, Flat = 3, Custom = 4);
SKIFF_ENUM(DefaultReflectionMode, int, Skybox, Custom);

struct AmbientSettings {
    AmbientMode mode = AmbientMode::Skybox;
    /// The colour of the Flat mode.
    Color ambientLight{0.2f, 0.2f, 0.2f};
    Color skyColor{0.2f, 0.2f, 0.2f};
    Color equatorColor{0.2f, 0.2f, 0.2f};
    Color groundColor{0.2f, 0.2f, 0.2f};
    float intensity = 1;
};

/// The ambient probe of a Flat or Trilight setting, times its intensity: the constant term is the mean over all
/// directions and the next one how it changes with y, so that straight up gives the sky and straight down the ground.
LightProbe MakeAmbientProbe(const AmbientSettings& settings);

/// The lighting of the scene as a whole.
struct SceneLighting {
    static SceneLighting& Get();

    /// The chosen sun, or else the brightest enabled directional light.
    Light* GetSun() const;

    const FogSettings& GetFog() const { return fog; }
    /// Sets the globals "_FogParams" and "_FogColor", and one of the keywords FOG_LINEAR, FOG_EXP and FOG_EXP2.
    void SetFog(const FogSettings& value);

    Ref<Light> sun;
    /// Drawn on a cube around the camera, which its shader must push to the far plane.
    Ref<Material> skybox;
    /// The darkest that a real-time shadow makes a baked surface.
    Color subtractiveShadowColor{0.42f, 0.478f, 0.627f};
    LightProbe ambientProbe{Vector4(0.2f, 0.2f, 0.2f, 0)};
    Ref<Texture> reflection;
    float reflectionIntensity = 1;
    DefaultReflectionMode defaultReflectionMode = DefaultReflectionMode::Skybox;
    int defaultReflectionResolution = 128;
    int reflectionBounces = 1;

    const AmbientSettings& GetAmbient() const { return ambient; }
    /// Remakes `ambientProbe` from the colours, unless the mode is Custom.
    void SetAmbient(const AmbientSettings& value);

    /// A renderer's lightmap index points into this.
    std::vector<Lightmap> lightmaps;

private:
    FogSettings fog;
    AmbientSettings ambient;
};

}  // namespace skiff::host
