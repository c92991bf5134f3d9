#pragma once

namespace skiff {

/// Fills `WebGLBridge` with the application's answers, and joins its events to their sources.
class WebGLBridgeBuilder {
public:
    /// After the settings and device detection.
    static void Initialize();
    static void OnGameStop();
};

}  // namespace skiff
