/*
 * Declares the plain data behind quality, shadows, post-processing, culling and feature switches,
 * with defaults that apply until an archive or a caller sets something else. Most groups are
 * passive; the shadow, post-processing and feature groups add small queries, implemented in
 * settings.cpp. Assigning a field checks nothing, so the shadow splits rely on a call to
 * `Update()` after a change. A member added to a group belongs in its `SKIFF_FIELDS` line too.
 */
#pragma once

#include <string>

#include "host/base/text.h"
#include "host/bundle/field_archive.h"
#include "host/render/renderer_list.h"
#include "render/pipeline/types.h"

// The groups of the pipeline asset that shape the forward frame.
namespace skiff {

// A declaration is enough here, as the context is taken by reference alone.
class BasePipelineContext;

// The numbers are spelled out and grow with quality, so Default is the highest of the three.
SKIFF_ENUM(ShaderQuality, int, Default = 300, Mid = 200, Low = 100);
// The values are positions, not sizes, and the larger map comes first as 0. Use
// `GetShadowmapResoulution()` for texels.
SKIFF_ENUM(ShadowmapResolution, int, Resolution2048, Resolution1024);
// FourCascades has the value 2, not 4; `GetCascadesCount()` gives the real number.
SKIFF_ENUM(ShadowCascadesOption, int, NoCascades, TwoCascades, FourCascades);

// Nothing orders the two, so whoever fills the pair keeps `min` at or below `max`.
struct MinMaxFloat {
    float min = 0;
    float max = 0;

    SKIFF_FIELDS(min, max);
};

struct PipelineQualitySetting {
    SKIFF_MEMBER_ENUM(MasterTextureLimit, int, FullRes, HalfRes, QuarterRes);

    SRPQualityLevel qualityLevel = SRPQualityLevel::Perfect;
    bool isHDR = false;
    // HDR and plain formats are held apart, so toggling `isHDR` overwrites neither choice.
    ColorRtForamt hdrColorFormat = ColorRtForamt::DefaultHDR;
    ColorRtForamt colorFormat = ColorRtForamt::Default;
    ShaderQuality shaderQuality = ShaderQuality::Default;
    MasterTextureLimit masterTextureLimit = MasterTextureLimit::FullRes;
    bool forceMainCameraIntermediate = false;
    RtDimensionSize mainCameraResolution = RtDimensionSize::Full;
    RtDimensionSize mainCameraTransparentResolution = RtDimensionSize::Full;
    RtDimensionSize uiCameraResolution = RtDimensionSize::Full;
    DepthBit mainCameraDepthBit = DepthBit::DepthStencil32;
    DepthBit uiCameraDepthBit = DepthBit::DepthStencil32;

    SKIFF_FIELDS(qualityLevel, isHDR, hdrColorFormat, colorFormat, shaderQuality, masterTextureLimit,
                 forceMainCameraIntermediate, mainCameraResolution, mainCameraTransparentResolution, uiCameraResolution,
                 mainCameraDepthBit, uiCameraDepthBit);
};

/// These speed rendering up and should not change the picture; switch them off first when it looks wrong.
struct PipelineOptimizeSetting {
    struct PreZSetting {
        bool usePreZ = false;
        // On from the start, so switching on `usePreZ` alone leaves the restriction to
        // alpha-tested things in place.
        bool onlyAlphaTest = true;

        SKIFF_FIELDS(usePreZ, onlyAlphaTest);
    };
    struct SortSettting {
        bool useSortOptimize = false;
        // Asks for no distance order: depth testing settles which opaque surface is seen, whatever
        // is drawn first.
        host::SortingCriteria opaqueSortingCriteria =
            host::SortingCriteria::RenderQueue | host::SortingCriteria::OptimizeStateChanges;
        // Blending depends on the order of drawing, so transparent things have criteria of their
        // own.
        host::SortingCriteria transparentSortingCriteria = host::SortingCriteria::CommonTransparent;

        SKIFF_FIELDS(useSortOptimize, opaqueSortingCriteria, transparentSortingCriteria);
    };

    /// For whoever edits the asset; the runtime never reads it.
    std::string desc =
        "These speed rendering up without changing its quality, but may cause odd faults in the picture: when such "
        "faults appear, switch them off first.";
    bool useRenderBuffAction = false;
    bool useForwardMidLod = false;
    PreZSetting preZSetting;
    SortSettting sortSettting;

    SKIFF_FIELDS(desc, useRenderBuffAction, useForwardMidLod, preZSetting, sortSettting);
};

// The split fields hold raw input until `Update()` has run. Call it after changing a split or
// `shadowCascades`, and before reading the splits.
struct PipelineShadowSetting {
    /// Puts the splits in order, and within what the number of cascades allows.
    void Update();
    int GetCascadesCount() const;
    int GetShadowmapResoulution() const;

    bool isSupportShadow = false;
    bool isSupportSoftShadow = false;
    /// The renderers that cast.
    RenderingLayerMask renderingLayerMask = RenderingLayerMask::ShadowCaster;
    // In texels of the shadow map.
    float shadowDepthBias = 1;
    float shadowNormalBias = 1;
    float shadowDistance = 70;
    ShadowmapResolution shadowmapResolution = ShadowmapResolution::Resolution2048;
    ShadowCascadesOption shadowCascades = ShadowCascadesOption::FourCascades;
    // In percent of the shadow distance.
    float csSplit1 = 3.35f;
    // At the default distance of 70, the three splits fall at 2.345, 7 and 16.345, and the last
    // cascade covers the rest up to 70.
    float csSplit2 = 10;
    float csSplit3 = 23.35f;
    bool useScreenShadow = false;
    Ref<host::Shader> screenShadowShader;
    float screenShadowIntensity = 0.5f;

    SKIFF_FIELDS(isSupportShadow, isSupportSoftShadow, renderingLayerMask, shadowDepthBias, shadowNormalBias,
                 shadowDistance, shadowmapResolution, shadowCascades, csSplit1, csSplit2, csSplit3, useScreenShadow,
                 screenShadowShader, screenShadowIntensity);
};

/// Which effects may run. Their values come from volumes.
struct PipelinePostProcessingSetting {
    // True if at least one effect is on for the kind of camera in `context`.
    bool IsOpenPostProcessing(const BasePipelineContext& context) const;
    // With several bits in `flag`, one of them being on is enough.
    bool IsOpenPostComponent(const BasePipelineContext& context, PostProcessingFlag flag) const;

    /// For every camera but the UI camera.
    PostProcessingFlag scenePostProcessing{};
    // Both masks start empty, so no effect is open until an asset or a caller sets its bit.
    PostProcessingFlag uiPostProcessing{};
    RtDimensionSize bloomPrefilterSize = RtDimensionSize::Full;
    ColorRtForamt bloomPyramidFormat = ColorRtForamt::RGB111110Float;
    int bloomPyramidSize = 8;
    /// How often in a second the main camera's bloom is rendered anew.
    int bloomFrameRate = 30;

    SKIFF_FIELDS(scenePostProcessing, uiPostProcessing, bloomPrefilterSize, bloomPyramidFormat, bloomPyramidSize,
                 bloomFrameRate);
};

struct HizSetting {
    SKIFF_MEMBER_ENUM(HizResolution, int, SIZE_1024_512, SIZE_512_256, SIZE_256_128);

    bool useHiz = false;
    bool isGPUDriven = true;
    Ref<host::Shader> genHizMipmapCS;
    Ref<host::Shader> genHizMipmap;
    HizResolution hizResolution = HizResolution::SIZE_512_256;
    int maxMipmapCount = 9;

    SKIFF_FIELDS(useHiz, isGPUDriven, genHizMipmapCS, genHizMipmap, hizResolution, maxMipmapCount);
};

// Frustum culling is the one test that starts switched on; the other two have to be chosen.
struct CullingSetting {
    struct SizeSetting {
        bool useSize = false;
        float cullingNear = 0;
        float screenSizeCulling = 0.01f;

        SKIFF_FIELDS(useSize, cullingNear, screenSizeCulling);
    };

    HizSetting hiz;
    SizeSetting sizeCulling;
    bool useFrustum = true;

    SKIFF_FIELDS(hiz, sizeCulling, useFrustum);
};

struct PipelineAnalyzeSetting {
    struct LuaMemorySetting {
        int runCount = 100;
        MinMaxFloat precisionRange{1000, 100000};
        MinMaxFloat memoryRange{8, 512};

        SKIFF_FIELDS(runCount, precisionRange, memoryRange);
    };

    int profillingLevel = 0;
    LuaMemorySetting luaMemorySetting;

    SKIFF_FIELDS(profillingLevel, luaMemorySetting);
};

// Starts disabled, so an entry added without setting `enable` answers the same as a missing one.
struct BaseFeatureSetting {
    bool enable = false;
    std::string featureName;

    SKIFF_FIELDS(enable, featureName);
};

/// Switches by name. The feature registry does not ask these, but the features profile.
struct FeaturesSettings {
    // Takes the setting by value, because it writes the name into its own copy. An entry already
    // under that name is replaced.
    void AddFeatureSetting(std::string_view featureName, BaseFeatureSetting featureSetting);
    bool IsQualityEnable(std::string_view featureName) const;
    // Goes through a list rather than the map. Entries already in the map stay unless the list
    // names them again.
    void Describe(host::FieldArchive& archive);

    SRPQualityLevel qualityLevel = SRPQualityLevel::Perfect;
    // The key equals the `featureName` inside the value as long as entries come in through
    // `AddFeatureSetting`.
    StringMap<BaseFeatureSetting> featureSettingDic;
};

}  // namespace skiff
