#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/base/handle.h"
#include "host/math/color.h"
#include "object/data/data_pool.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/renderer.h"
#include "world/actors/attach/game_object_attach.h"

namespace skiff {

class RGUIActorAnimController;
class RGUIActorRenderEffects;
class RMaterial;
class RTexture;

struct ActorRenderItem {
    struct Renderer {
        int16_t rendererLinkId = -1;
        uint16_t pbrMaterialId = 0;
        uint16_t uiMaterialId = 0;
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("renderer", rendererLinkId, fields::Width::Short, ".");
            f.Material("pbrMaterial", pbrMaterialId, fields::Width::Short);
            f.Material("uiMaterial", uiMaterialId, fields::Width::Short);
        }
    };

    static constexpr std::string_view kPoolName = "RGUIActorRenderComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("meshAttach", meshAttachLinkId, fields::Width::Short, ".");
        f.Link("materialAttach", materialAttachLinkId, fields::Width::Short, ".");
        f.Links("nodes", nodeArrayLinkIds, fields::Width::Byte);
        f.List("renderers", rendererItems, fields::Width::Byte);
        f.Array("bones", bonesID, fields::Width::Short);
    }

    int16_t meshAttachLinkId = -1;
    int16_t materialAttachLinkId = -1;
    std::vector<int16_t> nodeArrayLinkIds;
    std::vector<Renderer> rendererItems;
    /// The part's bones, as indices into the bone table of the actor that wears it.
    std::vector<uint16_t> bonesID;
};
using RGUIActorRenderComDataPool = ComDataPool<ActorRenderItem>;

/// The root of a 3D actor: it applies to all the actor's renderers together what the game asks for (material quality,
/// shadows, outline, occlusion, levels of detail, skin quality, property overrides), keeps them hidden while their
/// materials or meshes load, and registers the actor with the actor registry.
///
/// Every renderer, attach and controller is held by handle: a renderer that goes back to its pool drops out of every
/// operation here and is given nothing later.
class RGUIActorRender final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ActorRender;

    // Bits of the renderers' rendering layer masks.
    static constexpr uint32_t kDefaultLayerBit = 0x1;
    static constexpr uint32_t kShadowCastingBit = 0x4;
    static constexpr uint32_t kToonEdgeBit = 0x200;
    static constexpr uint32_t kOcclusionBit = 0x800;
    /// Material qualities that a renderer is enabled for: PBR, UI, high and low.
    static constexpr int kMaxMaterialQuality = 3;

    struct RenderItem {
        Handle<RGUIRenderer> renderer;
        Ref<RMaterial> pbrMaterial;
        int pbrMaterialId = 0;
        Ref<RMaterial> uiMaterial;
        int uiMaterialId = 0;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    void Clear();
    void AddOcclusion();
    void RemoveOcclusion();
    void SetIsUseLODCulling(bool useCulling, int lodLevelBias);
    void SetUseMeshLODLevel(int level);
    void SetUseMaterialLODLevel(int level);
    void SetMaterialQuality(int quality);
    int GetMaterialQuality() const { return materialQuality; }
    void SetMaterialValue(std::string_view shaderName, std::string_view propertyName, Vector4 value);
    void ClearMaterialValue();
    void SetIsCastShadow(bool value);
    void SetIsToonEdge(bool value);
    void SetSkinQuality(int skinQuality, bool isSimple);
    void SetAnimatorIsInUI(bool value);
    void SetAnimatorIsAlwaysAnimate(bool value);
    void SetIsDisableAllAttachEffects(bool isDisable, int qualityLevel);
    void UpdateAttachVisibility();
    void ChangeRenderMaterial(const RGUIRenderer* targetRenderer, int pbrMaterailId, int uiMaterialId);
    void SetIsMainRole(bool value);
    bool GetIsMainRole() const { return isMainRole; }
    /// Hands the wait to the animation controller; calls back at once without one.
    void PreActiveAnimationClip(std::string_view clipName, bool isForceRenderingOff, std::function<void()> callback);
    void SetForceRenderingOffInAnim(bool value);
    /// The first of the actor's named nodes with that name, or null.
    host::GameObject* FindNode(std::string_view name);

    // The render effects, made on first need; the calls that would only undo what was never done make none.
    void SetMainTexture(RTexture* texture);
    void ResetMainTexture();
    void SetIsGray(bool value);
    void SetIsMultiColor(bool value, Color color);
    void SetAlpha(float value);
    void PlayDissolveEffect(RTexture* texture);
    void PlayFadeEffect(bool isFadeIn, float time, std::function<void()> callback);
    void PlayBlinkEffect();
    void StopAllRenderEffects();
    void UpdateAllRenderEffects();
    /// Null until an effect was first asked for.
    RGUIActorRenderEffects* GetEffectsIfAny() const { return effects; }

    // For the registry, the skin change and the effects.
    void GetAttach(RGUIMeshAttach*& mesh, RGUIMaterialAttach*& material) const;
    RGUIMeshAttach* GetMeshAttach() const { return meshAttach.Get(); }
    RGUIMaterialAttach* GetMaterialAttach() const { return materialAttach.Get(); }
    Vector3 GetBoundExtents() const;
    bool IsUseToonEdge() const;
    bool GetIsToonEdge() const { return isToonEdge; }
    std::span<RenderItem> GetRenderList() { return renderList; }
    std::span<const uint16_t> GetBonesID() const { return bonesID; }
    std::span<const Ref<host::GameObject>> GetNodeArray() const { return nodeArray; }

    struct InspectorInfo {
        std::span<const RenderItem> renderList;
        std::span<const Ref<host::GameObject>> nodeArray;
    };
    /// What the inspector shows; the lists stay this component's.
    void GetInspectorInfo(InspectorInfo& info) const { info = {renderList, nodeArray}; }

private:
    /// Each render item's renderer that is still alive, in list order.
    template <class F>
    void ForEachRenderer(F&& apply) {
        for (RenderItem& item : renderList) {
            if (RGUIRenderer* renderer = item.renderer.Get()) apply(*renderer);
        }
    }
    RGUIActorRenderEffects& GetEffects();
    void UpdateSharedMaterial();
    void UpdateMatVisibility();
    void UpdateMeshVisibility();
    void TakeMaterials(RenderItem& item);
    void ReleaseMaterials(RenderItem& item);

    int16_t meshAttachLinkId = -1;
    int16_t materialAttachLinkId = -1;
    std::vector<int16_t> nodeArrayLinkIds;
    std::vector<uint16_t> bonesID;
    std::vector<RenderItem> renderList;
    std::vector<int16_t> renderLinkList;
    std::vector<Ref<host::GameObject>> nodeArray;
    Handle<RGUIMaterialAttach> materialAttach;
    Handle<RGUIMeshAttach> meshAttach;
    /// The materials this actor has put on its renderers: their loading decides whether the actor shows.
    std::vector<RMaterial*> orignalMaterialSet;
    int materialQuality = -1;
    bool isCastShadow = false;
    bool isToonEdge = false;
    bool isDisableAllAttachEffect = false;
    int effectQualityLevel = -1;
    std::vector<Handle<RGUIGameObjecAttach>> allAttachEffects;
    bool isAttachEffectsGathered = false;
    bool isMainRole = false;
    bool isNeedCalcMatRenderering = false;
    bool isNeedCalcMeshRenderering = false;
    std::map<std::string, Ref<host::GameObject>, std::less<>> nodeDic;
    bool isNodeDicBuilt = false;
    int meshLodLevel = 0;
    int materialLodLevel = 0;
    bool isForceRenderingOffInAnim = false;
    Handle<RGUIActorAnimController> actorAnimController;
    /// From the pool of effects objects; back there at release.
    RGUIActorRenderEffects* effects = nullptr;
};

}  // namespace skiff
