#pragma once

#include "object/com.h"

namespace skiff {

/// Calls, in each phase of the frame, the components that asked for it: as a rule from their enable hook until their
/// disable hook. One that joins during a pass is first called by the next; one that leaves is not called any more.
///
/// The update and late phases pass over members that are not enabled or whose node is not active; a kind that asks more
/// of itself before it runs asks it in its own call. An exception ends that pass only.
class RGUIRunners {
public:
    static constexpr int kLatePriorityCount = 3;

    /// Registrations count only between these two.
    static void Initialize();
    static void OnGameStop();

    static void AddUpdate(RGUICom* com);
    static void RemoveUpdate(RGUICom* com);
    /// Lower priorities run first. A component has one priority: the last one given, clamped.
    static void AddLateUpdate(RGUICom* com, int priority = 0);
    static void RemoveLateUpdate(RGUICom* com);
    static void AddPreRenderCanvasesUpdate(RGUICom* com);
    static void RemovePreRenderCanvasesUpdate(RGUICom* com);
    static void AddPostRenderCanvasesUpdate(RGUICom* com);
    static void RemovePostRenderCanvasesUpdate(RGUICom* com);
    static void AddCameraRenderBeginUpdate(RGUICom* com);
    static void RemoveCameraRenderBeginUpdate(RGUICom* com);
    static void AddCameraRenderEndUpdate(RGUICom* com);
    static void RemoveCameraRenderEndUpdate(RGUICom* com);
    /// Done for every component at its release, so that the next user inherits nothing.
    static void RemoveFromAll(RGUICom* com);

    static void Update();
    /// Nothing can register for the fixed step, so this calls nobody.
    static void FixedUpdate() {}
    static void LateUpdate();
    static void OnPreWillRenderCanvases();
    static void OnPostWillRenderCanvases();
    static void OnCameraRenderBegin(BasePipelineContext& pipelineContext);
    static void OnCameraRenderEnd(host::Camera* camera);
};

}  // namespace skiff
