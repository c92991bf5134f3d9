/*
 * Registers the minimap camera with Lua as a host behaviour, so that scripts can reach its
 * instance, read or set the map texture and convert between world and UV positions.
 */
#include "gameplay/world/minimap_camera.h"
#include "host/lua/binding.h"

namespace skiff {

void BindGameplayWorld(lua::State& state) {
    using Vantrel::MinimapCamera;
    lua::Class<MinimapCamera, host::Behaviour>(state, "MinimapCamera")
        .Qualified("Vantrel.MinimapCamera")
        .StaticProperty<&MinimapCamera::GetInstance>("Instance")
        .Property<&MinimapCamera::GetMapTexture, &MinimapCamera::SetMapTexture>("MapTexture")
        .Method<&MinimapCamera::TransformWorldToUV>("TransformWorldToUV")
        .Method<&MinimapCamera::TransformUVToWorld>("TransformUVToWorld");
}

}  // namespace skiff
