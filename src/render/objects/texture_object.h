#pragma once

#include <memory>

#include "host/base/bytes.h"
#include "host/gfx/render_texture.h"
#include "loading/asset_key.h"
#include "render/objects/gl/texture.h"
#include "render/objects/render_object.h"

namespace skiff {

class RBatchTextureGroup;

SKIFF_FLAGS(TextureCreationFlags, int, None = 0, MipChain = 1, Crunch = 64);

/// A host texture or, while GL textures are on, a GL texture whose proxy stands in for it.
/// Constructors and uploads throw host::GraphicsError for a format, a size or data that the device cannot take.
class RTexture : public RObject {
public:
    // Inline, as the batch culling asks every skinned renderer's bone texture for its width.
    int GetWidth() const { return rglTexture ? rglTexture->width : texture->GetWidth(); }
    int GetHeight() const { return rglTexture ? rglTexture->height : texture->GetHeight(); }
    int GetMipmapCount() const;
    Vector2 GetTexelSize() const;
    host::TextureFormat GetFormat() const;
    host::GraphicsFormat GetGraphicsFormat() const;
    bool IsReadable() const;
    bool IsDataSRGB() const;

    host::TextureWrapMode GetWrapMode() const { return texture->GetWrapMode(); }
    void SetWrapMode(host::TextureWrapMode mode) { texture->SetWrapMode(mode); }
    host::FilterMode GetFilterMode() const { return texture->GetFilterMode(); }
    void SetFilterMode(host::FilterMode mode) { texture->SetFilterMode(mode); }

    /// For those who bind it themselves, so the wrap and filter modes reach GL first.
    uint32_t GetNativeTexturePtr() const { return texture->PrepareForSampling(); }
    host::Texture* GetHostTexture() const { return texture.Get(); }
    /// Null on the host path.
    RGLTexture* GetRGLTexture() const { return rglTexture.get(); }

protected:
    RTexture(RObjectType objectType, RMemoryTracker::GroupType group);
    ~RTexture() override;

    /// Takes over a new host texture, counts the object and registers it.
    void Adopt(Ref<host::Texture> created);
    void Adopt(std::unique_ptr<RGLTexture> created);
    void Wrap(host::Texture& borrowed);

    void OnDestroy() override;
    host::Object* GetHostObject() const override { return texture.Get(); }

    /// The proxy, on the GL path.
    Ref<host::Texture> texture;
    std::unique_ptr<RGLTexture> rglTexture;

private:
    RMemoryTracker::GroupType group;
};

class RTexture2D final : public RTexture {
public:
    /// With `isUseGroup`, the upload moves the texels into a texture array of the batch renderer.
    RTexture2D(int width, int height, host::TextureFormat format, int mipmapCount, bool linear,
               bool isUseGroup = false);
    RTexture2D(int width, int height, host::GraphicsFormat format, TextureCreationFlags flags, int mipmapCount,
               bool linear, bool isUseGroup = false);
    /// For `RTextures`, which keeps one wrapper for each host texture.
    static Ref<RTexture2D> InternalCreateInHostTexture2D(host::Texture2D& hostTexture);

    // These three count no memory, and do nothing on the GL path.
    void LoadRawTextureData(ByteSpan data);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool LoadImage(ByteSpan file, bool makeNoLongerReadable);

    /// `data` holds every mip level, the largest first, and is not used after the call.
    void LoadRawTextureDataAndApply(ByteSpan data, bool updateMipmaps, bool makeNoLongerReadable, MemoryTag tag);
    void Reinitialize(int width, int height, bool isRecalcMem);

    /// Call once the texels have been copied into a slot of a group. The texture's own storage shrinks, and from then
    /// on its bytes count with the group's array; its memory tag keeps them.
    void HandOverToGroup(RBatchTextureGroup* group, int index);

    /// Empty unless it was read from a record.
    AssetKey assetKey;
    bool isUseGroup = false;
    RBatchTextureGroup* textureGroup = nullptr;
    /// The slice of the group's array.
    int textureIndex = 0;

private:
    RTexture2D();

    void OnDestroy() override;
    /// Null on the GL path.
    host::Texture2D* GetTexture2D() const;
};

class RTexture2DArray final : public RTexture {
public:
    RTexture2DArray(int width, int height, int depth, host::TextureFormat format, int mipCount, bool linear);
    RTexture2DArray(int width, int height, int depth, host::GraphicsFormat format, TextureCreationFlags flags,
                    int mipCount, bool linear);

    host::Texture2DArray* GetHostTexture2DArray() const { return static_cast<host::Texture2DArray*>(texture.Get()); }
    int GetDepth() const { return GetHostTexture2DArray()->GetDepth(); }
    /// Makes the storage and counts it.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
};

class RRenderTexture final : public RTexture {
public:
    /// Released wrappers are handed out again, oldest first, with their id and name: a reference that was kept past
    /// `ReleaseTemporary` comes back to life as somebody else's texture.
    static Ref<RRenderTexture> GetTemporary(const host::RenderTextureDescriptor& descriptor);
    static void ReleaseTemporary(RRenderTexture* temporary);
    /// For `RTextures`, which keeps one wrapper for each host texture.
    static Ref<RRenderTexture> InternalCreateInRenderTexture(host::RenderTexture& hostTexture);

    host::RenderTexture* GetHostRenderTexture() const { return static_cast<host::RenderTexture*>(texture.Get()); }
    /// The bits of the depth buffer.
    int GetDepth() const { return GetHostRenderTexture()->GetDepth(); }
    bool Create() { return GetHostRenderTexture()->Create(); }

private:
    RRenderTexture();

    void OnDestroy() override;

    bool isTempleteTexture = false;
};

class RCubemap final : public RTexture {
public:
    /// It always has a mip chain.
    RCubemap(int size, host::TextureFormat format);

    /// `data` holds six faces of equal size, and stays as it is. 8-bit RGBA colours go from gamma to linear.
    void LoadRawTextureDataAndApply(ByteSpan data);
};

/// The textures of a game run by their host texture, and the built-in ones of a single colour.
class RTextures {
public:
    static void Initialize();
    /// Destroys the built-in textures; the others are their owners' to destroy.
    static void OnGameStop();

    /// Null for null, and between two runs of a game.
    static RTexture2D* GetOrCreateRTexture2D(host::Texture2D* hostTexture);
    static RRenderTexture* GetOrCreateRRenderTexture(host::RenderTexture* hostTexture);

    /// Made on first use, and afterwards found by name.
    static RTexture2D* TryCreateBuiltinTexture2D(const Color& color, std::string_view name, bool isUseGroup);
    static RTexture2D* GetWhiteTexture() { return TryCreateBuiltinTexture2D({1, 1, 1, 1}, "white", false); }
    static RTexture2D* GetBatchWhiteTexture() { return TryCreateBuiltinTexture2D({1, 1, 1, 1}, "white", true); }
    static RTexture2D* GetBatchBlackTexture() { return TryCreateBuiltinTexture2D({0, 0, 0, 1}, "black", true); }
    static RTexture2D* GetBatchRedTexture() { return TryCreateBuiltinTexture2D({1, 0, 0, 1}, "red", true); }
};

}  // namespace skiff
