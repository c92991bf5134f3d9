/*
 * Keeps the process-wide record of the classes that Lua knows. Declare enters a class by name and
 * C++ type and links it into a tree of bases and derived classes; MostDerived later searches that
 * record to find the closest declared class for an object. Its answers are cached twice, in the
 * catalogue and in a small table for each thread, and Declare must keep both from going stale.
 * Numbering is separate and is the only part that takes a lock.
 */
#include "host/lua/type_info.h"

#include <cxxabi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "host/lua/reference.h"

#include "host/base/text.h"

namespace skiff::lua {
namespace {

struct Resolution {
    const TypeInfo* type;
    // Bytes from the start of the complete object to its part of class `type`.
    std::ptrdiff_t offset;
};

struct Catalogue {
    // Nodes of a set or map do not move when others are added, so pointers to these names and to
    // the types below stay valid.
    std::set<std::string, std::less<>> names;
    std::map<std::string, TypeInfo, std::less<>> nameOnly;
    std::unordered_map<std::type_index, const TypeInfo*> declared;
    /// For classes that Lua does not know: by their C++ class and the class they were pushed as.
    std::map<std::pair<std::type_index, const TypeInfo*>, Resolution> resolved;
    /// Moves on with every class declared, which may change what a class resolves to.
    uint32_t version = 0;
};

/// What a C++ class and the class it was pushed as resolved to lately. Looking up a `type_index` hashes the class's
/// name and compares it; for a class seen lately, the address of its `type_info` is enough.
struct RecentResolution {
    // Null matches no real class, so an unused entry is a miss.
    const std::type_info* dynamicType = nullptr;
    const TypeInfo* known = nullptr;
    uint32_t version = 0;
    Resolution resolution{};
};
constexpr std::size_t kRecentResolutions = 16;
thread_local std::array<RecentResolution, kRecentResolutions> recentResolutions;

// Built at first use, so it is ready even for a call made while other globals are still being
// initialised.
Catalogue& TheCatalogue() {
    static Catalogue catalogue;
    return catalogue;
}

const std::string& Intern(std::string_view name) {
    return *TheCatalogue().names.emplace(name).first;
}

// Goes down to the first derived class that accepts the object and repeats from there. If none
// does, the object stays as it is. Classes without fromBase are passed over, along with what
// derives from them.
detail::TypedPointer Descend(detail::TypedPointer from) {
    for (const TypeInfo* type = from.type->firstDerived; type; type = type->nextSibling) {
        if (void* object = type->fromBase ? type->fromBase(from.object) : nullptr) {
            return Descend({type, object});
        }
    }
    return from;
}

Resolution Resolve(Catalogue& catalogue, detail::TypedPointer known, void* whole, const std::type_info& dynamicType) {
    // A declared class needs no search, and the complete object is already of that class, hence
    // offset 0.
    if (auto exact = catalogue.declared.find(dynamicType); exact != catalogue.declared.end()) return {exact->second, 0};
    auto [entry, isNew] = catalogue.resolved.try_emplace({dynamicType, known.type});
    if (isNew) {
        const detail::TypedPointer nearest = Descend(known);
        // Kept as an offset because it holds for other objects of the class too: with the whole at
        // 1000 and the part at 1016, 16 is stored.
        entry->second = {nearest.type, static_cast<std::byte*>(nearest.object) - static_cast<std::byte*>(whole)};
    }
    return entry->second;
}

}  // namespace

const std::string& TypeInfo::Name() const {
    // A class without a C++ type must have been declared before its name is asked, since `native`
    // is null there.
    return path ? *path : Intern(detail::ReadableName(*native));
}

const std::string& Type::Name() const {
    return info->Name();
}

const std::type_info* Type::Native() const {
    return info->native;
}

namespace detail {

void Declare(TypeInfo& type, std::string_view path, const Derivation& derivation) {
    Catalogue& catalogue = TheCatalogue();
    if (!type.path) type.path = &Intern(path);
    if (type.native) catalogue.declared.emplace(*type.native, &type);
    // Makes the recent resolutions of all threads miss, as they compare this number.
    ++catalogue.version;
    if (type.base || !derivation.base) return;

    type.base = derivation.base;
    type.toBase = derivation.toBase;
    type.fromBase = derivation.fromBase;
    type.nextSibling = derivation.base->firstDerived;
    derivation.base->firstDerived = &type;
    // Only a new link can change what Descend finds. A class declared without a base needs no
    // clearing, because Resolve looks for an exact match before it looks here.
    catalogue.resolved.clear();
}

TypeInfo& NameOnlyType(std::string_view path) {
    return TheCatalogue().nameOnly[std::string(path)];
}

TypedPointer MostDerived(TypedPointer known, void* whole, const std::type_info& dynamicType) {
    Catalogue& catalogue = TheCatalogue();
    // Dividing drops the low address bits, which alignment leaves mostly equal. Pairs that share a
    // slot simply replace each other.
    const auto slot = (reinterpret_cast<uintptr_t>(&dynamicType) ^ reinterpret_cast<uintptr_t>(known.type)) /
                      alignof(std::max_align_t) % kRecentResolutions;
    RecentResolution& recent = recentResolutions[slot];
    if (recent.dynamicType != &dynamicType || recent.known != known.type || recent.version != catalogue.version)
        recent = {&dynamicType, known.type, catalogue.version, Resolve(catalogue, known, whole, dynamicType)};
    return {recent.resolution.type, static_cast<std::byte*>(whole) + recent.resolution.offset};
}

const TypeInfo* numberedTypes[kMaxNumberedTypes];

uint32_t NumberType(const TypeInfo& type) {
    static std::mutex numbering;
    static uint32_t lastNumber = 0;
    const std::lock_guard lock(numbering);
    // Another thread may have numbered the class between the check in NumberOf and this lock.
    if (const uint32_t number = type.number.load(std::memory_order_relaxed)) return number;
    // Number 0 stands for "none", so the highest number given is kMaxNumberedTypes - 1 and slot 0
    // stays null.
    if (lastNumber + 1 == kMaxNumberedTypes) throw std::length_error("too many classes cross into Lua");
    numberedTypes[++lastNumber] = &type;
    // Stored after the table entry and with release, so a thread that acquires the number also
    // sees the entry.
    type.number.store(lastNumber, std::memory_order_release);
    return lastNumber;
}

std::string ReadableName(const std::type_info& type) {
    // The buffer comes from malloc and must be freed here. It is null when the name can't be
    // demangled, and then the raw name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr);
    std::string name = demangled ? demangled : type.name();
    std::free(demangled);

    constexpr std::string_view kOwnNamespace = "skiff::";
    // Only a leading namespace is removed: "skiff::lua::State" becomes "lua.State".
    if (name.starts_with(kOwnNamespace)) name.erase(0, kOwnNamespace.size());
    return ReplaceAll(name, "::", ".");
}

}  // namespace detail
}  // namespace skiff::lua
