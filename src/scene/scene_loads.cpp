#include "scene/scene_loads.h"

#include <deque>

#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/ref.h"
#include "scene/index/scene_datas.h"
#include "scene/index/scene_downloader.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

using LoadSceneItem = RSceneLoads::LoadSceneItem;
using LoadState = RSceneLoads::LoadState;

struct State {
    bool isInitialized = false;
    /// The head is the load in progress. Items are shared with the callbacks of their stages.
    std::deque<Ref<LoadSceneItem>> loadSingleModeQueue;
    /// Moves on with each stop, so that stages of an earlier run find another value.
    int epoch = 0;
};
State state;

void StartHead();

/// Takes the item out of the queue, if it is still the head, before anyone hears of its end.
void TakeOut(const Ref<LoadSceneItem>& item) {
    if (state.loadSingleModeQueue.empty()) {
        Log::Error("[RSceneLoads] BigBug!!!!  loadSingleModeQueue队列为空: {0}", item->sceneName);
    } else if (state.loadSingleModeQueue.front() == item) {
        state.loadSingleModeQueue.pop_front();
    }
}

/// Tells the caller of an item already taken out; then the next load starts.
void Finish(const Ref<LoadSceneItem>& item, LoadState end, bool isSucc) {
    item->loadState = end;
    if (RSceneLoads::Completion complete = std::exchange(item->loadComplete, {})) {
        try {
            complete(isSucc);
        } catch (const std::exception& error) {
            Log::Error("[RSceneLoads] 场景加载回调出错: {0}, {1}", item->sceneName, error.what());
        }
    }
    if (!state.isInitialized) return;
    if (RSceneEngine::isLog && !state.loadSingleModeQueue.empty() &&
        state.loadSingleModeQueue.front()->loadState == LoadState::None) {
        RSceneEngine::DebugLog(Format("[RSceneLoads] 启动加载下一个正在等待的场景：{0},  {1}",
                                      state.loadSingleModeQueue.front()->sceneName, state.loadSingleModeQueue.size()));
    }
    StartHead();
}

void OnEntered(const Ref<LoadSceneItem>& item, const RSceneDataRef& data, bool isSucc) {
    TakeOut(item);
    if (!isSucc) {
        Log::Error("[RSceneLoads] BigBug!!!! 场景初始化失败, {0}, {1}", item->sceneName,
                   data ? data->sceneName : "null");
    }
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(
            Format("[RSceneLoads] 场景初始化完成, 完整的场景加载到此结束！{0}, {1}", item->sceneName, isSucc));
    }
    WebGLProfiles::OnLoadSceneEnd(item->sceneName);
    Finish(item, LoadState::LoadSuccAndActiving, isSucc);
}

void EnterWith(const Ref<LoadSceneItem>& item, int epoch, const RSceneDataRef& data) {
    if (RSceneEngine::isLog) RSceneEngine::DebugLog(Format("[RSceneLoads] 开始初始化场景, {0}", item->sceneName));
    RSceneEngine::EnterScene(item->sceneName, data, item->isUIScene, [item, data, epoch](bool isSucc) {
        if (epoch == state.epoch) OnEntered(item, data, isSucc);
    });
}

void EnterScene(const Ref<LoadSceneItem>& item, int epoch) {
    if (epoch != state.epoch) return;
    // A finished downloader answers at once, even when the index has been read again since and dropped the scene's
    // data, so the data is asked for rather than looked up: the index then fetches the file again. While it holds the
    // data it answers inside the call, and a scene it no longer knows enters with none and fails its switch.
    RSceneDatas::DownloadSceneData(item->sceneName, LoadPriority::WxSync,
                                   [item, epoch](bool, const RSceneDataRef& data) {
                                       if (epoch == state.epoch) EnterWith(item, epoch, data);
                                   });
}

void OnDownloaded(const Ref<LoadSceneItem>& item, int epoch, bool isSucc) {
    if (!state.isInitialized || epoch != state.epoch) return;
    if (!isSucc) {
        Log::Error("[RSceneLoads] DownloadScene, 场景基础资源下载失败, {0}, {1}", item->sceneName, false);
        TakeOut(item);
        return Finish(item, LoadState::LoadFail, false);
    }
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(
            Format("[RSceneLoads] DownloadScene, 场景基础资源下载成功, {0}, {1}", item->sceneName, true));
    }
    item->loadState = LoadState::LoadSucc;
    RSceneEngine::TryCreateEmptyCrateHostScene([item, epoch](bool) { EnterScene(item, epoch); });
}

void StartHead() {
    if (state.loadSingleModeQueue.empty()) return;
    const Ref<LoadSceneItem> item = state.loadSingleModeQueue.front();
    if (item->loadState != LoadState::None) return;
    item->loadState = LoadState::Loading;
    WebGLProfiles::OnLoadSceneBegin(item->sceneName);
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(Format("[RSceneLoads] DownloadScene, 启动下载器下载场景基础资源: {0}", item->sceneName));
    }
    RSceneEngine::GetOrCreateSceneDownloader(item->sceneName)
        .DownloadScene(item->sceneName,
                       [item, epoch = state.epoch](bool isSucc) { OnDownloaded(item, epoch, isSucc); });
}

void Queue(std::string_view sceneName, bool isUIScene, RSceneLoads::Completion complete) {
    auto item = MakeRef<LoadSceneItem>();
    item->sceneName = sceneName;
    item->isUIScene = isUIScene;
    item->loadComplete = std::move(complete);
    state.loadSingleModeQueue.push_back(item);
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(Format("[RSceneLoads] LoadScene, 业务层请求下加载资源：{0},  {1}", sceneName,
                                      state.loadSingleModeQueue.size()));
    }
    if (state.loadSingleModeQueue.size() == 1) StartHead();
}

}  // namespace

void RSceneLoads::Initialize() {
    state.isInitialized = true;
}

void RSceneLoads::OnGameStop() {
    state.isInitialized = false;
    ++state.epoch;
    state.loadSingleModeQueue.clear();
}

void RSceneLoads::LoadScene(std::string_view sceneName, Completion complete) {
    Queue(sceneName, false, std::move(complete));
}

void RSceneLoads::LoadUIScene(std::string_view sceneName, Completion complete) {
    Queue(sceneName, true, std::move(complete));
}

int RSceneLoads::GetQueueCount() {
    return static_cast<int>(state.loadSingleModeQueue.size());
}

std::string RSceneLoads::GetLoadingSceneName() {
    return state.loadSingleModeQueue.empty() ? std::string() : state.loadSingleModeQueue.front()->sceneName;
}

}  // namespace skiff
