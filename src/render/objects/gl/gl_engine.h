#pragma once

namespace skiff {

/// `RGLEngine`, the engine's own way to draw on web hosts: draws become flat lists of GL commands, which the page
/// carries out. No page runs this client, so nothing in the game turns the switches on.
class RGLEngine {
public:
    /// GL textures, and partial uploads that go past the host.
    static inline bool isUseRGLEngine = false;
    /// Drawing goes through `RGLCommandBuffer`.
    static inline bool isUseRGLDraw = false;

    /// `isDrawWanted` is the platform setting, which does not reach the switches.
    static void Initialize(bool isDrawWanted);

    static bool IsUseGL() { return isUseRGLEngine; }
    static bool IsUseGLDraw() { return isUseRGLDraw; }
};

}  // namespace skiff
