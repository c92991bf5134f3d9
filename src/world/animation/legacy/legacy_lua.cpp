/*
 * Gives Lua one Play method for both C++ overloads: without a name, it calls the overload that
 * takes no argument.
 */
#include <optional>

#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "world/animation/legacy/animation.h"

namespace skiff {

void BindLegacyAnimations(lua::State& state) {
    lua::Class<RGUIAnimation, RGUICom>(state, ComKinds::LuaClass<RGUIAnimation>())
        .Method("Play", [](RGUIAnimation& self, std::optional<std::string_view> name) {
            name ? self.Play(*name) : self.Play();
        });
}

}  // namespace skiff
