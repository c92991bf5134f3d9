/*
 * Plays a particle system whose live particles hold pooled mesh objects, and keeps those objects
 * in step with the node's renderer. PlayParticle copies the renderer's layer, mask, off flag,
 * switch and sorting order into members. PrepareParticle starts a newborn's object from these
 * copies, and UpdateParticleRenderData compares them with the renderer and passes on what changed.
 * A step moves the clock, simulates if nothing culls the system, then passes the changes on.
 */
#include "world/effects/mul_mesh_renderer.h"

#include "host/base/numeric.h"
#include "host/scene/game_object.h"
#include "render/batch/batch_core.h"
#include "render/batch/dynamic_batch.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/mesh.h"
#include "render/pipeline/particle_calc.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/mesh_particle.h"

namespace skiff {
namespace {

// OnAwakeRenderer sets this bit for good, so the cull test has to mask it out; otherwise no step
// would ever simulate.
constexpr int kMeshParticleBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::MeshParticle);
/// A clip rectangle closer than this to all zeros, squared, is none.
constexpr float kNoClipRectSqrLength = 1e-10f;

// Compares squared lengths: (0, 0, 0.001, 0) gives 1e-6 and counts as a rectangle, (0, 0,
// 0.000001, 0) gives 1e-12 and does not.
bool HasClipRect(Vector4 clipRect) {
    return clipRect.x * clipRect.x + clipRect.y * clipRect.y + clipRect.z * clipRect.z + clipRect.w * clipRect.w >=
           kNoClipRectSqrLength;
}

}  // namespace

void RGUIMulMeshRendererCPU::ReadInPool(int index) {
    const auto& item = RGUIMulMeshRendererCPUComDataPool::GetItem(*this, index);
    using Item = MulParticleRendererItem<kComType>;
    // The component's item holds only a record number; the modules are in the section. Without
    // that section the setting keeps its present values.
    if (const auto* section = RGUIMulParticleRendererDataPool::Of(*rguiData, Item::kSection))
        section->SetMulParticleRendererData(setting, item.dataId);
}

template <class Apply>
void RGUIMulMeshRendererCPU::ForEachObject(Apply apply) {
    for (SubParticleData* particle : playingList) {
        // A particle's pointer is null once DropParticleObjects has run and until PrepareParticle
        // fills it again.
        if (RGUIMulMeshParticle* object = particle->rguiMulMeshParticle) apply(*object);
    }
}

void RGUIMulMeshRendererCPU::OnAwakeRenderer() {
    RGUIMeshRenderer* renderer = GetMeshRenderer();
    if (!renderer) return LogMissingParts("MeshRenderer");
    // For good: the particle objects draw, never the node's own renderer.
    renderer->SetForceRenderingOff(true, RGUIRenderer::RenderingReason::MeshParticle);
}

// Refuses the mesh without a node renderer, because PrepareParticle initialises every object from
// that renderer.
bool RGUIMulMeshRendererCPU::AcceptMesh(RMesh* /*mesh*/, std::string_view /*abName*/, std::string_view /*assetName*/) {
    return GetMeshRenderer() != nullptr;
}

void RGUIMulMeshRendererCPU::AfterMeshLoad() {
    RBatchDynamicBatch::AddMesh(rmesh.Get());
}

void RGUIMulMeshRendererCPU::PlayParticle() {
    const RGUIMeshRenderer* renderer = GetMeshRenderer();
    if (!isInitData || !renderer) return;
    layer = GetLayer();
    // The layer as a camera mask bit: layer 5 gives 32. Masking with 31 keeps the shift inside 32
    // bits.
    layerValue = ShiftLeft(1, layer & 31);
    renderingLayerMask = renderer->GetRenderingLayerMask();
    meshRendererEnable = renderer->isEnabled;
    forceRendererOffFlag = renderer->GetForceRenderingOffFlag();
    sortingOrder = renderer->GetSortingOrder();
    playState = setting.startDelay > 0 ? ParticlePlayState::Waiting : ParticlePlayState::Playing;
    ResetPlay();
    // Fetched once and kept for later plays.
    if (enableFuncs[ParticleModule::kSubEmitters] && !mainParticleSubEmittersBirth)
        mainParticleSubEmittersBirth = MulParticleMeshDataPool::GetMainParticleSubEmitters();
    StartRateCurve();
}

// Judges by the layer copied at play or in the last step, so a layer change counts from the step
// after it is noticed.
bool RGUIMulMeshRendererCPU::IsCullByLayer() const {
    const ParticleCalc& calc = ParticleCalc::Instance();
    const ParticleCalc::View& camera = IsUILayer(layer) ? calc.ui : calc.scene;
    return !camera.isCameraRender || (camera.cullingMask & layerValue) == 0;
}

bool RGUIMulMeshRendererCPU::IsCullByForceRenderingOff() const {
    const RGUIMeshRenderer* renderer = GetMeshRenderer();
    return renderer && (renderer->GetForceRenderingOffFlag() & ~kMeshParticleBit) != 0;
}

void RGUIMulMeshRendererCPU::UpdateParticle(int frameCount, float dt) {
    UpdateTime(dt);
    // A system still waiting, or stopped by UpdateTime, leaves here with only its clock moved.
    if (playState != ParticlePlayState::Playing) return;
    if (!IsCullByLayer() && !IsCullByForceRenderingOff()) {
        updateFrame = frameCount;
        UpdateCalcData(layer, true);
        UpdateMesh(dt);
    }
    // Also after a stop in this step: no object is left then, but the copies follow the renderer, and the layer
    // kept decides what a later clip rectangle or post type does.
    UpdateParticleRenderData();
}

void RGUIMulMeshRendererCPU::UpdateParticleRenderData() {
    const RGUIMeshRenderer* renderer = GetMeshRenderer();
    if (!renderer) return;
    // Both copies change together, since IsCullByLayer picks the view by one and tests the mask
    // with the other. The member is set before the objects, so particles born later start with the
    // same layer.
    if (const int32_t now = GetLayer(); now != layer) {
        layer = now;
        layerValue = ShiftLeft(1, layer & 31);
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetLayer(layer); });
    }
    if (renderer->GetRenderingLayerMask() != renderingLayerMask) {
        renderingLayerMask = renderer->GetRenderingLayerMask();
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetRenderingLayerMask(renderingLayerMask); });
    }
    if (renderer->GetForceRenderingOffFlag() != forceRendererOffFlag) {
        forceRendererOffFlag = renderer->GetForceRenderingOffFlag();
        // The comparison above uses the whole flag, but live objects get it without the bit that
        // is meant for the node's own renderer.
        const int32_t objectFlag = forceRendererOffFlag & ~kMeshParticleBit;
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetForceRenderingOffFlag(objectFlag); });
    }
    if (renderer->isEnabled != meshRendererEnable) {
        meshRendererEnable = renderer->isEnabled;
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetMeshRendererEnable(meshRendererEnable); });
    }
    if (renderer->GetSortingOrder() != sortingOrder) {
        sortingOrder = renderer->GetSortingOrder();
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetSortingOrder(sortingOrder); });
    }
    // No copy of this state is kept to compare with, so it goes to every live object in each step
    // while keyword batching is on.
    if (RBatchCore::isUseKeywordBatch) {
        const bool isKeywordCombined = renderer->batchData.isKeywordCombined;
        ForEachObject([&](RGUIMulMeshParticle& object) { object.SetIsKeywordCombined(isKeywordCombined); });
    }
}

void RGUIMulMeshRendererCPU::PrepareParticle(SubParticleData& particle) {
    particle.offset = 0;
    RGUIMulMeshParticle* object = particle.rguiMulMeshParticle;
    // A particle that still holds an object keeps it; either way Init sets it up afresh from the
    // current copies.
    if (!object) object = particle.rguiMulMeshParticle = MulParticleMeshDataPool::GetRGUIMulMeshParticle();
    object->Init(GetMeshRenderer(), layer, renderingLayerMask, forceRendererOffFlag, rmesh.Get(), sortingOrder);
    if (!IsUILayer(layer)) return;
    if (HasClipRect(clipRect)) object->SetClipRect(clipRect);
    if (postType != 0) object->SetPostEffectType(postType);
}

// World space works with the node's scale and rotation and the camera's world position; any other
// space takes the local path, with the whole matrix and the camera's local position.
void RGUIMulMeshRendererCPU::SimulateParticle(SubParticleData& particle, float dt) {
    if (setting.simulationSpace == SimulationSpace::World) {
        ParticleCalcUtil::WorldSimulationSpaceMulMesh(setting, particle, worldScale, rotation, rotationInv, dt,
                                                      cameraRotationLocal, cameraWorldPos, rotationInv, worldPos);
    } else {
        ParticleCalcUtil::LocalSimulationSpaceMulMesh(setting, particle, localToWorldMatrix, gravitySpeed, dt,
                                                      cameraRotationLocal, cameraLocalPos);
    }
}

// Does not take the particle out of playingList; that is left to the caller.
void RGUIMulMeshRendererCPU::PushSubParticle(SubParticleData* particle) {
    stopPool.push_back(particle);
    DropParticleObjects(*particle);
}

void RGUIMulMeshRendererCPU::DropParticleObjects(SubParticleData& particle) {
    // The pointer is cleared as the object goes back, so this particle can no longer reach an
    // object that the pool may lend to another.
    MulParticleMeshDataPool::Release(std::exchange(particle.rguiMulMeshParticle, nullptr));
}

void RGUIMulMeshRendererCPU::SetPostEffectType(int32_t value) {
    if (!IsUILayer(layer)) return;
    postType = value;
    ForEachObject([&](RGUIMulMeshParticle& object) { object.SetPostEffectType(postType); });
}

void RGUIMulMeshRendererCPU::SetClipRect(Vector4 value) {
    if (!IsUILayer(layer)) return;
    clipRect = value;
    // An all-zero rectangle is passed on too, so live objects follow when clipping is removed,
    // while PrepareParticle skips it for newborns.
    ForEachObject([&](RGUIMulMeshParticle& object) { object.SetClipRect(clipRect); });
}

// Clears the copies, so that a reused component does not hand an old clip rectangle or post type
// to new particles. Particle objects are not touched here.
void RGUIMulMeshRendererCPU::ReleaseRenderer() {
    layer = layerValue = forceRendererOffFlag = sortingOrder = postType = 0;
    renderingLayerMask = 0;
    meshRendererEnable = false;
    clipRect = {};
}

}  // namespace skiff
