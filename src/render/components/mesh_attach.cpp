/*
 * Asks the mesh pool for the meshes of a model's renderers and hands them over as they arrive.
 * `TryGetMesh` takes from the pool and `TryReleaseMesh` gives back; the entry points differ mainly
 * in when they call these two. `meshs` holds what is wanted and `loadedMeshAssets` how far each
 * entry has come, matched by index alone. `OnLinkInNodeTree` has to run before the first request,
 * because an item without a renderer is settled as needing no mesh.
 */
#include "render/components/mesh_attach.h"

#include <algorithm>

#include "assets/mesh_pools.h"
#include "host/base/log.h"
#include "loading/database.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/components/mesh_filter.h"
#include "render/components/renderer.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

/// The renderer takes the mesh, or the kinds of its node that take meshes (their rows' `TakesMesh`) do.
void ApplyMesh(RGUIRenderer* renderer, RMesh* mesh, std::string_view abName, std::string_view assetName) {
    if (!renderer) return;
    if (renderer->comType == ComType::SkinnedMeshRenderer)
        return static_cast<RGUISkinnedMeshRenderer*>(renderer)->SetSharedMesh(mesh);
    if (const ComKind* own = ComKinds::Find(renderer->comType); own && own->takeMesh)
        return own->takeMesh(*renderer, mesh, abName, assetName);
    if (renderer->comType != ComType::MeshRenderer) return;
    // The split below needs the `AfterFilter` rows to stand together at the end. A row of another
    // use behind the first of them would get the mesh after the filter, and its `Instead` would go
    // unheeded. Without such rows the find yields the end, and the last loop is empty.
    const std::span<const ComKind* const> takers = ComKinds::MeshTakers();
    const auto afterFilter =
        std::ranges::find(takers, MeshUse::AfterFilter, [](const ComKind* kind) { return kind->meshUse; });
    for (const ComKind* kind : std::span(takers.begin(), afterFilter)) {
        // Another renderer of the node, a particle system, takes a mesh only as the node's renderer itself.
        if (ComFamilies::rendererTypes.Contains(kind->kind)) continue;
        RGUICom* com = renderer->GetCom(kind->kind);
        if (!com) continue;
        kind->takeMesh(*com, mesh, abName, assetName);
        // Such a kind ends the hand-over: neither the mesh filter nor a later kind sees the mesh.
        if (kind->meshUse == MeshUse::Instead) return;
    }
    if (RGUIMeshFilter* filter = renderer->GetMeshFilter()) filter->SetSharedMesh(mesh);
    for (const ComKind* kind : std::span(afterFilter, takers.end())) {
        if (RGUICom* com = renderer->GetCom(kind->kind)) kind->takeMesh(*com, mesh, abName, assetName);
    }
}

}  // namespace

void RGUIMeshAttach::ReadInPool(int index) {
    const MeshAttachItem& item = RGUIMeshAttachComDataPool::GetItem(*this, index);
    lodEnableMethod = item.lodEnableMethod;
    // Appends, so it counts on the empty list that `Release` leaves. The renderer handles stay
    // empty until the nodes are linked.
    for (const MeshAttachItem::Mesh& mesh : item.meshs) meshs.push_back({mesh.guids, mesh.rendererLinkID});
    hasPendingLoads = !meshs.empty();
}

void RGUIMeshAttach::OnLinkInNodeTree() {
    for (RGUIMeshItem& item : meshs) {
        // A link that fails leaves the handle empty. `TryGetMesh` then marks the item
        // `UnNeedLoad`, so one broken link does not keep `IsCanRendering` false for good.
        if (const RGUINode* rendererNode = node->GetLinkEntityNode(item.renderLinkID)) {
            item.renderer = rendererNode->GetEntity()->TryGetRendererCom();
        } else {
            Log::Error("[RGUIMeshAttach] OnLinkInNodeTree 失败，节点不存在，请重新提取！{0}", node->GetName());
        }
    }
}

void RGUIMeshAttach::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    // A `DynamicEnable` component that was told its level before a disable needs no call here:
    // `isHadDynamicEnable` outlives the disable and `TryReleaseMesh` sets `hasPendingLoads` again,
    // so the next `OnUpdate` asks for the meshes.
    if (lodEnableMethod != RGUILodEnableMethod::DynamicEnable) TryGetMesh(true);
}

void RGUIMeshAttach::OnUpdate() {
    if (hasPendingLoads && (lodEnableMethod != RGUILodEnableMethod::DynamicEnable || isHadDynamicEnable))
        TryGetMesh(false);
}

void RGUIMeshAttach::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    TryReleaseMesh();
}

void RGUIMeshAttach::Release() {
    // Meshes may have been asked for while it was disabled.
    TryReleaseMesh();
    meshs.clear();
    lodEnableMethod = RGUILodEnableMethod::AutoEnableLevel0;
    loadPriority = LoadPriority::Normal;
    memoryTag = MemoryTag::Default;
    dynamicUseLodLevel = 0;
    isHadDynamicEnable = false;
    hasPendingLoads = false;
}

void RGUIMeshAttach::TryDynamicEnable(int lodLevel) {
    if (lodEnableMethod != RGUILodEnableMethod::DynamicEnable) return;
    // A new level drops what was asked for under the old one, since an entry chooses its guid only
    // while its state is `None`. The same level again keeps the loads. A first call with level 0
    // changes nothing here, and the flag below is what lets loading start.
    if (std::exchange(dynamicUseLodLevel, lodLevel) != lodLevel) TryReleaseMesh();
    isHadDynamicEnable = true;
    TryGetMesh(false);
}

void RGUIMeshAttach::SetLoadPriority(LoadPriority priority) {
    // The new value is stored even on the early return, so a lower priority counts for requests
    // made from now on.
    if (priority <= std::exchange(loadPriority, priority)) return;
    for (const RGUIMeshLoadedItem& load : loadedMeshAssets) {
        if (load.loadState == LoadState::Loading)
            MeshPools::Instance().TryChangeLoadPriority(load.abName, load.assetName, priority);
    }
}

void RGUIMeshAttach::ChangeRendererUseMeshData(const RGUIRenderer* renderer, const MeshGuids& guids) {
    bool isChanged = false;
    for (RGUIMeshItem& item : meshs) {
        // Swaps only the `MeshGuids` base of the item, so its link id and renderer stay. Equal
        // guids count as no change and reload nothing.
        if (item.renderer == renderer) isChanged |= std::exchange<MeshGuids>(item, guids) != guids;
    }
    if (!isChanged) return;
    TryReleaseMesh();
    TryGetMesh(false);
}

const RGUIMeshAttach::RGUIMeshItem* RGUIMeshAttach::GetMeshItem(const RGUIRenderer* renderer) const {
    const auto found = std::ranges::find_if(meshs, [&](const RGUIMeshItem& item) { return item.renderer == renderer; });
    return found == meshs.end() ? nullptr : &*found;
}

bool RGUIMeshAttach::IsCanRendering() const {
    // The sizes are compared because `all_of` holds for an empty list: with two meshes and nothing
    // asked for yet, 0 against 2 gives false. A component without meshes can render at once.
    return loadedMeshAssets.size() == meshs.size() &&
           std::ranges::all_of(loadedMeshAssets, &RGUIMeshLoadedItem::IsDone);
}

// A dynamic level falls back to the nearest lower one that exists. With level 2 and guids 10, 11
// and 0, the 0 is passed over and 11 is chosen; with 10, 0 and 0 it is 10.
int RGUIMeshAttach::ChooseGuid(const MeshGuids& guids) const {
    const bool wantsLevel2 = dynamicUseLodLevel == 2 || lodEnableMethod == RGUILodEnableMethod::AutoEnableLevel2;
    const bool wantsLevel1 = dynamicUseLodLevel >= 1 || lodEnableMethod == RGUILodEnableMethod::AutoEnableLevel1;
    if (wantsLevel2 && guids.guidStrIdLod2 >= 1) return guids.guidStrIdLod2;
    return wantsLevel1 && guids.guidStrIdLod1 >= 1 ? guids.guidStrIdLod1 : guids.guidStrId;
}

void RGUIMeshAttach::TryGetMesh(bool isRetryDownloadAgain) {
    loadedMeshAssets.resize(meshs.size());
    for (std::size_t i = 0; i < meshs.size(); ++i) {
        const RGUIMeshItem& item = meshs[i];
        RGUIMeshLoadedItem& load = loadedMeshAssets[i];
        if (load.IsDone()) continue;

        // Also while it loads: a renderer that has gone meanwhile takes no reference on the mesh that comes for it.
        if (!item.renderer || dynamicUseLodLevel >= RMesh::MaxMeshLod) {
            load.loadState = LoadState::UnNeedLoad;
            ApplyMesh(item.renderer.Get(), nullptr, {}, {});
            continue;
        }
        // The path is looked up once and kept in the entry. Later passes and the release go by
        // these names, so they still match the request after `ChangeRendererUseMeshData` has
        // replaced the guids.
        if (load.loadState == LoadState::None) {
            const auto path = WebGLDatabase::GuidToPath(ChooseGuid(item)).value_or(WebGLDatabase::AssetPath());
            load = {std::string(path.abName), std::string(path.assetName), LoadState::Loading};
        }
        const Ref<RMesh> mesh = MeshPools::Instance().TryGetOrLoadMesh(load.abName, load.assetName, loadPriority,
                                                                       isRetryDownloadAgain, memoryTag);
        // Null means that the mesh is not there yet, and the entry stays `Loading` to be asked for
        // again. Once it is `Loaded` it is skipped above, so one `ReleaseMesh` answers for it.
        if (!mesh) continue;
        load.loadState = LoadState::Loaded;
        ApplyMesh(item.renderer.Get(), mesh.Get(), load.abName, load.assetName);
    }
    hasPendingLoads = !std::ranges::all_of(loadedMeshAssets, &RGUIMeshLoadedItem::IsDone);
}

void RGUIMeshAttach::TryReleaseMesh() {
    for (const RGUIMeshLoadedItem& load : loadedMeshAssets) {
        // `None` and `UnNeedLoad` entries have nothing to give back.
        if (load.loadState == LoadState::Loading) MeshPools::Instance().TryCancleLoadAsset(load.abName, load.assetName);
        if (load.loadState == LoadState::Loaded) MeshPools::Instance().ReleaseMesh(load.abName, load.assetName);
    }
    // With the list empty a second call does nothing, as when `Release` follows a disable, and the
    // next `TryGetMesh` starts each entry from `None`.
    loadedMeshAssets.clear();
    hasPendingLoads = !meshs.empty();
}

}  // namespace skiff
