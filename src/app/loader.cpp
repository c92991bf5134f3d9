/*
 * Runs the start-up load as a row of steps, each with a state in loadStepDic, and drives the rest
 * of the loading layer once a frame. StartLoad sets the first step waiting, and Update then starts
 * whichever step waits. A step that succeeds sets the next one waiting, and the completion
 * callback gets one result, either when all have succeeded or at the first failure. Containers and
 * the login Lua try another update address before they fail. StopLoad ends everything without
 * calling the completion, and clears the shared caches and queues.
 */
#include "app/loader.h"

#include <algorithm>

#include "app/lua/bundle_loader.h"
#include "app/lua/native_datas.h"
#include "app/misc_bundle_loader.h"
#include "app/startup_keys.h"
#include "assets/pools/host_pools.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/load_cache.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "loading/languages/languages.h"
#include "loading/login_log.h"
#include "loading/native_data/lzma_bundles.h"
#include "object/object_engine.h"
#include "platform/channel_agent.h"
#include "platform/player_prefs.h"
#include "platform/report.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using Step = WebGLLoader::LoadStepType;

// Handed to each request, so the count starts afresh after a switch to the other address.
constexpr int kContainerTries = 8;
constexpr int kContainerTimeout = 60;
constexpr std::string_view kInitCfgLzma = "lzmas/initcfg_brotli";

/// 0 where nothing is reported.
struct ReportCodes {
    int start = 0;
    int success = 0;
    int failure = 0;
};

// The member pointer picks the moment. QueryUrl with success sends 9000, while QueryUrl with start
// finds 0 and sends nothing. Steps not named here have three zeros and stay silent.
void Report(Step step, int ReportCodes::*moment) {
    const ReportCodes codes = step == Step::QueryUrl       ? ReportCodes{0, 9000, 9001}
                              : step == Step::InitCfgLzma  ? ReportCodes{9005, 9007, 9006}
                              : step == Step::LoginLuaLzma ? ReportCodes{9008, 9010, 9009}
                                                           : ReportCodes{};
    if (codes.*moment != 0) ReportMgr::Step(codes.*moment);
}

// True only if the page announced preloads and the end key for this one is not there yet. Without
// the announcement nobody waits.
bool IsPageStillFetching(std::string_view endKey) {
    return WebGLPlayerPrefs::HasKey(startup_keys::kPagePreloads) && !WebGLPlayerPrefs::HasKey(endKey);
}

}  // namespace

/// What tells the two start-up containers apart.
struct WebGLLoader::ContainerStep {
    LoadStepType step;
    std::string_view name;
    std::string_view extension;
    std::string_view preloadedKey;
    /// Both take the URL; the first may be empty.
    std::string_view startMessage;
    std::string_view failMessage;
    // False means the bytes could not be used, which LoadContainer handles like a failed download
    // apart from also dropping the cached file.
    bool (WebGLLoader::*read)(WebGLNativeData data, const std::string& url, const std::string& cachePath);
};

void WebGLLoader::StartLoad(LoadParams params, StepProgress progress, ResultCallback complete) {
    loadResult = {.isLoading = true};
    loadParams = std::move(params);
    loadProgressCallback = std::move(progress);
    loadCompeteCallback = std::move(complete);

    // An audit address takes precedence over the list. Otherwise the first list entry is used, and
    // the assignment inside the subscript resets the index along with it.
    curQueryUrl = loadParams.auditQueryUrl;
    if (curQueryUrl.empty() && !loadParams.queryUrls.empty()) curQueryUrl = loadParams.queryUrls[curQueryUrlIndex = 0];
    // Only the first step is set waiting. Each later one gets its turn through OnLoadStepSuccess.
    loadStepDic = {State::WaitLoad};
    nextLoadTime = SRPTime::GetFrameTime() + WebGLLoader::kFirstTickDelay;
    WebGLLoginLog::LogStep("[WebGLLoader] StartLoad");
}

void WebGLLoader::Update() {
    if (isStopped) return;
    // Does nothing once the start-up load is over, but the calls after it go on, because downloads
    // and preloads continue while the game runs.
    UpdateLoadStep();
    WebGLStealDownload::Update();
    WebGLStealLoad::Update();
    WebGLLoadUtility::Update();
    WebGLLoadCache::Update();
    MaterialDatas::Update();
    if (WebGLBundleCache::GetBaseRes()) WebGLBaseRes::Update();
    // A completion may have started the scripts, and they may have restarted the game.
    if (isStopped) return;
    UpdatePreloadStep();
    TryUpdateLoadLuaLzmaBundle();
}

void WebGLLoader::StopLoad() {
    for (const std::string_view key : startup_keys::kAll) WebGLPlayerPrefs::DeleteKey(key);
    // Set before Dispose, so that anything the clearing sets off already finds the loader stopped.
    // StartLoad does not reset it.
    isStopped = true;
    loadResult.isLoading = false;
    loadProgressCallback = nullptr;
    loadCompeteCallback = nullptr;
    gameBaseLzmaLoadSuccCallback = nullptr;
    luaRequests.clear();
    luaBundleLoader = nullptr;
    Dispose();
}

// All of this state lives outside the loader object and would otherwise be carried into the next
// run. The base resources are disposed of before their pointer is cleared, and with a null pointer
// Update skips them.
void WebGLLoader::Dispose() {
    WebGLBaseRes::Dispose();
    WebGLBundleCache::SetBaseRes(nullptr);
    WebGLLoadUtility::Clear();
    WebGLLoadCache::Clear();
    ShaderWarmup::Clear();
    WebGLStealDownload::Clear();
    WebGLStealLoad::Clear();
    WebGLAssetPools::DestroyGlobalPoolData();
}

void WebGLLoader::UpdateLoadStep() {
    if (!loadResult.isLoading || SRPTime::GetFrameTime() < nextLoadTime) return;
    nextLoadTime = SRPTime::GetFrameTime() + WebGLLoader::kTickInterval;

    // Picks the first waiting step. While a step is loading none waits, so the search ends at the
    // array's length and the switch does nothing.
    switch (static_cast<Step>(std::ranges::find(loadStepDic, State::WaitLoad) - loadStepDic.begin())) {
        case Step::QueryUrl: return RequestQueryUrl(curQueryUrl);
        case Step::InitCfgLzma: return LoadInitCfgLzma();
        case Step::LanguagePackage: return LoadLanguagePackage();
        case Step::Shader: return LoadShader();
        case Step::InitResLzma: return LoadInitResLzma();
        case Step::LoginLuaLzma: return LoadLoginLuaLzma();
        // The query's reply carries these two out itself.
        case Step::ApkUpdate:
        case Step::VersionTxt:
        case Step::Max: return;
    }
}

void WebGLLoader::OnLoadStepStart(LoadStepType step) {
    // Takes the step out of the waiting state, otherwise the next tick would start it a second
    // time.
    loadStepDic[ToUnderlying(step)] = State::Loading;
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogStep(Format("[WebGLLoader] OnLoadStepStart: {0}", step));
    Report(step, &ReportCodes::start);
}

// Also serves for partial progress: 0.5 is only passed on to the progress callback, while 1 marks
// the step as done and sets the next one waiting. Calls that arrive after the load has ended are
// ignored.
void WebGLLoader::OnLoadStepSuccess(LoadStepType step, float progress) {
    if (!loadResult.isLoading) return;
    if (WebGLLoginLog::isOpenLog) {
        WebGLLoginLog::LogStep(Format("[WebGLLoader] OnLoadStepSuccess: {0}, {1}", step, progress));
    }
    if (progress >= 1) {
        const size_t index = ToUnderlying(step);
        loadStepDic[index] = State::LoadSucc;
        if (index + 1 < loadStepDic.size()) loadStepDic[index + 1] = State::WaitLoad;
        Report(step, &ReportCodes::success);
    }
    loadProgressCallback(step, progress);
    // Checked after the progress callback, so the last step's progress is seen before the
    // completion.
    if (std::ranges::count(loadStepDic, State::LoadSucc) == std::ssize(loadStepDic)) OnAllSucc();
}

void WebGLLoader::OnAllSucc() {
    AddPreloadStep(PreLoadStepType::LoginBaseLzma);
    AddPreloadStep(PreLoadStepType::XinshouLuaLzma);
    // Run at once rather than at the next Update, so the two preloads get their turn before the
    // flush and before the completion callback.
    UpdatePreloadStep();
    WebGLLoadUtility::FlushWxSyncReqDownload();
    WebGLLoginLog::LogStep("[WebGLLoader] OnAllSucc!");
    loadResult = {.isSucc = true};
    // The callback may stop this loader, so it is taken out first.
    std::exchange(loadCompeteCallback, {})(loadResult);
}

// Only the first failure counts. The fresh result ends the loading state, so no further step is
// started and later successes are dropped.
void WebGLLoader::OnLoadFail(LoadStepType step, std::string_view failedReason) {
    if (!loadResult.isLoading) return;
    loadStepDic[ToUnderlying(step)] = State::LoadFail;
    Report(step, &ReportCodes::failure);
    loadResult = {.failedReason = std::string(failedReason)};
    std::exchange(loadCompeteCallback, {})(loadResult);
}

// Returns true if another address is left and has been switched to. With two different addresses,
// the first failure marks one and gives true, and a failure of the other gives false. The marks
// outlast the step, so an address that failed for a container also counts as failed for the login
// Lua.
bool WebGLLoader::TrySwitchUpdateUrl(const std::string& failUrl) {
    MarkUpdateUrlFail(failUrl);
    if (AllUpdateUrlFail()) return false;
    WebGLUpdateUrl::SwitchUpdateUrl(failUrl, true);
    return true;
}

void WebGLLoader::MarkUpdateUrlFail(const std::string& failUrl) {
    // A server may name one address twice. Marking only the first would retry it for ever.
    if (failUrl == WebGLUpdateUrl::GetUpdateUrl1()) updateUrl1Fail = true;
    if (failUrl == WebGLUpdateUrl::GetUpdateUrl2()) updateUrl2Fail = true;
}

bool WebGLLoader::AllUpdateUrlFail() const {
    // An empty second address counts as failed, so with a single address its first failure is
    // final.
    return updateUrl1Fail && (updateUrl2Fail || WebGLUpdateUrl::GetUpdateUrl2().empty());
}

void WebGLLoader::LoadInitCfgLzma() {
    LoadContainer({Step::InitCfgLzma, kInitCfgLzma, "", startup_keys::kInitCfgPreloaded,
                   "[WebGLLoader] LoadInitCfg, Start {0}", "[WebGLLoader] LoadInitCfg Fail {0}",
                   &WebGLLoader::ReadInitCfg});
}

void WebGLLoader::LoadInitResLzma() {
    LoadContainer({Step::InitResLzma, WebGLLzmaBundles::initResLzma, ".txt", startup_keys::kInitResPreloaded, "",
                   "[WebGLLoader] LoadInitResLzmaBundle Fail {0}", &WebGLLoader::ReadInitRes});
}

// Calls itself again after a switch of address. By then the step is loading, so the block below is
// skipped and the start is reported only once.
void WebGLLoader::LoadContainer(const ContainerStep& container) {
    if (GetState(container.step) == State::WaitLoad) {
        const bool canPagePreload = WebGLChannelAgent::IsWeixin() || WebGLChannelAgent::IsAlipay();
        // The step stays in the waiting state, so the next tick asks again.
        if (canPagePreload && IsPageStillFetching(container.preloadedKey)) return;
        OnLoadStepStart(container.step);
    }

    // Kept for the callback, which must mark the address this request used, even if the current
    // one has changed in the meantime.
    const std::string updateUrl = WebGLUpdateUrl::GetUpdateUrl();
    // With version 12, the init config becomes lzmas/initcfg_brotli_dxt_12 if useDxt is set and
    // lzmas/initcfg_brotli_12 if not. The cache path below is the second form in both cases.
    const std::string file =
        Format("{0}_{1}{2}{3}", container.name, useDxt ? "dxt_" : "", assetVersion, container.extension);
    const std::string url = Format("{0}/{1}", updateUrl, file);
    if (!container.startMessage.empty()) Log::Info(container.startMessage, url);

    // Captures a copy of the container, since the caller's is a temporary that is gone when the
    // reply comes. Its string views are not copied deeply, so they must refer to text that lives
    // on.
    const auto onDownloaded = [=, this](bool isSucc, WebGLNativeData data) {
        // The host's cache knows a container by its plain name, whichever variant was fetched.
        const std::string cachePath = Format("{0}_{1}", container.name, assetVersion);
        if (isSucc && (this->*container.read)(std::move(data), url, cachePath))
            return OnLoadStepSuccess(container.step);
        // The bytes arrived but could not be read, so they are removed from the disk cache lest a
        // later request be served them again.
        if (isSucc) WebGLLoadUtility::DelDiskCacheFile(file);
        if (TrySwitchUpdateUrl(updateUrl)) return LoadContainer(container);
        Log::Error(container.failMessage, url);
        OnLoadFail(container.step);
    };
    WebGLLoadUtility::RequestGetLzma(url, 0, UnlessStopped(onDownloaded), kContainerTries, kContainerTimeout, true,
                                     LoadPriority::Normal);
}

bool WebGLLoader::ReadInitCfg(WebGLNativeData data, const std::string& url, const std::string& cachePath) {
    // Taken before the data is moved away, because the log line still needs it.
    const int byteSize = data.GetByteSize();
    if (!WebGLInitCfgLzmaBundle::ReadLzma(kInitCfgLzma, assetVersion, std::move(data), cachePath)) return false;
    Log::Info("[WebGLLoader] LoadInitCfg Success {0}  {1} ", url, byteSize);
    return true;
}

bool WebGLLoader::ReadInitRes(WebGLNativeData data, const std::string& url, const std::string& cachePath) {
    const int byteSize = data.GetByteSize();
    if (!WebGLLzmaBundles::ReadLzmaAndLoadAB(WebGLLzmaBundles::initResLzma, assetVersion, std::move(data), cachePath)) {
        return false;
    }
    Log::Info("[WebGLLoader] LoadInitLzmaBundle Success {0}  {1} ", url, byteSize);
    // Settings that cannot be read must not leave the step hanging.
    return RunGuarded([this] { TryLoadAssets(); });
}

void WebGLLoader::TryLoadAssets() {
    const std::string_view shaderAbName = WebGLBundleCache::GetShaderAbName();
    RGUIAssetBundle* shaders = WebGLBundleCache::PeekAssetBundle(shaderAbName);
    if (!shaders) {
        return Log::Error("[WebGLLoader] TryLoadAssets BigBug!!!!, ShaderAB不存在，可能是打包时未激活对应平台。: {0}",
                          shaderAbName);
    }
    ShaderWarmup::Initialize(*shaders);
    // Has to come before GetMiscSharedMaterial below, which looks up what is set up here.
    MaterialDatas::Initialize(*shaders);
    RGUIEngine::SetRguiSetting();
    RenderPipelineUtil::SetOcculusionXRMaterial(MaterialDatas::GetMiscSharedMaterial("roleocclusion.mat"));
    MiscBundleLoader::UnSerializeMiscBundle();
}

// There is no second address to try here, so one failure ends the whole load.
void WebGLLoader::LoadLanguagePackage() {
    OnLoadStepStart(Step::LanguagePackage);
    WebGLLanguages::LoadLanguagePackage(UnlessStopped([this](bool isSucc) {
        isSucc ? OnLoadStepSuccess(Step::LanguagePackage) : OnLoadFail(Step::LanguagePackage);
    }));
}

void WebGLLoader::LoadShader() {
    OnLoadStepStart(Step::Shader);
    const std::string name(WebGLBundleCache::GetShaderAbName());
    // The other shader bundles come with the resident resources.
    if (name != "shaders_v4" && name != "shaders_v5") return OnLoadStepSuccess(Step::Shader);

    const auto onDownloaded = [this, name](ILoadItem*, RGUIAssetBundle*, skiff::LoadResult result) {
        // The enum needs its namespace, because inside this class the plain name means the
        // loader's own result type.
        const bool isSucc = result == skiff::LoadResult::Succ;
        WebGLLoginLog::LogStep(
            Format("[WebGLLoader] LoadShader complete,  isSucc = {0}, shaderName = {1}", isSucc, name));
        if (!isSucc) return OnLoadFail(Step::Shader);
        WebGLBundleCache::IncAssetBundleRef(name);
        OnLoadStepSuccess(Step::Shader);
    };
    WebGLLoadUtility::DownloadAssetBundle(name, UnlessStopped(onDownloaded), LoadPriority::WxSync,
                                          LoadRequester::Unknown);
}

// Follows the pattern of LoadContainer: a retry finds the step already loading and does not report
// a second start. Only Weixin waits for the page here.
void WebGLLoader::LoadLoginLuaLzma() {
    if (GetState(Step::LoginLuaLzma) == State::WaitLoad) {
        if (WebGLChannelAgent::IsWeixin() && IsPageStillFetching(startup_keys::kLoginLuaPreloaded)) return;
        OnLoadStepStart(Step::LoginLuaLzma);
    }

    const auto onLoaded = [this, updateUrl = WebGLUpdateUrl::GetUpdateUrl()](bool isSucc) {
        if (isSucc) {
            // Added before the step is reported, since that report may end the load and run the
            // completion, which can start the scripts.
            luaBundleLoader->TryAddLuaBundle(loginLuaAbName);
            return OnLoadStepSuccess(Step::LoginLuaLzma);
        }
        if (TrySwitchUpdateUrl(updateUrl)) return LoadLoginLuaLzma();
        Log::Error("[WebGLLoader] LoadLoginLuaLzma Fail, {0}", loginLuaAbName);
        OnLoadFail(Step::LoginLuaLzma);
    };
    // The wrapper matters because StopLoad sets luaBundleLoader to null, and a late reply would
    // otherwise use it.
    WebGLLuaNativeDatas::LoadLuaAb(loginLuaAbName, UnlessStopped(onLoaded));
}

}  // namespace skiff
