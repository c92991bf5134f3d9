/*
 * Loads level-of-detail meshes on demand and gives them back to the mesh pool once they have been
 * idle for a while. `ReadDataInBuffer` fills a table of asset ids. `GetMesh` queues the index of a
 * mesh that is not there yet and returns null; `Update` walks that queue on a fixed budget,
 * loading what is wanted and releasing what is idle. `SetMesh` and `RemoveMesh` let a mesh be put
 * in or taken out from outside, and `OnGameStop` empties everything.
 */
#include "render/objects/mesh_lod_datas.h"

#include "assets/mesh_pools.h"
#include "core/containers/linked_list.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "loading/cache/memory_pressure.h"
#include "loading/database.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

// `GetMesh` moves None to WaitLoad, `Load` goes on to Loading and Loaded, and `Forget` returns to
// None. NoExist marks an id below 1 or without a path; `GetMesh` does not queue it.
enum class LoadState { None, WaitLoad, Loading, Loaded, NoExist };

// What one call of Update may spend, and what each visit costs.
constexpr int kBudget = 10;
constexpr int kSkipCost = 1;
constexpr int kCheckCost = 2;
constexpr int kLoadCost = 3;
constexpr int kReleaseCost = 4;

/// By memory capacity.
constexpr float kIdleSeconds[] = {1, 3, 5, 10};

struct MeshItem {
    int guidStrId = 0;
    Ref<RMesh> mesh;
    LoadState loadState = LoadState::None;
    float lastUseTime = 0;
    /// The table holds a reference of the mesh pool.
    bool needCheckRelease = false;
};

struct State {
    bool isInitialized = false;
    std::vector<MeshItem> meshItemList;
    /// The indices that are loading or held, and where the next update goes on among them.
    RLinkedList<int> waitCheckList;
    RLinkedListNode<int>* curUpdateNode = nullptr;
    int lodMeshCount = 0;
};

State state;

MeshItem* FindItem(int index, std::string_view invalidIndexMessage) {
    if (index >= 0 && index < std::ssize(state.meshItemList)) return &state.meshItemList[index];
    // Meshes that end after a stop still call `RemoveMesh` on the emptied table, so nothing is
    // logged then.
    if (state.isInitialized) WebGLLogs::LogError(WebGLLogType::Error_One, Format(invalidIndexMessage, index));
    return nullptr;
}

WebGLDatabase::AssetPath GetPath(const MeshItem& item) {
    return WebGLDatabase::GuidToPath(item.guidStrId).value_or(WebGLDatabase::AssetPath());
}

void LogItem(std::string_view message, const MeshItem& item) {
    const auto [abName, assetName] = GetPath(item);
    WebGLLogs::LogError(WebGLLogType::Error_One, Format(message, item.guidStrId, abName, assetName));
}

// `needCheckRelease` and `lodMeshCount` move together, here and in `Forget`.
void Hold(MeshItem& item) {
    item.needCheckRelease = true;
    item.lastUseTime = SRPTime::GetFrameTime();
    ++state.lodMeshCount;
}

void Forget(MeshItem& item) {
    if (item.needCheckRelease) --state.lodMeshCount;
    // Only the id survives, so the next `GetMesh` can ask for the mesh afresh.
    item = {.guidStrId = item.guidStrId};
}

void ForgetIfDestroyed(MeshItem& item, std::string_view messageIfHeld) {
    // A loaded slot whose reference tests empty had its mesh destroyed elsewhere.
    if (item.loadState != LoadState::Loaded || item.mesh) return;
    if (item.needCheckRelease) LogItem(messageIfHeld, item);
    Forget(item);
}

int Load(MeshItem& item) {
    const auto path = WebGLDatabase::GuidToPath(item.guidStrId);
    item.loadState = path ? LoadState::Loading : LoadState::NoExist;
    if (!path) return kLoadCost;
    // Runs again on each visit while the slot is Loading, until the pool hands over a mesh.
    item.mesh = MeshPools::Instance().TryGetOrLoadMesh(path->abName, path->assetName, LoadPriority::SceneLow, false,
                                                       MemoryTag::ActorMesh);
    if (item.mesh) {
        item.loadState = LoadState::Loaded;
        Hold(item);
    }
    return kLoadCost;
}

int CheckLoaded(MeshItem& item) {
    ForgetIfDestroyed(item, "[RMeshLodDatas Update] BigBug! Mesh被非法释放 {0} # {1} # {2}");
    if (!item.mesh) return kCheckCost;
    if (!item.needCheckRelease) return kSkipCost;
    // With a limit of 3 seconds, a mesh last used at 20 is kept up to and including 23, and goes
    // on the first visit after that.
    if (SRPTime::GetFrameTime() <= item.lastUseTime + kIdleSeconds[ToUnderlying(WebGLMemory::memoryCapacity)]) {
        return kCheckCost;
    }
    // Comes before the release: if that ends the mesh, its `RemoveMesh` call no longer finds it in
    // this slot. The id is kept, so the path can still be looked up below.
    Forget(item);
    const auto [abName, assetName] = GetPath(item);
    MeshPools::Instance().ReleaseMesh(abName, assetName);
    return kReleaseCost;
}

}  // namespace

void RMeshLodDatas::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    OnGameStop();
    stream.position = offset;
    for (const int guidStrId : stream.ReadArray<int32_t>(stream.ReadInt())) {
        // Ids below 1 still take a slot, since a model's levels are found by position.
        state.meshItemList.push_back(
            {.guidStrId = guidStrId, .loadState = guidStrId < 1 ? LoadState::NoExist : LoadState::None});
    }
    state.isInitialized = true;
}

void RMeshLodDatas::Update() {
    // Goes on where the last call ran out of budget, and starts over once the end was reached.
    if (!state.curUpdateNode) state.curUpdateNode = state.waitCheckList.First();
    // The budget is tested before each visit, so the last one may overdraw it: four loads take it
    // from 10 to 7, 4, 1 and -2.
    for (int budget = kBudget; budget > 0 && state.curUpdateNode;) {
        // The cursor moves on before the visit, because the node may be removed below.
        RLinkedListNode<int>* node = std::exchange(state.curUpdateNode, state.curUpdateNode->Next);
        MeshItem& item = state.meshItemList[node->Value];
        if (item.loadState == LoadState::WaitLoad || item.loadState == LoadState::Loading) {
            budget -= Load(item);
        } else if (item.loadState == LoadState::Loaded) {
            budget -= CheckLoaded(item);
        } else {
            // The slot was forgotten or does not exist, so there is nothing left to watch.
            state.waitCheckList.Remove(node);
            budget -= kSkipCost;
        }
    }
}

void RMeshLodDatas::OnGameStop() {
    state.isInitialized = false;
    // Would otherwise point into the cleared list.
    state.curUpdateNode = nullptr;
    state.waitCheckList.Clear();
    state.lodMeshCount = 0;
    // A mesh that ends here calls RemoveMesh, and must find the table empty.
    std::exchange(state.meshItemList, {});
}

bool RMeshLodDatas::IsExistMesh(int index) {
    // True also for a slot that is not loaded yet; asking does not start a load.
    return index >= 0 && index < std::ssize(state.meshItemList) &&
           state.meshItemList[index].loadState != LoadState::NoExist;
}

RMesh* RMeshLodDatas::GetMesh(int index) {
    MeshItem* item = FindItem(index, "[RMeshLodDatas] GetRMesh invalid Index: {0}");
    if (!item) return nullptr;
    ForgetIfDestroyed(*item, "[RMeshLodDatas GetRMesh] BigBug! Mesh被非法释放 {0} # {1} # {2}");

    if (item->loadState == LoadState::None) {
        item->loadState = LoadState::WaitLoad;
        state.waitCheckList.AddLast(index);
    }
    if (item->loadState != LoadState::Loaded) return nullptr;
    // A mesh that came through `SetMesh` is not held at first. If the pool knows it, it becomes a
    // held one, and `Update` watches it for idleness.
    if (!item->needCheckRelease) {
        const auto [abName, assetName] = GetPath(*item);
        // A mesh that was read past the pool is not the table's to release.
        if (!MeshPools::Instance().TryGetMesh(abName, assetName)) return item->mesh.Get();
        Hold(*item);
        state.waitCheckList.AddLast(index);
    }
    // Each request puts off the release in `CheckLoaded`.
    item->lastUseTime = SRPTime::GetFrameTime();
    return item->mesh.Get();
}

void RMeshLodDatas::SetMesh(int index, RMesh* mesh) {
    MeshItem* item = FindItem(index, "[RMeshLodDatas] SetRMesh invalid Index: {0}");
    // With a load under way, `Load` fills the slot itself.
    if (!item || item->loadState == LoadState::WaitLoad || item->loadState == LoadState::Loading) return;
    if (item->loadState == LoadState::Loaded)
        LogItem("[RMeshLodDatas SetMesh] BigBug! Mesh重复触发加载 {0} # {1} # {2}", *item);
    item->mesh = mesh;
    item->loadState = LoadState::Loaded;
}

void RMeshLodDatas::RemoveMesh(int index, const RMesh& mesh) {
    MeshItem* item = FindItem(index, "[RMeshLodDatas] RemoveMesh invalid Index: {0}");
    // The slot may hold another copy by now, or belong to a later run of the game.
    if (item && item->mesh.GetEvenIfDestroyed() == &mesh) Forget(*item);
}

int RMeshLodDatas::GetLodMeshCount() {
    return state.lodMeshCount;
}

}  // namespace skiff
