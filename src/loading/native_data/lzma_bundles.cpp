/*
 * Opens containers of small bundles and moves their members into the bundle cache, either at once
 * or spread over frames. Opening checks the header, unpacks the payload and slices it by its
 * member table before any member is loaded, so a damaged container loads nothing. Both ways then
 * step through the members with the same routine and finish in the same completion step, which
 * marks the container as read. A table of known containers, filled from the init config, supplies
 * digests, sizes and member names, and tells the bundle manifest which members to route to a
 * container.
 */
#include "loading/native_data/lzma_bundles.h"

#include <algorithm>
#include <deque>

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/bundle/asset_bundle.h"
#include "host/loop/time.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "loading/download/update_url.h"
#include "loading/host_load.h"
#include "loading/login_log.h"
#include "loading/manifest.h"
#include "loading/native_data/container.h"

namespace skiff {
namespace {

// Containers with this prefix are listed but not routed to when the config is read. Their members
// get a route once SetOverrideLzmaName puts them in another's place.
constexpr std::string_view kReservePrefix = "lzmas/reserve_";
constexpr std::string_view kUILodPrefix = "lzmas/uis_";
// Bytes to skip before the member table in a container that is not compressed.
constexpr int kHeaderSize = 12;
constexpr int kAsyncLoadsPerFrame = 3;
constexpr float kMemberHoldSeconds = 300;
/// Two empty names' lengths, the size and the member count.
constexpr int kLeastEntrySize = 2 + 2 + 4 + 4;

// The bytes are a view into the payload that LoadABItem::nativeData owns, so that payload must
// stay until the last member is loaded.
struct Member {
    std::string name;
    ByteSpan bytes;
};

/// A container whose table has been checked, and whose members are being loaded.
struct LoadABItem {
    bool IsDone() const { return nextMember == members.size(); }

    std::string lzmaName;
    std::string md5;
    WebGLNativeData nativeData;
    std::vector<Member> members;
    std::size_t nextMember = 0;
    bool isWorthHostCaching = false;
    int downloadedSize = 0;
    float startTime = 0;
    std::function<void()> callback;
};

// A stop clears the overrides and the queue but keeps lzmaDic, which is emptied when a new config
// is read.
struct State {
    StringMap<LzmaItem> lzmaDic;
    StringMap<std::string> overrideLzmaNameDic;
    std::deque<LoadABItem> loadABQueue;
    bool isInitialized = false;
} state;

LzmaItem* FindItem(std::string_view lzmaName) {
    const auto found = state.lzmaDic.find(lzmaName);
    return found == state.lzmaDic.end() ? nullptr : &found->second;
}

const LzmaItem& ReadItem(MemStream& stream) {
    LzmaItem item;
    item.lzmaName = stream.ReadShortString();
    item.md5 = stream.ReadShortString();
    item.size = stream.ReadInt();
    // An entry without a size starts out as not valid, so IsValid refuses it from the beginning.
    item.valid = item.size > 0;
    item.abNameList.resize(stream.ReadCount(sizeof(int16_t)));
    for (std::string& member : item.abNameList) member = stream.ReadShortString();
    // The key is copied out first, since the item that holds it is moved in the same call. If the
    // name is listed already, the earlier entry stays and is the one returned.
    const std::string name = item.lzmaName;
    return state.lzmaDic.try_emplace(name, std::move(item)).first->second;
}

// The payload is the table's length, the table, then the data, and member offsets count from the
// start of the data. With a table of 20 bytes, the table fills bytes 4 to 23 and the data begins
// at 24, so a member with offset 10 and size 5 is at bytes 34 to 38.
std::vector<Member> ReadMemberTable(ByteSpan payload) {
    MemStream stream(payload);
    MemStream table(stream.ReadSpan(stream.ReadInt()));
    const MemStream data(stream.ReadSpan(stream.GetRemaining()));
    std::vector<Member> members;
    while (table.GetRemaining() > 0) {
        std::string name = table.ReadShortString();
        const int offset = table.ReadInt();
        members.push_back({std::move(name), data.Slice(offset, table.ReadInt())});
    }
    return members;
}

bool Unpack(LoadABItem& item, std::string_view filePath) {
    const ByteSpan file = item.nativeData.GetNativeArray();
    const ContainerHeader header = ReadContainerHeader(file);
    if (!header.isValid) {
        Log::Error("[WebGLLzmaBundles] ReadLzmaAndLoadAB Fail, 大小不一致， {0}, {1}", file.size(), header.totalSize);
        return false;
    }
    item.downloadedSize = header.totalSize;
    if (header.isCompressed) {
        auto unpacked = UnpackContainer(file, header, item.lzmaName, item.md5, filePath, NativeMems::MemTag::Lzma);
        if (!unpacked) return false;
        // This frees the compressed bytes that `file` views, so `file` must not be used from here
        // on. The table is therefore read from item.nativeData again.
        item.nativeData = std::move(unpacked->payload);
        item.isWorthHostCaching = !unpacked->isFromHostCache;
    }
    try {
        // A decoded payload starts right at the member table, while an uncompressed file still has
        // its header in front.
        item.members = ReadMemberTable(item.nativeData.GetNativeArray().subspan(header.isCompressed ? 0 : kHeaderSize));
        return true;
    } catch (const ReadError& error) {
        Log::Error("[WebGLLzmaBundles] ReadLzmaAndLoadAB Fail, 数据已损坏, {0}, {1}", item.lzmaName, error.what());
        return false;
    }
}

std::optional<LoadABItem> Open(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                               std::string_view filePath) {
    LoadABItem item;
    item.lzmaName = lzmaName;
    item.md5 = md5;
    item.nativeData = std::move(nativeData);
    item.startTime = host::Time::GetRealtimeSinceStartup();
    if (Unpack(item, filePath)) return item;
    DeleteCachedContainer(lzmaName, md5);
    return std::nullopt;
}

Ref<host::AssetBundle> LoadHostBundle(std::string_view lzmaName, ByteSpan bytes) {
    using Buffers = WebGLSharedBuffers;
    constexpr auto kSizeType = Buffers::BufferSizeType::AssetBundle;
    const int length = static_cast<int>(bytes.size());
    if (length >= Buffers::GetBufferSize(kSizeType)) {
        Log::Error("[WebGLLzmaBundles] 解压后的的AB文件过大，检查是否有问题！{0}， {1},  {2}，执行扩容", lzmaName,
                   length, Buffers::GetBufferSize(kSizeType));
        Buffers::SetBufferSize(kSizeType, length);
    }
    const auto buffer = Buffers::Allocate(kSizeType, "LoadABInLzma");
    std::copy(bytes.begin(), bytes.end(), buffer->GetBytes().begin());
    // The shared buffer can be longer than the member, so the host is given just the part that was
    // filled.
    Ref<host::AssetBundle> bundle = host::AssetBundle::LoadFromMemory(buffer->GetBytes().first(length));
    Buffers::Release(buffer, Buffers::DestroyType::DonotDestory);
    return bundle;
}

/// False if the cache had the member already.
bool LoadMember(std::string_view lzmaName, const Member& member) {
    // This comes before the check for a cached bundle, so that the check sees the cache as the
    // unload left it.
    if (member.name == WebGLBundleCache::GetShaderAbName() && WebGLUpdateUrl::IsAssetVersionChange())
        WebGLBundleCache::TryUnloadLastShaderAB();
    if (WebGLBundleCache::IsExistsBundle(member.name)) return false;

    // Native data gets a copy of its own because Complete disposes the container's payload. A host
    // bundle is loaded through the shared buffer instead.
    const Ref<RGUIAssetBundle> bundle = WebGLAssetBundleManifest::IsNativeData(member.name)
                                            ? RGUIAssetBundle::Wrap(member.name, WebGLNativeData::Copy(member.bytes))
                                            : RGUIAssetBundle::Wrap(LoadHostBundle(lzmaName, member.bytes));
    if (!bundle) {
        Log::Error("[WebGLLzmaBundles] 无法加载AB: {0}, {1}", lzmaName, member.name);
        // A failed load still counts as an attempt, so it uses up a turn and the container goes on
        // with its next member.
        return true;
    }
    WebGLBundleCache::CacheAssetBundle(member.name, bundle, static_cast<int>(member.bytes.size()));
    // Level-of-detail textures are taken at once; anything else may be asked for much later.
    if (!lzmaName.starts_with(kUILodPrefix))
        WebGLBundleCache::ChangeAssetBundleAutoReleaseTime(member.name, kMemberHoldSeconds);
    return true;
}

// Members that are cached already cost no turn. With five members of which the first two are
// cached, one call skips those, tries the third and leaves nextMember at 3.
void LoadNextMember(LoadABItem& item) {
    while (!item.IsDone() && !LoadMember(item.lzmaName, item.members[item.nextMember++])) {
    }
}

void Complete(LoadABItem item) {
    // After a stop the item is simply dropped, which frees its payload and leaves the callback
    // uncalled.
    if (!state.isInitialized) return;
    WebGLLoginLog::LogStep(
        Format("[WebGLLzmaBundles] ReadLzmaAndLoadAB complete，{0},  解压大小：{1}m => {2}m, cost: {3}s", item.lzmaName,
               ToMiB(item.downloadedSize), ToMiB(item.nativeData.GetByteSize()),
               host::Time::GetRealtimeSinceStartup() - item.startTime));
    // Set when the payload was decoded here rather than taken from the host, so a copy is not
    // written back to where it came from. This has to happen before the payload is disposed.
    if (item.isWorthHostCaching)
        WebGLLoadUtility::GetWebGlLoadInterface().WriteDecompressLzmaBytesInWxCache(item.lzmaName, item.md5,
                                                                                    item.nativeData.GetNativeArray());
    WebGLLzmaBundles::InvalidLzmaItem(item.lzmaName);
    item.nativeData.Dispose();
    // The callback runs last, when the members have been tried, the container is marked as read
    // and its payload is gone.
    if (item.callback) item.callback();
}

}  // namespace

void WebGLLzmaBundles::Initialize() {
    state.isInitialized = true;
}

void WebGLLzmaBundles::OnGameStop() {
    state.isInitialized = false;
    state.overrideLzmaNameDic.clear();
    state.loadABQueue.clear();
}

void WebGLLzmaBundles::Update() {
    // The turns are shared by the whole queue. If the first container has four uncached members,
    // one frame loads three, and the next loads the fourth, completes it and has two turns for the
    // container behind it. The state is tested again each turn because a callback may stop the
    // game.
    for (int load = 0; load < kAsyncLoadsPerFrame && state.isInitialized && !state.loadABQueue.empty(); ++load) {
        LoadNextMember(state.loadABQueue.front());
        if (!state.loadABQueue.front().IsDone()) continue;
        // The item leaves the queue before Complete runs, since its callback may add to the queue
        // or clear it.
        LoadABItem finished = std::move(state.loadABQueue.front());
        state.loadABQueue.pop_front();
        Complete(std::move(finished));
    }
}

void WebGLLzmaBundles::ReadLzmaInfoInBuffer(MemStream& stream, int offset, int size) {
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    // This also drops the entries of ReadUILodLzmaInfoInBuffer, so that section has to be read
    // after this one.
    state.lzmaDic.clear();
    stream.position = offset;
    // The table is sized for the count it gives, as far as the section can hold that many entries.
    const int count = stream.ReadInt();
    // With a section of 120 bytes and a count of 1000, room is made for 120 / 12 = 10 entries. The
    // count does not steer the loop below, which runs to the end of the section.
    state.lzmaDic.reserve(static_cast<std::size_t>(std::clamp(count, 0, std::max(size, 0) / kLeastEntrySize)));
    while (stream.position < offset + size) {
        const LzmaItem& item = ReadItem(stream);
        if (!item.lzmaName.starts_with(kReservePrefix)) WebGLAssetBundleManifest::AddLzma(item);
    }
}

void WebGLLzmaBundles::ReadUILodLzmaInfoInBuffer(MemStream& stream, int offset, int) {
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    stream.position = offset;
    // These containers become known by name, but their members are not routed to them in the
    // bundle manifest.
    for (int left = stream.ReadCount(); left > 0; --left) ReadItem(stream);
}

bool WebGLLzmaBundles::ReadLzmaAndLoadAB(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                                         std::string_view filePath) {
    std::optional<LoadABItem> item = Open(lzmaName, md5, std::move(nativeData), filePath);
    if (!item) return false;
    while (!item->IsDone()) LoadNextMember(*item);
    Complete(std::move(*item));
    return true;
}

bool WebGLLzmaBundles::AsyncReadLzmaAndLoadAB(std::string_view lzmaName, std::string_view md5,
                                              WebGLNativeData nativeData, std::string_view filePath,
                                              std::function<void()> readCompleteCallback) {
    std::optional<LoadABItem> item = Open(lzmaName, md5, std::move(nativeData), filePath);
    if (!item) return false;
    item->callback = std::move(readCompleteCallback);
    // While stopped, the opened item is dropped here. The result is still true, since the
    // container itself was sound, but the callback will not come.
    if (state.isInitialized) state.loadABQueue.push_back(std::move(*item));
    return true;
}

// The pointer leads into lzmaDic, so it must not be kept across the next reading of the config.
const LzmaItem* WebGLLzmaBundles::Find(std::string_view lzmaName) {
    return FindItem(lzmaName);
}

std::string WebGLLzmaBundles::GetLzmaMd5(std::string_view lzmaName) {
    // The init config cannot list its own digest, so the asset version stands in for it.
    if (lzmaName == initResLzma) return WebGLUpdateUrl::GetAssetVersion();
    const LzmaItem* item = Find(lzmaName);
    return item ? item->md5 : "";
}

int WebGLLzmaBundles::GetLzmaSize(std::string_view lzmaName) {
    const LzmaItem* item = Find(lzmaName);
    return item ? item->size : 0;
}

std::string WebGLLzmaBundles::GetFirstABName(std::string_view lzmaName) {
    const LzmaItem* item = Find(lzmaName);
    return item && !item->abNameList.empty() ? item->abNameList.front() : "";
}

const std::vector<std::string>* WebGLLzmaBundles::GetAllABName(std::string_view lzmaName) {
    const LzmaItem* item = Find(lzmaName);
    return item ? &item->abNameList : nullptr;
}

bool WebGLLzmaBundles::IsValid(std::string_view lzmaName) {
    const LzmaItem* item = Find(lzmaName);
    return !lzmaName.empty() && item && item->valid;
}

void WebGLLzmaBundles::InvalidLzmaItem(std::string_view lzmaName) {
    if (LzmaItem* item = FindItem(lzmaName)) item->valid = false;
}

// The valid flag is left alone, so a container that has been read stays marked as read. Unknown
// names are ignored.
void WebGLLzmaBundles::TryChangeLzmaManifestForLang(std::string_view lzmaName, std::string_view md5, int byteSize) {
    if (LzmaItem* item = FindItem(lzmaName)) {
        item->md5 = md5;
        item->size = byteSize;
    }
}

void WebGLLzmaBundles::SetOverrideLzmaName(std::string_view oldLzmaName, std::string_view newLzmaName) {
    const LzmaItem* oldItem = Find(oldLzmaName);
    const LzmaItem* newItem = Find(newLzmaName);
    if (!oldItem || !newItem) {
        Log::Error(
            "[WebGLLzmaBundles] SetOverrideLzmaNameInLoader失败! lzma名字没有在WebGLLzmaBundleSetting中配置: {0}=>{1}",
            oldLzmaName, newLzmaName);
        return;
    }
    // The old routes must go first, because AddLzma leaves a member alone that is routed
    // elsewhere. A member that both containers hold would otherwise stay with the old one.
    WebGLAssetBundleManifest::RemoveLzma(*oldItem);
    WebGLAssetBundleManifest::AddLzma(*newItem);
    state.overrideLzmaNameDic.emplace(oldLzmaName, newLzmaName);
}

std::optional<std::string> WebGLLzmaBundles::TryGettOverrideLzmaName(std::string_view lzmaName) {
    const auto found = state.overrideLzmaNameDic.find(lzmaName);
    return found == state.overrideLzmaNameDic.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace skiff
