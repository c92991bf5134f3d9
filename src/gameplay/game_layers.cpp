/*
 * One enum supplies both the names and the numbers of the layers. NameHostLayers writes its
 * entries to the host, and each getter then asks the host for a number by the enumerator's name.
 * It has to run before the first getter, since an answer is kept for the rest of the run, even a
 * -1.
 */
#include "gameplay/game_layers.h"

#include "host/base/enum_names.h"
#include "host/scene/layers.h"

namespace skiff {
namespace {

// Values count on from the last one given: Clickable is 9, MainRole 10, and so on to AreaType at
// 21. A name inserted midway would shift all those after it.
SKIFF_ENUM(Layer, int, Water = 4, Walkable = 8, Clickable, MainRole, Role, WaterSurface, UI3D, UI3DEffect, UIEffect1,
           UI3DTerrain, UIScene, CastShadow, Invisible, Road, AreaType);

template <Layer Named>
int Cached() {
    // Each Layer value instantiates its own copy of this static, so the getters never share a
    // number.
    static const int number = host::Layers::NameToLayer(EnumName(Named));
    return number;
}

}  // namespace

void GameLayers::NameHostLayers() {
    for (const auto& [name, number] : GetEnumInfo<Layer>().GetEntries())
        host::Layers::SetName(static_cast<int>(number), name);
}

int GameLayers::GetWalkable() {
    return Cached<Layer::Walkable>();
}

int GameLayers::GetClickable() {
    return Cached<Layer::Clickable>();
}

int GameLayers::GetMainRole() {
    return Cached<Layer::MainRole>();
}

int GameLayers::GetRole() {
    return Cached<Layer::Role>();
}

int GameLayers::GetWater() {
    return Cached<Layer::Water>();
}

int GameLayers::GetWaterSurface() {
    return Cached<Layer::WaterSurface>();
}

int GameLayers::GetUI3D() {
    return Cached<Layer::UI3D>();
}

int GameLayers::GetUI3DEffect() {
    return Cached<Layer::UI3DEffect>();
}

int GameLayers::GetUIEffect1() {
    return Cached<Layer::UIEffect1>();
}

int GameLayers::GetUI3DTerrain() {
    return Cached<Layer::UI3DTerrain>();
}

int GameLayers::GetUIScene() {
    return Cached<Layer::UIScene>();
}

int GameLayers::GetCastShadow() {
    return Cached<Layer::CastShadow>();
}

int GameLayers::GetInvisible() {
    return Cached<Layer::Invisible>();
}

int GameLayers::GetRoad() {
    return Cached<Layer::Road>();
}

int GameLayers::GetAreaType() {
    return Cached<Layer::AreaType>();
}

}  // namespace skiff
