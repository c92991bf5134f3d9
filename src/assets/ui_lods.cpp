#include "assets/ui_lods.h"

#include <deque>

#include "assets/pools/budget.h"
#include "assets/sprites/sprite_atlas.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/liveness.h"
#include "host/base/log.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/download/update_url.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/string_pool.h"
#include "object/entity.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int kPackTryCount = 1;
constexpr int kPackTimeout = 15;
constexpr int kAssetsLoadedPerFrame = 4;
/// More packs than this make a view slow to open.
constexpr int kAdvisedPackCount = 4;
/// A raw image of this many pixels deserves a stand-in.
constexpr int kLargeTexturePixels = 1024 * 512;

enum class LoadState { None, Loading, Loaded };

struct PrefabItem {
    std::vector<std::string> packages;
    LoadState loadState = LoadState::None;
    /// While loading, the packs whose downloads have not reported yet, of every request for it.
    std::size_t packsToCome = 0;
};

/// A bundle whose assets are loaded a few in each frame. It holds a reference in the bundle cache.
struct LoadABAssetsItem {
    std::string abName;
    Ref<RGUIAssetBundle> assetBundle;
    std::deque<std::string> waitLoadQueue;
};

struct State {
    /// Between a start and a stop. Downloads of an earlier run find their token dead.
    Liveness running;
    int totalTextureCount = 0;
    int64_t totalTextureSize = 0;
    // In bytes. While it is 0 the size tests fail, so no template's packs are requested.
    int64_t maxMemSizeLimit = 0;

    AssetMap<PrefabItem> prefabABDic;
    // Names go in when a pack is requested, not when it arrives, and stay until the stop. So no
    // two templates request the same pack, and one that failed is not requested again for a
    // template.
    StringSet loadedPackage;
    // Counts requested packs of unbudgeted priority that have not reported yet.
    int syncLoadingCount = 0;
    std::deque<LoadABAssetsItem> waitLoadAbAssetsQueue;

    StringMap<Ref<RTexture>> textureDic;
    /// By the bundle whose atlas they stand in for.
    StringMap<Ref<RGUISpriteAtlas>> spriteAtlasDic;

    bool isStartSteal = false;
    bool isStealLoading = false;
    std::deque<std::string> waitStealLodLzma;

    StringSet collectWarmedNameSet;
    std::vector<std::string> excludeCollectRawimagePrefixList;
    StringSet excludeAbSet;
    StringSet excludePrefabAbSet;
} state;

// Both are needed: SetIsUse can turn the feature off in the middle of a run, and the loaded
// pictures then stay in memory but are no longer handed out.
bool IsOn() {
    return state.running && UILods::isUse;
}

PrefabItem* FindPrefab(std::string_view bundleName, std::string_view assetName) {
    if (!IsOn()) return nullptr;
    const auto found = state.prefabABDic.find(AssetKeyView{bundleName, assetName});
    return found != state.prefabABDic.end() ? &found->second : nullptr;
}

template <class Container>
Container ReadNames(MemStream& stream, bool isAscii = false) {
    Container names;
    // Inserting at the end, with a position, is a form that vectors, deques and sets all accept.
    // The first two keep the order of the stream.
    for (int left = stream.ReadCount(sizeof(int)); left > 0; --left)
        names.insert(names.end(), std::string(StringPool::GetString(stream.ReadInt(), isAscii)));
    return names;
}

void ReadPrefab(MemStream& stream) {
    const std::string_view abName = StringPool::GetString(stream.ReadInt(), true);
    const std::string_view assetName = StringPool::GetString(stream.ReadInt(), true);
    const auto packages = ReadNames<std::vector<std::string>>(stream);
    // If a template is listed twice, the first entry wins; the second has still been read in full,
    // so the stream stays in step.
    state.prefabABDic.try_emplace(AssetKey(abName, assetName), PrefabItem{packages});
    if (!SystemInfos::GetIsDebugMode() || std::ssize(packages) <= kAdvisedPackCount) return;
    Log::Error("[UILods] {0}依赖了过多LOD包,  {1}个", assetName, packages.size());
    for (const std::string& package : packages) Log::Error("[UILods] {0}依赖LOD包{1}", assetName, package);
}

template <class T>
Ref<T> TryLoadInto(StringMap<Ref<T>>& loaded, std::string_view key, RGUIAssetBundle& bundle, std::string_view assetName,
                   RObjectType type) {
    // Null means "nothing new", whether the key was taken or the load failed. Callers add to the
    // texture count only on a result, so a picture that comes in two packs is counted once, as is
    // its memory here.
    if (loaded.contains(key)) return nullptr;
    const Ref<T> asset = RefCast<T>(bundle.LoadAsset(assetName, type, MemoryTag::Default));
    if (!asset) return nullptr;
    loaded.emplace(key, asset);
    state.totalTextureSize += asset->GetGraphicMem();
    return asset;
}

// Textures are kept by asset name alone, but an atlas is kept by the name of the full-size bundle
// it replaces: one from "uis/lods/bag" is stored under "uis/bag". That is the name TryGetLodSprite
// is asked with.
void LoadAsset(RGUIAssetBundle& bundle, std::string_view abName, std::string_view assetName) {
    if (!assetName.ends_with(".spriteatlas")) {
        if (TryLoadInto(state.textureDic, assetName, bundle, assetName, RObjectType::Texture))
            ++state.totalTextureCount;
    } else if (const auto atlas = TryLoadInto(state.spriteAtlasDic, ReplaceAll(abName, "uis/lods/", "uis/"), bundle,
                                              assetName, RObjectType::SpriteAtlas)) {
        state.totalTextureCount += atlas->GetTextureCount();
    }
}

std::span<const std::string> MembersOf(std::string_view lzmaName) {
    const std::vector<std::string>* members = WebGLLzmaBundles::GetAllABName(lzmaName);
    return members ? std::span(*members) : std::span<const std::string>();
}

void SyncLoadLzmaAllAssets(std::string_view lzmaName) {
    std::vector<std::string> assetNames;
    for (const std::string& abName : MembersOf(lzmaName)) {
        RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(abName);
        if (!bundle) continue;
        bundle->GetAllAssetNames(assetNames);
        for (const std::string& assetName : assetNames) LoadAsset(*bundle, abName, assetName);
    }
}

// Only queues the work. Each bundle gets a reference that keeps it in the cache until
// UpdateLoadAbAssets has taken its last asset.
void AsyncLoadLzmaAllAssets(std::string_view lzmaName) {
    std::vector<std::string> assetNames;
    for (const std::string& abName : MembersOf(lzmaName)) {
        RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(abName);
        if (!bundle) {
            Log::Error("[UILods] AsyncLoadLzmaAllAssets Fail, 不存在AB, {0}, {1}", lzmaName, abName);
            continue;
        }
        bundle->GetAllAssetNames(assetNames);
        // A bundle without assets must stay out of the queue, since UpdateLoadAbAssets takes the
        // front name of an item without checking that there is one.
        if (assetNames.empty()) continue;
        WebGLBundleCache::IncAssetBundleRef(abName);
        state.waitLoadAbAssetsQueue.push_back({abName, bundle, {assetNames.begin(), assetNames.end()}});
    }
}

/// `onReported` comes whether or not the pack arrived, but not after a stop.
void RequestPack(const std::string& lzmaName, LoadPriority loadPriority, std::function<void()> onReported) {
    const std::string md5 = WebGLLzmaBundles::GetLzmaMd5(lzmaName);
    const std::string path = Format("{0}_{1}.txt", lzmaName, md5);
    // The token is copied into the callback, so a download that ends after a stop, even if a new
    // run has begun, returns before it touches the new state.
    auto onDownloaded = [=, alive = state.running.GetToken()](bool isSucc, WebGLNativeData data) {
        if (!alive) return;
        if (isSucc && loadPriority == LoadPriority::Steal) {
            // Here onReported runs as soon as the read has been started, not when the pictures are
            // ready; the inner callback tests the token again because a stop may come in between.
            WebGLLzmaBundles::AsyncReadLzmaAndLoadAB(lzmaName, md5, std::move(data), path, [=] {
                if (alive) AsyncLoadLzmaAllAssets(lzmaName);
            });
        } else if (isSucc && WebGLLzmaBundles::ReadLzmaAndLoadAB(lzmaName, md5, std::move(data), path)) {
            SyncLoadLzmaAllAssets(lzmaName);
        }
        onReported();
    };
    WebGLLoadUtility::RequestGetLzma(Format("{0}/{1}", WebGLUpdateUrl::GetUpdateUrl(), path),
                                     WebGLLzmaBundles::GetLzmaSize(lzmaName), std::move(onDownloaded), kPackTryCount,
                                     kPackTimeout, IsServedAtOnce(loadPriority), loadPriority);
}

void UpdateLoadAbAssets() {
    // The limit is shared by the bundles in the queue. With 3 assets left in the first and 5 in
    // the second, one frame takes those 3 and 1 of the next.
    for (int left = kAssetsLoadedPerFrame; left > 0 && !state.waitLoadAbAssetsQueue.empty(); --left) {
        LoadABAssetsItem& item = state.waitLoadAbAssetsQueue.front();
        LoadAsset(*item.assetBundle, item.abName, item.waitLoadQueue.front());
        item.waitLoadQueue.pop_front();
        if (!item.waitLoadQueue.empty()) continue;
        // The reference goes back before the pop, because the pop destroys the item and the name
        // with it.
        WebGLBundleCache::DecAssetBundleRef(item.abName);
        state.waitLoadAbAssetsQueue.pop_front();
    }
}

void UpdateStealLoadLzma() {
    if (!state.isStartSteal || state.isStealLoading || state.waitStealLodLzma.empty()) return;
    const std::string lzmaName = std::move(state.waitStealLodLzma.front());
    state.waitStealLodLzma.pop_front();
    // Set before the request, so that a report arriving within the call itself would still leave
    // it cleared.
    state.isStealLoading = true;
    RequestPack(lzmaName, LoadPriority::Steal, [] { state.isStealLoading = false; });
}

}  // namespace

// The order of the reads is the format of the asset. Initialize comes last, when the tables are
// complete, and the templates of an earlier reading are dropped first.
void UILods::ReadSetting(MemStream& stream) {
    const bool isUsed = stream.ReadBool();
    const auto [low, normal, big] = stream.Read<std::array<int, 3>>();
    state.waitStealLodLzma = ReadNames<std::deque<std::string>>(stream);
    state.prefabABDic.clear();
    for (int left = stream.ReadCount(3 * sizeof(int)); left > 0; --left) ReadPrefab(stream);
    state.excludeCollectRawimagePrefixList = ReadNames<std::vector<std::string>>(stream);
    state.excludeAbSet = ReadNames<StringSet>(stream);
    state.excludePrefabAbSet = ReadNames<StringSet>(stream);
    Initialize(isUsed, low, normal, big);
}

void UILods::Initialize(bool isUsed, int lowMemSizeLimit, int normalMemSizeLimit, int bigMemSizeLimit) {
    // Calling this again during a run changes the settings but keeps the token, so downloads under
    // way still count.
    if (!state.running) state.running.Begin();
    isUse = isUsed;
    // Indexed by the memory capacity class. With a low limit of 100, class 0 gets 50 MiB and class
    // 1 gets 100 MiB; a class outside the four leaves the limit as it was.
    const int limits[] = {lowMemSizeLimit / 2, lowMemSizeLimit, normalMemSizeLimit, bigMemSizeLimit};
    const auto capacity = static_cast<std::size_t>(WebGLMemory::memoryCapacity);
    if (capacity < std::size(limits)) state.maxMemSizeLimit = limits[capacity] * kMiB;
}

void UILods::OnGameStop() {
    if (!state.running) return;
    isUse = false;
    for (const auto& [name, texture] : state.textureDic) RObject::Destroy(texture);
    for (const auto& [name, atlas] : state.spriteAtlasDic) RObject::Destroy(atlas);
    // Resets the counters, queues and both start flags, and ends the liveness that pending
    // downloads test.
    state = {};
}

void UILods::Update() {
    if (!state.running) return;
    UpdateLoadAbAssets();
    UpdateStealLoadLzma();
}

void UILods::StartSteal() {
    state.isStartSteal = true;
}

bool UILods::IsUILodSyncLoading() {
    return state.syncLoadingCount > 0;
}

bool UILods::IsNeedLoadPrefabLod(std::string_view bundleName, std::string_view assetName) {
    return state.totalTextureSize < state.maxMemSizeLimit && FindPrefab(bundleName, assetName);
}

// Requests those packs of the template that nobody has requested through here yet. If it lists A
// and B and another template already asked for A, only B is requested and counted; if both were
// asked for, the template is Loaded at once. The memory limit is tested only before the requests,
// so the packs of one template may carry the total past it.
void UILods::TryLoadPrefabLod(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority) {
    PrefabItem* prefab = FindPrefab(bundleName, assetName);
    if (!prefab || prefab->loadState == LoadState::Loaded || state.totalTextureSize >= state.maxMemSizeLimit) return;

    std::vector<std::string> packs;
    for (const std::string& pack : prefab->packages) {
        if (state.loadedPackage.insert(pack).second) packs.push_back(pack);
    }
    prefab->loadState = packs.empty() ? LoadState::Loaded : LoadState::Loading;
    // The full number is added before the first request. Counting up inside the loop below would
    // let an early report bring it to zero while packs were still to be requested.
    prefab->packsToCome += packs.size();

    const bool isSync = !IsBudgeted(loadPriority);
    const auto onReported = [isSync, key = AssetKey(bundleName, assetName)] {
        state.syncLoadingCount -= isSync;
        // The entry is looked up again by key, since ReadSetting may have cleared the table in the
        // meantime. The test for more than zero keeps a late report from wrapping the unsigned
        // count of a fresh entry.
        const auto item = state.prefabABDic.find(key);
        if (item != state.prefabABDic.end() && item->second.packsToCome > 0 && --item->second.packsToCome == 0) {
            item->second.loadState = LoadState::Loaded;
        }
    };
    for (const std::string& pack : packs) {
        state.syncLoadingCount += isSync;
        RequestPack(pack, loadPriority, onReported);
    }
}

bool UILods::IsPrefabLodLoadComplete(std::string_view bundleName, std::string_view assetName) {
    const PrefabItem* prefab = FindPrefab(bundleName, assetName);
    return prefab && prefab->loadState == LoadState::Loaded;
}

RTexture* UILods::TryGetLodTexture(std::string_view assetName) {
    const auto found = state.textureDic.find(assetName);
    return IsOn() && found != state.textureDic.end() ? found->second.Get() : nullptr;
}

RGUISprite* UILods::TryGetLodSprite(std::string_view bundleName, std::string_view assetName) {
    const auto found = state.spriteAtlasDic.find(bundleName);
    return IsOn() && found != state.spriteAtlasDic.end() ? found->second->GetSprite(assetName) : nullptr;
}

void UILods::OnCollectLoadTexture(const RGUICom& imageAttach, std::string_view bundleName, std::string_view assetName,
                                  const RTexture* texture) {
    if (!IsOn() || !SystemInfos::s_isAssetBundle || !SystemInfos::GetIsDebugMode()) return;
    // The name is recorded before the size and the exclusions are looked at, so each asset name is
    // examined once in a run, whatever the outcome.
    if (state.textureDic.contains(assetName) || !state.collectWarmedNameSet.emplace(assetName).second) return;
    // A texture of 1024 by 512 just reaches the threshold, while one of 512 by 512 is passed over.
    if (!IsAlive(texture) || texture->GetWidth() * texture->GetHeight() < kLargeTexturePixels) return;

    const RGUIEntity* entity = imageAttach.node ? imageAttach.node->GetEntity() : nullptr;
    if (!entity || entity->GetAbName().empty() || entity->GetAssetName().empty()) return;
    const auto isPrefix = [&](const std::string& prefix) { return bundleName.starts_with(prefix); };
    // An exclusion can name the start of the picture's bundle, that whole bundle, or the bundle of
    // the template that shows it.
    if (std::ranges::any_of(state.excludeCollectRawimagePrefixList, isPrefix) ||
        state.excludeAbSet.contains(bundleName) || state.excludePrefabAbSet.contains(entity->GetAbName()))
        return;
    Log::Error("[UILod] 动态加载的LodRawimage漏收集:{0} {1} {2}", entity->GetAbName(), entity->GetAssetName(),
               bundleName);
}

int UILods::GetTotalTextureCount() {
    return state.totalTextureCount;
}

int64_t UILods::GetTotalTextureSize() {
    return state.totalTextureSize;
}

}  // namespace skiff
