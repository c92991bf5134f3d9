#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/linked_list.h"
#include "host/base/enum_names.h"
#include "host/base/ordered_map.h"
#include "render/components/material_attach.h"
#include "scene/data/scene_data.h"
#include "scene/nodes/scene_culling.h"
#include "scene/scene_part.h"

namespace skiff {

class RMaterial;
class RSceneNodeTree;
class RSceneRendererNode;

/// The scene's front over one material attachment, which loads and releases the textures of the scene's materials
/// for the scene's trigger.
class RSceneMaterialAttach {
public:
    using MaterialItem = RGUIIMaterialAttachItem::MaterialItem;

    void Initialize(const OrderedMap<int, Ref<RMaterial>>& sharedMaterialDic);
    std::span<const MaterialItem> GetMaterials() const { return materials; }
    /// False for no material; true for one that the attachment does not know.
    bool IsMaterialCanRendering(const RMaterial* material) const;
    void EnableMaterial(const RMaterial* material, LoadPriority loadPriority, bool isUseLod);
    void DisableMaterial(const RMaterial* material);
    void Release();

private:
    std::vector<MaterialItem> materials;
    RGUIIMaterialAttachItem attachItem;
};

/// Gives every renderer node of a scene its shared material, and has the textures of the scene's materials loaded
/// in two phases: in the base-asset load, only materials whose every texture has a reduced copy in an
/// "env_textures_lod1" bundle, with those copies; once the scene is up, the full textures of the materials that
/// visible renderers use, high-priority renderers first. The culling says when a renderer is shown or hidden, and
/// learns from here when its material may render.
///
/// It holds one database reference per distinct material, until `Release`.
class RSceneMaterials final : public IRScenePart {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading, LoadBeCancel, LoadFail, LoadSucc);
    using CullingRenderItem = RSceneCulling::CullingRenderItem;

    static constexpr uint32_t kHighPriorityBit = 1u << 15;
    /// The reduced textures of the first phase come from bundles whose names hold this.
    static constexpr std::string_view kLodBundleMark = "env_textures_lod1";

    struct MaterialItem {
        Ref<RMaterial> material;
        LoadState loadState = LoadState::None;
        bool highPriority = false;
        bool isUseLod = false;
        /// The culling items that wait for this material, with room for every renderer of the scene that uses it.
        std::vector<CullingRenderItem*> cullingRenderItems;
        /// The scene's renderers of this material.
        int rendererCount = 0;
    };

    void Initialize(RScene& scene) override;
    void Initialize(const RSceneDataRef& sceneData, const RSceneNodeTree& nodeTree);
    void Release() override;
    void Update() override;
    bool StartLoadBaseAssets(Completion done) override {
        StartLoadMaterial(true, std::move(done));
        return true;
    }
    void LoadHdAssets() override { StartLoadMaterial(false, {}); }
    /// The scene that is being left lets its renderer nodes go: nothing here touches them again.
    void ReleaseRenderers() override;

    void StartLoadMaterial(bool isUseLod, Completion loadCompleteCallback);
    /// Inline, as the first sweep of a switch asks for every renderer within distance.
    [[gnu::always_inline]] void TryLoadMaterial(CullingRenderItem& cullingItem) {
        MaterialItem* found = FindRendererItem(cullingItem.renderer);
        if (!found || !found->material) return;
        MaterialItem& item = *found;
        if (item.loadState == LoadState::LoadSucc) return MayRender(cullingItem);
        if (lodLoadState == LoadState::LoadSucc) MayRender(cullingItem);
        if ((cullingItem.renderer->renderingLayerMask & kHighPriorityBit) != 0) item.highPriority = true;
        if (item.loadState == LoadState::None || item.loadState == LoadState::LoadBeCancel) QueueLoad(item);
        if (item.loadState == LoadState::WaitLoad || item.loadState == LoadState::Loading) {
            if (!std::exchange(cullingItem.isWaitingForMaterial, true)) item.cullingRenderItems.push_back(&cullingItem);
        }
    }
    void TryCancelLoadMaterial(CullingRenderItem& cullingItem);
    void TryLoadMaterial(RMaterial* material, bool isUseLod);
    bool IsMaterialCanRendering(const RMaterial* material) const {
        return materialAttach.IsMaterialCanRendering(material);
    }

    /// Grows whenever what a shown renderer's request left may have been undone: the renderers' items made anew or let
    /// go, or a request given up.
    uint64_t GetRequestChanges() const { return requestChanges; }
    /// Grows by one for each shown culling item that this tells, while it waits, that its material may render.
    uint64_t GetShownMadeReady() const { return shownMadeReady; }

    // For tests.
    LoadState GetLodLoadState() const { return lodLoadState; }
    const MaterialItem* GetItem(const RMaterial* material) const;
    const MaterialItem* GetRendererItem(const RSceneRendererNode* node) const;
    int GetWaitLoadCount() const { return waitLoadMaterialList.Count(); }
    const RSceneMaterialAttach& GetAttach() const { return materialAttach; }

private:
    MaterialItem* FindItem(const RMaterial* material) const;
    /// The scene's material of a renderer's id and its item, both null for an id without one.
    std::pair<RMaterial*, MaterialItem*> FindMaterialOfId(int32_t id) const;
    MaterialItem* FindRendererItem(const RSceneRendererNode* node) const {
        const int index = node ? node->sceneIndex : -1;
        if (index < 0 || index >= std::ssize(rendererMaterialDic)) return nullptr;
        const auto& [owner, item] = rendererMaterialDic[static_cast<size_t>(index)];
        return owner == node ? item : nullptr;
    }
    /// The item waits to be loaded.
    void QueueLoad(MaterialItem& item);
    void MayRender(CullingRenderItem& cullingItem) {
        if (cullingItem.isActive && !cullingItem.isMaterialCanRendering) ++shownMadeReady;
        cullingItem.SetIsMaterialCanRendering(true);
    }
    bool CheckAttachTextures() const;
    void UpdateLodPhase();
    void TryComplete();
    void UpdateFullPhase(bool isHighOnly);

    RSceneDataRef sceneData;
    OrderedMap<int, Ref<RMaterial>> sharedMaterialDic;
    std::map<const RMaterial*, std::unique_ptr<MaterialItem>> materialItemDic;
    /// The same by material id while `Initialize` runs, for the lookup of each renderer.
    std::vector<std::pair<RMaterial*, MaterialItem*>> materialSlots;
    /// By the renderer node's index in its scene: the node, and its material's item or none.
    std::vector<std::pair<const RSceneRendererNode*, MaterialItem*>> rendererMaterialDic;
    RLinkedList<MaterialItem*> waitLoadMaterialList;
    RSceneMaterialAttach materialAttach;
    std::vector<MaterialItem*> wailLoadLodMaterialList;
    Completion loadCompleteCallback;
    bool isStartLoad = false;
    LoadState lodLoadState = LoadState::None;
    bool isUseLod = false;
    /// A reduced material whose textures can never load settles the phase, which then reports false.
    bool isLodFailed = false;
    uint64_t requestChanges = 0;
    uint64_t shownMadeReady = 0;
};

}  // namespace skiff
