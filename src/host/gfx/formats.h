#pragma once

#include <cstddef>
#include <stdexcept>

#include "host/base/enum_names.h"

namespace skiff::host {

/// Data that the device cannot take: an unknown format, an impossible size, too few bytes. Thrown from a reader to the
/// load that called it.
struct GraphicsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// How texels are laid out in content. The numbers are stored in texture records.
SKIFF_ENUM(TextureFormat, int, None = 0, Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, RGB565 = 7, DXT1 = 10,
           DXT5 = 12, RGBA4444 = 13, BGRA32 = 14, RHalf = 15, RGHalf = 16, RGBAHalf = 17, RFloat = 18, RGFloat = 19,
           RGBAFloat = 20, BC7 = 25, DXT1Crunched = 28, DXT5Crunched = 29, ETC_RGB4 = 34, ETC2_RGB = 45,
           ETC2_RGBA8 = 47, ASTC_4x4 = 48, ASTC_5x5 = 49, ASTC_6x6 = 50, ASTC_8x8 = 51, ASTC_10x10 = 52,
           ASTC_12x12 = 53, RG16 = 62, R8 = 63, ETC_RGB4Crunched = 64, ETC2_RGBA8Crunched = 65, ASTC_HDR_4x4 = 66,
           ASTC_HDR_5x5 = 67, ASTC_HDR_6x6 = 68, ASTC_HDR_8x8 = 69, ASTC_HDR_10x10 = 70, ASTC_HDR_12x12 = 71);

/// A texel layout together with its colour encoding, as the device knows it. All codes are below 256; those that code
/// has no need to name come from `GetGraphicsFormat`.
SKIFF_ENUM(GraphicsFormat, int, None = 0, RGBA8_SRGB = 4, RGBA8_UNorm = 8, RGBA8_SNorm = 12, RGBA16_Float = 48,
           RGBA32_Float = 52, DXT5_SRGB = 100, DXT5_UNorm = 101, BC7_SRGB = 108, BC7_UNorm = 109);

/// What a render texture holds. The numbers are stored in the pipeline's settings.
SKIFF_ENUM(RenderTextureFormat, int, ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5,
           ARGB1555 = 6, Default = 7, ARGB2101010 = 8, DefaultHDR = 9, ARGB64 = 10, ARGBFloat = 11, RGFloat = 12,
           RGHalf = 13, RFloat = 14, RHalf = 15, R8 = 16, ARGBInt = 17, RGInt = 18, RInt = 19, BGRA32 = 20,
           RGB111110Float = 22);

SKIFF_ENUM(FilterMode, int, Point, Bilinear, Trilinear);
SKIFF_ENUM(TextureWrapMode, int, Repeat, Clamp, Mirror, MirrorOnce);

/// `None` for a code that names no format. A crunched format gives that of its decoded blocks.
GraphicsFormat GetGraphicsFormat(TextureFormat format, bool isSRGB);
TextureFormat GetTextureFormat(GraphicsFormat format);
bool IsSRGBFormat(GraphicsFormat format);
bool IsCompressedFormat(TextureFormat format);
bool IsCrunchedFormat(TextureFormat format);

/// Whether the device can sample the format. Crunched formats never are: there is no decoder for them.
bool IsFormatSupported(TextureFormat format);
bool IsFormatSupported(GraphicsFormat format);
/// Whether the device can draw into the format.
bool IsFormatSupported(RenderTextureFormat format);

/// The levels from `width` by `height` down to one texel.
int GetFullMipCount(int width, int height);

/// The bytes of the first `mipCount` levels, tightly packed; 0 for a format without a fixed size.
std::size_t GetTextureByteSize(TextureFormat format, int width, int height, int mipCount = 1);

}  // namespace skiff::host
