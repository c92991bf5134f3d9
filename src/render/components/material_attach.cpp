/*
 * Gives a model's renderers their shared materials and keeps the textures of its materials loaded
 * while they are wanted. A group records for each material whether it is enabled and which
 * triggers asked for it; the component holds groups by id, with its own materials under
 * kOwnGroupId, and passes requests on to every group. Linking has to come before the first
 * initialization, which hands materials only to renderers already found. Enabling then loads
 * textures, disabling releases them, and destroying gives the shared materials back.
 */
#include "render/components/material_attach.h"

#include <algorithm>

#include "object/com_core.h"
#include "object/entity.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"

namespace skiff {
namespace {

template <class Entries>
auto* FindEntry(Entries& entries, const RMaterial* material) {
    // A null material matches nothing. The result points into the list, so it must not be kept
    // across a change to it.
    const auto found =
        std::ranges::find_if(entries, [&](const auto& entry) { return material && entry.item.material == material; });
    return found == entries.end() ? nullptr : &*found;
}

/// A node's second renderer is of the first renderer kind that its first one is not.
RGUIRenderer* GetSecondRenderer(const RGUINode& node, const RGUIRenderer& first) {
    for (const ComType kind : RGUICore::rendererTypes) {
        // Only one kind is tried. If the node lacks it, the result is null, even when the node has
        // a renderer of a later kind.
        if (kind != first.comType) return dynamic_cast<RGUIRenderer*>(node.GetCom(kind));
    }
    return nullptr;
}

}  // namespace

void RGUIIMaterialAttachItem::Entry::Enable(const TextureRequest& request) {
    // Assets are requested only on the change to Enable, which pairs each request with one release
    // in Disable. A material that is already enabled therefore does not take up a new request's
    // settings.
    if (std::exchange(state, MatState::Enable) == MatState::Enable) return;
    MaterialPools::TryGetMatAssets(item.material.Get(), item.properties, request);
}

void RGUIIMaterialAttachItem::Entry::Disable() {
    // An entry that was never enabled stays at None, which is how TryEnableMatAttach tells it from
    // one to bring back.
    if (state != MatState::Enable) return;
    state = MatState::Disable;
    MaterialPools::ReleaseMatAssets(item.material.Get());
}

void RGUIIMaterialAttachItem::Initialize(std::span<const MaterialItem> materials) {
    entries.clear();
    for (const MaterialItem& item : materials) {
        if (item.material && !FindEntry(entries, item.material.Get())) entries.push_back({item});
    }
}

void RGUIIMaterialAttachItem::EnableMaterial(const RMaterial* material, Triggers triggers,
                                             const TextureRequest& request) {
    Entry* entry = FindEntry(entries, material);
    if (!entry) return;
    entry->triggers |= triggers;
    entry->Enable(request);
}

void RGUIIMaterialAttachItem::DisableMaterial(const RMaterial* material, Triggers triggers) {
    Entry* entry = FindEntry(entries, material);
    if (!entry || entry->state != MatState::Enable) return;
    // If Actor (2) and Scene (8) have both enabled a material, triggers is 10; when Actor leaves,
    // 8 remains and the textures stay. A material enabled without a trigger has 0 here, so the
    // first call to disable it succeeds.
    entry->triggers &= ~triggers;
    if (entry->triggers == Triggers{}) entry->Disable();
}

void RGUIIMaterialAttachItem::TryEnableMatAttach(const TextureRequest& request) {
    for (Entry& entry : entries) {
        if (entry.item.isAutoEnable || entry.state != MatState::None) entry.Enable(request);
    }
}

void RGUIIMaterialAttachItem::TryDisableMatAttach() {
    for (Entry& entry : entries) entry.Disable();
}

void RGUIIMaterialAttachItem::TryChangePriority(LoadPriority priority) {
    for (const Entry& entry : entries) {
        if (entry.state == MatState::Enable) MaterialPools::TryChangeLoadPriority(entry.item.material.Get(), priority);
    }
}

bool RGUIIMaterialAttachItem::IsMaterialCanRendering(const RMaterial* material) const {
    const Entry* entry = FindEntry(entries, material);
    // A group without the material must not object, since the component asks all its groups and
    // needs a yes from each.
    return !entry || (entry->state == MatState::Enable && MaterialPools::IsMatAssetLoaded(material));
}

void RGUIMaterialAttach::ReadInPool(int index) {
    const MaterialAttachItem& item = RGUIMaterialAttachComDataPool::GetItem(*this, index);
    // These are added to the list, which relies on Release having emptied it.
    for (const MaterialAttachItem::Renderer& renderer : item.renderers) renderers.push_back({renderer});
    materials = item.materials;
}

void RGUIMaterialAttach::OnLinkInNodeTree() {
    const RGUINode* lastNode = nullptr;
    for (RendererItem& item : renderers) {
        const RGUINode* linked = node->GetLinkEntityNode(item.rendererLinkId);
        RGUIRenderer* renderer = linked ? linked->GetEntity()->TryGetRendererCom() : nullptr;
        if (!renderer) continue;
        // Two entries in a row for one node mean its first and second renderer. Links 7, 7, 9 give
        // the first of 7, the second of 7 and the first of 9, whereas 7, 9, 7 would give the first
        // of 7 twice.
        item.renderer = std::exchange(lastNode, linked) == linked ? GetSecondRenderer(*linked, *renderer) : renderer;
    }
}

void RGUIMaterialAttach::TryInitialize() {
    if (IsInitialized()) return;
    for (const RendererItem& item : renderers) {
        // The material is taken even when the renderer is missing, because TryDestroy releases one
        // for every entry.
        RMaterial* material = MaterialDatas::GetSharedMaterial(item.materialId);
        if (!item.renderer) continue;
        item.renderer->SetSharedMaterial(material);
        item.renderer->SetMaterialCanKeywordCombined(MaterialDatas::IsCanKeywordCombined(item.materialId));
    }
    for (MaterialItem& item : materials) {
        item.material = MaterialDatas::GetSharedMaterial(item.materialId);
        item.properties = MaterialDatas::GetSharedMaterialAttachTextures(item.materialId);
    }
    // This creates the group even when there are no materials, and a group in the map is what
    // marks the component as initialized.
    attachGroupDic[kOwnGroupId].Initialize(materials);
}

void RGUIMaterialAttach::TryDestroy() {
    if (!IsInitialized()) return;
    // A group may have been added, and so enabled, after the last disable.
    for (auto& [id, group] : attachGroupDic) group.TryDisableMatAttach();
    // With the map empty a second call returns at once, so destroying and then releasing does not
    // give the materials back twice.
    attachGroupDic.clear();
    for (const RendererItem& item : renderers) MaterialDatas::ReleaseSharedMaterial(item.materialId);
    for (const MaterialItem& item : materials) MaterialDatas::ReleaseSharedMaterial(item.materialId);
}

void RGUIMaterialAttach::OnEnableInNodeTree() {
    TryInitialize();
    // This has to be set before the loop: otherwise EnableMaterial would put each request back
    // into the map being walked.
    isActive = true;
    for (const auto& [material, triggers] : waitEnableDic) EnableMaterial(material.Get(), triggers, request.isUseLod);
    waitEnableDic.clear();
    for (auto& [id, group] : attachGroupDic) group.TryEnableMatAttach(request);
}

void RGUIMaterialAttach::OnDisableInNodeTree() {
    isActive = false;
    waitEnableDic.clear();
    for (auto& [id, group] : attachGroupDic) group.TryDisableMatAttach();
}

void RGUIMaterialAttach::Release() {
    // A template that never woke is not destroyed, but preloading has had it take its materials.
    TryDestroy();
    renderers.clear();
    materials.clear();
    waitEnableDic.clear();
    request = {};
    isActive = false;
}

void RGUIMaterialAttach::EnableMaterial(RMaterial* material, Triggers triggers, bool isUseLod) {
    if (!IsAlive(material)) return;
    // The setting belongs to the whole component: the latest caller decides it for later loads in
    // all groups, even if its own request has to wait.
    request.isUseLod = isUseLod;
    if (!isActive) {
        waitEnableDic[material] |= triggers;
        return;
    }
    for (auto& [id, group] : attachGroupDic) group.EnableMaterial(material, triggers, request);
}

void RGUIMaterialAttach::DisableMaterial(RMaterial* material, Triggers triggers) {
    if (!IsInitialized() || !IsAlive(material)) return;
    waitEnableDic.erase(material);
    for (auto& [id, group] : attachGroupDic) group.DisableMaterial(material, triggers);
}

bool RGUIMaterialAttach::IsMaterialCanRendering(const RMaterial* material) const {
    const auto isReady = [&](const auto& group) { return group.second.IsMaterialCanRendering(material); };
    // With no groups all_of would be true, hence the test for initialization.
    return IsInitialized() && IsAlive(material) && std::ranges::all_of(attachGroupDic, isReady);
}

void RGUIMaterialAttach::SetLoadPriority(LoadPriority priority) {
    // The new value is stored either way. Going up also raises the loads of enabled materials;
    // going down counts only for later requests.
    if (priority <= std::exchange(request.loadPriority, priority)) return;
    for (auto& [id, group] : attachGroupDic) group.TryChangePriority(priority);
}

void RGUIMaterialAttach::AddAttachItem(int groupId, std::span<const MaterialItem> groupMaterials) {
    if (groupId < 0) return;
    // The component's own group has to exist first. Otherwise the new group alone would make it
    // look initialized, and its own materials would never be taken.
    TryInitialize();
    // A group being replaced must release its textures before Initialize drops its entries.
    RemoveAttachItem(groupId);
    RGUIIMaterialAttachItem& group = attachGroupDic[groupId];
    group.Initialize(groupMaterials);
    group.TryEnableMatAttach(request);
}

void RGUIMaterialAttach::RemoveAttachItem(int groupId) {
    // Negative ids are turned away, which keeps the component's own group, -1, from being removed.
    RGUIIMaterialAttachItem* group = groupId < 0 ? nullptr : attachGroupDic.Find(groupId);
    if (!group) return;
    group->TryDisableMatAttach();
    attachGroupDic.erase(groupId);
}

std::span<const RGUIMaterialAttach::MaterialItem> RGUIMaterialAttach::GetMaterials() {
    // The materials are null until initialization, which may not have happened if the component
    // was never enabled. The span looks into the component's own list and ends with it.
    TryInitialize();
    return materials;
}

std::vector<RGUIMaterialAttach::MaterialItem> RGUIMaterialAttach::GetClonedMaterials() {
    TryInitialize();
    return materials;
}

void RGUIMaterialAttach::GetInspectorInfo(InspectorInfo& info) const {
    info = {{}, materials};
    for (const RendererItem& item : renderers) info.renderers.push_back({item.renderer.Get(), item.materialId});
}

}  // namespace skiff
