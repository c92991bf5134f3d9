#include "gameplay/game_layers.h"
#include "host/lua/binding.h"

namespace skiff {

void BindGameLayers(lua::State& state) {
    lua::Library(state, "GameLayers")
        .StaticProperty<&GameLayers::GetDefault>("Default")
        .StaticProperty<&GameLayers::GetClickable>("Clickable")
        .StaticProperty<&GameLayers::GetMainRole>("MainRole")
        .StaticProperty<&GameLayers::GetRole>("Role")
        .StaticProperty<&GameLayers::GetUI3D>("UI3D")
        .StaticProperty<&GameLayers::GetUI3DEffect>("UI3DEffect")
        .StaticProperty<&GameLayers::GetUIEffect1>("UIEffect1")
        .StaticProperty<&GameLayers::GetUI3DTerrain>("UI3DTerrain")
        .StaticProperty<&GameLayers::GetUIScene>("UIScene")
        .StaticProperty<&GameLayers::GetCastShadow>("CastShadow")
        .StaticProperty<&GameLayers::GetInvisible>("Invisible")
        .StaticProperty<&GameLayers::GetRoad>("Road")
        .StaticProperty<&GameLayers::GetAreaType>("AreaType");
}

}  // namespace skiff
