#pragma once

// From a C++ signature to a function that Lua can call. To keep bindings quick to compile, a member costs one small
// adapter; reading and pushing is instantiated once per signature, whatever the class; the rest is not a template.

#include <type_traits>
#include <utility>

#include "host/lua/stack.h"

namespace skiff::lua {
namespace detail {

/// The object of a method, already checked against the class that the method was registered with.
struct Self {
    void* object;
};

using ErasedFunction = void (*)();

/// One form of a member.
struct Overload {
    int (*invoke)(lua_State* L, const Overload& overload) = nullptr;
    ErasedFunction function = nullptr;
    /// Null for a raw function, which takes anything.
    const Expect* parameters = nullptr;
    int parameterCount = 0;
    /// Set on registration, for members that take a `Self`.
    const TypeInfo* selfType = nullptr;
    const void* context = nullptr;
};

template <class T>
concept BoundClass = requires {
    typename Stack<T>::IsBoundClass;
};

/// A mutable reference to a plain value is a result, not an argument.
template <class A>
concept OutValue = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>> &&
                   (!BoundClass<std::remove_cvref_t<A>> || std::is_trivially_copyable_v<std::remove_cvref_t<A>>);

template <class A>
struct Parameter {
    using Plain = Stack<std::remove_cvref_t<A>>;
    using Held = decltype(Plain::Read(nullptr, 0));
    static constexpr Expect kExpect = Plain::kExpect;
    static Held Read(lua_State* L, int index, const Overload&) { return Plain::Read(L, index); }
};

template <OutValue A>
struct Parameter<A> {
    using Held = std::remove_reference_t<A>;
    static constexpr Expect kExpect{Expect::Any, nullptr, Expect::Optional};
    static Held Read(lua_State*, int, const Overload&) { return Held(); }
};

template <>
struct Parameter<Self> {
    using Held = Self;
    static constexpr Expect kExpect{Expect::Any};
    static Self Read(lua_State* L, int index, const Overload& overload) {
        return {ReadObject(L, index, *overload.selfType)};
    }
};

template <int Index, class A>
struct Slot {
    using Held = typename Parameter<A>::Held;
    using Passed = std::conditional_t<std::is_lvalue_reference_v<A>, Held&, Held&&>;
    Held value;
};

template <int Index, class A>
int PushIfOut([[maybe_unused]] lua_State* L, [[maybe_unused]] const Slot<Index, A>& slot) {
    if constexpr (OutValue<A>) lua::Push(L, slot.value);
    return OutValue<A>;
}

template <class R>
struct Result {
    static constexpr int kCount = 1;
    static void Push(lua_State* L, const R& value) {
        using Plain = std::remove_cvref_t<R>;
        if constexpr (std::is_same_v<R, Plain&> && BoundClass<Plain>) {
            Stack<Plain*>::Push(L, &value);
        } else {
            Stack<Plain>::Push(L, value);
        }
    }
};

template <class First, class Second>
struct Result<std::pair<First, Second>> {
    static constexpr int kCount = 2;
    static void Push(lua_State* L, const std::pair<First, Second>& values) {
        Stack<First>::Push(L, values.first);
        Stack<Second>::Push(L, values.second);
    }
};

template <class Indices, class R, class... A>
struct Signature;

template <int... I, class R, class... A>
struct Signature<std::integer_sequence<int, I...>, R, A...> {
    // An aggregate reads its arguments from left to right, and is far lighter than a tuple.
    struct Slots : Slot<I, A>... {};

    static constexpr Expect kParameters[] = {Parameter<A>::kExpect..., {}};

    static int Invoke([[maybe_unused]] lua_State* L, const Overload& overload) {
        [[maybe_unused]] Slots slots{{Parameter<A>::Read(L, I + 1, overload)}...};
        const auto function = reinterpret_cast<R (*)(A...)>(overload.function);
        int results = 0;
        if constexpr (std::is_void_v<R>) {
            function(static_cast<typename Slot<I, A>::Passed>(slots.Slot<I, A>::value)...);
        } else {
            Result<R>::Push(L, function(static_cast<typename Slot<I, A>::Passed>(slots.Slot<I, A>::value)...));
            results = Result<R>::kCount;
        }
        if constexpr ((OutValue<A> || ...)) ((results += PushIfOut<I, A>(L, slots)), ...);
        return results;
    }
};

template <class R, class... A>
Overload Describe(R (*function)(A...)) {
    using Thunk = Signature<std::make_integer_sequence<int, sizeof...(A)>, R, A...>;
    return {&Thunk::Invoke, reinterpret_cast<ErasedFunction>(function), Thunk::kParameters, sizeof...(A)};
}

// The adapters that put a `Self` in place of the object. `F` is a member function, or a function that takes the object.
template <class T, auto F, class R, class Class, class... A>
Overload DescribeMethod(R (Class::*)(A...)) {
    return Describe(
        +[](Self self, A... args) -> R { return (static_cast<T*>(self.object)->*F)(static_cast<A&&>(args)...); });
}

template <class T, auto F, class R, class Class, class... A>
Overload DescribeMethod(R (Class::*)(A...) const) {
    return Describe(
        +[](Self self, A... args) -> R { return (static_cast<T*>(self.object)->*F)(static_cast<A&&>(args)...); });
}

template <class T, auto F, class R, class Object, class... A>
Overload DescribeMethod(R (*)(Object, A...)) {
    return Describe(+[](Self self, A... args) -> R {
        if constexpr (std::is_pointer_v<Object>) {
            return F(static_cast<T*>(self.object), static_cast<A&&>(args)...);
        } else {
            return F(*static_cast<T*>(self.object), static_cast<A&&>(args)...);
        }
    });
}

template <class T, class Lambda, class R, class Object, class... A>
Overload DescribeLambdaMethod(R (*)(Object, A...)) {
    // The call makes a `Lambda` of its own, which only a lambda without captures does usefully: a function pointer's
    // type would make a null pointer, and calling it would crash the first script that reaches the member.
    static_assert(std::is_empty_v<Lambda>, "a member described by a lambda needs one without captures");
    return Describe(
        +[](Self self, A... args) -> R { return Lambda()(*static_cast<T*>(self.object), static_cast<A&&>(args)...); });
}

/// Replaces the value on top of the stack by a function that calls `overload` with that value as its object.
void CloseOverSelf(lua_State* L, Overload overload, const TypeInfo& selfType);

/// Reaches one event of an object, or a static one.
struct EventAccess {
    EventBase& (*locate)(void* object);
    void (*add)(EventBase& event, ListenerKey key, const Function& listener);
};

template <class... Args>
constexpr auto AdderOf(const Event<Args...>*) {
    return +[](EventBase& event, ListenerKey key, const Function& listener) {
        static_cast<Event<Args...>&>(event).Add(key, Callback<void, Args...>{listener});
    };
}

/// `E` is an event or a function that gives one; it is static or a member of `T`.
template <class T, auto E>
auto& EventOf([[maybe_unused]] void* object) {
    if constexpr (std::is_member_object_pointer_v<decltype(E)>) {
        return static_cast<T*>(object)->*E;
    } else if constexpr (std::is_member_function_pointer_v<decltype(E)>) {
        return (static_cast<T*>(object)->*E)();
    } else if constexpr (std::is_function_v<std::remove_pointer_t<decltype(E)>>) {
        return E();
    } else {
        return *E;
    }
}

template <class T, auto E>
const EventAccess& AccessOf() {
    using EventType = std::remove_reference_t<decltype(EventOf<T, E>(nullptr))>;
    static const EventAccess access{[](void* object) -> EventBase& { return EventOf<T, E>(object); },
                                    AdderOf(static_cast<const EventType*>(nullptr))};
    return access;
}

}  // namespace detail

template <class R, class... Args>
struct Stack<std::function<R(Args...)>> {
    using Native = std::function<R(Args...)>;
    using Scripted = Callback<R, Args...>;

    static constexpr Expect kExpect = Stack<Function>::kExpect;
    static Native Read(lua_State* L, int index) {
        Function function = Stack<Function>::Read(L, index);
        return function ? Native(Scripted{std::move(function)}) : Native();
    }
    static void Push(lua_State* L, const Native& function) {
        if (const auto* scripted = function.template target<Scripted>()) return scripted->function.Push(L);
        if (!function) return lua_pushnil(L);
        Stack<Boxed>::Push(L, Boxed{function});
        detail::CloseOverSelf(L, detail::DescribeMethod<Boxed, &Boxed::Call>(&Boxed::Call), typeInfoOf<Boxed>);
    }

private:
    struct Boxed {
        R Call(Args... args) const { return function(static_cast<Args&&>(args)...); }
        Native function;
    };
};

/// A callback parameter that also carries the key by which `Event::Remove` finds it again.
template <class... Args>
struct Listener {
    ListenerKey key;
    std::function<void(Args...)> function;
};

template <class... Args>
struct Stack<Listener<Args...>> : Stack<ListenerKey> {
    static Listener<Args...> Read(lua_State* L, int index) {
        return {Stack<ListenerKey>::Read(L, index), Callback<void, Args...>{Function(L, index)}};
    }
};

}  // namespace skiff::lua
