#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/linked_list.h"
#include "core/containers/object_pool.h"
#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/base/text.h"
#include "loading/asset_key.h"
#include "scene/data/scene_data.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_part.h"

namespace skiff {

class RGUIAssetBundle;
class RMesh;
class RSceneNodeTree;
class RSceneRendererNode;

/// Gives every renderer node of a scene its mesh, by visibility: only renderers that the culling finds near the focus
/// ask (`TryLoadMesh`), bundles download in three priority classes with their own limits, meshes are read from a
/// downloaded bundle within per-frame budgets, a bundle is let go once all of its meshes have been read, and loaded
/// meshes stay across scenes in `SceneMeshPools`. The scene's base-asset group waits only for the high-priority
/// bundles. The instanced plants ask by guid through the same loader.
///
/// Items are pooled; a bundle item may still sit in a queue after it went back to its pool, and only an item in
/// WaitLoad is ever requested, which makes such an entry harmless. Every `Initialize` and `Release` takes a new
/// generation, and a download answer of an older one changes nothing.
class RSceneMeshs final : public IRScenePart {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading, LoadBeCancel, LoadFail, LoadSucc);

    /// The bit of a renderer's mask that loads it first, and the one that loads it last.
    static constexpr uint32_t kHighPriorityBit = 1u << 15;
    static constexpr uint32_t kLowPriorityBit = 1u << 16;
    // Limits of the loading, per frame or at once.
    static constexpr int kMaxNormalDownloads = 5;
    static constexpr int kMaxLowDownloads = 2;
    static constexpr int kHighReadsPerFrame = 100;
    static constexpr int kNormalReadsPerFrame = 10;
    static constexpr int kLowReadsPerFrame = 3;
    static constexpr int kGuidReadsPerFrame = 10;
    /// A bundle that failed this many retries is given up: nine tries in all.
    static constexpr int kMaxDownloadRetries = 7;

    struct MeshAbItem;
    struct MeshAssetItem;
    struct MeshRendererItem {
        int meshGuidStrId = 0;
        /// The asset of that guid, found once; null when the guid is not in the asset map.
        MeshAssetItem* asset = nullptr;
        RMesh* mesh = nullptr;
        RSceneRendererNode* rendererNode = nullptr;
        LoadState loadState = LoadState::None;
        RLinkedListNode<MeshRendererItem*>* readNode = nullptr;
    };
    struct MeshAssetItem {
        /// The names as the mesh pool is searched with them: each renderer shown while its mesh is on its way asks
        /// the pool again, and the names' hash is worked out once.
        AssetKeyView Key() {
            if (keyHashCode == 0) keyHashCode = AssetKeyView{abName, assetName}.GetHashCode();
            return {abName, assetName, keyHashCode};
        }
        /// The bundle's name as the loader's bundle map is searched with it, for the same reason.
        HashedText AbName() {
            if (abNameHash == 0) abNameHash = HashedText(abName).hash;
            return {abName, abNameHash};
        }

        std::string abName;
        std::string assetName;
        int keyHashCode = 0;
        std::size_t abNameHash = 0;
        /// Holds the mesh while the scene uses it.
        Ref<RMesh> mesh;
        bool isInAssetList = false;
        /// The bundle item last found for it, which stands while that item keeps the registration it had then: a
        /// renderer that is shown and hidden, and the read lists each frame, ask again and again.
        MeshAbItem* bundle = nullptr;
        uint64_t bundleRegistration = 0;
    };
    struct MeshAbItem {
        std::string abName;
        LoadState loadState = LoadState::None;
        /// Held, with one reference of the bundle cache, until every asset of the bundle has been read.
        Ref<RGUIAssetBundle> ab;
        int totalAssetCount = 0;
        int loadedAssetCount = 0;
        int downloadRetryCount = 0;
        int downloadNextRetryTime = 0;
        bool highPriority = false;
        bool isInHighQueue = false;
        /// Its running download counts towards the high-priority completion.
        bool isHighCounted = false;
        /// Nonzero while `assetBundlePool` holds it under its name, and never the same for two registrations.
        uint64_t registration = 0;
    };

    RSceneMeshs();
    RSceneMeshs(const RSceneMeshs&) = delete;
    RSceneMeshs& operator=(const RSceneMeshs&) = delete;
    ~RSceneMeshs() override;

    void Initialize(RScene& scene) override;
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree);
    void Release() override;
    void Update() override;
    bool StartLoadBaseAssets(Completion done) override {
        StartLoadMesh(std::move(done));
        return true;
    }
    /// The scene that is being left lets its renderer nodes go: nothing here touches them again.
    void ReleaseRenderers() override;

    void StartLoadMesh(Completion highPriorityMeshLoadComplete);
    /// Inline, as the first sweep of a switch asks for every renderer within distance, and most find their mesh read.
    /// True when the renderer has its mesh afterwards, or has none to ask for: asking again would then do nothing.
    [[gnu::always_inline]] bool TryLoadMesh(RSceneRendererNode* rendererNode) {
        MeshRendererItem* found = FindRendererItem(rendererNode);
        if (!found || found->mesh || !found->asset) return true;
        if (const Ref<RMesh>& mesh = found->asset->mesh) {
            UseMesh(*found, mesh.Get());
            return true;
        }
        TryLoadMeshFromPool(*found);
        return found->mesh != nullptr;
    }
    void TryCancelLoadMesh(RSceneRendererNode* rendererNode);
    void TryLoadMesh(int meshGuidStrId);
    /// Null for an id of 0 or below, an unknown one, or a mesh not read yet.
    RMesh* GetMesh(int meshGuidStrId) const;

    // For tests and figures.
    const MeshRendererItem* GetRendererItem(const RSceneRendererNode* node) const;
    const MeshAbItem* GetAbItem(std::string_view abName) const;
    /// Grows whenever a renderer's item may have lost its mesh or been made anew, so that a reader can tell that every
    /// renderer that had its mesh still has it.
    uint64_t GetRendererChanges() const { return rendererChanges; }
    int GetDownloadingCount() const { return downloadingCount; }
    int GetHighPriorityDownloadingCount() const { return highPriorityDownloadingCount; }
    bool IsHighPriorityPending() const { return static_cast<bool>(highPriorityMeshLoadComplete); }
    size_t GetWaitDownloadCount() const {
        return waitDownloadingABHighQueue.size() + waitDownloadingABQueue.size() + waitDownloadingABLowQueue.size();
    }
    int GetWaitReadCount() const {
        return waitLoadMeshHighList.Count() + waitLoadMeshList.Count() + waitLoadMeshLowList.Count();
    }

private:
    using ReadList = RLinkedList<MeshRendererItem*>;

    MeshAbItem& GetOrCreateAbItem(MeshAssetItem& asset, bool isLow);
    /// The rest of `TryLoadMesh`, for an item whose asset has no mesh at hand: the mesh pool's, or else its bundle is
    /// fetched and the item waits to be read.
    void TryLoadMeshFromPool(MeshRendererItem& item);
    // Inline, as the first sweep of a switch gives most of a scene's renderers their meshes from the pool at once.
    void UseMesh(MeshRendererItem& item, RMesh* mesh) {
        if (mesh == item.mesh) return;
        if (!mesh) ++rendererChanges;
        item.loadState = LoadState::LoadSucc;
        item.mesh = mesh;
        item.rendererNode->SetMesh(mesh);
    }
    void ServeQueue(std::deque<MeshAbItem*>& queue, int limit);
    void ReqDownloadAssetBundle(MeshAbItem& item);
    void OnDownloaded(MeshAbItem& item, RGUIAssetBundle* bundle);
    void ReadRendererItems(ReadList& list, int budget);
    void ReadAssetItems(int budget);
    RMesh* ReadMesh(MeshAssetItem& asset, MeshAbItem& bundle);
    void OnReadComplete(MeshAssetItem& asset, MeshAbItem& bundle);
    void FreeAbItem(MeshAbItem& item);
    /// The bundle item of an asset, if the bundle is still being fetched or read.
    MeshAbItem* FindAbItem(MeshAssetItem& asset);
    void Unregister(MeshAbItem& item);
    MeshAssetItem* FindAsset(int meshGuidStrId) const;
    /// The node's place in `meshRendererItems`, or -1 for a node that is not this scene's.
    int FindRendererIndex(const RSceneRendererNode* node) const {
        const int index = node ? node->sceneIndex : -1;
        if (index < 0 || index >= std::ssize(meshRendererItems)) return -1;
        return meshRendererItems[static_cast<size_t>(index)].rendererNode == node ? index : -1;
    }
    MeshRendererItem* FindRendererItem(const RSceneRendererNode* node) {
        const int index = FindRendererIndex(node);
        return index >= 0 ? &meshRendererItems[static_cast<size_t>(index)] : nullptr;
    }

    /// Download answers may outlive this object, and carry only the generation they were asked in: the one live loader
    /// whose generation that still is takes them, and otherwise nobody.
    static RSceneMeshs* FindByGeneration(int generation);

    static inline int allSceneMeshDownloadIncId = 0;
    int downloadincId = 0;

    ObjectPool<MeshAssetItem> assetItemPool;
    ObjectPool<MeshAbItem> abItemPool;

    RSceneDataRef sceneData;
    /// By the renderer node's index in its scene, side by side for the passes over all of them. Sized once a scene
    /// and never grown meanwhile, so that the read lists may point into it; its capacity stays for the next scene.
    std::vector<MeshRendererItem> meshRendererItems;
    /// The scene's assets with their guid ids, as the data first names them; they go back in the order of their ids.
    /// Its room stays for the next scene, which names a few hundred again.
    std::vector<std::pair<int, MeshAssetItem*>> meshAssets;
    /// The same assets by guid id, for the lookup of each renderer: only ids of the string pool that resolved grow it,
    /// and an asset whose id lies beyond is in `strayAssetDic` alone. Slots of a released scene are cleared, and the
    /// length stays for the next one.
    std::vector<MeshAssetItem*> meshAssetSlots;
    std::map<int, MeshAssetItem*> strayAssetDic;
    /// Keyed by the item's own name, which stays while the item is registered. For lookups only: a release gives the
    /// items back in the order of their registrations.
    std::unordered_map<std::string_view, MeshAbItem*, StringHash, std::equal_to<>> assetBundlePool;
    uint64_t lastRegistration = 0;
    uint64_t rendererChanges = 0;
    std::deque<MeshAbItem*> waitDownloadingABHighQueue;
    std::deque<MeshAbItem*> waitDownloadingABQueue;
    std::deque<MeshAbItem*> waitDownloadingABLowQueue;
    ReadList waitLoadMeshHighList;
    ReadList waitLoadMeshList;
    ReadList waitLoadMeshLowList;
    RLinkedList<MeshAssetItem*> waitLoadMeshAssetList;
    std::vector<MeshAbItem*> downloadFailList;
    Completion highPriorityMeshLoadComplete;
    bool isStartLoad = false;
    int highPriorityDownloadingCount = 0;
    int downloadingCount = 0;
};

}  // namespace skiff
