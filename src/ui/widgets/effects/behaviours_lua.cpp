/*
 * Gives Lua scripts the settings of the float tween and the frame-rate sampler, and the sampler's
 * event.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"

namespace skiff {

void BindSmallBehaviours(lua::State& state) {
    using Swing = RGUIFloatTween;
    // Scripts set these, but cannot read them back.
    const auto getNothing = [](Swing&) { return nullptr; };
    // Both setters write the settings that OnUpdate reads, so a change shows at the next update
    // without restarting the shared swing.
    lua::Class<Swing, RGUICom>(state, ComKinds::LuaClass<Swing>())
        .Property("distance", getNothing, [](Swing& self, float value) { self.SetDistance(value); })
        .Property("is_hor", getNothing, [](Swing& self, bool value) { self.SetIsHorizontal(value); });

    using Sampler = RGUIFPSSampler;
    // A new threshold counts from the next late update, while a new period waits for the next
    // sample.
    lua::Class<Sampler, RGUICom>(state, ComKinds::LuaClass<Sampler>())
        .Property<&Sampler::GetSamplePeriod, &Sampler::SetSamplePeriod>("SamplePeriod")
        .Property<&Sampler::GetThresholdDeltaTime, &Sampler::SetThresholdDeltaTime>("ThresholdDeltaTime")
        .Event<&Sampler::FPSEvent>("FPSEvent");
}

}  // namespace skiff
