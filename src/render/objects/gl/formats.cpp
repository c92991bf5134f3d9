/*
 * Translates the host's texture and vertex formats into GL codes, and computes the byte sizes that
 * follow from them. Texture lookups search one constant table, whose rows tell
 * `GetTextureMipmapByteSize` whether to count texels or whole blocks. The vertex functions keep no
 * state: one adds up the stride, and the others give the type and the normalised flag that GL
 * needs together to read an attribute.
 */
#include "render/objects/gl/formats.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "render/objects/gl/enums.h"
#include "render/objects/gl/gl_engine.h"

namespace skiff {
namespace {

using namespace RGLEnum;
using Desc = RGLCore::TextureFormatDesc;
using host::GraphicsFormat;

// DXT5, BPTC and ASTC all pack a block into 128 bits, whatever its edge, so the rows can share
// this size.
constexpr int kBlockByteSize = 16;

// The zero block fields would divide by zero in `GetTextureMipmapByteSize`, which therefore tests
// `isCompressFormat` before it uses them.
constexpr Desc Plain(GraphicsFormat format, int internalFormat, int type) {
    return {format, internalFormat, GL_RGBA, type, false, 0, 0};
}

constexpr Desc Compressed(int formatCode, int internalFormat, int blockSize) {
    return {GraphicsFormat{formatCode}, internalFormat, GL_NONE, GL_NONE, true, blockSize, kBlockByteSize};
}

// Each host format has one row, as the search stops at the first match. A further `Plain` row also
// needs a case in `GetTexelByteSize`, or its mips count as 0 bytes.
constexpr Desc textureFormatDescs[] = {
    Plain(GraphicsFormat::RGBA8_SRGB, GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE),
    Plain(GraphicsFormat::RGBA8_UNorm, GL_RGBA8, GL_UNSIGNED_BYTE),
    Plain(GraphicsFormat::RGBA8_SNorm, GL_RGBA8_SNORM, GL_BYTE),
    Plain(GraphicsFormat::RGBA16_Float, GL_RGBA16F, GL_HALF_FLOAT),
    Plain(GraphicsFormat::RGBA32_Float, GL_RGBA, GL_FLOAT),
    Compressed(100, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 4),
    Compressed(101, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4),
    Compressed(108, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 4),
    Compressed(109, GL_COMPRESSED_RGBA_BPTC_UNORM, 4),
    Compressed(129, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, 4),
    Compressed(130, GL_COMPRESSED_RGBA_ASTC_4x4, 4),
    Compressed(131, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5, 5),
    Compressed(132, GL_COMPRESSED_RGBA_ASTC_5x5, 5),
    Compressed(133, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, 6),
    Compressed(134, GL_COMPRESSED_RGBA_ASTC_6x6, 6),
    Compressed(135, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, 8),
    Compressed(136, GL_COMPRESSED_RGBA_ASTC_8x8, 8),
    Compressed(137, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10, 10),
    Compressed(138, GL_COMPRESSED_RGBA_ASTC_10x10, 10),
    Compressed(139, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12, 12),
    Compressed(140, GL_COMPRESSED_RGBA_ASTC_12x12, 12),
};

int GetTexelByteSize(GraphicsFormat format) {
    switch (format) {
        case GraphicsFormat::RGBA8_SRGB:
        case GraphicsFormat::RGBA8_UNorm:
        case GraphicsFormat::RGBA8_SNorm: return 4;
        case GraphicsFormat::RGBA16_Float: return 8;
        case GraphicsFormat::RGBA32_Float: return 16;
        default:
            Log::Error("[RGLCore] GetTextureMipmapByteSize，找不到匹配的纹理格式，将导致计算错误: {0}",
                       ToUnderlying(format));
            return 0;
    }
}

}  // namespace

bool RGLCore::IsUseRGLTexture() {
    return isUseDebugRGLTexture || RGLEngine::isUseRGLEngine;
}

const Desc* RGLCore::GetGLTextureFormatDesc(GraphicsFormat graphicsFormat) {
    if (!IsUseRGLTexture() || !host::IsFormatSupported(graphicsFormat)) return nullptr;
    const Desc* found = std::ranges::find(textureFormatDescs, graphicsFormat, &Desc::graphicsFormat);
    // The pointer leads into the constant table, so callers may keep it and must not free it.
    return found == std::end(textureFormatDescs) ? nullptr : found;
}

int RGLCore::GetMipSize(int size, int mip) {
    // The shorter edge of an oblong texture shifts down to 0 first: 256x4 at mip 4 is 16x1, not
    // 16x0.
    return std::max(ShiftRight(size, mip), 1);
}

int RGLCore::GetTextureMipmapByteSize(int width, int height, int mip, const Desc& formatDesc) {
    const int w = GetMipSize(width, mip);
    const int h = GetMipSize(height, mip);
    if (!formatDesc.isCompressFormat) return WrapMul(w * h, GetTexelByteSize(formatDesc.graphicsFormat));
    const int edge = formatDesc.blockSize;
    // Partly covered blocks are stored whole, so both edges round up. A 100x50 texture in 6x6
    // blocks at mip 1 is 50x25 texels, which makes 9 * 5 blocks of 16 bytes, or 720.
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * formatDesc.blockByteSize;
}

int RGLCore::GetVertexAttributeSize(std::span<const host::VertexAttributeDescriptor> attributes) {
    int size = 0;
    for (const host::VertexAttributeDescriptor& attribute : attributes) {
        // Attributes count as tightly packed: three Float32, four UNorm8 and two Float16 make 12 +
        // 4 + 4 = 20 bytes.
        if (attribute.stream == 0) size += attribute.dimension * GetFormatSize(attribute.format);
    }
    return size;
}

// Normalised and integer formats of one width give the same GL type, so the result has to be
// paired with `IsNormalized`.
int RGLCore::GetWebglType(host::VertexFormat format) {
    switch (format) {
        using enum host::VertexFormat;
        case Float32: return GL_FLOAT;
        case Float16: return GL_HALF_FLOAT;
        case UNorm8:
        case UInt8: return GL_UNSIGNED_BYTE;
        case SNorm8:
        case SInt8: return GL_BYTE;
        case UNorm16:
        case UInt16: return GL_UNSIGNED_SHORT;
        case SNorm16:
        case SInt16: return GL_SHORT;
        case UInt32: return GL_UNSIGNED_INT;
        case SInt32: return GL_INT;
    }
    return GL_NONE;
}

bool RGLCore::IsNormalized(host::VertexFormat format) {
    using enum host::VertexFormat;
    // With the flag set, GL reads an unsigned byte of 255 as 1.0, and without it as 255.0.
    return format == UNorm8 || format == SNorm8 || format == UNorm16 || format == SNorm16;
}

}  // namespace skiff
