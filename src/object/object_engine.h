#pragma once

#include "object/com.h"

namespace skiff {

/// `RGUIEngine`, the front of the object engine, through which the root object starts, steps and stops the node tree
/// and every manager that serves components. The frame steps do nothing unless it is open and running.
class RGUIEngine {
public:
    /// Whether the object engine is used at all. Both switches survive a stop.
    static inline bool isOpen = false;
    /// Extra bookkeeping and checks.
    static inline bool isDebug = false;

    /// Gives the scene object "GameRoot" and all below it their nodes.
    static void Initialize(bool isUseRGUI);
    static void OnGameStop();
    /// Decides on debug mode and lets the fonts download, once the shaders are there.
    static void SetRguiSetting();

    static bool IsOpen() { return isOpen; }
    static bool IsDebug() { return isDebug; }
    /// Turning it on opens the in-game debug window; turning it off leaves the window.
    static void SetIsOpenDebug(bool isOpenDebug);

    // In the order of a frame.
    static void FixedUpdate();
    static void OnGameUpdateStart();
    static void UpdateLoad();
    static void Update();
    static void OnGameUpdateEnd();
    static void LateUpdate();
    /// Runs the UI pass and batches the canvases.
    static void OnGameLateUpdateEnd();
    static void OnCameraRenderBegin(BasePipelineContext& pipelineContext);
    static void OnCameraRenderEnd(host::Camera* camera);

    static void OnSetIsInFullScreenView(bool isInFullScreenView);
};

}  // namespace skiff
