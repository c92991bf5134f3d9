/*
 * Hands out meshes by size class and takes them back, either private to one user or shared under a
 * content key. A request is served from the free list of its class, else by a mesh without
 * storage, else by a new one. A private mesh goes back at once when released, while a shared one
 * stays findable after its last release until `Update` has seen it idle for long enough.
 * `Initialize` must run before a mesh of a pooled size is made, since it creates the two buffers
 * that such meshes take their ranges from.
 */
#include "ui/canvas/graphic_mesh_pool.h"

#include <deque>
#include <list>
#include <unordered_map>

#include "core/containers/object_pool.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

// Must stay ascending, as the lookup is a binary search.
constexpr std::array poolVertexCount{4, 16, 32, 48, 64, 88, 140, 220, 400, 600, 800, 1000, 1400, 2000, 4000};
/// Seconds that an unused shared mesh is kept, by memory capacity.
constexpr float kReleaseTimes[] = {15, 30, 45, 60};
/// A vertex and its share of the indices.
constexpr int kBytesPerVertex = 54;
constexpr int kMiB = 1 << 20;

// A frame's walk over the shared meshes.
constexpr int kWalkBudget = 10;
// The cost is charged after the work, so a budget of 10 covers ten plain visits or two releases
// (10, 4, -2).
constexpr int kVisitCost = 1;
constexpr int kReleaseCost = 6;

/// Hashes and compares what the pointers point at. A key that holds a NaN still has to find itself.
struct ByContent {
    using Key = const RGUIGraphicMeshIdentifier*;
    // Through `uint32_t`, so that a negative hash isn't sign-extended to 64 bits.
    std::size_t operator()(Key key) const { return static_cast<uint32_t>(key->GetHashCode()); }
    bool operator()(Key a, Key b) const { return a == b || a->Equals(*b); }
};

struct State {
    RGUIGraphicMeshPool::Statistics statistics;
    float releaseTime = kReleaseTimes[1];
    std::array<std::vector<RGUIGraphicMesh*>, poolVertexCount.size()> vertMeshPools;
    std::unordered_map<ByContent::Key, RGUIGraphicMesh*, ByContent, ByContent> sharedGraphicMeshDic;
    /// Every shared mesh, oldest first.
    std::list<RGUIGraphicMesh*> waitReleaseList;
    // The next mesh to visit. List iterators survive insertions and the erasure of other nodes, so
    // the walk can pause here between calls.
    std::list<RGUIGraphicMesh*>::iterator releaseIter = waitReleaseList.end();

    // These last from run to run.
    ObjectPool<RGUIGraphicMeshIdentifier> meshIdentifierPool{&RGUIGraphicMeshIdentifier::Clear};
    // A deque, because growing at its end leaves existing meshes where they are, and the lists and
    // users hold plain pointers to them.
    std::deque<RGUIGraphicMesh> allMeshes;
    /// Those that have no storage.
    std::vector<RGUIGraphicMesh*> bareMeshes;
};

State state;

/// The first size class that holds so many vertices; none above the largest.
std::optional<std::size_t> GetVertexPoolIndex(int vertexCount) {
    // For example, 50 vertices give index 4, the class of 64, and 4001 give none.
    const auto found = std::ranges::lower_bound(poolVertexCount, vertexCount);
    if (found == poolVertexCount.end()) return std::nullopt;
    return found - poolVertexCount.begin();
}

RGUIGraphicMesh* Pop(std::vector<RGUIGraphicMesh*>& stack) {
    RGUIGraphicMesh* mesh = stack.back();
    stack.pop_back();
    return mesh;
}

}  // namespace

void RGUIGraphicMeshPool::Initialize() {
    state.releaseTime = kReleaseTimes[ToUnderlying(WebGLMemory::memoryCapacity)];
    // Created only once: a repeated call keeps the buffers, and with them the ranges that meshes
    // already hold.
    if (!RGUIGraphicMesh::vertexCombineBuffer) RGUIGraphicMesh::vertexCombineBuffer.emplace(2 * kMiB, kMiB);
    if (!RGUIGraphicMesh::indexCombineBuffer) RGUIGraphicMesh::indexCombineBuffer.emplace(kMiB, kMiB / 4);
}

void RGUIGraphicMeshPool::OnGameStop() {
    // The map goes first, because its keys point at identifiers that `ReleaseMesh` returns to
    // their pool below.
    state.sharedGraphicMeshDic.clear();
    state.waitReleaseList.clear();
    state.releaseIter = state.waitReleaseList.end();
    state.vertMeshPools = {};
    state.bareMeshes.clear();
    for (RGUIGraphicMesh& mesh : state.allMeshes) {
        mesh.ReleaseMesh();
        mesh.isHandedOut = false;
        state.bareMeshes.push_back(&mesh);
    }
    if (RGUIGraphicMesh::vertexCombineBuffer) RGUIGraphicMesh::vertexCombineBuffer->Clear();
    if (RGUIGraphicMesh::indexCombineBuffer) RGUIGraphicMesh::indexCombineBuffer->Clear();
    // Last, as releasing the identifiers above still counts them down.
    state.statistics = {};
}

RGUIGraphicMesh* RGUIGraphicMeshPool::CreateGraphicMesh(int vertCount) {
    const std::optional<std::size_t> sizeClass = GetVertexPoolIndex(vertCount);
    RGUIGraphicMesh* mesh = nullptr;
    if (sizeClass && !state.vertMeshPools[*sizeClass].empty()) {
        mesh = Pop(state.vertMeshPools[*sizeClass]);
        --state.statistics.totalPoolGraphicMeshCount;
    } else {
        mesh = state.bareMeshes.empty() ? &state.allMeshes.emplace_back() : Pop(state.bareMeshes);
        // A pooled mesh gets the full size of its class, while a larger one gets arrays of its own
        // for exactly `vertCount`.
        sizeClass ? mesh->TakeSharedStorage(poolVertexCount[*sizeClass]) : mesh->Reallocate(vertCount);
        // Counted only when storage is assigned, not on reuse: 16 vertices add 16 * 54 = 864
        // bytes.
        state.statistics.totalMeshMemory += static_cast<float>(mesh->vertexCapacity) * kBytesPerVertex;
    }
    mesh->isHandedOut = true;
    ++state.statistics.totalUsingGraphicMeshCount;
    return mesh;
}

void RGUIGraphicMeshPool::ReleaseMesh(RGUIGraphicMesh* mesh) {
    // The flag makes a second release of a private mesh do nothing, as long as nobody has taken it
    // again in between.
    if (!mesh || !mesh->isHandedOut) return;
    if (!mesh->IsSharedMesh()) return InternalReleaseGraphicMesh(*mesh);
    // Stamped even while other users remain; `Update` heeds the time only once the count has
    // dropped to zero.
    mesh->lastReleaseTime = SRPTime::GetFrameTime();
    if (--mesh->refCount >= 0) return;
    Log::Error("[RGUIGraphicMeshPool] ReleaseMesh BigBug!!!, 引用计数小于0, {0}", mesh->refCount);
}

void RGUIGraphicMeshPool::InternalReleaseGraphicMesh(RGUIGraphicMesh& mesh) {
    mesh.isHandedOut = false;
    --state.statistics.totalUsingGraphicMeshCount;
    const std::optional<std::size_t> sizeClass = GetVertexPoolIndex(mesh.vertexCapacity);
    // An exact match marks a mesh that holds a range of the shared buffers, which it keeps for its
    // next user.
    if (sizeClass && poolVertexCount[*sizeClass] == mesh.vertexCapacity) {
        mesh.Clear();
        state.vertMeshPools[*sizeClass].push_back(&mesh);
        ++state.statistics.totalPoolGraphicMeshCount;
    } else {
        mesh.ReleaseMesh();
        state.bareMeshes.push_back(&mesh);
    }
}

RGUIGraphicMeshIdentifier* RGUIGraphicMeshPool::AllocateMeshIdentifier() {
    ++state.statistics.totalIdentifierCount;
    return state.meshIdentifierPool.Get();
}

void RGUIGraphicMeshPool::ReleaseMeshIdentifier(RGUIGraphicMeshIdentifier* identifier) {
    if (!identifier) return;
    --state.statistics.totalIdentifierCount;
    state.meshIdentifierPool.Release(identifier);
}

RGUIGraphicMesh* RGUIGraphicMeshPool::TryGetSharedMesh(const RGUIGraphicMeshIdentifier& identifier) {
    const auto found = state.sharedGraphicMeshDic.find(&identifier);
    if (found == state.sharedGraphicMeshDic.end()) return nullptr;
    ++found->second->refCount;
    // With a count of -1 after one release too many, taking the mesh gives 0, and only this mark
    // keeps it from being released.
    found->second->lastReleaseTime = RGUIGraphicMesh::kInUse;
    return found->second;
}

// Takes over `identifier` whatever the outcome. Its content must not change while it is a key, or
// the map could no longer find it.
RGUIGraphicMesh* RGUIGraphicMeshPool::CreateSharedMesh(RGUIGraphicMeshIdentifier* identifier, int vertCount) {
    RGUIGraphicMesh* mesh = CreateGraphicMesh(vertCount);
    if (!state.sharedGraphicMeshDic.emplace(identifier, mesh).second) {
        // Another mesh has this content already, so this one stays private.
        ReleaseMeshIdentifier(identifier);
        return mesh;
    }
    mesh->identifier = identifier;
    mesh->refCount = 1;
    mesh->lastReleaseTime = RGUIGraphicMesh::kInUse;
    state.waitReleaseList.push_back(mesh);
    ++state.statistics.totalSharedGraphicMeshCount;
    return mesh;
}

void RGUIGraphicMeshPool::Update() {
    const auto end = state.waitReleaseList.end();
    if (state.releaseIter == end) state.releaseIter = state.waitReleaseList.begin();
    for (int budget = kWalkBudget; budget > 0 && state.releaseIter != end;) {
        // Stepped on before the visit, since erasing the node would invalidate an iterator still
        // on it.
        const auto visited = state.releaseIter++;
        RGUIGraphicMesh& mesh = **visited;
        // A mesh taken since its last release is in use even when extra releases have eaten its count.
        const bool isDue = mesh.refCount <= 0 && mesh.lastReleaseTime != RGUIGraphicMesh::kInUse &&
                           SRPTime::GetFrameTime() - mesh.lastReleaseTime >= state.releaseTime;
        budget -= isDue ? kReleaseCost : kVisitCost;
        if (!isDue) continue;
        state.waitReleaseList.erase(visited);
        // Has to precede the release, which clears the identifier that this lookup hashes.
        state.sharedGraphicMeshDic.erase(mesh.identifier);
        InternalReleaseGraphicMesh(mesh);
        --state.statistics.totalSharedGraphicMeshCount;
    }
}

void RGUIGraphicMeshPool::OnDebugUseSharedSucc() {
    state.statistics.totalUseSharedSuccCount = WrapAdd(state.statistics.totalUseSharedSuccCount, 1);
}

const RGUIGraphicMeshPool::Statistics& RGUIGraphicMeshPool::GetStatistics() {
    return state.statistics;
}

}  // namespace skiff
