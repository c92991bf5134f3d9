/*
 * Finds the compressed copy of a ".txt" file and later turns its bytes back into the plain ones.
 * The table comes from a binary stream, and `TryChangeCdnBrManifestForLang` can replace single
 * entries. A caller gets the copy's URL and size from `TryGetCdnBrUrl`, and after the download
 * passes the URL first asked for, not the ".br" one, to `DecompressNativeData`, which finds the
 * entry again and checks the sizes against it.
 */
#include "loading/download/cdn_br.h"

#include "core/streams/memory_stream_utility.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/cache/load_cache.h"
#include "loading/download/update_url.h"
#include "loading/native_data/native_data.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

// Four ints: the id of the name, then the fields of `CdnBrItem` in their order.
constexpr int kRecordSize = 16;

struct CdnBrItem {
    int md5StrId = 0;
    int compressSize = 0;
    int deCompressSize = 0;
};

struct State {
    /// By path below the update URL, without digest and extension.
    StringMap<CdnBrItem> cdnBrDic;
    bool useCdnBrFile = false;
} state;

struct Match {
    /// The URL up to the "_" before its digest.
    std::string_view stem;
    // Points into `cdnBrDic`, so a match must not be kept across a new read of the table.
    const CdnBrItem* item;
};

std::optional<Match> FindVariant(std::string_view url) {
    // Every bundle asked for is looked up here; a game whose CDN has no compressed copies does not take its URL apart.
    if (state.cdnBrDic.empty() || !url.ends_with(".txt")) return std::nullopt;
    // A negative index counts as 0, so the text is then used from its start. In
    // "ui/main_bg_1f2e.txt" the last "_" is at 10, which makes the key "ui/main_bg".
    const std::size_t start = std::max(WebGLUpdateUrl::GetRelativePathIndex(url), 0);
    const std::size_t digest = url.rfind('_');
    if (digest == std::string_view::npos || start >= digest) return std::nullopt;
    const auto found = state.cdnBrDic.find(url.substr(start, digest - start));
    if (found == state.cdnBrDic.end()) return std::nullopt;
    return Match{url.substr(0, digest), &found->second};
}

}  // namespace

void WebGLCdnBr::ReadDataInBuffer(MemStream& stream, int offset, int) {
    state.cdnBrDic.clear();
    stream.position = offset;
    for (int left = stream.ReadCount(kRecordSize); left > 0; --left) {
        const std::string_view name = StringPool::GetString(stream.ReadInt(), true);
        state.cdnBrDic.emplace(name, CdnBrItem{stream.ReadInt(), stream.ReadInt(), stream.ReadInt()});
    }
}

void WebGLCdnBr::TryChangeCdnBrManifestForLang(std::string_view abName, int md5StrId, int byteSize,
                                               int deCompressSize) {
    // Only replaces: a bundle without a compressed copy gets no entry. The name must have the form
    // of the table's keys.
    if (const auto found = state.cdnBrDic.find(abName); found != state.cdnBrDic.end())
        found->second = {md5StrId, byteSize, deCompressSize};
}

bool WebGLCdnBr::IsUseCdnBr() {
    return WebGLLoadCache::IsUseCache() || state.useCdnBrFile;
}
void WebGLCdnBr::SetIsUseCdnBr(bool useCdnBr) {
    state.useCdnBrFile = useCdnBr;
}

std::optional<WebGLCdnBr::Variant> WebGLCdnBr::TryGetCdnBrUrl(std::string_view url) {
    const std::optional<Match> match = IsUseCdnBr() ? FindVariant(url) : std::nullopt;
    if (!match) return std::nullopt;
    return Variant{Format("{0}_{1}.br", match->stem, StringPool::GetString(match->item->md5StrId, true)),
                   match->item->compressSize};
}

bool WebGLCdnBr::DecompressNativeData(std::string_view url, WebGLNativeData& nativeData) {
    // Does not ask `IsUseCdnBr`, so a copy fetched while it was on can still be unpacked after it
    // is turned off.
    const std::optional<Match> match = FindVariant(url);
    if (!match) {
        Log::Error("[WebGLCdnBr] TryDecompressNativeData, BigBug，找不到对应的压缩信息!!!,  {0}", url);
        return false;
    }
    const CdnBrItem& item = *match->item;
    if (nativeData.GetByteSize() != item.compressSize) {
        Log::Error("[WebGLCdnBr] TryDecompressNativeData, BigBug，大小不是解压前的大小!!!,  {0}, {1}, {2}", url,
                   nativeData.GetByteSize(), item.compressSize);
        return false;
    }
    // The plain size comes from the table, so its range is checked before that much is allocated.
    // A size out of range ends in the same error as a failed decompression.
    if (item.deCompressSize > 0 && item.deCompressSize < MemoryStreamUtility::kDecompressSizeLimit) {
        NativeArray<uint8_t> plain = AllocateBytes(item.deCompressSize, NativeMems::MemTag::NativeData);
        if (MemoryStreamUtility::DecompressExactly(nativeData.GetNativeArray(), plain)) {
            nativeData.SetNativeArrary(std::move(plain), item.deCompressSize);
            return true;
        }
    }
    Log::Error("[WebGLCdnBr] TryDecompressNativeData, 解压失败，文件已损坏: {0}", url);
    return false;
}

}  // namespace skiff
