/*
 * Maps asset ids to bundle and asset names: `ReadDataInBuffer` fills the table from one block of a
 * binary stream, and `GuidToPath` answers from it. The table holds string-pool ids, which become
 * text only when a lookup succeeds. Two caches that limit repeated errors and manifest queries
 * share one state with the table, so a new read drops them too.
 */
#include "loading/database.h"

#include <unordered_map>
#include <unordered_set>

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/download/update_url.h"
#include "loading/manifest.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

constexpr int kRecordSize = 12;

struct AssetItem {
    int bundleNameId = 0;
    int assetNameId = 0;
};

struct State {
    std::unordered_map<int, AssetItem> assetDic;
    std::unordered_set<int> errorGuidCache;
    std::unordered_map<int, bool> abNameExistsDic;
} state;

}  // namespace

void WebGLDatabase::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    // With an unchanged version, the table from the last read stays in use.
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    state = {};
    // The block starts with one int that is no record: 124 bytes are 4 + 10 * 12, and 124 / 12
    // still reserves 10.
    state.assetDic.reserve(size / kRecordSize);

    stream.position = offset;
    stream.ReadInt();
    while (stream.position < offset + size) {
        const int guidStrId = stream.ReadInt();
        // The braces fix the reading order, bundle id before asset id. Of a repeated guid the
        // first record stays.
        state.assetDic.try_emplace(guidStrId, AssetItem{stream.ReadInt(), stream.ReadInt()});
    }
}

std::optional<WebGLDatabase::AssetPath> WebGLDatabase::GuidToPath(int guidStrId, bool isCheckExistInManifest) {
    const auto found = state.assetDic.find(guidStrId);
    if (found == state.assetDic.end()) {
        if (guidStrId >= 1 && state.errorGuidCache.insert(guidStrId).second)
            Log::Error("[WebGLAssetDatabase] GuidToPath 失败，database找不到对应的guid, {0}, {1}", guidStrId,
                       StringPool::GetString(guidStrId, false));
        return std::nullopt;
    }

    const AssetItem& item = found->second;
    const AssetPath path{StringPool::GetString(item.bundleNameId, true), StringPool::GetString(item.assetNameId, true)};
    if (!isCheckExistInManifest) return path;

    // The manifest is asked once per bundle, so ten assets of a missing bundle log one error,
    // under the first guid asked for.
    const auto [exists, isFirstAsking] = state.abNameExistsDic.try_emplace(item.bundleNameId);
    if (isFirstAsking) {
        exists->second = WebGLAssetBundleManifest::IsExists(path.abName);
        if (!exists->second)
            Log::Error(
                "[WebGLAssetDatabase] GuidToPath 失败，database里的guid对应的ab在manifeset不存在（可能ab未打包成功）， "
                "将导致下载失败! ! {0}, {1}, {2}",
                guidStrId, path.abName, path.assetName);
    }
    return exists->second ? std::optional(path) : std::nullopt;
}

}  // namespace skiff
