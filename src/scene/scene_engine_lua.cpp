/*
 * Registers two script tables: one that queues scene loads, and one for the engine's queries and
 * switches. A load request first has its completion checked, then goes into the load queue, which
 * reports success or failure through that completion when the load ends. The engine table mostly
 * binds static methods directly; lambdas stand in where a script may leave an argument out.
 */
#include "host/lua/binding.h"
#include "host/render/light.h"
#include "host/render/reflection_probe.h"
#include "host/scene/transform.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"

namespace skiff {
namespace {

/// A load's callback must be a function: a script that passes anything else has made a mistake worth hearing of.
RSceneLoads::Completion ToCompletion(const lua::Function& done) {
    // Runs while the arguments are being built, so a bad call raises its error before anything is
    // queued.
    if (!done) throw lua::Error("the completion of a scene load must be a function");
    // The wrapper keeps its own copy of the function, because the load can end long after the
    // script's call has returned.
    return [done](bool isSucc) { lua::Callback<void, bool>{done}(isSucc); };
}

void LoadScene(std::string_view sceneName, const lua::Function& done) {
    RSceneLoads::LoadScene(sceneName, ToCompletion(done));
}

void LoadUIScene(std::string_view sceneName, const lua::Function& done) {
    RSceneLoads::LoadUIScene(sceneName, ToCompletion(done));
}

}  // namespace

void BindScenes(lua::State& state) {
    lua::Library(state, "RSceneLoads").Function<&LoadScene>("LoadScene").Function<&LoadUIScene>("LoadUIScene");

    lua::Library(state, "RSceneEngine")
        .Function<&RSceneEngine::SetFocusTransform>("SetFocusTransform")
        .Function<&RSceneEngine::SetUISceneFocusTransform>("SetUISceneFocusTransform")
        .Function("GetLinkTransform",
                  [](std::string_view name, std::optional<bool> isUIScene) {
                      // Leaving the flag out means false, which asks the main scene rather than
                      // the one behind the UI.
                      return RSceneEngine::GetLinkTransform(name, isUIScene.value_or(false));
                  })
        .Function<&RSceneEngine::GetUISceneLinkTransform>("GetUISceneLinkTransform")
        .Function<&RSceneEngine::SetLinkTransformActive>("SetLinkTransformActive")
        .Function<&RSceneEngine::SetCullingDistanceFactor>("SetCullingDistanceFactor")
        .Function("SetCullEnable",
                  [](bool enable, std::optional<bool> immediately) {
                      // Likewise optional: without the second argument the switch is not asked to
                      // take effect immediately.
                      RSceneEngine::SetCullEnable(enable, immediately.value_or(false));
                  })
        .Function<&RSceneEngine::GetReflectionProbe>("GetReflectionProbe")
        .Function<&RSceneEngine::GetMinimapCamera>("GetMinimapCamera")
        .Function<&RSceneEngine::TransformWorldToMinimapUV>("TransformWorldToMinimapUV")
        .Function<&RSceneEngine::TransformMinimapUVToWorld>("TransformMinimapUVToWorld")
        .Function<&RSceneEngine::SetUnloadUnusedAssetsTime>("SetUnloadUnusedAssetsTime")
        .Function<&RSceneEngine::SwitchSceneEnvironment>("SwitchSceneEnvironment")
        .Function<&RSceneEngine::ReleaseUIScene>("ReleaseUIScene")
        .Function("LoadUIScene", [](std::string_view sceneName, const std::optional<lua::Function>& done) {
            // It never answers, so a script that leaves the completion out has made no mistake.
            RSceneEngine::LoadUIScene(sceneName, done ? ToCompletion(*done) : RSceneLoads::Completion());
        });
    lua::Delegates(state, "DizEredor.WebGL.RSceneEngine", {"GetSceneNameDelegate"});
}

}  // namespace skiff
