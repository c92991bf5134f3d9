/*
 * Registers the pipeline's classes and functions with the Lua state. BindPipeline is the entry: it
 * picks the texture type that scripts will hold, instantiates BindRenderTextures with it, then
 * binds the switches and the scene components. ToScript and FromScript convert textures at that
 * border, so the calls to RenderTextures are written once for both types. The name strings are
 * what scripts use: renaming a C++ member leaves scripts working, while changing a string breaks
 * those that rely on it.
 */
#include "core/system_infos.h"
#include "host/lua/binding.h"
#include "host/render/reflection_probe.h"
#include "host/scene/game_object.h"
#include "object/com_kinds.h"
#include "render/components/volume.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/scene/background_dome.h"
#include "render/pipeline/scene/effect.h"
#include "render/pipeline/scene/markers.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using host::RenderTextureFormat;

/// Scripts deal in the engine's render textures while assets come from bundles, and otherwise in the host's.
template <class ScriptTexture>
ScriptTexture* ToScript(const Ref<RRenderTexture>& rt) {
    // Decided at compile time: the branches return different pointer types, so the one that does
    // not fit must be discarded.
    if constexpr (std::is_same_v<ScriptTexture, RRenderTexture>) {
        return rt.Get();
    } else {
        return rt ? rt->GetHostRenderTexture() : nullptr;
    }
}

// This overload changes nothing, but lets the ReleaseTemporary binding be written once for both
// texture types.
RRenderTexture* FromScript(RRenderTexture* texture) {
    return texture;
}

RRenderTexture* FromScript(host::RenderTexture* texture) {
    // The release works on the engine's texture, so the host's has to be turned into one first.
    return RTextures::GetOrCreateRRenderTexture(texture);
}

template <class ScriptTexture>
void BindRenderTextures(lua::State& state) {
    // Static, so the lambdas below can call it without a capture. The argument types pick the
    // overload of RenderTextures::GetTemporary.
    static constexpr auto take = [](auto... arguments) {
        return ToScript<ScriptTexture>(RenderTextures::GetTemporary(arguments...));
    };
    // Five forms share the name GetTemporary. Where the argument counts match, the last argument
    // tells them apart: depth bits or a format with three, needAlpha or a format with four.
    lua::Library(state, "RenderTextures")
        .Qualified("DizEredor.RenderTextures")
        .Function("GetTemporary", [](const host::RenderTextureDescriptor& descriptor) { return take(descriptor); })
        .Function("GetTemporary", [](int width, int height, int depthBits) { return take(width, height, depthBits); })
        .Function("GetTemporary",
                  [](int percent, int depthBits, RenderTextureFormat format) {
                      // The number becomes the enum unchanged: 50 arrives as the RtDimensionSize
                      // whose value is 50.
                      return take(static_cast<RtDimensionSize>(percent), depthBits, format);
                  })
        .Function("GetTemporary", [](int width, int height, int depthBits,
                                     bool needAlpha) { return take(width, height, depthBits, needAlpha); })
        .Function("GetTemporary", [](int width, int height, int depthBits,
                                     RenderTextureFormat format) { return take(width, height, depthBits, format); })
        .Function("ReleaseTemporary", [](ScriptTexture* rt) { RenderTextures::ReleaseTemporary(FromScript(rt)); });
}

void BindSwitches(lua::State& state) {
    // A script name can differ from the member's: SetIsUseHdr calls
    // Cameras::SetMainCameraIsUseHdr.
    lua::Library(state, "LuaCall")
        .Function<&RenderPipelineUtil::SetIsForceAllToonEdge>("SetIsForceAllToonEdge")
        .Function<&RenderPipelineUtil::SetIsForceAllToonEdgeDisable>("SetIsForceAllToonEdgeDisable")
        .Function<&RenderPipelineUtil::SetIsForceAllToonUIEdgeDisable>("SetIsForceAllToonUIEdgeDisable")
        .Function<&RenderPipelineUtil::SetPlantsInstanceLod>("SetPlantsInstanceLod")
        .Function<&RenderPipelineUtil::SetDefPlantsInstanceLod>("SetDefPlantsInstanceLod")
        .Function<&Cameras::SetMainCameraScale>("SetMainCameraScale")
        .Function<&Cameras::SetMainCameraIsUseHdr>("SetIsUseHdr")
        .Function("SetUseUIBloom", [](bool value) {
            // With no volume found the value is dropped, so a volume that appears later does not
            // get it.
            if (RGUIVolume* uiVolume = RGUIVolume::FindOnUICamera(false)) uiVolume->SetUseVolume(value);
        });
}

void BindSceneComponents(lua::State& state) {
    // The second template argument is the base class, here the host's Behaviour.
    lua::Class<host::ReflectionProbe, host::Behaviour>(state, "OrvelEngine.ReflectionProbe")
        .Field<&host::ReflectionProbe::size>("size")
        .Field<&host::ReflectionProbe::center>("center")
        .Field<&host::ReflectionProbe::importance>("importance")
        .Field<&host::ReflectionProbe::intensity>("intensity")
        .Field<&host::ReflectionProbe::blendDistance>("blendDistance");

    lua::Class<BackgroundDome, host::Behaviour>(state, "BackgroundDome")
        .Method<&BackgroundDome::ChangeSceneAtmosphere>("ChangeSceneAtmosphere")
        .Method<&BackgroundDome::RecoverSceneAtmosphere>("RecoverSceneAtmosphere");

    // The effect's host form answers every question with nothing; the node tree's effect does the work.
    lua::Class<SRPEffect, host::Behaviour>(state, "SRPEffect")
        .Field<&SRPEffect::cullingNear>("cullingNear")
        .Field<&SRPEffect::screenSizeCulling>("screenSizeCulling")
        .Field<&SRPEffect::overdraw>("overdraw")
        .Field<&SRPEffect::actParticleSystemCount>("actParticleSystemCount")
        .StaticField<&SRPEffect::totalParticleSystemCount>("totalParticleSystemCount")
        .StaticField<&SRPEffect::totalActParticleSystemCount>("totalActParticleSystemCount");
    // Registers the type with no members of its own.
    lua::Class<ShadowProjector, host::Behaviour>(state, "ShadowProjector");

    lua::Library(state, "SceneOptimizeMgr")
        .Function<&SceneOptimizeMgr::SetCullDistanceFactor>("SetCullDistanceFactor")
        .Function<&SceneOptimizeMgr::SetCullEnable>("SetCullEnable")
        .Function<&SceneOptimizeMgr::SetCenterPoint>("SetCenterPoint")
        .Function<&SceneOptimizeMgr::UnloadSceneAsync>("UnloadSceneAsync")
        .Function<&SceneOptimizeMgr::DestorySceneData>("DestorySceneData")
        .Function<&SceneOptimizeMgr::StartLoadSceneMesh>("StartLoadSceneMesh");
}

}  // namespace

void BindPipeline(lua::State& state) {
    // It has no members of its own, but must pass wherever a texture is wanted.
    lua::Class<RRenderTexture, RTexture>(state, "DizEredor.WebGL.RRenderTexture");
    // The choice is made once, as the state is bound, so GetIsAssetBundle must already give its
    // final answer by then. Either way scripts see the same RenderTextures functions, with another
    // texture type behind them.
    if (SystemInfos::GetIsAssetBundle()) {
        BindRenderTextures<RRenderTexture>(state);
    } else {
        BindRenderTextures<host::RenderTexture>(state);
    }
    BindSwitches(state);
    BindSceneComponents(state);
}

}  // namespace skiff
