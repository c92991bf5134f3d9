/*
 * Registers the visual effects, the float tween, the frame-rate sampler and the transform tweens
 * with a Lua state. BindEffects does the work in one pass, and BindTintedCopies supplies the part
 * that shadow and outline have in common. Most classes take their Lua name from ComKinds, while
 * the host's transform is named by a literal.
 */
#include "host/lua/binding.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/effects/ui_gradient.h"

namespace skiff {
namespace {

// Shadow and outline get the same two properties from here, so a change reaches both.
template <class Effect>
void BindTintedCopies(lua::State& state) {
    // A colour from a script passes through ConvertColor on its way in, but the getter returns the
    // stored colour without converting it back. The distance is passed as it is both ways.
    lua::Class<Effect, RGUICom>(state, ComKinds::LuaClass<Effect>())
        .Property(
            "effectColor", [](Effect& self) { return self.GetEffectColor(); },
            [](Effect& self, Color value) { self.SetEffectColor(RGUICore::ConvertColor(value)); })
        .Property(
            "effectDistance", [](Effect& self) { return self.GetEffectDistance(); },
            [](Effect& self, Vector2 value) { self.SetEffectDistance(value); });
}

}  // namespace

void BindEffects(lua::State& state) {
    BindTintedCopies<RGUIShadow>(state);
    BindTintedCopies<RGUIOutline>(state);
    // Opens the shadow class a second time to add two tweens that the outline does not get.
    lua::Class<RGUIShadow, RGUICom>(state, ComKinds::LuaClass<RGUIShadow>())
        .Method<&RGUITweens::DoEffectDistance>("DoEffectDistance")
        .Defaults(nullptr)
        .Method<&RGUITweens::DoEffectColor>("DoEffectColor")
        .Defaults(nullptr);
    lua::Class<RGUIUIGradient, RGUICom>(state, ComKinds::LuaClass<RGUIUIGradient>())
        .Property<&RGUIUIGradient::GetColor1, &RGUIUIGradient::SetColor1>("Color1")
        .Property<&RGUIUIGradient::GetColor2, &RGUIUIGradient::SetColor2>("Color2");
    // Registers the class with no members of its own beyond those of RGUICom.
    lua::Class<RGUIRotateFloatTween, RGUICom>(state, ComKinds::LuaClass<RGUIRotateFloatTween>());

    using Swing = RGUIFloatTween;
    // Scripts set these, but cannot read them back.
    const auto getNothing = [](Swing&) { return nullptr; };
    // BindSmallBehaviours binds this class and the sampler with the same members, so keep the two
    // places alike.
    lua::Class<Swing, RGUICom>(state, ComKinds::LuaClass<Swing>())
        .Property("distance", getNothing, [](Swing& self, float value) { self.SetDistance(value); })
        .Property("is_hor", getNothing, [](Swing& self, bool value) { self.SetIsHorizontal(value); });

    using Sampler = RGUIFPSSampler;
    lua::Class<Sampler, RGUICom>(state, ComKinds::LuaClass<Sampler>())
        .Property<&Sampler::GetSamplePeriod, &Sampler::SetSamplePeriod>("SamplePeriod")
        .Property<&Sampler::GetThresholdDeltaTime, &Sampler::SetThresholdDeltaTime>("ThresholdDeltaTime")
        .Event<&Sampler::FPSEvent>("FPSEvent");

    // The tweens of a transform's anchored position, for the host's transform.
    lua::Class<host::Transform>(state, "OrvelEngine.Transform")
        .Method<&TransformExtensions::SetRotation>("SetRotation")
        .Method<&TransformExtensions::DOAnchorPos>("DOAnchorPos")
        .Defaults(false)
        .Method<&TransformExtensions::DOAnchorPosX>("DOAnchorPosX")
        .Defaults(false)
        .Method<&TransformExtensions::DOAnchorPosY>("DOAnchorPosY")
        .Defaults(false);
}

}  // namespace skiff
