/*
 * Exposes the batch renderer's switches and a debug print to Lua under three library names. Calls
 * write straight to static state, so a value holds until a script or a start sets it again.
 */
#include "host/base/log.h"
#include "host/lua/binding.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_settings.h"
#include "render/batch/texture_groups.h"

namespace skiff {
namespace {

void SetRendererVisibleInPowerTesting(int type, bool isVisible) {
    constexpr int kEverything = 0, kScene = 1;
    Log::Error("[LuaCall] SetRendererVisibleInPowerTesting: {0}, {1}", type, isVisible);
    // Other types are only logged. Type 1 with `isVisible` false turns the scene's rendering off.
    if (type == kEverything || type == kScene) RBatchEngine::SetSceneForceRenderingOff(!isVisible);
}

}  // namespace

void BindBatch(lua::State& state) {
    lua::Library(state, "RBatchPipelineSettings").Function<&RBatchPipelineSettings::SetQualityLevel>("SetQualityLevel");
    lua::Library(state, "RBatchTextureGroups").Function<&RBatchTextureGroups::DebugInfo>("DebugInfo");
    // The two mesh detail functions write different switches: one forces it off in `RBatchCore`,
    // the other allows it in `RBatchEngine`.
    lua::Library(state, "LuaCall")
        .Function<&SetRendererVisibleInPowerTesting>("SetRendererVisibleInPowerTesting")
        .Function("SetIsForceOffMeshLod", [](bool isOff) { RBatchCore::isForceOffMeshLod = isOff; })
        .Function<&RBatchEngine::SetIsEnableRBatchMeshLod>("SetIsEnableRBatchMeshLod")
        .Function<&RBatchEngine::ForceOffRBatchEngine>("ForceOffRBatchEngine")
        .Function<&RBatchEngine::IsUseRBatchDraw>("GetIsUseRBatchDraw");
}

}  // namespace skiff
