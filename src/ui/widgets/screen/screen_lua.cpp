/*
 * Exposes the safe area adapter to Lua, where a script calls the static Bind to attach it.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/screen/adapters.h"

namespace skiff {

void BindScreenAdapters(lua::State& state) {
    lua::Class<RGUISafeAreaAdpater, RGUICom>(state, ComKinds::LuaClass<RGUISafeAreaAdpater>())
        .Function<&RGUISafeAreaAdpater::Bind>("Bind");
}

}  // namespace skiff
