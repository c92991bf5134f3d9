#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "host/base/prefetch.h"

namespace skiff::lua {

/// What a call on an object goes on to read, kept for the object's userdata. A script that walks many objects then has
/// a call's reads start together, a call or two before it, instead of each waiting for the pointer that leads to it.
/// The addresses are only fetched, never followed, so they may go stale.
class ReadAhead {
public:
    static constexpr std::size_t kCapacity = 5;
    /// Of any one range, only the first lines are fetched.
    static constexpr std::size_t kMaxLines = 4;

    /// A range as kept here: its first line, with the address's low bits for how many more follow. Zero for none.
    using Lines = uintptr_t;
    static Lines Encode(PrefetchRange range) {
        if (!range.at || range.size == 0) return 0;
        const uintptr_t first = reinterpret_cast<uintptr_t>(range.at) / kCacheLineSize;
        const uintptr_t last = (reinterpret_cast<uintptr_t>(range.at) + range.size - 1) / kCacheLineSize;
        return first * kCacheLineSize | std::min<uintptr_t>(last - first, kMaxLines - 1);
    }
    /// Without a branch: one on what the userdata holds would wait for it to arrive, and then often turn out
    /// mispredicted, since objects differ in how their ranges fall on lines. A line asked for twice costs next to
    /// nothing.
    [[gnu::always_inline]] static void Fetch(Lines lines) {
        const auto* line = reinterpret_cast<const char*>(lines & ~uintptr_t{kCacheLineSize - 1});
        const uintptr_t moreLines = lines & (kCacheLineSize - 1);
#pragma GCC unroll 4
        for (uintptr_t i = 0; i < kMaxLines; ++i) __builtin_prefetch(line + std::min(i, moreLines) * kCacheLineSize);
    }

    /// Past the capacity, and for a null address, it does nothing.
    void Add(PrefetchRange range) {
        const Lines lines = Encode(range);
        auto* slot = std::ranges::find(ranges, Lines{0});
        if (lines != 0 && slot != ranges.end()) *slot = lines;
    }
    /// The ranges are counted by a branch, which a class's objects share.
    [[gnu::always_inline]] void Fetch() const {
#pragma GCC unroll 5
        for (const Lines lines : ranges) {
            if (lines == 0) return;
            Fetch(lines);
        }
    }

private:
    std::array<Lines, kCapacity> ranges{};
};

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
    /// Lists what is kept to read ahead for a userdata of the class, at the first call that finds its object alive.
    /// Null for none; derived classes have their own.
    void (*listReadAhead)(const void* object, ReadAhead& ahead) = nullptr;
    /// Its place in the process's list of classes that have userdata, from the first; zero before that.
    mutable std::atomic<uint32_t> number{0};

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

/// A userdata names its class by a number rather than an address, so that the head of a value's userdata is one word
/// and a vector's fits on one line. A number is never taken back.
inline constexpr uint32_t kMaxNumberedTypes = uint32_t{1} << 14;
extern const TypeInfo* numberedTypes[kMaxNumberedTypes];
uint32_t NumberType(const TypeInfo& type);
inline uint32_t NumberOf(const TypeInfo& type) {
    const uint32_t number = type.number.load(std::memory_order_acquire);
    return number != 0 ? number : NumberType(type);
}
/// Null for a number that no class has.
inline const TypeInfo* TypeNumbered(uint32_t number) {
    return number < kMaxNumberedTypes ? numberedTypes[number] : nullptr;
}

}  // namespace detail
}  // namespace skiff::lua
