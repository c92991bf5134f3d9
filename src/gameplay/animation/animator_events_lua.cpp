#include "gameplay/animation/actor_triggers.h"
#include "host/lua/binding.h"
#include "object/signal.h"

namespace skiff {

/// The framework's animator events hand out the engine's signal handles, so scripts know one handle by both names.
void BindGameplayAnimation(lua::State& state) {
    lua::Class<RGUISignalHandle>(state, "SignalHandle")
        .Qualified("Vantrel.SignalHandle")
        .Method<&RGUISignalHandle::Dispose>("Dispose");
    lua::Class<ActorQingGongObject, host::Object>(state, "ActorQingGongObject")
        .Property<&ActorQingGongObject::GetTime>("Time");
    lua::Enum<QingGongState>(state, "QingGongState");
}

}  // namespace skiff
