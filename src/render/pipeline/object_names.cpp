/*
 * Copies a name into the next slot when its object is first asked about, and finds it there later
 * by instance id.
 */
#include "render/pipeline/object_names.h"

#include "host/scene/object.h"

namespace skiff {

const std::string& ObjectNames::GetObjectName(const host::Object& obj) {
    const auto [entry, isNew] = slotIndexDic.try_emplace(obj.GetInstanceId(), curSlotIndex);
    std::string& name = nameSlots[entry->second];
    if (!isNew) return name;
    name = obj.GetName();
    if (++curSlotIndex == kSlotCount) {
        // After the 1024th name, slot 0 comes next, so no id may still point at a slot.
        slotIndexDic.clear();
        curSlotIndex = 0;
    }
    return name;
}

void ObjectNames::SetObjectName(host::Object& obj, std::string_view name) {
    obj.SetName(name);
    if (const auto entry = slotIndexDic.find(obj.GetInstanceId()); entry != slotIndexDic.end())
        nameSlots[entry->second] = name;
}

void ObjectNames::RemoveObject(const host::Object& obj) {
    slotIndexDic.erase(obj.GetInstanceId());
}

}  // namespace skiff
