#pragma once

#include <cstddef>

namespace skiff {

/// Starts bringing an object into the cache, for a loop over scattered objects that will reach it a few turns later.
/// The pointer is not followed, so it may be null or stale.
template <class T>
[[gnu::always_inline]] inline void Prefetch(const T* object) {
    constexpr std::size_t kCacheLineSize = 64;
    if (!object) return;
    const auto* bytes = reinterpret_cast<const char*>(object);
#pragma GCC unroll 16
    for (std::size_t offset = 0; offset < sizeof(T); offset += kCacheLineSize) __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof(T) - 1);
}

}  // namespace skiff
