#pragma once

#include <array>
#include <string_view>

#include "host/gfx/property_id.h"

namespace skiff {

/// On for a graphic under a rect mask, in a shader that declares it.
inline constexpr std::string_view kUIClipRectKeyword = "UI_CLIP_RECT";
/// On for a draw that writes a stencil mask, in a shader that declares it.
inline constexpr std::string_view kUIAlphaClipKeyword = "UI_ALPHA_CLIP";

/// The shader properties that UI materials are given.
struct RGUIPropertyID {
    static inline const int UIMainTex = host::PropertyToId("_MainTex");
    static inline const int UIMainTex1 = host::PropertyToId("_MainTex1");
    static inline const int UIMainTex2 = host::PropertyToId("_MainTex2");
    static inline const std::array<int, 3> UIMainTexs{UIMainTex, UIMainTex1, UIMainTex2};
    static inline const int UIAlphaTex = host::PropertyToId("_AlphaTex");
    static inline const int UIMainTex_TexelSize = host::PropertyToId("_MainTex_TexelSize");
    static inline const int UITextureSampleAdd = host::PropertyToId("_TextureSampleAdd");
    static inline const int UIUseClipRect = host::PropertyToId("_UseClipRect");
    static inline const int UIClipRect = host::PropertyToId("_ClipRect");
    static inline const int UIClipRectSoftX = host::PropertyToId("_MaskSoftnessX");
    static inline const int UIClipRectSoftY = host::PropertyToId("_MaskSoftnessY");
};

}  // namespace skiff
