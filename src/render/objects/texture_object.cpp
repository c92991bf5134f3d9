/*
 * Wraps host textures so that the renderer can find them by host object, count their memory and
 * pack batch textures into shared arrays. A constructor picks a host texture or a GL texture with
 * a host proxy, then Adopt opens the memory account and registers the wrapper in
 * `state.textureDic`; a borrowed host texture comes in through Wrap. Uploads report their bytes
 * through CountUpload, and a 2D texture marked for grouping may then hand its texels to a group
 * and shrink to a stub. Lookups need RTextures::Initialize first; OnGameStop stops the registry
 * and empties the pool and the built-ins.
 */
#include "render/objects/texture_object.h"

#include <array>
#include <deque>

#include "host/base/numeric.h"
#include "host/base/ordered_map.h"
#include "loading/cache/memory_pressure.h"
#include "render/batch/batch_textures.h"
#include "render/batch/texture_groups.h"
#include "render/objects/gl/formats.h"
#include "render/objects/gl/texture.h"
#include "render/objects/registry.h"

namespace skiff {
namespace {

using GroupType = RMemoryTracker::GroupType;

/// The edge of the built-in textures, and of a texture whose texels have moved into a group.
constexpr int kSmallestSize = 4;
constexpr std::size_t kRgbaTexelSize = 4;

struct State {
    HostRegistry<host::Texture, RTexture> textureDic{"[RTextures] OnCreateRTexture  BigBug!!! 重复创建 : {0}"};
    // Grouped and plain built-ins are kept apart because both use the same names: "white" exists
    // once in each dictionary.
    OrderedMap<std::string, Ref<RTexture2D>> builtinTextureDic;
    OrderedMap<std::string, Ref<RTexture2D>> builtinBatchTextureDic;
    // Destroyed wrappers waiting for reuse: ReleaseTemporary adds at the back and GetTemporary
    // takes from the front.
    std::deque<Ref<RRenderTexture>> tempObjectPools;
};

State state;

/// What a host texture made from creation flags gets: the whole chain or one level, whatever count the GL one is given.
int GetMipCount(TextureCreationFlags flags) {
    return HasAny(flags, TextureCreationFlags::MipChain) ? host::kFullMipChain : 1;
}

// Bytes of a single layer with its mip levels; a texture array multiplies the result by its depth.
// The getters answer for the GL texture where there is one, so this works on both paths.
int CalcSize(const RTexture& texture) {
    return WebGLMemory::CalcTextureSize(texture.GetFormat(), texture.GetWidth(), texture.GetHeight(),
                                        texture.GetMipmapCount());
}

// Converts in place, so the caller passes a copy if the source must stay as it is. The span has to
// start on a texel boundary: bytes 3, 7, 11 and so on are taken for alpha and left alone.
void ConvertGammaToLinear(std::span<uint8_t> rgba) {
    static const std::array<uint8_t, 256> linearOf = [] {
        std::array<uint8_t, 256> table{};
        for (int gamma = 0; gamma < std::ssize(table); ++gamma) {
            // The clamp keeps the product within 0 to 255 before it is narrowed; the cast cuts the
            // fraction off and does not round.
            table[gamma] = static_cast<uint8_t>(Clamp01(GammaToLinear(gamma / 255.0f)) * 255);
        }
        return table;
    }();
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const bool isAlpha = i % kRgbaTexelSize == kRgbaTexelSize - 1;
        if (!isAlpha) rgba[i] = linearOf[rgba[i]];
    }
}

}  // namespace

// The group is only remembered here; the account is opened with it once Adopt or Wrap supplies the
// texture.
RTexture::RTexture(RObjectType objectType, GroupType group) : RObject(objectType), group(group) {}

RTexture::~RTexture() = default;

int RTexture::GetMipmapCount() const {
    // The GL texture answers first, as its proxy may have been made with another number of levels.
    // OnDestroy clears both pointers, so this needs a live wrapper.
    return rglTexture ? rglTexture->mipmapCount : texture->GetMipmapCount();
}

Vector2 RTexture::GetTexelSize() const {
    return rglTexture ? rglTexture->GetTexelSize() : texture->GetTexelSize();
}

host::TextureFormat RTexture::GetFormat() const {
    return rglTexture ? rglTexture->format : texture->GetFormat();
}

host::GraphicsFormat RTexture::GetGraphicsFormat() const {
    return rglTexture ? rglTexture->graphicsFormat : texture->GetGraphicsFormat();
}

bool RTexture::IsReadable() const {
    return rglTexture ? rglTexture->isReadable : texture->IsReadable();
}

bool RTexture::IsDataSRGB() const {
    return rglTexture ? rglTexture->isDataSRGB : texture->IsDataSRGB();
}

// The pointer is stored first because it is the key in the registry. Once added, a lookup by the
// same host texture finds this wrapper and does not make a second one.
void RTexture::Adopt(Ref<host::Texture> created) {
    texture = std::move(created);
    account.Open(group);
    state.textureDic.Add(texture.Get(), *this);
}

void RTexture::Adopt(std::unique_ptr<RGLTexture> created) {
    rglTexture = std::move(created);
    // Registers the proxy, so code that holds just the host texture still reaches the wrapper of
    // the GL one.
    Adopt(rglTexture->proxyTexture);
}

// Does not add to the registry itself: the factories that call it are handed to the registry's
// GetOrCreate.
void RTexture::Wrap(host::Texture& borrowed) {
    texture = &borrowed;
    account.Open(group);
    Borrow(borrowed);
}

void RTexture::OnDestroy() {
    // A renderer whose bone texture this is can no longer be drawn.
    CountCullingChange();
    // A batch material that draws with it, or with an array, must not bind it any longer.
    RBatchTextures::OnArraysChanged();
    // The host may have destroyed its texture before the wrapper goes, and the entry must still be
    // found, hence the pointer that ignores destruction. Both pointers are cleared last because
    // these calls need the key.
    state.textureDic.Remove(texture.GetEvenIfDestroyed(), *this);
    LetGoOf(texture.GetEvenIfDestroyed());
    texture = nullptr;
    rglTexture.reset();
}

RTexture2D::RTexture2D() : RTexture(RObjectType::Texture, GroupType::Texture) {}

RTexture2D::RTexture2D(int width, int height, host::TextureFormat format, int mipmapCount, bool linear, bool isUseGroup)
    : RTexture(RObjectType::Texture, GroupType::Texture), isUseGroup(isUseGroup) {
    if (isUseGroup && RGLCore::IsGLTextureFormat(format, linear)) {
        // The GL texture gets this wrapper before `rglTexture` and `texture` are set, so its
        // constructor must not ask the wrapper for a size or format. Counts below 1 are raised to
        // 1.
        Adopt(std::make_unique<RGLTexture2D>(*this, width, height, format, std::max(mipmapCount, 1), linear));
    } else {
        // The host texture has the whole chain or one level.
        const bool hasMipChain = mipmapCount > 1 || mipmapCount == host::kFullMipChain;
        // Any count above 1 becomes the whole chain: 3 asks for the full chain here, while the GL
        // texture above gets exactly 3 levels.
        Adopt(MakeRef<host::Texture2D>(width, height, format, hasMipChain ? host::kFullMipChain : 1, linear));
    }
}

// The host texture takes its colour space from the graphics format; `linear` is for the GL texture.
RTexture2D::RTexture2D(int width, int height, host::GraphicsFormat format, TextureCreationFlags flags, int mipmapCount,
                       bool linear, bool isUseGroup)
    : RTexture(RObjectType::Texture, GroupType::Texture), isUseGroup(isUseGroup) {
    const host::TextureFormat textureFormat = host::GetTextureFormat(format);
    if (isUseGroup && RGLCore::IsGLTextureFormat(format)) {
        Adopt(std::make_unique<RGLTexture2D>(*this, width, height, textureFormat, std::max(mipmapCount, 1), linear));
    } else {
        // `mipmapCount` plays no part here: without the MipChain flag a count of 5 still gives one
        // level, whereas the GL path makes 5.
        Adopt(MakeRef<host::Texture2D>(width, height, textureFormat, GetMipCount(flags), !host::IsSRGBFormat(format)));
    }
}

Ref<RTexture2D> RTexture2D::InternalCreateInHostTexture2D(host::Texture2D& hostTexture) {
    // Made with `new` because the constructor is private; the wrapper has no texture until Wrap
    // runs.
    Ref<RTexture2D> wrapper = new RTexture2D();
    wrapper->Wrap(hostTexture);
    return wrapper;
}

host::Texture2D* RTexture2D::GetTexture2D() const {
    // Null also once the host texture is destroyed, so callers take null to mean that there is
    // nothing to do. The proxy is held back so that nobody uploads texels into it.
    return rglTexture ? nullptr : static_cast<host::Texture2D*>(texture.Get());
}

void RTexture2D::LoadRawTextureData(ByteSpan data) {
    if (host::Texture2D* texture2D = GetTexture2D()) texture2D->LoadRawTextureData(data);
}

void RTexture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    if (host::Texture2D* texture2D = GetTexture2D()) texture2D->Apply(updateMipmaps, makeNoLongerReadable);
}

bool RTexture2D::LoadImage(ByteSpan file, bool makeNoLongerReadable) {
    host::Texture2D* texture2D = GetTexture2D();
    return texture2D && texture2D->LoadImage(file, makeNoLongerReadable);
}

// Takes one of three ways: a GL texture uploads into its group's array, a grouped host texture
// uploads and then tries to join a group, and the rest upload in place. Data for a destroyed host
// texture is dropped without being counted.
void RTexture2D::LoadRawTextureDataAndApply(ByteSpan data, bool updateMipmaps, bool makeNoLongerReadable,
                                            MemoryTag tag) {
    const int size = static_cast<int>(data.size());
    if (rglTexture) {
        CountUpload(size, !makeNoLongerReadable, tag);
        // The texels lie in a group's array, which counts them.
        account.SetGraphicMem(0);
        static_cast<RGLTexture2D&>(*rglTexture).LoadRawTextureDataAndApply(data, updateMipmaps, makeNoLongerReadable);
        return;
    }

    host::Texture2D* texture2D = GetTexture2D();
    if (!texture2D) return;
    // A grouped texture keeps its CPU copy even when the caller asks for it to be dropped:
    // `makeNoLongerReadable` and `isUseGroup` both true still give true.
    const bool keepsCpuCopy = !makeNoLongerReadable || isUseGroup;
    // A group that takes the texture leaves it a stub at once, so its copy is made only when no group does.
    const bool mayJoinGroup = isUseGroup && !textureGroup;
    if (mayJoinGroup) {
        texture2D->UploadKeepingReadable(data, updateMipmaps);
    } else {
        texture2D->Upload(data, updateMipmaps, !keepsCpuCopy);
    }
    CountUpload(size, keepsCpuCopy, tag);
    if (!mayJoinGroup) return;

    int index = 0;
    if (RBatchTextureGroup* group = RBatchTextureGroups::GetOrCreateBatchTextureGroup(*this, index)) {
        // The copy into the slot must come before the hand-over, which shrinks this texture to 4
        // by 4 and loses its texels.
        RBatchTextureGroups::UploadTextureDataInDefault(*group, index, *this);
        HandOverToGroup(group, index);
    } else {
        // No group took the texture, so the CPU copy put off above is made now. CountUpload has
        // already counted it, since `keepsCpuCopy` is true for a grouped texture.
        texture2D->LoadRawTextureData(data);
    }
}

void RTexture2D::HandOverToGroup(RBatchTextureGroup* group, int index) {
    textureGroup = group;
    textureIndex = index;
    RBatchTextures::OnArraysChanged();
    // From here on a host texture reports a width and height of 4. Recounting is off because it
    // would replace the uploaded size with that of the stub; the graphics memory is then set to 0,
    // as the group's array counts it.
    Reinitialize(kSmallestSize, kSmallestSize, false);
    account.SetGraphicMem(0);
}

void RTexture2D::Reinitialize(int width, int height, bool isRecalcMem) {
    if (rglTexture) {
        static_cast<RGLTexture2D&>(*rglTexture).Reinitialize(width, height);
    } else if (host::Texture2D* texture2D = GetTexture2D()) {
        texture2D->Reinitialize(width, height);
    } else {
        // Destroyed: there is nothing left to resize or to count.
        return;
    }
    // The size is worked out after the resize, so the new dimensions are counted, under the tag
    // the texture already has.
    if (isRecalcMem) CountUpload(CalcSize(*this), IsReadable(), memoryTag);
}

void RTexture2D::OnDestroy() {
    RTexture::OnDestroy();
    // Runs for textures that never joined a group as well. It is given the texture itself, so the
    // group and index are cleared only afterwards.
    RBatchTextureGroups::FreeTexture(*this);
    textureGroup = nullptr;
    textureIndex = 0;
}

RTexture2DArray::RTexture2DArray(int width, int height, int depth, host::TextureFormat format, int mipCount,
                                 bool linear)
    : RTexture(RObjectType::Texture2DArray, GroupType::Texture2DArray) {
    // Unlike a 2D texture, an array takes the GL path by its format alone, without a grouping
    // flag.
    if (RGLCore::IsGLTextureFormat(format, linear)) {
        Adopt(std::make_unique<RGLTexture2DArray>(width, height, depth, format, mipCount, linear));
    } else {
        Adopt(MakeRef<host::Texture2DArray>(width, height, depth, format, mipCount, linear));
    }
}

RTexture2DArray::RTexture2DArray(int width, int height, int depth, host::GraphicsFormat format,
                                 TextureCreationFlags flags, int /*mipCount*/, bool linear)
    : RTexture(RObjectType::Texture2DArray, GroupType::Texture2DArray) {
    const host::TextureFormat textureFormat = host::GetTextureFormat(format);
    // On either path the host array takes its levels from the flags and its colour space from the format.
    const auto hostArray = MakeRef<host::Texture2DArray>(width, height, depth, textureFormat, GetMipCount(flags),
                                                         !host::IsSRGBFormat(format));
    if (RGLCore::IsGLTextureFormat(format)) {
        // The GL array is built around the host array made above and does not create one of its
        // own.
        Adopt(std::make_unique<RGLTexture2DArray>(hostArray, textureFormat, linear));
    } else {
        Adopt(hostArray);
    }
}

void RTexture2DArray::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    // CalcSize covers one slice: at 262,144 bytes a slice, 8 slices count as 2,097,152.
    CountUpload(WrapMul(CalcSize(*this), GetDepth()), !makeNoLongerReadable);
    GetHostTexture2DArray()->Apply(updateMipmaps);
}

RRenderTexture::RRenderTexture() : RTexture(RObjectType::RenderTexture, GroupType::RenderTexture) {}

Ref<RRenderTexture> RRenderTexture::GetTemporary(const host::RenderTextureDescriptor& descriptor) {
    Ref<RRenderTexture> wrapper;
    if (state.tempObjectPools.empty()) {
        wrapper = new RRenderTexture();
    } else {
        wrapper = std::move(state.tempObjectPools.front());
        state.tempObjectPools.pop_front();
        // A pooled wrapper was destroyed on release and has to be revived before it can adopt a
        // texture. It may also have wrapped a borrowed texture in its last life, while the new one
        // is its own to give back.
        wrapper->Revive();
        wrapper->StopBorrowing();
    }
    // Set on every hand-out, because OnDestroy clears it.
    wrapper->isTempleteTexture = true;
    wrapper->Adopt(host::RenderTexture::GetTemporary(descriptor));
    wrapper->CountUpload(WebGLMemory::CalcAssetMemSize(wrapper->GetHostTexture()), false);
    return wrapper;
}

void RRenderTexture::ReleaseTemporary(RRenderTexture* temporary) {
    // Releasing twice in a row is harmless to the pool: the first release destroys the wrapper, so
    // the second stops here and it is not queued twice.
    if (!IsAlive(temporary)) return;
    // Any released wrapper serves the next temporary, a borrowed one too, so a reference to it comes back to life.
    state.tempObjectPools.emplace_back(temporary);
    temporary->Destroy();
}

Ref<RRenderTexture> RRenderTexture::InternalCreateInRenderTexture(host::RenderTexture& hostTexture) {
    Ref<RRenderTexture> wrapper = new RRenderTexture();
    wrapper->Wrap(hostTexture);
    return wrapper;
}

void RRenderTexture::OnDestroy() {
    // Reads and clears the flag in one step, so a reused wrapper starts without it. A temporary
    // skips the base clean-up and gives its texture back to the host's own pool.
    if (!std::exchange(isTempleteTexture, false)) return RTexture::OnDestroy();
    // The entry goes even if the host has already destroyed the texture; only a live one is given
    // back below.
    state.textureDic.Remove(texture.GetEvenIfDestroyed(), *this);
    if (texture) host::RenderTexture::ReleaseTemporary(GetHostRenderTexture());
    texture = nullptr;
}

RCubemap::RCubemap(int size, host::TextureFormat format) : RTexture(RObjectType::Texture, GroupType::Texture) {
    Adopt(MakeRef<host::Cubemap>(size, format, true));
}

void RCubemap::LoadRawTextureDataAndApply(ByteSpan data) {
    auto& cubemap = static_cast<host::Cubemap&>(*texture);
    // The faces lie one after another: 6,144 bytes give 1,024 a face, and face 2 starts at byte
    // 2,048. Bytes left over by the division are not read.
    const std::size_t faceSize = data.size() / host::Cubemap::kFaceCount;
    // Declared outside the loop because `texels` points into it until the face is set; its storage
    // also serves the next face.
    Bytes converted;
    for (int face = 0; face < host::Cubemap::kFaceCount; ++face) {
        ByteSpan texels = data.subspan(face * faceSize, faceSize);
        if (cubemap.GetFormat() == host::TextureFormat::RGBA32) {
            converted.assign(texels.begin(), texels.end());
            ConvertGammaToLinear(converted);
            texels = converted;
        }
        cubemap.SetPixelData(texels, 0, face);
    }
    // The faces were written to level 0 alone, so the smaller levels are generated here.
    cubemap.Apply(true);
    CountUpload(static_cast<int>(data.size()), false);
}

void RTextures::Initialize() {
    state.textureDic.Start();
}

void RTextures::OnGameStop() {
    state.textureDic.Stop();
    // The next game starts with no wrappers of its own: the pool hands them out oldest first, so one that a bigger
    // frame left behind would make each frame's temporaries new wrappers to the account.
    state.tempObjectPools.clear();
    for (auto* builtins : {&state.builtinTextureDic, &state.builtinBatchTextureDic}) {
        // OnDestroy does not touch these two dictionaries, so destroying while iterating is fine.
        // It does call Remove on the registry, which is already stopped by now.
        for (const auto& [name, builtin] : *builtins) RObject::Destroy(builtin);
        builtins->clear();
    }
}

RTexture2D* RTextures::GetOrCreateRTexture2D(host::Texture2D* hostTexture) {
    // Finds wrappers that a constructor registered as well as those made here; the factory runs
    // just for a host texture that has none yet.
    return state.textureDic.GetOrCreate(hostTexture, &RTexture2D::InternalCreateInHostTexture2D);
}

RRenderTexture* RTextures::GetOrCreateRRenderTexture(host::RenderTexture* hostTexture) {
    return state.textureDic.GetOrCreate(hostTexture, &RRenderTexture::InternalCreateInRenderTexture);
}

// The colour counts only on first use: a later call with the same name and another colour returns
// the first texture.
RTexture2D* RTextures::TryCreateBuiltinTexture2D(const Color& color, std::string_view name, bool isUseGroup) {
    // Indexing adds an empty entry for a new name. If the constructor below throws, the entry
    // stays empty and the next call tries again.
    Ref<RTexture2D>& builtin = (isUseGroup ? state.builtinBatchTextureDic : state.builtinTextureDic)[name];
    if (!builtin) {
        builtin = MakeRef<RTexture2D>(kSmallestSize, kSmallestSize, host::TextureFormat::RGBA32, 1, false, isUseGroup);
        builtin->SetName(name);
        std::array<Color32, kSmallestSize * kSmallestSize> texels;
        texels.fill(Color32(color));
        // Sixteen texels of 4 bytes make 64 bytes, a single level. A grouped built-in may move
        // into a group here, and as it already has the smallest size, its dimensions stay the
        // same.
        builtin->LoadRawTextureDataAndApply(BytesOf(texels), false, false, MemoryTag::Default);
    }
    return builtin.Get();
}

}  // namespace skiff
