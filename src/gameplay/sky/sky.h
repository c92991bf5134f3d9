#pragma once

#include <optional>

#include "host/bundle/field_archive.h"
#include "host/gfx/material.h"
#include "host/gfx/shader.h"
#include "host/gfx/texture.h"
#include "host/math/gradient.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// The height of the baked gradient textures, in texels; they are always one texel wide.
SKIFF_ENUM(EnumTextureSize, int, _32x1 = 32, _64x1 = 64, _128x1 = 128, _256x1 = 256, _512x1 = 512, _1024x1 = 1024);

/// What a sky is set to.
struct SkySettings {
    /// The default sky: pale at the horizon, blue at the zenith.
    static Gradient DefaultGradient();

    Ref<host::Shader> SkyboxShader;
    Gradient SkyGradient = DefaultGradient();
    EnumTextureSize TextureSize = EnumTextureSize::_32x1;
    /// Black switches the sun off.
    Color SunColor{0.51f, 0.32f, 0.03f, 1};
    float SunOffset = 0;
    Ref<host::Texture2D> MoonTex;
    /// Elevation and heading of the moon, in degrees.
    float MoonRotX = 45;
    float MoonRotY = 0;
    /// 0 to 1.
    float MoonSize = 0.8f;
    /// 0 switches the moon off.
    float MoonAlpha = 0;
    Ref<host::Cubemap> SpaceTex;
    float SpaceRotX = 0;
    float SpaceRotY = 0;
    float SpaceRotZ = 0;
    /// 0 switches the star layer off.
    float SpaceAlpha = 0;
    float Stretch = 16;
    float Exposure = 1;

    /// The stored settings; a gradient, when given, is its colour and alpha keys.
    void Describe(host::FieldArchive& archive);
};

/// Draws the scene's sky with a skybox material of its own: a vertical gradient baked into a column texture, an
/// optional sun glow, moon and star layer, and a cross-fade from the gradient to a second one that the caller moves
/// with `UpdateBlending`. Each frame it installs the material as the host's skybox and writes its values; the gradient
/// textures are baked again only when a gradient or the size changed. The material lives while the component is
/// enabled; the textures stay.
class Sky final : public host::Behaviour, public SkySettings {
public:
    static constexpr std::string_view kNoMaterialWarning = "【渐变天空盒】无法创建天空盒材质，天空盒已关闭";
    static constexpr std::string_view kNoGradientWarning = "【渐变天空盒】Gradient为null";
    static constexpr std::string_view kNotBlendingWarning = "【渐变天空盒】没有在blending状态";

    Sky() : Behaviour(Ticking::Yes) {}

    /// Takes the keys of `gradient`; with none, does nothing.
    void SetGradient(const Gradient* gradient);
    /// Starts a cross-fade to `gradient` at factor 0; with none, only warns.
    void StartBlending(const Gradient* gradient);
    /// The cross-fade weight, not clamped. Only warns when no cross-fade runs.
    void UpdateBlending(float factor);
    /// Makes the target gradient the sky's own. Only warns when no cross-fade runs.
    void StopBlending();

    bool IsBlending() const { return isBlending; }
    float GetBlendFactor() const { return _blendFactor; }
    /// Null while disabled, and until the first frame.
    host::Material* GetMaterial() const { return _material.Get(); }
    host::Texture2D* GetSkyTexture() const { return _tex0.Get(); }
    host::Texture2D* GetBlendTexture() const { return _tex1.Get(); }

protected:
    void Update() override;
    void OnDisable() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    bool PrepareMaterial();
    void UpdateMaterial();
    /// Makes the texture anew when it is missing or of another height, and bakes it when that or a change asks.
    void Bake(Ref<host::Texture2D>& texture, bool& isDirty, const Gradient& gradient);

    bool isBlending = false;
    float _blendFactor = 0;
    Gradient _blendGradient;
    Ref<host::Material> _material;
    Ref<host::Texture2D> _tex0;
    Ref<host::Texture2D> _tex1;
    bool _tex0Dirty = true;
    bool _tex1Dirty = true;
};

}  // namespace skiff::Vantrel
