#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "core/streams/mem_stream.h"
#include "loading/cache/memory_pressure.h"

// What background downloading and background loading share.
namespace skiff {

/// The highest role level whose entries are worked on now. Devices with little memory look less far ahead late on.
int GetStealLevelInReach();
/// For how many seconds what was fetched ahead of need is held.
int GetStealHoldTime();

/// Three lists of entries sorted by `level`, one of them selected, and a walk along it that stays within the role's
/// reach.
template <class Entry>
class LevelList {
public:
    enum class LoadState { None, WaitLoad, Loading, Loaded };

    /// A section holds the full list and then the one for devices with little memory.
    void Read(MemStream& stream, int offset, int settingId, int entrySize, Entry (*readEntry)(MemStream&)) {
        stream.position = offset;
        const int fullCount = stream.ReadCount(entrySize);
        const int lowCount = stream.ReadCount(entrySize);
        const bool isLow = WebGLMemory::IsLowCapacity();
        if (isLow) stream.MoveOffset(fullCount * entrySize);
        std::vector<Entry>& list = lists.at(settingId);
        list.resize(isLow ? lowCount : fullCount);
        for (Entry& entry : list) entry = readEntry(stream);
    }

    void Select(int settingId) {
        if (settingId >= 0 && settingId < std::ssize(lists)) useSettingId = settingId;
    }
    int GetSettingId() const { return useSettingId; }
    const std::vector<Entry>& GetEntries() const { return lists[useSettingId]; }

    /// Begins at the first entry of the role's level or above. False if there is none.
    bool Start(int roleLevel) {
        const std::vector<Entry>& list = GetEntries();
        if (list.empty() || list.back().level < roleLevel) return false;
        index = static_cast<int>(
            std::ranges::find_if(list, [&](const Entry& entry) { return entry.level >= roleLevel; }) - list.begin());
        loadState = LoadState::WaitLoad;
        ExtendReach();
        return true;
    }

    bool IsUnderWay() const { return loadState == LoadState::WaitLoad || loadState == LoadState::Loading; }

    void ExtendReach() {
        const int reach = GetStealLevelInReach();
        for (int i = index; i < std::ssize(GetEntries()) && GetEntries()[i].level <= reach; ++i) targetIndex = i;
    }

    /// The entry to work on next, without moving past it; null while there is none in reach.
    const Entry* Peek() const {
        return loadState == LoadState::WaitLoad && index <= targetIndex && index < std::ssize(GetEntries())
                   ? &GetEntries()[index]
                   : nullptr;
    }

    void CompleteEntry() {
        if (loadState != LoadState::Loading) return;
        loadState = index < std::ssize(GetEntries()) ? LoadState::WaitLoad : LoadState::Loaded;
        if (loadState == LoadState::Loaded) lists[useSettingId] = std::vector<Entry>();
    }

    LoadState loadState = LoadState::None;
    int index = 0;
    int targetIndex = 0;

private:
    std::array<std::vector<Entry>, 3> lists;
    int useSettingId = 0;
};

}  // namespace skiff
