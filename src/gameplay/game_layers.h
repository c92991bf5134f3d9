#pragma once

namespace skiff {

/// The numbers of the game's named object layers. Each is asked of the host once, and is -1 if the host lacks the name.
class GameLayers {
public:
    /// Gives the host's layers the game's names. Content stores the numbers, so they must never change.
    static void NameHostLayers();

    static int GetDefault() { return 0; }
    static int GetWalkable();
    static int GetClickable();
    static int GetMainRole();
    static int GetRole();
    static int GetWaterSurface();
    /// The host's own water layer, which the movers' water test asks.
    static int GetWater();
    static int GetUI3D();
    static int GetUI3DEffect();
    static int GetUIEffect1();
    static int GetUI3DTerrain();
    static int GetUIScene();
    static int GetCastShadow();
    static int GetInvisible();
    static int GetRoad();
    static int GetAreaType();
};

}  // namespace skiff
