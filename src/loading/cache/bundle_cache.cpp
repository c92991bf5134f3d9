/*
 * Keeps loaded bundles by name and unloads each when its reference count reaches zero. A new entry
 * starts with one reference of the cache's own, listed in a queue that Update walks a few items
 * per frame; when the time is up that reference is dropped just as a user's is. Resident bundles
 * ignore such drops and leave only at a stop or when a kept shader bundle is replaced. A stop sets
 * the current shader bundle aside, and the next Initialize enters it again. All of it works on one
 * shared state object.
 */
#include "loading/cache/bundle_cache.h"

#include "core/containers/linked_list.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/bundle_profile.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/base_res.h"

namespace skiff {
namespace {

constexpr float kAutoReleaseTime = 1;
constexpr int kHoldsExaminedPerFrame = 10;
/// By the batch renderer's buffer form.
constexpr std::string_view kShaderAbNames[] = {"shaders", "shaders_v2", "shaders_v3", "shaders_v4", "shaders_v5"};

// An entry is None only between its creation in the map and the end of Enter.
enum class AssetBundleState { None, Loaded, LoadedAndDontDestroy };

struct AssetBundleItem;
using HoldList = RLinkedList<AssetBundleItem*>;

// The hold list points at items inside the map, so an item must be unlinked before it is moved or
// erased.
struct AssetBundleItem {
    /// The key of its entry in the cache, which stays where it is while the entry does.
    std::string_view bundleName;
    Ref<RGUIAssetBundle> assetBundle;
    int size = 0;
    bool isNativeData = false;
    AssetBundleState bundleState = AssetBundleState::None;
    /// The users' references, and one more while the cache's own hold lasts.
    int refCount = 1;
    /// Null once that hold has ended.
    HoldList::Node* hold = nullptr;
    // The frame time before which Update leaves the hold alone; without a hold it has no effect.
    float nextAutoReleaseTime = 0;
    // Set while a longer hold waits for its first user, and cleared by IncAssetBundleRef.
    bool isWaitUseInStealDownload = false;
};

struct State {
    bool isInitialized = false;
    OrderedMap<std::string, AssetBundleItem> abDic;
    HoldList waitAutoReleaseList;
    // Where the next Update goes on in the hold list; null means that a new round starts at its
    // head.
    HoldList::Node* autoReleaseBundleIter = nullptr;
    std::unique_ptr<WebGLBaseRes> baseRes;
    WebGLBundleCache::Statistics statistics;

    int batchBufferType = 0;
    /// Between a stop and the next start, the shader bundle waits here, with the name that its entry had.
    std::optional<AssetBundleItem> lastShaderABItem;
    std::string lastShaderAbName;
    /// The name under which it was entered again, until it is replaced.
    std::string keptShaderAbName;
} state;

bool IsResident(const AssetBundleItem& item) {
    return item.bundleState == AssetBundleState::LoadedAndDontDestroy;
}

// Adds an item to the totals with sign 1 and takes it out with -1. Size, kind and residency must
// be the same both times, or the totals drift. For a resident native bundle of 500 bytes, sign 1
// adds 500 to the native size, 1 to the native count and 500 to the resident bytes.
void Count(const AssetBundleItem& item, int sign) {
    WebGLBundleCache::Statistics& totals = state.statistics;
    (item.isNativeData ? totals.totalNativeDataBudleMemSize : totals.totalAssetBundleMemSize) += sign * item.size;
    (item.isNativeData ? totals.totalNativeDataBudleCount : totals.totalAssetBundleCount) += sign;
    if (IsResident(item)) totals.totalABSizeInMemPolicy += sign * item.size;
}

void Unlink(AssetBundleItem& item) {
    if (!item.hold) return;
    // The cursor steps past the node before it is removed; otherwise Update would go on from a
    // node that is no longer in the list.
    if (state.autoReleaseBundleIter == item.hold) state.autoReleaseBundleIter = item.hold->Next;
    state.waitAutoReleaseList.Remove(std::exchange(item.hold, nullptr));
}

/// Tells no recorder: only a bundle that its last user lets go ends a recorded period; a stop drops the recorders.
void Unload(AssetBundleItem& item, bool unloadAllLoadedObjects) {
    Unlink(item);
    Count(item, -1);
    // The bundle is taken out first because erasing the entry destroys the item. It is unloaded
    // last, so a lookup made during the unload no longer finds it.
    const Ref<RGUIAssetBundle> bundle = std::move(item.assetBundle);
    state.abDic.erase(state.abDic.find(item.bundleName));
    bundle->Unload(unloadAllLoadedObjects);
}

void DropReference(AssetBundleItem& item) {
    // Residency is checked before counting, so a resident's count never falls here, however many
    // users let go.
    if (IsResident(item)) return;
    // With one user the count goes from 1 to 2; the end of the hold makes it 1, and the user's
    // release makes it 0 and unloads the bundle. Without a user, the end of the hold alone does
    // so.
    if (--item.refCount != 0) return;
    WebGLProfiles::GetProfile<WebGLABProfile>().OnUnloadAssetBundle(item.bundleName);
    // The asset pools own what was loaded from the bundle, and destroy it in their own time.
    Unload(item, false);
}

}  // namespace

void WebGLBundleCache::Initialize() {
    state.isInitialized = true;
    if (auto kept = std::exchange(state.lastShaderABItem, std::nullopt)) {
        state.keptShaderAbName = std::exchange(state.lastShaderAbName, {});
        const auto entry = state.abDic.try_emplace(state.keptShaderAbName, std::move(*kept)).first;
        // The name still views the key of the entry erased at the stop, so it must be pointed at
        // the new key.
        entry->second.bundleName = entry->first;
        // The stop reset the totals, so the bundle has to be counted in again.
        Count(entry->second, 1);
    }
}

void WebGLBundleCache::OnGameStop() {
    // Lowered first, so that references released while the bundles below unload are ignored, and
    // bundles that arrive late are not cached.
    state.isInitialized = false;
    state.keptShaderAbName.clear();
    // The lookup depends on the buffer form, so it must come before the form is reset below.
    if (const auto shaders = state.abDic.find(GetShaderAbName()); shaders != state.abDic.end()) {
        // The item is about to move out of the map, and a list node left behind would point at the
        // old place.
        Unlink(shaders->second);
        // The name is copied because the erase below destroys the key.
        state.lastShaderAbName = shaders->first;
        state.lastShaderABItem = std::move(shaders->second);
        state.abDic.erase(shaders);
    }
    // The next run sets its own form, if it opens the batch renderer at all; one that does not takes the plain
    // shaders, not the kept bundle of another form.
    state.batchBufferType = 0;
    while (!state.abDic.empty()) Unload(state.abDic.begin()->second, true);
    state.baseRes.reset();
    // The shader bundle was set aside without being counted out, so its share is still in the
    // totals until this reset.
    state.statistics = {};
}

// Examines at most ten holds per frame and resumes where the last frame ended. With 25 holds,
// three frames look at 10, 10 and 5, and the fourth starts again at the head, so a hold may end
// somewhat later than its time.
void WebGLBundleCache::Update() {
    if (!state.autoReleaseBundleIter) state.autoReleaseBundleIter = state.waitAutoReleaseList.First();
    for (int examined = 0; examined < kHoldsExaminedPerFrame && state.autoReleaseBundleIter; ++examined) {
        AssetBundleItem& item = *state.autoReleaseBundleIter->Value;
        // The cursor moves on before the item can be dropped, since dropping may destroy the item
        // and its node.
        state.autoReleaseBundleIter = state.autoReleaseBundleIter->Next;
        if (SRPTime::GetFrameTime() < item.nextAutoReleaseTime) continue;
        // The hold leaves the list even for a resident, whose reference the next call then leaves
        // in place.
        Unlink(item);
        DropReference(item);
    }
}

namespace {

// Fills a newly created entry, and needs a bundle that is not null. Residency is settled before
// Count, which reads it along with the size and kind.
void Enter(std::pair<const std::string, AssetBundleItem>& entry, Ref<RGUIAssetBundle> assetBundle, int size) {
    const std::string_view bundleName = entry.first;
    AssetBundleItem& item = entry.second;
    item.bundleName = bundleName;
    item.size = size;
    WebGLProfiles::GetProfile<WebGLABProfile>().OnCacheAssetBundle(bundleName, size);
    item.isNativeData = assetBundle->IsNativeDataBundle();
    item.assetBundle = std::move(assetBundle);
    item.bundleState = WebGLBundleCache::IsBundleDontDestory(bundleName) ? AssetBundleState::LoadedAndDontDestroy
                                                                         : AssetBundleState::Loaded;
    item.hold = state.waitAutoReleaseList.AddLast(&item);
    item.nextAutoReleaseTime = SRPTime::GetFrameTime() + kAutoReleaseTime;
    Count(item, 1);
}

}  // namespace

void WebGLBundleCache::CacheAssetBundle(std::string_view bundleName, Ref<RGUIAssetBundle> assetBundle, int size) {
    if (!assetBundle) return;
    // A load that finishes after a stop has no owner here, so its bundle is unloaded at once with
    // its objects.
    if (!state.isInitialized) return assetBundle->Unload(true);
    const auto [entry, isNew] = state.abDic.try_emplace(bundleName);
    // The first bundle stays cached and its count and hold are untouched.
    if (!isNew) return Log::Error("[WebGLBundleCache] BigBug!!! CacheAssetBundle 重复Cache, {0}", bundleName);
    Enter(*entry, std::move(assetBundle), size);
}

RGUIAssetBundle* WebGLBundleCache::KeepAssetBundle(std::string_view bundleName, const Ref<RGUIAssetBundle>& assetBundle,
                                                   int size) {
    // Handled before the insertion below, which would leave an entry without a bundle. With a null
    // bundle the call amounts to a peek; while stopped, the given bundle is unloaded.
    if (!assetBundle || !state.isInitialized) {
        if (!IsExistsBundle(bundleName)) CacheAssetBundle(bundleName, assetBundle, size);
        return PeekAssetBundle(bundleName);
    }
    const auto [entry, isNew] = state.abDic.try_emplace(bundleName);
    if (isNew) Enter(*entry, assetBundle, size);
    return entry->second.assetBundle.Get();
}

// The pointer is borrowed: a caller that keeps it beyond the cache's hold must take a reference by
// name.
RGUIAssetBundle* WebGLBundleCache::PeekAssetBundle(std::string_view bundleName) {
    const AssetBundleItem* item = state.abDic.Find(bundleName);
    return item ? item->assetBundle.Get() : nullptr;
}

bool WebGLBundleCache::IsExistsBundle(std::string_view bundleName) {
    return state.abDic.contains(bundleName);
}

void WebGLBundleCache::IncAssetBundleRef(std::string_view bundleName) {
    AssetBundleItem* item = state.abDic.Find(bundleName);
    if (!item) return Log::Error("[WebGLBundleCache] BigBug!!! IncAssetBundleRef, 找不到Bundle! {0}", bundleName);
    // Only the first user after the mark resets the time. If a hold was to last until 130 and the
    // user comes at 105, it now ends at about 106.
    if (std::exchange(item->isWaitUseInStealDownload, false))
        item->nextAutoReleaseTime = SRPTime::GetFrameTime() + kAutoReleaseTime;
    ++item->refCount;
}

void WebGLBundleCache::DecAssetBundleRef(std::string_view bundleName) {
    // After a stop the entries are gone, so late releases are dropped quietly instead of being
    // logged as missing bundles.
    if (!state.isInitialized) return;
    AssetBundleItem* item = state.abDic.Find(bundleName);
    if (!item) return Log::Error("[WebGLBundleCache] BigBug!!! DecAssetBundleRef, 找不到Bundle! {0}", bundleName);
    DropReference(*item);
}

void WebGLBundleCache::ChangeAssetBundleAutoReleaseTime(std::string_view bundleName, float time) {
    if (AssetBundleItem* item = state.abDic.Find(bundleName))
        item->nextAutoReleaseTime = SRPTime::GetFrameTime() + time;
}

void WebGLBundleCache::MarkWaitUseInStealDownload(std::string_view bundleName, float time) {
    if (AssetBundleItem* item = state.abDic.Find(bundleName)) item->isWaitUseInStealDownload = true;
    ChangeAssetBundleAutoReleaseTime(bundleName, time);
}

WebGLBaseRes* WebGLBundleCache::GetBaseRes() {
    return state.baseRes.get();
}
void WebGLBundleCache::SetBaseRes(std::unique_ptr<WebGLBaseRes> baseRes) {
    state.baseRes = std::move(baseRes);
}

void WebGLBundleCache::OnBaseResInitialize() {
    for (auto& [bundleName, item] : state.abDic) {
        // Residents are skipped so that their bytes are not added twice. Nothing is turned back to
        // Loaded, even if a new setting no longer names it.
        if (item.bundleState != AssetBundleState::Loaded || !IsBundleDontDestory(bundleName)) continue;
        item.bundleState = AssetBundleState::LoadedAndDontDestroy;
        state.statistics.totalABSizeInMemPolicy += item.size;
    }
}

bool WebGLBundleCache::IsBundleDontDestory(std::string_view bundleName) {
    // Without a setting no bundle is resident; those cached meanwhile are promoted once it is
    // installed.
    return state.baseRes && state.baseRes->IsHoldCacheAb(bundleName);
}

void WebGLBundleCache::SetBatchBufferType(int batchBufferType) {
    state.batchBufferType = batchBufferType;
}

std::string_view WebGLBundleCache::GetShaderAbName() {
    // The unsigned cast lets one comparison cover both ends: form 2 gives "shaders_v3", while 5
    // and -1 both fall back to "shaders".
    const auto form = static_cast<std::size_t>(state.batchBufferType);
    return kShaderAbNames[form < std::size(kShaderAbNames) ? form : 0];
}

void WebGLBundleCache::TryUnloadLastShaderAB() {
    if (state.keptShaderAbName.empty()) return;
    // Taking the name out makes a second call do nothing. The bundle goes with its objects
    // whatever its reference count or residency.
    if (AssetBundleItem* kept = state.abDic.Find(std::exchange(state.keptShaderAbName, {}))) Unload(*kept, true);
}

const WebGLBundleCache::Statistics& WebGLBundleCache::GetStatistics() {
    return state.statistics;
}

}  // namespace skiff
