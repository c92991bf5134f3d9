/*
 * Lends pooled meshes to the emitter shapes of linked particle systems while the node is enabled.
 * The first enable turns each usable item into a load record with its shape switched off. Enable
 * and the following updates ask the mesh pool until each record is loaded, and the shape is then
 * switched on. Disable gives the meshes back but keeps the records, so the next enable asks for
 * them all again.
 */
#include "world/actors/attach/shape_mesh_attach.h"

#include "assets/mesh_pools.h"
#include "core/system_infos.h"
#include "host/scene/game_object.h"
#include "loading/database.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/objects/mesh.h"

namespace skiff {

ObjectPool<RGUIShapeMeshAttach::MeshLoadedItem>& RGUIShapeMeshAttach::GetLoadedItemPool() {
    static ObjectPool<MeshLoadedItem> pool([](MeshLoadedItem& item) { item = {}; });
    return pool;
}

// Returns only the records, not the meshes they stand for. OnDisableInNodeTree must have settled
// those with the mesh pool first, since the names are lost here.
void RGUIShapeMeshAttach::ReturnLoadedItems() {
    for (MeshLoadedItem* item : loadedMeshAssets) GetLoadedItemPool().Release(item);
    loadedMeshAssets.clear();
}

void RGUIShapeMeshAttach::Release() {
    meshs.clear();
    ReturnLoadedItems();
    loadPriority = LoadPriority::Normal;
    isInitialized = false;
}

void RGUIShapeMeshAttach::ReadInPool(int index) {
    for (const auto& item : RGUIShapeMeshAttachComDataPool::GetItem(*this, index).meshs)
        meshs.push_back({item.particleSystemID, nullptr, item.guidStrId});
}

void RGUIShapeMeshAttach::OnLinkInNodeTree() {
    for (ShapeMeshItem& item : meshs) {
        const RGUINode* linked = node->GetLinkEntityNode(item.particleSystemLinkId);
        item.particleSystem = linked ? linked->GetGameObject()->GetComponent<host::ParticleSystem>() : nullptr;
    }
}

void RGUIShapeMeshAttach::Initialize() {
    if (isInitialized) return;
    isInitialized = true;
    ReturnLoadedItems();
    if (!SystemInfos::s_isAssetBundle) return;
    for (const ShapeMeshItem& item : meshs) {
        if (!item.particleSystem) continue;
        // The shape stays off until TryGetMesh has a mesh for it, so it is not used while empty.
        item.particleSystem->shape.mesh = nullptr;
        item.particleSystem->shape.enabled = false;
        // A guid without a path gets no record, so its shape stays off.
        if (const auto path = WebGLDatabase::GuidToPath(item.guidStrId)) {
            MeshLoadedItem* load = GetLoadedItemPool().Get();
            *load = {item.particleSystem, std::string(path->abName), std::string(path->assetName), LoadState::None};
            loadedMeshAssets.push_back(load);
        }
    }
}

// A null mesh leaves the record at Loading for the next update. Loaded records are skipped, so
// each successful request is matched by one ReleaseMesh on disable.
void RGUIShapeMeshAttach::TryGetMesh(bool isRetryDownloadAgain) {
    if (!SystemInfos::s_isAssetBundle) return;
    for (MeshLoadedItem* item : loadedMeshAssets) {
        MeshLoadedItem& load = *item;
        if (load.loadState == LoadState::Loaded) continue;
        load.loadState = LoadState::Loading;
        RMesh* mesh = MeshPools::Instance().TryGetOrLoadMesh(load.abName, load.assetName, loadPriority,
                                                             isRetryDownloadAgain, MemoryTag::Default);
        if (!mesh) continue;
        load.loadState = LoadState::Loaded;
        // The particle system may be gone by now. The record still counts as loaded, so that
        // disable gives the mesh back.
        if (load.particleSystem) {
            load.particleSystem->shape.mesh = mesh->GetHostMesh();
            load.particleSystem->shape.enabled = true;
        }
    }
}

void RGUIShapeMeshAttach::OnEnableInNodeTree() {
    Initialize();
    TryGetMesh(true);
    RGUIRunners::AddUpdate(this);
}

void RGUIShapeMeshAttach::OnUpdate() {
    TryGetMesh(false);
}

void RGUIShapeMeshAttach::OnDisableInNodeTree() {
    if (SystemInfos::s_isAssetBundle) {
        for (MeshLoadedItem* item : loadedMeshAssets) {
            MeshLoadedItem& load = *item;
            if (load.loadState == LoadState::Loading)
                MeshPools::Instance().TryCancleLoadAsset(load.abName, load.assetName);
            if (load.loadState == LoadState::Loaded) MeshPools::Instance().ReleaseMesh(load.abName, load.assetName);
            load.loadState = LoadState::None;
        }
    }
    RGUIRunners::RemoveUpdate(this);
}

void RGUIShapeMeshAttach::OnDestroyInNodeTree() {
    if (isInitialized) ReturnLoadedItems();
}

// A higher priority is passed on to loads under way. A lower one is only stored, and goes out with
// the requests TryGetMesh makes afterwards.
void RGUIShapeMeshAttach::SetLoadPriority(LoadPriority priority) {
    if (priority > loadPriority) {
        for (const MeshLoadedItem* load : loadedMeshAssets) {
            if (load->loadState == LoadState::Loading)
                MeshPools::Instance().TryChangeLoadPriority(load->abName, load->assetName, priority);
        }
    }
    loadPriority = priority;
}

}  // namespace skiff
