/*
 * Gathers textures that share a key into the slices of common texture arrays. `IsUseGroup` decides
 * whether a texture may take part, `GetOrCreateBatchTextureGroup` picks an array and a slice,
 * `UploadTextureDataInDefault` copies the pixels in, and `FreeTexture` gives the slice back and
 * destroys the array with its last texture. Keys, slice counts and slice indices may be fixed by
 * the data that `ReadDataInBuffer` takes in after `Initialize`; otherwise they are computed from
 * the texture. The public totals follow each array and slice, so whatever adds to them needs a
 * matching subtraction.
 */
#include "render/batch/texture_groups.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <unordered_set>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "host/base/text.h"
#include "host/gfx/graphics.h"
#include "loading/cache/memory_pressure.h"
#include "loading/database.h"
#include "loading/string_pool.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/objects/gl/uploads.h"

namespace skiff {
namespace {

using host::TextureFormat;
using GroupList = std::vector<std::unique_ptr<RBatchTextureGroup>>;

constexpr int kKilobyte = 1024;
constexpr int kMaxSlices = RBatchCore::maxTexture2DArraySliceCount;
/// With little memory, an array that could hold no more than this is not worth its empty slices.
constexpr int kFewSlices = 3;
/// While the forward renderer draws, few textures are grouped.
constexpr int kMaxSlicesWithoutBatchDraw = 8;
// The tables of keys, indices and slice counts hold two ints for each entry, 8 bytes.
constexpr int kPairSize = 2 * sizeof(int32_t);

struct State {
    bool isInitialize = false;
    // The memory that one array may take when the data fixes no slice count for its key.
    int groupMaxSizeKb = 0;
    // Tells groups of one key apart in the logs. It starts from 0 again after a stop.
    int groupIncId = 0;
    // A key has several groups once the earlier ones are full. Its list can also be empty, since
    // `FreeTexture` removes the group but not the key.
    OrderedMap<std::string, GroupList> groupListDic;
    /// Emptied groups, cleared, for the next key that needs one.
    GroupList textureGroupItemPool;

    // Slices for each key: first the number of assets assigned to it, then overwritten where the
    // data names a count.
    StringMap<int> fixedGroupSliceCountDic;
    AssetMap<std::string> assetGroupKeyDic;
    // The slice that an asset must occupy. An asset that is not listed takes whichever slice is
    // free.
    AssetMap<int> assetTextureIndexDic;
    std::unordered_set<AssetKey> unbatchTextureSet;
    std::unordered_set<AssetKey> forceBatchTextureSet;
};
State state;

template <class... Args>
void LogOnce(std::string_view text, const Args&... args) {
    WebGLLogs::LogError(WebGLLogType::Error_One, Format(text, args...));
}

// The int is consumed even when no path is found for it, so the stream stays in step.
std::optional<AssetKey> ReadAsset(MemStream& stream) {
    const auto path = WebGLDatabase::GuidToPath(stream.ReadInt());
    return path ? std::optional(AssetKey(path->abName, path->assetName)) : std::nullopt;
}

std::optional<AssetKey> ReadRequiredAsset(MemStream& stream) {
    std::optional<AssetKey> asset = ReadAsset(stream);
    if (!asset)
        Log::Error("[RBatchTextureGroups] ReadDataInBuffer, 找不到对应的资源，渲染可能将导致严重性能问题!!!：{0}, {1}",
                   "", "");
    return asset;
}

void ReadGroupKey(MemStream& stream) {
    const std::optional<AssetKey> asset = ReadRequiredAsset(stream);
    // Read before the asset is tested: returning earlier would leave the stream in the middle of a
    // pair, and all that follows would be misread.
    const std::string key(StringPool::GetString(stream.ReadInt()));
    if (!asset) return;
    // Only the first assignment of an asset counts, so three different assets under one key give
    // it 3 slices, however often one of them is repeated.
    if (state.assetGroupKeyDic.try_emplace(*asset, key).second) {
        ++state.fixedGroupSliceCountDic[key];
    } else {
        Log::Error("[RBatchTextureGroups] ReadDataInBuffer, 重复添加Asset!!!：{0}, {1}", asset->abName,
                   asset->assetName);
    }
}

void ReadTextureIndex(MemStream& stream) {
    const std::optional<AssetKey> asset = ReadRequiredAsset(stream);
    const int index = stream.ReadInt();
    if (!asset) return;
    if (!state.assetTextureIndexDic.try_emplace(*asset, index).second)
        return Log::Error("[RBatchTextureGroups] ReadDataInBuffer, 重复添加Index!!!：{0}, {1}", asset->abName,
                          asset->assetName);
    // Needs the keys to have been read already, which the order in `ReadDataInBuffer` ensures.
    const auto key = state.assetGroupKeyDic.find(*asset);
    if (key == state.assetGroupKeyDic.end())
        return Log::Error("[RBatchTextureGroups] ReadBatchGroupTextureIndexs, BigBug!!!，找不到对应的GroupName: {0}",
                          *asset);
    // Indices start from 0, so with 3 assets under the key the last fitting index is 2. The count
    // compared here is the number of assets, as the explicit counts are read later.
    if (const int count = state.fixedGroupSliceCountDic[key->second]; index >= count) {
        Log::Error("[RBatchTextureGroups] ReadBatchGroupTextureIndexs, BigBug!!!，超出限定的大小: {0}, {1}, {2}, {3}",
                   key->second, *asset, index, count);
    }
}

// Assets without a path are skipped silently here, unlike in the two tables above.
std::unordered_set<AssetKey> ReadAssetSet(MemStream& stream) {
    std::unordered_set<AssetKey> assets;
    for (int left = stream.ReadCount(sizeof(int32_t)); left > 0; --left) {
        if (const std::optional<AssetKey> asset = ReadAsset(stream)) assets.insert(*asset);
    }
    return assets;
}

bool AreArraysSampled() {
    return state.isInitialize && RBatchCore::batchBufferType != BatchBufferType::NoneBuffer;
}

// Needs the array alive, so `FreeTexture` calls it before the array is destroyed. A group has at
// least one slice by `CalcSliceCount`, within the device's limit.
int GetSliceSize(const RBatchTextureGroup& group) {
    return group.texture2DArray->GetGraphicMem() / group.sliceCount;
}

// The first texture decides the size, format, mipmaps and sampling of the whole array. Textures
// that the data assigns to one key must therefore be alike, as nothing compares them later.
std::unique_ptr<RBatchTextureGroup> CreateGroup(const RTexture2D& texture, const std::string& key) {
    std::unique_ptr<RBatchTextureGroup> group;
    if (state.textureGroupItemPool.empty()) {
        group = std::make_unique<RBatchTextureGroup>();
    } else {
        group = std::move(state.textureGroupItemPool.back());
        state.textureGroupItemPool.pop_back();
    }
    group->key = key;
    group->incId = state.groupIncId++;
    group->glTextureFormatDesc = RGLCore::GetGLTextureFormatDesc(texture.GetGraphicsFormat());
    group->sliceCount =
        std::min(RBatchTextureGroups::CalcSliceCount(texture, key), host::Graphics::GetCaps().maxTextureArraySlices);
    // Filled with 0, 1, 2 and so on, so a new array is handed out from its first slice.
    group->freeSlots.resize(group->sliceCount);
    std::iota(group->freeSlots.begin(), group->freeSlots.end(), 0);

    // Paired with the resume below under the same condition. A return put between the two would
    // leave the default upload stopped.
    if (group->glTextureFormatDesc) RGLUploads::StopDefaultUpload();
    const auto array = MakeRef<RTexture2DArray>(texture.GetWidth(), texture.GetHeight(), group->sliceCount,
                                                texture.GetFormat(), texture.GetMipmapCount(), !texture.IsDataSRGB());
    array->SetFilterMode(texture.GetFilterMode());
    array->SetWrapMode(texture.GetWrapMode());
    if (RBatchCore::isGraphicCopyInGPU || group->glTextureFormatDesc)
        array->Apply(false, !RGLCore::isUseDebugRGLTexture);
    if (group->glTextureFormatDesc) RGLUploads::ResumeDefaultUpload();
    group->texture2DArray = array;

    // `FreeTexture` takes the same two amounts off when the group empties.
    ++RBatchTextureGroups::totalBatchTextureCount;
    RBatchTextureGroups::totalBatchTextureMemSize += array->GetGraphicMem();
    return group;
}

}  // namespace

void RBatchTextureGroups::Initialize() {
    state.isInitialize = true;
    // One array may take 4096, 2048 or 1024 KB, by the memory capacity of the device.
    state.groupMaxSizeKb = WebGLMemory::memoryCapacity == MemoryCapacity::Big      ? 4 * kKilobyte
                           : WebGLMemory::memoryCapacity == MemoryCapacity::Normal ? 2 * kKilobyte
                                                                                   : kKilobyte;
}

void RBatchTextureGroups::OnGameStop() {
    // The state is emptied before anything is destroyed, so a call of `FreeTexture` during the
    // loop finds it uninitialized and returns, and the groups being walked do not change.
    const State ended = std::exchange(state, {});
    for (const auto& [key, groups] : ended.groupListDic) {
        for (const auto& group : groups) {
            // Counted references keep each texture alive until the loop is done with it, and the
            // loop walks this copy instead of the group's own list.
            const std::vector<Ref<RTexture2D>> textures(group->textures.begin(), group->textures.end());
            for (const Ref<RTexture2D>& texture : textures) RObject::Destroy(texture);
            RObject::Destroy(group->texture2DArray);
        }
    }
    // Set to zero by hand, because `FreeTexture` subtracts nothing once the state is
    // uninitialized.
    totalBatchTextureCount = totalBatchTextureMemSize = totalUsingMemSize = 0;
}

void RBatchTextureGroups::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    if (!state.isInitialize) return;
    // Each read replaces the tables of the one before. The two sets further down need no clearing,
    // as they are assigned whole.
    state.fixedGroupSliceCountDic.clear();
    state.assetGroupKeyDic.clear();
    state.assetTextureIndexDic.clear();

    stream.position = offset;
    for (int left = stream.ReadCount(kPairSize); left > 0; --left) ReadGroupKey(stream);
    for (int left = stream.ReadCount(kPairSize); left > 0; --left) ReadTextureIndex(stream);
    state.unbatchTextureSet = ReadAssetSet(stream);
    state.forceBatchTextureSet = ReadAssetSet(stream);
    for (int left = stream.ReadCount(kPairSize); left > 0; --left) {
        const std::string key(StringPool::GetString(stream.ReadInt()));
        // Overrides the number counted from the assets: a key with 3 assets and a count of 8 here
        // gets 8 slices.
        state.fixedGroupSliceCountDic[key] = stream.ReadInt();
    }
}

bool RBatchTextureGroups::IsUseGroup(const AssetKey& assetKey, TextureFormat format) {
    const bool holdsFloats = format == TextureFormat::RGBAHalf || format == TextureFormat::RGBAFloat;
    if (!AreArraysSampled() || assetKey.abName.starts_with("uis/") || holdsFloats) return false;
    // Tested before the forced set, so an asset that is in both stays out of the arrays.
    if (state.unbatchTextureSet.contains(assetKey)) return false;
    if (host::IsCrunchedFormat(format)) {
        LogOnce("[RBatchTextureGroups] UpdateTextureGroup, 纹理不支持Batch: {0}", assetKey);
        return false;
    }
    // Compares enum values, which relies on the ASTC formats lying next to each other in the enum,
    // and the HDR ones likewise.
    const bool isAstc = format >= TextureFormat::ASTC_4x4 && format <= TextureFormat::ASTC_12x12;
    const bool isHdrAstc = format >= TextureFormat::ASTC_HDR_4x4 && format <= TextureFormat::ASTC_HDR_12x12;
    if (isHdrAstc || (isAstc && SystemInfos::s_isUseDxt)) {
        LogOnce("[RBatchTextureGroups] UpdateTextureGroup, 当前平台不支持Astc格式, 无法进行Rbatch: {0}, {1}", assetKey,
                format);
        return false;
    }
    // Without batch drawing only the assets that the data assigns to a key or forces are grouped;
    // with it, every texture that has passed the tests above.
    return RBatchEngine::isUseRBatchDraw || state.assetGroupKeyDic.contains(assetKey) ||
           state.forceBatchTextureSet.contains(assetKey);
}

// An assigned key wins over the computed one, so assets can be kept together in an array of their
// own.
std::string RBatchTextureGroups::GetGroupKey(const RTexture2D& texture) {
    const auto assigned = state.assetGroupKeyDic.find(texture.assetKey);
    if (assigned != state.assetGroupKeyDic.end()) return assigned->second;
    return CalcGroupKey(texture.GetFormat(), texture.GetWidth(), texture.GetHeight(), texture.IsDataSRGB(),
                        texture.GetFilterMode(), texture.GetWrapMode(), texture.GetMipmapCount());
}

// Holds each value that the slices of an array have in common, so textures with equal keys fit
// into one array. The separators matter: without them 12 by 8 and 1 by 28 would both read 128.
std::string RBatchTextureGroups::CalcGroupKey(TextureFormat format, int width, int height, bool isDataSRGB,
                                              host::FilterMode filterMode, host::TextureWrapMode wrapMode,
                                              int mipmapCount) {
    return Format("{0}_{1}_{2}_{3}_{4}_{5}_{6}", ToUnderlying(format), width, height, isDataSRGB, filterMode, wrapMode,
                  mipmapCount);
}

// A texture counts as odd only when neither side is a power of two: 300 by 200 gets an array of
// one slice, while 512 by 200 goes on. That test comes before the fixed counts, so it holds for
// assigned keys too.
int RBatchTextureGroups::CalcSliceCount(const RTexture2D& texture, std::string_view key) {
    const int width = texture.GetWidth(), height = texture.GetHeight();
    // Odd sizes seldom come twice.
    if (!std::has_single_bit<unsigned>(width) && !std::has_single_bit<unsigned>(height)) return 1;

    const auto fixed = state.fixedGroupSliceCountDic.find(key);
    if (fixed != state.fixedGroupSliceCountDic.end() && fixed->second >= 1) {
        // A fixed count is used as it stands unless the device is a mobile one without DXT or
        // memory is counted for the app; then it is cut to `kMaxSlices`.
        const bool isLimited =
            (SystemInfos::GetIsMobileDevice() && !SystemInfos::s_isUseDxt) || WebGLMemory::isUseAppGraphicMem;
        return isLimited ? std::min(fixed->second, kMaxSlices) : fixed->second;
    }
    // Whole kilobytes, so a texture under 1 KB gives 0. The next line tests for that before it
    // divides.
    const int sliceKb = WebGLMemory::CalcTextureSize(texture.GetFormat(), width, height, 1) / kKilobyte;
    const int fitting = sliceKb > 0 ? state.groupMaxSizeKb / sliceKb : kMaxSlices;
    // A budget of 1024 KB holds three slices of 300 KB, which becomes a single slice at low
    // capacity, while four of 256 KB are kept. At other capacities only a texture larger than the
    // budget falls back to one.
    if (fitting <= (WebGLMemory::IsLowCapacity() ? kFewSlices : 0)) return 1;
    // A budget of 2048 KB holds 32 slices of 64 KB, but only 8 are made while batch drawing is
    // off.
    return std::min(fitting, RBatchEngine::isUseRBatchDraw ? kMaxSlices : kMaxSlicesWithoutBatchDraw);
}

// The group and the index are only returned, while `FreeTexture` looks for both on the texture, so
// the caller has to store them there. The group's address stays the same when the list of its key
// grows, since the list holds pointers.
RBatchTextureGroup* RBatchTextureGroups::GetOrCreateBatchTextureGroup(RTexture2D& texture, int& textureIndex) {
    textureIndex = 0;
    // Once the arrays are stopped nothing would give the slice back: the texture keeps its own pixels.
    if (!AreArraysSampled()) return nullptr;
    const std::string key = GetGroupKey(texture);
    GroupList& groups = state.groupListDic[key];
    const auto fixed = state.assetTextureIndexDic.find(texture.assetKey);
    const bool isFixed = fixed != state.assetTextureIndexDic.end();

    // An asset with a fixed slice takes the first group of its key even when that is full, as its
    // place there is given by the index. Others need a group with a free slice.
    const auto found =
        std::ranges::find_if(groups, [&](const auto& each) { return isFixed || !each->freeSlots.empty(); });
    RBatchTextureGroup& group = found != groups.end() ? **found : *groups.emplace_back(CreateGroup(texture, key));
    textureIndex = isFixed ? fixed->second : group.freeSlots.front();
    group.textures.push_back(&texture);
    // Finds nothing when the same asset is loaded twice into its fixed slice, and then the memory
    // is not counted a second time.
    if (std::erase(group.freeSlots, textureIndex) > 0) totalUsingMemSize += GetSliceSize(group);
    return &group;
}

void RBatchTextureGroups::UploadTextureDataInDefault(const RBatchTextureGroup& group, int textureIndex,
                                                     const RTexture2D& texture) {
    if (!RBatchCore::isGraphicCopyInGPU)
        return LogOnce("[RBatchTextureGroups] UploadTextureDataInDefault, BigBug!!！应使用UploadInGL方式: {0}",
                       group.key);
    // A fixed index comes from the data and can lie past a count that was cut down by
    // `CalcSliceCount` or by the device.
    if (!group.HasSlice(textureIndex)) {
        return LogOnce("[RBatchTextureGroups] UploadTextureDataInDefault, BigBug!!！超出范围: {0}, {1}, {2}", group.key,
                       group.sliceCount, textureIndex);
    }
    host::Texture& array = *group.texture2DArray->GetHostTexture();
    // Runs over the array's levels, so the texture needs at least as many. Computed keys include
    // the mipmap count for this.
    for (int mip = 0; mip < array.GetMipmapCount(); ++mip)
        host::Texture::Copy(*texture.GetHostTexture(), 0, mip, array, textureIndex, mip);
}

void RBatchTextureGroups::FreeTexture(const RTexture2D& texture) {
    RBatchTextureGroup* group = texture.textureGroup;
    if (!group || !state.isInitialize) return;
    const int index = texture.textureIndex;
    // Taking the texture out first also serves as the test for a second release, and leaves only
    // the other users for the count below.
    if (std::erase(group->textures, &texture) == 0)
        return Log::Error("[RBatchTextureGroups] BigBug!!! 重复释放 : {0}, {1}", group->key, index);
    // An asset with a fixed slice may have been loaded again before its old texture went.
    const bool isStillUsed = std::ranges::count(group->textures, index, &RTexture2D::textureIndex) > 0;
    if (group->HasSlice(index) && !isStillUsed) {
        // Goes to the end, so the slice is reused last: with 2 left free, giving back 0 makes 2,
        // 0, and the next texture gets 2.
        group->freeSlots.push_back(index);
        totalUsingMemSize -= GetSliceSize(*group);
    }
    if (!group->textures.empty()) return;

    GroupList& groups = state.groupListDic[group->key];
    const auto found = std::ranges::find(groups, group, &std::unique_ptr<RBatchTextureGroup>::get);
    if (found == groups.end()) {
        return Log::Error("[RBatchTextureGroups] FreeTexture, BigBug!!! 找不到对应的group: {0}, {1}", group->incId,
                          group->key);
    }
    --totalBatchTextureCount;
    totalBatchTextureMemSize -= group->texture2DArray->GetGraphicMem();
    // Moved out before the erase, which would otherwise delete the group while it is still needed.
    // The array is destroyed next, before the reset drops the reference to it.
    std::unique_ptr<RBatchTextureGroup> freed = std::move(*found);
    groups.erase(found);
    RObject::Destroy(freed->texture2DArray);
    *freed = {};
    state.textureGroupItemPool.push_back(std::move(freed));
}

// Slices in use are the total less the free ones: 8 with 5 free prints 3. Kilobytes are rounded
// down on each line but the sum is kept in bytes, so two keys of 1536 bytes print 1 each and 3 in
// total.
void RBatchTextureGroups::DebugInfo() {
    int64_t totalBytes = 0;
    for (const auto& [key, groups] : state.groupListDic) {
        if (groups.empty()) continue;
        int64_t slices = 0, freeSlices = 0, bytes = 0;
        for (const auto& group : groups) {
            slices += group->sliceCount;
            freeSlices += std::ssize(group->freeSlots);
            bytes += group->texture2DArray->GetGraphicMem();
        }
        Log::Error("[RBatchTextureGroups] key={0},  count={1}, totalSlot={2}, totalUsingSlot={3}, mem={4}kb", key,
                   groups.size(), slices, slices - freeSlices, bytes / kKilobyte);
        totalBytes += bytes;
    }
    Log::Error("[RBatchTextureGroups] 总显存：{0}kb", totalBytes / kKilobyte);
}

}  // namespace skiff
