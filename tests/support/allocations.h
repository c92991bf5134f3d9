#pragma once

#include <cstdint>
#include <functional>

namespace skiff::test {

/// How many heap blocks the calling thread took while `work` ran, by `new` or `malloc`. It listens to the sanitizer's
/// allocator, so the checks of that stay on; in a build without one it throws.
int64_t CountAllocations(const std::function<void()>& work);

/// The same, leaving out the blocks that the graphics driver takes as it draws, which are not ours: a whole frame of
/// the software rasteriser takes many.
int64_t CountAllocationsOutsideTheDriver(const std::function<void()>& work);

/// The size of the largest heap block that any thread has taken since the last call. It too needs a sanitizer.
int64_t TakeLargestAllocation();

/// The bytes in use on the heap, by all threads. It too needs a sanitizer.
int64_t GetHeapBytes();

}  // namespace skiff::test
