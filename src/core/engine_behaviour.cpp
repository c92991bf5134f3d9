/*
 * Drives the engine's lifetime from one file-wide state: services start in a fixed order, are
 * stepped frame by frame and are disposed of in reverse. OnApplicationLoad puts a pipeline asset
 * in place, starts the services and then finds or creates the persistent object whose component
 * gets the host's Awake and Update. A frame reaches InternalUpdate from Update or from
 * ExecuteUpdate and goes no further while the engine is stopped. The two asset lists hold
 * references until a scene change or a full unload destroys what is in them.
 */
#include "core/engine_behaviour.h"

#include <algorithm>
#include <vector>

#include "core/scheduling/frame_time.h"
#include "core/scheduling/jobs.h"
#include "core/scheduling/scheduler.h"
#include "host/base/log.h"
#include "host/bundle/resources.h"
#include "host/gfx/command_buffer.h"
#include "host/gfx/graphics.h"
#include "host/scene/game_object.h"
#include "render/pipeline/bounds_cullings.h"
#include "render/pipeline/features.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/scene/gpu_instances.h"

namespace skiff {
namespace {

constexpr std::string_view kObjectName = "DIZEredor";

using AssetSet = std::vector<Ref<host::Object>>;

// Outlives a stop of the engine: DisposeEngine resets only the running flag, so the component, the
// remembered pipeline asset and both lists carry over to the next StartUpEngine.
struct State {
    Ref<DIZEredor> impl;
    bool isEngineRunning = false;
    Ref<QelRenderPipelineAsset> defaultRenderPipleineAsset;
    AssetSet AssetsNeedUnloadWhenGameRestart;
    AssetSet AssetsNeedUnloadWhenSceneChange;
};
State state;

// Empties the list before destroying anything, so a Destroy that leads back to AddAsset or
// RemoveAsset changes the fresh list and not the one being walked.
void Unload(AssetSet& assets) {
    for (const Ref<host::Object>& asset : std::exchange(assets, {})) {
        if (asset) asset->Destroy();
    }
}

}  // namespace

void DIZEredor::OnApplicationLoad() {
    // An asset that is already set is kept, whatever its type. A failed load leaves the host
    // without one.
    if (!host::Rendering::GetPipelineAsset()) {
        if (const auto asset = host::Resources::Load<QelRenderPipelineAsset>(QelRenderPipelineAsset::kResourceName))
            host::Rendering::SetPipelineAsset(asset.Get());
    }
    StartUpEngine();
    if (state.impl) return;
    host::GameObject* object = host::GameObject::Find(kObjectName);
    // An object of this name that already exists is reused, and so is a component it carries.
    if (!object) object = host::GameObject::Create(kObjectName);
    object->MakePersistent();
    state.impl = object->GetOrAddComponent<DIZEredor>();
}

void DIZEredor::StartUpEngine() {
    if (state.isEngineRunning) return;
    Log::Info("[DIZEredor] StartUp");
    // Set before the services start, so a nested call to StartUpEngine returns at once.
    state.isEngineRunning = true;
    RenderTextures::Initialize();
    Executers::Instance().Initialize();
    Features::Instance().Initialize();
    SRPScheduler::Instance().Initialize();
    WebGLBoundsCullings::Instance().Initialize();
    WebGLJobs::Instance().Initialize();
}

void DIZEredor::DisposeEngine() {
    // Dropped first, so an update that arrives during the teardown does nothing.
    state.isEngineRunning = false;
    // The host disposes of the pipeline when its asset goes, and makes a fresh one when that comes back.
    if (GetPipelineAsset() && host::Rendering::GetCurrentPipeline()) host::Rendering::SetPipelineAsset(nullptr);
    ClearColor();
    WebGLJobs::Instance().Dispose();
    WebGLBoundsCullings::Instance().Dispose();
    SRPScheduler::Instance().Dispose();
    // StartUpEngine has no counterpart for this one; the other services go in the exact reverse of
    // their start.
    GPUInstances::Instance().Dispose();
    Features::Instance().Dispose();
    Executers::Instance().Dispose();
    RenderTextures::Dispose();
    // Comes last, when the services are gone, and brings back the asset that Awake remembered.
    if (state.defaultRenderPipleineAsset) host::Rendering::SetPipelineAsset(state.defaultRenderPipleineAsset.Get());
}

QelRenderPipelineAsset* DIZEredor::GetPipelineAsset() {
    // The cast gives null both for no asset and for one of another type.
    return dynamic_cast<QelRenderPipelineAsset*>(host::Rendering::GetPipelineAsset());
}

void DIZEredor::ClearColor() {
    host::CommandBuffer* commands = host::CommandBufferPool::Get("ClearColor");
    commands->SetRenderTarget(host::RenderTargetId::CameraTarget(), host::RenderTargetId::CameraTarget());
    commands->ClearRenderTarget(true, true, Color::Black());
    host::Graphics::ExecuteCommandBuffer(*commands);
    host::CommandBufferPool::Release(commands);
}

void DIZEredor::Awake() {
    // Only the first asset seen is kept; a later Awake does not replace it.
    if (!state.defaultRenderPipleineAsset) state.defaultRenderPipleineAsset = GetPipelineAsset();
}

bool DIZEredor::IsEngineRunning() {
    return state.isEngineRunning;
}

void DIZEredor::ExecuteUpdate() {
    if (!state.impl) return;
    // The message says that isAutoUpdate must be off for this call. It is only logged, and the
    // step still follows.
    if (isAutoUpdate) Log::Error("[DIZEredor] ExecuteUpdateEngine, 必须关掉isAutoUpdate才能调用该方法!");
    InternalUpdate();
}

void DIZEredor::Update() {
    if (isAutoUpdate) InternalUpdate();
}

void DIZEredor::InternalUpdate() {
    if (!state.isEngineRunning) return;
    // Goes first, so that what the scheduler runs sees the time of this frame.
    SRPTime::Update();
    SRPScheduler::Instance().Update();
    RenderTextures::Update();
}

void DIZEredor::AddAsset(Ref<host::Object> asset, bool unloadWhenSceneChange) {
    AssetSet& assets =
        unloadWhenSceneChange ? state.AssetsNeedUnloadWhenSceneChange : state.AssetsNeedUnloadWhenGameRestart;
    // Null and duplicates are dropped. Only the chosen list is searched, so an asset can stand in
    // both, which is why RemoveAsset erases from both.
    if (asset && std::find(assets.begin(), assets.end(), asset) == assets.end()) assets.push_back(std::move(asset));
}

void DIZEredor::RemoveAsset(const Ref<host::Object>& asset) {
    std::erase(state.AssetsNeedUnloadWhenGameRestart, asset);
    std::erase(state.AssetsNeedUnloadWhenSceneChange, asset);
}

void DIZEredor::OnPrepareChangeScene() {
    Unload(state.AssetsNeedUnloadWhenSceneChange);
}

void DIZEredor::UnloadAllAssets() {
    Unload(state.AssetsNeedUnloadWhenGameRestart);
    Unload(state.AssetsNeedUnloadWhenSceneChange);
}

RoutineId DIZEredor::ExecuteStartCoroutine(Routine routine) {
    return state.impl ? state.impl->StartRoutine(std::move(routine)) : RoutineId::None;
}

void DIZEredor::ExecuteStopCoroutine(RoutineId handle) {
    if (state.impl) state.impl->StopRoutine(handle);
}

void DIZEredor::ExecuteStopAllCoroutines() {
    if (state.impl) state.impl->StopAllRoutines();
}

}  // namespace skiff
