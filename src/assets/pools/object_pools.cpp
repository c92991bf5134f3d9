/*
 * Loads engine objects in a single step and destroys those that have lain idle too long. An object
 * that falls idle joins the back of the list for its memory tag, and being taken removes it. The
 * unload pass visits the tags in turn under one shared budget, asks GetUnloadTime how long objects
 * of that tag may idle at the moment, and destroys from the front until it meets one that is too
 * young.
 */
#include "assets/pools/object_pools.h"

#include "assets/pools/pool_items.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/asset_profile.h"
#include "host/base/log.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/memory_pressure.h"
#include "render/batch/dynamic_batch.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

using UnloadMemType = RAssetPools::UnloadMemType;

// Idle seconds, by memory capacity and then for any other.
constexpr int kUnloadTimes[] = {60, 120, 240, 300, 180};
constexpr int kManagedUnloadTimes[] = {30, 60, 120, 120, 180};
// Where graphics memory lies outside the process.
constexpr int kAppGraphicUnloadTime = 120;
// Used for kinds other than Managed and Graphic on a device of Low capacity.
constexpr int kLowUnloadTimeBesideAppGraphic = 240;
// Under pressure.
constexpr int kLeastUnloadTime = 10;
constexpr int kWarmingUnloadTime = 60;
constexpr int kWarmingSceneTextureUnloadTime = 30;

// Looking at an object costs 1 and destroying it 3 more. From 20, one goes on the first turn and
// 19 are left, so a tag full of expired objects loses five: 15, 11, 7, 3, -1.
constexpr int kUnloadBudget = 20;
constexpr int kGraphicUnloadBudget = 30;
constexpr int kDestroyCost = 3;

// Managed memory is settled first, as separate graphics memory has no bearing on it. With such
// memory, Graphic gets 120 seconds at any capacity, and the other kinds use the table unless the
// capacity is Low.
int ChooseUnloadTime(UnloadMemType type) {
    const std::size_t capacity =
        std::min<std::size_t>(ToUnderlying(WebGLMemory::memoryCapacity), std::size(kUnloadTimes) - 1);
    if (type == UnloadMemType::Managed) return kManagedUnloadTimes[capacity];
    if (WebGLMemory::isUseAppGraphicMem) {
        if (type == UnloadMemType::Graphic) return kAppGraphicUnloadTime;
        if (WebGLMemory::memoryCapacity == MemoryCapacity::Low) return kLowUnloadTimeBesideAppGraphic;
    }
    return kUnloadTimes[capacity];
}

// Unchecked, and valid because Load stores only engine objects in the items of this pool.
RObject* AsObject(RefCounted* asset) {
    return static_cast<RObject*>(asset);
}

}  // namespace

RAssetPools::Setting::Setting(UnloadMemType unloadMemType)
    : unloadMemType(unloadMemType), maxUnloadAssetTime(ChooseUnloadTime(unloadMemType)) {}

RAssetPools::RAssetPools() : AssetPoolBase("RAssetPools") {}

RAssetPools::~RAssetPools() {
    Destroy();
}

void RAssetPools::Initialize(RObjectType type, const Setting& newSetting) {
    Start(newSetting, EnumName(type));
    assetType = type;
    setting = newSetting;
}

RObject* RAssetPools::TryGetAsset(std::string_view bundleName, std::string_view assetName) {
    return AsObject(Take(Find({bundleName, assetName})));
}

RObject* RAssetPools::TryGetOrLoadAsset(std::string_view bundleName, std::string_view assetName,
                                        LoadPriority loadPriority, bool isRetryDownloadAgain, MemoryTag memoryTag) {
    return AsObject(TakeOrLoad({bundleName, assetName}, loadPriority, isRetryDownloadAgain, memoryTag));
}

AssetPoolBase::LoadProgress RAssetPools::Load(AssetItem& item, RGUIAssetBundle& bundle) {
    const Ref<RObject> asset = bundle.LoadAsset(item.assetName, assetType, item.memoryTag);
    item.asset = asset;
    // A load that found nothing counts as size 0, and the step still reports Done.
    item.mem = asset ? asset->GetGraphicMem() : 0;
    return LoadProgress::Done;
}

void RAssetPools::OnLoaded(AssetItem& item, RGUIAssetBundle& bundle) {
    if (setting.assetPool)
        setting.assetPool->OnLoadAsset(item.GetBundleName(), item.assetName, bundle, *AsObject(item.asset.Get()));
    WebGLProfiles::GetProfile<WebGLAssetProfile>().OnLoadAsset(item.GetBundleName(), item.assetName,
                                                               AsObject(item.asset.Get()), item.mem);
    // An object that nobody takes goes the way of a released one.
    if (item.refCount == 0) OnIdle(item);
}

void RAssetPools::OnTaken(AssetItem& item) {
    WebGLProfiles::GetProfile<WebGLAssetProfile>().OnUseAsset(item.GetBundleName(), item.assetName);
    // The lists must hold idle objects only, so a taken one leaves at once.
    Unlink(item.unloadNode);
}

void RAssetPools::OnIdle(AssetItem& item) {
    // Adding at the back keeps the longest idle in front, which lets the unload pass stop at the
    // first object that is too young.
    if (item.unloadPolicy != AssetUnloadPolicy::NotUnload)
        item.unloadNode = waitUnloadAssetLists[ToUnderlying(item.memoryTag)].AddLast(&item);
}

void RAssetPools::OnForgotten(AssetItem& item) {
    // The list holds a bare pointer to the item, which would dangle if the node outlived it.
    Unlink(item.unloadNode);
}

int RAssetPools::GetUnloadTime(MemoryTag memoryTag) const {
    const int fullTime = setting.maxUnloadAssetTime;
    if (setting.unloadMemType == UnloadMemType::Managed) return fullTime;

    const bool isAppGraphic = setting.unloadMemType == UnloadMemType::Graphic && WebGLMemory::isUseAppGraphicMem;
    if (isAppGraphic && WebGLMemory::IsGraphicMemSafe()) return fullTime;
    // Separate graphics memory has its own two limits: the full time while it is safe, 10 seconds
    // once it is warming. Between them the general rule below applies.
    if (isAppGraphic && WebGLMemory::IsGraphicMemWarming()) return kLeastUnloadTime;

    // With a full time of 240, a claimed share of 0.5 gives 120 seconds, cut to 60 if the tag is
    // over its warning size. A share of 0.97 gives 7, raised to 10.
    const int shortened = ToInt32((1 - WebGLMemory::GetCurKillLessHpPercent()) * static_cast<float>(fullTime));
    // A time already at 60 or below is kept, so that a warming tag does not lengthen it.
    if (shortened <= kWarmingUnloadTime || !WebGLMemory::IsMemoryTagWarming(memoryTag))
        return std::max(shortened, kLeastUnloadTime);
    return isAppGraphic && memoryTag == MemoryTag::SceneTexture ? kWarmingSceneTextureUnloadTime : kWarmingUnloadTime;
}

void RAssetPools::UpdateUnloadAssets() {
    // The tags take turns, so that one with many idle objects cannot starve the others.
    for (int budget = setting.unloadMemType == UnloadMemType::Graphic ? kGraphicUnloadBudget : kUnloadBudget;
         budget > 0;) {
        // Each turn costs 1 even if its list is empty, which makes the loop end when nothing is
        // idle.
        --budget;
        // The index outlasts the call, so the next pass goes on with the tag after the last one
        // visited.
        curUnloadMemoryTagIndex = (curUnloadMemoryTagIndex + 1) % kTagCount;
        UpdateUnloadAssets(static_cast<MemoryTag>(curUnloadMemoryTagIndex), budget);
    }
}

void RAssetPools::UpdateUnloadAssets(MemoryTag memoryTag, int& budget) {
    RLinkedList<AssetItem*>& list = waitUnloadAssetLists[ToUnderlying(memoryTag)];
    if (!list.LoopBegin()) return;
    const auto unloadTime = static_cast<float>(GetUnloadTime(memoryTag));
    const auto* node = list.LoopNext();
    // Zero still allows one more object, so the last turn, which has already paid its 1, can look
    // at its list.
    for (; node && budget >= 0; node = list.LoopNext()) {
        AssetItem& item = *node->Value;
        --budget;
        // Everything behind this object has been idle for less time, so the rest of the list can
        // wait.
        if (SRPTime::GetFrameTime() - item.lastReleaseTime <= unloadTime) break;
        // Released once too often while it was idle: whoever still holds it keeps it.
        if (item.refCount != 0) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[RAssetPools]UpdateUnloadAssets BigBug!!!，引用计数不为0， {0}, {1}",
                                       item.assetName, item.refCount));
            continue;
        }
        // It has been made resident since it fell idle.
        if (item.unloadPolicy == AssetUnloadPolicy::NotUnload) {
            Unlink(item.unloadNode);
            continue;
        }
        if (setting.assetPool)
            setting.assetPool->OnUnloadAsset(item.GetBundleName(), item.assetName, AsObject(item.asset.Get()));
        InternalUnloadAsset(item);
        WebGLProfiles::GetProfile<WebGLAssetProfile>().OnUnloadAsset(item.GetBundleName(), item.assetName);
        // The item is dropped only after the owner, the destruction and the recorder have used its
        // names and asset.
        Drop(item);
        budget -= kDestroyCost;
    }
    // This closes the walk that LoopBegin opened, so the loop above leaves by break and not by
    // return.
    list.LoopEnd();
}

void RAssetPools::InternalUnloadAsset(AssetItem& item) {
    if (!item.asset) {
        return Log::Error("[WebGLAssetPools] BigBug!!!, UpdateUnloadAsset, 资源已被其他地方释放或者加载失败？: {0} {1}",
                          item.GetBundleName(), item.assetName);
    }
    // The batcher is told while the mesh still exists. For other kinds of object the cast gives
    // null and the call is skipped.
    if (auto* mesh = dynamic_cast<RMesh*>(item.asset.Get())) RBatchDynamicBatch::OnUnloadMesh(mesh);
    item.asset->Destroy();
}

}  // namespace skiff
