/*
 * Holds the strings and ids by which render code selects shader passes, switches keywords and
 * binds compute textures. The keyword, pass and compute names are compile-time text, while the tag
 * ids are values that the host hands out at run time. Several ids are made from the pass names, so
 * a pass renamed there changes its tag as well.
 */
#pragma once

#include <string_view>

#include "host/gfx/property_id.h"

// The names by which the pipeline and its shaders know each other.
namespace skiff {

// These are plain strings: a user turns one into an id before setting it, as
// RenderPipelineUtil::BlitToBackBuffer does with the colour conversion keyword.
struct ShaderKeywordStrings {
    static constexpr std::string_view MainLightShadows = "_MAIN_LIGHT_SHADOWS";
    static constexpr std::string_view MainLightShadowCascades = "_MAIN_LIGHT_SHADOWS_CASCADE";
    static constexpr std::string_view MainLightShadowScreen = "_MAIN_LIGHT_SHADOWS_SCREEN";
    static constexpr std::string_view SoftShadows = "_SHADOWS_SOFT";
    static constexpr std::string_view AdditionalLightsPixel = "_ADDITIONAL_LIGHTS";
    static constexpr std::string_view MixedLightingSubtractive = "_MIXED_LIGHTING_SUBTRACTIVE";
    static constexpr std::string_view LinearToSRGBConversion = "_LINEAR_TO_SRGB_CONVERSION";
    static constexpr std::string_view OffAlphaTest = "_OFF_ALPHA_TEST";
    static constexpr std::string_view HeightFog = "ENABLE_HEIGHT_FOG";
};

struct ShaderPassName {
    static constexpr std::string_view Forward = "Forward";
    static constexpr std::string_view Forward_Mid = "Forward_Mid";
    static constexpr std::string_view Forward_Low = "Forward_Low";
    static constexpr std::string_view DepthOnly = "DepthOnly";
    static constexpr std::string_view DepthOnly_Mid = "DepthOnly_Mid";
    static constexpr std::string_view DepthOnly_Low = "DepthOnly_Low";
};

// Each id is looked up once, during static initialization, and only read afterwards. The array at
// the end copies Forward and SRPDefaultUnlit, so it has to stay below both of them.
struct ShaderTagIds {
    static inline const host::ShaderTagId SRPDefaultUnlit = host::PropertyToId("SRPDefaultUnlit");
    static inline const host::ShaderTagId DepthOnly = host::PropertyToId(ShaderPassName::DepthOnly);
    static inline const host::ShaderTagId DepthOnly_Mid = host::PropertyToId(ShaderPassName::DepthOnly_Mid);
    static inline const host::ShaderTagId BaseOnly = host::PropertyToId("BaseOnly");
    static inline const host::ShaderTagId Forward = host::PropertyToId(ShaderPassName::Forward);
    static inline const host::ShaderTagId Forward_Mid = host::PropertyToId(ShaderPassName::Forward_Mid);
    // The tag's text differs from the member's name here, and it is the text that the host looks
    // up.
    static inline const host::ShaderTagId ToonEdge = host::PropertyToId("TOON_EDGE");
    static inline const host::ShaderTagId XRay = host::PropertyToId("XRay");
    static inline const host::ShaderTagId ShadowProjection = host::PropertyToId("ShadowProjection");

    /// The passes of an ordinary colour draw.
    static inline const host::ShaderTagId kColorPasses[] = {Forward, SRPDefaultUnlit};
};

struct ComputeParamNames {
    static constexpr std::string_view DestTex = "_DestTex";
    static constexpr std::string_view SourceTex = "_SourceTex";
};

}  // namespace skiff
