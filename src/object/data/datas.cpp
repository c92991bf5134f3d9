/*
 * Keeps one table of UI data files in file-local state, where a file's id is its position. Lookups
 * go from bundle name to id to table entry to loaded file, and give null or -1 when a step fails.
 * A load request marks the entry as waiting and queues its id by priority; once a download slot is
 * free the bytes are fetched, parsed and stored in the entry. An epoch counter ties each download
 * to the table and run that started it, so late results are dropped. Downloads start only between
 * `Initialize` and `OnGameStop`.
 */
#include "object/data/datas.h"

#include "core/logs.h"
#include "host/base/log.h"
#include "loading/download/download_queue.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"
#include "object/depth_queues.h"
#include "object/object_engine.h"

namespace skiff {
namespace {

using LoadState = RGUIDatas::LoadState;

constexpr int kDownloadTries = 32;
constexpr int kDownloadTimeout = 30;
// The least that each takes in the index.
constexpr int kFileEntryBytes = 8;
// An int for the bundle's name and a short for its file's id: 4 + 2.
constexpr int kBundleEntryBytes = 6;

struct RGUIDataItem {
    bool IsResident() const {
        return rguiName == RGUIDatas::rguiBaseName || rguiName == RGUIDatas::rguiUIName ||
               rguiName == RGUIDatas::rguiXinshoName;
    }

    // Keeps `data` and `loadState` in step: a null file counts as a failed load, not as one that
    // was never asked for.
    void SetData(Ref<RGUIData> file) {
        data = std::move(file);
        loadState = data ? LoadState::LoadSucc : LoadState::LoadFail;
    }

    std::string rguiName;
    // Becomes part of the download's file name. `ReadResourceData` leaves it empty, and
    // `ReleaseRGUIData` keeps such a file.
    std::string md5;
    int bytesSize = 0;
    Ref<RGUIData> data;
    LoadState loadState = LoadState::None;
    std::string url;
};

struct State {
    bool isInitialized = false;
    /// Changes with the table and with each run, so that a late download can tell that it is no longer wanted.
    int epoch = 0;
    std::vector<RGUIDataItem> rguiDatas;
    // The ids are positions in `rguiDatas`, so a new index has to replace both together.
    StringMap<int> abNameRguiDataIdDic;
    std::array<ReusedQueue<int>, kLoadPriorityCount> waitLoadPriorityQueues;
} state;

// Takes the -1 of `FindId` as well, and gives null for it. The pointer goes stale when the table
// is replaced.
RGUIDataItem* FindItem(int id) {
    return id >= 0 && id < std::ssize(state.rguiDatas) ? &state.rguiDatas[id] : nullptr;
}

/// -1 for a bundle that no file holds.
int FindId(std::string_view abName) {
    const auto entry = state.abNameRguiDataIdDic.find(abName);
    return entry != state.abNameRguiDataIdDic.end() ? entry->second : -1;
}

/// Forgets the downloads that run. What waits in the queues stays there and is fetched when its turn comes.
void TryClearLastData() {
    // The callbacks of running downloads captured the old number, so they will skip
    // `OnDownloaded`.
    ++state.epoch;
    for (RGUIDataItem& item : state.rguiDatas) {
        if (item.loadState == LoadState::WaitLoad || item.loadState == LoadState::Loading)
            item.loadState = LoadState::None;
    }
}

// Indexes the table without a check: the caller has compared epochs, so the id still belongs to
// this table.
void OnDownloaded(int id, bool isSucc, const WebGLNativeData& bytes) {
    RGUIDataItem& item = state.rguiDatas[id];
    MemStream stream(bytes.GetNativeArray());
    item.SetData(isSucc ? RGUIData::ReadDataInBuffer(id, item.rguiName, stream) : nullptr);
    // Null covers both a failed download and bytes that did not parse.
    if (item.data) return;

    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[RGUIDatas] LoadRGUIDataInAbName 加载失败 {0}", item.url));
    // Otherwise every retry would read the same damaged copy.
    if (isSucc) WebGLLoadUtility::DelDiskCacheFile(WebGLUpdateUrl::GetRelativePath(item.url));
}

void StartDownload(int id, LoadPriority priority, LimitCountGroup group) {
    RGUIDataItem& item = state.rguiDatas[id];
    item.loadState = LoadState::Loading;
    // The epoch is captured by value, to be compared with the current one when the download ends.
    const auto complete = [id, group, epoch = state.epoch](bool isSucc, WebGLNativeData bytes) {
        if (!state.isInitialized) return;
        // Comes before the epoch test, so that an outdated download still gives its slot back and
        // only its result is dropped.
        WebGLLoadUtility::ReleaseSlot(group);
        if (epoch == state.epoch) OnDownloaded(id, isSucc, bytes);
    };
    WebGLNativeDataLoad::RequestGetNativeData(item.url, item.rguiName, item.bytesSize, AllocatorType::Temp, complete,
                                              kDownloadTries, kDownloadTimeout, priority == LoadPriority::WxSync,
                                              priority);
}

}  // namespace

void RGUIDatas::Initialize() {
    state.isInitialized = true;
    ++state.epoch;
    // What was waiting or downloading when the last run stopped stays so until the index is read again, which
    // either keeps the table and forgets those downloads or brings a new table.
    state.waitLoadPriorityQueues = {};
}

// The table and the loaded files stay. Until the next `Initialize`, callbacks return at once and
// queued ids are not started.
void RGUIDatas::OnGameStop() {
    state.isInitialized = false;
}

bool RGUIDatas::ReadResourceData(MemStream& stream) {
    if (state.rguiDatas.empty()) state.rguiDatas.emplace_back();
    RGUIDataItem& item = state.rguiDatas[0];
    // Also clears the digest of an entry that survived from an earlier run.
    item = {};
    item.rguiName = rguiResource;
    item.SetData(RGUIData::ReadDataInBuffer(0, rguiResource, stream));
    // `emplace` leaves an existing entry alone, so a mapping that came from the index is kept.
    state.abNameRguiDataIdDic.emplace(kResourceUIBundle, 0);
    return static_cast<bool>(item.data);
}

void RGUIDatas::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    if (!WebGLUpdateUrl::IsAssetVersionChange()) {
        TryClearLastData();
        return Log::Error("[RGUIDatas] 注意此次重登资源版本未发生变化，不需要重新读取数据");
    }
    if (size <= 0)
        return Log::Error("[RGUIDatas] ReadDataInBuffer, size为0, 开启了RGUI, 但可能RGUISetting文件里未开启RGUIData");

    // Everything that may throw works on locals from here on; `state` is replaced only after the
    // last check, which is how a damaged index leaves the old table in use.
    MemStream index(stream.Slice(offset, size));
    std::vector<RGUIDataItem> files(index.ReadCount(kFileEntryBytes));
    for (RGUIDataItem& file : files) {
        file.rguiName = index.ReadShortString();
        file.md5 = index.ReadShortString();
        file.bytesSize = index.ReadInt();
    }
    const int bundleCount = index.ReadCount(kBundleEntryBytes);
    StringMap<int> idOfBundle;
    idOfBundle.reserve(bundleCount);
    for (int left = bundleCount; left > 0; --left) {
        const std::string bundle(StringPool::GetString(index.ReadInt(), true));
        // The range check lets lookups trust the id. If a bundle is listed twice, the later entry
        // wins.
        idOfBundle[bundle] = MemStream::CheckIndex(index.ReadShort(), files.size(), "UI data files");
    }
    const int resourceDataId = MemStream::CheckIndex(index.ReadInt(), files.size(), "UI data files");

    // The check of `resourceDataId` has already refused an empty table, so `files[0]` exists. The
    // file loaded as 0 is shared with the new table, which spares a download.
    if (RGUIData* builtIn = GetRGUIData(0)) files[0].SetData(builtIn);
    // The file's bytes follow the index in the same section. When the id is 0, this replaces the
    // file just carried over.
    files[resourceDataId].SetData(RGUIData::ReadDataInBuffer(resourceDataId, "resource", index));
    if (!files[resourceDataId].data) throw ReadError("the UI data index holds a damaged file");

    // Raises the epoch, so that a download begun under the old table cannot store its result under
    // the same id in the new one.
    TryClearLastData();
    // The queues hold positions in the old table.
    state.waitLoadPriorityQueues = {};
    state.rguiDatas = std::move(files);
    state.abNameRguiDataIdDic = std::move(idOfBundle);
}

// The pointer is borrowed from the table. A caller that keeps it across a release or a new index
// needs a `Ref` of its own.
RGUIData* RGUIDatas::GetRGUIData(int id) {
    const RGUIDataItem* item = FindItem(id);
    return item ? item->data.Get() : nullptr;
}

RGUIData* RGUIDatas::GetRGUIDataInAbName(std::string_view abName) {
    return GetRGUIData(FindId(abName));
}

const NodeTreeItem* RGUIDatas::TryGetNodeTreeItem(std::string_view abName, std::string_view assetName) {
    if (!RGUIEngine::isOpen || abName.empty() || assetName.empty()) return nullptr;
    const RGUIData* data = GetRGUIDataInAbName(abName);
    return data ? data->TryGetNodeTreeItem(abName, assetName) : nullptr;
}

std::string_view RGUIDatas::GetString(int id, int index) {
    const RGUIData* data = GetRGUIData(id);
    return data ? std::string_view(data->GetString(index)) : "";
}

bool RGUIDatas::IsRGUIPrefab(std::string_view, std::string_view) {
    return RGUIEngine::isOpen;
}

int RGUIDatas::GetRGUIDataId(std::string_view abName) {
    return FindId(abName);
}

bool RGUIDatas::IsExistsAb(std::string_view abName) {
    return RGUIEngine::isOpen && FindId(abName) >= 0;
}

bool RGUIDatas::CheckExistPrefabtInDebug(std::string_view abName, std::string_view assetName) {
    const RGUIDataItem* item = FindItem(FindId(abName));
    return item && (!item->data || item->data->TryGetNodeTreeItem(abName, assetName));
}

// Appends to the list without clearing it.
void RGUIDatas::GetRGUIDataIdList(std::vector<int>& ids) {
    for (int id = 0; id < std::ssize(state.rguiDatas); ++id) ids.push_back(id);
}

LoadState RGUIDatas::GetLoadState(int id) {
    const RGUIDataItem* item = FindItem(id);
    return item ? item->loadState : LoadState::None;
}

bool RGUIDatas::IsLoadAssetFail(std::string_view abName) {
    const LoadState loadState = GetLoadState(FindId(abName));
    return loadState == LoadState::LoadFail || loadState == LoadState::LoadError;
}

void RGUIDatas::LoadRGUIDataInAbName(std::string_view abName, LoadPriority loadPriority) {
    const int id = FindId(abName);
    if (id >= 0) return LoadRGUIDataInRGUIDataId(id, loadPriority);
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[RGUIDatas] LoadRGUIDataInAbName失败：找不到对应的RGUIData {0}", abName));
}

void RGUIDatas::LoadRGUIDataInRGUIDataId(int id, LoadPriority loadPriority) {
    RGUIDataItem* item = FindItem(id);
    // A failed file passes this test, which is what makes asking again a retry.
    if (!item || item->data || item->loadState == LoadState::WaitLoad || item->loadState == LoadState::Loading) return;

    const LoadPriority priority = item->IsResident()
                                      ? LoadPriority::WxSync
                                      : std::clamp(loadPriority, LoadPriority::StealLow, LoadPriority::WxSync);
    item->loadState = LoadState::WaitLoad;
    // Name `rgui_ui` with digest `abc` gives `rguis/rgui_ui_abc.txt` below the update address.
    item->url = Format("{0}/rguis/{1}_{2}.txt", WebGLUpdateUrl::GetUpdateUrl(), item->rguiName, item->md5);
    state.waitLoadPriorityQueues[ToUnderlying(priority)].Push(id);
    // At `High` and below, the id stays queued until `UpdateDownloadInPriority` is called for its
    // priority.
    if (priority > LoadPriority::High) UpdateDownloadInPriority(priority);
}

void RGUIDatas::UpdateDownloadInPriority(LoadPriority loadPriority) {
    if (!RGUIEngine::isOpen || !state.isInitialized) return;
    ReusedQueue<int>& queue = state.waitLoadPriorityQueues[ToUnderlying(loadPriority)];
    while (!queue.IsEmpty()) {
        // The slot is taken before the id is popped: with no slot free, the id keeps its place in
        // the queue.
        const std::optional<LimitCountGroup> group = WebGLLoadUtility::TryTakeSlot(loadPriority);
        if (!group) return;
        StartDownload(queue.Pop(), loadPriority, *group);
    }
}

void RGUIDatas::ReleaseRGUIData(int id) {
    RGUIDataItem* item = FindItem(id);
    // Without a digest it is the built-in file, which could not be fetched again.
    if (!item || !item->data || item->IsResident() || item->md5.empty()) return;
    // Not `SetData(nullptr)`, which would record a failure and make `IsLoadAssetFail` true.
    item->data = nullptr;
    item->loadState = LoadState::None;
}

}  // namespace skiff
