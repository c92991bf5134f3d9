/*
 * Controls how an actor's renderers look and when they may be drawn. Link ids are read first,
 * resolved to components when the tree is linked, and the shared materials are held from awake to
 * destroy. A material quality of -1 means none is chosen yet, and the next update then picks one.
 * Choosing materials raises a flag, and updates poll the attach components until they are ready,
 * keeping the renderers forced off meanwhile. Effects are taken from a pool on first need, work on
 * the same render list and go back on release.
 */
#include "world/actors/actor_render.h"

#include <algorithm>

#include "core/containers/object_pool.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/shader_object.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actor_render_effects.h"
#include "world/actors/actors.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/animation/gpuskin/player.h"

namespace skiff {
namespace {

ObjectPool<RGUIActorRenderEffects>& GetEffectsItemPool() {
    static ObjectPool<RGUIActorRenderEffects> effectsItemPool([](RGUIActorRenderEffects& e) { e.Release(); });
    return effectsItemPool;
}

// Changes one bit and keeps the rest, so the shadow, edge and occlusion settings do not overwrite
// each other: mask 0b0101 with bit 0b0100 cleared becomes 0b0001.
void SetMaskBit(RGUIRenderer& renderer, uint32_t bit, bool isSet) {
    const uint32_t mask = renderer.GetRenderingLayerMask();
    renderer.SetRenderingLayerMask(isSet ? mask | bit : mask & ~bit);
}

}  // namespace

void RGUIActorRender::ReadInPool(int index) {
    const ActorRenderItem& item = RGUIActorRenderComDataPool::GetItem(*this, index);
    meshAttachLinkId = item.meshAttachLinkId;
    materialAttachLinkId = item.materialAttachLinkId;
    nodeArrayLinkIds = item.nodeArrayLinkIds;
    bonesID = item.bonesID;
    // The two lists grow in step, since linking pairs them by index. Items are appended, so the
    // lists must be empty here, as `Release` leaves them.
    for (const ActorRenderItem::Renderer& renderer : item.rendererItems) {
        renderList.push_back({nullptr, nullptr, renderer.pbrMaterialId, nullptr, renderer.uiMaterialId});
        renderLinkList.push_back(renderer.rendererLinkId);
    }
}

void RGUIActorRender::OnLinkInNodeTree() {
    if (const RGUINode* linked = node->GetLinkEntityNode(materialAttachLinkId))
        materialAttach = linked->GetCom<RGUIMaterialAttach>();
    if (const RGUINode* linked = node->GetLinkEntityNode(meshAttachLinkId))
        meshAttach = linked->GetCom<RGUIMeshAttach>();
    nodeArray.clear();
    for (const int16_t linkId : nodeArrayLinkIds) {
        const RGUINode* linked = node->GetLinkEntityNode(linkId);
        nodeArray.emplace_back(linked ? linked->GetGameObject() : nullptr);
    }
    for (std::size_t i = 0; i < renderList.size(); ++i) {
        const RGUINode* linked = node->GetLinkEntityNode(renderLinkList[i]);
        // A link without a node leaves a null renderer in its item rather than removing it, which
        // keeps the indices paired; code that walks `renderList` itself has to test for it.
        renderList[i].renderer = linked ? linked->GetEntity()->TryGetRendererCom() : nullptr;
    }
}

// Id 0 stands for no material. What is taken here must be given back through `ReleaseMaterials`
// under the same id.
void RGUIActorRender::TakeMaterials(RenderItem& item) {
    if (item.pbrMaterialId != 0) item.pbrMaterial = MaterialDatas::GetSharedMaterial(item.pbrMaterialId);
    if (item.uiMaterialId != 0) item.uiMaterial = MaterialDatas::GetSharedMaterial(item.uiMaterialId);
}

// Tests the pointers, not the ids, and nulls them afterwards, so a second call releases nothing
// twice. It has to run before an item's ids are changed, because the release goes by id.
void RGUIActorRender::ReleaseMaterials(RenderItem& item) {
    if (item.pbrMaterial) MaterialDatas::ReleaseSharedMaterial(item.pbrMaterialId);
    if (item.uiMaterial) MaterialDatas::ReleaseSharedMaterial(item.uiMaterialId);
    item.pbrMaterial = nullptr;
    item.uiMaterial = nullptr;
}

void RGUIActorRender::OnAwakeInNodeTree() {
    actorAnimController = GetCom<RGUIActorAnimController>();
    for (RenderItem& item : renderList) TakeMaterials(item);
    RGUIActors::AddActor(this);
}

void RGUIActorRender::OnEnableInNodeTree() {
    if (SystemInfos::s_isAssetBundle) {
        // Both flags must be up before the two updates below, which return at once without them.
        // Running them here hides renderers that are not ready now, instead of at the first
        // `OnUpdate`.
        isNeedCalcMatRenderering = true;
        isNeedCalcMeshRenderering = true;
        if (meshLodLevel > 0 && meshAttach) {
            meshAttach->SetMemoryTag(MemoryTag::ActorMesh);
            meshAttach->TryDynamicEnable(meshLodLevel);
        }
        UpdateMatVisibility();
        UpdateMeshVisibility();
    }
    RGUIActors::OnEnable(this);
    RGUIRunners::AddUpdate(this);
}

void RGUIActorRender::OnUpdate() {
    if (effects) effects->UpdateAllRenderEffects();
    // True on the first update and again after `Clear`. Quality 0 prefers the pbr material. This
    // runs before the visibility checks so that the flag it raises is handled in the same update.
    if (materialQuality == -1) {
        materialQuality = 0;
        UpdateSharedMaterial();
    }
    UpdateMatVisibility();
    UpdateMeshVisibility();
}

void RGUIActorRender::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    RGUIActors::OnDisable(this);
}

// Gives back the materials taken on awake. `Release` empties the list without doing so, therefore
// this has to come before it.
void RGUIActorRender::OnDestroyInNodeTree() {
    RGUIActors::OnDestroy(this);
    for (RenderItem& item : renderList) ReleaseMaterials(item);
    RGUIActors::RemoveActor(this);
}

void RGUIActorRender::Release() {
    meshAttachLinkId = -1;
    materialAttachLinkId = -1;
    nodeArrayLinkIds.clear();
    bonesID.clear();
    // The effects share the list: they must see it empty, not the items it no longer holds.
    if (effects) effects->Initialize({});
    renderList.clear();
    renderLinkList.clear();
    nodeArray.clear();
    materialAttach = nullptr;
    meshAttach = nullptr;
    orignalMaterialSet.clear();
    isCastShadow = false;
    isToonEdge = false;
    isDisableAllAttachEffect = false;
    materialQuality = -1;
    effectQualityLevel = -1;
    allAttachEffects.clear();
    isAttachEffectsGathered = false;
    nodeDic.clear();
    isNodeDicBuilt = false;
    isMainRole = false;
    isNeedCalcMatRenderering = false;
    isNeedCalcMeshRenderering = false;
    meshLodLevel = 0;
    materialLodLevel = 0;
    isForceRenderingOffInAnim = false;
    actorAnimController = nullptr;
    // The member is nulled before the object goes back to the pool, so this component no longer
    // points at effects that another actor may receive.
    if (RGUIActorRenderEffects* held = std::exchange(effects, nullptr)) GetEffectsItemPool().Release(held);
}

// Gives each renderer the material for the current quality and moves the attach component's Actor
// trigger from the old material to the new. Quality 1 asks for the ui material, the other valid
// levels for the pbr one, and a missing material is replaced by the other: quality 1 with
// `uiMaterialId` 0 ends up with pbr. An item with neither keeps the material its renderer has.
void RGUIActorRender::UpdateSharedMaterial() {
    bool isChanged = false;
    for (RenderItem& item : renderList) {
        RGUIRenderer* renderer = item.renderer.Get();
        if (!renderer) continue;
        RMaterial* source = renderer->GetOrignalSharedMaterial();
        RMaterial* chosen = nullptr;
        if (materialQuality >= 0 && materialQuality <= kMaxMaterialQuality) {
            chosen = materialQuality == 1 ? item.uiMaterial.Get() : item.pbrMaterial.Get();
            renderer->SetIsEnabled(true, true);
        }
        if (!chosen) chosen = item.pbrMaterial ? item.pbrMaterial.Get() : item.uiMaterial.Get();
        RGUIMaterialAttach* attach = materialAttach.Get();
        // Disabling comes before enabling, so when the old and the chosen material are the same
        // one, the enable is what counts last.
        if (attach && source) attach->DisableMaterial(source, MaterialAttach::EnableTriggerFlag::Actor);
        if (!chosen) continue;
        std::erase(orignalMaterialSet, source);
        // Several renderers may use one material, so it is listed once; `UpdateMatVisibility`
        // waits for each entry of this list.
        if (std::ranges::find(orignalMaterialSet, chosen) == orignalMaterialSet.end())
            orignalMaterialSet.push_back(chosen);
        renderer->SetSharedMaterial(chosen);
        if (attach) {
            attach->SetMemoryTag(MemoryTag::ActorTexture);
            attach->EnableMaterial(chosen, MaterialAttach::EnableTriggerFlag::Actor, materialLodLevel > 0);
        } else {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[ActoRenderer] UpdateSharedMaterial, 不存在materialAttach, {0}", GetGameObject()->GetName()));
        }
        // Raised again on each change, because the new material may not be ready although the old
        // one was.
        isNeedCalcMatRenderering = true;
        isChanged = true;
    }
    // Told once after the loop, when the renderers already have their new materials, and not at
    // all if nothing was set.
    if (isChanged && effects) effects->OnSharedMaterialChange();
}

// Shows or hides the renderers together: a single material that is not ready keeps all of them
// off. The flag falls only once all are ready, so until then each update asks again. Without an
// attach component nothing is changed and the flag stays up.
void RGUIActorRender::UpdateMatVisibility() {
    RGUIMaterialAttach* attach = materialAttach.Get();
    if (!isNeedCalcMatRenderering || !attach) return;
    // An empty set counts as ready, which is the case before the first choice of materials;
    // `UpdateSharedMaterial` raises the flag again when it fills the set.
    const bool isReady = std::ranges::all_of(
        orignalMaterialSet, [&](const RMaterial* material) { return attach->IsMaterialCanRendering(material); });
    if (isReady) isNeedCalcMatRenderering = false;
    ForEachRenderer([&](RGUIRenderer& renderer) {
        renderer.SetForceRenderingOff(!isReady, RGUIRenderer::RenderingReason::Material);
    });
}

// Works like the material check but asks the mesh attach one question for the whole actor, and
// passes its own reason so that the two waits stay distinct.
void RGUIActorRender::UpdateMeshVisibility() {
    RGUIMeshAttach* attach = meshAttach.Get();
    if (!isNeedCalcMeshRenderering || !attach) return;
    const bool canRender = attach->IsCanRendering();
    if (canRender) isNeedCalcMeshRenderering = false;
    ForEachRenderer([&](RGUIRenderer& renderer) {
        renderer.SetForceRenderingOff(!canRender, RGUIRenderer::RenderingReason::Mesh);
    });
}

void RGUIActorRender::UpdateAttachVisibility() {
    UpdateMatVisibility();
    UpdateMeshVisibility();
}

// A value outside 0 to `kMaxMaterialQuality` is stored without touching the materials. Storing -1
// thus makes the next `OnUpdate` go back to 0 and apply that.
void RGUIActorRender::SetMaterialQuality(int quality) {
    if (quality == materialQuality) return;
    materialQuality = quality;
    if (quality >= 0 && quality <= kMaxMaterialQuality) UpdateSharedMaterial();
}

// The shadow mode and the mask bit change together. Repeating the current value does nothing, so
// `Clear` costs no renderer work on an actor that never cast a shadow.
void RGUIActorRender::SetIsCastShadow(bool value) {
    if (value == isCastShadow) return;
    isCastShadow = value;
    ForEachRenderer([&](RGUIRenderer& renderer) {
        renderer.SetShadowCastingMode(value ? host::ShadowCastingMode::On : host::ShadowCastingMode::Off);
        SetMaskBit(renderer, kShadowCastingBit, value);
    });
}

void RGUIActorRender::SetIsToonEdge(bool value) {
    if (value == isToonEdge) return;
    isToonEdge = value;
    ForEachRenderer([&](RGUIRenderer& renderer) { SetMaskBit(renderer, kToonEdgeBit, value); });
}

// Swaps the default layer bit for the occlusion bit, so a renderer's mask holds one of the two;
// `RemoveOcclusion` swaps them back.
void RGUIActorRender::AddOcclusion() {
    ForEachRenderer([](RGUIRenderer& renderer) {
        SetMaskBit(renderer, kOcclusionBit, true);
        SetMaskBit(renderer, kDefaultLayerBit, false);
    });
}

void RGUIActorRender::RemoveOcclusion() {
    ForEachRenderer([](RGUIRenderer& renderer) {
        // `Clear` calls this whether or not occlusion was added. Without the test, a renderer that
        // never had the bit would be given the default layer bit.
        if ((renderer.GetRenderingLayerMask() & kOcclusionBit) == 0) return;
        SetMaskBit(renderer, kOcclusionBit, false);
        SetMaskBit(renderer, kDefaultLayerBit, true);
    });
}

// The children are searched once, on the first call that changes something, and the result is kept
// until `Release`; attachments added under the node later are not in it. The starting values are
// false and -1, so `Clear` on an untouched actor does not trigger the search.
void RGUIActorRender::SetIsDisableAllAttachEffects(bool isDisable, int qualityLevel) {
    if (isDisable == isDisableAllAttachEffect && qualityLevel == effectQualityLevel) return;
    isDisableAllAttachEffect = isDisable;
    effectQualityLevel = qualityLevel;
    if (!isAttachEffectsGathered) {
        isAttachEffectsGathered = true;
        std::vector<RGUIGameObjecAttach*> found;
        node->GetComsInChildrenNodes(ComType::GameObjectAttach, found, true, true, true);
        allAttachEffects.assign(found.begin(), found.end());
    }
    for (const Handle<RGUIGameObjecAttach>& attach : allAttachEffects) {
        // The list holds handles because an attachment can go away after it was gathered.
        if (RGUIGameObjecAttach* alive = attach.Get()) alive->SetIsSceneOptimize(isDisable, qualityLevel);
    }
}

void RGUIActorRender::SetIsUseLODCulling(bool useCulling, int lodLevelBias) {
    if (RBatchCore::isForceOffMeshLod) {
        RGUIActors::SetIsUseLODCulling(this, false, 0);
    } else {
        RGUIActors::SetIsUseLODCulling(this, useCulling, lodLevelBias);
    }
}

// The level is remembered because enabling applies it again when asset bundles are in use. With
// mesh levels forced off, a request for 2 is stored and passed on as 0.
void RGUIActorRender::SetUseMeshLODLevel(int level) {
    if (RBatchCore::isForceOffMeshLod) level = 0;
    meshLodLevel = level;
    RGUIActors::SetUseMeshLodLevel(this, level);
    if (RGUIMeshAttach* attach = meshAttach.Get()) {
        attach->SetMemoryTag(MemoryTag::ActorMesh);
        attach->TryDynamicEnable(level);
    }
}

// Only stores the level. It reaches the attach component at the next `UpdateSharedMaterial`, and
// there only as whether it is above 0.
void RGUIActorRender::SetUseMaterialLODLevel(int level) {
    materialLodLevel = RBatchCore::isForceOffTextureLod ? 0 : level;
}

// With batch drawing the setting goes to the GPU skin player, where `isSimple` outranks the
// quality: quality 1 gives one bone, and 2 or 4 both give two. Otherwise the quality is set on the
// skinned renderers and `isSimple` has no effect.
void RGUIActorRender::SetSkinQuality(int skinQuality, bool isSimple) {
    if (RBatchEngine::isUseRBatchDraw) {
        if (auto* player = GetCom<RGUIGPUSkinPlayer>()) {
            player->SetAnimMode(isSimple           ? GPUSkinAnimMode::Simple
                                : skinQuality == 1 ? GPUSkinAnimMode::OneBone
                                                   : GPUSkinAnimMode::TwoBone);
        }
        // Leaves even when there is no player, so the renderers' own skin quality is untouched in
        // this mode.
        return;
    }
    ForEachRenderer([&](RGUIRenderer& renderer) {
        // The type check is what makes the static cast below valid.
        if (renderer.comType == ComType::SkinnedMeshRenderer)
            static_cast<RGUISkinnedMeshRenderer&>(renderer).SetQuality(static_cast<host::SkinQuality>(skinQuality));
    });
}

// Writes to the property block of each renderer whose current material uses the named shader. The
// shared material itself is not modified, so other actors using it keep their look.
void RGUIActorRender::SetMaterialValue(std::string_view shaderName, std::string_view propertyName, Vector4 value) {
    const int id = RShader::PropertyToID(propertyName);
    ForEachRenderer([&](RGUIRenderer& renderer) {
        const RMaterial* material = renderer.GetSharedMaterial();
        if (material && material->GetShader() && material->GetShader()->GetName() == shaderName)
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(&renderer, id, value);
    });
}

void RGUIActorRender::ClearMaterialValue() {
    ForEachRenderer([](RGUIRenderer& renderer) { RGUIMaterialPropertyBlocks::ClearPropertyBlock(&renderer); });
}

void RGUIActorRender::SetForceRenderingOffInAnim(bool value) {
    if (value == isForceRenderingOffInAnim) return;
    isForceRenderingOffInAnim = value;
    ForEachRenderer(
        [&](RGUIRenderer& renderer) { renderer.SetForceRenderingOff(value, RGUIRenderer::RenderingReason::Anim); });
}

void RGUIActorRender::ChangeRenderMaterial(const RGUIRenderer* targetRenderer, int pbrMaterailId, int uiMaterialId) {
    if (!targetRenderer) return;
    for (RenderItem& item : renderList) {
        if (item.renderer.Get() != targetRenderer) continue;
        // The old materials are released while the item still has their ids; only then are the new
        // ids written and their materials taken.
        ReleaseMaterials(item);
        item.pbrMaterialId = pbrMaterailId;
        item.uiMaterialId = uiMaterialId;
        TakeMaterials(item);
    }
    // The mesh wait starts again too, and the materials are then chosen anew for all renderers,
    // not just the target.
    isNeedCalcMeshRenderering = true;
    UpdateSharedMaterial();
}

// The role is remembered here and forwarded only on a change, whereas the two setters below keep
// no copy and do nothing without a controller.
void RGUIActorRender::SetIsMainRole(bool value) {
    if (value == isMainRole) return;
    isMainRole = value;
    if (RGUIActorAnimController* controller = actorAnimController.Get()) controller->SetIsMainRole(value);
}

void RGUIActorRender::SetAnimatorIsInUI(bool value) {
    if (RGUIActorAnimController* controller = actorAnimController.Get()) controller->SetIsInUI(value);
}

void RGUIActorRender::SetAnimatorIsAlwaysAnimate(bool value) {
    if (RGUIActorAnimController* controller = actorAnimController.Get()) controller->SetAnimatorIsAlwaysAnimate(value);
}

void RGUIActorRender::PreActiveAnimationClip(std::string_view clipName, bool isForceRenderingOff,
                                             std::function<void()> callback) {
    if (RGUIActorAnimController* controller = actorAnimController.Get()) {
        controller->PreActiveClip(clipName, isForceRenderingOff, std::move(callback));
    } else if (callback) {
        // With no controller there is no clip to wait for, so the caller is answered at once.
        callback();
    }
}

// Looks names up in a dictionary built on the first call and kept until `Release`. If two objects
// share a name, the one earlier in `nodeArray` wins.
host::GameObject* RGUIActorRender::FindNode(std::string_view name) {
    if (!isNodeDicBuilt) {
        isNodeDicBuilt = true;
        for (const Ref<host::GameObject>& object : nodeArray) {
            if (object) nodeDic.try_emplace(object->GetName(), object);
        }
    }
    const auto found = nodeDic.find(name);
    // The entry is tested again because the object may have been destroyed since the dictionary
    // was built.
    return found != nodeDic.end() && found->second ? found->second.Get() : nullptr;
}

void RGUIActorRender::GetAttach(RGUIMeshAttach*& mesh, RGUIMaterialAttach*& material) const {
    mesh = meshAttach.Get();
    material = materialAttach.Get();
}

// Picks the largest renderer by squared length, which orders sizes as the length would but needs
// no root. Extents (1, 2, 1) at scale 2 become (2, 4, 2), or 24, and beat (3, 3, 1) with 19.
// Without a usable renderer the result is the default vector.
Vector3 RGUIActorRender::GetBoundExtents() const {
    Vector3 largest;
    for (const RenderItem& item : renderList) {
        const RGUIRenderer* renderer = item.renderer.Get();
        if (!renderer || !renderer->GetTransform()) continue;
        // The world bounds are scaled by the lossy scale once more: the level thresholds are tuned to that.
        const Vector3 extents = renderer->GetBounds().extents * renderer->GetTransform()->GetLossyScale();
        if (SqrMagnitude(extents) > SqrMagnitude(largest)) largest = extents;
    }
    return largest;
}

// Takes back the look but keeps the links, the held materials, the level settings and the effects
// object, unlike `Release`. The quality of -1 makes the next `OnUpdate` choose the materials again
// and refill the set emptied here.
void RGUIActorRender::Clear() {
    materialQuality = -1;
    SetIsCastShadow(false);
    SetIsToonEdge(false);
    SetIsDisableAllAttachEffects(false, -1);
    StopAllRenderEffects();
    SetIsMainRole(false);
    RemoveOcclusion();
    SetForceRenderingOffInAnim(false);
    ClearMaterialValue();
    orignalMaterialSet.clear();
    if (RGUIActorAnimController* controller = actorAnimController.Get()) controller->Clear();
    if (effects) effects->Clear();
}

// A playing dissolve suppresses the edge without changing `isToonEdge`, so the edge returns by
// itself when the dissolve ends.
bool RGUIActorRender::IsUseToonEdge() const {
    return isToonEdge && !(effects && effects->IsDissolvePlaying());
}

// Takes the effects from the pool on the first call and ties them to this actor's render list;
// later calls return the same object.
RGUIActorRenderEffects& RGUIActorRender::GetEffects() {
    if (!effects) {
        effects = GetEffectsItemPool().Get();
        effects->Initialize(renderList);
    }
    return *effects;
}

// A null texture asks for nothing special, so it does not create effects just to say so. Once they
// exist it is passed on. The gray, multi-color and alpha setters follow the same pattern.
void RGUIActorRender::SetMainTexture(RTexture* texture) {
    if (!texture && !effects) return;
    GetEffects().SetMainTexture(texture);
}

void RGUIActorRender::ResetMainTexture() {
    if (effects) effects->ResetMainTexture();
}

void RGUIActorRender::SetIsGray(bool value) {
    if (!value && !effects) return;
    GetEffects().SetIsGray(value);
}

void RGUIActorRender::SetIsMultiColor(bool value, Color color) {
    if (!value && !effects) return;
    GetEffects().SetIsMultiColor(value, color);
}

void RGUIActorRender::SetAlpha(float value) {
    // `SetAlpha(1)` on an actor without effects returns here, while `SetAlpha(0.5)` creates them;
    // a later `SetAlpha(1)` then gets through and can undo the 0.5.
    if (value >= 1 && !effects) return;
    GetEffects().SetAlpha(value);
}

// Starting an effect always needs the effects object, so this and the fade and blink calls create
// it without a test.
void RGUIActorRender::PlayDissolveEffect(RTexture* texture) {
    GetEffects().PlayDissolveEffect(texture);
}

void RGUIActorRender::PlayFadeEffect(bool isFadeIn, float time, std::function<void()> callback) {
    GetEffects().PlayFadeEffect(isFadeIn, time, std::move(callback));
}

void RGUIActorRender::PlayBlinkEffect() {
    GetEffects().PlayBlinkEffect();
}

// Without an effects object nothing can be playing, so none is created just to stop it.
void RGUIActorRender::StopAllRenderEffects() {
    if (effects) effects->StopAllRenderEffects();
}

void RGUIActorRender::UpdateAllRenderEffects() {
    if (effects) effects->UpdateAllRenderEffects();
}

}  // namespace skiff
