/*
 * Switches between two scene objects so that the outgoing scene stays on show until the incoming
 * one has reported its base assets. EnterScene builds the next scene in the object that is not
 * shown; its load callback leads to OnBaseAssetsLoaded, which releases the old scene, flips the
 * index and completes. Calls made through Shown follow that index, so they change target only at
 * the flip. The focus is kept here too, so it outlives a switch.
 */
#include "scene/single_scenes.h"

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/scene/scene.h"
#include "render/objects/shims/transform.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

const Vector4 kNoCulling(0, 0, 0, 9999);

}  // namespace

RSingleScenes::RSingleScenes(bool isUIScene) : isUIScene(isUIScene) {
    for (std::unique_ptr<RScene>& scene : scenes) scene = std::make_unique<RScene>(isUIScene);
}

void RSingleScenes::Initialize(RTransform& sceneRoot) {
    root = &sceneRoot;
    isInitialized = true;
}

void RSingleScenes::Release() {
    if (!isInitialized) return;
    isInitialized = false;
    curActiveSceneIndex = 0;
    for (std::unique_ptr<RScene>& scene : scenes) scene->Release();
    focusTransform = nullptr;
    nextUnloadUnusedAssetsTime = 0;
}

void RSingleScenes::Update() {
    if (!isInitialized) return;
    for (std::unique_ptr<RScene>& scene : scenes) scene->Update();
}

void RSingleScenes::EnterScene(std::string_view sceneName, const RSceneDataRef& sceneData, Completion complete) {
    if (!sceneData || !root) {
        Log::Error("[RSingleScenes] EnterScene失败，场景数据不存在: {0}", sceneName);
        return complete(false);
    }
    RScene& shown = Shown();
    // Compared by name alone, before anything is touched: new data under the name already on show
    // does not rebuild the scene.
    if (shown.IsInitialized() && shown.GetSceneName() == sceneName) return complete(true);

    if (!isUIScene) root->SetName(Format("Main({0})", sceneName));
    shown.ReleaseRenderers();
    const int incoming = (curActiveSceneIndex + 1) % 2;
    RScene& next = *scenes[static_cast<size_t>(incoming)];
    next.Initialize(*root, sceneData, sceneName);
    shown.SetFocusTransform(nullptr);
    next.SetFocusTransform(focusTransform);
    const int frame = SRPTime::GetFrameCount();
    // The name is copied because the callback may run after the caller's view has gone. The index
    // is captured because curActiveSceneIndex still means the outgoing scene until the callback
    // flips it.
    next.StartLoadBaseAssets([this, incoming, frame, name = std::string(sceneName), complete = std::move(complete)](
                                 bool isSucc) { OnBaseAssetsLoaded(isSucc, incoming, frame, name, complete); });
}

void RSingleScenes::OnBaseAssetsLoaded(bool isSucc, int incoming, int frame, const std::string& sceneName,
                                       const Completion& complete) {
    // A release releases the incoming scene too, which then drops its completion: none comes after it.
    scenes[static_cast<size_t>(curActiveSceneIndex)]->Release();
    curActiveSceneIndex = incoming;
    // SetFocusTransform reaches just the shown scene, so a focus changed during loading went to
    // the outgoing one; the new scene catches up here.
    Shown().SetFocusTransform(focusTransform);
    if (!isSucc) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[RSingleScenes] EnterScene，基础资源加载失败，将导致渲染问题: {0}", sceneName));
    }
    if (frame != SRPTime::GetFrameCount()) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RSingleScenes] EnterScene，BigBug!!! 未能在一帧内完成切场景可能导致问题，请检查: {0}", sceneName));
    }
    complete(true);
    const float now = SRPTime::GetFrameTime();
    // Spaces the sweeps out: at time 125.7 with an interval of 60, the threshold becomes 125 + 60
    // = 185, and switches up to then skip it.
    if (now > static_cast<float>(nextUnloadUnusedAssetsTime)) {
        host::Scene::UnloadUnusedAssets();
        nextUnloadUnusedAssetsTime = static_cast<int>(now) + RSceneEngine::GetUnloadUnusedAssetsTime();
    }
}

void RSingleScenes::SetFocusTransform(RTransform* focus) {
    focusTransform = focus;
    Shown().SetFocusTransform(focus);
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(Format("[RSceneEngine] SetFocusTransform:{0}, {1}, {2}", Shown().GetSceneName(),
                                      focus ? focus->GetName() : "null", focus ? focus->GetPosition() : Vector3()));
    }
}

Vector4 RSingleScenes::GetShaderCullingParam() {
    if (!isInitialized || !SystemInfos::s_isAssetBundle) return kNoCulling;
    return Shown().GetShaderCullingParam();
}

}  // namespace skiff
