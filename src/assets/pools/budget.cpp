#include "assets/pools/budget.h"

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

struct GroupRow {
    LoadPriority upTo;
    LimitCountGroup normal;
    /// The scene and its actors cannot be seen behind a full-screen view.
    LimitCountGroup onFullUI;
};

constexpr GroupRow kGroups[] = {
    {LoadPriority::Steal, LimitCountGroup::Steal, LimitCountGroup::Steal},
    {LoadPriority::Low, LimitCountGroup::Low, LimitCountGroup::Low},
    {LoadPriority::ActorAnimationClip, LimitCountGroup::Middle, LimitCountGroup::Low},
    {LoadPriority::SceneActorHigh, LimitCountGroup::High, LimitCountGroup::Low},
    {LoadPriority::High, LimitCountGroup::High, LimitCountGroup::High},
    {LoadPriority::RenderSync, LimitCountGroup::High, LimitCountGroup::Sync},
};

}  // namespace

LimitCountGroups LimitCountGroupTables::GetDefault(bool isOnFullUI) {
    LimitCountGroups groups;
    groups.fill(LimitCountGroup::Sync);
    int priority = 0;
    for (const GroupRow& row : kGroups) {
        for (; priority <= ToUnderlying(row.upTo); ++priority)
            groups[priority] = isOnFullUI ? row.onFullUI : row.normal;
    }
    return groups;
}

int GetLimitCountGroup(LoadPriority priority, const LimitCountGroupTables& tables) {
    if (!IsValidPriority(priority)) return ToUnderlying(LimitCountGroup::Sync);
    const LimitCountGroups& groups =
        gameEngineState.isInFullScreenView ? tables.inLimitCountGroupsOnFullUI : tables.inLimitCountGroups;
    // A table filled in by hand may hold anything.
    const int group = ToUnderlying(groups[ToUnderlying(priority)]);
    return group >= 0 && group < ToUnderlying(LimitCountGroup::Max) ? group : ToUnderlying(LimitCountGroup::Sync);
}

int GetLimitCountGroup(LoadPriority priority) {
    static const LimitCountGroupTables defaults;
    return GetLimitCountGroup(priority, defaults);
}

void LifeLevel::TryUpLifeLvel() {
    static const Setting defaults;
    TryUpLifeLvel(defaults);
}

void LifeLevel::TryUpLifeLvel(const Setting& setting) {
    const float now = SRPTime::GetFrameTime();
    if (now - lastAddExpTime < setting.addExpLimitTime) return;
    lastAddExpTime = now;
    lifeExp += setting.addExpOnUes;
    if (lifeLevel < kCount - 1 && lifeExp >= setting.lifeLevelUpExps[lifeLevel]) ++lifeLevel;
}

bool IsLifeSpent(float idleTime, int lifeTime) {
    // The share of the life still left is weighed against the share that the memory pressure claims. A life of no
    // time at all is over at once.
    if (lifeTime <= 0) return true;
    const auto life = static_cast<float>(lifeTime);
    return (life - idleTime) / life <= WebGLMemory::GetCurKillLessHpPercent();
}

}  // namespace skiff
