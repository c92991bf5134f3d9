/*
 * Makes the animator types usable from Lua. BindAnimators is the entry point and registers three
 * things in turn: the state record as a class, the animator component as a class derived from
 * RGUICom, and the AnimatorUtility functions as a library. Most component calls pass through small
 * lambdas that fix the argument types, so one Lua name can take either a state or parameter name
 * or its hash. The lambdas also fill in arguments a script leaves out. Nothing is kept here
 * between calls.
 */
#include <optional>

#include "host/animation/animator.h"
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/animator_utility.h"

namespace skiff {
namespace {

using Callback = std::function<void(std::string_view param, const host::AnimatorStateInfo* stateInfo)>;
using Name = std::string_view;

// The numeric fields bind straight to members, while stateName goes through a lambda so that its
// value is converted each time a script reads it.
void BindStateInfo(lua::State& state) {
    lua::Class<RGUIAnimatorStateInfo>(state, "DizEredor.WebGL.RGUIAnimatorStateInfo")
        // Nil in a record of no state.
        .Property("stateName", [](const RGUIAnimatorStateInfo& info) { return info.stateName; })
        .Field<&RGUIAnimatorStateInfo::fullPathHash>("fullPathHash")
        .Field<&RGUIAnimatorStateInfo::shortNameHash>("shortNameHash")
        .Field<&RGUIAnimatorStateInfo::length>("length")
        .Field<&RGUIAnimatorStateInfo::speed>("speed")
        .Field<&RGUIAnimatorStateInfo::loop>("loop")
        .Method<&RGUIAnimatorStateInfo::IsName>("IsName");
}

/// A name selects the by-name form of each operation, a number the by-hash form.
void BindAnimator(lua::State& state) {
    using A = RGUIAnimator;
    // The pairs registered under one Lua name differ only in the type of the first argument, so
    // both halves of a pair must stay in step when a signature changes. ListenEvent and
    // SetEventCallback hand the component's result back to the script, but WaitEvent returns
    // nothing, so a script gets no handle from it.
    lua::Class<A, RGUICom>(state, ComKinds::LuaClass<A>())
        .Method("ListenEvent", [](A& self, Name evt, Callback callback) { return self.ListenEvent(evt, callback); })
        .Method("WaitEvent", [](A& self, Name evt, Callback callback) { self.WaitEvent(evt, callback); })
        .Method("SetEventCallback",
                [](A& self, Name evt, Callback callback) { return self.SetEventCallback(evt, callback); })
        .Method("SetBool", [](A& self, Name name, bool value) { self.SetBool(name, value); })
        .Method("SetBool", [](A& self, int hash, bool value) { self.SetBool(hash, value); })
        .Method("GetBool", [](A& self, Name name) { return self.GetBool(name); })
        .Method("GetBool", [](A& self, int hash) { return self.GetBool(hash); })
        .Method("SetFloat", [](A& self, Name name, float value) { self.SetFloat(name, value); })
        .Method("SetFloat", [](A& self, int hash, float value) { self.SetFloat(hash, value); })
        .Method("GetFloat", [](A& self, Name name) { return self.GetFloat(name); })
        .Method("GetFloat", [](A& self, int hash) { return self.GetFloat(hash); })
        .Method("SetInteger", [](A& self, Name name, int value) { self.SetInteger(name, value); })
        .Method("SetInteger", [](A& self, int hash, int value) { self.SetInteger(hash, value); })
        .Method("GetInteger", [](A& self, Name name) { return self.GetInteger(name); })
        .Method("GetInteger", [](A& self, int hash) { return self.GetInteger(hash); })
        .Method("SetTrigger", [](A& self, Name name) { self.SetTrigger(name); })
        .Method("SetTrigger", [](A& self, int hash) { self.SetTrigger(hash); })
        .Method("ResetTrigger", [](A& self, Name name) { self.ResetTrigger(name); })
        .Method("ResetTrigger", [](A& self, int hash) { self.ResetTrigger(hash); })
        .Method<&A::SetLayerWeight>("SetLayerWeight")
        .Method("CrossFade", [](A& self, Name state, float duration,
                                std::optional<int> layer) { self.CrossFade(state, duration, layer.value_or(-1)); })
        .Method("CrossFade", [](A& self, int state, float duration,
                                std::optional<int> layer) { self.CrossFade(state, duration, layer.value_or(-1)); })
        .Method("CrossFadeInFixedTime",
                [](A& self, Name state, float time, std::optional<int> layer) {
                    // An omitted layer becomes -1, not 0. The two differ in
                    // RGUIAnimatorRuntime::Play: a negative layer tries the layers from 0 upwards,
                    // while 0 addresses the first layer alone.
                    self.CrossFadeInFixedTime(state, time, layer.value_or(-1));
                })
        .Method("CrossFadeInFixedTime",
                [](A& self, int state, float time, std::optional<int> layer) {
                    // The default replaces a missing layer and nothing else, so a call with (hash,
                    // 0.25, 0) still passes layer 0.
                    self.CrossFadeInFixedTime(state, time, layer.value_or(-1));
                })
        .Method("Play", [](A& self, Name state, std::optional<int> layer,
                           std::optional<float> time) { self.Play(state, layer.value_or(-1), time.value_or(0)); })
        .Method("Play", [](A& self, int state, std::optional<int> layer,
                           std::optional<float> time) { self.Play(state, layer.value_or(-1), time.value_or(0)); })
        .Method<&A::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo")
        .Property<&A::GetCullingMode, &A::SetCullingMode>("cullingMode")
        .Property<&A::GetSpeed, &A::SetSpeed>("speed")
        .Property<&A::IsActiveAndEnabled>("isActiveAndEnabled");
}

void BindUtility(lua::State& state) {
    using U = AnimatorUtility;
    // Each function is bound by its address alone, which works while its name has a single
    // signature. Adding an overload to AnimatorUtility would make that address ambiguous; the new
    // pair would then need lambdas, as the component's methods have.
    lua::Library(state, "AnimatorUtility")
        .Function<&U::IsUseLuaStringPool>("IsUseLuaStringPool")
        .Function<&U::StringToHash>("StringToHash")
        .Function<&U::HasState>("HasState")
        .Function<&U::CrossFadeInFixedTime>("CrossFadeInFixedTime")
        .Function<&U::GetAnimationClipLength>("GetAnimationClipLength")
        .Function<&U::GetFloat>("GetFloat")
        .Function<&U::GetBool>("GetBool")
        .Function<&U::GetInteger>("GetInteger")
        .Function<&U::SetFloat>("SetFloat")
        .Function<&U::SetBool>("SetBool")
        .Function<&U::SetInteger>("SetInteger")
        .Function<&U::SetTrigger>("SetTrigger")
        .Function<&U::ResetTrigger>("ResetTrigger")
        .Function<&U::Play>("Play")
        .Function<&U::SetLayerWeight>("SetLayerWeight");
}

}  // namespace

// The binders above have internal linkage, so other code reaches them through this function. Call
// it before running scripts that use these names.
void BindAnimators(lua::State& state) {
    BindStateInfo(state);
    BindAnimator(state);
    BindUtility(state);
}

}  // namespace skiff
