#pragma once

#include <GLES3/gl32.h>

#include "host/gfx/formats.h"
#include "host/gfx/graphics.h"

namespace skiff::host {

/// How a texture format reaches GL. Data marked sRGB takes the same storage, since colours are drawn as they are
/// stored.
struct GlTextureFormat {
    enum class Channels { AsStored, AlphaOnly, Argb, Bgra };

    TextureFormat format;
    /// Its `GraphicsFormat` codes.
    int linearCode, srgbCode;
    GLenum internalFormat, externalFormat, type;
    /// Texels along the edge of a block, 1 when uncompressed, and the bytes of one block.
    int blockEdge, blockBytes;
    /// What the device must offer, if anything.
    bool GraphicsCaps::*needs = nullptr;
    Channels channels = Channels::AsStored;

    bool IsCompressed() const { return blockEdge > 1; }
    bool IsFloat() const { return type == GL_FLOAT || type == GL_HALF_FLOAT; }
    std::size_t GetByteSize(int width, int height) const;
};

/// Null for a crunched or unknown format.
const GlTextureFormat* FindGlFormat(TextureFormat format);

struct GlColorTargetFormat {
    RenderTextureFormat format;
    GLenum internalFormat;
    bool isFloat = false;
    bool hasFullFloats = false;
};

/// Null for a depth format, and for a colour format that the device cannot draw into.
const GlColorTargetFormat* FindGlFormat(RenderTextureFormat format);

inline GLenum GetGlTarget(TextureDimension dimension) {
    switch (dimension) {
        case TextureDimension::Array: return GL_TEXTURE_2D_ARRAY;
        case TextureDimension::Cube: return GL_TEXTURE_CUBE_MAP;
        default: return GL_TEXTURE_2D;
    }
}

inline int GetMipSize(int size, int mip) {
    return std::max(1, size >> mip);
}

}  // namespace skiff::host
