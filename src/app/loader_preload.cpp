// What the loader fetches once the scripts run: the background steps, and the remaining Lua bundles.

#include <algorithm>

#include "app/loader.h"
#include "app/lua/bundle_loader.h"
#include "app/lua/native_datas.h"
#include "assets/load_packages.h"
#include "assets/load_pools.h"
#include "assets/sprites/sprite_pools.h"
#include "assets/ui_lods.h"
#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "loading/alias_atlas.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/download/update_url.h"
#include "loading/login_log.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/preload.h"
#include "ui/text/fonts/fonts.h"

namespace skiff {
namespace {

using Step = WebGLLoader::PreLoadStepType;

/// The least time between the starts of two pre-load steps; named apart from the loader's own tick, which a member
/// function would find first.
constexpr float kPreloadTickInterval = 0.05f;
constexpr int kStealCacheSeconds = 60;
constexpr int kLoginCgKeepSeconds = 30;
constexpr std::string_view kLoginCgBundle = "cg/v20_cg_xuanjue_prefab";

// All seven must reach LoadSucc before the game-base callback runs. A step that was never added
// stays None and holds the callback back, while one skipped for the role's level counts as loaded.
constexpr Step kGameBaseSteps[] = {Step::GamebaseLzma,          Step::GamebasePackage, Step::GamebaseXinshouLzma,
                                   Step::GameAttachLzma,        Step::SmallGameLzma,   Step::GameAttachXinshouLzma,
                                   Step::MainUIAliasSpriteAtlas};

template <class... Args>
void LogStep(std::string_view pattern, const Args&... args) {
    // The switch is tested before Format runs, so no text is built while the log is closed.
    if (WebGLLoginLog::isOpenLog) WebGLLoginLog::LogStep(Format(pattern, args...));
}

/// Tutorial content is of no use to a role beyond the tutorial, and the main UI to one that has not reached it.
bool IsNeededAtRoleLevel(Step step) {
    // At exactly the tutorial level both kinds are needed. If that level were 5, a role at 4 would
    // skip the main UI atlas, one at 5 nothing, and one at 6 the two tutorial containers.
    const int tutorialLevel = WebGLAliasAtlas::aliasAtlasName_Xinshou0_Level;
    if (step == Step::GamebaseXinshouLzma || step == Step::GameAttachXinshouLzma) {
        return gameEngineState.roleLevel <= tutorialLevel;
    }
    return step != Step::MainUIAliasSpriteAtlas || gameEngineState.roleLevel >= tutorialLevel;
}

void StealDownload(std::string_view bundleName, const WebGLLoader::Action& done) {
    // Without a name there is nothing to fetch, and the step ends at once. The outcome of a real
    // download is dropped, so a failure ends the step as well.
    if (bundleName.empty()) return done();
    WebGLLoadUtility::StealDownload(
        bundleName, [done](const std::string&, bool) { done(); }, kStealCacheSeconds);
}

/// Only warms the bundle and the pool.
void LoadSpriteAtlas(std::string_view abName, std::function<void()> done) {
    // The id is released before done runs, so the step keeps no hold of its own on the atlas.
    const auto onLoaded = [done = std::move(done)](int id, RObject*) {
        RAssetLoadPools::Release(id);
        done();
    };
    RAssetLoadPools::LoadAsset(abName, RGUISpriteAtlasPools::imageAtlasName, RObjectType::SpriteAtlas, onLoaded,
                               LoadPriority::WxSync, false, false);
}

}  // namespace

void WebGLLoader::AddPreloadStep(PreLoadStepType step) {
    // Only None may become WaitLoad. Adding a step again while it waits, runs or has ended changes
    // nothing, and a cancelled step cannot be brought back.
    if (GetState(step) == State::None) preloadStepDic[ToUnderlying(step)] = State::WaitLoad;
}

void WebGLLoader::StopPreloadStep(PreLoadStepType step) {
    State& state = preloadStepDic[ToUnderlying(step)];
    // A finished step keeps its state. A cancelled one is neither WaitLoad nor Loading, so
    // UpdatePreloadStep will not start it and does not wait for it.
    if (state == State::WaitLoad || state == State::Loading) state = State::LoadCancel;
}

void WebGLLoader::UpdatePreloadStep() {
    if (SRPTime::GetFrameTime() < nextPreloadTime) return;
    // The array is indexed by the enum, so the first match is the waiting step with the lowest
    // number, whatever the order in which the steps were added.
    const auto waiting = std::ranges::find(preloadStepDic, State::WaitLoad);
    if (waiting == preloadStepDic.end() || std::ranges::count(preloadStepDic, State::Loading) > 0) return;
    // The pause runs from start to start: after a step begun at 10.00 the next may begin at 10.05
    // at the earliest, and later if the first is still Loading then.
    nextPreloadTime = SRPTime::GetFrameTime() + kPreloadTickInterval;
    *waiting = State::Loading;

    const auto step = static_cast<Step>(waiting - preloadStepDic.begin());
    if (step == Step::MainUIAliasSpriteAtlas) {
        LogStep("[WebGLLoader] UpdatePreloadStep: MainUIAliasSpriteAtals");
    } else if (step == Step::GameSceneAB) {
        LogStep("[WebGLLoader] UpdatePreloadStep: GameSceneAB, {0}", preloadParams.gameSceneBundleName);
    } else {
        LogStep("[WebGLLoader] UpdatePreloadStep: {0}", step);
    }
    // A step that is not needed is completed, not just passed over, because the game-base check
    // asks for LoadSucc and would otherwise never pass for such a role.
    if (!IsNeededAtRoleLevel(step)) return OnCompletePreloadStep(step);
    // The wrapper keeps the loader alive and drops the answer after a stop. As done is wrapped
    // here, the work below can hand it on without guarding it again.
    StartPreloadWork(step, UnlessStopped([this, step] { OnCompletePreloadStep(step); }));
}

// Work that fails is done too: whatever the game really needs, it asks for again.
void WebGLLoader::StartPreloadWork(PreLoadStepType step, const Action& done) {
    using Lzma = WebGLLzmaBundles;
    // The step stays Loading and holds up the others until done is called, so each case has to
    // pass done on or call it. A new step without a case would reach the default and count as
    // loaded with nothing fetched.
    switch (step) {
        case Step::LoginBaseLzma: return LoadLzmaAndLoadAB(Lzma::loginBaseresLzma, done);
        case Step::GamebaseLzma: return LoadLzmaAndLoadAB(Lzma::gameBaseres_lzma, done);
        case Step::GamebaseXinshouLzma: return LoadLzmaAndLoadAB(Lzma::gameBaseResXinshou_lzma, done);
        case Step::GameAttachLzma: return LoadLzmaAndLoadAB(Lzma::gameAttachres_lzma, done);
        case Step::GameAttachXinshouLzma: return LoadLzmaAndLoadAB(Lzma::gameAttachresXinshou_lzma, done);
        case Step::XinshouSceneLzma: return LoadLzmaAndLoadAB(Lzma::xinshouscene_lzma, done);
        case Step::Xinshou0Lzma: return LoadLzmaAndLoadAB(Lzma::xinshou0_lzma, done);
        case Step::Xinshou1Lzma: return LoadLzmaAndLoadAB(Lzma::xinshou1_lzma, done);
        case Step::SmallGameLzma: return LoadLzmaAndLoadAB(smallGameLzmaName, done);
        case Step::GamebasePackage:
            return LoadPackages::LoadPackage(LoadPackages::gamebasePackageName, done, LoadPriority::WxSync);
        case Step::XinshouScenePackage:
            return LoadPackages::LoadPackage(LoadPackages::xinshouScenePackageName, done, LoadPriority::WxSync);
        case Step::MainUIAliasSpriteAtlas: return LoadSpriteAtlas(WebGLAliasAtlas::aliasAtlasAbName_MainUI, done);
        case Step::LoginCgAB: return LoadLoginCGAB(done);
        case Step::FontDefaultTTF: return StealDownload(RGUIFonts::GetUseDefaultTTFAbName(), done);
        case Step::GameSceneAB: return StealDownload(preloadParams.gameSceneBundleName, done);
        case Step::XinshouLuaLzma:
        case Step::GameLuaLzma:
            // Both steps go through the same request list as outside callers, so a bundle loaded
            // for one is not loaded again for the other.
            return LoadLuaLzmaBundles(
                {}, [done](bool) { done(); }, step == Step::XinshouLuaLzma);
        // Nothing is awaited here: the step is done as soon as the three calls have returned.
        case Step::StealXinshou:
            WebGLStealLoad::StartSteal();
            WebGLStealDownload::StartStealXinshou();
            UILods::StartSteal();
            return done();
        default: return done();
    }
}

void WebGLLoader::OnCompletePreloadStep(PreLoadStepType step) {
    // The state is set before the check that reads it. It also replaces LoadCancel, so a step
    // cancelled while its work was under way still ends as LoadSucc.
    preloadStepDic[ToUnderlying(step)] = State::LoadSucc;
    NotifyIfGameBaseLoaded();
    LogStep("[WebGLLoader] OnCompletePreloadStep: {0}", step);
}

void WebGLLoader::RegisterGameBaseLzmaLoadSuccCallback(Action callback) {
    // A new callback replaces one that has not run yet. The check follows at once, since the last
    // step may already have finished and no later completion would then trigger it.
    gameBaseLzmaLoadSuccCallback = std::move(callback);
    NotifyIfGameBaseLoaded();
}

void WebGLLoader::NotifyIfGameBaseLoaded() {
    if (!std::ranges::all_of(kGameBaseSteps, [this](Step step) { return GetState(step) == State::LoadSucc; })) return;
    // The member is emptied before the call, so the callback runs once and may register another
    // from inside without losing it.
    if (const Action callback = std::exchange(gameBaseLzmaLoadSuccCallback, {})) callback();
}

void WebGLLoader::LoadLzmaAndLoadAB(std::string_view requestedName, const Action& done) {
    const std::optional<std::string> replacement = WebGLLzmaBundles::TryGettOverrideLzmaName(requestedName);
    if (replacement)
        Log::Error("[WebGLLoader] LoadLzmaAndLoadAB, 切换到另一个lzma: {0}=>{1}", requestedName, *replacement);
    // The download can outlast this call, so its callback needs a string of its own. The view may
    // point into smallGameLzmaName, which can be set anew in the meantime.
    const std::string name = replacement.value_or(std::string(requestedName));

    // Asking for any one member fetches the whole container.
    const std::string member = WebGLLzmaBundles::IsValid(name) ? WebGLLzmaBundles::GetFirstABName(name) : "";
    // An unknown container, or one without a first member, ends the step instead of leaving it
    // Loading for good.
    if (member.empty()) return done();
    LogStep("[WebGLLoader] LoadLzmaAndLoadAB start, lzmaname = {0}", name);
    const auto onLoaded = [name, done](ILoadItem*, RGUIAssetBundle*, skiff::LoadResult) {
        LogStep("[WebGLLoader] LoadLzmaAndLoadAB complete,  lzmaname = {0}", name);
        done();
    };
    WebGLLoadUtility::DownloadAssetBundle(member, onLoaded, LoadPriority::WxSync, LoadRequester::Unknown);
}

void WebGLLoader::LoadLoginCGAB(const Action& done) {
    std::vector<std::string>& names = preloadParams.loginCgs;
    // Each answer calls this method again until the list is empty, so the templates load one after
    // another. A cancel is noticed between two of them: the one under way finishes and the rest
    // stay in the list.
    if (names.empty() || GetState(Step::LoginCgAB) == State::LoadCancel) return done();
    // The copy must come before the erase, which would leave a reference to the front naming
    // another template or nothing.
    const std::string name = names.front();
    names.erase(names.begin());

    LogStep("[WebGLLoader] LoadLoginCGAB start, assetName = {0}", name);
    const auto onLoaded = [this, name, done] {
        LogStep("[WebGLLoader] LoadLoginCGAB complete,  assetName = {0}", name);
        LoadLoginCGAB(done);
    };
    WebGLPreLoad::LoadAsset(kLoginCgBundle, name, PreloadType::GameObject, UnlessStopped(onLoaded), LoadPriority::Steal,
                            kLoginCgKeepSeconds, true);
}

void WebGLLoader::LoadLuaLzmaBundles(Progress progress, Completion complete, bool isXinshou) {
    if (isStopped) return;
    // The count is a prefix of luaBundleItemList: 1 means the tutorial bundle alone, 4 means that
    // one and the three behind it. Reordering the list would change what a tutorial request loads.
    const int count = isXinshou ? 1 : static_cast<int>(luaBundleItemList.size());
    if (!luaBundleLoader->ReadLuaFileInBundle() || count <= loadLuaBundleIndex) {
        if (progress) progress(1);
        if (complete) complete(true);
        return;
    }

    luaRequests.push_back({count, std::move(progress), std::move(complete)});
    State& next = luaBundleItemList[loadLuaBundleIndex].state;
    // A failed bundle is tried again only when a new request comes. One that is Loading is left
    // alone, and the request simply joins it. The index is in range, as count is at most 4 and
    // greater than it.
    if (next == State::LoadFail) next = State::WaitLoad;
    LogStep(isXinshou ? "[WebGLLoader] LoadXinshouLuaLzmaBundles" : "[WebGLLoader] LoadGameLuaLzmaBundles");
    TryUpdateLoadLuaLzmaBundle();
}

int WebGLLoader::GetWantedLuaBundleCount() const {
    int count = 0;
    // The longest request decides: with one for 1 bundle and one for 4 the answer is 4, and with
    // none it is 0.
    for (const LuaRequest& request : luaRequests) count = std::max(count, request.count);
    return count;
}

void WebGLLoader::TryUpdateLoadLuaLzmaBundle() {
    const int wanted = GetWantedLuaBundleCount();
    // This also keeps the index inside the list, since wanted is at most 4 and an index of 4
    // returns here.
    if (wanted <= loadLuaBundleIndex) return;
    LuaAssetBundleItem& item = luaBundleItemList[loadLuaBundleIndex];
    // Bundles load strictly one at a time; a Loading or failed one at the index stops the list
    // here.
    if (item.state != State::WaitLoad) return;

    item.state = State::Loading;
    LogStep("[WebGLLoader] LuaLzmaBundles load start: {0}, {1}, {2}", item.abName, wanted - 1, loadLuaBundleIndex);
    // A failure counts against the address that was asked, even if a retry has switched the current one since.
    WebGLLuaNativeDatas::LoadLuaAb(item.abName,
                                   UnlessStopped([this, updateUrl = WebGLUpdateUrl::GetUpdateUrl()](bool isSucc) {
                                       OnLoadLuaAbComplete(isSucc, updateUrl);
                                   }));
}

void WebGLLoader::OnLoadLuaAbComplete(bool isSucc, const std::string& updateUrl) {
    // With one load under way at a time, the index still names the bundle that was asked for. The
    // reference stays on it after the index moves on.
    LuaAssetBundleItem& item = luaBundleItemList[loadLuaBundleIndex];
    if (isSucc) {
        LogStep("[WebGLLoader] LuaLzmaBundles load complete: {0}, {1}, {2}", item.abName, GetWantedLuaBundleCount() - 1,
                loadLuaBundleIndex);
        item.state = State::LoadSucc;
        ++loadLuaBundleIndex;
        luaBundleLoader->TryAddLuaBundle(item.abName);
    } else if (TrySwitchUpdateUrl(updateUrl)) {
        // Another address is left to try, so the requests stay in the list and hear nothing of
        // this failure.
        item.state = State::WaitLoad;
        return;
    } else {
        item.state = State::LoadFail;
        Log::Error("[WebGLLoader] TryUpdateLoadLuaLzmaBundle Fail {0}", item.abName);
    }

    // The callbacks may make new requests or restart the game, so the list is settled before any of them runs.
    const int loaded = loadLuaBundleIndex;
    // A failure ends every request, including those that wanted more bundles, while a success ends
    // only those whose count has been reached.
    const auto isOver = [&](const LuaRequest& request) { return !isSucc || request.count <= loaded; };
    const std::vector<LuaRequest> told = luaRequests;
    std::erase_if(luaRequests, isOver);
    for (const LuaRequest& request : told) {
        // After the first bundle a request for 4 is told 0.25 and a request for 1 is told 1.
        const float share = static_cast<float>(loaded) / static_cast<float>(request.count);
        // The stop is checked before each call because the callback just run may have stopped the
        // loader.
        if (!isStopped && isSucc && request.progress) request.progress(share);
        if (!isStopped && isOver(request) && request.complete) request.complete(isSucc);
    }
}

}  // namespace skiff
