/*
 * Makes the tween engine callable from Lua scripts. BindTweens is the way in: it registers the
 * enums and the delegate names, then the tween classes through BindClasses, then the static
 * functions through BindFacade. A script starts a tween with one of those static functions and
 * steers it with the methods of the classes. Where a script passes a target, an id or a key, the
 * Stack specialization turns the Lua value into a TweenKey, so the value that tagged a tween also
 * finds it again.
 */
#include "host/lua/binding.h"
#include "host/lua/runtime.h"
#include "host/scene/transform.h"
#include "host/tween/tweens.h"

/// A name, a whole number, an object, or any other Lua value by its identity.
template <>
struct skiff::lua::Stack<skiff::host::TweenKey> {
    // No Lua type is turned away up front, because Read sorts the cases itself and has an answer
    // for each of them.
    static constexpr Expect kExpect{Expect::Any};
    static host::TweenKey Read(lua_State* L, int index) {
        // The exact type is compared because lua_isstring and lua_isnumber also accept values that
        // merely convert. The text "7" and the number 7 therefore become different keys, and
        // neither finds a tween tagged with the other.
        if (lua_type(L, index) == LUA_TSTRING) return lua::Read<std::string>(L, index);
        if (lua_type(L, index) == LUA_TNUMBER) return ToInt64(lua_tonumber(L, index));
        const TypeInfo* type = detail::ClassOfObject(L, index);
        // A bound object is keyed by the host object behind it, not by the Lua value that wraps
        // it. For other values lua_topointer gives the address of a table, function, thread or
        // userdata, and null for nil and booleans.
        const void* identity = type ? detail::TryObject(L, index, *type) : lua_topointer(L, index);
        // A null identity becomes the empty key, for which Tweens::ForEach returns 0 at once. A
        // script that passes nil to Kill thus stops nothing, instead of hitting every tween that
        // has no target or no id.
        return identity ? host::TweenKey(identity) : host::TweenKey();
    }
};

namespace skiff::host {
namespace {

// A script cannot know when a tween was recycled, so these two take a dead one as well.

int IsActive(lua_State* L) {
    // A null from TryRead is an answer here, not an error: the script gets false.
    lua::Push(L, lua::TryRead<Tween>(L, 1) != nullptr);
    return 1;
}

int Kill(lua_State* L) {
    // lua_toboolean yields false for a missing second argument, so a plain Kill() does not
    // complete the tween. By Lua's rules any value but nil and false counts as true, the number 0
    // included.
    if (Tween* tween = lua::TryRead<Tween>(L, 1)) tween->Kill(lua_toboolean(L, 2));
    return 0;
}

// The fold registers To and FromTo once per type, all under the same two names, so it relies on a
// repeated name adding an overload. `template` is required before the second Function because the
// type of the first call's result depends on T.
template <Tweenable... T>
void AddValueTweens(lua::Library& library) {
    (library.Function<&Tweens::To<T>>("To").template Function<&Tweens::FromTo<T>>("FromTo"), ...);
}

void BindClasses(lua::State& state) {
    // Each Defaults belongs to the method right before it and fills its trailing parameters:
    // SetLoops without a loop type means Restart. Keep the pairs together when adding or moving
    // methods. SetTarget and SetId take a TweenKey, so the Stack specialization has to stay above
    // this point.
    lua::Class<Tween>(state, "Tweening.Tween")
        .Method<&Tween::SetEase>("SetEase")
        .Method<&Tween::SetEaseFunction>("SetEase")
        .Method<&Tween::SetDelay>("SetDelay")
        .Method<&Tween::SetLoops>("SetLoops")
        .Defaults(LoopType::Restart)
        .Method("SetTarget", [](Tween& self, TweenKey key) { return self.SetTarget(std::move(key)); })
        .Method("SetId", [](Tween& self, TweenKey key) { return self.SetId(std::move(key)); })
        .Method<&Tween::SetAutoKill>("SetAutoKill")
        .Defaults(true)
        .Method<&Tween::SetUnscaledTime>("SetUnscaledTime")
        .Defaults(true)
        .Method<&Tween::SetTimeScale>("SetTimeScale")
        .Method<&Tween::OnStart>("OnStart")
        .Method<&Tween::OnUpdate>("OnUpdate")
        .Method<&Tween::OnLoopComplete>("OnLoopComplete")
        .Method<&Tween::OnComplete>("OnComplete")
        .Method<&Tween::OnKill>("OnKill")
        .Method<&Tween::Play>("Play")
        .Method<&Tween::Pause>("Pause")
        .Method<&Tween::PlayForward>("PlayForward")
        .Method<&Tween::PlayBackwards>("PlayBackwards")
        .Method<&Tween::Restart>("Restart")
        .Method<&Tween::Rewind>("Rewind")
        .Method<&Tween::Goto>("Goto")
        .Defaults(false)
        .Method<&Tween::Complete>("Complete")
        .RawFunction("Kill", Kill)
        .RawFunction("IsActive", IsActive)
        .Method<&Tween::IsPlaying>("IsPlaying")
        .Method<&Tween::IsComplete>("IsComplete")
        .Property<&Tween::GetDuration>("duration")
        .Property<&Tween::GetElapsed>("elapsed");

    // With these defaults a bare SetSnapping(), SetRelative() or SetReversed() switches the option
    // on, and a script passes false to switch it off.
    lua::Class<Tweener, Tween>(state, "Tweening.Tweener")
        .Method<&Tweener::SetSnapping>("SetSnapping")
        .Defaults(true)
        .Method<&Tweener::SetRelative>("SetRelative")
        .Defaults(true)
        .Method<&Tweener::SetReversed>("SetReversed")
        .Defaults(true)
        .Method("SetAxes", [](Tweener& self, std::string_view names) {
            const std::optional<TweenAxes> axes = ParseEnum<TweenAxes>(names);
            // Names that do not parse stop the call here, before the tweener's axes are touched.
            if (!axes) throw lua::Error("axes are named as in \"X|Y\"");
            return self.SetAxes(*axes);
        });

    // One tweener serves every kind of value, under each of the names that scripts know it by.
    for (const std::string_view path :
         {"Tweening.Core.Tweener_float", "Tweening.Core.Tweener_Vector2", "Tweening.Core.Tweener_Vector3",
          "Tweening.Core.Tweener_Path", "Tweening.Core.Tweener_Quaternion"}) {
        // These registrations add no methods. They give the same C++ type, with the same base,
        // further script paths.
        lua::Class<Tweener, Tween>(state, path);
    }

    lua::Class<Sequence, Tween>(state, "Tweening.Sequence")
        .Method<&Sequence::Append>("Append")
        .Method<&Sequence::Join>("Join")
        .Method<&Sequence::Insert>("Insert")
        .Method<&Sequence::AppendInterval>("AppendInterval")
        .Method<&Sequence::AppendCallback>("AppendCallback")
        .Method<&Sequence::InsertCallback>("InsertCallback");
}

void BindFacade(lua::State& state) {
    lua::Library tweens(state, "Tweening.Tweens");
    AddValueTweens<float, Vector2, Vector3, Vector4, Color, Quaternion>(tweens);
    // Both float and int64_t are plain numbers to a script, so the integer version gets its own
    // name instead of joining the overloads of To. It has no FromTo counterpart here.
    tweens.Function<&Tweens::To<int64_t>>("ToInteger")
        .Function<&Tweens::CreateSequence>("Sequence")
        .Function<&Tweens::DelayedCall>("DelayedCall")
        .Function<&Tweens::Move>("Move")
        .Function<&Tweens::LocalMove>("LocalMove")
        .Function<&Tweens::Scale>("Scale")
        .Function<&Tweens::Rotate>("Rotate")
        .Defaults(RotateMode::Shortest)
        .Function<&Tweens::LocalRotate>("LocalRotate")
        .Defaults(RotateMode::Shortest)
        .Function<&Tweens::Path>("Path")
        .Defaults(PathType::Linear, PathMode::KeepRotation)
        .Function<&Tweens::LocalPath>("LocalPath")
        .Defaults(PathType::Linear, PathMode::KeepRotation)
        .Function<&Tweens::Kill>("Kill")
        .Defaults(false)
        .Function<&Tweens::KillAll>("KillAll")
        .Defaults(false)
        .Function<&Tweens::Complete>("Complete")
        .Function<&Tweens::Pause>("Pause")
        .Function<&Tweens::PlayForward>("PlayForward")
        .Function<&Tweens::PlayBackwards>("PlayBackwards")
        .Function<&Tweens::IsTweening>("IsTweening")
        .StaticProperty<&Tweens::GetCount>("count");
}

}  // namespace
}  // namespace skiff::host

namespace skiff {

void BindTweens(lua::State& state) {
    // The enums go first, since BindClasses and BindFacade use LoopType, RotateMode, PathType and
    // PathMode values as defaults.
    lua::Enum<host::Ease>(state, "Tweening.Ease");
    lua::Enum<host::LoopType>(state, "Tweening.LoopType");
    lua::Enum<host::PathMode>(state, "Tweening.PathMode");
    lua::Enum<host::PathType>(state, "Tweening.PathType");
    lua::Enum<host::RotateMode>(state, "Tweening.RotateMode");
    lua::Delegates(state, "Tweening", {"Callback", "Callback_int", "EaseFunction"});
    // One getter and one setter serve every kind of value; these are the names that scripts give them per kind.
    lua::Delegates(state, "Tweening.Core",
                   {"Getter_float",      "Setter_float",      "Getter_double",    "Setter_double",  "Getter_int",
                    "Setter_int",        "Getter_uint",       "Setter_uint",      "Getter_long",    "Setter_long",
                    "Getter_ulong",      "Setter_ulong",      "Getter_string",    "Setter_string",  "Getter_Vector2",
                    "Setter_Vector2",    "Getter_Vector3",    "Setter_Vector3",   "Getter_Vector4", "Setter_Vector4",
                    "Getter_Quaternion", "Setter_Quaternion", "Getter_Color",     "Setter_Color",   "Getter_Rect",
                    "Setter_Rect",       "Getter_RectOffset", "Setter_RectOffset"});
    host::BindClasses(state);
    host::BindFacade(state);
}

}  // namespace skiff
