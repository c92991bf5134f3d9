/*
 * Maps each renderer of a scene to its shared material and drives the texture requests of those
 * materials through one attachment. `Initialize` builds the lookups, and `StartLoadMaterial` then
 * begins the reduced phase, which `Update` polls until it settles. A second start, with `useLod`
 * false, makes `Update` issue the full requests that culling has queued through `TryLoadMaterial`.
 * The waiting lists hold plain pointers into `materialItemDic`, so they must be emptied before
 * that map is.
 */
#include "scene/nodes/scene_materials.h"

#include <algorithm>
#include <span>

#include "host/base/log.h"
#include "loading/database.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/material_pools.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using LoadState = RSceneMaterials::LoadState;
using Triggers = MaterialAttach::EnableTriggerFlag;

bool Resolves(int guidStrId) {
    return WebGLDatabase::GuidToPath(guidStrId).has_value();
}

}  // namespace

// The attachment

void RSceneMaterialAttach::Initialize(const OrderedMap<int, Ref<RMaterial>>& sharedMaterialDic) {
    materials.clear();
    materials.reserve(sharedMaterialDic.size());
    for (const auto& [materialId, material] : sharedMaterialDic) {
        materials.push_back({.material = material,
                             .properties = MaterialDatas::GetSharedMaterialAttachTextures(materialId),
                             .materialId = materialId,
                             .isAutoEnable = false});
    }
    attachItem.Initialize(materials);
}

bool RSceneMaterialAttach::IsMaterialCanRendering(const RMaterial* material) const {
    return material && attachItem.IsMaterialCanRendering(material);
}

// Both this and `DisableMaterial` act under the `Scene` trigger, so that a later disable names the
// same request.
void RSceneMaterialAttach::EnableMaterial(const RMaterial* material, LoadPriority loadPriority, bool isUseLod) {
    if (!material) return;
    attachItem.EnableMaterial(
        material, Triggers::Scene,
        {.loadPriority = loadPriority, .isUseLod = isUseLod, .memoryTag = MemoryTag::SceneTexture});
}

void RSceneMaterialAttach::DisableMaterial(const RMaterial* material) {
    if (material) attachItem.DisableMaterial(material, Triggers::Scene);
}

void RSceneMaterialAttach::Release() {
    attachItem.TryDisableMatAttach();
    attachItem.Clear();
    materials.clear();
}

// The materials

void RSceneMaterials::Initialize(RScene& scene) {
    Initialize(scene.GetSceneData(), scene.GetNodeTree());
}

void RSceneMaterials::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree) {
    sceneData = data;
    // Ids of the database's materials, which bound them, are looked up by slot; the slots are empty between scenes.
    materialSlots.resize(static_cast<size_t>(std::max(0, MaterialDatas::GetMaterialDataCount())));
    for (const int32_t id : data->materialIds) {
        // Id 0 stands for no material. A repeated id is skipped before the database is asked, so
        // one reference is taken per id, which is what `Release` gives back.
        if (id == 0 || sharedMaterialDic.contains(id)) continue;
        RMaterial* material = MaterialDatas::GetSharedMaterial(id);
        if (!material) continue;
        sharedMaterialDic.try_emplace(id, material);
        // Items are keyed by material, not by id: two ids that lead to the same material share one
        // item and its load state.
        auto& item = materialItemDic[material];
        if (!item) item = std::make_unique<MaterialItem>(MaterialItem{.material = material});
        if (id > 0 && id < std::ssize(materialSlots)) materialSlots[static_cast<size_t>(id)] = {material, item.get()};
    }
    const auto nodes = nodeTree.GetRendererNodes();
    const auto given = nodeTree.GetMaterialsGiven();
    const size_t count = std::min(nodes.size(), data->renderers.size());
    ++requestChanges;
    const size_t first = rendererMaterialDic.size();
    rendererMaterialDic.resize(first + count);
    // Taken once: the counts that the loop writes could be any of these, as far as the compiler knows, and would have
    // them read again for every renderer.
    const std::span<const SceneRendererItem> records = data->renderers;
    const std::span<const std::pair<RMaterial*, MaterialItem*>> slots = materialSlots;
    const auto found = std::span(rendererMaterialDic).subspan(first, count);
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = records[i].materialId;
        // With 500 slots, id 37 is read straight from slot 37, while id 500 or a negative id goes
        // through the dictionary and id 0 gives two nulls.
        const auto [material, item] =
            id > 0 && id < std::ssize(slots) ? slots[static_cast<size_t>(id)] : FindMaterialOfId(id);
        // The tree gave most nodes this very material a moment ago, and nothing has given them another since: those
        // are not reached again, as the thousands of nodes of a scene lie far apart in memory.
        if (i >= given.size() || given[i] != material) nodes[i]->SetMaterial(material);
        // The node is kept beside its item because `FindRendererItem` looks up by index and then
        // compares the node: one from another scene with the same index gets no item.
        found[i] = {nodes[i].get(), item};
        // Counted as they are found: a waiting list grown one renderer at a time would be moved a dozen times over as
        // the first culling pass fills it.
        if (item) ++item->rendererCount;
    }
    for (const auto& [id, material] : sharedMaterialDic) {
        if (id > 0 && id < std::ssize(materialSlots)) materialSlots[static_cast<size_t>(id)] = {};
    }
    for (const auto& [material, item] : materialItemDic) {
        item->cullingRenderItems.reserve(static_cast<size_t>(item->rendererCount));
    }
    materialAttach.Initialize(sharedMaterialDic);
}

// The lookups are inline, as each of a scene's thousands of renderers asks through them as it is made and shown.
[[gnu::always_inline]] inline std::pair<RMaterial*, RSceneMaterials::MaterialItem*> RSceneMaterials::FindMaterialOfId(
    int32_t id) const {
    // Meaningful only while `Initialize` fills the slots: afterwards they keep their length but
    // are empty, so an id within them would give nulls even for a material that the scene holds.
    if (id > 0 && id < std::ssize(materialSlots)) return materialSlots[static_cast<size_t>(id)];
    const Ref<RMaterial>* found = id != 0 ? sharedMaterialDic.Find(id) : nullptr;
    RMaterial* material = found ? found->Get() : nullptr;
    return {material, material ? FindItem(material) : nullptr};
}

RSceneMaterials::MaterialItem* RSceneMaterials::FindItem(const RMaterial* material) const {
    const auto found = materialItemDic.find(material);
    return found != materialItemDic.end() ? found->second.get() : nullptr;
}

void RSceneMaterials::StartLoadMaterial(bool useLod, Completion complete) {
    // Refused, it starts nothing: were the loader marked started, the next frames would fetch full textures ahead of
    // the reduced ones.
    if (!useLod && lodLoadState != LoadState::LoadSucc) {
        Log::Error("[RSceneMaterials] LoadMaterials失败，清晰图必须在LOD加载完成后才能启动");
        return;
    }
    isStartLoad = true;
    loadCompleteCallback = std::move(complete);
    isUseLod = useLod;
    // Only the first reduced start opens the phase; a repeated one, once the phase has settled,
    // goes straight to its completion below.
    if (isUseLod && lodLoadState == LoadState::None) lodLoadState = LoadState::WaitLoad;
    if (isUseLod && !CheckAttachTextures()) {
        Log::Error("[SceneMaterialLoader] 资源需要重新提取, 否则将影响渲染效果! {0}",
                   sceneData ? sceneData->sceneName : "");
        // Nothing was loaded, yet the phase counts as settled: otherwise the full textures would
        // be refused later and shown renderers would never be told that they may render.
        lodLoadState = LoadState::LoadSucc;
        if (Completion done = std::exchange(loadCompleteCallback, {})) done(false);
        return;
    }
    // Run at once rather than on the next `Update`: a scene with no reduced materials passes from
    // `WaitLoad` through `Loading` to `LoadSucc` here and completes within this call.
    UpdateLodPhase();
    TryComplete();
}

bool RSceneMaterials::CheckAttachTextures() const {
    for (const RSceneMaterialAttach::MaterialItem& item : materialAttach.GetMaterials()) {
        for (const MaterialTextureReference& property : item.properties) {
            if (!Resolves(property.assetGuidStrId)) return false;
            // A reduced id below 1 means that the texture has no reduced copy, which is not an
            // error.
            if (property.assetGuidStrIdLod1 >= 1 && !Resolves(property.assetGuidStrIdLod1)) return false;
        }
    }
    return true;
}

void RSceneMaterials::UpdateLodPhase() {
    if (lodLoadState == LoadState::WaitLoad) {
        lodLoadState = LoadState::Loading;
        for (const RSceneMaterialAttach::MaterialItem& item : materialAttach.GetMaterials()) {
            const auto isReduced = [](const MaterialTextureReference& property) {
                if (property.assetGuidStrIdLod1 < 1) return false;
                const auto path = WebGLDatabase::GuidToPath(property.assetGuidStrIdLod1);
                return path && path->abName.find(kLodBundleMark) != std::string_view::npos;
            };
            const auto reduced = std::ranges::count_if(item.properties, isReduced);
            // All or nothing: a material with 3 of 3 textures reduced is requested, one with 2 of
            // 3 waits for the full phase. The test for zero is needed for a material without
            // textures, where 0 of 0 would otherwise count as all.
            if (reduced == 0 || reduced != std::ssize(item.properties)) continue;
            if (MaterialItem* own = FindItem(item.material.Get())) wailLoadLodMaterialList.push_back(own);
            materialAttach.EnableMaterial(item.material.Get(), LoadPriority::WxSync, true);
        }
    }
    if (lodLoadState != LoadState::Loading) return;
    for (MaterialItem* item : wailLoadLodMaterialList) {
        if (IsMaterialCanRendering(item->material.Get())) continue;
        // A texture that can never load settles its material without it; failed downloads are still retried.
        if (!MaterialPools::IsMatAssetFaild(item->material.Get())) return;
        isLodFailed = true;
    }
    wailLoadLodMaterialList.clear();
    lodLoadState = LoadState::LoadSucc;
    // Renderers shown during the phase were queued without being told anything, as
    // `TryLoadMaterial` tells them only once the phase has settled. They are told now.
    for (MaterialItem* item : waitLoadMaterialList) {
        for (CullingRenderItem* cullingItem : item->cullingRenderItems) MayRender(*cullingItem);
    }
}

void RSceneMaterials::TryComplete() {
    if (!loadCompleteCallback || lodLoadState != LoadState::LoadSucc) return;
    // The callback is taken out before it runs, so it is called once and may itself start the next
    // load.
    std::exchange(loadCompleteCallback, {})(!isLodFailed);
}

void RSceneMaterials::Update() {
    if (!isStartLoad) return;
    // During the reduced phase, requests from culling only gather in `waitLoadMaterialList`; they
    // are issued after a start with `useLod` false.
    if (isUseLod) {
        UpdateLodPhase();
        TryComplete();
        return;
    }
    // Two passes over one list in the same frame: the first issues the high-priority requests, the
    // second whatever remains, so priority decides the order and holds nothing back.
    UpdateFullPhase(true);
    UpdateFullPhase(false);
}

void RSceneMaterials::UpdateFullPhase(bool isHighOnly) {
    if (!waitLoadMaterialList.LoopBegin()) return;
    while (auto* node = waitLoadMaterialList.LoopNext()) {
        MaterialItem& item = *node->Value;
        if (isHighOnly && !item.highPriority) continue;
        switch (item.loadState) {
            // The item leaves the list but keeps this state, from which a later `TryLoadMaterial`
            // can queue it anew.
            case LoadState::LoadBeCancel: waitLoadMaterialList.Remove(node); break;
            case LoadState::WaitLoad:
                item.loadState = LoadState::Loading;
                // The reduced phase may have enabled this material under the same trigger; that
                // request is withdrawn before the one with the item's own priority and `isUseLod`
                // is made.
                materialAttach.DisableMaterial(item.material.Get());
                materialAttach.EnableMaterial(item.material.Get(),
                                              item.highPriority ? LoadPriority::RenderSync : LoadPriority::High,
                                              item.isUseLod);
                [[fallthrough]];
            case LoadState::Loading:
                // The request is issued once; the attachment does the rest.
                item.loadState = LoadState::LoadSucc;
                waitLoadMaterialList.Remove(node);
                break;
            default: break;
        }
    }
    waitLoadMaterialList.LoopEnd();
}

void RSceneMaterials::QueueLoad(MaterialItem& item) {
    item.loadState = LoadState::WaitLoad;
    // A cancelled item stays in the list until the next full pass, so one hidden and shown again
    // in between is still there and must not be added twice.
    if (!waitLoadMaterialList.ContainsValue(&item)) waitLoadMaterialList.AddLast(&item);
}

void RSceneMaterials::TryCancelLoadMaterial(CullingRenderItem& cullingItem) {
    MaterialItem* found = FindRendererItem(cullingItem.renderer);
    if (!found) return;
    MaterialItem& item = *found;
    if (item.loadState != LoadState::WaitLoad && item.loadState != LoadState::Loading) return;
    ++requestChanges;
    if (std::exchange(cullingItem.isWaitingForMaterial, false)) std::erase(item.cullingRenderItems, &cullingItem);
    // With two renderers waiting, hiding the first leaves the request in place; hiding the second
    // empties the list and cancels it.
    if (item.cullingRenderItems.empty()) item.loadState = LoadState::LoadBeCancel;
}

// Asks for a material without a renderer: no culling item is put on the waiting list, and the
// caller chooses between reduced and full textures.
void RSceneMaterials::TryLoadMaterial(RMaterial* material, bool useLod) {
    MaterialItem* item = FindItem(material);
    if (!item || (item->loadState != LoadState::None && item->loadState != LoadState::LoadBeCancel)) return;
    item->loadState = LoadState::WaitLoad;
    item->isUseLod = useLod;
    if (!waitLoadMaterialList.ContainsValue(item)) waitLoadMaterialList.AddLast(item);
}

void RSceneMaterials::ReleaseRenderers() {
    ++requestChanges;
    rendererMaterialDic.clear();
    for (const auto& [material, item] : materialItemDic) {
        // A flag left set would keep `TryLoadMaterial` from ever adding that culling item to a
        // waiting list again. The culling items must therefore still exist when this is called.
        for (CullingRenderItem* cullingItem : item->cullingRenderItems) cullingItem->isWaitingForMaterial = false;
        item->cullingRenderItems.clear();
    }
}

void RSceneMaterials::Release() {
    sceneData = nullptr;
    // Needs the items of `materialItemDic`, so it runs before that map is cleared.
    ReleaseRenderers();
    waitLoadMaterialList.Clear();
    materialAttach.Release();
    wailLoadLodMaterialList.clear();
    loadCompleteCallback = {};
    isStartLoad = false;
    isUseLod = false;
    isLodFailed = false;
    // Back to `None`, without which the next scene's reduced start would not open a new phase.
    lodLoadState = LoadState::None;
    for (const auto& [id, material] : sharedMaterialDic) MaterialDatas::ReleaseSharedMaterial(id);
    sharedMaterialDic.clear();
    // Last, as this frees the items that the lists cleared above pointed to.
    materialItemDic.clear();
}

const RSceneMaterials::MaterialItem* RSceneMaterials::GetItem(const RMaterial* material) const {
    return FindItem(material);
}

const RSceneMaterials::MaterialItem* RSceneMaterials::GetRendererItem(const RSceneRendererNode* node) const {
    return FindRendererItem(node);
}

}  // namespace skiff
