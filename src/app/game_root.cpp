// The orders in which the subsystems start, run each frame and stop. Each relies on those before it.

#include "app/game_root.h"

#include "app/game_engine_event.h"
#include "app/loader_view.h"
#include "app/lua/bundle_loader.h"
#include "app/lua/confuse.h"
#include "app/lua/game_script.h"
#include "app/lua/lua_call.h"
#include "app/lua/native_datas.h"
#include "assets/animation_pools.h"
#include "assets/host_prefab_pools.h"
#include "assets/instance_pools.h"
#include "assets/load_packages.h"
#include "assets/load_pools.h"
#include "assets/mesh_pools.h"
#include "assets/skeleton/skeleton_pools.h"
#include "assets/sprites/resource_asset_attach.h"
#include "assets/ui_lods.h"
#include "core/engine_behaviour.h"
#include "core/logs.h"
#include "core/scheduling/framework_scheduler.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "core/util_app.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/window/host_fps_sampler.h"
#include "devtools/profiling/window/profile_window.h"
#include "devtools/profiling/window/show_fps.h"
#include "devtools/profiling/window/wasm_split_window.h"
#include "gameplay/game_layers.h"
#include "host/base/log.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"
#include "host/scene/scene.h"
#include "host/tween/tweens.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/disk_cache.h"
#include "loading/cache/encrypt.h"
#include "loading/cache/js_gc.h"
#include "loading/cache/memory_pressure.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "loading/download/update_url.h"
#include "loading/languages/languages.h"
#include "loading/login_log.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/preload.h"
#include "loading/string_pool.h"
#include "object/com_core.h"
#include "object/data/datas.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/object_engine.h"
#include "object/ui_prefab_pools.h"
#include "platform/android/android_class.h"
#include "platform/android/tools.h"
#include "platform/audio/audio_hosts.h"
#include "platform/audio/html_audio.h"
#include "platform/bridge_builder.h"
#include "platform/js_to_engine.h"
#include "platform/js_utility.h"
#include "platform/mini_game.h"
#include "platform/platform_device.h"
#include "platform/player_prefs.h"
#include "platform/report.h"
#include "platform/touch.h"
#include "render/batch/batch_engine.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/material_pools.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/objects/render_engine.h"
#include "scene/scene_engine.h"
#include "ui/canvas/canvas.h"
#include "ui/text/text_graphic.h"
#include "world/animation/gpuskin/clip_pools.h"

namespace skiff {
namespace {

constexpr float kUICameraDepth = 10;
constexpr std::string_view kBootViewBundle = "uis/resourcesview_prefab";

// Kept outside the object because a restart destroys one root and builds another. `instance` is
// set in `Awake` and cleared in `OnDestroy`; `hasEntryScriptSucceeded` keeps the last outcome
// until the next load ends.
struct State {
    GameRoot* instance = nullptr;
    bool hasEntryScriptSucceeded = false;
} state;

// A pool added here needs its line in `StopAssetPools` and, if it works each frame, in
// `UpdateTypedPools`. The two load pools and `GameObjects` are absent from the latter because
// `UpdateLoad` updates them itself, ahead of the typed pools.
void StartAssetPools() {
    AssetLoadPools::Initialize();
    RAssetLoadPools::Initialize();
    AnimationClipPools::Instance().Initialize();
    RGUIAnimationClipPools::Instance().Initialize();
    AvatarPools::Instance().Initialize();
    SkeletonDataAssetPools::Instance().Initialize();
    TexturePools::Instance().Initialize();
    RGUIGPUSkinAnimationClipPools::Instance().Initialize();
    MaterialPools::Initialize();
    MeshPools::Instance().Initialize();
    BakeMeshPools::Instance().Initialize();
    SceneMeshPools::Instance().Initialize();
    PrefabPools::Instance().Initialize();
    GameObjects::Initialize();
}

void UpdateTypedPools() {
    AnimationClipPools::Instance().Update();
    RGUIAnimationClipPools::Instance().Update();
    AvatarPools::Instance().Update();
    MaterialPools::Update();
    MeshPools::Instance().Update();
    BakeMeshPools::Instance().Update();
    SceneMeshPools::Instance().Update();
    SkeletonDataAssetPools::Instance().Update();
    TexturePools::Instance().Update();
    RGUIGPUSkinAnimationClipPools::Instance().Update();
    PrefabPools::Instance().Update();
}

// `GameObjects` starts last but stops before the typed pools, so that instances are let go of
// ahead of the pools their assets come from.
void StopAssetPools() {
    AssetLoadPools::OnGameStop();
    RAssetLoadPools::OnGameStop();
    GameObjects::OnGameStop();
    AnimationClipPools::Instance().OnGameStop();
    RGUIAnimationClipPools::Instance().OnGameStop();
    AvatarPools::Instance().OnGameStop();
    SkeletonDataAssetPools::Instance().OnGameStop();
    PrefabPools::Instance().OnGameStop();
    TexturePools::Instance().OnGameStop();
    RGUIGPUSkinAnimationClipPools::Instance().OnGameStop();
    MaterialPools::OnGameStop();
    MeshPools::Instance().OnGameStop();
    BakeMeshPools::Instance().OnGameStop();
    SceneMeshPools::Instance().OnGameStop();
}

/// Draws a boot view's canvas with the UI camera, as the views of the game are drawn.
RGUINode* ShowWithUICamera(RGUINode* view) {
    if (RGUICanvas* canvas = view ? view->GetCom<RGUICanvas>() : nullptr) {
        // `BuildFirstScene` creates the camera under this very path, so the names there and here
        // must change together.
        canvas->SetCamera(host::GameObject::Find("GameRoot/UICamera")->GetComponent<host::Camera>());
    }
    // Returned even when it is null or has no canvas, so the call can be wrapped around
    // `Instantiate`; the caller still has to allow for null.
    return view;
}

/// Builds the boot views from one blank template, which each names in turn.
class BootViews {
public:
    // The bundle name is the same for every boot view and is set once. Only the asset name changes
    // between calls.
    BootViews() : blank(RGUIGameObjects::CreateSimpleGo("None")) {
        identifier = blank->AddComponent<RGUIPrefabIdentifier>();
        identifier->abName = kBootViewBundle;
    }

    RGUINode* Instantiate(std::string_view assetName) {
        // Has to be written before the template is instantiated below, since it is what tells one
        // view from the next: "fpscontrol.prefab" and "loadingview.prefab" come from the same
        // blank object.
        identifier->assetName = assetName;
        return RGUIGameObjects::InstantiateNode(blank, host::GameObject::Find("GameRoot/UILayer")->GetTransform());
    }

private:
    host::GameObject* blank;
    RGUIPrefabIdentifier* identifier;
};

}  // namespace

GameRoot::GameRoot() : Behaviour(Ticking::Yes) {}

// Defaulted here, where the types held by the `unique_ptr` members are complete, as deleting them
// requires.
GameRoot::~GameRoot() = default;

GameRoot* GameRoot::Instance() {
    return state.instance;
}

bool GameRoot::HasEntryScriptSucceeded() {
    return state.hasEntryScriptSucceeded;
}

// Serves both the first start, through `Client::Start`, and `FinishRestart`, so each run begins
// with the same tree. Other code finds "GameRoot/UILayer" and "GameRoot/UICamera" by path.
void GameRoot::BuildFirstScene() {
    host::GameObject* root = host::GameObject::Create("GameRoot");
    for (const char* name : {"UILayer", "SceneObjLayer", "EffectLayer", "LoaderLayer", "EventSystem"}) {
        host::GameObject::Create(name, root->GetTransform());
    }
    host::GameObject::Find("GameRoot/UILayer")->SetLayer(host::Layers::kUI);

    auto* camera = host::GameObject::Create("UICamera", root->GetTransform())->AddComponent<host::Camera>();
    camera->SetTag("UICamera");
    camera->SetBackgroundColor(Color::Black());
    camera->SetOrthographic(true);
    // Models and effects shown inside views are drawn by the UI camera too, between the canvases.
    int32_t mask = 1 << host::Layers::kUI;
    // A negative number marks a layer that is not there, and shifting by it would be undefined, so
    // it is skipped. Layers 5 and 8, for example, would give 32 | 256 = 288.
    for (const int layer :
         {GameLayers::GetUI3D(), GameLayers::GetUI3DEffect(), GameLayers::GetUI3DTerrain(), GameLayers::GetUIEffect1()})
        if (layer >= 0) mask |= 1 << layer;
    camera->SetCullingMask(mask);
    camera->SetClearFlags(host::CameraClearFlags::Depth);
    camera->SetDepth(kUICameraDepth);
    // Added last, so that the layers and the camera already exist when the root's own code runs.
    root->AddComponent<GameRoot>();
}

void GameRoot::Awake() {
    WebGLLogs::Initialize();
    WebGLLoginLog::LogStep("[GameRoot] Awake");
    host::Window::SetScreenSleepAllowed(false);
    state.instance = this;
    GetGameObject()->MakePersistent();
    profileWindow = std::make_unique<ProfileWindow>();
    // Finds the root at the time of the call and answers 0 unless Lua is running, since the window
    // exists before any script does.
    profileWindow->collectgarbageAction = [](std::string_view option) {
        const GameRoot* root = Instance();
        return root && root->IsLuaStateOpening() ? root->script->Collectgarbage(option) : 0.0;
    };
    // From here `Update` steps the engine through `ExecuteUpdate`, and the automatic stepping
    // would be a second one. `OnDestroy` turns it on again.
    DIZEredor::isAutoUpdate = false;
}

void GameRoot::Start() {
    WebGLLoginLog::LogStep("[GameRoot] Start");
    InitScriptVersion();
    // Comes before the loader and the script are made, because the settings, the device and the
    // pools they work with are set up here.
    StartSubsystems();

    webGLLoader = MakeRef<WebGLLoader>();
    webGLLoader->saveFallbackUrlCallback = WebGLChannelAgent::SaveFallbackUrl;
    webGLLoader->setDataCDNFunc = WebGLDevice::SetDataCDN;
    luaLoader = std::make_unique<LuaBundleLoader>();
    script = std::make_unique<GameScript>();
    luaLoader->SetLuaState(&script->GetState());
    webGLLoader->SetIsUseDxt(WebGLDevice::IsUseDXT());
    // Hands over a plain pointer; `luaLoader` remains the owner.
    webGLLoader->SetLuaBundleLoader(luaLoader.get());
    wasmSplitWindow = std::make_unique<WebGLWasmSplitWindow>();
    WebGLTouch::Initialize();
    // Goes last, as it fills `wasmSplitWindow` and starts `webGLLoader`, both created above.
    StartupWebGLLoad();
}

// Reads a number and an optional time split by a bar. "57|abc" sets both, "57" leaves the time as
// it was, and "x|abc" keeps the old number but takes the time. A missing or blank resource changes
// nothing.
void GameRoot::InitScriptVersion() {
    const auto asset = host::Resources::Load<host::TextAsset>("version");
    if (!asset || Trim(asset->GetText()).empty()) return;
    // Trimmed before splitting, so that a closing line break does not stick to the last field. The
    // fields are views, so the asset has to stay alive while they are read.
    const std::vector<std::string_view> fields = Split(Trim(asset->GetText()), '|');
    scriptVersion = ParseInt(fields[0]).value_or(scriptVersion);
    if (fields.size() > 1) scriptVersionTime = fields[1];
    Log::Error("当前底层版本：{0}, {1}", scriptVersion, scriptVersionTime);
}

void GameRoot::StartSubsystems() {
    SystemInfos::s_isGamePlaying = true;
    SystemInfos::s_isAssetBundle = true;
    REngine::Initialize();
    WebGLPlayerPrefs::Initialize();
    WebGLChannelAgent::Initialize();
    WebGLDevice::Initialize();
    // Taken after `WebGLChannelAgent::Initialize`, and before the first subsystem that is
    // configured from it.
    const WebGLPlatSetting& setting = WebGLChannelAgent::platSetting;

    RGUICore::defaultRGUIMaterial =
        MakeRef<RMaterial>(RResources::LoadShader("Shaders/BootUI", RShaders::bootUIShaderName).Get());
    // On the lowest tier the setting is not applied, and the flag keeps the value it has.
    if (WebGLMemory::memoryCapacity > MemoryCapacity::Lowest) RGUICore::isUseSdfText = setting.isUseSdfText;
    // The in-house animator drives what batch frames draw. Batch drawing asked for without the batch renderer never
    // draws, and the host animator then poses the figures that forward frames draw.
    RGUICore::isUseRAnimator = setting.isUseRAnimator && setting.isUseRBatch && setting.isUseRBatchDraw;
    // True whenever the batch renderer is off, whatever the reserve setting says; with the batch
    // renderer on, the setting decides.
    REngineCore::isReserveHostGo = setting.isUseReserveHostObjects || !setting.isUseRBatch;
    RGUIEngine::Initialize(true);
    // Paired with the removals in `StopGame` and `OnDestroy`, since the list would otherwise keep
    // pointing at a root that is gone.
    Executers::Instance().AddExecuter(this, true);

    SystemInfos::s_DebugMode = setting.isDebug;
    SystemInfos::s_Web = WebGLDevice::IsWeb();
    SystemInfos::s_isIosWeb = WebGLDevice::IsIosWeb();
    SystemInfos::s_isSimulator = OrNeutral(DeviceTool::IsEmulator);

    WebGLBridgeBuilder::Initialize();
    WebGLMemory::Initialize();
    WebGLLanguages::Initialize(setting.isUseLanguage);
    WebGLSharedBuffers::Initialize();
    WebGLLzmaBundles::Initialize();
    WebGLBundleCache::Initialize();
    StartAssetPools();
    WebGLPreLoad::Initialize();
    PlatformAudio::InitializeAdapters();
    RGLEngine::Initialize(setting.isUseRGLDraw);
    WebGLHTMLAudio::Initialize();
    RBatchEngine::Initialize(setting.isUseRBatch, setting.isUseRBatchDraw, setting.batchBufferType,
                             setting.isUseMeshLod, WebGLDevice::CalcUsePipelineGroupType());
    RSceneEngine::Initialize();
    NativeDataBundles::Initialize();
    WebGLLuaNativeDatas::Initialize();
    WebGLDiskCache::Initialize(WebGLDevice::IsAndroidWx());
    PlatformAudio::InitializeLateAdapters();
    RGUIWxInputFieldKeyboard::Initialize();
    RGUIMgcInputFieldKeyboard::Initialize();
    JsToEngine::Initialize();

    // Registers this very object, so `OnDestroy` has to put null back.
    WebGLLoadUtility::SetWebGlLoadInterface(this);
    WebGLLoadUtility::SetDelDiskCacheFileAction(WebGLDevice::DelFile);
    // The variadic lambda passes on whatever pacing values come with the mode, so their number and
    // types are not fixed here. Only the mode is turned into its plain number.
    WebGLDiskCache::SetDiskCacheModeHook([](WebGLDiskCache::CacheMode mode, auto... pacing) {
        WebGLChannelAgent::SetDiskCacheMode(ToUnderlying(mode), pacing...);
    });
    if (WebGLChannelAgent::IsScriptHost()) {
        WebGLJSGC::Initialize(WebGLJSUtility::WebJS_StartAutoTriggerGC, WebGLJSUtility::WebJS_GC);
    }
    // The text is set before `InitEncryptKey`, which takes no argument, and both happen before
    // `StartupWebGLLoad` starts any download.
    EncryptMgr::SetKeyText(setting.assetKey);
    EncryptMgr::InitEncryptKey();
    ReportMgr::Initialize();
}

void GameRoot::StartupWebGLLoad() {
    WebGLLoginLog::LogStep("[GameRoot] StartupWebGLLoad");
    // The progress and completion callbacks below use `loaderView` without testing it, so the view
    // has to exist before the load starts.
    CreateUI();

    const WebGLPlatSetting& setting = WebGLChannelAgent::platSetting;
    WebGLLoader::LoadParams params{WebGLChannelAgent::GetQueryUrls(), WebGLChannelAgent::GetAuditQueryUrl(),
                                   setting.overrideUpdateUrl, setting.replyKey};
    // "a/b" becomes "a/b/", while an empty override stays empty instead of turning into a lone
    // slash.
    if (!params.overrideUpdateUrl.empty() && !params.overrideUpdateUrl.ends_with('/')) params.overrideUpdateUrl += '/';
    ReportUrl = setting.reportUrl;

    const bool isOpenProfile = WebGLChannelAgent::IsOpenProfile();
    WebGLLuaNativeDatas::isOpenProfile = WebGLLuaConfuse::isOpenProfile = SystemInfos::s_isOpenProfile = isOpenProfile;
    SystemInfos::s_isUseDxt = WebGLDevice::IsUseDXT();
    if (isOpenProfile) Log::Error("[WebGLLoader] 注意：当前开启了Profile模式, 可能对性能造成影响！");
    if (isOpenProfile) profileWindow->Open();

    // Both callbacks capture this object without owning it, so the loader must be stopped before
    // the root goes away.
    webGLLoader->StartLoad(
        std::move(params),
        [this](WebGLLoader::LoadStepType step, float progress) { loaderView->OnLoadProgress(step, progress); },
        [this](const WebGLLoader::LoadResult& result) { OnLoadComplete(result); });
}

// The sprite and UI data are read before any view is built, because the views are instantiated
// from what was read. A resource that is not there is skipped.
void GameRoot::CreateUI() {
    if (const auto data = host::Resources::Load<host::TextAsset>(RGUIResourceSpriteDatas::kResourceName)) {
        MemStream stream(data->GetBytes());
        RunGuarded([&] { RGUIResourceSpriteDatas::ReadResourceData(stream); });
    }
    if (const auto data = host::Resources::Load<host::TextAsset>(RGUIDatas::rguiResource)) {
        MemStream stream(data->GetBytes());
        RGUIDatas::ReadResourceData(stream);
    }
    BootViews views;
    if (RGUINode* fps = ShowWithUICamera(views.Instantiate("fpscontrol.prefab"))) {
        host::GameObject* object = fps->GetGameObject();
        ShowFPS* overlay = object->GetComponent<ShowFPS>();
        // A view that brings no overlay of its own gets one, so the text below can be set either
        // way.
        if (!overlay) overlay = object->AddComponent<ShowFPS>();
        overlay->text = static_cast<RGUIText*>(fps->GetComInChildrenNodes(ComType::Text, false, true, true));
        // This action is static and can outlast the root, so it captures nothing and asks
        // `Instance` at each call.
        ShowFPS::luaMemoryAction = [] {
            const GameRoot* root = Instance();
            return root && root->IsLuaStateOpening() ? root->script->GetLuaMemoryInfo().x : 0.0;
        };
    }
    views.Instantiate("runtimeguiblock.prefab");
    profileWindow->Initialize(ShowWithUICamera(views.Instantiate("profilewindow.prefab")));
    wasmSplitWindow->Initialize(views.Instantiate("wasmsplitwindow.prefab"));
    views.Instantiate("windowuser.prefab");
    RGUINode* loading = ShowWithUICamera(views.Instantiate("loadingview.prefab"));
    loaderView = std::make_unique<RGUIWebGLLoaderView>(loading);
    loaderView->SetLangTypeOnGameStart(0);
}

// Ends the load in one of two ways, after the view has been told. The fallback reason is also
// passed on success, where `isSucc` says that there was no failure.
void GameRoot::OnLoadComplete(const WebGLLoader::LoadResult& result) {
    const std::string reason = result.failedReason.empty() ? " Lua加载不成功" : result.failedReason;
    loaderView->OnLoadComplete(result.isSucc, reason);
    if (result.isSucc) return OnGamePlay();
    state.hasEntryScriptSucceeded = false;
    Log::Error("【游戏启动失败】 {0}", reason);
}

void GameRoot::OnGamePlay() {
    // A load that succeeded can still end with false here, if the entry script does not start.
    state.hasEntryScriptSucceeded = script->StartGame();
    profileWindow->StartGame(&script->GetState());
}

// Guards the per-frame and application calls into the script. It is false before `Start` has made
// the script, until `StartGame` has run, and once `CloseGame` or the quit has let go of it.
bool GameRoot::IsLuaStateOpening() const {
    return GetScript() && script->IsStarted();
}

// One frame: the engine and the scripts, then the platform services, then the load passes, then
// the UI, scene and cache work. The scripts run ahead of the load passes, so what they request can
// be taken up in the same frame.
void GameRoot::Update() {
    WebGLLogs::Update();
    WebGLProfiles::OnGameUpdateBegin();
    RGUIEngine::OnGameUpdateStart();
    DIZEredor::ExecuteUpdate();
    if (IsLuaStateOpening()) script->Update();

    StringPool::Update();
    WebGLMemory::Update();
    PlatformAudio::UpdateAdapters();
    WebGLUpdateUrl::Update();
    WebGLJSGC::Update();
    UILods::Update();
    WebGLLzmaBundles::Update();
    PlatformAudio::UpdateLateAdapters();
    // Null before `Start` and again after `StopGame`, while this object may still be updated until
    // the delayed part of a restart.
    if (luaLoader) luaLoader->Update();
    if (wasmSplitWindow) wasmSplitWindow->Update();

    const int passes = WebGLLoadUtility::IsUseUIHighPriority() ? LuaCall::updateLoopInHighPriority
                                                               : LuaCall::updateLoopInNormalPriority;
    // `restartDone` is tested before each pass, because a pass can complete a load whose callback
    // asks for a restart. With three passes, a restart during the first keeps the other two from
    // touching stopped pools.
    for (int pass = 0; pass < passes && restartDone; ++pass) UpdateLoad();
    profileWindow->Update();

    RGUIEngine::Update();
    RSceneEngine::Update();
    WebGLDiskCache::Update();
    WebGLLuaNativeDatas::Update();
    RGUIEngine::OnGameUpdateEnd();
    WebGLProfiles::OnGameUpdateEnd();
}

// Runs once per pass, which can be several times in a frame, `ClearInEveryFrame` included. Nothing
// added here may count on running once a frame.
void GameRoot::UpdateLoad() {
    WebGLAssetPools::ClearInEveryFrame();
    WebGLPreLoad::Update();
    AssetLoadPools::Update();
    RAssetLoadPools::Update();
    GameObjects::Update();
    WebGLBundleCache::Update();
    WebGLSharedBuffers::Update();
    RGUIEngine::UpdateLoad();
    UpdateTypedPools();
    RMeshLodDatas::Update();
    if (webGLLoader) webGLLoader->Update();
}

void GameRoot::LateUpdate() {
    // The scripts go first, so that what they move late is still laid out and drawn in this frame.
    if (IsLuaStateOpening()) script->LateUpdate();
    RGUIEngine::LateUpdate();
    RGUIEngine::OnGameLateUpdateEnd();
}

void GameRoot::FixedUpdate() {
    // Here the engine goes before the scripts, the reverse of `LateUpdate`, so the scripts act on
    // a step that is already done.
    RGUIEngine::FixedUpdate();
    if (IsLuaStateOpening()) script->FixedUpdate();
}

void GameRoot::OnApplicationFocus(bool isFocused) {
    // Recorded even while no script runs, so engine code can rely on it during loading.
    SystemInfos::s_IsInBackGround = !isFocused;
    if (IsLuaStateOpening()) script->GameFocus(isFocused);
}

void GameRoot::OnApplicationPause(bool isPaused) {
    if (IsLuaStateOpening()) script->GamePause(isPaused);
}

void GameRoot::OnApplicationQuit() {
    // Downloads may still complete as the process winds down, and the loader would take them to the Lua file source.
    if (restartDone && webGLLoader) webGLLoader->StopLoad();
    // Closing the state runs the scripts' finalisers, which flush the files that they left open.
    luaLoader.reset();
    // The bundle loader was given this script's state, so it is let go of first. From here on
    // `IsLuaStateOpening` is false and later calls skip the script.
    script.reset();
}

// Stops everything now except the script, the root's object and the UI engine, which
// `FinishRestart` closes later. A call is ignored while a restart is under way or before `Start`
// has made the loader.
void GameRoot::Restart() {
    if (!restartDone || !webGLLoader) return;
    const bool wasLuaRunning = StopGame();
    // Lua may be on the stack, so its state is closed later. The engine's own scheduler is about to be disposed.
    pendingRestart = wasLuaRunning;
    // The captured reference keeps this object alive until the call. `Stop` may take
    // `pendingRestart` first; since `std::exchange` empties it, whichever comes first closes the
    // game and the other does nothing.
    Vantrel::Scheduler::Delay([self = Ref(this)] {
        if (self->pendingRestart) self->FinishRestart(*std::exchange(self->pendingRestart, std::nullopt));
    });

    // Done before the subsystems stop, so that no tween goes on changing objects they release.
    host::Tweens::KillAll();
    StopSubsystems();
    DIZEredor::DisposeEngine();
}

// Does at once what `Restart` spreads over two steps, and builds no new scene. It closes the Lua
// state immediately, so it must not be called from a script.
void GameRoot::Stop() {
    // `CloseGame` destroys the object that this component belongs to; the reference keeps the
    // component valid until the function returns.
    const Ref<GameRoot> self(this);
    // A restart under way has stopped all but what it closes later, and starts nothing new now.
    if (pendingRestart) return CloseGame(*std::exchange(pendingRestart, std::nullopt));
    if (!restartDone || !webGLLoader) return;
    const bool wasLuaRunning = StopGame();
    host::Tweens::KillAll();
    StopSubsystems();
    DIZEredor::DisposeEngine();
    CloseGame(wasLuaRunning);
}

bool GameRoot::StopGame() {
    // Asked before anything is stopped, because `GameStop` may change the answer and `CloseGame`
    // still needs the earlier one.
    const bool wasLuaRunning = IsLuaStateOpening();
    // Blocks a second restart and ends the load passes of this frame. It is not set back: a new
    // root object takes over after a restart.
    restartDone = false;
    Executers::Instance().RemoveExectuter(this);
    DIZEredor::UnloadAllAssets();
    luaLoader.reset();
    webGLLoader->StopLoad();
    WebGLTouch::Dispose();
    if (wasLuaRunning) {
        script->GameStop();
        // Listeners hear of the stop after the scripts have, and only if scripts were running.
        StopEvent.InvokeGuarded();
    }
    return wasLuaRunning;
}

// Shared by `Restart` and `Stop`. The order is not simply the start reversed: `WebGLLzmaBundles`
// starts before `WebGLBundleCache` and also stops before it. A new subsystem needs its place
// chosen in both lists.
void GameRoot::StopSubsystems() {
    WebGLLanguages::OnGameStop();
    UILods::OnGameStop();
    LoadPackages::OnGameStop();
    MaterialDatas::OnGameStop();
    PlatformAudio::StopAdapters();
    WebGLUpdateUrl::OnGameStop();
    WebGLDevice::OnGameStop();
    PlatformAudio::StopLateAdapters();
    if (RGUIEngine::isOpen) {
        RGUIWxInputFieldKeyboard::OnGameStop();
        RGUIMgcInputFieldKeyboard::OnGameStop();
    }
    RMeshLodDatas::OnGameStop();
    WebGLPreLoad::OnGameStop();
    StopAssetPools();
    WebGLLzmaBundles::OnGameStop();
    WebGLBundleCache::OnGameStop();
    WebGLMemory::OnGameStop();
    ReportMgr::OnGameStop();
    // Clears `gameEngineState`, so the stops that follow no longer find the role or the login step
    // there.
    WebGLGameEngineEvent::OnGameStop();
    profileWindow->OnGameStop();
    WebGLLogs::OnGameStop();
    RSceneEngine::OnGameStop();
    RBatchEngine::OnGameStop();
    WebGLDiskCache::OnGameStop();
    WebGLBridgeBuilder::OnGameStop();
    NativeDataBundles::OnGameStop();
    WebGLLuaNativeDatas::OnGameStop();
    LuaCall::OnGameStop();
}

// The closing half for both `Stop` and `FinishRestart`. Unused assets are unloaded last, once the
// script, the root's object and the UI engine have let go of theirs.
void GameRoot::CloseGame(bool wasLuaRunning) {
    script.reset();
    // The component can outlive its object through a reference, so the object may already be gone.
    if (host::GameObject* object = GetGameObject()) object->Destroy();
    RGUIEngine::OnGameStop();
    if (wasLuaRunning) REngine::OnGameStop();
    host::Scene::UnloadUnusedAssets();
}

void GameRoot::FinishRestart(bool wasLuaRunning) {
    CloseGame(wasLuaRunning);
    // Builds a new root whose own `Start` creates loader, script and subsystems afresh. Nothing is
    // carried over from this object.
    host::Scene::Load(BuildFirstScene);
    DIZEredor::StartUpEngine();
}

void GameRoot::OnDestroy() {
    state.instance = nullptr;
    WebGLLoadUtility::SetWebGlLoadInterface(nullptr);
    // After `StopGame` this has been done already; it matters when the object is destroyed without
    // a stop.
    Executers::Instance().RemoveExectuter(this);
    UtilApp::StopAllRequests();
    // A script can destroy the root's object without a restart, and the loader's callbacks point here.
    if (restartDone && webGLLoader) webGLLoader->StopLoad();
    // Let go of only after the loader has been stopped, since the progress callback calls into
    // this view.
    loaderView.reset();
    // Nothing steps the engine for it any more; left off, its scheduler and render-texture ageing would stand still.
    DIZEredor::isAutoUpdate = true;
}

}  // namespace skiff
