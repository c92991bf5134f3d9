#pragma once

#include <list>
#include <optional>

#include "assets/pools/typed_pools.h"
#include "core/logs.h"

namespace skiff {
namespace host {
class Mesh;
}

class RMesh;

class MeshPools final : public TypedPools<MeshPools, RAssetPools> {
public:
    void Initialize();

    // A result carries one reference.
    RMesh* TryGetMesh(std::string_view bundleName, std::string_view assetName);
    RMesh* TryGetOrLoadMesh(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                            bool isRetryDownloadAgain, MemoryTag memoryTag);
    void ReleaseMesh(std::string_view bundleName, std::string_view assetName) {
        pools.ReleaseAsset(bundleName, assetName);
    }

    int GetMeshCount() const { return pools.GetAssetCount(); }
    int64_t GetMeshSize() const { return pools.GetAssetSize(); }
};

/// Where the scene engine parks the meshes that it loaded and no longer uses. They go only under memory pressure.
class SceneMeshPools final : public Singleton<SceneMeshPools> {
public:
    SKIFF_MEMBER_ENUM(State, int, None, Active, Disable);

    struct MeshItem {
        AssetKeyView key;
        State state = State::None;
        /// The scenes that hold it: two scenes that share a mesh each take it, and it is parked only once both gave
        /// it back, so that the unload scan never destroys a mesh that the scene shown still draws.
        int useCount = 0;
        /// Set once it has been parked.
        Ref<RMesh> mesh;
        int memSize = 0;
        float lastReleaseTime = 0;
        RLinkedListNode<MeshItem*>* waitNode = nullptr;
        /// The count of its "already in use" line, which every switch to a scene that shares it logs again.
        WebGLLogs::LineCount inUseLog;
    };

    void Initialize();
    void OnGameStop();
    void Update();

    /// Notes a mesh that has just been loaded as in use.
    void OnLoadMesh(AssetKeyView key, RMesh* mesh);
    void OnLoadMesh(std::string_view abName, std::string_view assetName, RMesh* mesh) {
        OnLoadMesh({abName, assetName}, mesh);
    }
    /// Takes a parked mesh back into use; one in use is logged and shared.
    RMesh* GetMesh(AssetKeyView key);
    RMesh* GetMesh(std::string_view abName, std::string_view assetName) { return GetMesh({abName, assetName}); }
    /// A mesh that was never noted stays the caller's. After a stop, any mesh is destroyed.
    void ReleaseMesh(AssetKeyView key, RMesh* mesh);
    void ReleaseMesh(std::string_view abName, std::string_view assetName, RMesh* mesh) {
        ReleaseMesh({abName, assetName}, mesh);
    }
    MeshItem* TryGetMeshItem(AssetKeyView key);
    MeshItem* TryGetMeshItem(std::string_view abName, std::string_view assetName) {
        return TryGetMeshItem({abName, assetName});
    }

private:
    bool isInitialized = true;
    AssetMap<MeshItem> meshAbDic;
    /// Longest parked first.
    RLinkedList<MeshItem*> waitDestroyList;
};

/// Keeps meshes that were baked from skinned ones for a minute after their use, and destroys one at a time.
class BakeMeshPools final : public Singleton<BakeMeshPools> {
public:
    void Initialize() { isInitialized = true; }
    void OnGameStop();
    void Update();

    /// Takes over a mesh whose `mem` bytes are counted under the tracker's `BakeMesh` tag.
    void ReleaseMesh(Ref<host::Mesh> mesh, int mem);

    int GetMeshCount() const { return static_cast<int>(waitDestroyList.size()); }
    int GetMeshSize() const { return totalMeshSize; }

private:
    struct BakeMeshItem {
        Ref<host::Mesh> mesh;
        int mem;
        float releaseTime;
    };

    bool isInitialized = true;
    /// Longest idle first.
    std::list<BakeMeshItem> waitDestroyList;
    /// Where the next scan goes on; none starts it at the front.
    std::optional<std::list<BakeMeshItem>::iterator> destroyIter;
    int totalMeshSize = 0;
};

}  // namespace skiff
