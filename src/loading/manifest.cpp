/*
 * Answers, by bundle name, which file to fetch, how large it is and how many assets it has. Three
 * tables stand behind this: the bundles read from the manifest section, the native-data bundles
 * and the routes from a bundle to the compressed container that carries it. Reading a new manifest
 * clears all three, so `AddNativeData` and `AddLzma` must come after it. A language package later
 * overwrites md5 and size in place.
 */
#include "loading/manifest.h"

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/text.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/update_url.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"

namespace skiff {
namespace {

// Four ints for name, md5, size and asset count, and one for the number of dependencies: 5 * 4
// bytes.
constexpr int kLeastEntrySize = 20;
/// Larger bundles do not size the shared buffer: they are too rare in containers to keep room for.
constexpr int kSharedBufferLimit = 3 * 1024 * 1024;

struct BundleItem {
    int md5StrId = 0;
    int size = 0;
    int16_t assetCount = 0;
};

struct State {
    StringMap<BundleItem> abMd5Dic;
    /// The names of `abMd5Dic` in the order of the table, pointing at its keys, which stay where they are.
    std::vector<const std::string*> abNameOrder;
    StringMap<BundleItem> nativeDataDic;
    /// Member name to container name.
    StringMap<std::string> abLzmaDic;
} state;

// The pointer allows changes in place and lasts until the table is cleared.
BundleItem* Find(StringMap<BundleItem>& table, std::string_view abName) {
    const auto found = table.find(abName);
    return found == table.end() ? nullptr : &found->second;
}

/// The native-data record goes first; `isNative` tells which table answered.
const BundleItem* FindEither(std::string_view abName, bool* isNative = nullptr) {
    // A name in both tables is answered by its native record. `isNative` is also written, as
    // false, when neither has it.
    const BundleItem* native = Find(state.nativeDataDic, abName);
    if (isNative) *isNative = native != nullptr;
    return native ? native : Find(state.abMd5Dic, abName);
}

// Null means the name is not listed, and it is not added. The asset count stays as it was.
void Change(BundleItem* item, int md5StrId, int byteSize) {
    if (!item) return;
    item->md5StrId = md5StrId;
    item->size = byteSize;
}

void SkipDependencies(MemStream& stream) {
    // Each dependency is a length and that many bytes, so the list can only be passed one by one.
    // An empty name still takes the two bytes of its length, the least size given here.
    for (int left = stream.ReadCount(sizeof(int16_t)); left > 0; --left) stream.ReadSpan(stream.ReadShort());
}

}  // namespace

void WebGLAssetBundleManifest::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    // With an unchanged version the tables stay as they are, including what was added and changed
    // since the last read.
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    state = {};
    // An upper bound, as real entries are longer: a section of 2000 bytes makes room for 100.
    state.abMd5Dic.reserve(size / kLeastEntrySize);

    int largest = 0;
    // The count that stands first is not to be relied on: entries run to the section's end.
    stream.position = offset;
    // Read only to move past it.
    stream.ReadInt();
    while (stream.position < offset + size) {
        const std::string_view name = StringPool::GetString(stream.ReadInt(), true);
        // The braces keep the reads in the order of the fields.
        const BundleItem item{stream.ReadInt(), stream.ReadInt(), static_cast<int16_t>(stream.ReadInt())};
        // Must run for a repeated name too, or the next entry would be read from the middle of
        // this one.
        SkipDependencies(stream);
        // The first record of a name wins, and each name enters the order once.
        if (const auto [entry, isNew] = state.abMd5Dic.emplace(name, item); isNew) {
            state.abNameOrder.push_back(&entry->first);
            // Of sizes 1 MB, 2 MB and 5 MB, the result is 2 MB.
            if (item.size < kSharedBufferLimit) largest = std::max(largest, item.size);
        } else if (SystemInfos::GetIsDebugMode()) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[WebGLAssetBundleManifest]重复的AssetBundle名字,请检查打包日志 : {0}, {1}",
                                       name, item.md5StrId));
        }
    }
    WebGLSharedBuffers::SetBufferSize(WebGLSharedBuffers::BufferSizeType::AssetBundle, largest);
}

void WebGLAssetBundleManifest::AddLzma(const LzmaItem& lzmaItem) {
    // A member already routed to a container keeps that route.
    for (const std::string& member : lzmaItem.abNameList) state.abLzmaDic.try_emplace(member, lzmaItem.lzmaName);
}

void WebGLAssetBundleManifest::RemoveLzma(const LzmaItem& lzmaItem) {
    // Without a route, `TryGetInfo` goes back to the bundle's own record.
    for (const std::string& member : lzmaItem.abNameList) state.abLzmaDic.erase(member);
}

void WebGLAssetBundleManifest::AddNativeData(std::string_view abName, int md5StrId, int size, int assetCount) {
    // A name added twice keeps its first record.
    state.nativeDataDic.emplace(abName, BundleItem{md5StrId, size, static_cast<int16_t>(assetCount)});
}

void WebGLAssetBundleManifest::TryChangeABManifestForLang(std::string_view abName, int md5StrId, int byteSize) {
    Change(Find(state.abMd5Dic, abName), md5StrId, byteSize);
}

void WebGLAssetBundleManifest::TryChangeNativeDataManifestForLang(std::string_view abName, int md5StrId, int byteSize) {
    Change(Find(state.nativeDataDic, abName), md5StrId, byteSize);
}

bool WebGLAssetBundleManifest::IsExists(std::string_view abName) {
    return FindEither(abName) || state.abLzmaDic.contains(abName) || RGUIDatas::IsExistsAb(abName);
}

// In the order of the manifest. The views point at the table's keys, so they end with the next
// read of a changed manifest.
std::vector<std::string_view> WebGLAssetBundleManifest::GetABNameList() {
    std::vector<std::string_view> names;
    names.reserve(state.abNameOrder.size());
    for (const std::string* name : state.abNameOrder) names.push_back(*name);
    return names;
}

bool WebGLAssetBundleManifest::IsNativeData(std::string_view abName) {
    return state.nativeDataDic.contains(abName);
}

int WebGLAssetBundleManifest::GetABAssetCount(std::string_view abName) {
    const BundleItem* item = FindEither(abName);
    return item ? item->assetCount : 0;
}

// The bundle's own size even when a container carries it; 0 for an unknown name.
int WebGLAssetBundleManifest::TryGetABSize(std::string_view abName) {
    const BundleItem* item = FindEither(abName);
    return item ? item->size : 0;
}

std::optional<WebGLAssetBundleManifest::Info> WebGLAssetBundleManifest::TryGetInfo(std::string_view abName) {
    // The container goes first because it is the file to download. For a 40 KB bundle in a 900 KB
    // container this gives the container's md5 and 900 KB, while `TryGetABSize` still gives 40 KB.
    if (const auto route = state.abLzmaDic.find(abName); route != state.abLzmaDic.end()) {
        const LzmaItem* container = WebGLLzmaBundles::Find(route->second);
        // If the container is unknown or not valid, the bundle is looked up as a file of its own.
        if (container && container->valid) return Info{container->md5, container->size, container->lzmaName, false};
    }
    bool isNative = false;
    const BundleItem* item = FindEither(abName, &isNative);
    if (!item) return std::nullopt;
    return Info{StringPool::GetString(item->md5StrId, true), item->size, "", isNative};
}

}  // namespace skiff
