#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/base/bytes.h"
#include "host/bundle/asset_type.h"
#include "host/gfx/formats.h"
#include "host/math/color.h"
#include "host/math/vector.h"
#include "host/scene/object.h"

namespace skiff::host {

/// As a mip count: every level down to one texel.
inline constexpr int kFullMipChain = -1;

enum class TextureDimension { Flat, Array, Cube };

/// Anything that a shader can sample. Rows run from the bottom up. A texture owns its GL storage, which is made on
/// first use and freed by `Destroy` or with the last reference.
class Texture : public NamedObject {
public:
    TextureDimension GetDimension() const { return dimension; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetMipmapCount() const { return mipCount; }
    Vector2 GetTexelSize() const;
    /// `None` for a render texture, which has its own kind of format.
    TextureFormat GetFormat() const { return format; }
    GraphicsFormat GetGraphicsFormat() const;
    bool IsDataSRGB() const { return isSRGB; }
    /// Whether the texels are also kept in CPU memory.
    bool IsReadable() const { return isReadable; }

    FilterMode GetFilterMode() const { return filterMode; }
    void SetFilterMode(FilterMode mode);
    TextureWrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(TextureWrapMode mode);

    /// The GL name of the storage, which this call makes if need be; 0 when there can be none.
    uint32_t GetNativeId() { return name != 0 ? name : CreateStorage(); }
    /// The same, once the filter and wrap modes have reached GL.
    uint32_t PrepareForSampling();

    /// Copies one whole mip level of a slice or face into a level of the same size and format, at once. Logs and
    /// returns false when the two do not match.
    static bool Copy(Texture& source, int sourceElement, int sourceMip, Texture& destination, int destinationElement,
                     int destinationMip);

    /// Moves whenever the size of any texture once made changes, so that one who keeps answers that depend on the
    /// sizes of many textures knows them current while it stands.
    static uint64_t GetShapeChanges() { return shapeChanges; }
    /// For a size kept beside the textures, such as a wrapper's own.
    static void CountShapeChange() { ++shapeChanges; }

protected:
    Texture(TextureDimension dimension, TextureFormat format, bool isSRGB);

    void FreeResources() override;
    virtual uint32_t CreateStorage();
    void ReleaseStorage();

    /// Throws GraphicsError for a size that the device does not allow.
    void SetShape(int newWidth, int newHeight, int elements, int levels);
    /// Throws GraphicsError unless the device can sample the format and there are enough bytes.
    void RequireData(std::size_t size, std::size_t neededSize) const;
    bool HasLevel(int element, int mip) const;
    /// `data` holds the whole of the rectangle.
    void WriteRegion(int element, int mip, int x, int y, int w, int h, const uint8_t* data);
    void WriteLevels(int element, int firstMip, int levels, ByteSpan data);
    /// False when the device cannot do that for this format.
    bool GenerateMipmaps();
    /// Leaves the texture bound for editing.
    void ApplySampling(int baseLevel);

    TextureDimension dimension;
    TextureFormat format;
    bool isSRGB;
    bool isReadable = false;
    /// The device cannot filter this format, whatever the filter mode says.
    bool isPointOnly = false;
    int width = 0;
    int height = 0;
    int elementCount = 1;
    int mipCount = 1;
    uint32_t name = 0;
    /// The CPU copy of a readable 2D texture, level after level.
    Bytes texels;

private:
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    /// The first level that GL samples; -1 while the filter and wrap modes have yet to reach GL.
    int appliedBaseLevel = -1;
    bool isShaped = false;

    static inline uint64_t shapeChanges = 0;
};

/// A flat picture with its mip levels. It starts readable: texels are loaded into the CPU copy and sent by `Apply`.
/// The constructor, `Reinitialize` and every operation that takes texels throw GraphicsError for bad input.
class Texture2D final : public Texture {
public:
    static const AssetType kAssetType;

    /// The size may be 0 by 0 until `Reinitialize`. `mipCount` is cut to what the size has room for.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, int mipCount = 1,
              bool linear = false);

    /// Gives the texture a new size and undefined texels, and frees its old storage.
    void Reinitialize(int newWidth, int newHeight);

    /// Copies every level, the largest first, into the CPU copy.
    void LoadRawTextureData(ByteSpan data);
    /// The CPU copy, for reading or writing; empty when the texture is not readable.
    std::span<uint8_t> GetRawTextureData();
    /// Sets every texel of the CPU copy of an RGBA32 texture.
    void Fill(const Color& color);
    /// Sends the CPU copy to the device. Compressed levels are never made anew.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    /// `LoadRawTextureData` and `Apply` in one, without the copy when none is to be kept.
    void Upload(ByteSpan data, bool updateMipmaps = false, bool makeNoLongerReadable = true);
    /// `Upload` that leaves the texture readable without making the copy, for a texture whose storage is replaced next
    /// (one handed over to an array's slice): a copy asked for later holds zeros, as after `Reinitialize`.
    void UploadKeepingReadable(ByteSpan data, bool updateMipmaps = false);
    /// Sends a tightly packed rectangle of level 0 of an uncompressed texture, and keeps a CPU copy in step.
    void UploadRegion(int x, int y, int regionWidth, int regionHeight, ByteSpan data);

    /// Replaces size, format and texels by those of a PNG or JPEG file; false, and no change, if it is neither.
    bool LoadImage(ByteSpan file, bool makeNoLongerReadable = false);

    /// Shared textures of one colour: "white", "black", "grey", "red", "clear" or "bump". Null for another name.
    static Texture2D* GetBuiltin(std::string_view builtinName);
    static Texture2D* GetWhite() { return GetBuiltin("white"); }
    static Texture2D* GetBlack() { return GetBuiltin("black"); }

private:
    int wantedMipCount;
};

/// Slices of one size and format, filled by `Texture::Copy` or `UploadSlice`. It has no CPU copy.
class Texture2DArray final : public Texture {
public:
    Texture2DArray(int width, int height, int depth, TextureFormat format, int mipCount = 1, bool linear = false);

    int GetDepth() const { return elementCount; }
    /// `data` holds every level of the slice. Throws GraphicsError.
    void UploadSlice(int slice, ByteSpan data);
    /// Makes the storage, and with `updateMipmaps` the lower levels of every slice.
    void Apply(bool updateMipmaps = false);
};

/// Six square faces in the order +x, -x, +y, -y, +z, -z. It has no CPU copy.
class Cubemap final : public Texture {
public:
    static constexpr int kFaceCount = 6;
    /// In a bundle: a picture of the six faces one above the other, +x at the top.
    static const AssetType kAssetType;

    Cubemap(int size, TextureFormat format, bool mipChain = true);

    /// Sends one level of one face; bytes beyond the level are ignored. Throws GraphicsError.
    void SetPixelData(ByteSpan data, int mip, int face);
    /// With `updateMipmaps`, makes the lower levels from level 0; a compressed cubemap then samples level 0 alone.
    void Apply(bool updateMipmaps = true);
};

}  // namespace skiff::host
