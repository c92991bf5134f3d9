#pragma once

// How each C++ type crosses the Lua stack. binding.h tells what follows from it for a bound member.

#include <cstdint>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/base/handle.h"
#include "host/base/ref.h"
#include "host/lua/reference.h"
#include "host/lua/type_info.h"

namespace skiff::lua {

struct Failure;

/// Thrown inside a bound function, it becomes a Lua error with exactly this message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The value at a stack index is not what was needed.
class ArgumentError : public Error {
public:
    ArgumentError(lua_State* L, int index, std::string_view expected);

    int index;
    bool isDeadObject;
};

/// What a parameter accepts, as data, so that choosing among overloads needs no code per signature.
struct Expect {
    enum Kind : uint8_t { Any, Boolean, Integer, Number, String, Function, Table, Object, Class };
    enum Presence : uint8_t { Required, Nullable, Optional };

    constexpr Expect Or(Presence other) const { return {kind, type, other}; }

    Kind kind;
    const TypeInfo* type = nullptr;
    Presence presence = Required;
};

namespace detail {

// Every Read throws ArgumentError for a value that does not fit.
bool ReadBool(lua_State* L, int index);
/// What is no number reads as zero, so only a zero needs a second look, which is kept out of line.
void CheckNumber(lua_State* L, int index);
inline double ReadNumber(lua_State* L, int index) {
    const double value = lua_tonumber(L, index);
    if (value == 0) [[unlikely]]
        CheckNumber(L, index);
    return value;
}
int ReadInt(lua_State* L, int index);
/// The bits of a number, a 64-bit integer or a decimal string.
uint64_t ReadInteger64(lua_State* L, int index);
std::string_view ReadString(lua_State* L, int index);
/// Nothing for none or nil.
std::optional<std::string_view> ReadOptionalString(lua_State* L, int index);
/// Gives `index`, once the value there has this Lua type.
int CheckType(lua_State* L, int index, int luaType);
void* ReadObject(lua_State* L, int index, const TypeInfo& type);
void* ReadObjectOrNil(lua_State* L, int index, const TypeInfo& type);
/// Null unless the value is a live object of the type.
void* TryObject(lua_State* L, int index, const TypeInfo& type);
/// What shares the ownership of an object that was pushed as a `std::shared_ptr`.
std::shared_ptr<void> ReadSharedOwner(lua_State* L, int index);
int64_t ReadEnum(lua_State* L, int index, const TypeInfo& type);
Type ReadType(lua_State* L, int index);

void PushNumber(lua_State* L, double value);
void PushSigned64(lua_State* L, int64_t value);
void PushUnsigned64(lua_State* L, uint64_t value);
void PushString(lua_State* L, std::string_view text);
void PushEnum(lua_State* L, const TypeInfo& type, int64_t value, const EnumInfo* names);
void PushType(lua_State* L, Type type);

/// An object that keeps its identity in Lua.
struct ObjectView {
    const TypeInfo* type;
    void* object;
    /// The complete object, and its class if that can differ from `type`.
    void* whole;
    const std::type_info* dynamicType = nullptr;
    RefCounted* counted = nullptr;
    Pooled* pooled = nullptr;
};
void PushObject(lua_State* L, const ObjectView& view, const std::shared_ptr<void>* owner = nullptr);

/// Pushes a userdata and gives the room in it for a value, which the caller constructs at once. Unless `destroy` is
/// null, there is room for it too, and `ArmDestructor` has the value destroyed with the userdata from then on.
void* PushValue(lua_State* L, const TypeInfo& type, std::size_t size, std::size_t alignment, void (*destroy)(void*));
void ArmDestructor(lua_State* L);

template <class T>
constexpr bool kIsManaged = std::is_base_of_v<RefCounted, T> || std::is_base_of_v<Pooled, T>;

template <class T>
ObjectView ViewOf(T* object) {
    ObjectView view{&typeInfoOf<T>, object, object};
    if constexpr (std::is_base_of_v<RefCounted, T>) view.counted = object;
    if constexpr (std::is_base_of_v<Pooled, T>) view.pooled = object;
    if constexpr (std::is_polymorphic_v<T>) {
        view.whole = dynamic_cast<void*>(object);
        view.dynamicType = &typeid(*object);
        if constexpr (!kIsManaged<T>) {
            view.counted = dynamic_cast<RefCounted*>(object);
            view.pooled = dynamic_cast<Pooled*>(object);
        }
    }
    return view;
}

}  // namespace detail

/// `kExpect`, `Read(L, index)` and `Push(L, value)` for a type. Specialise it for a type that is a plain Lua value
/// under another name. This general form serves the bound classes.
template <class T>
struct Stack {
    static_assert(std::is_class_v<T>, "this type cannot cross into Lua");
    using IsBoundClass = void;

    static constexpr Expect kExpect{Expect::Object, &typeInfoOf<T>};
    static T& Read(lua_State* L, int index) { return *static_cast<T*>(detail::ReadObject(L, index, typeInfoOf<T>)); }
    static void Push(lua_State* L, const T& value) {
        if constexpr (detail::kIsManaged<T> || !std::is_copy_constructible_v<T>) {
            detail::PushObject(L, detail::ViewOf(const_cast<T*>(&value)));
        } else {
            void (*destroy)(void*) = nullptr;
            if constexpr (!std::is_trivially_destructible_v<T>) {
                destroy = [](void* stored) { static_cast<T*>(stored)->~T(); };
            }
            static_assert(alignof(T) <= 64, "a value's place in its userdata is kept in a byte");
            new (detail::PushValue(L, typeInfoOf<T>, sizeof(T), alignof(T), destroy)) T(value);
            if constexpr (!std::is_trivially_destructible_v<T>) detail::ArmDestructor(L);
        }
    }
};

template <class T>
struct Stack<T*> {
    using Class = std::remove_const_t<T>;
    static_assert(std::is_class_v<Class>, "only pointers to bound classes cross into Lua");

    static constexpr Expect kExpect{Expect::Object, &typeInfoOf<Class>, Expect::Nullable};
    static Class* Read(lua_State* L, int index) {
        return static_cast<Class*>(detail::ReadObjectOrNil(L, index, typeInfoOf<Class>));
    }
    static void Push(lua_State* L, T* object) {
        object ? detail::PushObject(L, detail::ViewOf(const_cast<Class*>(object))) : lua_pushnil(L);
    }
};

template <class T>
struct Stack<Ref<T>> : Stack<T*> {
    static void Push(lua_State* L, const Ref<T>& object) { Stack<T*>::Push(L, object.Get()); }
};

template <class T>
struct Stack<Handle<T>> : Stack<T*> {
    static void Push(lua_State* L, const Handle<T>& object) { Stack<T*>::Push(L, object.Get()); }
};

template <class T>
struct Stack<std::shared_ptr<T>> : Stack<T*> {
    static std::shared_ptr<T> Read(lua_State* L, int index) {
        T* object = Stack<T*>::Read(L, index);
        return object ? std::shared_ptr<T>(detail::ReadSharedOwner(L, index), object) : nullptr;
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& object) {
        const std::shared_ptr<void> owner = object;
        object ? detail::PushObject(L, detail::ViewOf(object.get()), &owner) : lua_pushnil(L);
    }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<bool> {
    static constexpr Expect kExpect{Expect::Boolean};
    static bool Read(lua_State* L, int index) { return detail::ReadBool(L, index); }
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

template <std::floating_point T>
struct Stack<T> {
    static constexpr Expect kExpect{Expect::Number};
    static T Read(lua_State* L, int index) { return static_cast<T>(detail::ReadNumber(L, index)); }
    static void Push(lua_State* L, T value) { detail::PushNumber(L, value); }
};

template <std::integral T>
struct Stack<T> {
    static constexpr Expect kExpect{Expect::Integer};
    static T Read(lua_State* L, int index) {
        return static_cast<T>(std::is_same_v<T, int> ? detail::ReadInt(L, index) : detail::ReadInteger64(L, index));
    }
    static void Push(lua_State* L, T value) {
        std::is_signed_v<T> ? detail::PushSigned64(L, value) : detail::PushUnsigned64(L, value);
    }
};

template <class E>
requires std::is_enum_v<E>
struct Stack<E> {
    static constexpr Expect kExpect{Expect::Object, &typeInfoOf<E>};
    static E Read(lua_State* L, int index) { return static_cast<E>(detail::ReadEnum(L, index, typeInfoOf<E>)); }
    static void Push(lua_State* L, E value) {
        const EnumInfo* names = nullptr;
        if constexpr (NamedEnum<E>) names = &DescribeEnum(value);
        detail::PushEnum(L, typeInfoOf<E>, static_cast<int64_t>(value), names);
    }
};

/// The view lasts as long as the call.
template <>
struct Stack<std::string_view> {
    static constexpr Expect kExpect{Expect::String};
    static std::string_view Read(lua_State* L, int index) { return detail::ReadString(L, index); }
    static void Push(lua_State* L, std::string_view text) { detail::PushString(L, text); }
};

template <>
struct Stack<std::string> : Stack<std::string_view> {
    static std::string Read(lua_State* L, int index) { return std::string(detail::ReadString(L, index)); }
};

template <>
struct Stack<const char*> : Stack<std::string_view> {
    static const char* Read(lua_State* L, int index) { return detail::ReadString(L, index).data(); }
    static void Push(lua_State* L, const char* text) { lua_pushstring(L, text); }
};

template <std::size_t N>
struct Stack<char[N]> : Stack<const char*> {};

// Bytes are Lua strings.
template <>
struct Stack<std::span<const uint8_t>> {
    static constexpr Expect kExpect{Expect::String};
    static std::span<const uint8_t> Read(lua_State* L, int index);
    static void Push(lua_State* L, std::span<const uint8_t> bytes);
};

template <>
struct Stack<std::vector<uint8_t>> : Stack<std::span<const uint8_t>> {
    static std::vector<uint8_t> Read(lua_State* L, int index);
};

template <class T>
struct Stack<std::optional<T>> {
    static constexpr Expect kExpect = Stack<T>::kExpect.Or(Expect::Optional);
    static std::optional<T> Read(lua_State* L, int index) {
        return lua_isnoneornil(L, index) ? std::optional<T>() : std::optional<T>(Stack<T>::Read(L, index));
    }
    static void Push(lua_State* L, const std::optional<T>& value) {
        value ? Stack<T>::Push(L, *value) : lua_pushnil(L);
    }
};

/// A text or nil, with one look at the value for a text, which is what scripts mostly give.
template <>
struct Stack<std::optional<std::string_view>> {
    static constexpr Expect kExpect = Stack<std::string_view>::kExpect.Or(Expect::Optional);
    static std::optional<std::string_view> Read(lua_State* L, int index) {
        return detail::ReadOptionalString(L, index);
    }
    static void Push(lua_State* L, const std::optional<std::string_view>& text) {
        text ? detail::PushString(L, *text) : lua_pushnil(L);
    }
};

template <class T>
struct Stack<std::vector<T>> {
    static constexpr Expect kExpect{Expect::Table};
    static std::vector<T> Read(lua_State* L, int index) {
        static_assert(!std::is_same_v<T, std::string_view>, "the elements must own their text");
        std::vector<T> items;
        const int count = static_cast<int>(lua_objlen(L, detail::CheckType(L, index, LUA_TTABLE)));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, index, i);
            items.push_back(Stack<T>::Read(L, -1));
            lua_pop(L, 1);
        }
        return items;
    }
    template <class Range>
    static void Push(lua_State* L, const Range& items) {
        lua_createtable(L, static_cast<int>(items.size()), 0);
        int position = 0;
        for (const auto& item : items) {
            Stack<T>::Push(L, item);
            lua_rawseti(L, -2, ++position);
        }
    }
};

template <class T, std::size_t N>
struct Stack<std::span<T, N>> : Stack<std::vector<std::remove_const_t<T>>> {};

template <>
struct Stack<Type> {
    static constexpr Expect kExpect{Expect::Class};
    static Type Read(lua_State* L, int index) { return detail::ReadType(L, index); }
    static void Push(lua_State* L, Type type) { detail::PushType(L, type); }
};

template <>
struct Stack<Value> {
    static constexpr Expect kExpect{Expect::Any, nullptr, Expect::Optional};
    static Value Read(lua_State* L, int index) { return Value(L, index); }
    static void Push(lua_State* L, const Value& value) { value.Push(L); }
};

template <>
struct Stack<Function> {
    static constexpr Expect kExpect{Expect::Function, nullptr, Expect::Nullable};
    static Function Read(lua_State* L, int index);
    static void Push(lua_State* L, const Function& function) { function.Push(L); }
};

template <>
struct Stack<Table> {
    static constexpr Expect kExpect{Expect::Table};
    static Table Read(lua_State* L, int index) { return Table(L, detail::CheckType(L, index, LUA_TTABLE)); }
    static void Push(lua_State* L, const Table& table) { table.Push(L); }
};

/// The key under which a Lua function listens to an event.
template <>
struct Stack<ListenerKey> {
    static constexpr Expect kExpect{Expect::Function};
    static ListenerKey Read(lua_State* L, int index);
};

template <class T>
void Push(lua_State* L, const T& value) {
    Stack<T>::Push(L, value);
}

/// Throws ArgumentError for a value that does not fit. A bound class comes as a reference.
template <class T>
decltype(auto) Read(lua_State* L, int index) {
    return Stack<T>::Read(L, index);
}

/// The live object of this class at a stack index, or null.
template <class T>
T* TryRead(lua_State* L, int index) {
    return static_cast<T*>(detail::TryObject(L, index, typeInfoOf<T>));
}

/// The class that Lua knows `T` by.
template <class T>
Type TypeOf() {
    return Type(typeInfoOf<T>);
}

/// Whether a polymorphic object is of the class, or of one that Lua knows to derive from it.
template <class T>
bool IsInstance(T& object, Type type) {
    return detail::CastTo(detail::MostDerived({&typeInfoOf<T>, &object}, dynamic_cast<void*>(&object), typeid(object)),
                          type.Info());
}

/// One protected call from C++. It leaves the stack as it found it.
class ProtectedCall {
public:
    /// Pushes the function. Tests false when the reference is empty.
    explicit ProtectedCall(const Function& function);
    ~ProtectedCall();
    ProtectedCall(const ProtectedCall&) = delete;
    ProtectedCall& operator=(const ProtectedCall&) = delete;

    explicit operator bool() const { return L != nullptr; }
    /// Calls it with all that was pushed since, and leaves one result. A failure is reported and gives false.
    bool Run();
    /// As `Run`, but gives what failed, which has been reported all the same.
    std::optional<Failure> RunAndGetFailure();
    void ReportBadResult(const ArgumentError& error);

    lua_State* const L;

private:
    int top = 0;
};

/// A Lua function as a C++ callback. It gives `R()` when the state is closed, the function fails, or it returns nil.
template <class R, class... Args>
struct Callback {
    R operator()(Args... args) const {
        ProtectedCall call(function);
        if (!call) return R();
        (Stack<std::remove_cvref_t<Args>>::Push(call.L, args), ...);
        [[maybe_unused]] const bool succeeded = call.Run();
        if constexpr (!std::is_void_v<R>) {
            try {
                if (succeeded && !lua_isnil(call.L, -1)) return Stack<R>::Read(call.L, -1);
            } catch (const ArgumentError& error) {
                call.ReportBadResult(error);
            }
            return R();
        }
    }

    Function function;
};

}  // namespace skiff::lua
