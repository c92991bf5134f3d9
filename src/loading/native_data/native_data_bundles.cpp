/*
 * Reads the table of native-data bundles from a binary stream and then answers where an asset's
 * record begins. The headers of all bundles lie in one flat vector, in which a bundle keeps only
 * its range. Names are resolved through the string pool, so the pool must be read before this
 * table. A bundle of several assets also gets a map from name to offset, while the table is read
 * or at the first lookup, and from then on lookups and language changes use that map instead of
 * the headers.
 */
#include "loading/native_data/native_data_bundles.h"

#include <unordered_set>

#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/update_url.h"
#include "loading/manifest.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

// The bytes read for a bundle ahead of its asset headers: kind, name id, md5 id and size at 4
// each, then a 2-byte asset count, so 4 * 4 + 2 = 18. It must change together with the reads in
// `ReadDataInBuffer`.
constexpr int kBundleHeadSize = 18;

// Copied from the stream as a whole, so the order and size of its fields are the layout of the
// data.
struct AssetHeader {
    int assetNameStrId;
    int offset;
};

struct BundleInfoItem {
    NativeDataBundles::AssetType assetType{};
    // Index into `state.assetHeaders`. Two bundles of 3 and 2 assets start at 0 and 3.
    int firstAsset = 0;
    int assetCount = 0;
    /// Built on first use, and never for a bundle of one asset, which most are.
    std::unique_ptr<StringMap<int>> offsets = nullptr;
};

struct State {
    StringMap<BundleInfoItem> bundeInfoDic;
    /// The assets of all bundles, one bundle after another.
    std::vector<AssetHeader> assetHeaders;
} state;

/// Apart from the directory, which each read of a new asset version replaces whole.
bool isInitialized = false;

// The span points into the shared vector, so it is good only until further headers are appended.
std::span<AssetHeader> AssetsOf(const BundleInfoItem& bundle) {
    return std::span(state.assetHeaders).subspan(bundle.firstAsset, bundle.assetCount);
}

std::string_view NameOf(const AssetHeader& asset) {
    return StringPool::GetString(asset.assetNameStrId, true);
}

BundleInfoItem* FindBundle(std::string_view abName) {
    const auto found = state.bundeInfoDic.find(abName);
    return found == state.bundeInfoDic.end() ? nullptr : &found->second;
}

// `emplace` keeps the first of equal names: with a at 10, b at 20 and a again at 30, a is found at
// 10.
StringMap<int>& OffsetsOf(BundleInfoItem& bundle) {
    if (!bundle.offsets) {
        bundle.offsets = std::make_unique<StringMap<int>>(bundle.assetCount);
        for (const AssetHeader& asset : AssetsOf(bundle)) bundle.offsets->emplace(NameOf(asset), asset.offset);
    }
    return *bundle.offsets;
}

/// Tells of each name at each of its repetitions, in the bundle's order.
void ReportRepeatedNames(std::string_view abName, std::span<const AssetHeader> assets, std::unordered_set<int>& seen) {
    seen.clear();
    for (const AssetHeader& asset : assets)
        if (!seen.insert(asset.assetNameStrId).second)
            Log::Error(
                "[NativeDataBundles]ReadDataInBuffer, 相同名字的资源在一个ab包里，将导致加载错误，请处理：{0}, {1}",
                abName, NameOf(asset));
}

}  // namespace

void NativeDataBundles::Initialize() {
    isInitialized = true;
}
void NativeDataBundles::OnGameStop() {
    isInitialized = false;
}
bool NativeDataBundles::IsInitialized() {
    return isInitialized;
}

void NativeDataBundles::ReadDataInBuffer(MemStream& stream, int offset, int) {
    // With an unchanged asset version the directory in memory stays as it is, including offsets
    // changed for a language.
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    state = {};
    stream.position = offset;
    const int count = stream.ReadCount(kBundleHeadSize);
    state.bundeInfoDic.reserve(count);
    const bool hasMemoryToSpare = WebGLMemory::memoryCapacity == MemoryCapacity::Big && !SystemInfos::s_isInsideNetWork;

    std::unordered_set<int> scratch;
    for (int i = 0; i < count; ++i) {
        const auto assetType = stream.Read<AssetType>();
        const std::string_view abName = StringPool::GetString(stream.ReadInt(), true);
        const int md5StrId = stream.ReadInt();
        const int size = stream.ReadInt();
        const int assetCount = stream.CheckCount(stream.ReadShort(), sizeof(AssetHeader));

        // The vector's size is taken before this bundle's headers are appended, which makes it the
        // index of the first of them.
        BundleInfoItem bundle{assetType, static_cast<int>(state.assetHeaders.size()), assetCount};
        for (int asset = 0; asset < assetCount; ++asset) state.assetHeaders.push_back(stream.Read<AssetHeader>());
        if (assetCount > 1) {
            ReportRepeatedNames(abName, AssetsOf(bundle), scratch);
            if (hasMemoryToSpare) OffsetsOf(bundle);
        }
        WebGLAssetBundleManifest::AddNativeData(abName, md5StrId, size, assetCount);
        state.bundeInfoDic.emplace(abName, std::move(bundle));
    }
}

bool NativeDataBundles::TryGetAssetBufferOffset(std::string_view abName, std::string_view assetName, Record& record) {
    record = {};
    BundleInfoItem* bundle = FindBundle(abName);
    if (!bundle) return false;
    record.assetType = bundle->assetType;
    // The only name is compared directly, so such a bundle never needs a map.
    if (bundle->assetCount == 1) {
        const AssetHeader& only = AssetsOf(*bundle).front();
        if (NameOf(only) != assetName) return false;
        record.offset = only.offset;
        return true;
    }
    const StringMap<int>& offsets = OffsetsOf(*bundle);
    const auto found = offsets.find(assetName);
    if (found == offsets.end()) return false;
    record.offset = found->second;
    return true;
}

void NativeDataBundles::GetAllAssetsName(std::string_view abName, std::vector<std::string>& names) {
    if (const BundleInfoItem* bundle = FindBundle(abName))
        for (const AssetHeader& asset : AssetsOf(*bundle)) names.emplace_back(NameOf(asset));
}

void NativeDataBundles::TryChangeAssetBufferOffsetForLang(std::string_view abName, std::string_view assetName,
                                                          int offset) {
    BundleInfoItem* bundle = FindBundle(abName);
    if (!bundle) return;
    // The new offset has to go where `TryGetAssetBufferOffset` looks: the header for a single
    // asset, the map otherwise. `OffsetsOf` builds the map first if there is none yet, so the
    // change is not overwritten by a later build.
    if (bundle->assetCount == 1)
        AssetsOf(*bundle).front().offset = offset;
    else
        OffsetsOf(*bundle)[std::string(assetName)] = offset;
}

}  // namespace skiff
