#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace skiff::lua {

/// What the process knows of one class or enum that crosses into Lua. The tables that scripts see
/// belong to each state.
struct TypeInfo {
    /// Null for a class that is only a name.
    const std::type_info* native = nullptr;
    /// The path under which it was first registered.
    const std::string* path = nullptr;

    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    /// Gives null when the object is of another class. Absent unless the base is polymorphic.
    void* (*fromBase)(void*) = nullptr;
    const TypeInfo* firstDerived = nullptr;
    const TypeInfo* nextSibling = nullptr;

    /// The path, or before any registration the C++ name with dots for scopes.
    const std::string& Name() const;
};

template <class T>
inline constinit TypeInfo typeInfoOf{&typeid(T)};

namespace detail {

/// How a class derives from another; empty for one that has no base in Lua.
struct Derivation {
    TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    void* (*fromBase)(void*) = nullptr;
};

/// The first declaration of a type gives its path, and the first that has a base gives its base.
void Declare(TypeInfo& type, std::string_view path, const Derivation& derivation);
/// The one type without a C++ class that has this path.
TypeInfo& NameOnlyType(std::string_view path);

struct TypedPointer {
    const TypeInfo* type;
    void* object;
};

/// The object as the most derived class that has been declared. `whole` and `dynamicType`
/// describe the complete object.
TypedPointer MostDerived(TypedPointer known, void* whole, const std::type_info& dynamicType);
/// The object as `wanted`, which is its class or a base of it; otherwise null.
inline void* CastTo(TypedPointer from, const TypeInfo& wanted) {
    while (from.type != &wanted) {
        if (!from.type->base) return nullptr;
        from = {from.type->base, from.type->toBase(from.object)};
    }
    return from.object;
}

std::string ReadableName(const std::type_info& type);

}  // namespace detail
}  // namespace skiff::lua
