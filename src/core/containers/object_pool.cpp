/*
 * Reports repeated releases without pulling the log header into the pool templates.
 */
#include "core/containers/object_pool.h"

#include "host/base/log.h"

namespace skiff::detail {

// The caller returns right after this, so the release action does not run twice.
void LogRepeatedRelease() {
    Log::Error("Internal error. Trying to destroy object that is already released to pool.");
}

void LogRepeatedPush() {
    Log::Error("[StackInPool] BigBug!!! 重复回池，导致严重问题!!!");
}

}  // namespace skiff::detail
