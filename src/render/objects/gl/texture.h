#pragma once

#include "host/base/bytes.h"
#include "host/gfx/texture.h"
#include "render/objects/gl/formats.h"

namespace skiff {

class RTexture2D;
class RTexture2DArray;

/// The state of a texture whose texels the page writes straight into GL. Its `RTexture` owns it, and its proxy.
class RGLTexture {
public:
    virtual ~RGLTexture() = default;

    Vector2 GetTexelSize() const { return {1.0f / width, 1.0f / height}; }

    /// What host materials are given in its place. It also holds the name and the wrap and filter modes.
    Ref<host::Texture> proxyTexture;
    int width;
    int height;
    int mipmapCount;
    host::TextureFormat format;
    host::GraphicsFormat graphicsFormat;
    bool isDataSRGB;
    bool isReadable = false;

protected:
    RGLTexture(Ref<host::Texture> proxy, int width, int height, host::TextureFormat format, int mipmapCount,
               bool linear);
};

/// Its texels live only in a slice of a batch texture group, so its proxy is a single texel.
class RGLTexture2D final : public RGLTexture {
public:
    RGLTexture2D(RTexture2D& owner, int width, int height, host::TextureFormat format, int mipmapCount, bool linear);

    void Reinitialize(int newWidth, int newHeight);
    /// A second load is logged and refused.
    void LoadRawTextureDataAndApply(ByteSpan data, bool updateMipmaps, bool makeNoLongerReadable);
    /// Writes every mip level into a slice of a group's array.
    void UploadToSlice(RTexture2DArray& array, int slice, const RGLCore::TextureFormatDesc& formatDesc, ByteSpan data,
                       bool updateMipmaps) const;

private:
    RTexture2D& rtexture2D;
};

/// Its proxy is a host array of the full size.
class RGLTexture2DArray final : public RGLTexture {
public:
    RGLTexture2DArray(int width, int height, int depth, host::TextureFormat format, int mipmapCount, bool linear);
    /// The owner made the proxy, from a graphics format and its creation flags.
    RGLTexture2DArray(Ref<host::Texture2DArray> proxy, host::TextureFormat format, bool linear);
};

}  // namespace skiff
