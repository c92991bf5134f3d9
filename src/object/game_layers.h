#pragma once

namespace skiff {

/// The layers that the engine puts scene objects on. Each is -1 while the host lacks its name.
class RGameLayers {
public:
    static int GetDefault() { return 0; }
    static int GetWalkable();
    static int GetClickable();
    static int GetWater();
    static int GetInvisible();
    static int GetUIEffect1();
    static int GetUIScene();
    static int GetUI();
    static int GetUI3D();
};

}  // namespace skiff
