/*
 * Exposes the cut-scene controller to Lua as a class derived from RGUICom, under the name ComKinds
 * gives it. The two callback setters go through lambdas that receive the script's function as a
 * std::function and move it into the controller.
 */
#include "host/lua/binding.h"
#include "host/timeline/director.h"
#include "object/com_kinds.h"
#include "world/animation/timeline/cg_controller.h"

namespace skiff {

void BindTimelines(lua::State& state) {
    using C = RGUICGController;
    lua::Class<C, RGUICom>(state, ComKinds::LuaClass<C>())
        .Method<&C::AddActor>("AddActor")
        .Method<&C::SetTrackMute>("SetTrackMute")
        .Method("SetPlayEndCallback",
                [](C& self, std::function<void()> callback) { self.SetPlayEndCallback(std::move(callback)); })
        .Method<&C::Play>("Play")
        .Method<&C::Stop>("Stop")
        .Method<&C::Skip>("Skip")
        .Method("SetOperaBtnCallback",
                [](C& self, int index, std::function<void(int)> callback) {
                    // The script's function is later called with this same index.
                    self.SetOperaBtnCallback(index, std::move(callback));
                })
        .Method<&C::SetOperaBtnActive>("SetOperaBtnActive")
        .Method<&C::GetPlayableDirector>("GetPlayableDirector");
}

}  // namespace skiff
