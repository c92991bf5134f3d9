/*
 * Hands out and takes back components, component blocks and graphic meshes. Each component kind
 * has its own untyped storage, built from the size and constructor in its ComKinds row. Initialize
 * renews the component and block storages but leaves the mesh pool as it is, and a stop only
 * clears the initialized mark.
 */
#include "object/pools.h"

#include "core/containers/object_pool.h"
#include "object/com_block.h"
#include "object/com_kinds.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {
namespace {

struct State {
    /// Made at a kind's first use.
    std::array<std::optional<UntypedStorage>, kComTypeCount + 1> comPools;
    Storage<RGUIComBlock> blockPools;
    ObjectPool<RGUIGraphicMeshSafe> meshPool{&RGUIGraphicMeshSafe::Clear};
    bool isInitialized = false;
};

State state;

}  // namespace

void RGUIPools::Initialize() {
    state.isInitialized = true;
    for (std::optional<UntypedStorage>& pool : state.comPools) {
        if (pool) pool->Renew();
    }
    state.blockPools.Renew();
}

void RGUIPools::OnGameStop() {
    state.isInitialized = false;
}

bool RGUIPools::IsInitialized() {
    return state.isInitialized;
}

RGUICom* RGUIPools::GetCom(ComType comType) {
    // Clamped before indexing because the row is looked up only afterwards; a type above Max
    // shares Max's slot.
    std::optional<UntypedStorage>& pool = state.comPools[ToUnderlying(std::min(comType, ComType::Max))];
    const ComKind* row = ComKinds::Find(comType);
    if (!row) return nullptr;
    // A kind that a test gave another class makes objects of that class once none of the old ones is in use.
    if (!pool || (pool->GetConstructor() != row->construct && pool->GetInUseCount() == 0)) {
        pool.emplace(row->size, row->construct);
    }
    return static_cast<RGUICom*>(pool->Acquire());
}

void RGUIPools::ReleaseCom(ComType comType, RGUICom* com) {
    com->OnReleaseInPool();
    // The storage exists by now, since GetCom made it before handing the component out; comType
    // must be the type that was asked for there.
    state.comPools[ToUnderlying(comType)]->Release(com);
}

RGUIComBlock* RGUIPools::GetComBlock() {
    return state.blockPools.Acquire();
}

void RGUIPools::ReleaseComBlock(RGUIComBlock* block) {
    block->Release();
    state.blockPools.Release(block);
}

RGUIGraphicMeshSafe* RGUIPools::GetMesh() {
    return state.meshPool.Get();
}

void RGUIPools::ReleaseMesh(RGUIGraphicMeshSafe* mesh) {
    state.meshPool.Release(mesh);
}

int RGUIPools::GetInUseCount(ComType comType) {
    const std::optional<UntypedStorage>& pool = state.comPools[ToUnderlying(comType)];
    return pool ? pool->GetInUseCount() : 0;
}

}  // namespace skiff
