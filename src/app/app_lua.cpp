/*
 * Publishes the root object and the engine-event hub to the Lua scripts. `BindApp` is the entry:
 * it fills the `GameRoot` class and then the `WebGLGameEngineEvent` library. Members whose
 * signature suits the binding are bound directly, and small lambdas adapt or drop arguments for
 * the others. Asset version and query content come from the live root's loader, the version
 * numbers from constants and statics, and the role and login fields from the shared
 * `gameEngineState`.
 */
#include "app/game_engine_event.h"
#include "app/game_root.h"
#include "app/lua/game_script.h"
#include "devtools/profiling/window/host_fps_sampler.h"
#include "host/gfx/material.h"
#include "host/lua/binding.h"
#include "render/objects/materials/shader_warmup.h"

namespace skiff {
namespace {

// What this build tells the scripts about itself.
constexpr int kPackageVersion = 20260331;
constexpr int kDebugClientVersion = 10000;
constexpr int kLuaVersion = 1;
// This number and the ones above are returned to scripts unchanged. `GetBuildScriptVersion`
// differs: it returns `Root::scriptVersion`, which `GameRoot::InitScriptVersion` may replace from
// the version resource.
constexpr int kScriptVersion = 3;

// Serves the static script functions, which receive no root. A call made after `OnDestroy` has
// cleared the instance ends as a Lua error instead of a null dereference. The loader itself is
// created in `GameRoot::Start`, so this is for use after that.
WebGLLoader& GetLoader() {
    if (!GameRoot::Instance()) throw lua::Error("the game's root object has been destroyed");
    return *GameRoot::Instance()->GetLoader();
}

// Returning 0 tells Lua that nothing was pushed, so a script that assigns the result gets nil.
int DoNothing(lua_State*) {
    return 0;
}

// The quoted names are what scripts look up. A C++ method can be renamed freely, but changing a
// string such as "GetLuaVersoin" or "DestoryLoaderView" breaks the scripts that call it. Lambdas
// that take a `lua::Value` accept an argument that scripts pass and this build ignores.
void BindGameRoot(lua::State& state) {
    using Root = GameRoot;
    lua::Class<Root, host::Behaviour> root(state, "GameRoot");
    root.StaticProperty<&Root::Instance>("Instance")
        .Function("IsUseAndroid64", [] { return true; })
        .Function("GetPackageVersion", [] { return kPackageVersion; })
        .Function("DebugClientVersion", [] { return kDebugClientVersion; })
        .Function("GetLuaVersoin", [] { return kLuaVersion; })
        .Function("GetScriptVersion", [] { return kScriptVersion; })
        .Function("GetBuildScriptVersion", [] { return Root::scriptVersion; })
        .Function("GetBuildVersoin", [] { return WebGLLoader::buildVersion; })
        .Function("GetAssetVersion", [] { return GetLoader().GetAssetVersion(); })
        .Function("GetQueryContent", [] { return GetLoader().GetQueryContent(); })
        .Function<&Root::GetUpdateUrl>("GetUpdateUrl")
        .Function<&Root::SetIsCollectGraphicMem>("SetIsCollectGraphicMem")
        .Method<&Root::Restart>("Restart")
        .Method<&Root::DestoryLoaderView>("DestoryLoaderView")
        .Method("WarmShader",
                [](Root& self, host::Object* collection, host::Material* material) {
                    // An object of another type arrives at `WarmShader` as null, not as a wrongly
                    // typed pointer.
                    self.WarmShader(dynamic_cast<ShaderWarmupSetting*>(collection), material);
                })
        .Method("PreDownloadLuaBundles", [](Root& self, lua::Value, lua::Value) { self.PreDownloadLuaBundles(); })
        .Method("PreDownloadGameLuaBundles",
                [](Root& self, lua::Value, lua::Value) { self.PreDownloadGameLuaBundles(); })
        .Method<&Root::DownloadLuaBundles>("DownloadLuaBundles")
        .Method<&Root::DownloadGameLuaBundles>("DownloadGameLuaBundles")
        .Method("PreDownloadGameScene", [](Root& self, int sceneId, std::string_view bundleName,
                                           lua::Value) { self.PreDownloadGameScene(sceneId, bundleName); })
        .Method("RegisterGameBaseLzmaLoadSuccCallback",
                [](Root& self, WebGLLoader::Action callback) {
                    self.GetLoader()->RegisterGameBaseLzmaLoadSuccCallback(callback);
                })
        .Method("SetSmallGameLzmaName",
                [](Root& self, std::string_view name) { self.GetLoader()->SetSmallGameLzmaName(name); })
        .Method<&Root::RequieNeedUseFullPath>("RequieNeedUseFullPath")
        .Method<&Root::GetFPSSampler>("GetFPSSampler")
        .Method<&Root::OnWasmSplitFetchJs>("OnWasmSplitFetchJs")
        .Method("IsReleasableCfg", [](Root&, int) { return false; })
        .Method("GetDebugTrackback",
                [](Root& self) { return self.GetScript() ? self.GetScript()->GetDebugTrackback() : ""; })
        .Method("SetLuaDelayGCEnable", [](Root& self, bool value) {
            // Without a script object the setting is dropped; it is not remembered for one made
            // later.
            if (self.GetScript()) self.GetScript()->SetLuaDelayGCEnable(value);
        });

    // Scripts shared with other builds call these, and this one has nothing to do for them.
    for (const char* name :
         {"OnEnterGameScene", "OnStartRequireExtendedList", "OnExtendedListCreateSucc", "AddLuaWarning"}) {
        root.RawFunction(name, DoNothing);
    }
    for (const char* name : {"GameRealExit", "PruneLuaBundles", "SetCrashReportUserID", "Execute",
                             "StartPreloadLoginCg", "StopPreloadLoginCg", "Req360Pay", "OnLogin"}) {
        // The same empty function serves methods as well, since it never looks at its arguments,
        // self included.
        root.RawMethod(name, DoNothing);
    }
}

// A field of the engine's state, named by a pointer to member: not every compiler takes the address of a static's
// member as a template argument.
template <auto Field>
const auto& GetState() {
    // A reference to the live field, so each read gives the present value, including one that a
    // C++ event has just stored.
    return gameEngineState.*Field;
}
// The parameter type follows the field: `decltype` of the member access is a reference, which
// `remove_cvref_t` strips. This stores the value and does nothing more, so setting `roleLevel` as
// a property does not tell the download and loading code of a change, as `OnRoleLevelUp` does.
template <auto Field>
void SetState(const std::remove_cvref_t<decltype(gameEngineState.*Field)>& value) {
    gameEngineState.*Field = value;
}

void BindGameEngineEvent(lua::State& state) {
    using Hub = WebGLGameEngineEvent;
    // The `loginStepAction` property below carries values of this type.
    lua::Enum<Hub::LoginStepAction>(state, "WebGLGameEngineEvent.LoginStepAction");
    // A library and not a class, because the hub's bound functions are all static and no hub
    // object is ever handed to a script.
    lua::Library(state, "WebGLGameEngineEvent")
        .StaticProperty<&GetState<&GameEngineState::roleLevel>, &SetState<&GameEngineState::roleLevel>>("roleLevel")
        .StaticProperty<&GetState<&GameEngineState::roleProf>, &SetState<&GameEngineState::roleProf>>("roleProf")
        .StaticProperty<&GetState<&GameEngineState::roleSex>, &SetState<&GameEngineState::roleSex>>("roleSex")
        .StaticProperty<&GetState<&GameEngineState::isInFullScreenView>,
                        &SetState<&GameEngineState::isInFullScreenView>>("isInFullScreenView")
        .StaticProperty<&GetState<&GameEngineState::loginStepAction>, &SetState<&GameEngineState::loginStepAction>>(
            "loginStepAction")
        .StaticProperty<&GetState<&GameEngineState::debugPassword>, &SetState<&GameEngineState::debugPassword>>(
            "debugPassword")
        .Function<&Hub::OnExcute>("OnExcute")
        .Function<&Hub::OnEnterGameScene>("OnEnterGameScene")
        .Function<&Hub::OnSetNowRole>("OnSetNowRole")
        .Function<&Hub::OnReqRoleLogin>("OnReqRoleLogin")
        .Function<&Hub::OnRoleInfoAck>("OnRoleInfoAck")
        .Function<&Hub::OnRoleLevelUp>("OnRoleLevelUp")
        .Function<&Hub::OnRequireGameLuaBegin>("OnRequireGameLuaBegin")
        .Function<&Hub::OnRequireGameLuaEnd>("OnRequireGameLuaEnd")
        .Function<&Hub::OnOpenLoadingSceneView>("OnOpenLoadingSceneView")
        .Function<&Hub::OnCloseLoadingSceneView>("OnCloseLoadingSceneView")
        .Function<&Hub::SetIsInFullScreenView>("SetIsInFullScreenView")
        .Function<&Hub::OnOtherEvent>("OnOtherEvent")
        .Function<&Hub::LogStep>("LogStep")
        .Function<&Hub::OnClickNoDeleteBtn>("OnClickNoDeleteBtn")
        .Function<&Hub::OnGameStop>("OnGameStop");
}

}  // namespace

// Fills only the state it is given. A restart builds a new `GameScript`, so a new state has to be
// bound again before its scripts use these names.
void BindApp(lua::State& state) {
    BindGameRoot(state);
    BindGameEngineEvent(state);
}

}  // namespace skiff
