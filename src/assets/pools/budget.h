#pragma once

#include <array>

#include "loading/load_types.h"

// How priorities share the work of a frame, and how use lengthens an idle object's life.
namespace skiff {

/// One number for each `LimitCountGroup`.
using GroupCounts = std::array<int, static_cast<int>(LimitCountGroup::Max)>;

/// A script may pass any number as a priority.
constexpr bool IsValidPriority(LoadPriority priority) {
    return priority >= LoadPriority::StealLow && priority < LoadPriority::MaxPriorityCount;
}

/// Such a request does not wait for the next load pass.
constexpr bool IsServedAtOnce(LoadPriority priority) {
    return priority > LoadPriority::High;
}

constexpr bool IsBudgeted(LoadPriority priority) {
    return priority <= LoadPriority::UIRenderSync;
}

/// The group of each priority.
using LimitCountGroups = std::array<LimitCountGroup, kLoadPriorityCount>;

/// Which group a priority is in, and so which budget its loads or creations take.
struct LimitCountGroupTables {
    LimitCountGroups inLimitCountGroups = GetDefault(false);
    /// While a full-screen view is open.
    LimitCountGroups inLimitCountGroupsOnFullUI = GetDefault(true);

    static LimitCountGroups GetDefault(bool isOnFullUI);
};

/// The index into `GroupCounts` of the group that a priority is in just now. An unknown priority is in `Sync`.
int GetLimitCountGroup(LoadPriority priority, const LimitCountGroupTables& tables);
/// By the default tables.
int GetLimitCountGroup(LoadPriority priority);

template <class Visit>
void ForEachPriorityDownwards(Visit visit) {
    for (int priority = kLoadPriorityCount - 1; priority >= 0; --priority) visit(static_cast<LoadPriority>(priority));
}

/// One list for each priority.
template <class List>
class ByPriority {
public:
    List& operator[](LoadPriority priority) { return lists[static_cast<int>(priority)]; }

private:
    std::array<List, kLoadPriorityCount> lists;
};

/// What is used again and again earns a longer idle life. Levels never fall.
struct LifeLevel {
    static constexpr int kCount = 4;
    /// Idle seconds for each level.
    using Times = std::array<int, kCount>;

    /// How uses turn into levels.
    struct Setting {
        int addExpOnUes = 10;
        /// Seconds. Uses that follow each other closer than this count as one.
        float addExpLimitTime = 5;
        /// The experience that raises each level to the next. The last one is never reached, as there is no level
        /// above it.
        Times lifeLevelUpExps{50, 100, 200, 350};
    };

    /// Counts one use.
    void TryUpLifeLvel(const Setting& setting);
    /// By the default setting.
    void TryUpLifeLvel();

    int lifeLevel = 0;
    int lifeExp = 0;
    float lastAddExpTime = 0;
};

/// Whether so little of a life time is left that the memory pressure of the moment claims it.
bool IsLifeSpent(float idleTime, int lifeTime);

}  // namespace skiff
