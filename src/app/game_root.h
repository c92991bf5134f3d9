#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/loader.h"
#include "host/base/event.h"
#include "host/base/text.h"
#include "host/scene/component.h"
#include "loading/host_load.h"
#include "render/pipeline/executers.h"

namespace skiff {

namespace host {
class Material;
}

class GameScript;
class RGUIWebGLLoaderView;
class ProfileWindow;
class FPSSampler;
class WebGLWasmSplitWindow;
class ShaderWarmupSetting;

/// The one object that owns a run of the game. It starts, steps and stops every subsystem in a fixed order
/// (game_root.cpp), runs the start-up load behind the loading view, and then hands over to the scripts.
///
/// A native build has no host file cache, so the cache operations of `IWebGLLoad` keep their empty defaults.
class GameRoot final : public host::Behaviour, public IWebGLLoad, public IExecute {
public:
    static inline bool isCollectGraphicMem = false;
    static inline bool isShowGraphicWindow = false;
    /// Where files are uploaded to; may be empty.
    static inline std::string ReportUrl;
    // From the built-in version text.
    static inline int scriptVersion = 0;
    static inline std::string scriptVersionTime;

    /// Raised at a restart while the scripts run, after their own stop function.
    Event<> StopEvent;

    GameRoot();
    ~GameRoot() override;

    /// Null before the first scene is loaded, and for a frame during a restart.
    static GameRoot* Instance();
    /// Makes the object "GameRoot" with its layers and camera. The run starts with the next frame.
    static void BuildFirstScene();
    /// Whether the latest entry script ran without an error; false if none has run.
    static bool HasEntryScriptSucceeded();

    /// Stops everything now, and starts a new run two frames later. The scripts may call it.
    void Restart();
    /// The stop order of a restart, run to its end with no new game after it, for a process that plays again.
    void Stop();

    void Execute(ProcessStep, PipelineContext&) override {}

    bool IsLuaStateOpening() const;
    /// Null before the start, and from a restart on.
    GameScript* GetScript() const { return restartDone ? script.get() : nullptr; }
    /// Null before the start.
    WebGLLoader* GetLoader() const { return webGLLoader.Get(); }
    RGUIWebGLLoaderView* GetLoaderView() const { return loaderView.get(); }
    /// Made with the root; open only while profiling is switched on.
    ProfileWindow& GetProfileWindow() const { return *profileWindow; }
    /// The split-code window, which stays closed in this build. Null before the start.
    WebGLWasmSplitWindow* GetWasmSplitWindow() const { return wasmSplitWindow.get(); }
    /// The page fetched a piece of split code. Before the start there is no window to tell.
    void OnWasmSplitFetchJs(std::string_view jsLine);
    /// The frame-rate sampler on the root's object, added when missing.
    FPSSampler* GetFPSSampler();
    void DestoryLoaderView();
    /// Compiles the collection's variants of the material's shader, once for each shader name.
    void WarmShader(const ShaderWarmupSetting* collection, const host::Material* material);

    /// The launch query's reply; null until one has been read in this run.
    static std::shared_ptr<const JsonObject> GetQueryContentTab();
    static std::string GetUpdateUrl();
    static void SetIsCollectGraphicMem(bool value) { isCollectGraphicMem = isShowGraphicWindow = value; }

    // The phases of the game. "Pre" queues background work; the other two load the Lua bundles now.
    void PreDownloadLuaBundles();
    void DownloadLuaBundles(WebGLLoader::Progress progress, WebGLLoader::Completion complete);
    void PreDownloadGameLuaBundles();
    void DownloadGameLuaBundles(WebGLLoader::Progress progress, WebGLLoader::Completion complete);
    void PreDownloadGameScene(int sceneId, std::string_view bundleName);
    bool RequieNeedUseFullPath() const;

    // Without a report URL these two log that, and never call back.
    void UploadFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                    ReportCallback callback) override;
    void DownLoadFile(std::string_view fileName, ReportCallback callback) override;
    std::string GetReportTitle() override;
    int GetMainRoleLevel() const;
    std::string GetDeviceInfo() const;
    void SaveFile(std::string_view fileName, std::string_view content) const;
    void WriteTextInWxCache(std::string_view textName, std::string_view content) const;

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool isFocused) override;
    void OnApplicationPause(bool isPaused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    static void InitScriptVersion();
    void StartSubsystems();
    void StartupWebGLLoad();
    void CreateUI();
    void OnLoadComplete(const WebGLLoader::LoadResult& result);
    void OnGamePlay();
    void UpdateLoad();
    /// True if Lua was running.
    bool StopGame();
    void StopSubsystems();
    void CloseGame(bool wasLuaRunning);
    void FinishRestart(bool wasLuaRunning);
    void AddPreloadSteps(std::initializer_list<WebGLLoader::PreLoadStepType> steps);

    Ref<WebGLLoader> webGLLoader;
    std::unique_ptr<RGUIWebGLLoaderView> loaderView;
    std::unique_ptr<ProfileWindow> profileWindow;
    std::unique_ptr<WebGLWasmSplitWindow> wasmSplitWindow;
    std::unique_ptr<LuaBundleLoader> luaLoader;
    std::unique_ptr<GameScript> script;
    StringSet warmupSet;
    bool restartDone = true;
    /// While a restart waits to close the old game: whether Lua was running.
    std::optional<bool> pendingRestart;
};

}  // namespace skiff
