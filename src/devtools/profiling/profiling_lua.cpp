/*
 * Registers with a Lua state the part of the profiling tools that scripts may use: queries on
 * whether profiling runs, start and stop calls for the frame rate, memory and CPU collections, and
 * the GUI manager and frame rate components. The registrations bind straight to the C++ functions
 * and members, so a script call acts on the same static state and objects as a native one.
 */
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/window/host_fps_sampler.h"
#include "devtools/profiling/window/profile_server.h"
#include "devtools/profiling/window/show_fps.h"
#include "host/lua/binding.h"
#include "host/scene/game_object.h"

namespace skiff {

void BindProfiling(lua::State& state) {
    lua::Library(state, "WebGLProfiles")
        .Function<&WebGLProfiles::IsOpenProfile>("IsOpenProfile")
        .Function<&WebGLProfiles::IsPowerProfiling>("IsPowerProfiling");
    // Both callback types return a value to the hub, a float for the pixel ratio and a double for
    // the Lua memory.
    lua::Delegates(state, "DizEredor.WebGL.WebGLProfiles", {"GetPixelRatioAction", "LuaCollectgarbageAction"});
    lua::Library(state, "WebGLProfileServer")
        .Function<&WebGLProfileServer::StartCollectFps>("StartCollectFps")
        .Function<&WebGLProfileServer::StopCollectFps>("StopCollectFps")
        .Function<&WebGLProfileServer::StartCollectMem>("StartCollectMem")
        .Function<&WebGLProfileServer::StopCollectMem>("StopCollectMem")
        .Function<&WebGLProfileServer::StartCpuProfile>("StartCpuProfile")
        .Function<&WebGLProfileServer::StopCpuProfile>("StopCpuProfile");
    lua::Library(state, "WebGLAnalyzeAdapter").Function<&WebGLAnalyzeAdapter::IsOpening>("IsOpening");
    // Registered before `RuntimeGUIMgr`, which names it as its base class just below.
    lua::Class<Vantrel::Singleton<RuntimeGUIMgr>>(state, "Vantrel.Singleton_RuntimeGUIMgr")
        .StaticProperty<&RuntimeGUIMgr::Instance>("Instance");
    lua::Class<RuntimeGUIMgr, Vantrel::Singleton<RuntimeGUIMgr>>(state, "RuntimeGUIMgr")
        .StaticProperty<&RuntimeGUIMgr::Instance>("Instance")
        .Method<&RuntimeGUIMgr::IsGUIOpening>("IsGUIOpening")
        .Method<&RuntimeGUIMgr::GetGameSpeed>("GetGameSpeed")
        .Method<&RuntimeGUIMgr::OnLoadObject>("OnLoadObject");

    // The host's sampler takes the name by which scripts also ask for the engine's sampler on engine nodes.
    lua::Class<FPSSampler, host::Behaviour>(state, "FPSSampler")
        .Property<&FPSSampler::GetSamplePeriod, &FPSSampler::SetSamplePeriod>("SamplePeriod")
        .Property<&FPSSampler::GetThresholdDeltaTime, &FPSSampler::SetThresholdDeltaTime>("ThresholdDeltaTime")
        .AddRemoveEvent<&FPSSampler::FPSEvent>("FPSEvent");
    // `rootObj` is a plain data member without accessors, so two lambdas stand in for the getter
    // and setter that `FPSSampler` has as methods.
    lua::Class<ShowFPS, host::Behaviour>(state, "ShowFPS")
        .Property(
            "rootObj", [](ShowFPS& self) { return self.rootObj; },
            [](ShowFPS& self, host::GameObject* value) { self.rootObj = value; });
}

}  // namespace skiff
