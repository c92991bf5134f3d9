/*
 * Defines the effects as groups of named parameters that a profile fills and a volume stack holds
 * in blended form. The values after a parameter's name are its default and then, where given, its
 * lower and upper bounds. Each component tells through IsActive whether its present values switch
 * it on, and the post steps ask that before they use the rest. PostProfile ties the components to
 * their names in an asset.
 */
#pragma once

#include "host/gfx/texture.h"
#include "host/render/volume.h"
#include "render/pipeline/types.h"

// The effects that a volume profile can give values to. No post step reads the last three.
namespace skiff {

SKIFF_ENUM(TonemappingMode, int, None, Neutral);
SKIFF_ENUM(DepthOfFieldMode, int, Off, Gaussian, Kernels);
SKIFF_ENUM(KernelSize, int, Small, Medium, Large, VeryLarge);

using FloatParameter = host::VolumeParameter<float>;
using BoolParameter = host::VolumeParameter<bool>;
using ColorParameter = host::VolumeParameter<Color>;
using TextureParameter = host::VolumeParameter<Ref<host::Texture2D>>;

struct Bloom final : host::VolumeComponentOf<Bloom> {
    // The default intensity is 0, so bloom is off until a volume raises it.
    bool IsActive() const override { return intensity.Get() > 0; }

    FloatParameter threshold{*this, "threshold", 0.9f, 0};
    FloatParameter intensity{*this, "intensity", 0, 0};
    // RenderPyramid narrows this range to 0.05 to 0.95 before it reaches the material.
    FloatParameter scatter{*this, "scatter", 0.7f, 0, 1};
    FloatParameter clamp{*this, "clamp", 65472, 0};
    ColorParameter tint{*this, "tint", Color::White()};
    TextureParameter dirtTexture{*this, "dirtTexture"};
    FloatParameter dirtIntensity{*this, "dirtIntensity", 0, 0};
};

struct ColorAdjustments final : host::VolumeComponentOf<ColorAdjustments> {
    /// The filter alone does not count.
    bool IsActive() const override {
        // Exposure alone is enough, although it goes to the uber pass and not into the drawn
        // table.
        return postExposure.Get() != 0 || contrast.Get() != 0 || hueShift.Get() != 0 || saturation.Get() != 0;
    }

    FloatParameter postExposure{*this, "postExposure"};
    ColorParameter colorFilter{*this, "colorFilter", Color::White()};
    FloatParameter hueShift{*this, "hueShift", 0, -180, 180};
    FloatParameter saturation{*this, "saturation", 0, -100, 100};
    FloatParameter contrast{*this, "contrast", 0, -100, 100};
};

struct ColorLookup final : host::VolumeComponentOf<ColorLookup> {
    /// A table is this many squares of this many texels, side by side: blue picks the square, red and green the texel.
    static constexpr int kSize = 32;

    bool IsActive() const override { return ValidateLUT(); }
    // The texture must be 32 texels high. With another height, or a contribution of 0, the
    // component counts as off, and the colour step can draw a table from the grading values
    // instead.
    bool ValidateLUT() const { return texture.Get() && texture.Get()->GetHeight() == kSize && contribution.Get() > 0; }
    bool IsTileCompatible() const { return true; }

    TextureParameter texture{*this, "texture"};
    FloatParameter contribution{*this, "contribution", 1, 0, 1};
};

struct WhiteBalance final : host::VolumeComponentOf<WhiteBalance> {
    // Either setting is enough. With both at 0 the balance factors would be (1, 1, 1), so nothing
    // is lost by skipping them.
    bool IsActive() const override { return temperature.Get() != 0 || tint.Get() != 0; }

    FloatParameter temperature{*this, "temperature", 0, -100, 100};
    FloatParameter tint{*this, "tint", 0, -100, 100};
};

struct Tonemapping final : host::VolumeComponentOf<Tonemapping> {
    // SetGrading tests for Neutral instead. A further mode would count as active here, yet set no
    // keyword and no factors there until it gets a branch of its own.
    bool IsActive() const override { return mode.Get() != TonemappingMode::None; }

    host::VolumeParameter<TonemappingMode> mode{*this, "mode"};
    // The factors reach the material in two vectors: A to D in the first, then E and F with the
    // white level and the white clip.
    FloatParameter factorA{*this, "factorA", 0.2f, 0, 1};
    FloatParameter factorB{*this, "factorB", 0.29f, 0, 1};
    FloatParameter factorC{*this, "factorC", 0.24f, 0, 1};
    FloatParameter factorD{*this, "factorD", 0.272f, 0, 1};
    FloatParameter factorE{*this, "factorE", 0.02f, 0, 1};
    FloatParameter factorF{*this, "factorF", 0.3f, 0, 1};
    FloatParameter whiteLevel{*this, "whiteLevel", 5.3f, 0, 20};
    FloatParameter whiteClip{*this, "whiteClip", 1, 0, 5};
};

struct FXAA final : host::VolumeComponentOf<FXAA> {
    bool IsActive() const override { return isActive.Get(); }

    BoolParameter isActive{*this, "isActive"};
    FloatParameter edgeThresholdMin{*this, "edgeThresholdMin", 0.03125f, 0};
    FloatParameter edgeThreshold{*this, "edgeThreshold", 0.125f, 0};
    FloatParameter subpixelBlend{*this, "subpixelBlend", 0.75f, 0};
};

struct DepthOfField final : host::VolumeComponentOf<DepthOfField> {
    // The mode alone decides; the distances and radii below do not count.
    bool IsActive() const override { return mode.Get() != DepthOfFieldMode::Off; }

    host::VolumeParameter<DepthOfFieldMode> mode{*this, "mode"};
    FloatParameter gaussianStart{*this, "gaussianStart", 10, 0};
    FloatParameter gaussianEnd{*this, "gaussianEnd", 30, 0};
    FloatParameter gaussianMaxRadius{*this, "gaussianMaxRadius", 1, 0.5, 1.5};
    FloatParameter focusDistance{*this, "focusDistance", 0.1f, 0.1};
    FloatParameter aperture{*this, "aperture", 1, 0.05, 32};
    FloatParameter focalLength{*this, "focalLength", 1, 1, 300};
    FloatParameter blurFactor{*this, "blurFactor", 0, 0, 3};
    host::VolumeParameter<KernelSize> kernelSize{*this, "kernelSize", KernelSize::Medium};
};

struct Distortion final : host::VolumeComponentOf<Distortion> {
    // At the default strength of 1 the mode decides. A strength of 0 or below turns the effect off
    // in whichever mode.
    bool IsActive() const override { return mode.Get() != DistortionMode::Off && waveStrength.Get() > 0; }

    host::VolumeParameter<DistortionMode> mode{*this, "mode"};
    FloatParameter waveStrength{*this, "waveStrength", 1};
    FloatParameter totalFactor{*this, "totalFactor", 20};
    FloatParameter waveWith{*this, "waveWith", 20};
};

struct AmbientOcclusion final : host::VolumeComponentOf<AmbientOcclusion> {
    // The switch alone decides, so an intensity of 0 still counts as active.
    bool IsActive() const override { return openSSAO.Get(); }

    BoolParameter openSSAO{*this, "openSSAO"};
    host::VolumeParameter<RtDimensionSize> mode{*this, "mode", RtDimensionSize::Full};
    FloatParameter radius{*this, "radius", 0.25f};
    host::VolumeParameter<int> quaility{*this, "quaility", 4, 1, 12};
    FloatParameter intensity{*this, "intensity", 0.25f, 0, 1};
    ColorParameter color{*this, "color", Color::Black()};
};

/// A profile as bundles hold it.
class PostProfile final : public host::VolumeProfile {
public:
    static const host::AssetType kAssetType;

    void Describe(host::FieldArchive& archive);

private:
    // Can be defined in the source file because Describe, which calls it, is there too. A call
    // from another source file would find no definition to instantiate.
    template <class Component>
    void DescribeComponent(host::FieldArchive& archive, std::string_view name);
};

}  // namespace skiff
