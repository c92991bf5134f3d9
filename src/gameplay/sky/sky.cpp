/*
 * Turns the sky's settings into values and keywords of a skybox material, once a frame. Update
 * makes the material when there is none and installs it; UpdateMaterial then bakes the gradient if
 * needed and writes the sun, moon, star and cross-fade values. The gradient setters touch no
 * texture: they copy keys and raise a dirty flag, which the next bake lowers. A cross-fade runs
 * from StartBlending through calls of UpdateBlending to StopBlending, which needs the fade still
 * running.
 */
#include "gameplay/sky/sky.h"

#include <limits>

#include "host/base/log.h"
#include "host/render/light.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {
namespace {

struct Ids {
    host::PropertyId mainTex = host::PropertyToId("_MainTex");
    host::PropertyId stretch = host::PropertyToId("_Stretch");
    host::PropertyId exposure = host::PropertyToId("_Exposure");
    host::PropertyId sunColor = host::PropertyToId("_SunColor");
    host::PropertyId sunOffset = host::PropertyToId("_SunOffset");
    host::PropertyId moonTex = host::PropertyToId("_MoonTex");
    host::PropertyId moonDirSize = host::PropertyToId("_MoonDirSize");
    host::PropertyId moonAlpha = host::PropertyToId("_MoonAlpha");
    host::PropertyId spaceTex = host::PropertyToId("_SpaceTex");
    host::PropertyId spaceTrans = host::PropertyToId("_SpaceTrans");
    host::PropertyId spaceAlpha = host::PropertyToId("_SpaceAlpha");
    host::PropertyId blendTex = host::PropertyToId("_BlendTex");
    host::PropertyId blendFactor = host::PropertyToId("_BlendFactor");
};

// The ids are resolved together on the first call and shared by all skies.
const Ids& GetIds() {
    static const Ids ids;
    return ids;
}

/// Values at or below zero count as off.
constexpr float kSmallestPositive = std::numeric_limits<float>::denorm_min();
/// The moon's size term runs from this at size 0 down by `kMoonSizeRange` at size 1.
constexpr float kMoonSizeTermAtZero = 8;
constexpr float kMoonSizeRange = 7.5f;

float Luminance(Color color) {
    return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
}

// Only the keys are taken over; anything else that the target gradient holds stays as it was.
void CopyKeys(const Gradient& from, Gradient& to) {
    to.colorKeys = from.colorKeys;
    to.alphaKeys = from.alphaKeys;
}

// The opposite keyword goes off first, so the two are not on together at any point.
void SetPair(host::Material& material, std::string_view on, std::string_view off, bool isOn) {
    material.DisableKeyword(isOn ? off : on);
    material.EnableKeyword(isOn ? on : off);
}

/// The stored form of a gradient: its keys, in order of time.
struct StoredGradient {
    struct ColorKey {
        Color color;
        float time = 0;
        SKIFF_FIELDS(color, time);
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
        SKIFF_FIELDS(alpha, time);
    };

    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    SKIFF_FIELDS(colorKeys, alphaKeys);
};

}  // namespace

Gradient SkySettings::DefaultGradient() {
    Gradient gradient;
    gradient.colorKeys = {{{0.94f, 0.97f, 0.83f}, 0}, {{0.35f, 0.45f, 0.62f}, 1}};
    gradient.alphaKeys = {{1, 0}, {1, 1}};
    return gradient;
}

void SkySettings::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, SkyboxShader);
    // Stays empty when the archive has no gradient, in which case SkyGradient keeps the keys it
    // had, such as the default ones.
    std::optional<StoredGradient> stored;
    archive.Field("SkyGradient", stored);
    if (stored) {
        Gradient gradient;
        for (const auto& key : stored->colorKeys) gradient.colorKeys.push_back({key.color, key.time});
        for (const auto& key : stored->alphaKeys) gradient.alphaKeys.push_back({key.alpha, key.time});
        CopyKeys(gradient, SkyGradient);
    }
    SKIFF_VISIT_FIELDS(archive, TextureSize, SunColor, SunOffset, MoonTex, MoonRotX, MoonRotY, MoonSize, MoonAlpha,
                       SpaceTex, SpaceRotX, SpaceRotY, SpaceRotZ, SpaceAlpha, Stretch, Exposure);
}

void Sky::SetGradient(const Gradient* gradient) {
    if (!gradient) return;
    CopyKeys(*gradient, SkyGradient);
    _tex0Dirty = true;
}

void Sky::StartBlending(const Gradient* gradient) {
    if (!gradient) {
        Log::Warning(kNoGradientWarning);
        return;
    }
    // The keys are copied, so the caller may change or drop its gradient during the fade. Calling
    // this during a running fade replaces the target and starts again from factor 0.
    CopyKeys(*gradient, _blendGradient);
    isBlending = true;
    _blendFactor = 0;
    _tex1Dirty = true;
}

void Sky::UpdateBlending(float factor) {
    if (!isBlending) {
        Log::Warning(kNotBlendingWarning);
        return;
    }
    _blendFactor = factor;
}

void Sky::StopBlending() {
    if (!isBlending) {
        Log::Warning(kNotBlendingWarning);
        return;
    }
    // The target becomes the main gradient whatever the factor is, so stopping at 0.4 jumps to the
    // full target. The flag is needed because the main texture still shows the old gradient.
    CopyKeys(_blendGradient, SkyGradient);
    _tex0Dirty = true;
    isBlending = false;
}

void Sky::Update() {
    if (!PrepareMaterial()) {
        Log::Warning(kNoMaterialWarning);
        // Switching itself off keeps the warning from being repeated every frame.
        SetEnabled(false);
        return;
    }
    UpdateMaterial();
}

void Sky::OnDisable() {
    // The member is emptied before Destroy, so GetMaterial no longer gives the material while it
    // is being destroyed. PrepareMaterial makes a new one on the next update.
    if (const Ref<host::Material> material = std::exchange(_material, nullptr)) material->Destroy();
    _tex0Dirty = true;
    _tex1Dirty = true;
}

bool Sky::PrepareMaterial() {
    if (!_material) {
        // The shader is needed only to make the material; one that exists is used further even if
        // SkyboxShader is cleared later.
        if (!SkyboxShader) return false;
        _material = MakeRef<host::Material>(SkyboxShader.Get());
    }
    // Assigned every frame, so a skybox that other code installs lasts only until this component's
    // next update.
    host::SceneLighting::Get().skybox = _material;
    return true;
}

void Sky::Bake(Ref<host::Texture2D>& texture, bool& isDirty, const Gradient& gradient) {
    const int height = ToUnderlying(TextureSize);
    if (!texture || texture->GetHeight() != height) {
        texture = MakeRef<host::Texture2D>(1, height, host::TextureFormat::RGB24, 1, true);
        texture->SetWrapMode(host::TextureWrapMode::Clamp);
        texture->SetFilterMode(host::FilterMode::Bilinear);
        // A new texture holds no gradient yet, so it has to be baked even if the keys are
        // unchanged.
        isDirty = true;
    }
    if (!isDirty) return;
    std::vector<uint8_t> texels(static_cast<std::size_t>(height) * 3);
    for (int i = 0; i < height; ++i) {
        // Dividing by height - 1 puts the last row exactly at the gradient's end: with 32 rows,
        // row 0 is at 0 and row 31 at 31/31 = 1. The casts prevent an integer division, which
        // would give 0 for all rows but the last.
        const Color32 texel(gradient.Evaluate(static_cast<float>(i) / static_cast<float>(height - 1)));
        // Three bytes a texel, to match RGB24; the gradient's alpha is evaluated but not stored.
        texels[3 * i] = texel.r;
        texels[3 * i + 1] = texel.g;
        texels[3 * i + 2] = texel.b;
    }
    texture->Upload(texels);
    isDirty = false;
}

void Sky::UpdateMaterial() {
    const Ids& ids = GetIds();
    host::Material& material = *_material;
    Bake(_tex0, _tex0Dirty, SkyGradient);
    material.SetTexture(ids.mainTex, _tex0.Get());
    material.SetFloat(ids.stretch, Stretch);
    material.SetFloat(ids.exposure, Exposure);

    // A black sun leaves its last colour on the material.
    const bool isSunOn = Luminance(SunColor) >= kSmallestPositive;
    SetPair(material, "SUN_ON", "SUN_OFF", isSunOn);
    if (isSunOn) {
        material.SetColor(ids.sunColor, SunColor);
        material.SetFloat(ids.sunOffset, SunOffset);
    }

    const bool isMoonOn = MoonAlpha >= kSmallestPositive;
    SetPair(material, "MOON_ON", "MOON_OFF", isMoonOn);
    if (isMoonOn) {
        const Vector3 direction = Quaternion::Euler(MoonRotX, MoonRotY, 0) * Vector3::Forward();
        // Size 0.8 gives 8 - 7.5 × 0.8 = 2. Sizes above 1 stop at 0.5, and negative ones at 8, so
        // a larger moon has a smaller term.
        const float sizeTerm =
            MoonSize < 0 ? kMoonSizeTermAtZero : kMoonSizeTermAtZero - kMoonSizeRange * std::min(MoonSize, 1.0f);
        material.SetTexture(ids.moonTex, MoonTex.Get());
        material.SetVector(ids.moonDirSize, {direction.x, direction.y, direction.z, sizeTerm});
        material.SetFloat(ids.moonAlpha, MoonAlpha);
    }

    // Unlike the sun and the moon, a star layer that is off leaves neither keyword on.
    if (SpaceAlpha < kSmallestPositive) {
        material.DisableKeyword("SPACE_ON");
        material.DisableKeyword("SPACE_OFF");
    } else {
        SetPair(material, "SPACE_ON", "SPACE_OFF", true);
        material.SetTexture(ids.spaceTex, SpaceTex.Get());
        // Rotation only: no translation, and a scale of one.
        material.SetMatrix(ids.spaceTrans,
                           Matrix4x4::TRS({}, Quaternion::Euler(SpaceRotX, SpaceRotY, SpaceRotZ), Vector3::One()));
        material.SetFloat(ids.spaceAlpha, SpaceAlpha);
    }

    // This return skips everything below it, so values that are needed without a cross-fade must
    // be written above. The second texture is kept, but not baked or assigned.
    if (!isBlending) {
        material.DisableKeyword("BLEND_ON");
        return;
    }
    Bake(_tex1, _tex1Dirty, _blendGradient);
    material.EnableKeyword("BLEND_ON");
    material.SetTexture(ids.blendTex, _tex1.Get());
    material.SetFloat(ids.blendFactor, _blendFactor);
}

void Sky::CopyOnto(host::GameObject& copy) const {
    auto* made = copy.AddComponent<Sky>();
    // Copies only the SkySettings part. The copy shares neither the material nor the baked
    // textures and takes over no running cross-fade; its dirty flags start raised, so it bakes its
    // own texture.
    static_cast<SkySettings&>(*made) = *this;
    made->SetEnabled(GetEnabled());
}

}  // namespace skiff::Vantrel
