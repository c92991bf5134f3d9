#pragma once

#include <array>

#include "host/base/enum_names.h"

namespace skiff::host {

// Materials store these numbers in the properties that a pass takes its state from.
SKIFF_ENUM(CullMode, int, Off, Front, Back);
SKIFF_ENUM(DepthWrite, int, Off, On);
SKIFF_ENUM(CompareFunction, int, Disabled, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always);
SKIFF_ENUM(StencilOp, int, Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, IncrementWrap,
           DecrementWrap);
SKIFF_ENUM(BlendOp, int, Add, Subtract, ReverseSubtract, Min, Max);
SKIFF_ENUM(BlendFactor, int, Zero, One, DstColor, SrcColor, OneMinusDstColor, SrcAlpha, OneMinusSrcColor, DstAlpha,
           OneMinusDstAlpha, SrcAlphaSaturate, OneMinusSrcAlpha);
SKIFF_FLAGS(ColorWriteMask, int, None = 0, Alpha = 1, Blue = 2, Green = 4, Red = 8, All = 15);

/// Where renderers are drawn in the frame, lowest first.
namespace RenderQueue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kAlphaTest = 2450;
inline constexpr int kLastOpaque = 2500;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
inline constexpr int kLast = 5000;
}  // namespace RenderQueue

/// The fixed-function state of a draw, as the numbers that properties hold. The defaults draw opaque geometry.
struct RenderState {
    enum Field {
        kCull,
        kZWrite,
        kZTest,
        kOffsetFactor,
        kOffsetUnits,
        kSrcBlend,
        kDstBlend,
        kSrcBlendAlpha,
        kDstBlendAlpha,
        kBlendOp,
        kColorMask,
        kStencilRef,
        kStencilComp,
        kStencilReadMask,
        kStencilWriteMask,
        kStencilPass,
        kStencilFail,
        kStencilZFail,
        kFieldCount,
    };

    constexpr RenderState() {
        values[kCull] = static_cast<int>(CullMode::Back);
        values[kZWrite] = 1;
        values[kZTest] = static_cast<int>(CompareFunction::LessEqual);
        values[kSrcBlend] = values[kSrcBlendAlpha] = static_cast<int>(BlendFactor::One);
        values[kColorMask] = static_cast<int>(ColorWriteMask::All);
        values[kStencilReadMask] = values[kStencilWriteMask] = 255;
    }

    std::array<float, kFieldCount> values{};
};

}  // namespace skiff::host
