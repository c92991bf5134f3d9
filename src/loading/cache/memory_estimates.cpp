/*
 * Estimates the bytes that a texture, render target or mesh takes, from its format and dimensions
 * alone. The asset's runtime type picks the formula, and the products are formed in 64 bits before
 * they are narrowed to an `int`.
 */
#include "host/base/numeric.h"
#include "host/gfx/mesh.h"
#include "host/gfx/render_texture.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

using host::RenderTextureFormat;
using host::TextureFormat;

// A full mip chain adds about a third to the top level; this is slightly above that.
constexpr float kMipChainFactor = 1.35f;
constexpr int kBitsPerBlock = 128;
constexpr int kBitsPerIndex = 16;
constexpr int kBitsPerVertexAttribute = 64;

int BitsToBytes(int64_t bits) {
    return RoundToInt(static_cast<double>(bits) / 8);
}

int BitsPerPixel(RenderTextureFormat format) {
    // By the format's number.
    constexpr int kBits[] = {32, 16, 64,  32, 16, 16, 16, 32, 32, 64, 64, 128, 32, 32, 32,
                             16, 8,  128, 32, 32, 32, 32, 32, 32, 64, 32, 32,  32, 16};
    // A negative number turns into a huge index here, so one comparison guards both ends of the
    // table.
    const auto index = static_cast<std::size_t>(format);
    return index < std::size(kBits) ? kBits[index] : 32;
}

int64_t TextureBits(TextureFormat format, int64_t pixels) {
    // Only whole blocks count: 256 x 256 pixels in blocks of 6 give 65536 / 36 = 1820 blocks, or
    // 29120 bytes.
    const auto inBlocksOf = [&](int side) { return pixels / (side * side) * kBitsPerBlock; };
    switch (format) {
        case TextureFormat::DXT5:
        case TextureFormat::BC7:
        case TextureFormat::DXT5Crunched:
        case TextureFormat::R8: return pixels * 8;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32: return pixels * 32;
        case TextureFormat::RGBAHalf: return pixels * 64;
        case TextureFormat::RGBAFloat: return pixels * 128;
        case TextureFormat::ASTC_4x4: return inBlocksOf(4);
        case TextureFormat::ASTC_5x5: return inBlocksOf(5);
        case TextureFormat::ASTC_8x8: return inBlocksOf(8);
        case TextureFormat::ASTC_10x10: return inBlocksOf(10);
        case TextureFormat::ASTC_12x12: return inBlocksOf(12);
        // Formats not listed above are counted as blocks of 6 x 6, about 3.6 bits a pixel.
        default: return inBlocksOf(6);
    }
}

}  // namespace

int WebGLMemory::CalcTextureSize(TextureFormat format, int width, int height, int mipmapCount) {
    const int64_t bits = TextureBits(format, int64_t{width} * height);
    // Two levels or more take the same factor, however long the chain is.
    return BitsToBytes(mipmapCount >= 2 ? ToInt64(static_cast<float>(bits) * kMipChainFactor) : bits);
}

int WebGLMemory::CalcAssetMemSize(const host::Object* asset) {
    if (!IsAlive(asset)) return 0;
    // Covers the colour surface alone, so 1920 x 1080 at 32 bits is 8294400 bytes.
    if (const auto* target = dynamic_cast<const host::RenderTexture*>(asset))
        return static_cast<int>(int64_t{target->GetWidth()} * target->GetHeight() *
                                BitsPerPixel(target->GetColorFormat()) / 8);
    if (const auto* texture = dynamic_cast<const host::Texture2D*>(asset))
        return CalcTextureSize(texture->GetFormat(), texture->GetWidth(), texture->GetHeight(),
                               texture->GetMipmapCount());
    if (const auto* mesh = dynamic_cast<const host::Mesh*>(asset)) {
        const int64_t indices = mesh->GetSubMeshCount() > 0 ? mesh->GetIndexCount(0) : 0;
        // Each index counts as 16 bits and each attribute of a vertex as 64, whatever their real
        // formats. 300 indices and 100 vertices with 3 attributes make 4800 + 19200 bits, or 3000
        // bytes.
        return BitsToBytes(indices * kBitsPerIndex +
                           std::ssize(mesh->GetVertexAttributes()) * mesh->GetVertexCount() * kBitsPerVertexAttribute);
    }
    return 0;
}

}  // namespace skiff
