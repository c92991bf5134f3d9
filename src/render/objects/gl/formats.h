#pragma once

#include <span>

#include "host/gfx/formats.h"
#include "host/gfx/mesh.h"

namespace skiff {

/// What GL calls the host's texture and vertex formats.
class RGLCore {
public:
    struct TextureFormatDesc {
        host::GraphicsFormat graphicsFormat;
        int internalFormat;
        int externalFormat;
        int type;
        bool isCompressFormat;
        /// The edge of a compressed block in texels, and its bytes.
        int blockSize;
        int blockByteSize;
    };

    /// Turns GL textures on by itself, and sends their texels through copies of host textures. Slow.
    static inline bool isUseDebugRGLTexture = false;

    static bool IsUseRGLTexture();
    /// Null while GL textures are off, and for a format that the layer or the device does not know.
    static const TextureFormatDesc* GetGLTextureFormatDesc(host::GraphicsFormat graphicsFormat);
    static bool IsGLTextureFormat(host::GraphicsFormat format) { return GetGLTextureFormatDesc(format) != nullptr; }
    static bool IsGLTextureFormat(host::TextureFormat format, bool linear) {
        return IsGLTextureFormat(host::GetGraphicsFormat(format, !linear));
    }

    /// The edge of a mip level, given that of level 0.
    static int GetMipSize(int size, int mip);
    static int GetTextureMipmapByteSize(int width, int height, int mip, const TextureFormatDesc& formatDesc);

    /// The bytes of a vertex in the first stream, the only one that the layer draws from.
    static int GetVertexAttributeSize(std::span<const host::VertexAttributeDescriptor> attributes);
    static int GetFormatSize(host::VertexFormat format) { return host::GetVertexFormatSize(format); }
    static int GetWebglType(host::VertexFormat format);
    static bool IsNormalized(host::VertexFormat format);
};

}  // namespace skiff
