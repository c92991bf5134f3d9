/*
 * Keeps an index of scenes by name and hands out their parsed data, fetching a scene's file when
 * it is first asked for. ReadDataInBuffer builds the index; DownloadSceneData answers from it,
 * joins a running download or starts one; OnDownloaded parses the bytes, stores the result and
 * answers the waiters through CallBack. All of this shares one state object that no lock guards.
 * Initialize must have run before an answer arrives, or the answer is dropped.
 */
#include "scene/index/scene_datas.h"

#include <map>
#include <vector>

#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

/// An index entry: the name's and the md5's string ids, and the file's size.
constexpr int kEntryBytes = 12;
constexpr int kDownloadTries = 32;
constexpr int kDownloadTimeout = 30;
constexpr std::string_view kScenePath = "scenes/map/{0}";

struct State {
    bool isInitialized = false;
    /// Answers of an earlier run find another epoch, and are dropped.
    int epoch = 0;
    /// Each read of the index counts. A file asked for under an earlier index answers its waiters, but its data
    /// belongs to an entry that is gone: the new entry, whose md5 may be another, fetches its own.
    int indexRead = 0;
    std::map<std::string, RSceneDatas::RSceneDataItem, std::less<>> sceneDic;
    // A name has an entry here from its request until its answer, and that presence alone marks a
    // download as running.
    std::map<std::string, std::vector<RSceneDatas::DataCompletion>, std::less<>> downloadCallbckDic;
};
State state;

void CallBack(std::string_view sceneName, bool isSucc, const RSceneDataRef& data) {
    const auto found = state.downloadCallbckDic.find(sceneName);
    if (found == state.downloadCallbckDic.end()) return;
    // Taken out first, so that a completion that asks again starts afresh or finds the data.
    std::vector<RSceneDatas::DataCompletion> waiting = std::move(found->second);
    state.downloadCallbckDic.erase(found);
    for (RSceneDatas::DataCompletion& complete : waiting) complete(isSucc, data);
}

// A file that arrives but does not parse counts as a failure: waiters get false and null, and the
// entry stays empty, so the next request downloads again.
void OnDownloaded(const std::string& sceneName, const std::string& url, int indexRead, bool isSucc,
                  WebGLNativeData nativeData) {
    RSceneDataRef data;
    if (isSucc) {
        data = MakeRef<RSharedSceneData>();
        MemStream stream(nativeData.GetNativeArray());
        if (!data->ReadDataInBuffer(stream, sceneName)) data = nullptr;
    } else {
        Log::Error("[RSceneDownloader] DownloadSceneData，场景数据加载失败, 请确保Scene名字以_Main结尾, {0}", url);
    }
    // Disposed only after parsing, because the stream reads from this array.
    nativeData.Dispose();
    // Looked up afresh, since the index may have been rebuilt meanwhile. A file requested at
    // indexRead 1 that arrives at 2 still reaches its waiters, but is not stored.
    if (const auto item = state.sceneDic.find(sceneName);
        item != state.sceneDic.end() && data && indexRead == state.indexRead)
        item->second.data = data;
    CallBack(sceneName, data != nullptr, data);
}

}  // namespace

void RSceneDatas::Initialize() {
    state.isInitialized = true;
}

// Waiters are discarded without being called, while the index and loaded data stay. The epoch
// covers a quick restart: a request from epoch 0 that answers after Initialize has run again finds
// epoch 1 and only frees its bytes.
void RSceneDatas::OnGameStop() {
    state.isInitialized = false;
    ++state.epoch;
    state.downloadCallbckDic.clear();
}

void RSceneDatas::ReadDataInBuffer(MemStream& stream, int offset, int) {
    stream.position = offset;
    state.sceneDic.clear();
    ++state.indexRead;
    const int count = stream.ReadCount(kEntryBytes);
    for (int i = 0; i < count; ++i) {
        RSceneDataItem item;
        item.name = StringPool::GetString(stream.ReadInt());
        item.md5StrId = stream.ReadInt();
        item.byteSize = stream.ReadInt();
        if (state.sceneDic.contains(item.name)) {
            Log::Error("[RSceneDatas] ReadDataInBuffer, 场景名字重复: {0}", item.name);
            continue;
        }
        // Copied before the item is moved, so that the key does not depend on the order in which
        // the map builds key and value.
        const std::string name = item.name;
        state.sceneDic.emplace(name, std::move(item));
    }
}

// Never starts a download; the output is null whenever the result is false.
bool RSceneDatas::TryGetSceneData(std::string_view sceneName, RSceneDataRef& sceneData) {
    const auto found = state.sceneDic.find(sceneName);
    sceneData = found != state.sceneDic.end() ? found->second.data : nullptr;
    return sceneData != nullptr;
}

// The completion may run before this returns, when the scene is unknown or already loaded. A
// request that joins a running download does not change that download's priority.
void RSceneDatas::DownloadSceneData(std::string_view sceneName, LoadPriority loadPriority, DataCompletion complete) {
    const auto found = state.sceneDic.find(sceneName);
    if (found == state.sceneDic.end()) {
        Log::Error("[RSceneDownloader] DownloadSceneData，不存在该场景：{0}", sceneName);
        return complete(false, nullptr);
    }
    const RSceneDataItem& item = found->second;
    if (item.data) return complete(true, item.data);
    if (const auto waiting = state.downloadCallbckDic.find(sceneName); waiting != state.downloadCallbckDic.end()) {
        waiting->second.push_back(std::move(complete));
        return;
    }
    // Registered before the request goes out, so that even an immediate answer would find its
    // waiter.
    state.downloadCallbckDic[std::string(sceneName)].push_back(std::move(complete));

    const std::string path = Format(kScenePath, sceneName);
    const std::string url =
        Format("{0}/{1}_{2}.txt", WebGLUpdateUrl::GetUpdateUrl(), path, StringPool::GetString(item.md5StrId, true));
    // The name is copied because the caller's view may be gone by the time the answer comes.
    auto done = [name = std::string(sceneName), url, epoch = state.epoch, indexRead = state.indexRead](
                    bool isSucc, WebGLNativeData nativeData) {
        if (!state.isInitialized || epoch != state.epoch) return nativeData.Dispose();
        OnDownloaded(name, url, indexRead, isSucc, std::move(nativeData));
    };
    WebGLNativeDataLoad::RequestGetNativeData(url, path, item.byteSize, AllocatorType::Temp, std::move(done),
                                              kDownloadTries, kDownloadTimeout, loadPriority == LoadPriority::WxSync,
                                              loadPriority);
}

// The wrapper accepts an empty completion, which DownloadSceneData itself would call unchecked.
// The loaded data is not passed on.
void RSceneDatas::StealDownload(std::string_view sceneName, StealCompletion complete) {
    DownloadSceneData(
        sceneName, LoadPriority::Steal,
        [name = std::string(sceneName), complete = std::move(complete)](bool isSucc, const RSceneDataRef&) {
            if (complete) complete(name, isSucc);
        });
}

int RSceneDatas::GetSceneCount() {
    return static_cast<int>(state.sceneDic.size());
}

bool RSceneDatas::IsDownloading(std::string_view sceneName) {
    return state.downloadCallbckDic.contains(sceneName);
}

}  // namespace skiff
