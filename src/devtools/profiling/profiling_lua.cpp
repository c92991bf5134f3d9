#include "devtools/profiling/profiles.h"
#include "devtools/profiling/window/profile_server.h"
#include "host/lua/binding.h"

namespace skiff {

void BindProfiling(lua::State& state) {
    lua::Library(state, "WebGLProfiles")
        .Function<&WebGLProfiles::IsOpenProfile>("IsOpenProfile")
        .Function<&WebGLProfiles::IsPowerProfiling>("IsPowerProfiling");
    lua::Delegates(state, "DizEredor.WebGL.WebGLProfiles", {"GetPixelRatioAction", "LuaCollectgarbageAction"});
    lua::Library(state, "WebGLProfileServer")
        .Function<&WebGLProfileServer::StartCollectFps>("StartCollectFps")
        .Function<&WebGLProfileServer::StopCollectFps>("StopCollectFps")
        .Function<&WebGLProfileServer::StartCollectMem>("StartCollectMem")
        .Function<&WebGLProfileServer::StopCollectMem>("StopCollectMem")
        .Function<&WebGLProfileServer::StartCpuProfile>("StartCpuProfile")
        .Function<&WebGLProfileServer::StopCpuProfile>("StopCpuProfile");
    lua::Library(state, "WebGLAnalyzeAdapter").Function<&WebGLAnalyzeAdapter::IsOpening>("IsOpening");
}

}  // namespace skiff
