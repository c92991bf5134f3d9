/*
 * Manages meshes in three ways: a reference-counted pool that also serves the load front, a store
 * of parked scene meshes, and a queue of baked meshes awaiting destruction. Scene meshes are
 * counted by name, parked at their last release and destroyed in small batches under memory
 * pressure. Baked meshes are destroyed by age, through a scan that resumes where it stopped. Both
 * kinds of waiting are measured in frame time.
 */
#include "assets/mesh_pools.h"

#include "assets/load_pools.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "loading/cache/memory_pressure.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

constexpr float kSceneMeshGraceTime = 5;
constexpr int kSceneMeshesDestroyedPerPass = 4;
constexpr float kBakeMeshLifeTime = 60;

}  // namespace

// Must run again after the load front has stopped, since that forgets registered pools and then
// refuses mesh requests. The front keeps a pointer to `pools`, so this object must outlive its use
// there.
void MeshPools::Initialize() {
    RAssetPools::Setting setting(RAssetPools::UnloadMemType::Graphic);
    setting.loadRequester = LoadRequester::MeshPool;
    pools.Initialize(RObjectType::Mesh, setting);
    RAssetLoadPools::AddBuiltinAssetPool(RObjectType::Mesh, pools);
}

RMesh* MeshPools::TryGetMesh(std::string_view bundleName, std::string_view assetName) {
    return dynamic_cast<RMesh*>(pools.TryGetAsset(bundleName, assetName));
}

RMesh* MeshPools::TryGetOrLoadMesh(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                   bool isRetryDownloadAgain, MemoryTag memoryTag) {
    return dynamic_cast<RMesh*>(
        pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, memoryTag));
}

// Scene meshes

void SceneMeshPools::Initialize() {
    OnGameStop();
    isInitialized = true;
}

void SceneMeshPools::OnGameStop() {
    isInitialized = false;
    // Cleared before the map, because its nodes point to items stored there.
    waitDestroyList.Clear();
    meshAbDic.clear();
}

SceneMeshPools::MeshItem* SceneMeshPools::TryGetMeshItem(AssetKeyView key) {
    const auto found = meshAbDic.find(key);
    return found != meshAbDic.end() ? &found->second : nullptr;
}

void SceneMeshPools::OnLoadMesh(AssetKeyView key, RMesh* mesh) {
    if (!IsAlive(mesh)) return;
    auto& [entryKey, item] = *meshAbDic.try_emplace(AssetKey(key.abName, key.assetName)).first;
    // Views the map's own copy of the names, as the caller's text may not last as long as the
    // entry.
    item.key = entryKey;
    // Two scenes that load the same mesh bring the count to 1 and then 2; a parked mesh starts
    // again at 1.
    item.useCount = item.state == State::Active ? item.useCount + 1 : 1;
    item.state = State::Active;
    item.memSize = mesh->GetGraphicMem();
    Unlink(item.waitNode);
}

RMesh* SceneMeshPools::GetMesh(AssetKeyView key) {
    MeshItem* item = TryGetMeshItem(key);
    if (!item) return nullptr;
    const bool isInUse = std::exchange(item->state, State::Active) != State::Disable;
    if (isInUse) {
        WebGLLogs::LogError(WebGLLogType::Error_One, item->inUseLog, [&] {
            return Format("[SceneMeshPols] GetMesh BigBug!!当前mesh已被使用 :{0}, {1}, {2}", key.abName, key.assetName,
                          State::Active);
        });
    }
    Unlink(item->waitNode);
    // A mesh that was never parked is not stored: the caller loads it and notes it again.
    if (!item->mesh) return nullptr;
    // Not reached when no mesh is stored, so the count stays, say, 1 until the caller's OnLoadMesh
    // makes it 2.
    item->useCount = isInUse ? item->useCount + 1 : 1;
    return item->mesh.Get();
}

void SceneMeshPools::ReleaseMesh(AssetKeyView key, RMesh* mesh) {
    if (!isInitialized) return RObject::Destroy(mesh);
    MeshItem* item = TryGetMeshItem(key);
    if (!item) return;
    // With a count of 2, the first release leaves 1 and returns here; the second reaches 0 and
    // parks the mesh.
    if (item->state == State::Active && --item->useCount > 0) {
        // Another scene still draws it.
        item->mesh = mesh;
        return;
    }
    item->useCount = 0;
    if (std::exchange(item->state, State::Disable) != State::Active) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[SceneMeshPols] ReleaseMesh BigBug!!当前mesh没有被使用 :{0}, {1}, {2}", key.abName,
                                   key.assetName, State::Active));
    }
    item->mesh = mesh;
    item->lastReleaseTime = SRPTime::GetFrameTime();
    // Moving a mesh to the back along with its new release time keeps the list ordered by time, on
    // which Update relies.
    Unlink(item->waitNode);
    item->waitNode = waitDestroyList.AddLast(item);
}

void SceneMeshPools::Update() {
    if (!WebGLMemory::IsMemoryTagWarming(MemoryTag::SceneMesh) && WebGLMemory::GetMemoryState() != MemoryState::Crash)
        return;
    for (int left = kSceneMeshesDestroyedPerPass; left > 0 && waitDestroyList.First(); --left) {
        MeshItem& item = *waitDestroyList.First()->Value;
        // Later items were parked no earlier, so the pass can end here. A mesh parked at 100 stays
        // at 104 and may go at 105.
        if (SRPTime::GetFrameTime() - item.lastReleaseTime < kSceneMeshGraceTime) return;
        RObject::Destroy(item.mesh);
        Unlink(item.waitNode);
        // Found first and erased by iterator, because `item.key` views the names inside the entry
        // being erased.
        meshAbDic.erase(meshAbDic.find(item.key));
    }
}

// Baked meshes

void BakeMeshPools::OnGameStop() {
    isInitialized = false;
    waitDestroyList.clear();
    // Clearing the list invalidates the saved iterator.
    destroyIter.reset();
    totalMeshSize = 0;
}

void BakeMeshPools::ReleaseMesh(Ref<host::Mesh> mesh, int mem) {
    if (!isInitialized || !mesh) return;
    waitDestroyList.push_back({std::move(mesh), mem, SRPTime::GetFrameTime()});
    totalMeshSize += mem;
}

void BakeMeshPools::Update() {
    if (!isInitialized) return;
    // A look at an item costs 10 units and a destroy 10 more; a pass ends past 19, so it looks at two items at most
    // and destroys one. The scan goes on where the last pass left off and starts again at the front after the end.
    if (!destroyIter) destroyIter = waitDestroyList.begin();
    // A reference to the saved position, so that advancing it here carries over to the next pass.
    auto& next = *destroyIter;
    for (int spent = 0; spent <= 19 && next != waitDestroyList.end();) {
        // Stepped past the item before the erase, which would otherwise invalidate the saved
        // position.
        const auto item = next++;
        spent += 10;
        if (SRPTime::GetFrameTime() - item->releaseTime <= kBakeMeshLifeTime) continue;
        item->mesh->Destroy();
        totalMeshSize -= item->mem;
        RMemoryTracker::DecDebugGraphicMem(RMemoryTracker::DebugGraphicMemTag::BakeMesh, item->mem);
        waitDestroyList.erase(item);
        spent += 10;
    }
    if (next == waitDestroyList.end()) destroyIter.reset();
}

}  // namespace skiff
