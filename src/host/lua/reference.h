#pragma once

// What code outside the bindings may keep of Lua. Nothing here needs the Lua headers.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "host/base/ref.h"

struct lua_State;

namespace skiff::lua {

class State;
class Value;
struct TypeInfo;

/// Keeps one Lua value alive. It may outlive its state, and is then empty. Main thread only.
class Reference {
public:
    Reference() = default;
    /// Refers to the value at a stack index; nil gives an empty reference.
    Reference(lua_State* L, int index);

    explicit operator bool() const { return Thread() != nullptr; }
    /// Whether both refer to the same table, function or object.
    bool operator==(const Reference& other) const { return Identity() == other.Identity(); }
    /// The value's address, unique for as long as it is referred to; null when empty.
    const void* Identity() const;

    /// The main thread of the value's state, or null when empty.
    lua_State* Thread() const;
    /// Pushes the value; nil when it is empty or belongs to another state.
    void Push(lua_State* L) const;

private:
    struct Anchor;
    std::shared_ptr<const Anchor> anchor;
};

/// A Lua function. For arguments that are objects or enums, take a std::function instead.
class Function : public Reference {
public:
    using Reference::Reference;

    /// Calls the function and gives its first result. The result is nil when the reference is
    /// empty or the function fails; a failure goes to the state's error handler.
    template <class... Args>
    Value Call(const Args&... args) const;

private:
    Value CallWith(std::initializer_list<Value> args) const;
};

/// A Lua table, read and written without its metamethods.
class Table : public Reference {
public:
    using Reference::Reference;

    Value Get(const Value& key) const;
    void Set(const Value& key, const Value& value) const;
    int Length() const;
};

/// Any Lua value. The accessors give false, zero or empty for a value of another kind.
class Value {
public:
    enum class Kind { Nil, Boolean, Number, String, Function, Table, Other };

    Value() = default;
    Value(std::nullptr_t) {}
    template <class Number>
    requires std::is_arithmetic_v<Number> Value(Number value)
        : kind(std::is_same_v<Number, bool> ? Kind::Boolean : Kind::Number), number(static_cast<double>(value)) {}
    Value(std::string_view value) : kind(Kind::String), text(value) {}
    Value(const std::string& value) : Value(std::string_view(value)) {}
    Value(const char* value) : Value(std::string_view(value)) {}
    Value(const Reference& value);
    Value(lua_State* L, int index);

    Kind GetKind() const { return kind; }
    bool IsNil() const { return kind == Kind::Nil; }
    bool AsBool() const { return kind == Kind::Boolean && number != 0; }
    double AsNumber() const { return kind == Kind::Number ? number : 0; }
    int AsInt() const;
    const std::string& AsString() const { return text; }
    Function AsFunction() const { return As<Function>(Kind::Function); }
    Table AsTable() const { return As<Table>(Kind::Table); }

    void Push(lua_State* L) const;

private:
    template <class T>
    T As(Kind wanted) const {
        T result;
        if (kind == wanted) static_cast<Reference&>(result) = reference;
        return result;
    }

    Kind kind = Kind::Nil;
    double number = 0;
    std::string text;
    Reference reference;
};

template <class... Args>
Value Function::Call(const Args&... args) const {
    return CallWith({Value(args)...});
}

/// A class as a value: what `typeof(Class)` gives a script.
class Type {
public:
    explicit Type(const TypeInfo& info) : info(&info) {}

    /// The class's path in Lua, such as "OrvelEngine.UI.Image".
    const std::string& Name() const;
    /// The C++ class behind it, or null for a class that is only a name.
    const std::type_info* Native() const;
    template <class T>
    bool Is() const {
        return Native() && *Native() == typeid(T);
    }
    const TypeInfo& Info() const { return *info; }
    bool operator==(const Type&) const = default;

private:
    const TypeInfo* info;
};

namespace detail {
void ForgetAddress(const void* address);
/// False only if no script holds the object: it was never given to one, or all it was given is dead or collected.
bool MayScriptsHold(const RefCounted* object);
}  // namespace detail

/// Makes every Lua reference to the object dead. Needed when an object is given a new life without
/// being destroyed or released, and before one that Lua holds by plain pointer is deleted.
template <class T>
void Forget(const T* object) {
    if constexpr (std::is_base_of_v<RefCounted, T>) {
        // Pools reuse many objects that no script was ever given, and looking one up costs a miss in a large table.
        if (!detail::MayScriptsHold(object)) return;
    }
    if constexpr (std::is_polymorphic_v<T>) {
        detail::ForgetAddress(dynamic_cast<const void*>(object));
    } else {
        detail::ForgetAddress(object);
    }
}

}  // namespace skiff::lua
