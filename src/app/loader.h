#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {

class JsonArray;
class JsonObject;
class LuaBundleLoader;
class WebGLNativeData;

/// Brings the client from an empty start to where the scripts can run, in eight steps with one result, and then goes on
/// fetching in the background what the game will need next. One loader serves one run. Make it with `MakeRef`: answers
/// that are still under way keep it alive, and are dropped once it has been stopped.
///
/// The steps are in loader.cpp, the launch query in loader_query.cpp and the background work in loader_preload.cpp.
class WebGLLoader final : public RefCounted {
public:
    SKIFF_MEMBER_ENUM(LoadStepType, int, QueryUrl, ApkUpdate, VersionTxt, InitCfgLzma, LanguagePackage, Shader,
                      InitResLzma, LoginLuaLzma, Max);
    /// One runs at a time, the lowest that waits first.
    SKIFF_MEMBER_ENUM(PreLoadStepType, int, LoginBaseLzma, LoginCgAB, XinshouLuaLzma, GameLuaLzma, GamebaseLzma,
                      GamebasePackage, GamebaseXinshouLzma, FontDefaultTTF, GameAttachLzma, GameAttachXinshouLzma,
                      SmallGameLzma, MainUIAliasSpriteAtlas, XinshouSceneLzma, XinshouScenePackage, GameSceneAB,
                      Xinshou0Lzma, Xinshou1Lzma, StealXinshou, Max);
    SKIFF_MEMBER_ENUM(State, int, None, WaitLoad, Loading, LoadSucc, LoadFail, LoadCancel, WaitDecompress,
                      DecompressEnd);

    struct LoadParams {
        std::vector<std::string> queryUrls;
        /// When there is one, no other is asked.
        std::string auditQueryUrl;
        std::string overrideUpdateUrl;
        std::string replyKey;
    };
    struct LoadResult {
        bool isSucc = false;
        bool isLoading = false;
        /// For the player; may be empty.
        std::string failedReason;
    };
    struct PreloadParams {
        std::string gameSceneBundleName;
        /// Templates of the login cut-scene.
        std::vector<std::string> loginCgs;
    };

    using Action = std::function<void()>;
    using Progress = std::function<void(float progress)>;
    using Completion = std::function<void(bool isSucc)>;
    using StepProgress = std::function<void(LoadStepType step, float progress)>;
    using ResultCallback = std::function<void(const LoadResult& result)>;

    /// The first step waits this long after `StartLoad`, and each later one this long after the one before, however
    /// quickly the steps finish.
    static constexpr float kFirstTickDelay = 0.1f;
    static constexpr float kTickInterval = 0.01f;

    static constexpr std::string_view loginLuaAbName = "lua/login_ab";
    static constexpr std::string_view gameCfgLuaAbName = "lua/gamecfg_ab";
    static constexpr std::string_view gameLuaAbName = "lua/game_ab";
    static constexpr std::string_view miscLuaAbName = "lua/misc_ab";
    static constexpr std::string_view xinshouLuaAbName = "lua/xinshou_ab";
    static constexpr std::string_view buildVersion = "V2";
    /// The tutorial's scene.
    static constexpr int xinshouSceneId = 201;

    std::function<void(const JsonArray* urls)> saveFallbackUrlCallback;
    std::function<void(const std::string& cdn)> setDataCDNFunc;
    PreloadParams preloadParams;

    void SetIsUseDxt(bool value) { useDxt = value; }
    /// Not owned; it must last until `StopLoad`.
    void SetLuaBundleLoader(LuaBundleLoader* loader) { luaBundleLoader = loader; }

    /// The result comes once, and not at all after `StopLoad` or when an application update has taken over.
    void StartLoad(LoadParams params, StepProgress progress, ResultCallback complete);
    /// Also steps the download queue, the disk cache's writes and the background lists.
    void Update();
    void StopLoad();

    const LoadResult& GetLoadResult() const { return loadResult; }
    State GetState(LoadStepType step) const { return loadStepDic[ToUnderlying(step)]; }
    State GetState(PreLoadStepType step) const { return preloadStepDic[ToUnderlying(step)]; }
    const std::string& GetAssetVersion() const { return assetVersion; }
    /// The reply's text, handed out once.
    std::string GetQueryContent() { return std::exchange(queryContent, {}); }
    /// Null until a reply has been parsed. One that refused the login is kept too.
    std::shared_ptr<const JsonObject> GetQueryContentTab() const { return queryContentTab; }

    /// A step runs at most once in a run.
    void AddPreloadStep(PreLoadStepType step);
    /// Work that has begun goes on, but no longer holds up the other steps.
    void StopPreloadStep(PreLoadStepType step);
    /// Called once, when all that the game's base needs is there; perhaps at once.
    void RegisterGameBaseLzmaLoadSuccCallback(Action callback);
    void SetSmallGameLzmaName(std::string_view name) { smallGameLzmaName = name; }
    /// Loads the tutorial's Lua bundle, or all four in order. Requests may overlap, and each completes once.
    void LoadLuaLzmaBundles(Progress progress, Completion complete, bool isXinshou);

private:
    enum class PackageCheck { Refused = -1, UpToDate, Updating };

    struct LuaAssetBundleItem {
        std::string_view abName;
        State state = State::WaitLoad;
    };
    struct LuaRequest {
        /// How many of the bundles it needs.
        int count;
        Progress progress;
        Completion complete;
    };
    struct ContainerStep;

    /// Wraps a completion so that it does nothing after a stop.
    template <class Callback>
    auto UnlessStopped(Callback callback) {
        return [self = Ref(this), callback](auto&&... results) {
            if (!self->isStopped) callback(std::forward<decltype(results)>(results)...);
        };
    }

    void Dispose();
    void UpdateLoadStep();
    void OnLoadStepStart(LoadStepType step);
    void OnLoadStepSuccess(LoadStepType step, float progress = 1);
    void OnLoadFail(LoadStepType step, std::string_view failedReason = {});
    void OnAllSucc();
    /// Notes the failure and moves to the other update URL. False when that has failed too, or there is none.
    bool TrySwitchUpdateUrl(const std::string& failUrl);
    void MarkUpdateUrlFail(const std::string& failUrl);
    bool AllUpdateUrlFail() const;

    void RequestQueryUrl(const std::string& queryUrl);
    void OnQueryRequestCallback(const std::string& queryUrl, bool isSucc, const std::string& content);
    std::string DecodeQueryContent(const std::string& queryUrl, const std::string& content) const;
    bool CheckQueryDataIsValid(std::string& invalidReason);
    PackageCheck CheckPkgVertion() const;
    void StartDownloads();
    void SaveFallbackQueryUrl(const JsonArray* urls) const;
    void SettleAssetVersion(const std::string& queryUrl);
    void LoadVersionTxt();
    void UseAssetVersion();

    void LoadInitCfgLzma();
    void LoadLanguagePackage();
    void LoadShader();
    void LoadInitResLzma();
    void LoadLoginLuaLzma();
    void LoadContainer(const ContainerStep& container);
    bool ReadInitCfg(WebGLNativeData data, const std::string& url, const std::string& cachePath);
    bool ReadInitRes(WebGLNativeData data, const std::string& url, const std::string& cachePath);
    void TryLoadAssets();

    void UpdatePreloadStep();
    void StartPreloadWork(PreLoadStepType step, const Action& done);
    void OnCompletePreloadStep(PreLoadStepType step);
    void NotifyIfGameBaseLoaded();
    void LoadLzmaAndLoadAB(std::string_view requestedName, const Action& done);
    void LoadLoginCGAB(const Action& done);
    void TryUpdateLoadLuaLzmaBundle();
    void OnLoadLuaAbComplete(bool isSucc, const std::string& updateUrl);
    int GetWantedLuaBundleCount() const;

    LoadParams loadParams;
    StepProgress loadProgressCallback;
    ResultCallback loadCompeteCallback;
    LoadResult loadResult;
    LuaBundleLoader* luaBundleLoader = nullptr;
    bool useDxt = false;
    bool isStopped = false;

    std::array<State, ToUnderlying(LoadStepType::Max)> loadStepDic{};
    float nextLoadTime = 0;
    /// -1 while the audit URL is in use.
    int curQueryUrlIndex = -1;
    std::string curQueryUrl;
    std::string queryContent;
    std::shared_ptr<const JsonObject> queryContentTab;
    std::string assetVersion;
    // Never cleared: once both have failed, the next failure of any step is final.
    bool updateUrl1Fail = false;
    bool updateUrl2Fail = false;

    std::array<State, ToUnderlying(PreLoadStepType::Max)> preloadStepDic{};
    float nextPreloadTime = 0;
    std::string smallGameLzmaName;
    Action gameBaseLzmaLoadSuccCallback;

    std::array<LuaAssetBundleItem, 4> luaBundleItemList{
        {{xinshouLuaAbName}, {miscLuaAbName}, {gameCfgLuaAbName}, {gameLuaAbName}}};
    /// The first that has not loaded.
    int loadLuaBundleIndex = 0;
    std::vector<LuaRequest> luaRequests;
};

}  // namespace skiff
