#include "assets/pools/budget.h"

#include "app/game_engine_event.h"
#include "core/frame_time.h"
#include "loading/memory.h"

namespace skiff {
namespace {

constexpr int kAddExpOnUse = 10;
constexpr float kAddExpLimitTime = 5;
constexpr int kLifeLevelUpExps[LifeLevel::kCount - 1] = {50, 100, 200};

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

int GetLimitCountGroup(LoadPriority priority) {
    for (const GroupRow& row : kGroups) {
        if (priority <= row.upTo)
            return ToUnderlying(WebGLGameEngineEvent::isInFullScreenView ? row.onFullUI : row.normal);
    }
    return ToUnderlying(LimitCountGroup::Sync);
}

void LifeLevel::CountUse() {
    const float now = SRPTime::GetFrameTime();
    if (now - lastAddExpTime < kAddExpLimitTime) return;
    lastAddExpTime = now;
    lifeExp += kAddExpOnUse;
    if (lifeLevel < kCount - 1 && lifeExp >= kLifeLevelUpExps[lifeLevel]) ++lifeLevel;
}

bool IsLifeSpent(float idleTime, int lifeTime) {
    const auto life = static_cast<float>(lifeTime);
    return life - idleTime <= life * WebGLMemory::GetCurKillLessHpPercent();
}

}  // namespace skiff
