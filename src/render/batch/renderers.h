#pragma once

namespace skiff {

class RGUIRenderer;

/// Admits renderers to batch drawing. One that has woken waits until its material can be batched, and from then on
/// joins and leaves the culling as it is enabled and disabled.
class RBatchRenderers {
public:
    /// Takes up the renderers that woke before it.
    static void Initialize();
    static void OnGameStop();
    static void OnMonitorRenderBegin();

    static void OnAwakeInNodeTree(RGUIRenderer& renderer);
    static void OnEnableInNodeTree(RGUIRenderer& renderer);
    static void OnDisableInNodeTree(RGUIRenderer& renderer);
    static void OnDestroyInNodeTree(RGUIRenderer& renderer);
};

}  // namespace skiff
