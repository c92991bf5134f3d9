#pragma once

#include <string_view>

#include "core/singleton.h"

namespace skiff {
namespace lua {
class Value;
}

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

/// `RuntimeGUIMgr`: the hooks of a runtime debugging overlay that this build does not have: it is never open, sets
/// no game speed (-1) and takes no notice of loaded objects.
class RuntimeGUIMgr : public Vantrel::Singleton<RuntimeGUIMgr> {
public:
    bool IsGUIOpening() const { return false; }
    float GetGameSpeed() const { return -1; }
    void OnLoadObject(std::string_view /*bundleName*/, std::string_view /*assetName*/, const lua::Value& /*asset*/) {}
};

}  // namespace skiff
