/*
 * Decides which renderers of an effect draw, and keeps their particles and materials in step with
 * that. Setters and the bounds culling callback change a criterion or a renderer's pass bits, then
 * go through UpdateRendererActive, which weighs them and lets SetRenderActive act on a change.
 * While the effect is enabled, each update adjusts particle speed and reveals renderers whose
 * materials are ready. The per-renderer lists share one index, so cullingRendererList must keep
 * its size from loading until Release.
 */
#include "world/effects/srp_effect.h"

#include "core/engine_behaviour.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/particles/particle_system.h"
#include "host/scene/game_object.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/batch_core.h"
#include "render/components/material_attach.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_pools.h"
#include "render/objects/materials/property_blocks.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/pipeline_asset.h"
#include "world/effects/effect_registry.h"
#include "world/effects/host_particle_system.h"
#include "world/effects/mesh_particle_renderer.h"

namespace skiff {
namespace {

using Flag = RGUISRPEffect::CalcRenderingFlag;

/// The bits of a rendering layer mask that keep a renderer from showing below a quality level: at `Good` and lower,
/// at `Normal` and lower, and at `Low`.
constexpr uint32_t kPerfectOnlyBit = 0x20;
constexpr uint32_t kGoodAndUpBit = 0x40;
constexpr uint32_t kNormalAndUpBit = 0x80;

// A higher level means lower quality, and the failing bits add up. At Normal they are 0x20 | 0x40
// = 0x60, so a mask with 0x40 fails while one with only 0x80 still passes; at Low they are 0xE0. A
// mask with none of the three bits passes at every level.
bool PassesQuality(int level, uint32_t layerMask) {
    uint32_t failing = 0;
    if (level >= ToUnderlying(SRPQualityLevel::Good)) failing |= kPerfectOnlyBit;
    if (level >= ToUnderlying(SRPQualityLevel::Normal)) failing |= kGoodAndUpBit;
    if (level >= ToUnderlying(SRPQualityLevel::Low)) failing |= kNormalAndUpBit;
    return (layerMask & failing) == 0;
}

bool Has(int flags, Flag flag) {
    return (flags & ToUnderlying(flag)) != 0;
}

/// A template's renderers may share their property blocks only if all its particles loop.
bool IsLooping(const RGUIRenderer& renderer) {
    // Without a node there is nothing to say otherwise, so the renderer counts as looping. The
    // same holds for a node with neither kind of particles, so a plain renderer does not prevent
    // sharing.
    const RGUINode* node = renderer.GetNode();
    if (!node) return true;
    if (const auto* system = node->GetCom<RGUIParticleSystem>(); system && system->GetParticleSystem())
        if (!system->GetParticleSystem()->main.loop) return false;
    if (const auto* meshParticles = node->GetCom<RGUIMeshParticleRenderer>(); meshParticles && !meshParticles->isLoop)
        return false;
    return true;
}

const QelRenderPipelineAsset* PipelineAsset() {
    return DIZEredor::GetPipelineAsset();
}

}  // namespace

void RGUISRPEffect::Release() {
    cullingRendererList.clear();
    boundCullingList.clear();
    assetMask = AssetMaskFlag::Default;
    cullingFlag = CullingFlag::ScreenSize;
    cullingNear = 0;
    screenSizeCulling = 0;
    overdraw = 0;
    // None marks the next enable as the first of a new pooled life, which registers the effect and
    // works out its quality level again.
    activeState = ActiveState::None;
    isRenderOrdered = false;
    qualityLevel = ToUnderlying(SRPQualityLevel::Perfect);
    overrideQualityLevel = -1;
    hasRenderingFlags = false;
    renderingFlags.clear();
    rendereringActives.clear();
    usingCalcRenderingFlag = {};
    overrideCalcRenderingFlag = -1;
    materialActiveStates.clear();
    isNeedUpdateMatActState = true;
    materialAttach = nullptr;
    isUsingInUI = false;
    simulationSpeed = 0;
    effectsActiveSlotIndex = -1;
}

void RGUISRPEffect::ReadInPool(int index) {
    const SRPEffectItem& item = RGUISRPEffectComDataPool::GetItem(*this, index);
    assetMask = static_cast<AssetMaskFlag>(item.assetMask);
    cullingFlag = static_cast<CullingFlag>(item.cullingFlag);
    cullingNear = item.cullingNear;
    screenSizeCulling = item.screenSizeCulling;
    overdraw = item.overdraw;
    // Items are appended, so the list has to be empty here, as Release leaves it. Their renderers
    // stay null until OnLinkInNodeTree resolves the link ids.
    cullingRendererList.reserve(item.cullingRendererList.size());
    for (const auto& culling : item.cullingRendererList)
        cullingRendererList.push_back({culling.rendererLinkId, nullptr, culling.size});
}

// Resolves each link id to a renderer, leaving null where the node, its entity or a renderer is
// absent. Only the last node is remembered, so items that share a node must follow one another:
// for links A, A, B the second A takes another kind of renderer, but for A, B, A the last one
// takes the first renderer again.
void RGUISRPEffect::OnLinkInNodeTree() {
    const RGUINode* remembered = nullptr;
    for (RenderCullingItem& item : cullingRendererList) {
        const RGUINode* linked = node->GetLinkEntityNode(item.rendererLinkId);
        RGUIRenderer* first = linked && linked->GetEntity() ? linked->GetEntity()->TryGetRendererCom() : nullptr;
        if (!first) continue;
        if (linked != remembered) {
            item.renderer = first;
            remembered = linked;
            continue;
        }
        // A further renderer of one node: only the first other kind is tried.
        for (const ComType kind : ComFamilies::rendererTypes) {
            if (kind == first->comType) continue;
            // The node may have no component of this kind; the handle is then null and later steps
            // pass over the item.
            item.renderer = static_cast<RGUIRenderer*>(linked->GetCom(kind));
            break;
        }
    }
}

std::vector<RGUIRenderer*> RGUISRPEffect::GetRenderers() const {
    std::vector<RGUIRenderer*> renderers;
    renderers.reserve(cullingRendererList.size());
    for (const RenderCullingItem& item : cullingRendererList) renderers.push_back(item.renderer.Get());
    return renderers;
}

void RGUISRPEffect::OnAwakeInNodeTree() {
    materialAttach = node->GetCom<RGUIMaterialAttach>();
    const QelRenderPipelineAsset* asset = PipelineAsset();
    // The value 1 both switches the dynamic speed on and is the normal speed, so
    // UpdateSimulationSpeed changes nothing until its target differs from 1.
    if (SystemInfos::s_isAssetBundle && asset && asset->modulesSetting.webGLEffect.useDynaimcSimulationSpeed)
        simulationSpeed = 1;
    RGUIMaterialPropertyBlocks::OnEffectAwake(*this, GetRenderers(), IsLooping);
}

void RGUISRPEffect::OnEnableInNodeTree() {
    const ActiveState previous = std::exchange(activeState, ActiveState::Enable);
    // Only the first enable after Release registers the effect and works out its level. A UI
    // effect skips both, so the quality criterion is not in force for it unless a level is set
    // later.
    if (previous == ActiveState::None && !HasAny(assetMask, AssetMaskFlag::UI)) {
        RGUIEffects::AddEffect(this);
        const QelRenderPipelineAsset* asset = PipelineAsset();
        SetQualityLevel(asset ? ToUnderlying(asset->quality.qualityLevel) : 0);
    }
    RGUIEffects::OnEffectEnable(this);
    // Starts the material handling over: the states return to None and the renderers are hidden,
    // so UpdateMaterialStates asks for each drawn material again and reveals its renderer once it
    // is ready.
    isNeedUpdateMatActState = true;
    std::ranges::fill(materialActiveStates, MaterialActiveState::None);
    TrySetAllMaterialRenderingOff();
    RGUIRunners::AddUpdate(this);
}

void RGUISRPEffect::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    // Disable rather than None, so that enabling again does not register the effect a second time.
    activeState = ActiveState::Disable;
    RGUIEffects::OnEffectDisable(this);
    TryDisableScreenSizeCulling(false);
}

// The renderer list is left for Release, since the property blocks still need it here. With
// hasRenderingFlags cleared, CalcIsRendererActive answers true for every index again.
void RGUISRPEffect::OnDestroyInNodeTree() {
    RGUIEffects::OnEffectDestroy(this);
    RGUIEffects::RemoveEffect(this);
    RGUIMaterialPropertyBlocks::OnEffectDestroy(*this, GetRenderers());
    hasRenderingFlags = false;
    renderingFlags.clear();
    rendereringActives.clear();
    materialActiveStates.clear();
}

void RGUISRPEffect::OnUpdate() {
    UpdateSimulationSpeed();
    UpdateMaterialStates();
}

int RGUISRPEffect::SetQualityLevel(int level) {
    const QelRenderPipelineAsset* asset = PipelineAsset();
    // Clamped at the top only: level 2 with a bias of 2 gives 4 and becomes 3, while a negative
    // bias can take the level below zero.
    level = std::min(WrapAdd(level, asset ? asset->modulesSetting.webGLEffect.qualityLodBias : 0), kMaxQualityLevel);
    // An unchanged level returns before the flags are made, so the quality criterion is not put in
    // force by it.
    if (level == qualityLevel) return 0;
    qualityLevel = level;
    // The level is already stored but not applied, ready for SetOverrideQualityLevel to fall back
    // on when the override ends.
    if (overrideQualityLevel >= 0) return 0;
    TryCreateRenderingFlags();
    usingCalcRenderingFlag |= Flag::Quality;
    return CalcRenderersQualityActive(level, Flag::Quality);
}

void RGUISRPEffect::SetOverrideQualityLevel(int level) {
    // Stored as given: any level from `Low` up drops the same renderers.
    if (level == overrideQualityLevel) return;
    overrideQualityLevel = level;
    TryCreateRenderingFlags();
    // Stays set after a negative level too, so ending an override judges every renderer against
    // qualityLevel rather than lifting the criterion.
    usingCalcRenderingFlag |= Flag::Quality;
    CalcRenderersQualityActive(level >= 0 ? level : qualityLevel, Flag::Quality);
}

// The override replaces the whole set of criteria instead of adding to it; with 0 even a forced
// switch-off is ignored. The stored criteria and pass bits are untouched and count again once the
// override is negative.
void RGUISRPEffect::SetOverrideCalcRenderingFlag(int flags) {
    if (flags == overrideCalcRenderingFlag) return;
    overrideCalcRenderingFlag = flags;
    TryCreateRenderingFlags();
    for (int i = 0; i < std::ssize(cullingRendererList); ++i)
        UpdateRendererActive(i, cullingRendererList[i].renderer.Get());
}

// Changes the stored criteria only. While an override of the criteria is in force, GetCalcFlags
// returns that instead, so this bit has no effect until the override ends.
void RGUISRPEffect::SetForceRendereringOff(bool forceRendereringOff) {
    if (forceRendereringOff) {
        usingCalcRenderingFlag |= Flag::ForceRenderingOff;
    } else {
        usingCalcRenderingFlag &= ~Flag::ForceRenderingOff;
    }
    if (activeState != ActiveState::Enable) return;
    TryCreateRenderingFlags();
    for (int i = 0; i < std::ssize(cullingRendererList); ++i) {
        if (RGUIRenderer* renderer = cullingRendererList[i].renderer.Get()) UpdateRendererActive(i, renderer);
    }
}

void RGUISRPEffect::DisableOptimizeInUI() {
    isUsingInUI = true;
    // Clears the stored bit itself, so ResumeOptimizeInUI does not bring back an earlier forced
    // switch-off; the caller has to set it again.
    SetForceRendereringOff(false);
    SetOverrideQualityLevel(0);
    SetOverrideCalcRenderingFlag(0);
}

void RGUISRPEffect::ResumeOptimizeInUI() {
    isUsingInUI = false;
    SetOverrideQualityLevel(-1);
    SetOverrideCalcRenderingFlag(-1);
}

// Starts every renderer at -1, all bits set, so it passes each criterion until one judges it. The
// actives start as true to match renderers not yet culled, so the first failure counts as a change
// in SetRenderActive. Later calls keep what was recorded.
void RGUISRPEffect::TryCreateRenderingFlags() {
    if (hasRenderingFlags) return;
    hasRenderingFlags = true;
    renderingFlags.assign(cullingRendererList.size(), -1);
    rendereringActives.assign(cullingRendererList.size(), true);
}

RGUISRPEffect::CalcRenderingFlag RGUISRPEffect::GetCalcFlags() const {
    return overrideCalcRenderingFlag >= 0 ? static_cast<CalcRenderingFlag>(overrideCalcRenderingFlag)
                                          : usingCalcRenderingFlag;
}

// Tests each renderer's layer mask against the level and records the result in the bit given by
// renderingFlag. TryCreateRenderingFlags must have run, as the flags are indexed without a check.
// Each live renderer adds 10 to the result, changed or not, so four give 40.
int RGUISRPEffect::CalcRenderersQualityActive(int level, CalcRenderingFlag renderingFlag) {
    int work = 0;
    for (int i = 0; i < std::ssize(cullingRendererList); ++i) {
        RGUIRenderer* renderer = cullingRendererList[i].renderer.Get();
        if (!renderer) continue;
        int& passed = renderingFlags[i];
        if (PassesQuality(level, renderer->GetRenderingLayerMask())) {
            passed |= ToUnderlying(renderingFlag);
        } else {
            passed &= ~ToUnderlying(renderingFlag);
        }
        work += UpdateRendererActive(i, renderer);
    }
    return work;
}

// A failed bit matters only while its criterion is in force. With passed at -2, where only the
// Quality bit is clear, criteria 1 (Quality) hide the renderer and criteria 2 (ScreenSize) show
// it. Before the flags exist, or for an index out of range, the answer is true.
bool RGUISRPEffect::CalcIsRendererActive(int rendererIndex) const {
    if (!hasRenderingFlags || rendererIndex < 0 || rendererIndex >= std::ssize(renderingFlags)) return true;
    const int flags = ToUnderlying(GetCalcFlags());
    if (Has(flags, Flag::ForceRenderingOff)) return false;
    const int passed = renderingFlags[rendererIndex];
    for (const Flag criterion : {Flag::Quality, Flag::ScreenSize, Flag::QualityLod, Flag::ParticleSize}) {
        if (Has(flags, criterion) && !Has(passed, criterion)) return false;
    }
    return true;
}

// Works out the visibility and, for a hidden renderer, whether its particles stop or merely wait.
// A reason to stop outweighs the others: failing both Quality and ScreenSize stops them.
int RGUISRPEffect::UpdateRendererActive(int rendererIndex, RGUIRenderer* renderer) {
    if (!renderer) return 0;
    const bool active = CalcIsRendererActive(rendererIndex);
    const int flags = ToUnderlying(GetCalcFlags());
    const int passed = hasRenderingFlags ? renderingFlags[rendererIndex] : -1;
    // Dropped for quality, particle size or by force, its particles stop; culled by size or distance, they wait.
    const bool forceStop =
        !active && ((Has(flags, Flag::Quality) && !Has(passed, Flag::Quality)) || Has(flags, Flag::ForceRenderingOff) ||
                    (Has(flags, Flag::ParticleSize) && !Has(passed, Flag::ParticleSize)));
    SetRenderActive(rendererIndex, renderer, active, forceStop);
    return kRendererWork;
}

void RGUISRPEffect::SetRenderActive(int rendererIndex, RGUIRenderer* renderer, bool active,
                                    bool forceStopParticleSystem) {
    if (!renderer || rendererIndex < 0 || rendererIndex >= std::ssize(rendereringActives)) return;
    // Nothing below runs without a change, so repeated evaluations do not restart or pause
    // particles. The reason that holds when a renderer is first hidden therefore decides between
    // stopping and pausing.
    if (rendereringActives[rendererIndex] == active) return;
    rendereringActives[rendererIndex] = active;
    renderer->SetForceRenderingOff(!active, RendererVisibles::RenderingReason::Culling);
    // A renderer shown again needs its material enabled, and a hidden one can let it go, so
    // UpdateMaterialStates has to run another pass.
    isNeedUpdateMatActState = true;

    host::ParticleSystem* system = renderer->GetParticleSystem();
    if (!system) return;
    if (forceStopParticleSystem) {
        if (!active) system->Stop();
        return;
    }
    // UpdateSimulationSpeed leaves out hidden renderers, so the current speed is applied here, or
    // a renderer shown again could keep an old one.
    if (simulationSpeed > 0) system->main.simulationSpeed = simulationSpeed;
    // Only systems in Pause mode, or looping ones in Automatic mode, are paused and resumed. A
    // one-shot system in Automatic mode runs on while hidden, so its time is not held back.
    const host::ParticleSystemCullingMode mode = system->main.cullingMode;
    if ((mode == host::ParticleSystemCullingMode::Automatic && system->main.loop) ||
        mode == host::ParticleSystemCullingMode::Pause) {
        active ? system->Play() : system->Pause();
    }
}

// Reached from the bounds culling through OnCullingInvoke, with the item's index as the parameter.
// The result is recorded even while ScreenSize is not in force, and then changes nothing visible.
// Returns 10 for an applied renderer and 1 for a skipped index or null renderer.
int RGUISRPEffect::SetRendererCullingState(int rendererIndex, bool active) {
    if (rendererIndex < 0 || rendererIndex >= std::ssize(cullingRendererList)) return kSkippedWork;
    RGUIRenderer* renderer = cullingRendererList[rendererIndex].renderer.Get();
    if (!renderer) return kSkippedWork;
    TryCreateRenderingFlags();
    int& passed = renderingFlags[rendererIndex];
    if (active) {
        passed |= ToUnderlying(Flag::ScreenSize);
    } else {
        passed &= ~ToUnderlying(Flag::ScreenSize);
    }
    return UpdateRendererActive(rendererIndex, renderer);
}

int RGUISRPEffect::TryDisableScreenSizeCulling(bool isResetRender) {
    // Dropped before the loop so that renderers updated below are judged without the size
    // criterion.
    usingCalcRenderingFlag &= ~Flag::ScreenSize;
    int work = 0;
    for (const Handle<RGUIRenderer>& renderer : boundCullingList) {
        if (!renderer) continue;
        WebGLBoundsCullings::Instance().RemoveCullingBounds(renderer.Get());
        if (!isResetRender) continue;
        // Marks the renderer as passing, or an old failure would hide it as soon as the size
        // criterion returned. The search goes on after a match because several items may hold the
        // same renderer.
        for (int i = 0; i < std::ssize(cullingRendererList); ++i) {
            if (cullingRendererList[i].renderer == renderer) work += SetRendererCullingState(i, true);
        }
    }
    boundCullingList.clear();
    return work + 1;
}

// Does nothing without a material attach component, because UpdateMaterialStates, which reveals
// the renderers again, also returns early without one.
void RGUISRPEffect::TrySetAllMaterialRenderingOff() {
    if (!materialAttach) return;
    for (const RenderCullingItem& item : cullingRendererList) {
        if (RGUIRenderer* renderer = item.renderer.Get())
            renderer->SetForceRenderingOff(true, RendererVisibles::RenderingReason::Material);
    }
}

// Picks 0.1 for a scene effect while no main camera is enabled, and 1 for UI use, an enabled main
// camera or when the dynamic speed is switched off. hasRenderingFlags is required because the loop
// indexes rendereringActives, which is empty until the flags are made.
void RGUISRPEffect::UpdateSimulationSpeed() {
    if (simulationSpeed <= 0 || cullingRendererList.empty() || !hasRenderingFlags) return;
    float target = kUnwatchedSimulationSpeed;
    if (HasAny(assetMask, AssetMaskFlag::UI) || isUsingInUI || Cameras::IsMainCameraEnable()) target = 1;
    if (RGUIEffects::GetIsDynamicSimulationSpeedOff()) target = 1;
    // Exact comparison works because the speed only ever takes the same two constants once the
    // feature is on.
    if (target == simulationSpeed) return;
    simulationSpeed = target;
    for (int i = 0; i < std::ssize(cullingRendererList); ++i) {
        RGUIRenderer* renderer = cullingRendererList[i].renderer.Get();
        if (!renderer || !rendereringActives[i]) continue;
        if (host::ParticleSystem* system = renderer->GetParticleSystem()) {
            system->main.simulationSpeed = target;
        } else if (auto* meshParticles = renderer->node->GetCom<RGUIMeshParticleRenderer>()) {
            meshParticles->simulationSpeed = target;
        }
    }
}

// Moves each live renderer's material through its states. A drawn renderer goes from None or
// Disable to EnableAndLoaded if its material is ready at once, or else through EnableAndLoading,
// where later passes ask again. A hidden one gives its material up and goes to Disable. Failed is
// left only when OnEnableInNodeTree resets the states, so until then the renderer stays hidden for
// its material.
void RGUISRPEffect::UpdateMaterialStates() {
    if (cullingRendererList.empty() || !materialAttach || !isNeedUpdateMatActState) return;
    if (materialActiveStates.empty())
        materialActiveStates.assign(cullingRendererList.size(), MaterialActiveState::None);

    const bool isUseLod = !isUsingInUI && !RBatchCore::isForceOffTextureLod && !HasAny(assetMask, AssetMaskFlag::UI);
    // Counted afresh in each pass. If two of three renderers become ready now and the third in the
    // next pass, the counts are 2 and then 1, so the passes go on; a null renderer also keeps the
    // count below the list's size.
    int loaded = 0;
    for (int i = 0; i < std::ssize(cullingRendererList); ++i) {
        RGUIRenderer* renderer = cullingRendererList[i].renderer.Get();
        if (!renderer) continue;
        RMaterial* material = renderer->GetOrignalSharedMaterial();
        MaterialActiveState& state = materialActiveStates[i];
        const auto becameReady = [&] {
            if (!materialAttach->IsMaterialCanRendering(material)) return false;
            renderer->SetForceRenderingOff(false, RendererVisibles::RenderingReason::Material);
            state = MaterialActiveState::EnableAndLoaded;
            ++loaded;
            return true;
        };
        if (!CalcIsRendererActive(i)) {
            // Only a material that this effect has enabled is disabled, which keeps the two calls
            // paired. None and Failed stay as they are.
            if (state == MaterialActiveState::EnableAndLoading || state == MaterialActiveState::EnableAndLoaded) {
                materialAttach->DisableMaterial(material, MaterialAttach::EnableTriggerFlag::SRPEffect);
                state = MaterialActiveState::Disable;
            }
            continue;
        }
        if (state == MaterialActiveState::None || state == MaterialActiveState::Disable) {
            materialAttach->EnableMaterial(material, MaterialAttach::EnableTriggerFlag::SRPEffect, isUseLod);
            if (becameReady()) continue;
            // Needed for a renderer coming back from Disable, whose earlier load had already
            // lifted this reason.
            renderer->SetForceRenderingOff(true, RendererVisibles::RenderingReason::Material);
            state = MaterialActiveState::EnableAndLoading;
        } else if (state != MaterialActiveState::EnableAndLoading || becameReady()) {
            continue;
        }
        // Reached only by a material that is still loading. A null material is not treated as
        // failed, so its state remains EnableAndLoading.
        if (material && MaterialPools::IsMatAssetFaild(material)) {
            const std::string& materialName = material->GetName();
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[SrpEffect] {0} 材质球贴图加载失败 {1} rendererName:{2}",
                                       GetGameObject()->GetName(), materialName, renderer->GetGameObject()->GetName()),
                                materialName);
            state = MaterialActiveState::Failed;
        }
    }
    // Only the materials that became ready in this pass count, as the pipeline has always done.
    if (loaded >= std::ssize(cullingRendererList)) isNeedUpdateMatActState = false;
}

// Shifts the orders by an equal amount, which keeps the renderers' order among themselves: 2 and 5
// with a start of 100 become 102 and 105, and the result is 2. The guard stops a second call from
// adding the start again. An empty list returns before the effect is marked as ordered.
int RGUISRPEffect::UpdateRendererOrder(int startOrder) {
    if (isRenderOrdered || cullingRendererList.empty()) return 0;
    int changed = 0;
    for (const RenderCullingItem& item : cullingRendererList) {
        if (RGUIRenderer* renderer = item.renderer.Get()) {
            renderer->SetSortingOrder(WrapAdd(renderer->GetSortingOrder(), startOrder));
            ++changed;
        }
    }
    isRenderOrdered = true;
    return changed;
}

// The spans look into the effect's own lists, so they must not be kept past a change to those
// lists or Release. The values are positional and have to follow the field order of InspectorInfo.
RGUISRPEffect::InspectorInfo RGUISRPEffect::GetInspectorInfo() const {
    return {assetMask,           cullingFlag,          cullingNear,   screenSizeCulling,
            cullingRendererList, materialActiveStates, renderingFlags};
}

}  // namespace skiff
