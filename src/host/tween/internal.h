#pragma once

#include <algorithm>

namespace skiff::host {

/// Marks a stretch in which tweens call out. Killed tweens are not recycled meanwhile, so a tween that a callback kills
/// is still itself when the callback returns.
class BusyScope {
public:
    BusyScope() { ++depth; }
    BusyScope(const BusyScope&) = delete;
    ~BusyScope() { --depth; }

    static bool IsOpen() { return depth > 0; }

private:
    static inline int depth = 0;
};

/// A time from a caller, made finite and not negative.
inline double ToTweenSeconds(float seconds) {
    constexpr float kLongest = 1e9f;
    return seconds > 0 ? std::min(seconds, kLongest) : 0;
}

}  // namespace skiff::host
