/*
 * Keeps two views of the scene effects: a set of the registered ones, and a dense list of the
 * enabled ones in which an effect remembers its own slot, so that it can leave without a search.
 * Registering an effect also hands it a sorting-order offset, taken from a cursor that the
 * templates share. An effect has to be added before it is enabled, because enabling passes over
 * effects outside the set.
 */
#include "world/effects/effect_registry.h"

#include "core/engine_behaviour.h"
#include "devtools/profiling/profiles.h"
#include "object/entity.h"
#include "object/node.h"
#include "render/batch/batch_engine.h"
#include "render/pipeline/pipeline_asset.h"
#include "scene/nodes/scene_effects.h"
#include "world/effects/srp_effect.h"

namespace skiff {

void RGUIEffects::Initialize() {
    state.isInitialized = true;
    // The scene's effect list finds its effects by kind.
    RSceneEffects::setForceRendereringOff = [](RGUICom& effect, bool isOff) {
        static_cast<RGUISRPEffect&>(effect).SetForceRendereringOff(isOff);
    };
}

void RGUIEffects::OnGameStop() {
    if (!state.isInitialized) return;
    state = {};
}

void RGUIEffects::AddEffect(RGUISRPEffect* effect) {
    state.effectSet.insert(effect);
    TryUpateRendererOrder(effect);
}

void RGUIEffects::RemoveEffect(RGUISRPEffect* effect) {
    state.effectSet.erase(effect);
}

void RGUIEffects::OnEffectEnable(RGUISRPEffect* effect) {
    WebGLProfiles::OnEffectEnable(effect);
    if (!state.effectSet.contains(effect) || effect->effectsActiveSlotIndex != -1) return;
    effect->effectsActiveSlotIndex = static_cast<int>(state.activeEffectList.size());
    state.activeEffectList.push_back(effect);
}

void RGUIEffects::OnEffectDisable(RGUISRPEffect* effect) {
    WebGLProfiles::OnEffectDisable(effect);
    std::vector<RGUISRPEffect*>& list = state.activeEffectList;
    const int slot = effect->effectsActiveSlotIndex;
    if (slot < 0 || slot >= std::ssize(list) || list[slot] != effect) return;
    // The last one takes the place, so that removal costs nothing.
    list[slot] = list.back();
    // When the leaving effect is itself the last, this writes its old slot back into it, so the -1
    // has to be set afterwards. With effects in slots 0, 1 and 2 and the first leaving, the third
    // moves to slot 0 and the list shrinks to two.
    list[slot]->effectsActiveSlotIndex = slot;
    effect->effectsActiveSlotIndex = -1;
    list.pop_back();
}

void RGUIEffects::OnEffectDestroy(RGUISRPEffect* effect) {
    WebGLProfiles::OnEffectDestroy(effect);
}

void RGUIEffects::TryUpateRendererOrder(RGUISRPEffect* sRPEffect) {
    if (RBatchEngine::isUseRBatchDraw) return;
    const QelRenderPipelineAsset* asset = DIZEredor::GetPipelineAsset();
    if (!asset || !asset->modulesSetting.effect.useOrder) return;
    if (HasAny(sRPEffect->GetAssetMask(), AssetMaskFlag::Scene)) return;

    const RGUIEntity* entity = sRPEffect->node ? sRPEffect->node->GetEntity() : nullptr;
    const std::string key(entity ? entity->GetAssetName() : std::string_view{});
    const int offset = state.offsetOrderDic.try_emplace(key, state.curOrderOffset).first->second;
    // The cursor moves on by what the effect returns, even when the template had its offset
    // already. From 29990, a return of 15 gives 30005, which wraps to -30000.
    state.curOrderOffset = WrapAdd(state.curOrderOffset, sRPEffect->UpdateRendererOrder(offset));
    if (state.curOrderOffset >= kMaxOrderOffset) state.curOrderOffset = kMinOrderOffset;
}

void RGUIEffects::CameraRenderBegin(BasePipelineContext& /*pipelineContext*/) {}

void RGUIEffects::UpdateScreenSizeCulling(BasePipelineContext& /*pipelineContext*/) {}

}  // namespace skiff
