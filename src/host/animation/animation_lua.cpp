/*
 * Registers the animation classes with a Lua state, so that scripts can read clips, drive an
 * Animator and use the separate Animation component. BindHostAnimation is the way in and runs
 * three private helpers, one for each of those groups. A getter or setter that needs no adapting
 * is bound by member pointer; a small lambda stands in where an overload must be picked, an
 * argument may be left out or a clip reference is handed on. Apart from filling in those defaults
 * the calls go straight to the C++ object, whose own rules on ranges and unknown names then apply.
 */
#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/animation/controller.h"
#include "host/lua/binding.h"
#include "host/scene/scene_lua.h"

namespace skiff {
namespace {

using namespace host;

// Length and isLooping are bound with a getter alone, so a script can change a clip's frame rate
// and wrap mode but can only read the other two.
void BindClips(lua::State& state) {
    lua::Enum<WrapMode>(state, "OrvelEngine.WrapMode");
    // Static, so that the lambda below can name it without a capture; the text it views is a
    // literal, which lives as long as the program.
    static constexpr std::string_view kClip = "OrvelEngine.AnimationClip";
    lua::LazyClass<AnimationClip, Object>(state, kClip, [](lua::State& asking) {
        // Built on the state that the lambda is handed, not on the one given to BindClips: the
        // lambda captures nothing, so it does not depend on when it is run.
        lua::Class<AnimationClip, Object>(asking, kClip)
            .Property<&AnimationClip::GetLength>("length")
            .Property<&AnimationClip::GetFrameRate, &AnimationClip::SetFrameRate>("frameRate")
            .Property<&AnimationClip::GetWrapMode, &AnimationClip::SetWrapMode>("wrapMode")
            .Property<&AnimationClip::IsLooping>("isLooping");
    });
    lua::Class<Avatar, Object>(state, "OrvelEngine.Avatar").Property<&Avatar::IsValid>("isValid");
}

// The controller classes come before the Animator that holds one, and the base controller comes
// before the two classes that name it as their base. Keep that order when adding a class.
void BindAnimator(lua::State& state) {
    AllowAddComponent<Animator>();
    lua::Enum<AnimatorUpdateMode>(state, "OrvelEngine.AnimatorUpdateMode");
    lua::Enum<AnimatorCullingMode>(state, "OrvelEngine.AnimatorCullingMode");
    // Scripts also find it in the global module.
    lua::Enum<AnimatorCullingMode>(state, "AnimatorCullingMode");
    lua::Enum<AnimatorControllerParameterType>(state, "OrvelEngine.AnimatorControllerParameterType");
    lua::Class<RuntimeAnimatorController, Object>(state, "OrvelEngine.RuntimeAnimatorController")
        .Property<&RuntimeAnimatorController::GetAnimationClips>("animationClips");
    lua::Class<AnimatorController, RuntimeAnimatorController>(state, "OrvelEngine.AnimatorController");
    // The lambdas for GetClip and SetClip fix the key as a clip name. The count of overrides has
    // no setter, as it follows from the overrides themselves.
    lua::Class<AnimatorOverrideController, RuntimeAnimatorController>(state, "OrvelEngine.AnimatorOverrideController")
        .Property<&AnimatorOverrideController::GetRuntimeAnimatorController,
                  &AnimatorOverrideController::SetRuntimeAnimatorController>("runtimeAnimatorController")
        .Property<&AnimatorOverrideController::GetOverridesCount>("overridesCount")
        .Method("GetClip",
                [](const AnimatorOverrideController& self, std::string_view name) { return self.GetClip(name); })
        .Method("SetClip", [](AnimatorOverrideController& self, std::string_view name, Ref<AnimationClip> clip) {
            // The reference arrives by value and is not used again here, so it is moved on rather
            // than copied.
            self.SetClip(name, std::move(clip));
        });
    // A plain value with no Object base: the Animator fills one in and returns it by value. A
    // script that keeps it holds a snapshot, so it must ask again to see a later time or state.
    lua::Class<AnimatorStateInfo>(state, "OrvelEngine.AnimatorStateInfo")
        .Field<&AnimatorStateInfo::fullPathHash>("fullPathHash")
        .Field<&AnimatorStateInfo::shortNameHash>("shortNameHash")
        .Field<&AnimatorStateInfo::tagHash>("tagHash")
        .Field<&AnimatorStateInfo::normalizedTime>("normalizedTime")
        .Field<&AnimatorStateInfo::length>("length")
        .Field<&AnimatorStateInfo::speed>("speed")
        .Field<&AnimatorStateInfo::speedMultiplier>("speedMultiplier")
        .Field<&AnimatorStateInfo::loop>("loop")
        .Method<&AnimatorStateInfo::IsName>("IsName")
        .Method<&AnimatorStateInfo::IsTag>("IsTag");

    using Name = std::string_view;
    // Parameter and state calls are registered twice under one name, once for a string and once
    // for the int that StringToHash returns, so a script can hash a name once and keep the number.
    // In Play, a layer left out becomes -1, which searches for the first layer that has the state,
    // and a time left out becomes -1, which Animator::Play raises to 0, the start of the clip. The
    // cast on Update picks the overload that takes a float.
    lua::Class<Animator, Behaviour>(state, "OrvelEngine.Animator")
        .Function<&StringToHash>("StringToHash")
        .Property<&Animator::GetRuntimeAnimatorController, &Animator::SetRuntimeAnimatorController>(
            "runtimeAnimatorController")
        .Property<&Animator::GetAvatar, &Animator::SetAvatar>("avatar")
        .Property<&Animator::GetSpeed, &Animator::SetSpeed>("speed")
        .Property<&Animator::GetUpdateMode, &Animator::SetUpdateMode>("updateMode")
        .Property<&Animator::GetCullingMode, &Animator::SetCullingMode>("cullingMode")
        .Property<&Animator::GetKeepAnimatorStateOnDisable, &Animator::SetKeepAnimatorStateOnDisable>(
            "keepAnimatorStateOnDisable")
        .Property<&Animator::IsInitialized>("isInitialized")
        .Property<&Animator::GetLayerCount>("layerCount")
        .Property<&Animator::GetParameterCount>("parameterCount")
        .Method("GetFloat", [](const Animator& self, Name name) { return self.GetFloat(name); })
        .Method("GetFloat", [](const Animator& self, int hash) { return self.GetFloat(hash); })
        .Method("SetFloat", [](Animator& self, Name name, float value) { self.SetFloat(name, value); })
        .Method("SetFloat", [](Animator& self, int hash, float value) { self.SetFloat(hash, value); })
        .Method("GetInteger", [](const Animator& self, Name name) { return self.GetInteger(name); })
        .Method("GetInteger", [](const Animator& self, int hash) { return self.GetInteger(hash); })
        .Method("SetInteger", [](Animator& self, Name name, int value) { self.SetInteger(name, value); })
        .Method("SetInteger", [](Animator& self, int hash, int value) { self.SetInteger(hash, value); })
        .Method("GetBool", [](const Animator& self, Name name) { return self.GetBool(name); })
        .Method("GetBool", [](const Animator& self, int hash) { return self.GetBool(hash); })
        .Method("SetBool", [](Animator& self, Name name, bool value) { self.SetBool(name, value); })
        .Method("SetBool", [](Animator& self, int hash, bool value) { self.SetBool(hash, value); })
        .Method("SetTrigger", [](Animator& self, Name name) { self.SetTrigger(name); })
        .Method("SetTrigger", [](Animator& self, int hash) { self.SetTrigger(hash); })
        .Method("ResetTrigger", [](Animator& self, Name name) { self.ResetTrigger(name); })
        .Method("ResetTrigger", [](Animator& self, int hash) { self.ResetTrigger(hash); })
        .Method<&Animator::GetLayerName>("GetLayerName")
        .Method<&Animator::GetLayerIndex>("GetLayerIndex")
        .Method<&Animator::GetLayerWeight>("GetLayerWeight")
        .Method<&Animator::SetLayerWeight>("SetLayerWeight")
        .Method<&Animator::HasState>("HasState")
        .Method("Play", [](Animator& self, Name state, std::optional<int> layer,
                           std::optional<float> time) { self.Play(state, layer.value_or(-1), time.value_or(-1)); })
        .Method("Play", [](Animator& self, int state, std::optional<int> layer,
                           std::optional<float> time) { self.Play(state, layer.value_or(-1), time.value_or(-1)); })
        .Method("CrossFade",
                [](Animator& self, Name state, float duration, std::optional<int> layer, std::optional<float> offset) {
                    // The duration is a share of the clip being left, not seconds: 0.25 while
                    // leaving a 2 second clip fades for 0.5 seconds. The offset defaults to 0, so
                    // the target starts at its beginning.
                    self.CrossFade(state, duration, layer.value_or(-1), offset.value_or(0));
                })
        .Method("CrossFade",
                [](Animator& self, int state, float duration, std::optional<int> layer, std::optional<float> offset) {
                    // Must keep the same defaults as the string form above, or a script would see
                    // a different fade when it swaps a name for its hash.
                    self.CrossFade(state, duration, layer.value_or(-1), offset.value_or(0));
                })
        .Method("CrossFadeInFixedTime",
                [](Animator& self, Name state, float seconds, std::optional<int> layer, std::optional<float> offset) {
                    // Here both the duration and the offset are seconds. An offset of 0.25 starts
                    // the target a quarter of a second in, where CrossFade would start a 2 second
                    // clip at 0.5.
                    self.CrossFadeInFixedTime(state, seconds, layer.value_or(-1), offset.value_or(0));
                })
        .Method("CrossFadeInFixedTime",
                [](Animator& self, int state, float seconds, std::optional<int> layer, std::optional<float> offset) {
                    // A layer of -1 is the only negative one that is searched for; a script that
                    // passes -2 gets no fade at all.
                    self.CrossFadeInFixedTime(state, seconds, layer.value_or(-1), offset.value_or(0));
                })
        .Method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo")
        .Method<&Animator::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo")
        .Method<&Animator::IsInTransition>("IsInTransition")
        .Method<static_cast<void (Animator::*)(float)>(&Animator::Update)>("Update")
        .Method<&Animator::Rebind>("Rebind");
}

// Binds the Animation component and its per-clip states. AnimationState here is a different type
// from the AnimatorState that a controller's layers hold.
void BindLegacyAnimation(lua::State& state) {
    AllowAddComponent<Animation>();
    static constexpr std::string_view kState = "OrvelEngine.AnimationState";
    // Time and normalizedTime can both be set, while the clip and its length are read only.
    lua::LazyClass<AnimationState, Object>(state, kState, [](lua::State& asking) {
        lua::Class<AnimationState, Object>(asking, kState)
            .Property<&AnimationState::GetClip>("clip")
            .Property<&AnimationState::GetTime, &AnimationState::SetTime>("time")
            .Property<&AnimationState::GetNormalizedTime, &AnimationState::SetNormalizedTime>("normalizedTime")
            .Property<&AnimationState::GetSpeed, &AnimationState::SetSpeed>("speed")
            .Property<&AnimationState::GetLength>("length")
            .Property<&AnimationState::GetWrapMode, &AnimationState::SetWrapMode>("wrapMode")
            .Property<&AnimationState::GetWeight, &AnimationState::SetWeight>("weight")
            .Property<&AnimationState::GetEnabled, &AnimationState::SetEnabled>("enabled");
    });
    static constexpr std::string_view kAnimation = "OrvelEngine.Animation";
    // Lambdas choose between overloads that differ only in whether a clip name is given. The
    // isPlaying property asks about the component as a whole, and the IsPlaying method about one
    // named clip. Play hands its result back to the script, Stop returns nothing.
    lua::LazyClass<Animation, Behaviour>(state, kAnimation, [](lua::State& asking) {
        lua::Class<Animation, Behaviour>(asking, kAnimation)
            .Property(
                "clip", [](const Animation& self) { return self.GetClip(); },
                [](Animation& self, Ref<AnimationClip> clip) { self.SetClip(std::move(clip)); })
            .Property<&Animation::GetPlayAutomatically, &Animation::SetPlayAutomatically>("playAutomatically")
            .Property<&Animation::GetWrapMode, &Animation::SetWrapMode>("wrapMode")
            .Property("isPlaying", [](const Animation& self) { return self.IsPlaying(); })
            .Method("Play", [](Animation& self) { return self.Play(); })
            .Method("Play", [](Animation& self, std::string_view name) { return self.Play(name); })
            .Method("Stop", [](Animation& self) { self.Stop(); })
            .Method("Stop", [](Animation& self, std::string_view name) { self.Stop(name); })
            .Method("IsPlaying", [](const Animation& self, std::string_view name) { return self.IsPlaying(name); })
            .Method("AddClip", [](Animation& self, Ref<AnimationClip> clip,
                                  std::string_view name) { self.AddClip(std::move(clip), name); })
            .Method<&Animation::RemoveClip>("RemoveClip")
            .Method("GetClip", [](const Animation& self, std::string_view name) { return self.GetClip(name); })
            .Method<&Animation::GetClipCount>("GetClipCount")
            .Method<&Animation::GetState>("GetState")
            .Method<&Animation::Sample>("Sample");
    });
}

}  // namespace

// The only function here visible outside this source, as the three helpers sit in an unnamed
// namespace. Clips are bound first because the other two groups take and return them.
void BindHostAnimation(lua::State& state) {
    BindClips(state);
    BindAnimator(state);
    BindLegacyAnimation(state);
}

}  // namespace skiff
