#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace skiff {

/// The engine's door to the key-value store, whose owner fills the hooks at start-up. Until then reads give their
/// default and writes are dropped.
class SRPPlayerPrefs {
public:
    using GetIntAction = std::function<int(std::string_view key, int defaultValue)>;
    using SetIntAction = std::function<void(std::string_view key, int value)>;
    using GetStringAction = std::function<std::string(std::string_view key, std::string_view defaultValue)>;
    using SetStringAction = std::function<void(std::string_view key, std::string_view value)>;

    static inline GetIntAction getIntAction;
    static inline SetIntAction setIntAction;
    static inline GetStringAction getStringAction;
    static inline SetStringAction setStringAction;

    static int GetInt(std::string_view key, int defaultValue = 0) {
        return getIntAction ? getIntAction(key, defaultValue) : defaultValue;
    }
    static void SetInt(std::string_view key, int value) {
        if (setIntAction) setIntAction(key, value);
    }
};

}  // namespace skiff
