/*
 * Walks through the game's prefabs and scenes and collects the errors they raise, through the
 * error-log recorder. `WebGLVerifyProfiles` owns the buttons and both walks; its `profileState`
 * lets one walk run at a time, and its `Update` drives that one. The prefab walk takes one id
 * after another, waits for its data, creates the listed assets one by one and releases each after
 * a few seconds. The scene walk is a state machine over a queue of bundle names. Both start with
 * `BeginErrorLogRun` and end with `EndErrorLogRun`, which has the collected errors reported.
 */
#include "devtools/profiling/panels/verify_profile.h"

#include <vector>

#include "assets/instance_pools.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/error_log_profile.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/manifest.h"
#include "object/data/data.h"
#include "object/data/datas.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/view_contracts.h"
#include "render/pipeline/scene/markers.h"
#include "world/actors/actor_render.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

/// How long each instance of the template walk stays before it is released.
constexpr float kInstanceSeconds = 3;
/// Scenes follow each other at least this far apart.
constexpr float kSceneCloseSeconds = 1;
// The new name of an instance: its old name, then the bundle and asset it came from, so an object
// seen in the scene can be traced to its source.
constexpr std::string_view kVerifyName = "{0}(ProfileVerify) abName:{1}; assetName:{2};";
constexpr std::string_view kModelsPath = "Main/Models";

host::Transform* LayerRoot(std::string_view path) {
    host::GameObject* layer = host::GameObject::Find(path);
    return layer ? layer->GetTransform() : nullptr;
}

WebGLErrorLogProfile& ErrorLog() {
    return WebGLProfiles::GetProfile<WebGLErrorLogProfile>();
}

/// Brackets a walk in the error log: stack traces off while it runs, then its errors reported.
void BeginErrorLogRun(std::string_view banner) {
    // The banners are logged as errors so that they stand among the walk's errors and mark where
    // it begins and ends.
    ErrorLog().SetUseStackTrace(false);
    Log::Error(banner);
}

void EndErrorLogRun(std::string_view banner) {
    // Logged before the recorder is stopped, so the closing banner still falls inside the report.
    Log::Error(banner);
    WebGLErrorLogProfile& errorLog = ErrorLog();
    errorLog.SetUseStackTrace(true);
    // The recorder goes on recording once its report is up; a game stop meanwhile drops it, and the answer with it.
    errorLog.Stop([errorLog = Ref<WebGLErrorLogProfile>(&errorLog)](bool, std::string_view) {
        if (errorLog) errorLog->Start();
    });
}

SceneOptimize* FindSceneOptimize() {
    host::GameObject* models = host::GameObject::Find(kModelsPath);
    // Searches upward from the models node. Null means there is no such node or no component above
    // it, and callers have to test for that.
    return models ? models->GetComponentInParent<SceneOptimize>() : nullptr;
}

}  // namespace

void WebGLVerifyPrefabProfile::VertifyItem::SetRGUIData(const RGUIData& rguiData) {
    // Bundles in the order in which the file first names them.
    OrderedMap<std::string, std::vector<std::string>> assetsByBundle;
    rguiData.GetAllAbAssets(assetsByBundle);
    // Flattens the map into one queue: bundle a with x and y, then bundle b with z, becomes a/x,
    // a/y, b/z.
    for (const auto& [abName, assetNames] : assetsByBundle) {
        for (const std::string& assetName : assetNames) waitCreateGoQueue.push_back({abName, assetName});
    }
}

void WebGLVerifyPrefabProfile::ConsoleLog(std::string_view log) const {
    if (consoleText) consoleText->SetText(log);
}

// Only fills the queue; the loading is spread over the following `Update` calls. `callback` runs
// when the walk reaches its end by itself, not when `Stop` is called from outside.
void WebGLVerifyPrefabProfile::Start(IText* text, std::function<void()> callback) {
    isOpen = true;
    consoleText = text;
    completeCallback = std::move(callback);
    // The layers are looked up once for each walk; one that is not in the scene stays null.
    sceneObjectLayerRoot = LayerRoot("GameRoot/SceneObjLayer");
    effectLayerRoot = LayerRoot("GameRoot/EffectLayer");
    uiLayerRoot = LayerRoot("GameRoot/UILayer");
    std::vector<int> ids;
    RGUIDatas::GetRGUIDataIdList(ids);
    for (const int id : ids) verifyQueue.push_back({id, VertifyItem::State::WaitDownloadRGUIData});
    ConsoleLog(Format("开始检测Prefab, {0}", ids.size()));
    BeginErrorLogRun("======================开始Prefab检测======================");
}

void WebGLVerifyPrefabProfile::ForgetQueue() {
    verifyQueue.clear();
    verifyingItem.reset();
}

// Serves both a stop by click and the natural end in `Update`. It does not run the completion
// callback, so whoever stops the walk by hand must reset its own state. Clearing the pause lets
// the next walk run freely.
void WebGLVerifyPrefabProfile::Stop() {
    isOpen = false;
    isPauseOrNext = false;
    ForgetQueue();
    // What still waits stays in the scene: the walk only lets go of it.
    waitDestroyGoQuue.clear();
    EndErrorLogRun("======================结束Prefab检测======================");
}

void WebGLVerifyPrefabProfile::Update() {
    if (!isOpen) return;
    // The walk ends only when the queue is empty and the current id is finished; the queue alone
    // runs empty while the last id is still being worked on.
    if (verifyQueue.empty() && !verifyingItem) {
        Stop();
        // The callback is taken out before the call, so it runs once and may start a new walk that
        // sets its own.
        if (auto done = std::exchange(completeCallback, {})) done();
        return;
    }
    if (!verifyingItem) {
        verifyingItem = std::move(verifyQueue.front());
        verifyQueue.pop_front();
        Log::Error("[WebGLVerify] 开始RGUI========={0}", verifyingItem->rguiDataId);
    }
    // The order within a frame matters: data that has arrived is turned into a queue first, so its
    // first asset is created in the same frame. An id with three assets is requested in frame 1,
    // creates them in frames 2 to 4 at the earliest, and the next id begins in frame 5.
    UpdateDownloadRGUIData();
    // A pause holds back only the creation; loading and the release of old instances go on.
    if (!isPauseOrNext) UpdateCreateAndVertifyGo();
    // Drops a finished id. One whose data lists no assets is dropped here as well, in the frame in
    // which the data arrives.
    if (verifyingItem && verifyingItem->state == VertifyItem::State::CreateAndVertifyGo &&
        verifyingItem->waitCreateGoQueue.empty()) {
        verifyingItem.reset();
    }
    UpdateDestoryGos();
}

void WebGLVerifyPrefabProfile::UpdateDownloadRGUIData() {
    if (!verifyingItem) return;
    VertifyItem& item = *verifyingItem;
    // The request and the first look at the result fall in different updates, because each call
    // handles one state.
    if (item.state == VertifyItem::State::WaitDownloadRGUIData) {
        item.state = VertifyItem::State::DownloadingRGUIData;
        RGUIDatas::LoadRGUIDataInRGUIDataId(item.rguiDataId, LoadPriority::Sync);
    } else if (item.state == VertifyItem::State::DownloadingRGUIData) {
        // Null as long as the data is not there; the walk stays at this id and asks again next
        // frame.
        if (const RGUIData* data = RGUIDatas::GetRGUIData(item.rguiDataId)) {
            item.state = VertifyItem::State::DownloaSuccRGUIData;
            item.SetRGUIData(*data);
            item.state = VertifyItem::State::CreateAndVertifyGo;
        }
    }
}

void WebGLVerifyPrefabProfile::UpdateCreateAndVertifyGo() {
    // `PauseOrNext` can call this at any moment, also between two ids or while data is loading;
    // then there is nothing to create.
    if (!verifyingItem || verifyingItem->state != VertifyItem::State::CreateAndVertifyGo ||
        verifyingItem->waitCreateGoQueue.empty()) {
        return;
    }
    // Taken off the queue before the creation is tried, so an asset that fails is passed over
    // instead of being tried again every frame.
    VertifyItem::GoItem goItem = std::move(verifyingItem->waitCreateGoQueue.front());
    verifyingItem->waitCreateGoQueue.pop_front();
    host::GameObject* go = GameObjects::TryGetOrCreate(goItem.abName, goItem.assetName, false, nullptr);
    if (!go) return;
    go->SetName(Format(kVerifyName, go->GetName(), goItem.abName, goItem.assetName));
    goItem.go = go;
    goItem.destroyTime = SRPTime::GetFrameTime() + kInstanceSeconds;

    // A prefab may have no node. It then keeps the place it was created in and is only queued for
    // release.
    RGUINode* node = RGUINodeTree::GetNodeInGo(go);
    if (RGUIActorRender* actor = node ? node->GetCom<RGUIActorRender>() : nullptr) {
        go->GetTransform()->SetParent(sceneObjectLayerRoot.Get());
        // Actors stand at the focus point, if one is set, and otherwise at the default position.
        go->GetTransform()->SetPosition(scenefocusTransform ? scenefocusTransform->GetPosition() : Vector3());
        actor->SetUseMeshLODLevel(0);
        actor->SetUseMaterialLODLevel(0);
    }
    if (const RGUISRPEffect* effect = node ? node->GetCom<RGUISRPEffect>() : nullptr) {
        // Tests for the complete UI flag within the mask; an effect without it goes to the effect
        // layer. For a node with both components this parent replaces the one set for the actor.
        const bool isUI = (effect->GetAssetMask() & AssetMaskFlag::UI) == AssetMaskFlag::UI;
        go->GetTransform()->SetParent(isUI ? uiLayerRoot.Get() : effectLayerRoot.Get());
    }
    // Every instance gets the same delay, so appending keeps the queue sorted by release time, and
    // `UpdateDestoryGos` has to look only at the front.
    waitDestroyGoQuue.push_back(std::move(goItem));
}

void WebGLVerifyPrefabProfile::UpdateDestoryGos() {
    // Releases at most one instance a frame. One created at second 10 goes in the first update at
    // or after second 13.
    if (waitDestroyGoQuue.empty() || waitDestroyGoQuue.front().destroyTime > SRPTime::GetFrameTime()) return;
    const Ref<host::GameObject> go = std::move(waitDestroyGoQuue.front().go);
    waitDestroyGoQuue.pop_front();
    if (go) GameObjects::ReleaseInObj(go.Get());
}

void WebGLVerifyPrefabProfile::PauseOrNext() {
    Log::Error("======================PauseOrNext======================");
    // Each click sets the pause and creates one more asset, so repeated clicks step through the
    // walk. Only `Stop` lifts the pause.
    isPauseOrNext = true;
    if (isOpen) UpdateCreateAndVertifyGo();
}

void WebGLVerifySceneProfile::ConsoleLog(std::string_view log) const {
    if (consoleText) consoleText->SetText(log);
}

void WebGLVerifySceneProfile::Start(IText* text, std::function<void()> callback) {
    isOpen = true;
    consoleText = text;
    completeCallback = std::move(callback);
    for (std::string_view name : WebGLAssetBundleManifest::GetABNameList()) {
        // Keeps the main bundles of maps, without the one map named below: "scenes/map01_main"
        // passes, "scenes/map01_env" does not.
        if (name.starts_with("scenes/map") && name.ends_with("_main") &&
            name.find("f20_yw_guizhen_main") == std::string_view::npos) {
            waitLoadSceneQueue.emplace_back(name);
        }
    }
    // Notes which scene is open and where the focus stands before the walk begins; with no scene
    // the name is empty.
    const SceneOptimize* optimize = FindSceneOptimize();
    orignalSceneAbName = optimize ? optimize->GetSceneBundleName() : std::string();
    orignalScenePos = sceneFocusTransform ? sceneFocusTransform->GetPosition() : Vector3();
    state = State::WaitLoadScene;
    verifyCount = 0;
    nextCloseSceneTime = 0;
    // Fixed here because the queue shrinks during the walk; the console shows progress against
    // this number, from [0/3] to [1/3] when the first of three scenes is taken.
    verifyMaxCount = static_cast<int>(waitLoadSceneQueue.size());
    ConsoleLog(Format("[{0}/{1}] 开始检测Scene", 0, verifyMaxCount));
    BeginErrorLogRun("======================开始Scene检测======================");
}

void WebGLVerifySceneProfile::Update() {
    // Each step acts only in its own state, so the calls can follow one another in every frame. In
    // state `None`, as after `Stop`, all three return at once.
    UpdateLoadScene();
    UpdateLoadEnv();
    UpdateCloseScene();
}

void WebGLVerifySceneProfile::UpdateLoadScene() {
    if (state != State::WaitLoadScene || waitLoadSceneQueue.empty()) return;
    const std::string bundleName = std::move(waitLoadSceneQueue.front());
    waitLoadSceneQueue.pop_front();
    ++verifyCount;
    ConsoleLog(Format("[{0}/{1}] 正在加载Prefab: {2}", verifyCount, verifyMaxCount, bundleName));
    state = State::SceneLoading;
    // The loader that the walk asks for the scene (by bundle, by the bundle's last name, alone) does nothing here and
    // never answers, so the walk waits at its first scene; its answer would move it on to the scene's environment.
}

void WebGLVerifySceneProfile::UpdateLoadEnv() {
    if (state != State::SceneLoadComplete || waitLoadLoadEnvQueue.empty()) return;
    state = State::SceneEnvLoading;
    if (!FindSceneOptimize()) state = State::WaitLoadScene;
}

void WebGLVerifySceneProfile::UpdateCloseScene() {
    if (state != State::SceneEnvLoaded || waitCloseSceneQueue.empty()) return;
    const float now = SRPTime::GetFrameTime();
    if (now < nextCloseSceneTime) return;
    nextCloseSceneTime = now + kSceneCloseSeconds;
    if (verifyCount < verifyMaxCount) {
        state = State::WaitLoadScene;
        return;
    }
    state = State::None;
    if (auto done = std::exchange(completeCallback, {})) done();
    ConsoleLog(Format("检验完成! 数量 {0}", verifyMaxCount));
    EndErrorLogRun("======================结束Scene检测======================");
}

void WebGLVerifySceneProfile::Stop() {
    isOpen = false;
    waitLoadSceneQueue.clear();
    waitLoadLoadEnvQueue.clear();
    waitCloseSceneQueue.clear();
    // This is what halts the walk, as its `Update` looks at the state and not at `isOpen`.
    state = State::None;
    EndErrorLogRun("======================结束Scene检测======================");
}

void WebGLVerifyProfiles::SetView(host::GameObject* buttonTemplate, IText* console, IButton* parentButton) {
    btnPrefab = buttonTemplate;
    consoleText = console;
    parentBtn = parentButton;
}

void WebGLVerifyProfiles::Start() {
    isOpen = true;
    // The buttons are made at the first opening and only shown again later, so a label still
    // matches a walk that was left standing.
    if (view.IsCreated()) return view.SetActive(true);
    view.Begin(btnPrefab, parentBtn);
    pauseOrNextBtn = view.Add("PauseOrNext", Guarded([this] { OnClickPauseOrNext(); }));
    prefabBtn = view.Add("开始Prefab检测", Guarded([this] { OnClickPrefabBtn(); }));
    sceneBtn = view.Add("开始Scene检测", Guarded([this] { OnClickSceneBtn(); }));
    view.End();
}

void WebGLVerifyProfiles::Stop(ReportCallback callback) {
    // The buttons stay; a walk stands still until the panel opens again.
    isOpen = false;
    if (callback) callback(true, "");
}

void WebGLVerifyProfiles::FreeResources() {
    // Fresh objects replace both walks, which drops their callbacks and queues without writing a
    // closing report.
    view.Forget();
    // The walks' completions hold this recorder, and their instances and layers the scene.
    verifyPrefab = {};
    verifyScene = {};
}

void WebGLVerifyProfiles::Update() {
    // Instance lifetimes are measured in frame time, so those that expire while the panel is
    // closed are released one a frame after it reopens.
    if (!isOpen) return;
    // A walk that ends here sets `profileState` to `None` through its callback, so the test below
    // already sees the new value.
    if (profileState == ProfileState::PrefabProfiling) verifyPrefab.Update();
    if (profileState == ProfileState::SceneProfiling) verifyScene.Update();
}

void WebGLVerifyProfiles::SetSceneFocusTransform(host::Transform* focusTransform) {
    // Both walks get the transform, but read it at different times: the prefab walk for every
    // actor it places, the scene walk once at its start.
    verifyPrefab.SetSceneFocusTransform(focusTransform);
    verifyScene.SetSceneFocusTransform(focusTransform);
}

void WebGLVerifyProfiles::OnClickPauseOrNext() {
    verifyPrefab.PauseOrNext();
}

void WebGLVerifyProfiles::OnClickPrefabBtn() {
    // The button works as a switch. Stopping by hand does not run the walk's callback, so this
    // case resets state and label itself; a walk that ends by itself does it through the callback
    // given to `Start`.
    switch (profileState) {
        case ProfileState::PrefabProfiling:
            verifyPrefab.Stop();
            profileState = ProfileState::None;
            return SetLabel(prefabBtn, "开始Prefab");
        case ProfileState::None:
            profileState = ProfileState::PrefabProfiling;
            verifyPrefab.Start(consoleText, Guarded([this] {
                                   profileState = ProfileState::None;
                                   SetLabel(prefabBtn, "开始Prefab");
                               }));
            return SetLabel(prefabBtn, "结束Prefab");
        // While the scene walk runs, the click starts nothing and only sets the idle label, as
        // both walks share the console text and the error log.
        case ProfileState::SceneProfiling: return SetLabel(prefabBtn, "开始Prefab");
    }
}

void WebGLVerifyProfiles::OnClickSceneBtn() {
    // Mirrors the prefab button, with the roles of the two walks exchanged: a click during the
    // prefab walk leaves that walk running.
    switch (profileState) {
        case ProfileState::SceneProfiling:
            verifyScene.Stop();
            profileState = ProfileState::None;
            return SetLabel(sceneBtn, "开始Scene");
        case ProfileState::None:
            profileState = ProfileState::SceneProfiling;
            verifyScene.Start(consoleText, Guarded([this] {
                                  profileState = ProfileState::None;
                                  SetLabel(sceneBtn, "开始Scene");
                              }));
            return SetLabel(sceneBtn, "结束Scene");
        case ProfileState::PrefabProfiling: return SetLabel(sceneBtn, "开始Scene");
    }
}

}  // namespace skiff
