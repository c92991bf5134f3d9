/*
 * Switches the UI engine on and off as a whole and drives its managers through the stages of a
 * frame. Initialize starts the managers and then gives the scene's root object its nodes;
 * OnGameStop shuts the managers down. In between, the frame hooks pass each stage on to the static
 * managers, and they return at once unless the engine is both initialized and open. Destroy
 * requests gather in the node tree during a frame and are flushed at three points: before the
 * update, after it, and after the late update just ahead of canvas rendering.
 */
#include "object/object_engine.h"

#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/sprite_pools.h"
#include "assets/sprites/textures.h"
#include "core/player_prefs_hooks.h"
#include "core/system_infos.h"
#include "devtools/inspector/debug_window.h"
#include "host/base/log.h"
#include "host/input/event_system.h"
#include "host/scene/game_object.h"
#include "object/batcher.h"
#include "object/com_core.h"
#include "object/create/game_object_pool.h"
#include "object/data/datas.h"
#include "object/execute_event.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/pools.h"
#include "object/runners.h"
#include "object/ui_prefab_pools.h"
#include "render/objects/materials/property_blocks.h"
#include "ui/canvas/batching/batch_buffer.h"
#include "ui/canvas/batching/batches.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/override_canvas.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/render_manager.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_update_tracker.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/text_generators.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/raw_image_attach.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actors.h"
#include "world/actors/follow/ui_followers.h"
#include "world/animation/animator/controller_data.h"
#include "world/animation/clips/animation_clip.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"
#include "world/animation/timeline/timeline_tracks.h"
#include "world/effects/effect_registry.h"
#include "world/effects/effect_sections.h"
#include "world/effects/mul_particle_records.h"
#include "world/effects/particles/gpu_particle.h"
#include "world/effects/particles/library_pools.h"
#include "world/physics/raycast_scene.h"

namespace skiff {
namespace {

constexpr std::string_view kDebugPreference = "open_debugrgui";

// Kept apart from isOpen, which records the choice passed to Initialize and still has to be
// readable during OnGameStop after this flag has dropped.
bool isInitialized = false;

bool IsRunning() {
    return isInitialized && RGUIEngine::isOpen;
}

void StartManagers() {
    RGUICore::Initialize();
    // Stopped by RGUIEngine::OnGameStop itself and not by StopManagers, because that call is made
    // even when the engine was not open.
    RGUIDatas::Initialize();
    RGUIEffectSections::Register();
    RGUIFontUpdateTracker::Initialize();
    // Has to run before the first CreateNodes, which returns null and makes nothing until the tree
    // is initialized.
    RGUINodeTree::Initialize();
    RGUIGameObjects::Initialize();
    RGUIPools::Initialize();
    RGUIPrefabPools::Initialize();
    RGUIGameObjectPool::Initialize();
    RGUIRunners::Initialize();
    RGUIOverrideOrderGroupMgr::Instance().Initialize();
    RGUIAnimators::Initialize();
    RGUITimelineTracks::Register();
    RGUITweens::Initialize();
    RGUITextGenerators::Initialize();
    RGUIGraphicMeshPool::Initialize();
    MulParticleMeshDataPool::Initialize();
    RegisterParticleHostComponents();
    RGUIMulParticleRendererDataPool::RegisterSections();
    GPUSkinPool::Initialize();
    RGUITextures::Initialize();
    RGUISpritePools::Instance().Initialize();
    RGUISpriteAtlasPools::Instance().Initialize();
    RGUIActors::Initialize();
    RGUIActorAnimControllerSettings::Initialize();
    RGUIEffects::Initialize();
    RGUICanvasManager::Initialize();
    RGUIBatchManager::Initialize();
    RGUIRenderManager::Initialize();
    RGUIFonts::Initialize();
    RGUIBatchBufferPool::Initialize();
    RGUISpriteAtlass::Initialize();
    RPhysics::Initialize();
}

/// The tree goes first, so that the components' last callbacks still find every manager in place.
void StopManagers() {
    RGUIFontUpdateTracker::OnGameStop();
    RGUINodeTree::OnGameStop();
    RGUIPools::OnGameStop();
    RGUIPrefabPools::OnGameStop();
    RGUIGameObjectPool::OnGameStop();
    RGUIGameObjects::OnGameStop();
    RGUIRunners::OnGameStop();
    RGUIImageAttachs::OnGameStop();
    RGUIRawImageAttachs::OnGameStop();
    RGUIOverrideOrderGroupMgr::Instance().OnGameStop();
    RGUIEmojiTexts::OnGameStop();
    RGUIOverrideCanvasManager::OnGameStop();
    RGUIActorAnimControllerSettings::OnGameStop();
    RGUIAnimators::OnGameStop();
    RGUIAnimationClips::OnGameStop();
    RGUITimelineTracks::OnGameStop();
    RGUITextGenerators::OnGameStop();
    RGUIGraphicMeshPool::OnGameStop();
    // Comes after the tree's stop, which still runs the queued destroy batches and hands each one
    // back through GiveBack.
    RGUINodeTreeBatcher::OnGameStop();
    MulParticleMeshDataPool::OnGameStop();
    GPUSkinPool::OnGameStop();
    RGUITextures::OnGameStop();
    RGUISpritePools::Instance().OnGameStop();
    RGUISpriteAtlasPools::Instance().OnGameStop();
    RGUIMaterialPropertyBlocks::OnGameStop();
    RGUIActors::OnGameStop();
    RGUIEffects::OnGameStop();
    RGUICanvasManager::OnGameStop();
    RGUIRenderManager::OnGameStop();
    RGUIFonts::OnGameStop();
    RGUIBatchBufferPool::OnGameStop();
    RGUISpriteAtlass::OnGameStop();
    RGUIUIFollowDistance::OnGameStop();
    // The raycast scene goes last.
    RPhysics::OnGameStop();
}

}  // namespace

// With isUseRGUI false no manager starts, no nodes are made and no event hook is set, so the frame
// hooks do nothing for the whole run.
void RGUIEngine::Initialize(bool isUseRGUI) {
    isInitialized = true;
    isOpen = isUseRGUI;
    if (!isOpen) return;
    StartManagers();

    // Set only around this one call: objects already in the scene have components without records,
    // and these keep their host settings instead of being given defaults. Left on, it would do the
    // same for nodes created later.
    RGUINodeTree::donotResetOrvelComponent = true;
    RGUINodeTree::CreateNodes(host::GameObject::Find("GameRoot"));
    RGUINodeTree::donotResetOrvelComponent = false;
    RGUIGameObjectPool::OnCreateGameRootNodes();

    // Static, so that the address given to the event system stays valid after this function
    // returns. A later Initialize hands over the same object again.
    static RGUIExcuteEvent executeEvent;
    host::EventSystem::SetExecuteEventHook(&executeEvent);
}

void RGUIEngine::OnGameStop() {
    // Cleared before the teardown, so a frame hook reached from a component's last callback
    // returns early. The node tree has a flag of its own, which stays set until its disable and
    // destroy callbacks are done.
    isInitialized = false;
    RGUIDatas::OnGameStop();
    if (isOpen) StopManagers();
}

void RGUIEngine::SetRguiSetting() {
    if (!isOpen) return;
    if (SystemInfos::s_isInsideNetWork) {
        isDebug = true;
    } else {
        // Only turns debug mode on: any value other than 1 leaves isDebug as it was, so an earlier
        // SetIsOpenDebug(true) still holds.
        if (SRPPlayerPrefs::GetInt(kDebugPreference) == 1) isDebug = true;
        if (isDebug) Log::Error("[RGUIEngine] 注意！当前开启了RGUI Debug模式，将影响性能");
    }
    if (isDebug) RGUIRuntimeDebugWindow::Init();
    RGUIFonts::StartDownload();
}

// Works whether or not the engine is open. Passing false only clears the flag that the debug
// checks read; the window is not touched.
void RGUIEngine::SetIsOpenDebug(bool isOpenDebug) {
    isDebug = isOpenDebug;
    if (isOpenDebug) RGUIRuntimeDebugWindow::Init();
}

void RGUIEngine::FixedUpdate() {
    if (IsRunning()) RGUIRunners::FixedUpdate();
}

void RGUIEngine::OnGameUpdateStart() {
    // Runs only the batches queued on entry. If three are waiting and a callback queues a fourth,
    // that one stays for the flush in OnGameUpdateEnd.
    if (IsRunning()) RGUINodeTree::UpdateDestroyNodes();
}

void RGUIEngine::UpdateLoad() {
    if (!IsRunning()) return;
    RGUIImageAttachs::Update();
    RGUIRawImageAttachs::Update();
}

void RGUIEngine::Update() {
    if (!IsRunning()) return;
    // Ahead of the runners, so an exception there cannot hold back this frame's releases. The work
    // is spread by budget: 100 waiting nodes at 30 a frame take four frames.
    RGUINodeTree::Update();
    // Not caught: a component's exception ends the engine's step for this frame where it ends the pass, and the frame
    // loop logs it. The next frame runs normally.
    RGUIRunners::Update();
    RGUIPrefabPools::Update();
    // Runs after the tree's update, so objects whose nodes were released this frame have already
    // been handed to the pool.
    RGUIGameObjectPool::Update();
    RGUIGameObjects::Update();
    RGUITextGenerators::Update();
    RGUIGraphicMeshPool::Update();
    RGUISpriteAtlasPools::Instance().Update();
    RGUIActors::Update();
    RGUIRenderManager::Update();
    RGUIFonts::Update();
    RPhysics::Update();
}

void RGUIEngine::OnGameUpdateEnd() {
    if (IsRunning()) RGUINodeTree::UpdateDestroyNodes();
}

void RGUIEngine::LateUpdate() {
    if (IsRunning()) RGUIRunners::LateUpdate();
}

void RGUIEngine::OnGameLateUpdateEnd() {
    if (!IsRunning()) return;
    // Flushed before the canvases are handled, so that nodes given up during LateUpdate are
    // destroyed before this frame's canvas work.
    RGUINodeTree::UpdateDestroyNodes();
    RGUICanvasManager::WillRenderCanvases();
    RGUICanvasManager::OnRenderCanvases();
}

void RGUIEngine::OnCameraRenderBegin(BasePipelineContext& pipelineContext) {
    if (!IsRunning()) return;
    RGUIEffects::CameraRenderBegin(pipelineContext);
    RGUIRunners::OnCameraRenderBegin(pipelineContext);
}

void RGUIEngine::OnCameraRenderEnd(host::Camera* camera) {
    if (IsRunning()) RGUIRunners::OnCameraRenderEnd(camera);
}

// A change reported while the engine is not running is dropped, not stored for the next start.
void RGUIEngine::OnSetIsInFullScreenView(bool isInFullScreenView) {
    if (IsRunning()) RGUIOverrideCanvasManager::OnSetIsInFullScreenView(isInFullScreenView);
}

}  // namespace skiff
