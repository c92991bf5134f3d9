/*
 * Derives from the device's memory capacity how far ahead background fetching looks and how long
 * its results are held.
 */
#include "loading/download/level_list.h"

#include "core/game_engine_state.h"
#include "host/base/numeric.h"

namespace skiff {

int GetStealLevelInReach() {
    constexpr int kLookAhead = 4;
    constexpr int kShortLookAhead = 1;
    // By memory capacity.
    constexpr int kShortFromLevel[] = {30, 50, kIntMax, kIntMax};
    const int level = gameEngineState.roleLevel;
    // At the first capacity the result falls from 33 at level 29 to 31 at level 30.
    return WrapAdd(
        level, level >= kShortFromLevel[static_cast<int>(WebGLMemory::memoryCapacity)] ? kShortLookAhead : kLookAhead);
}

int GetStealHoldTime() {
    constexpr int kSecondsByCapacity[] = {10, 60, 180, 480};
    return kSecondsByCapacity[static_cast<int>(WebGLMemory::memoryCapacity)];
}

}  // namespace skiff
