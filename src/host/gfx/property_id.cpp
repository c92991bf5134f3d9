/*
 * Numbers names in the order they are first asked for and keeps them until the process ends.
 * Lookups by name go through a map whose keys point into the stored entries, and lookups by id
 * index those entries directly. No lock is taken, so calls must not overlap between threads.
 */
#include "host/gfx/property_id.h"

#include <deque>
#include <unordered_map>

namespace skiff::host {
namespace {

struct Names {
    struct Entry {
        std::string name;
        PropertyId scaleOffset = 0;
    };
    // A deque never moves its elements, so the map can look at their text.
    std::deque<Entry> entries{1};
    std::unordered_map<std::string_view, PropertyId> ids{{"", 0}};

    // An id out of range lands on entry 0, the empty name.
    Entry& At(PropertyId id) { return entries[id > 0 && id < std::ssize(entries) ? id : 0]; }
};

Names& GetNames() {
    static Names names;
    return names;
}

}  // namespace

PropertyId PropertyToId(std::string_view name) {
    Names& names = GetNames();
    if (auto found = names.ids.find(name); found != names.ids.end()) return found->second;
    const auto id = static_cast<PropertyId>(names.entries.size());
    // The key must view the stored string, since the caller's text may be gone later.
    names.ids.emplace(names.entries.emplace_back(Names::Entry{std::string(name)}).name, id);
    return id;
}

int GetPropertyIdCount() {
    return static_cast<int>(GetNames().entries.size());
}

const std::string& GetPropertyName(PropertyId id) {
    return GetNames().At(id).name;
}

PropertyId GetScaleOffsetId(PropertyId texture) {
    Names::Entry& entry = GetNames().At(texture);
    // 0 means not asked yet. `entry` stays valid although `PropertyToId` may append to the deque.
    if (entry.scaleOffset == 0) entry.scaleOffset = PropertyToId(entry.name + "_ST");
    return entry.scaleOffset;
}

const BuiltinIds& BuiltinIds::Get() {
    static const BuiltinIds ids;
    return ids;
}

}  // namespace skiff::host
