#pragma once

#include <cstddef>

namespace skiff {

/// What the processors that we run on move between memory and their caches at once.
inline constexpr std::size_t kCacheLineSize = 64;

/// Starts bringing the first `size` bytes of an object into the cache, for a loop over scattered objects that will
/// reach them a few turns later. The pointer is not followed, so it may be null or stale. Past 1 KiB only the first
/// KiB and the last byte are asked for: a walk that reaches further into each object gains nothing from it.
[[gnu::always_inline]] inline void PrefetchBytes(const void* object, std::size_t size) {
    // A loop of a fixed length, which the compiler unrolls, so that a constant size leaves only the prefetches.
    constexpr std::size_t kMaxLines = 16;
    if (!object) return;
    const auto* bytes = static_cast<const char*>(object);
#pragma GCC unroll 16
    for (std::size_t line = 0; line < kMaxLines; ++line) {
        if (line * kCacheLineSize < size) __builtin_prefetch(bytes + line * kCacheLineSize);
    }
    __builtin_prefetch(bytes + size - 1);
}

/// Bytes to fetch later, as `PrefetchBytes` does.
struct PrefetchRange {
    const void* at = nullptr;
    std::size_t size = 0;
};

/// The same for a whole object.
template <class T>
[[gnu::always_inline]] inline void Prefetch(const T* object) {
    PrefetchBytes(object, sizeof(T));
}

}  // namespace skiff
