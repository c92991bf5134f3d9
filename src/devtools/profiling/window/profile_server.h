#pragma once

namespace skiff {

/// `WebGLProfileServer`: the switches by which a remote profiling server would start and stop collecting. This build
/// has no such server, so each does nothing.
class WebGLProfileServer {
public:
    static void StartCollectFps() {}
    static void StopCollectFps() {}
    static void StartCollectMem() {}
    static void StopCollectMem() {}
    static void StartCpuProfile() {}
    static void StopCpuProfile() {}
};

/// `WebGLAnalyzeAdapter`: whether an outside analyser is attached, which it never is here.
class WebGLAnalyzeAdapter {
public:
    static bool IsOpening() { return false; }
};

}  // namespace skiff
