/*
 * Two Lua binders expose engine-side statics to scripts: one for layer numbers, one for shader
 * keyword switches. Neither keeps state of its own; each registers its entries on the state it is
 * given. A script sees just the names listed here, so a new getter stays out of its reach until it
 * has a line of its own.
 */
#include "gameplay/game_layers.h"
#include "gameplay/render_settings.h"
#include "host/lua/binding.h"

namespace skiff {

// GetWalkable, GetWater and GetWaterSurface have no property here, so scripts cannot read those
// three through this library.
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

void BindRenderSettings(lua::State& state) {
    using Asset = OptimizeShaderKeywordAsset;
    // EnableKeyword and DisableKeyword are each registered twice, by int mask and by string key.
    // The lambdas' parameter types choose the C++ overload, which a bare member address could not
    // do alone. Defaults(true) belongs to the function just before it: isSingle is true when a
    // script leaves it out.
    lua::Class<Asset, host::Object>(state, "OptimizeShaderKeywordAsset")
        .StaticProperty<&Asset::GetInstance>("Instance")
        .Function("TryGetMask", [](std::string_view key, int& mask) { return Asset::TryGetMask(key, mask); })
        .Function("EnableKeyword", [](host::Material* material, int mask,
                                      bool isSingle) { Asset::EnableKeyword(material, mask, isSingle); })
        .Defaults(true)
        .Function("EnableKeyword", [](host::Material* material, std::string_view key,
                                      bool isSingle) { Asset::EnableKeyword(material, key, isSingle); })
        .Defaults(true)
        .Function("DisableKeyword", [](host::Material* material, int mask) { Asset::DisableKeyword(material, mask); })
        .Function("DisableKeyword",
                  [](host::Material* material, std::string_view key) { Asset::DisableKeyword(material, key); })
        .Function<&Asset::DisablePostEffect>("DisablePostEffect")
        .Function<&Asset::ClearInstance>("ClearInstance");
}

}  // namespace skiff
