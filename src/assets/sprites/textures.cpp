/*
 * Decodes a binary record, a short header followed by texel data, into a 2D texture or a cubemap.
 * CreateTexture peeks at the flags byte to choose the kind, and the chosen function then reads the
 * header from the start, makes the object, applies its settings and uploads. Each attempt raises
 * either succCount or failCount by one, and a failure destroys whatever was made and returns null.
 */
#include "assets/sprites/textures.h"

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "render/batch/texture_groups.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using Flags = TextureRecordFlags;

/// Where the flags lie in a record.
constexpr int kFlagsOffset = 10;

struct Header {
    // The reads must keep this order, which is the record's layout: 4 bytes of size, 2 of width, 2
    // of height, then one each for format and mip count. That puts the flags at byte 10, where
    // kFlagsOffset expects them.
    void Read(MemStream& stream) {
        dataSize = stream.ReadInt();
        width = stream.ReadShort();
        height = stream.ReadShort();
        format = static_cast<host::TextureFormat>(stream.ReadByte());
        mipCount = stream.ReadByte();
        flags = stream.Read<Flags>();
    }
    bool IsSRGB() const { return HasAny(flags, Flags::SRGB); }

    int dataSize = 0;
    int width = 0;
    int height = 0;
    host::TextureFormat format{};
    int mipCount = 0;
    Flags flags{};
};

void SetUp(RTexture& texture, const Header& header, std::string_view assetName) {
    texture.SetName(assetName);
    texture.SetWrapMode(HasAny(header.flags, Flags::Repeat) ? host::TextureWrapMode::Repeat
                                                            : host::TextureWrapMode::Clamp);
    texture.SetFilterMode(HasAny(header.flags, Flags::Point) ? host::FilterMode::Point : host::FilterMode::Bilinear);
}

// A mip count of 0 asks for a mip chain just as 2 or more does; only 1 means a single level.
TextureCreationFlags GetCreationFlags(const Header& header) {
    const auto mips = header.mipCount != 1 ? TextureCreationFlags::MipChain : TextureCreationFlags::None;
    return host::IsCrunchedFormat(header.format) ? mips | TextureCreationFlags::Crunch : mips;
}

}  // namespace

Ref<RTexture> RGUITextures::CreateTexture(ByteSpan nativeData, int offset, std::string_view abName,
                                          std::string_view assetName, MemoryTag memoryTag) {
    // An offset past the end, or a negative one, which turns into a huge unsigned number, is cut
    // to the end. The record is then empty, fails the length test below and goes on as a 2D
    // texture.
    const ByteSpan record = nativeData.subspan(std::min(static_cast<std::size_t>(offset), nativeData.size()));
    const bool isCubemap =
        std::ssize(record) > kFlagsOffset && HasAny(static_cast<Flags>(record[kFlagsOffset]), Flags::Cubemap);
    if (isCubemap) return CreateCubemap(record, abName, assetName);
    return CreateTexture2D(record, abName, assetName, memoryTag);
}

Ref<RTexture2D> RGUITextures::CreateTexture2D(ByteSpan record, std::string_view abName, std::string_view assetName,
                                              MemoryTag memoryTag) {
    // These locals stand outside the try block so that the error message can show how far the work
    // got; what was not reached still has its zero value.
    Header header;
    host::GraphicsFormat graphicsFormat{};
    TextureCreationFlags creationFlags{};
    bool isSupported = false;
    Ref<RTexture2D> texture;
    try {
        MemStream stream(record);
        header.Read(stream);
        const ByteSpan texels = stream.ReadSpan(header.dataSize);
        graphicsFormat = host::GetGraphicsFormat(header.format, header.IsSRGB());
        isSupported = IsGraphicSupport(graphicsFormat);
        AssetKey assetKey(abName, assetName);
        const bool isUseGroup = RBatchTextureGroups::IsUseGroup(assetKey, header.format);

        // Only crunched data is made at its size at once; every other texture starts empty and is then given its
        // size, without counting memory, so that nothing is held for it before the upload.
        const bool isLinear = !header.IsSRGB();
        // An unsupported format keeps empty creation flags, so it takes the path that starts at
        // size 0, even if it is crunched.
        if (isSupported) creationFlags = GetCreationFlags(header);
        const bool isFullSize = HasAny(creationFlags, TextureCreationFlags::Crunch);
        // A count of 0 in the record stands for the full chain, but is passed on as 0 when the
        // device lacks the format.
        const int mipCount = header.mipCount == 0 && isSupported ? host::kFullMipChain : header.mipCount;
        texture = MakeRef<RTexture2D>(isFullSize ? header.width : 0, isFullSize ? header.height : 0, header.format,
                                      mipCount, isLinear, isUseGroup);
        if (!isFullSize) texture->Reinitialize(header.width, header.height, false);
        SetUp(*texture, header, assetName);
        texture->assetKey = std::move(assetKey);
        texture->LoadRawTextureDataAndApply(texels, false, true, memoryTag);
        ++succCount;
        return texture;
    } catch (const std::exception& error) {
        Log::Error("[RguiTexture] BigBug: {0},{1}, s:{2}/{3}/{4}, {5}/{6}/{7}, mip:{8}/{9}, sRGB:{10}, {11}\n\n {12}",
                   abName, assetName, header.dataSize, header.width, header.height, header.format, isSupported,
                   graphicsFormat, header.mipCount, header.mipCount > 1, header.IsSRGB(), creationFlags, error.what());
    }
    ++failCount;
    RObject::Destroy(texture);
    return nullptr;
}

// Faces are square, so the width alone gives their size and the height is only logged. Unlike a 2D
// texture, no format support is checked beforehand.
Ref<RTexture> RGUITextures::CreateCubemap(ByteSpan record, std::string_view abName, std::string_view assetName) {
    Header header;
    Ref<RCubemap> cubemap;
    try {
        MemStream stream(record);
        header.Read(stream);
        const ByteSpan faces = stream.ReadSpan(header.dataSize);
        cubemap = MakeRef<RCubemap>(header.width, header.format);
        SetUp(*cubemap, header, assetName);
        cubemap->LoadRawTextureDataAndApply(faces);
        ++succCount;
        return cubemap;
    } catch (const std::exception& error) {
        Log::Error("[RguiTexture] BigBug: {0},{1}, s:{2}/{3}/{4}, {5}, mip:{6}/{7}, sRGB:{8},\n\n {9}", abName,
                   assetName, header.dataSize, header.width, header.height, header.format, header.mipCount,
                   header.mipCount > 1, header.IsSRGB(), error.what());
    }
    ++failCount;
    RObject::Destroy(cubemap);
    return nullptr;
}

bool RGUITextures::IsGraphicSupport(host::GraphicsFormat graphicsFormat) {
    static std::unordered_map<host::GraphicsFormat, bool> supportDic;
    // A first query inserts false and is then filled in from the device; later ones find the entry
    // and skip that call.
    const auto [entry, isNew] = supportDic.try_emplace(graphicsFormat);
    if (isNew) entry->second = host::IsFormatSupported(graphicsFormat);
    return entry->second;
}

}  // namespace skiff
