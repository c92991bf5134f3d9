/*
 * Registers the sprite, atlas and sprite renderer classes with a Lua state, and gives scripts one
 * property, the renderer's sprite, read through GetSprite and written through SetSprite.
 */
#include "assets/sprites/sprite.h"
#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/sprite_renderer.h"
#include "host/lua/binding.h"
#include "object/com_kinds.h"

namespace skiff {

void BindSprites(lua::State& state) {
    lua::Class<RGUISprite>(state, "DizEredor.WebGL.RGUISprite");
    lua::Class<RGUISpriteAtlas, RObject>(state, "DizEredor.WebGL.RGUISpriteAtlas");
    lua::Class<RGUISpriteRenderer, RGUICom>(state, ComKinds::LuaClass<RGUISpriteRenderer>())
        .Property<&RGUISpriteRenderer::GetSprite, &RGUISpriteRenderer::SetSprite>("sprite");
}

}  // namespace skiff
