#include "host/lua/binding.h"
#include "scene/draw/plants_instance.h"

namespace skiff {

void BindSceneDraw(lua::State& state) {
    // The misspelling is the name that scripts call.
    lua::Library(state, "LuaCall").Function("SetPlatnsInstanceCullMinLod", [](int minLod) {
        RScenePlantsInstanceCull::minLod = minLod;
    });
}

}  // namespace skiff
