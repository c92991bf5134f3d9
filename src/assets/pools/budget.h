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

/// The index into `GroupCounts` of the group that a priority is in just now.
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

    /// Uses that follow each other closely count as one.
    void CountUse();

    int lifeLevel = 0;
    int lifeExp = 0;
    float lastAddExpTime = 0;
};

/// Whether so little of a life time is left that the memory pressure of the moment claims it.
bool IsLifeSpent(float idleTime, int lifeTime);

}  // namespace skiff
