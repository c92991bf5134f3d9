/*
 * Keeps GL textures behind objects whose storage is made late and thrown away freely. Constructors
 * and `SetShape` fix the size, element count and level count; `GetNativeId` makes the GL texture
 * when something first needs it, and a new shape releases it again. Texels go down through
 * `WriteLevels`, which checks the input and throws, to `WriteRegion`, which picks the GL call for
 * the dimension and does nothing without storage. Filter and wrap changes merely mark the texture,
 * and `PrepareForSampling` sends them to GL before a draw. A 2D texture may also hold a CPU copy,
 * which is allocated on demand and from which `Apply` uploads.
 */
#include "host/gfx/texture.h"

#include <algorithm>
#include <cstring>

#include "host/base/log.h"
#include "host/gfx/gl/context.h"
#include "host/gfx/gl/format_table.h"

namespace skiff::host {
namespace {

// The enumerator's number picks the row, so the table and the enumeration have to keep the same
// order. A row names the stored channel behind what a shader reads as red, green, blue and alpha:
// the second row gives black with the stored red as alpha.
void SetSwizzle(GLenum target, GlTextureFormat::Channels channels) {
    constexpr GLint kSwizzles[][4] = {
        {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
        {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
        {GL_GREEN, GL_BLUE, GL_ALPHA, GL_RED},
        {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA},
    };
    // The four swizzle parameters have consecutive GL values from red to alpha, so adding `i`
    // reaches them in turn.
    for (int i = 0; i < 4; ++i) glTexParameteri(target, GL_TEXTURE_SWIZZLE_R + i, kSwizzles[ToUnderlying(channels)][i]);
}

// With a single level there is nothing to blend between, so Trilinear and Bilinear both become
// GL_LINEAR.
GLint GetMinFilter(FilterMode mode, bool hasMips) {
    if (mode == FilterMode::Point) return hasMips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    if (!hasMips) return GL_LINEAR;
    return mode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

GLint GetWrap(TextureWrapMode mode) {
    if (mode == TextureWrapMode::Repeat) return GL_REPEAT;
    return mode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
}

}  // namespace

Texture::Texture(TextureDimension dimension, TextureFormat format, bool isSRGB)
    : dimension(dimension), format(format), isSRGB(isSRGB) {}

void Texture::FreeResources() {
    ReleaseStorage();
    texels = Bytes();
    isReadable = false;
}

Vector2 Texture::GetTexelSize() const {
    // A size of 0 is allowed before the first real shape, and counting it as 1 avoids a division
    // by zero.
    return {1.0f / std::max(width, 1), 1.0f / std::max(height, 1)};
}

GraphicsFormat Texture::GetGraphicsFormat() const {
    return host::GetGraphicsFormat(format, isSRGB);
}

void Texture::SetFilterMode(FilterMode mode) {
    if (std::exchange(filterMode, mode) == mode) return;
    // The value -1 matches no level that can be sampled, so the next `PrepareForSampling` sees a
    // difference and sends the modes again. No GL call is made here, and the storage need not
    // exist yet.
    appliedBaseLevel = -1;
    GlContext::Get().OnSamplingChanged();
}

void Texture::SetWrapMode(TextureWrapMode mode) {
    if (std::exchange(wrapMode, mode) == mode) return;
    appliedBaseLevel = -1;
    GlContext::Get().OnSamplingChanged();
}

void Texture::SetShape(int newWidth, int newHeight, int elements, int levels) {
    const GraphicsCaps& caps = Graphics::GetCaps();
    // The check comes before any change, so a refused shape leaves the texture and its storage as
    // they were. A width or height of 0 passes; such a texture simply gets no storage.
    if (std::min(newWidth, newHeight) < 0 || std::max(newWidth, newHeight) > caps.maxTextureSize || elements < 1 ||
        elements > caps.maxTextureArraySlices) {
        throw GraphicsError(Format("the device allows no texture of {0} by {1} by {2}", newWidth, newHeight, elements));
    }
    // Storage from glTexStorage has a fixed size, so a new shape needs a new GL texture.
    ReleaseStorage();
    // The first shape is that of a texture that nobody has asked about yet.
    if (isShaped && (width != newWidth || height != newHeight)) CountShapeChange();
    isShaped = true;
    width = newWidth;
    height = newHeight;
    elementCount = elements;
    const int fullChain = GetFullMipCount(width, height);
    // Too many levels are cut and too few raised: at 256 by 64 the full chain has 9, so 20 becomes
    // 9 and 0 becomes 1. The clamp needs a full chain of at least 1, for an empty size too.
    mipCount = levels == kFullMipChain ? fullChain : std::clamp(levels, 1, fullChain);
}

void Texture::RequireData(std::size_t size, std::size_t neededSize) const {
    if (IsCrunchedFormat(format)) throw GraphicsError(Format("there is no decoder for texture format {0}", format));
    if (!IsFormatSupported(format)) throw GraphicsError(Format("the device cannot sample texture format {0}", format));
    if (width == 0 || height == 0) throw GraphicsError("the texture has no size");
    // Surplus bytes are accepted, which lets a caller pass a larger buffer than the levels need.
    if (size < neededSize) {
        throw GraphicsError(Format("a {0} texture of {1} by {2} needs {3} bytes and was given {4}", format, width,
                                   height, neededSize, size));
    }
}

uint32_t Texture::CreateStorage() {
    // This answers 0 instead of throwing, and callers take 0 to mean that there is nothing to bind
    // or write.
    if (IsBeingDestroyed() || width == 0 || height == 0 || !IsFormatSupported(format)) return 0;
    const GLenum target = GetGlTarget(dimension);
    name = GlContext::Get().CreateTexture(target);
    if (name == 0) return 0;

    // The format was found to be supported above, which is what allows the lookup to be
    // dereferenced unchecked.
    const GlTextureFormat& gl = *FindGlFormat(format);
    if (dimension == TextureDimension::Array) {
        glTexStorage3D(target, mipCount, gl.internalFormat, width, height, elementCount);
    } else {
        glTexStorage2D(target, mipCount, gl.internalFormat, width, height);
    }
    if (gl.channels != GlTextureFormat::Channels::AsStored) SetSwizzle(target, gl.channels);
    // This has to be known before `ApplySampling`, which reads it to choose the filter.
    isPointOnly = gl.type == GL_FLOAT && !Graphics::GetCaps().supportsFloatFiltering;
    // Others may bind the texture by its name, so it is ready to sample from the start.
    ApplySampling(0);
    return name;
}

void Texture::ReleaseStorage() {
    GlContext::Get().DeleteTexture(name);
    appliedBaseLevel = -1;
}

void Texture::ApplySampling(int baseLevel) {
    const GLenum target = GetGlTarget(dimension);
    // The stored filter mode stays as the caller set it; only what GL is told gives way to the
    // format's limit.
    const FilterMode filter = isPointOnly ? FilterMode::Point : filterMode;
    GlContext::Get().EditTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GetMinFilter(filter, mipCount > 1));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GetWrap(wrapMode));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GetWrap(wrapMode));
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, baseLevel);
    appliedBaseLevel = baseLevel;
}

uint32_t Texture::PrepareForSampling() {
    if (GetNativeId() == 0) return 0;
    // The level limit applies to flat textures alone and never passes the last level: with a limit
    // of 2, a texture of 5 levels starts at 2 and one of a single level at 0.
    const int baseLevel =
        dimension == TextureDimension::Flat ? std::min(GlContext::Get().masterTextureLimit, mipCount - 1) : 0;
    if (baseLevel != appliedBaseLevel) ApplySampling(baseLevel);
    return name;
}

void Texture::WriteRegion(int element, int mip, int x, int y, int w, int h, const uint8_t* data) {
    if (GetNativeId() == 0) return;
    const GlTextureFormat& gl = *FindGlFormat(format);
    const auto size = static_cast<GLsizei>(gl.GetByteSize(w, h));
    GLenum target = GetGlTarget(dimension);
    GlContext::Get().EditTexture(target, name);
    GlContext::Get().counters.textureBytes += size;

    // In an array the slice is the z offset of a box one texel deep.
    if (dimension == TextureDimension::Array) {
        if (gl.IsCompressed())
            return glCompressedTexSubImage3D(target, mip, x, y, element, w, h, 1, gl.internalFormat, size, data);
        return glTexSubImage3D(target, mip, x, y, element, w, h, 1, gl.externalFormat, gl.type, data);
    }
    // The face targets follow one another in GL, so element 2 is +y.
    if (dimension == TextureDimension::Cube) target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + element;
    if (gl.IsCompressed()) return glCompressedTexSubImage2D(target, mip, x, y, w, h, gl.internalFormat, size, data);
    glTexSubImage2D(target, mip, x, y, w, h, gl.externalFormat, gl.type, data);
}

void Texture::WriteLevels(int element, int firstMip, int levels, ByteSpan data) {
    // The byte count of the first `mip` levels, less those before `firstMip`, is where a level
    // starts in `data`. For RGBA32 at 8 by 8 with `firstMip` 1, level 1 starts at 256 - 256 = 0
    // and level 2 at 320 - 256 = 64.
    const auto sizeUpTo = [&](int mip) {
        return GetTextureByteSize(format, width, height, mip) - GetTextureByteSize(format, width, height, firstMip);
    };
    RequireData(data.size(), sizeUpTo(firstMip + levels));
    // Only the first level is checked here. Callers pass either the whole chain from level 0 or a
    // single level, so the rest of the range fits.
    if (!HasLevel(element, firstMip))
        throw GraphicsError(Format("the texture has no level {0} in element {1}", firstMip, element));
    for (int mip = firstMip; mip < firstMip + levels; ++mip) {
        WriteRegion(element, mip, 0, 0, GetMipSize(width, mip), GetMipSize(height, mip), data.data() + sizeUpTo(mip));
    }
}

bool Texture::HasLevel(int element, int mip) const {
    return element >= 0 && element < elementCount && mip >= 0 && mip < mipCount;
}

bool Texture::GenerateMipmaps() {
    // A texture with one level or without storage has no lower levels to fill, which counts as
    // success.
    if (mipCount == 1 || GetNativeId() == 0) return true;
    const GlTextureFormat& gl = *FindGlFormat(format);
    if (gl.IsCompressed() || isPointOnly || (gl.IsFloat() && !Graphics::GetCaps().supportsFloatTargets)) return false;
    // GL starts from the base level.
    ApplySampling(0);
    // This works on the bound texture, which `ApplySampling` has just bound. The recorded base
    // level is now 0, so `PrepareForSampling` puts a level limit back later.
    glGenerateMipmap(GetGlTarget(dimension));
    return true;
}

bool Texture::Copy(Texture& source, int sourceElement, int sourceMip, Texture& destination, int destinationElement,
                   int destinationMip) {
    const auto refuse = [&](std::string_view reason) {
        Log::Error("[Texture] Cannot copy {0} into {1}: {2}", source.GetName(), destination.GetName(), reason);
        return false;
    };
    if (!source.HasLevel(sourceElement, sourceMip) || !destination.HasLevel(destinationElement, destinationMip))
        return refuse("no such slice or mip level");
    const int w = GetMipSize(source.width, sourceMip), h = GetMipSize(source.height, sourceMip);
    if (w != GetMipSize(destination.width, destinationMip) || h != GetMipSize(destination.height, destinationMip))
        return refuse("their sizes differ");
    if (source.format != destination.format || !IsFormatSupported(source.format))
        return refuse("they need one and the same texture format");
    // Both storages are made here if need be. When one cannot exist the copy fails without a log
    // entry.
    if (source.GetNativeId() == 0 || destination.GetNativeId() == 0) return false;

    // Drivers that decode a compressed format themselves copy it badly, so its blocks are sent again where possible.
    const bool canCopy = Graphics::GetCaps().supportsTextureCopy;
    if (!source.texels.empty() && (!canCopy || IsCompressedFormat(source.format))) {
        // The CPU copy holds the levels one after another, so the size of the levels before
        // `sourceMip` is its offset.
        const std::size_t offset = GetTextureByteSize(source.format, source.width, source.height, sourceMip);
        destination.WriteRegion(destinationElement, destinationMip, 0, 0, w, h, source.texels.data() + offset);
        return true;
    }
    if (!canCopy) return refuse("this device needs a readable source");
    // The z offsets carry the slice of an array or the face of a cube, and the depth of 1 limits
    // the copy to that one.
    glCopyImageSubData(source.name, GetGlTarget(source.dimension), sourceMip, 0, 0, sourceElement, destination.name,
                       GetGlTarget(destination.dimension), destinationMip, 0, 0, destinationElement, w, h, 1);
    return true;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, int mipCount, bool linear)
    : Texture(TextureDimension::Flat, format, !linear), wantedMipCount(mipCount) {
    isReadable = true;
    Reinitialize(width, height);
}

void Texture2D::Reinitialize(int newWidth, int newHeight) {
    SetShape(newWidth, newHeight, 1, wantedMipCount);
    // The old copy has the wrong size now. `GetRawTextureData` allocates a new one when it is
    // asked for.
    texels = Bytes();
}

std::span<uint8_t> Texture2D::GetRawTextureData() {
    // The resize allocates after a new shape and changes nothing when the size already fits. A
    // span handed out earlier is invalid once the copy is reallocated or dropped.
    if (isReadable) texels.resize(GetTextureByteSize(format, width, height, mipCount));
    return texels;
}

void Texture2D::LoadRawTextureData(ByteSpan data) {
    const std::size_t size = GetTextureByteSize(format, width, height, mipCount);
    RequireData(data.size(), size);
    isReadable = true;
    // `Apply` passes the copy itself through `Upload` to here, and assigning a vector from its own
    // range is not allowed.
    if (data.data() != texels.data()) texels.assign(data.begin(), data.begin() + size);
}

void Texture2D::Fill(const Color& color) {
    if (format != TextureFormat::RGBA32)
        throw GraphicsError(Format("a {0} texture cannot be filled with a colour", format));
    const Color32 texel(color);
    const std::span<uint8_t> data = GetRawTextureData();
    // This changes the CPU copy alone, so `Apply` has to follow. For an unreadable texture the
    // span is empty and the loop does nothing.
    for (std::size_t at = 0; at < data.size(); at += sizeof texel) std::memcpy(&data[at], &texel, sizeof texel);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    if (isReadable) Upload(GetRawTextureData(), updateMipmaps, makeNoLongerReadable);
}

void Texture2D::Upload(ByteSpan data, bool updateMipmaps, bool makeNoLongerReadable) {
    // Bad input throws here, before the readable state or the CPU copy changes.
    WriteLevels(0, 0, mipCount, data);
    // Levels made by GL do not come back to the CPU copy, which keeps what `data` held for them.
    // Where GL cannot make them, the levels just sent stay in use.
    if (updateMipmaps) GenerateMipmaps();
    if (makeNoLongerReadable) {
        isReadable = false;
        // `data` may be a view of this very copy, so it is freed only after the upload.
        texels = Bytes();
    } else {
        LoadRawTextureData(data);
    }
}

void Texture2D::UploadKeepingReadable(ByteSpan data, bool updateMipmaps) {
    WriteLevels(0, 0, mipCount, data);
    if (updateMipmaps) GenerateMipmaps();
    isReadable = true;
    texels = Bytes();
}

void Texture2D::UploadRegion(int x, int y, int regionWidth, int regionHeight, ByteSpan data) {
    // Comparing with the room left avoids an overflow in `x + regionWidth`. With a width of 8 and
    // x of 6 there is room for 2, so a region 3 wide is refused.
    if (IsCompressedFormat(format) || std::min({x, y, regionWidth, regionHeight}) < 0 || regionWidth > width - x ||
        regionHeight > height - y) {
        throw GraphicsError(Format("cannot write {0} by {1} texels at ({2}, {3}) of a {4} texture of {5} by {6}",
                                   regionWidth, regionHeight, x, y, format, width, height));
    }
    RequireData(data.size(), GetTextureByteSize(format, regionWidth, regionHeight));
    if (regionWidth == 0 || regionHeight == 0) return;
    WriteRegion(0, 0, x, y, regionWidth, regionHeight, data.data());
    if (!isReadable) return;

    const std::size_t texelSize = GetTextureByteSize(format, 1, 1), rowSize = texelSize * regionWidth;
    uint8_t* copy = GetRawTextureData().data();
    for (std::size_t row = 0; row < static_cast<std::size_t>(regionHeight); ++row) {
        // The source rows are packed while the copy's rows are `width` texels apart. In an RGBA32
        // texture 4 wide, a region at (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. The source may
        // lie inside the copy, hence memmove.
        std::memmove(copy + ((y + row) * width + x) * texelSize, &data[row * rowSize], rowSize);
    }
}

bool Texture2D::LoadImage(ByteSpan file, bool makeNoLongerReadable) {
    std::optional<Image> image = DecodeImage(file);
    // Both ways to fail are settled before the first member changes.
    if (!image || std::max(image->width, image->height) > Graphics::GetCaps().maxTextureSize) return false;
    format = TextureFormat::RGBA32;
    Reinitialize(image->width, image->height);
    // `Upload` demands bytes for the whole chain, but the image has level 0 alone. The added room
    // is sent as it is and then overwritten by the generated levels.
    image->rgba.resize(GetTextureByteSize(format, width, height, mipCount));
    Upload(image->rgba, true, makeNoLongerReadable);
    return true;
}

Texture2D* Texture2D::GetBuiltin(std::string_view builtinName) {
    constexpr int kSize = 4;
    struct Builtin {
        std::string_view name;
        Color color;
        Ref<Texture2D> texture{};
    };
    static Builtin builtins[] = {
        {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"red", {1, 0, 0, 1}},   {"clear", {0, 0, 0, 0}}, {"bump", {0.5f, 0.5f, 1, 1}},
    };
    Builtin* builtin = std::ranges::find(builtins, builtinName, &Builtin::name);
    if (builtin == std::end(builtins)) return nullptr;
    // The texture is made on first request and the table keeps a reference, so the returned
    // pointer stays valid without the caller holding one.
    if (!builtin->texture) {
        builtin->texture = MakeRef<Texture2D>(kSize, kSize);
        builtin->texture->SetName(builtinName);
        builtin->texture->Fill(builtin->color);
        builtin->texture->Apply();
    }
    return builtin->texture.Get();
}

Texture2DArray::Texture2DArray(int width, int height, int depth, TextureFormat format, int mipCount, bool linear)
    : Texture(TextureDimension::Array, format, !linear) {
    SetShape(width, height, depth, mipCount);
}

void Texture2DArray::UploadSlice(int slice, ByteSpan data) {
    WriteLevels(slice, 0, mipCount, data);
}

void Texture2DArray::Apply(bool updateMipmaps) {
    // `GetNativeId` stands first because calling it makes the storage, which is wanted even
    // without mipmaps.
    if (GetNativeId() != 0 && updateMipmaps) GenerateMipmaps();
}

Cubemap::Cubemap(int size, TextureFormat format, bool mipChain) : Texture(TextureDimension::Cube, format, true) {
    SetShape(size, size, kFaceCount, mipChain ? kFullMipChain : 1);
}

void Cubemap::SetPixelData(ByteSpan data, int mip, int face) {
    WriteLevels(face, mip, 1, data);
}

void Cubemap::Apply(bool updateMipmaps) {
    // When the lower levels cannot be made, the lines below stop GL at level 0, so that it does
    // not sample levels without content.
    if (!updateMipmaps || GenerateMipmaps()) return;
    GlContext::Get().EditTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace skiff::host
