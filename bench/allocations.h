#pragma once

#include <cstdint>

namespace skiff::bench {

/// How often the calling thread has used `new` so far.
int64_t GetAllocationCount();

}  // namespace skiff::bench
