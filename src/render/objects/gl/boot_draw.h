#pragma once

namespace skiff {

class RGUINode;

/// Draws the loading view, with shaders that ship with the client, while the batch renderer waits for its own. It stops
/// for good when that view goes away, and never starts where host renderers can draw the view.
class REngineBootDraw {
public:
    static void Initialize();
    static void OnGameStop();

    /// Booting ends when this node is deactivated or released.
    static void SetBootViewRootNode(RGUINode* rootNode);
    /// The pipeline asks at the start of every frame, and while it holds calls `Render` and draws nothing else.
    static bool IsBooting();
    /// Clears the screen and draws the renderers under "UIRenderRoot", in the tree's order, through the UI camera.
    static void Render();
};

}  // namespace skiff
