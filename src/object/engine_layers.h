#pragma once

#include <array>
#include <cstdint>

#include "host/scene/layers.h"

namespace skiff {

/// The layers that the engine puts scene objects on. Each is -1 while the host lacks its name.
class RGameLayers {
public:
    static int GetDefault() { return 0; }
    static int GetWalkable() { return Get(Kind::Walkable); }
    static int GetClickable() { return Get(Kind::Clickable); }
    static int GetWater() { return Get(Kind::Water); }
    static int GetInvisible() { return Get(Kind::Invisible); }
    static int GetUIEffect1() { return Get(Kind::UIEffect1); }
    static int GetUIScene() { return Get(Kind::UIScene); }
    static int GetUI() { return Get(Kind::UI); }
    static int GetUI3D() { return Get(Kind::UI3D); }

private:
    /// In the order of the names that `LookUpAll` finds.
    enum class Kind { Walkable, Clickable, Water, Invisible, UIEffect1, UIScene, UI, UI3D, Count };

    /// Inline, as a scene's switch asks for three of them for each renderer.
    static int Get(Kind kind) {
        if (kept.namesVersion != host::Layers::GetNamesVersion()) LookUpAll();
        return kept.numbers[static_cast<size_t>(kind)];
    }
    [[gnu::cold]] static void LookUpAll();

    /// The game may name its layers after the first lookup, so the numbers, or the lack of them, hold only while the
    /// host's names stand; the host's version is never 0.
    struct Kept {
        std::array<int, static_cast<size_t>(Kind::Count)> numbers{};
        uint32_t namesVersion = 0;
    };
    static Kept kept;
};

inline RGameLayers::Kept RGameLayers::kept;

}  // namespace skiff
