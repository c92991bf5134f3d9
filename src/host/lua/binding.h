#pragma once

// Makes C++ classes, functions and enums visible to scripts. Only `*_lua.cpp` files include this.
//
// Write `void skiff::BindSlider(lua::State& state)` beside what it binds, and add its line to app/lua/binder.cpp:
//
//     lua::Class<RGUISlider, RGUISelectable>(state, "RGUISlider")          // a dotted path nests it in modules
//         .Property<&RGUISlider::GetValue, &RGUISlider::SetValue>("value") // without the setter it is read-only
//         .Field<&RGUISlider::wholeNumbers>("wholeNumbers")
//         .Method<&RGUISlider::DOValue>("DOValue").Defaults(false)         // for the last parameters
//         .Method("Reset", [](RGUISlider& self) { self.SetValue(0); })     // a lambda takes the object first
//         .Method("Reset", [](RGUISlider& self, float to) { … })           // the same name again is an overload
//         .Event<&RGUISlider::onValueChanged>("onValueChanged")            // slider.onValueChanged:AddListener(f)
//         .AddListener<&RGUISlider::onValueChanged>("AddListener")         // slider:AddListener(f)
//         .Function<&RGUISlider::Find>("Find");                            // static
//     lua::Library(state,
//     "WebGLMemory").StaticField<&WebGLMemory::limit>("limit").Function<&WebGLMemory::Trim>("Trim");
//     lua::Enum<RGUISlider::Direction>(state, "RGUISlider.Direction");
//
// Parameters and results:
// - Numbers, `bool`, strings (a `std::string_view` lasts as long as the call), enums, bytes (as Lua strings).
// - `T&` and `const T&` need an object. `T*`, `Ref<T>` and `Handle<T>` take nil too, so THE FUNCTION MUST EXPECT NULL;
//   if it does not, bind a lambda that takes a reference. A dead object is always an error.
// - A `RefCounted`, `Pooled` or `std::shared_ptr` object is one Lua value of its dynamic class, and cannot dangle.
// - Any other class is copied when returned by value or `const&`. Returned as `T*` or `T&` it is only borrowed: right
//   for a singleton; otherwise call `lua::Forget` before deleting it.
// - `std::optional<T>` may be left out or nil. `std::vector<T>` and `std::span<const T>` are arrays.
// - `float&`, `Vector2&` and the like are out-values, which follow the result. A `std::pair` is two results.
// - `std::function` takes a Lua function or nil, and does nothing once the state is closed. `lua::Listener<Args…>` does
//   the same with a key for `Event::Add`, and a `ListenerKey` parameter gives that key again.
// - `lua::Type` is `typeof(Class)`; `lua::Function`, `lua::Table` and `lua::Value` may be stored.
//
// A C++ exception becomes a Lua error; throw `lua::Error` to refuse something. A base class may be registered later
// than its children. Registering a class again re-opens it, and the new members replace those of the same name. Names
// that start with "__" are metamethods. A class is used with `.` for static members and `:` for methods.

#include "host/lua/member.h"
#include "host/lua/state.h"

namespace skiff::lua {
namespace detail {

struct Member;
struct MemberScope;
struct Runtime;

enum class EventUse { Property, AddRemoveProperty, Add, AddAndGive, Set, Remove };

/// Puts members into one module or class table.
class Registrar {
protected:
    Registrar(State& state, std::string_view path);
    Registrar(State& state, std::string_view path, TypeInfo& type, const Derivation& derivation);

    void AddFunction(std::string_view name, Overload overload, bool takesSelf);
    void AddRaw(std::string_view name, lua_CFunction function, bool takesSelf);
    void AddProperty(std::string_view name, Overload getter, Overload setter, bool takesSelf);
    void AddEvent(std::string_view name, const EventAccess& access, EventUse use, bool takesSelf);
    /// These take their values off the stack.
    void AddConstant(std::string_view name);
    void AddDefaults(int count);
    void SetQualifiedName(std::string_view name);

    lua_State* const L;

private:
    Member& MemberNamed(std::string_view name, State::MemberInfo::Kind kind);
    void Publish(Member& member);

    Runtime& runtime;
    const TypeInfo* type = nullptr;
    std::string path;
    std::string qualifiedName;
    Reference table;
    std::size_t firstMember;
    Member* lastMember = nullptr;
    /// What the members named since the qualified name last changed share.
    const MemberScope* scope = nullptr;
};

/// The rows that modules and classes have in common. `T` is the class, or void.
template <class Chain, class T>
class Rows : protected Registrar {
public:
    template <auto F>
    Chain& Function(std::string_view name) {
        AddFunction(name, Describe(F), false);
        return Next();
    }
    template <class Lambda>
    Chain& Function(std::string_view name, Lambda lambda) {
        AddFunction(name, Describe(+lambda), false);
        return Next();
    }
    /// A function that works on the stack itself, with `lua::Read` and `lua::Push`. As an overload it takes anything.
    Chain& RawFunction(std::string_view name, lua_CFunction function) {
        AddRaw(name, function, false);
        return Next();
    }
    /// The values for the last parameters of the row before, when they are left out or nil.
    template <class... Values>
    Chain& Defaults(const Values&... values) {
        (Stack<Values>::Push(L, values), ...);
        AddDefaults(sizeof...(values));
        return Next();
    }

    template <auto Get, auto Set = nullptr>
    Chain& StaticProperty(std::string_view name) {
        if constexpr (std::is_null_pointer_v<decltype(Set)>) {
            AddProperty(name, Describe(Get), {}, false);
        } else {
            AddProperty(name, Describe(Get), Describe(Set), false);
        }
        return Next();
    }
    template <class Get, class... Set>
    Chain& StaticProperty(std::string_view name, Get get, Set... set) {
        AddProperty(name, Describe(+get), Overload{Describe(+set)...}, false);
        return Next();
    }
    template <auto* Variable>
    Chain& StaticField(std::string_view name) {
        using V = std::remove_reference_t<decltype(*Variable)>;
        return StaticProperty(
            name, []() -> const V& { return *Variable; }, [](const V& value) { *Variable = value; });
    }
    /// A plain field of the table. Every reader gets the same value, so a mutable one must be a StaticProperty.
    template <class V>
    Chain& Constant(std::string_view name, const V& value) {
        Stack<V>::Push(L, value);
        AddConstant(name);
        return Next();
    }

    // `E` points to an `Event`, or to a function that returns one by reference; either may be static.

    /// An object with `AddListener`, `RemoveListener` and `RemoveAllListeners`. Assigning a function makes that the
    /// only listener, and assigning nil leaves none.
    template <auto E>
    Chain& Event(std::string_view name) {
        return EventRow<E>(name, EventUse::Property);
    }
    /// The same object, but a script may only write back what `+` or `-` on it gave: assigning a function, or nil,
    /// is an error.
    template <auto E>
    Chain& AddRemoveEvent(std::string_view name) {
        return EventRow<E>(name, EventUse::AddRemoveProperty);
    }
    template <auto E>
    Chain& AddListener(std::string_view name) {
        return EventRow<E>(name, EventUse::Add);
    }
    /// Adds the listener given, and gives back the event with all its listeners, as `Event` would.
    template <auto E>
    Chain& AddListenerGivingEvent(std::string_view name) {
        return EventRow<E>(name, EventUse::AddAndGive);
    }
    /// Replaces all listeners by the one given.
    template <auto E>
    Chain& SetListener(std::string_view name) {
        return EventRow<E>(name, EventUse::Set);
    }
    template <auto E>
    Chain& RemoveListener(std::string_view name) {
        return EventRow<E>(name, EventUse::Remove);
    }

    /// What error messages call this table from here on, in place of its path.
    Chain& Qualified(std::string_view name) {
        SetQualifiedName(name);
        return Next();
    }

protected:
    using Registrar::Registrar;

    Chain& Next() { return static_cast<Chain&>(*this); }

private:
    template <auto E>
    Chain& EventRow(std::string_view name, EventUse use) {
        AddEvent(name, AccessOf<T, E>(), use, std::is_member_pointer_v<decltype(E)>);
        return Next();
    }
};

template <class T, class Base>
Derivation DerivationOf() {
    Derivation derivation;
    if constexpr (!std::is_void_v<Base>) {
        derivation.base = &typeInfoOf<Base>;
        derivation.toBase = [](void* object) -> void* { return static_cast<Base*>(static_cast<T*>(object)); };
        if constexpr (std::is_polymorphic_v<Base>) {
            derivation.fromBase = [](void* base) -> void* { return dynamic_cast<T*>(static_cast<Base*>(base)); };
        }
    }
    return derivation;
}

void RegisterEnum(State& state, std::string_view path, TypeInfo& type, const EnumInfo& names);
void RegisterLazy(State& state, std::string_view path, TypeInfo& type, const Derivation& derivation,
                  void (*bind)(State&));

}  // namespace detail

/// A module, or the table of a static class. The empty path is the global table.
class Library : public detail::Rows<Library, void> {
public:
    Library(State& state, std::string_view path) : Rows(state, path) {}
};

/// A class with instances. `Base` is its nearest base class that Lua knows.
template <class T, class Base = void>
class Class : public detail::Rows<Class<T, Base>, T> {
public:
    Class(State& state, std::string_view path)
        : detail::Rows<Class, T>(state, path, typeInfoOf<T>, detail::DerivationOf<T, Base>()) {}

    /// `New`, which makes a `Ref<T>` or a value.
    template <class... Args>
    Class& Constructor() {
        return this->Function("New", [](Args... args) {
            if constexpr (std::is_base_of_v<RefCounted, T>) {
                return MakeRef<T>(args...);
            } else {
                return T(args...);
            }
        });
    }

    /// `F` is a member function, or a function whose first parameter is the object.
    template <auto F>
    Class& Method(std::string_view name) {
        this->AddFunction(name, detail::DescribeMethod<T, F>(F), true);
        return *this;
    }
    template <class Lambda>
    Class& Method(std::string_view name, Lambda lambda) {
        this->AddFunction(name, detail::DescribeLambdaMethod<T, Lambda>(+lambda), true);
        return *this;
    }
    /// A RawFunction whose first argument is the object.
    Class& RawMethod(std::string_view name, lua_CFunction function) {
        this->AddRaw(name, function, true);
        return *this;
    }

    template <auto Get, auto Set = nullptr>
    Class& Property(std::string_view name) {
        detail::Overload setter;
        if constexpr (!std::is_null_pointer_v<decltype(Set)>) setter = detail::DescribeMethod<T, Set>(Set);
        this->AddProperty(name, detail::DescribeMethod<T, Get>(Get), setter, true);
        return *this;
    }
    template <class Get, class... Set>
    Class& Property(std::string_view name, Get get, Set... set) {
        this->AddProperty(name, detail::DescribeLambdaMethod<T, Get>(+get),
                          detail::Overload{detail::DescribeLambdaMethod<T, Set>(+set)...}, true);
        return *this;
    }

    template <auto M>
    Class& Field(std::string_view name) {
        const auto set = [](detail::Self self, const FieldType<M>& value) { static_cast<T*>(self.object)->*M = value; };
        this->AddProperty(name, detail::Describe(&GetField<M>), detail::Describe(+set), true);
        return *this;
    }
    template <auto M>
    Class& ReadOnlyField(std::string_view name) {
        this->AddProperty(name, detail::Describe(&GetField<M>), {}, true);
        return *this;
    }

    /// Has what `List` gives kept for each new userdata of the class: see `ReadAhead`.
    template <auto List>
    Class& ReadsAhead() {
        typeInfoOf<T>.listReadAhead = [](const void* object, ReadAhead& ahead) {
            List(*static_cast<const T*>(object), ahead);
        };
        return *this;
    }

private:
    template <auto M>
    using FieldType = std::remove_cvref_t<decltype(std::declval<T&>().*M)>;

    template <auto M>
    static const FieldType<M>& GetField(detail::Self self) {
        return static_cast<T*>(self.object)->*M;
    }
};

/// A table of the enum's values, with `FromInt(n)`. Each value has `ToInt()`.
template <NamedEnum E>
void Enum(State& state, std::string_view path) {
    detail::RegisterEnum(state, path, typeInfoOf<E>, GetEnumInfo<E>());
}

/// A class without instances, which scripts can only name. Nothing happens if a class has the path already.
void NameOnlyClass(State& state, std::string_view path);

/// `bind` registers the class when a script first requires the path, reads it from its module or meets an instance.
template <class T, class Base = void>
void LazyClass(State& state, std::string_view path, void (*bind)(State&)) {
    detail::RegisterLazy(state, path, typeInfoOf<T>, detail::DerivationOf<T, Base>(), bind);
}

/// Delegate constructors: `Module.Name(f)` gives `f`, and `Module.Name(f, self)` a function that passes `self` first.
/// The same pair always gives the same function, so it can be removed as a listener.
void Delegates(State& state, std::string_view module, std::initializer_list<std::string_view> names);

}  // namespace skiff::lua
