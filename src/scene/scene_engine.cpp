/*
 * Runs two scene holders, main and UI, behind static calls that share one file-level state.
 * Initialize builds the holders and hooks this code into the batch pipeline, the shader constants
 * and the net client. TryCreateEmptyCrateHostScene then loads an empty host scene and, in a
 * delayed call, hands its root to both holders. Update and the render hooks reach both holders,
 * while culling, light and minimap calls go to the main one. Scene downloaders are cached by name
 * with least recently used eviction. OnGameStop withdraws the hooks and releases scenes and
 * downloaders, and Initialize can then begin another run.
 */
#include "scene/scene_engine.h"
#include "scene/nodes/renderer_node.h"

#include <list>
#include <map>

#include "core/scheduling/frame_time.h"
#include "core/scheduling/scheduler.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/scene/component.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "host/scene/transform.h"
#include "loading/cache/memory_pressure.h"
#include "net/base_client.h"
#include "render/batch/batch_pipeline.h"
#include "render/batch/global_buffers.h"
#include "render/objects/shims/game_object.h"
#include "render/pipeline/base_context.h"
#include "scene/draw/scene_draw.h"
#include "scene/index/scene_datas.h"
#include "scene/index/scene_downloader.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/nodes/scene_object_parts.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"

namespace skiff {
namespace {

using CreateEmptySceneState = RSceneEngine::CreateEmptySceneState;

constexpr int kUnlimitedDownloaders = 99999;
constexpr int kLowMemoryDownloaders = 5;
constexpr std::string_view kEmptySceneName = "empty";
constexpr std::string_view kRootName = "Main";

/// Marks the root object of the empty scene, so that a second empty scene of the run finds the first root.
class RsceneEngineInspector final : public host::Behaviour {
public:
    static inline Ref<host::GameObject> Root;

private:
    void OnEnable() override { Root = GetGameObject(); }
};

/// Passes the batch pipeline's questions and hooks on to the facade.
class PipelineScenes final : public ISceneAttributes {
public:
    AttributeFlag GetAttributeFlag(const RBatchPipelineContext& context) const override {
        return RSceneEngine::GetAttributeFlag(context);
    }
    void OnMonitorRenderBegin(RBatchPipelineContext& context) override { RSceneEngine::OnMonitorRenderBegin(context); }
    void OnCameraRenderBegin(RBatchPipelineContext& context) override { RSceneEngine::OnCameraRenderBegin(context); }
};
// A static object, so the raw pointer that the pipeline gets in Initialize stays valid until
// OnGameStop withdraws it.
PipelineScenes pipelineScenes;

// The holders are null until the first Initialize. A stop releases them but keeps the objects, so
// a null test on them tells whether Initialize has ever run, and `isInitialized` whether a run is
// going on.
struct State {
    bool isInitialized = false;
    CreateEmptySceneState emptySceneCreateState = CreateEmptySceneState::None;
    /// The empty scene's root object, and the shim through which the holders parent their scenes under it.
    std::unique_ptr<RGameObject> root;
    std::unique_ptr<RSingleScenes> uiScenes;
    std::unique_ptr<RSingleScenes> scenes;
    // Keyed by scene name; `std::less<>` lets a string_view be looked up without building a
    // string.
    std::map<std::string, Ref<RSceneDownloader>, std::less<>> sceneDownloaderDic;
    /// The same downloaders, least recently used first.
    std::list<Ref<RSceneDownloader>> cacheSceneDownloaderList;
    // A soft limit: a downloader that is still loading is not evicted, so the cache can grow past
    // it.
    int maxCacheSceneDownloaderCount = kUnlimitedDownloaders;
    RSceneEngine::GetSceneNameDelegate getSceneNameAction;
    int unloadUnusedAssetsTime = 300;
    bool isInUISceneActive = false;
    /// Wrappers of the host objects that the main scene and the UI scene follow; they never destroy those.
    std::unique_ptr<RGameObject> sceneFocuseGameObject;
    std::unique_ptr<RGameObject> uiSceneFocuseGameObject;
    /// Moves on with each stop, so that a delayed creation of the empty scene from an earlier run is dropped.
    int epoch = 0;
};
State state;

// Picks the starting value of `unloadUnusedAssetsTime` by memory tier, such as 5 for Lowest and
// 900 for Big. The switch has no default, so that a compiler can warn of a tier without a case;
// the last return serves values outside the listed ones.
int UnloadTimeFor(MemoryCapacity capacity) {
    switch (capacity) {
        case MemoryCapacity::Lowest: return 5;
        case MemoryCapacity::Low: return 300;
        case MemoryCapacity::Normal: return 600;
        case MemoryCapacity::Big: return 900;
    }
    return 300;
}

/// A wrapper whose host object has been destroyed is no focus.
RTransform* FocusOf(const std::unique_ptr<RGameObject>& wrapper) {
    if (!wrapper || !wrapper->GetHostGameObject()) return nullptr;
    return &wrapper->GetTransform();
}

host::Transform* HostOf(RTransform* transform) {
    return transform ? transform->GetHostTransform() : nullptr;
}

// Points a focus wrapper at the transform's object, or drops it for a null or destroyed transform.
// The wrapper is kept when the object is the same, and compared by object because that is what it
// wraps.
void SetFocus(std::unique_ptr<RGameObject>& wrapper, host::Transform* transform, IRScenes* holder) {
    if (transform && transform->IsDestroyed()) transform = nullptr;
    if (!transform) {
        wrapper.reset();
    } else if (!wrapper || wrapper->GetHostGameObject() != transform->GetGameObject()) {
        wrapper = std::make_unique<RGameObject>(transform->GetGameObject());
    }
    // Told on every call, after the wrapper is settled, because replacing or dropping the wrapper
    // ends the life of the shim transform passed earlier. Before Initialize there is no holder:
    // the wrapper is kept, but nothing here passes it on later.
    if (holder) holder->SetFocusTransform(FocusOf(wrapper));
}

// Finds the root in three steps: the object marked by an earlier empty scene, then one with the
// root's name, then a new one. Both holders are initialized under it before the caller hears of
// it, so the completion may enter a scene at once.
void OnEmptySceneCreated(const RSceneEngine::Completion& complete) {
    state.emptySceneCreateState = CreateEmptySceneState::CreateEnd;
    host::GameObject* root = RsceneEngineInspector::Root.Get();
    if (!root) root = host::GameObject::Find(kRootName);
    if (!root) {
        // The build's empty scene lacks its root: make one, so that scenes still have somewhere to go.
        Log::Error("[RSceneEngine] TryCreateEmptyCrateHostScene, 找不到Main: {0}", kEmptySceneName);
        root = host::GameObject::Create(kRootName);
    }
    state.root = std::make_unique<RGameObject>(root);
    // A root found through the marker already carries it, so it is added just once per object.
    if (!root->GetComponent<RsceneEngineInspector>()) root->AddComponent<RsceneEngineInspector>();
    state.uiScenes->Initialize(state.root->GetTransform());
    state.scenes->Initialize(state.root->GetTransform());
    // Tested again although the delayed call has done so, in case the holders' initialization led
    // to a stop.
    if (state.isInitialized && complete) complete(true);
}

}  // namespace

// Starts a run. The part factories are registered before the holders are made, and the hooks are
// set after them, because the hook functions dereference the holders once `isInitialized` is true.
// The holders get no root here; that waits for the empty scene.
void RSceneEngine::Initialize() {
    state.isInitialized = true;
    RSceneDraw::Register();
    state.unloadUnusedAssetsTime = UnloadTimeFor(WebGLMemory::memoryCapacity);
    const bool isLowMemory = WebGLMemory::memoryCapacity <= MemoryCapacity::Low;
    // Only ever lowers the limit, and so relies on OnGameStop having put it back to unlimited. For
    // example, the Low tier gives a limit of 5 and an unload time of 300.
    if (SystemInfos::s_isInsideNetWork || isLowMemory) state.maxCacheSceneDownloaderCount = kLowMemoryDownloaders;
    RegisterSceneObjectParts();
    state.uiScenes = std::make_unique<RSingleScenes>(true);
    state.scenes = std::make_unique<RSingleScenes>(false);
    RBatchPipeline::SetSceneAttributes(&pipelineScenes);
    RBatchShaderConstants::getSceneCullingParam = GetShaderCullingParam;
    BaseNetClient::tryStopMsgForLoadScene = TryStopMsgForLoadScene;
    RSceneDatas::Initialize();
    RSceneLoads::Initialize();
}

void RSceneEngine::Update() {
    if (!state.isInitialized) return;
    state.uiScenes->Update();
    state.scenes->Update();
}

void RSceneEngine::OnGameStop() {
    if (!state.isInitialized) return;
    // Cleared first, so that a frame or render hook reached during the teardown returns without
    // touching the holders.
    state.isInitialized = false;
    ++state.epoch;
    state.emptySceneCreateState = CreateEmptySceneState::None;
    state.sceneFocuseGameObject.reset();
    state.uiSceneFocuseGameObject.reset();
    state.uiScenes->Release();
    state.scenes->Release();
    // Goes after both holders are released, since their scenes were parented through this shim.
    state.root.reset();
    state.sceneDownloaderDic.clear();
    // The list is moved out before the loop, so a Release that leads back to the cache cannot
    // disturb the iteration. Its references keep the downloaders alive although the map has been
    // cleared.
    for (const Ref<RSceneDownloader>& downloader : std::exchange(state.cacheSceneDownloaderList, {})) {
        downloader->Release();
    }
    state.getSceneNameAction = nullptr;
    state.isInUISceneActive = false;
    state.maxCacheSceneDownloaderCount = kUnlimitedDownloaders;
    RBatchPipeline::SetSceneAttributes(nullptr);
    RBatchShaderConstants::getSceneCullingParam = nullptr;
    BaseNetClient::tryStopMsgForLoadScene = nullptr;
    RSceneDatas::OnGameStop();
    RSceneLoads::OnGameStop();
    // Empties the shared node pools, so it must follow the holders' release, during which trees
    // can still give nodes back.
    RSceneNodeTree::OnGameStop();
}

bool RSceneEngine::IsInitialized() {
    return state.isInitialized;
}

// Only the first call of a run loads the scene. A later call completes with true at once, even
// while the state is still Creating; IsEmptySceneCreated tells whether the root is ready.
void RSceneEngine::TryCreateEmptyCrateHostScene(Completion complete) {
    if (state.emptySceneCreateState != CreateEmptySceneState::None) {
        if (complete) complete(true);
        return;
    }
    state.emptySceneCreateState = CreateEmptySceneState::Creating;
    host::Scene::LoadBuiltin(kEmptySceneName);
    SRPScheduler::Instance().Delay([complete = std::move(complete), epoch = state.epoch] {
        // Both tests are needed. If creation starts in epoch 0 and the game stops and starts again
        // before this runs, `isInitialized` is true once more, but the epoch is 1 and the old call
        // is dropped.
        if (epoch == state.epoch && state.isInitialized) OnEmptySceneCreated(complete);
    });
}

bool RSceneEngine::IsEmptySceneCreated() {
    return state.emptySceneCreateState == CreateEmptySceneState::CreateEnd;
}

// Needs an earlier Initialize, as do the three getters below: the holder is dereferenced without a
// test.
void RSceneEngine::EnterScene(std::string_view sceneName, const RSceneDataRef& sceneData, bool isUIScene,
                              Completion complete) {
    (isUIScene ? GetUIScenes() : GetMainScenes()).EnterScene(sceneName, sceneData, std::move(complete));
}

IRScenes& RSceneEngine::GetScenes() {
    return *state.scenes;
}

RSingleScenes& RSceneEngine::GetMainScenes() {
    return *state.scenes;
}

RSingleScenes& RSceneEngine::GetUIScenes() {
    return *state.uiScenes;
}

// Returns the downloader of this name and makes it the most recently used. With a limit of 5 and A
// to E cached in that order, A still loading, a request for F evicts B and leaves A, C, D, E, F.
// The reference is not owning: a later request for another name may evict an idle downloader, so
// don't keep it.
RSceneDownloader& RSceneEngine::GetOrCreateSceneDownloader(std::string_view sceneName) {
    auto found = state.sceneDownloaderDic.find(sceneName);
    if (found == state.sceneDownloaderDic.end()) {
        if (std::ssize(state.cacheSceneDownloaderList) >= state.maxCacheSceneDownloaderCount) {
            const auto idle = std::ranges::find_if(state.cacheSceneDownloaderList,
                                                   [](const Ref<RSceneDownloader>& d) { return !d->IsLoading(); });
            if (idle != state.cacheSceneDownloaderList.end()) {
                // Copied, not referenced: erasing the list entry would otherwise leave a dangling
                // reference for the two steps below.
                const Ref<RSceneDownloader> evicted = *idle;
                state.cacheSceneDownloaderList.erase(idle);
                // The list entry doesn't know its name, so the map is searched by downloader.
                std::erase_if(state.sceneDownloaderDic, [&](const auto& entry) { return entry.second == evicted; });
                evicted->Release();
            }
        }
        found = state.sceneDownloaderDic.emplace(std::string(sceneName), MakeRef<RSceneDownloader>()).first;
    } else {
        state.cacheSceneDownloaderList.remove(found->second);
    }
    // The back is the most recently used end. A reused entry was taken out above, so each
    // downloader is listed once.
    state.cacheSceneDownloaderList.push_back(found->second);
    return *found->second;
}

int RSceneEngine::GetSceneDownloaderCount() {
    return static_cast<int>(state.cacheSceneDownloaderList.size());
}

bool RSceneEngine::CheckSceneIsActive(const RSceneData& sceneData) {
    // Exactly one of the two kinds is active at a time: with the flag set, UI scenes are, and
    // otherwise the others.
    return sceneData.isUIScene ? state.isInUISceneActive : !state.isInUISceneActive;
}

bool RSceneEngine::IsInUISceneActive() {
    return state.isInUISceneActive;
}

// Holds back message processing while the scene's base assets are preloaded. It returns true only
// if it started a download and called the switch with true; with no empty scene begun, no name
// lookup, no name for the id, or the scene already downloaded, it returns false and leaves the
// switch alone.
bool RSceneEngine::TryStopMsgForLoadScene(int, int sceneId, StopSwitch setStopProcess) {
    if (state.emptySceneCreateState == CreateEmptySceneState::None || !state.getSceneNameAction) return false;
    const std::optional<std::string> name = state.getSceneNameAction(sceneId);
    if (!name || name->empty()) return false;
    RSceneDownloader& downloader = GetOrCreateSceneDownloader(*name);
    if (downloader.IsDownloaded()) return false;
    // Must come before the download starts: if the completion ran at once, its false would
    // otherwise be overwritten and processing would stay stopped.
    setStopProcess(true);
    // Tested here as well as in DebugLog, to spare the formatting when logging is off.
    if (isLog) {
        DebugLog(Format(
            "[RSceneEngine] TryStopMsgForLoadScene，接收到服务器转场景，停止协议处理，进行基础资源预加载: {0}, {1}",
            sceneId, *name));
    }
    downloader.DownloadScene(*name, [sceneId, setStopProcess = std::move(setStopProcess)](bool isSucc) {
        if (isLog) {
            DebugLog(Format("[RSceneEngine] TryStopMsgForLoadScene: 基础资源预加载完成，继续处理协议， {0}, {1}",
                            sceneId, isSucc));
        }
        // Runs on failure too, so a failed preload does not block the messages for good.
        setStopProcess(false);
    });
    return true;
}

void RSceneEngine::SetGetSceneNameAction(GetSceneNameDelegate action) {
    state.getSceneNameAction = std::move(action);
}

void RSceneEngine::SetFocusTransform(host::Transform* transform) {
    SetFocus(state.sceneFocuseGameObject, transform, state.scenes.get());
    WebGLProfiles::OnSceneFocusTransformChange(transform);
}

void RSceneEngine::SetUISceneFocusTransform(host::Transform* transform) {
    SetFocus(state.uiSceneFocuseGameObject, transform, state.uiScenes.get());
}

// Null before the first Initialize, without a focus, and once the focused object has been
// destroyed.
host::Transform* RSceneEngine::GetFocusTransform() {
    return state.scenes ? HostOf(FocusOf(state.sceneFocuseGameObject)) : nullptr;
}

host::Transform* RSceneEngine::GetLinkTransform(std::string_view name, bool isUIScene) {
    // Testing the main holder covers the UI one too, as Initialize makes both.
    if (!state.scenes) return nullptr;
    return HostOf((isUIScene ? GetUIScenes() : GetMainScenes()).GetLinkTransform(name));
}

host::Transform* RSceneEngine::GetUISceneLinkTransform(std::string_view name) {
    return GetLinkTransform(name, true);
}

// Reaches the main scene only, as do the calls below it down to the minimap conversions. Before
// the first Initialize they do nothing, or return null or a default vector.
void RSceneEngine::SetLinkTransformActive(std::string_view name, bool isActive) {
    if (state.scenes) state.scenes->SetLinkTransformActive(name, isActive);
}

void RSceneEngine::SetCullingDistanceFactor(float factor) {
    if (state.scenes) state.scenes->SetCullingDistanceFactor(factor);
}

void RSceneEngine::SetCullEnable(bool enable, bool immediately) {
    if (state.scenes) state.scenes->SetCullEnable(enable, immediately);
}

host::ReflectionProbe* RSceneEngine::GetReflectionProbe() {
    return state.scenes ? state.scenes->GetReflectionProbe() : nullptr;
}

host::Component* RSceneEngine::GetMinimapCamera() {
    return state.scenes ? state.scenes->GetMinimapCamera() : nullptr;
}

host::Light* RSceneEngine::GetHeroLight() {
    return state.scenes ? state.scenes->GetHeroLight() : nullptr;
}

Vector3 RSceneEngine::GetShadowLightRotation() {
    return state.scenes ? state.scenes->GetShadowLightRotation() : Vector3();
}

Vector2 RSceneEngine::TransformWorldToMinimapUV(float x, float y, float z) {
    return state.scenes ? state.scenes->TransformWorldToMinimapUV({x, y, z}) : Vector2();
}

Vector3 RSceneEngine::TransformMinimapUVToWorld(float u, float v) {
    return state.scenes ? state.scenes->TransformMinimapUVToWorld({u, v}) : Vector3();
}

// Holds until the next Initialize, which sets the value from the memory tier again.
void RSceneEngine::SetUnloadUnusedAssetsTime(int seconds) {
    state.unloadUnusedAssetsTime = seconds;
}

int RSceneEngine::GetUnloadUnusedAssetsTime() {
    return state.unloadUnusedAssetsTime;
}

int RSceneEngine::GetMaxCacheSceneDownloaderCount() {
    return state.maxCacheSceneDownloaderCount;
}

// Records which side is active even before the holders exist. One side is switched off before the
// other is switched on, so the two are not active together.
void RSceneEngine::SwitchSceneEnvironment(bool isUIScene) {
    state.isInUISceneActive = isUIScene;
    if (!state.scenes) return;
    RSingleScenes& off = isUIScene ? GetMainScenes() : GetUIScenes();
    RSingleScenes& on = isUIScene ? GetUIScenes() : GetMainScenes();
    off.SetActive(false);
    on.SetActive(true);
}

void RSceneEngine::ReleaseUIScene() {
    if (!state.uiScenes) return;
    state.uiScenes->Release();
    // The holder stays usable for the next UI scene. Without a root there is nothing to attach to
    // yet, and OnEmptySceneCreated will initialize the holder when it has one.
    if (state.root) state.uiScenes->Initialize(state.root->GetTransform());
}

void RSceneEngine::LoadUIScene(std::string_view, Completion) {}

// Both holders are told, whichever is active; this method does not filter by `isInUISceneActive`.
void RSceneEngine::OnMonitorRenderBegin(const BasePipelineContext& context) {
    if (!state.isInitialized) return;
    state.scenes->OnMonitorRenderBegin(context);
    state.uiScenes->OnMonitorRenderBegin(context);
}

void RSceneEngine::OnCameraRenderBegin(const BasePipelineContext& context) {
    if (!state.isInitialized) return;
    state.scenes->OnCameraRenderBegin(context);
    state.uiScenes->OnCameraRenderBegin(context);
}

AttributeFlag RSceneEngine::GetAttributeFlag(const BasePipelineContext& context) {
    if (!state.isInitialized) return AttributeFlag{};
    // The UI test comes first, so a context flagged as both UI and main camera is answered by the
    // UI holder. Cameras that are neither get None.
    if (context.isUISceneCamera) return state.uiScenes->GetAttributeFlag(context);
    if (!context.isMainCamera) return AttributeFlag::None;
    return AttributeFlag::None | state.scenes->GetAttributeFlag(context);
}

Vector4 RSceneEngine::GetShaderCullingParam() {
    // Outside a run, or without asset bundles, the shader gets this fixed value and the holder is
    // not asked.
    if (!state.isInitialized || !SystemInfos::s_isAssetBundle) return {0, 0, 0, 9999};
    return state.scenes->GetShaderCullingParam();
}

void RSceneEngine::DebugLog(std::string_view text) {
    if (isLog) Log::Error("【RSceneEngine-{0}】{1} ", SRPTime::GetFrameCount(), text);
}

}  // namespace skiff
