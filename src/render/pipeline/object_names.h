#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "core/singleton.h"

namespace skiff {

namespace host {
class Object;
}

/// Remembers the names of the objects that were asked about lately. It forgets them all whenever it has filled up.
class ObjectNames : public Singleton<ObjectNames> {
public:
    // Room for a full set of slots, so that filling it never rehashes.
    ObjectNames() { slotIndexDic.reserve(kSlotCount); }

    /// The reference lasts until the next call.
    const std::string& GetObjectName(const host::Object& obj);
    /// Renames the object, and keeps what is remembered in step.
    void SetObjectName(host::Object& obj, std::string_view name);
    void RemoveObject(const host::Object& obj);

private:
    static constexpr int kSlotCount = 1024;

    std::unordered_map<int, int> slotIndexDic;
    std::array<std::string, kSlotCount> nameSlots;
    int curSlotIndex = 0;
};

}  // namespace skiff
