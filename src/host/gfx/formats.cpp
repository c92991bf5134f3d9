/*
 * Translates between the texel formats of content, the device's format codes and the constants GL
 * needs, by scanning two constant tables. Sampled textures go through `kTextureFormats`, which is
 * searched by content format or by code, and colour targets through `kColorTargetFormats`. Lookups
 * hand out pointers to rows in static storage, or null when nothing matches, and the public
 * queries turn null into `None`, false or 0. Crunched formats have no rows, so a query covers them
 * only if it first maps them with `WithoutCrunch`.
 */
#include "host/gfx/formats.h"

#include <algorithm>
#include <bit>

#include "host/gfx/gl/format_table.h"

// The extension constants need the core header before them.
#include <GLES2/gl2ext.h>

namespace skiff::host {
namespace {

using enum TextureFormat;
using enum GlTextureFormat::Channels;

// Builds the row of a block-compressed format. Both pixel transfer fields are `GL_NONE`, because
// GL takes compressed data by internal format and byte size alone.
constexpr GlTextureFormat Blocks(TextureFormat format, int linearCode, int srgbCode, GLenum internalFormat, int edge,
                                 int bytes, bool GraphicsCaps::*needs = nullptr) {
    return {format, linearCode, srgbCode, internalFormat, GL_NONE, GL_NONE, edge, bytes, needs};
}

// Pointers to capability flags rather than their values, so that the table can be constant while
// the flags are read at each query.
constexpr auto kDxt = &GraphicsCaps::supportsDxt;
constexpr auto kAstc = &GraphicsCaps::supportsAstc;
constexpr auto kAstcHdr = &GraphicsCaps::supportsAstcHdr;

// Each code may appear in one row only, since the search by code stops at the first match. Equal
// codes in a row mean that the format has no separate sRGB variant. Codes that `GraphicsFormat`
// names, such as 101 and 100 for DXT5, must agree with that enum.
constexpr GlTextureFormat kTextureFormats[] = {
    {RGBA32, 8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 4},
    {RGBAHalf, 48, 48, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 1, 8},
    {RGBAFloat, 52, 52, GL_RGBA32F, GL_RGBA, GL_FLOAT, 1, 16},
    {Alpha8, 200, 200, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1, nullptr, AlphaOnly},
    {R8, 201, 202, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1},
    {RG16, 203, 204, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 1, 2},
    {RGB24, 205, 206, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 1, 3},
    {ARGB32, 207, 208, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 4, nullptr, Argb},
    {BGRA32, 209, 210, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 4, nullptr, Bgra},
    {RGB565, 211, 211, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 1, 2},
    {RGBA4444, 212, 212, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 1, 2},
    {RHalf, 213, 213, GL_R16F, GL_RED, GL_HALF_FLOAT, 1, 2},
    {RGHalf, 214, 214, GL_RG16F, GL_RG, GL_HALF_FLOAT, 1, 4},
    {RFloat, 215, 215, GL_R32F, GL_RED, GL_FLOAT, 1, 4},
    {RGFloat, 216, 216, GL_RG32F, GL_RG, GL_FLOAT, 1, 8},
    Blocks(DXT1, 217, 218, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 8, kDxt),
    Blocks(DXT5, 101, 100, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 16, kDxt),
    Blocks(BC7, 109, 108, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 4, 16, &GraphicsCaps::supportsBc7),
    Blocks(ETC_RGB4, 219, 219, GL_COMPRESSED_RGB8_ETC2, 4, 8),
    Blocks(ETC2_RGB, 220, 221, GL_COMPRESSED_RGB8_ETC2, 4, 8),
    Blocks(ETC2_RGBA8, 222, 223, GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 16),
    Blocks(ASTC_4x4, 130, 129, GL_COMPRESSED_RGBA_ASTC_4x4, 4, 16, kAstc),
    Blocks(ASTC_5x5, 132, 131, GL_COMPRESSED_RGBA_ASTC_5x5, 5, 16, kAstc),
    Blocks(ASTC_6x6, 134, 133, GL_COMPRESSED_RGBA_ASTC_6x6, 6, 16, kAstc),
    Blocks(ASTC_8x8, 136, 135, GL_COMPRESSED_RGBA_ASTC_8x8, 8, 16, kAstc),
    Blocks(ASTC_10x10, 138, 137, GL_COMPRESSED_RGBA_ASTC_10x10, 10, 16, kAstc),
    Blocks(ASTC_12x12, 140, 139, GL_COMPRESSED_RGBA_ASTC_12x12, 12, 16, kAstc),
    Blocks(ASTC_HDR_4x4, 224, 224, GL_COMPRESSED_RGBA_ASTC_4x4, 4, 16, kAstcHdr),
    Blocks(ASTC_HDR_5x5, 225, 225, GL_COMPRESSED_RGBA_ASTC_5x5, 5, 16, kAstcHdr),
    Blocks(ASTC_HDR_6x6, 226, 226, GL_COMPRESSED_RGBA_ASTC_6x6, 6, 16, kAstcHdr),
    Blocks(ASTC_HDR_8x8, 227, 227, GL_COMPRESSED_RGBA_ASTC_8x8, 8, 16, kAstcHdr),
    Blocks(ASTC_HDR_10x10, 228, 228, GL_COMPRESSED_RGBA_ASTC_10x10, 10, 16, kAstcHdr),
    Blocks(ASTC_HDR_12x12, 229, 229, GL_COMPRESSED_RGBA_ASTC_12x12, 12, 16, kAstcHdr),
};

// A format without a row here cannot be a colour target. `Depth` and `Shadowmap` have none either,
// and `IsFormatSupported` accepts them by name.
constexpr GlColorTargetFormat kColorTargetFormats[] = {
    {RenderTextureFormat::Default, GL_RGBA8},
    {RenderTextureFormat::ARGB32, GL_RGBA8},
    {RenderTextureFormat::BGRA32, GL_RGBA8},
    {RenderTextureFormat::RGB565, GL_RGB565},
    {RenderTextureFormat::ARGB4444, GL_RGBA4},
    {RenderTextureFormat::ARGB1555, GL_RGB5_A1},
    {RenderTextureFormat::ARGB2101010, GL_RGB10_A2},
    {RenderTextureFormat::R8, GL_R8},
    {RenderTextureFormat::DefaultHDR, GL_RGBA16F, true},
    {RenderTextureFormat::ARGBHalf, GL_RGBA16F, true},
    {RenderTextureFormat::RGHalf, GL_RG16F, true},
    {RenderTextureFormat::RHalf, GL_R16F, true},
    {RenderTextureFormat::RGB111110Float, GL_R11F_G11F_B10F, true},
    {RenderTextureFormat::ARGBFloat, GL_RGBA32F, true, true},
    {RenderTextureFormat::RGFloat, GL_RG32F, true, true},
    {RenderTextureFormat::RFloat, GL_R32F, true, true},
};

// Other formats must come back unchanged, as `IsCrunchedFormat` detects a crunched one by the
// difference.
TextureFormat WithoutCrunch(TextureFormat format) {
    switch (format) {
        case DXT1Crunched: return DXT1;
        case DXT5Crunched: return DXT5;
        case ETC_RGB4Crunched: return ETC_RGB4;
        case ETC2_RGBA8Crunched: return ETC2_RGBA8;
        default: return format;
    }
}

// Matches either encoding, so the row alone does not tell which one was asked for; `IsSRGBFormat`
// compares the codes again.
const GlTextureFormat* FindGlFormat(GraphicsFormat format) {
    const int code = ToUnderlying(format);
    for (const GlTextureFormat& row : kTextureFormats) {
        if (row.linearCode == code || row.srgbCode == code) return &row;
    }
    return nullptr;
}

}  // namespace

std::size_t GlTextureFormat::GetByteSize(int width, int height) const {
    // Rounds up, as a partly covered block is stored whole: with 5x5 blocks of 16 bytes, 12 by 7
    // texels take 3 * 2 blocks, or 96 bytes. The cast comes before the addition to keep the
    // arithmetic out of `int`, so sizes must not be negative.
    const auto blocks = [this](int texels) { return (static_cast<std::size_t>(texels) + blockEdge - 1) / blockEdge; };
    return blocks(width) * blocks(height) * blockBytes;
}

const GlTextureFormat* FindGlFormat(TextureFormat format) {
    const auto* row = std::ranges::find(kTextureFormats, format, &GlTextureFormat::format);
    return row != std::end(kTextureFormats) ? row : nullptr;
}

const GlColorTargetFormat* FindGlFormat(RenderTextureFormat format) {
    const auto* row = std::ranges::find(kColorTargetFormats, format, &GlColorTargetFormat::format);
    if (row == std::end(kColorTargetFormats)) return nullptr;
    // The condition covers the whole `||`: a float row counts as missing when the device cannot
    // draw into float targets.
    return !row->isFloat || Graphics::GetCaps().supportsFloatTargets ? row : nullptr;
}

GraphicsFormat GetGraphicsFormat(TextureFormat format, bool isSRGB) {
    const GlTextureFormat* row = FindGlFormat(WithoutCrunch(format));
    // `isSRGB` has no effect on a format with a single code: RHalf gives 213 either way.
    return row ? static_cast<GraphicsFormat>(isSRGB ? row->srgbCode : row->linearCode) : GraphicsFormat::None;
}

TextureFormat GetTextureFormat(GraphicsFormat format) {
    const GlTextureFormat* row = FindGlFormat(format);
    // Not a full inverse of `GetGraphicsFormat`: DXT5Crunched becomes 100 or 101, and both lead
    // back to DXT5.
    return row ? row->format : None;
}

bool IsSRGBFormat(GraphicsFormat format) {
    const GlTextureFormat* row = FindGlFormat(format);
    // Compared with the linear code, so that a format whose two codes are equal, such as 48, is
    // not taken for sRGB.
    return row && row->linearCode != ToUnderlying(format);
}

bool IsCompressedFormat(TextureFormat format) {
    const GlTextureFormat* row = FindGlFormat(WithoutCrunch(format));
    return row && row->IsCompressed();
}

bool IsCrunchedFormat(TextureFormat format) {
    return WithoutCrunch(format) != format;
}

bool IsFormatSupported(TextureFormat format) {
    const GlTextureFormat* row = FindGlFormat(format);
    // A row without `needs` is supported on every device.
    return row && (!row->needs || Graphics::GetCaps().*row->needs);
}

bool IsFormatSupported(GraphicsFormat format) {
    // Every device samples signed bytes, though no texture record holds them.
    return format == GraphicsFormat::RGBA8_SNorm || IsFormatSupported(GetTextureFormat(format));
}

bool IsFormatSupported(RenderTextureFormat format) {
    // For the rest, having a usable row is the whole test, which includes the check for float
    // targets.
    return format == RenderTextureFormat::Depth || format == RenderTextureFormat::Shadowmap || FindGlFormat(format);
}

int GetFullMipCount(int width, int height) {
    // The bit width of the longer side is the number of halvings down to 1, plus one: 256 by 64
    // gives 9, and so does 300. The 1 in the maximum keeps zero or negative sizes from reaching
    // the unsigned cast.
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::max({width, height, 1}))));
}

std::size_t GetTextureByteSize(TextureFormat format, int width, int height, int mipCount) {
    const GlTextureFormat* row = FindGlFormat(format);
    // Must come before the sum, since `GetByteSize` would turn a negative size into a huge
    // unsigned one.
    if (!row || width <= 0 || height <= 0) return 0;
    std::size_t size = 0;
    // Levels past the full chain add nothing: asking for 10 levels of an 8 by 8 texture sums 4.
    for (int mip = 0; mip < std::min(mipCount, GetFullMipCount(width, height)); ++mip) {
        size += row->GetByteSize(GetMipSize(width, mip), GetMipSize(height, mip));
    }
    return size;
}

}  // namespace skiff::host
