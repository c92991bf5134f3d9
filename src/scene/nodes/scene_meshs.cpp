#include "scene/nodes/scene_meshs.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "assets/mesh_pools.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/database.h"
#include "loading/download/download_queue.h"
#include "loading/manifest.h"
#include "loading/string_pool.h"
#include "render/objects/mesh.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using LoadState = RSceneMeshs::LoadState;
using MeshAbItem = RSceneMeshs::MeshAbItem;

int WholeSeconds() {
    return static_cast<int>(std::floor(SRPTime::GetFrameTime()));
}

/// Every loader that exists; a scene has one, so there are few.
std::vector<RSceneMeshs*>& LiveLoaders() {
    static std::vector<RSceneMeshs*> loaders;
    return loaders;
}

}  // namespace

RSceneMeshs::RSceneMeshs()
    // A generation of its own from the start, since the answers of other loaders look for theirs by it.
    : downloadincId(allSceneMeshDownloadIncId++),
      assetItemPool([](MeshAssetItem& item) { item = {}; }),
      abItemPool([](MeshAbItem& item) {
          // The name's room stays for the next bundle.
          std::string name = std::move(item.abName);
          item = {};
          name.clear();
          item.abName = std::move(name);
      }) {
    LiveLoaders().push_back(this);
}

RSceneMeshs::~RSceneMeshs() {
    Release();
    std::erase(LiveLoaders(), this);
}

RSceneMeshs* RSceneMeshs::FindByGeneration(int generation) {
    const auto found = std::ranges::find(LiveLoaders(), generation, &RSceneMeshs::downloadincId);
    return found != LiveLoaders().end() ? *found : nullptr;
}

void RSceneMeshs::Initialize(RScene& scene) {
    Initialize(scene.GetSceneData(), scene.GetNodeTree());
}

void RSceneMeshs::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree) {
    downloadincId = allSceneMeshDownloadIncId++;
    sceneData = data;
    for (const int32_t id : data->meshGuidStrIds) {
        if (id <= 0 || FindAsset(id)) continue;
        const std::optional<WebGLDatabase::AssetPath> path = WebGLDatabase::GuidToPath(id);
        if (!path) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[RsceneMeshs] CreateMeshAssetDic失败，导致转场景mesh加载出问题！{0}, {1}",
                                       data->sceneName, id));
            continue;
        }
        MeshAssetItem* asset = assetItemPool.Get();
        asset->abName = path->abName;
        asset->assetName = path->assetName;
        meshAssets.emplace_back(id, asset);
        // A guid is a text of the string pool, which bounds the slots: one that a faulty database names beyond it is
        // found in the map alone, rather than growing them without end. Every asset within their length has its slot.
        if (id >= std::ssize(meshAssetSlots)) {
            if (id >= StringPool::GetCount()) {
                strayAssetDic.emplace(id, asset);
                continue;
            }
            meshAssetSlots.resize(static_cast<size_t>(id) + 1);
        }
        meshAssetSlots[static_cast<size_t>(id)] = asset;
    }
    const auto nodes = nodeTree.GetRendererNodes();
    ++rendererChanges;
    const size_t count = std::min(nodes.size(), data->renderers.size());
    // Each item is written once, as it is made: sized first, the thousands of them would be cleared and then written.
    meshRendererItems.clear();
    meshRendererItems.reserve(count);
    // Taken once, as the items that the loop writes could hold the lists, as far as the compiler knows.
    const std::span<const SceneRendererItem> records = data->renderers;
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = records[i].meshGuidStrId;
        meshRendererItems.push_back({.meshGuidStrId = id, .asset = FindAsset(id), .rendererNode = nodes[i].get()});
    }
}

void RSceneMeshs::StartLoadMesh(Completion complete) {
    highPriorityMeshLoadComplete = std::move(complete);
    isStartLoad = true;
}

// The lookups are inline, as each of a scene's thousands of renderers asks through them as it is made and shown.
[[gnu::always_inline]] inline RSceneMeshs::MeshAssetItem* RSceneMeshs::FindAsset(int meshGuidStrId) const {
    if (meshGuidStrId <= 0) return nullptr;
    if (meshGuidStrId < std::ssize(meshAssetSlots)) return meshAssetSlots[static_cast<size_t>(meshGuidStrId)];
    const auto found = strayAssetDic.find(meshGuidStrId);
    return found != strayAssetDic.end() ? found->second : nullptr;
}

MeshAbItem* RSceneMeshs::FindAbItem(MeshAssetItem& asset) {
    // A pooled item's memory outlives its use, so the remembered one may be read even after it went back.
    if (asset.bundle && asset.bundle->registration == asset.bundleRegistration) return asset.bundle;
    // Once every bundle has been read, each renderer hidden asks in vain: that costs no hash of its name.
    if (assetBundlePool.empty()) return nullptr;
    const auto found = assetBundlePool.find(asset.AbName());
    if (found == assetBundlePool.end()) return nullptr;
    asset.bundle = found->second;
    asset.bundleRegistration = found->second->registration;
    return found->second;
}

void RSceneMeshs::Unregister(MeshAbItem& item) {
    const auto found = assetBundlePool.find(item.abName);
    if (found != assetBundlePool.end() && found->second == &item) assetBundlePool.erase(found);
    item.registration = 0;
}

MeshAbItem& RSceneMeshs::GetOrCreateAbItem(MeshAssetItem& asset, bool isLow) {
    if (MeshAbItem* found = FindAbItem(asset)) return *found;
    MeshAbItem& item = *abItemPool.Get();
    item.abName = asset.abName;
    item.loadState = LoadState::WaitLoad;
    item.totalAssetCount = WebGLAssetBundleManifest::GetABAssetCount(asset.abName);
    item.registration = ++lastRegistration;
    assetBundlePool.emplace(item.abName, &item);
    asset.bundle = &item;
    asset.bundleRegistration = item.registration;
    (isLow ? waitDownloadingABLowQueue : waitDownloadingABQueue).push_back(&item);
    return item;
}

void RSceneMeshs::TryLoadMeshFromPool(MeshRendererItem& item) {
    MeshAssetItem* asset = item.asset;
    asset->mesh = SceneMeshPools::Instance().GetMesh(asset->Key());
    if (!asset->mesh) {
        const uint32_t mask = item.rendererNode->renderingLayerMask;
        MeshAbItem& bundle = GetOrCreateAbItem(*asset, (mask & kLowPriorityBit) != 0);
        if ((mask & kHighPriorityBit) != 0 && !bundle.highPriority && !bundle.isInHighQueue) {
            bundle.highPriority = true;
            bundle.isInHighQueue = true;
            waitDownloadingABHighQueue.push_back(&bundle);
            // Its normal download, if one runs, now holds the high-priority completion back as well.
            if (bundle.loadState == LoadState::Loading && !std::exchange(bundle.isHighCounted, true))
                ++highPriorityDownloadingCount;
        }
        if (item.loadState == LoadState::None || item.loadState == LoadState::LoadBeCancel) {
            item.loadState = LoadState::WaitLoad;
            ReadList& list = (mask & kHighPriorityBit) != 0  ? waitLoadMeshHighList
                             : (mask & kLowPriorityBit) != 0 ? waitLoadMeshLowList
                                                             : waitLoadMeshList;
            if (!list.ContainsValue(&item)) list.AddLast(&item);
        }
        return;
    }
    UseMesh(item, asset->mesh.Get());
}

void RSceneMeshs::TryLoadMesh(int meshGuidStrId) {
    MeshAssetItem* asset = meshGuidStrId >= 1 ? FindAsset(meshGuidStrId) : nullptr;
    if (!asset || asset->mesh) return;
    asset->mesh = SceneMeshPools::Instance().GetMesh(asset->Key());
    if (asset->mesh) return;
    GetOrCreateAbItem(*asset, false);
    if (!asset->isInAssetList) {
        asset->isInAssetList = true;
        waitLoadMeshAssetList.AddLast(asset);
    }
}

RMesh* RSceneMeshs::GetMesh(int meshGuidStrId) const {
    const MeshAssetItem* asset = meshGuidStrId > 0 ? FindAsset(meshGuidStrId) : nullptr;
    return asset ? asset->mesh.Get() : nullptr;
}

void RSceneMeshs::TryCancelLoadMesh(RSceneRendererNode* rendererNode) {
    MeshRendererItem* found = FindRendererItem(rendererNode);
    if (!found) return;
    MeshRendererItem& item = *found;
    MeshAssetItem* asset = item.asset;
    MeshAbItem* bundle = asset ? FindAbItem(*asset) : nullptr;
    if (!bundle || bundle->highPriority || bundle->totalAssetCount > 1) return;
    // A bundle that another waiting renderer, or a guid request, still needs keeps its place: only becoming visible
    // asks again, so they would never get it. This renderer's own request goes all the same.
    const auto isOtherWaiter = [&](MeshRendererItem* other) {
        if (other == &item || other->loadState != LoadState::WaitLoad) return false;
        const MeshAssetItem* otherAsset = other->asset;
        return otherAsset && otherAsset->abName == bundle->abName;
    };
    const auto isWanted = [&] {
        for (ReadList* list : {&waitLoadMeshHighList, &waitLoadMeshList, &waitLoadMeshLowList}) {
            for (MeshRendererItem* other : *list) {
                if (isOtherWaiter(other)) return true;
            }
        }
        for (const MeshAssetItem* other : waitLoadMeshAssetList) {
            if (other->abName == bundle->abName) return true;
        }
        return false;
    };
    if (bundle->loadState == LoadState::WaitLoad && !isWanted()) {
        // It stays in its queue, which gives it back when it comes to the front.
        bundle->loadState = LoadState::LoadBeCancel;
        Unregister(*bundle);
    }
    if (item.loadState == LoadState::WaitLoad) item.loadState = LoadState::LoadBeCancel;
}

void RSceneMeshs::Update() {
    if (!isStartLoad) return;
    // Requests do not add to the queue, so it is walked in place: a frame with nothing to do allocates nothing.
    for (MeshAbItem* item : waitDownloadingABHighQueue) {
        item->isInHighQueue = false;
        if (item->highPriority) ReqDownloadAssetBundle(*item);
    }
    waitDownloadingABHighQueue.clear();
    if (!highPriorityMeshLoadComplete) {
        ServeQueue(waitDownloadingABQueue, kMaxNormalDownloads);
        if (waitDownloadingABQueue.empty()) ServeQueue(waitDownloadingABLowQueue, kMaxLowDownloads);
    }
    const float now = SRPTime::GetFrameTime();
    for (size_t i = downloadFailList.size(); i-- > 0;) {
        MeshAbItem* item = downloadFailList[i];
        if (now < static_cast<float>(item->downloadNextRetryTime)) continue;
        downloadFailList.erase(downloadFailList.begin() + static_cast<std::ptrdiff_t>(i));
        item->loadState = LoadState::WaitLoad;
        // A high-priority bundle goes back to the queue that serves it, keeping its priority and requester.
        if (item->highPriority) {
            item->isInHighQueue = true;
            waitDownloadingABHighQueue.push_back(item);
        } else {
            waitDownloadingABQueue.push_back(item);
        }
    }
    ReadRendererItems(waitLoadMeshHighList, kHighReadsPerFrame);
    if (highPriorityMeshLoadComplete && waitDownloadingABHighQueue.empty() && highPriorityDownloadingCount == 0) {
        std::exchange(highPriorityMeshLoadComplete, {})(true);
        if (!isStartLoad) return;
    }
    if (highPriorityMeshLoadComplete) return;
    ReadRendererItems(waitLoadMeshList, kNormalReadsPerFrame);
    if (waitLoadMeshList.Count() == 0) ReadRendererItems(waitLoadMeshLowList, kLowReadsPerFrame);
    ReadAssetItems(kGuidReadsPerFrame);
}

void RSceneMeshs::ServeQueue(std::deque<MeshAbItem*>& queue, int limit) {
    while (downloadingCount < limit && !queue.empty()) {
        MeshAbItem* item = queue.front();
        queue.pop_front();
        if (item->highPriority) continue;
        if (item->loadState == LoadState::LoadBeCancel) {
            abItemPool.Release(item);
        } else {
            ReqDownloadAssetBundle(*item);
        }
    }
}

void RSceneMeshs::ReqDownloadAssetBundle(MeshAbItem& item) {
    if (item.loadState != LoadState::WaitLoad) return;
    ++downloadingCount;
    item.isHighCounted = item.highPriority;
    if (item.isHighCounted) ++highPriorityDownloadingCount;
    item.loadState = LoadState::Loading;
    const bool isHigh = item.highPriority;
    // Two plain values, which the completion keeps in place: a request allocates no callback.
    WebGLLoadUtility::DownloadAssetBundle(
        item.abName,
        [generation = downloadincId, item = &item](ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
            if (RSceneMeshs* owner = FindByGeneration(generation)) owner->OnDownloaded(*item, bundle);
        },
        isHigh ? LoadPriority::WxSync : LoadPriority::Normal,
        isHigh ? LoadRequester::SceneMeshHighLoader : LoadRequester::SceneMeshLoader);
}

void RSceneMeshs::OnDownloaded(MeshAbItem& item, RGUIAssetBundle* bundle) {
    --downloadingCount;
    if (std::exchange(item.isHighCounted, false)) --highPriorityDownloadingCount;
    if (bundle) {
        item.ab = bundle;
        item.loadState = LoadState::LoadSucc;
        WebGLBundleCache::IncAssetBundleRef(item.abName);
        return;
    }
    item.loadState = LoadState::LoadFail;
    if (item.downloadRetryCount > kMaxDownloadRetries) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            "[RSceneMeshs] ReqDownloadAssetBundle，下载mesh失败 abName:" + item.abName);
        return;
    }
    ++item.downloadRetryCount;
    item.downloadNextRetryTime = WholeSeconds() + 1;
    downloadFailList.push_back(&item);
}

void RSceneMeshs::ReadRendererItems(ReadList& list, int budget) {
    if (!list.LoopBegin()) return;
    int reads = 0;
    while (ReadList::Node* node = list.LoopNext()) {
        MeshRendererItem& item = *node->Value;
        if (item.loadState == LoadState::LoadBeCancel) {
            list.Remove(node);
            continue;
        }
        MeshAssetItem* asset = item.asset;
        if (!asset) {
            list.Remove(node);
            continue;
        }
        if (asset->mesh) {
            list.Remove(node);
            UseMesh(item, asset->mesh.Get());
            continue;
        }
        MeshAbItem* bundle = reads < budget ? FindAbItem(*asset) : nullptr;
        if (!bundle || !bundle->ab) continue;
        list.Remove(node);
        UseMesh(item, ReadMesh(*asset, *bundle));
        ++reads;
    }
    list.LoopEnd();
}

void RSceneMeshs::ReadAssetItems(int budget) {
    if (!waitLoadMeshAssetList.LoopBegin()) return;
    int reads = 0;
    while (auto* node = waitLoadMeshAssetList.LoopNext()) {
        MeshAssetItem& asset = *node->Value;
        if (!asset.mesh) {
            MeshAbItem* bundle = reads < budget ? FindAbItem(asset) : nullptr;
            if (!bundle || !bundle->ab) continue;
            ReadMesh(asset, *bundle);
            ++reads;
        }
        asset.isInAssetList = false;
        waitLoadMeshAssetList.Remove(node);
    }
    waitLoadMeshAssetList.LoopEnd();
}

RMesh* RSceneMeshs::ReadMesh(MeshAssetItem& asset, MeshAbItem& bundle) {
    const Ref<RObject> object = bundle.ab->LoadAsset(asset.assetName, RObjectType::Mesh, MemoryTag::SceneMesh);
    asset.mesh = dynamic_cast<RMesh*>(object.Get());
    RMesh* mesh = asset.mesh.Get();
    // Completing the read may free the bundle item.
    OnReadComplete(asset, bundle);
    return mesh;
}

void RSceneMeshs::OnReadComplete(MeshAssetItem& asset, MeshAbItem& bundle) {
    SceneMeshPools::Instance().OnLoadMesh(asset.Key(), asset.mesh.Get());
    if (!asset.mesh) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[RsceneMeshs] UpdateLoading，加载mesh失败 {0},{1}", asset.abName, asset.assetName));
    }
    if (++bundle.loadedAssetCount < bundle.totalAssetCount) return;
    FreeAbItem(bundle);
}

void RSceneMeshs::FreeAbItem(MeshAbItem& item) {
    if (std::exchange(item.ab, nullptr)) WebGLBundleCache::DecAssetBundleRef(item.abName);
    Unregister(item);
    abItemPool.Release(&item);
}

void RSceneMeshs::ReleaseRenderers() {
    waitLoadMeshHighList.Clear();
    waitLoadMeshList.Clear();
    waitLoadMeshLowList.Clear();
    meshRendererItems.clear();
    ++rendererChanges;
}

void RSceneMeshs::Release() {
    // Answers still on their way belong to the scene that is going.
    downloadincId = allSceneMeshDownloadIncId++;
    sceneData = nullptr;
    for (std::deque<MeshAbItem*>* queue : {&waitDownloadingABQueue, &waitDownloadingABLowQueue}) {
        // Cancelled items wait in their queue to go back to the pool.
        for (MeshAbItem* item : *queue) {
            if (item->loadState == LoadState::LoadBeCancel) abItemPool.Release(item);
        }
        queue->clear();
    }
    waitDownloadingABHighQueue.clear();
    ReleaseRenderers();
    waitLoadMeshAssetList.Clear();
    downloadFailList.clear();
    highPriorityMeshLoadComplete = {};
    isStartLoad = false;
    highPriorityDownloadingCount = 0;
    downloadingCount = 0;
    // Each id names one asset, as a second naming finds the first.
    std::ranges::sort(meshAssets, {}, &std::pair<int, MeshAssetItem*>::first);
    for (const auto& [id, asset] : meshAssets) {
        if (asset->mesh) SceneMeshPools::Instance().ReleaseMesh(asset->Key(), asset->mesh.Get());
        if (id < std::ssize(meshAssetSlots)) meshAssetSlots[static_cast<size_t>(id)] = nullptr;
        assetItemPool.Release(asset);
    }
    meshAssets.clear();
    strayAssetDic.clear();
    std::vector<MeshAbItem*> bundles;
    bundles.reserve(assetBundlePool.size());
    for (const auto& [name, bundle] : std::exchange(assetBundlePool, {})) bundles.push_back(bundle);
    std::ranges::sort(bundles, std::less<>(), &MeshAbItem::registration);
    for (MeshAbItem* bundle : bundles) {
        if (std::exchange(bundle->ab, nullptr)) WebGLBundleCache::DecAssetBundleRef(bundle->abName);
        abItemPool.Release(bundle);
    }
}

const RSceneMeshs::MeshRendererItem* RSceneMeshs::GetRendererItem(const RSceneRendererNode* node) const {
    const int index = FindRendererIndex(node);
    return index >= 0 ? &meshRendererItems[static_cast<size_t>(index)] : nullptr;
}

const MeshAbItem* RSceneMeshs::GetAbItem(std::string_view abName) const {
    const auto found = assetBundlePool.find(abName);
    return found != assetBundlePool.end() ? found->second : nullptr;
}

}  // namespace skiff
