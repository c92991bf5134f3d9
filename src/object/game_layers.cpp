#include "object/game_layers.h"

#include "host/base/enum_names.h"
#include "host/scene/layers.h"

namespace skiff {
namespace {

SKIFF_ENUM(Layer, int, Walkable, Clickable, Water, Invisible, UIEffect1, UIScene, UI, UI3D, Count);

int LookUp(Layer layer) {
    // The game may name its layers after the first lookup, so a number, or the lack of one, holds only until then.
    struct Kept {
        int number = -1;
        uint32_t namesVersion = 0;
    };
    static std::array<Kept, ToUnderlying(Layer::Count)> kept{};
    Kept& entry = kept[ToUnderlying(layer)];
    if (const uint32_t version = host::Layers::GetNamesVersion(); entry.namesVersion != version) {
        entry.number = host::Layers::NameToLayer(EnumName(layer));
        entry.namesVersion = version;
    }
    return entry.number;
}

}  // namespace

int RGameLayers::GetWalkable() {
    return LookUp(Layer::Walkable);
}

int RGameLayers::GetClickable() {
    return LookUp(Layer::Clickable);
}

int RGameLayers::GetWater() {
    return LookUp(Layer::Water);
}

int RGameLayers::GetInvisible() {
    return LookUp(Layer::Invisible);
}

int RGameLayers::GetUIEffect1() {
    return LookUp(Layer::UIEffect1);
}

int RGameLayers::GetUIScene() {
    return LookUp(Layer::UIScene);
}

int RGameLayers::GetUI() {
    return LookUp(Layer::UI);
}

int RGameLayers::GetUI3D() {
    return LookUp(Layer::UI3D);
}

}  // namespace skiff
