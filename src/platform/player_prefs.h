#pragma once

#include <string>
#include <string_view>

namespace skiff {

/// The key-value store that the application, the scripts and (through `SRPPlayerPrefs`) the engine share. In a browser
/// nothing is stored, and every read gives its default.
class WebGLPlayerPrefs {
public:
    /// Operations so far, and the bytes or UTF-16 units that they moved.
    static inline int totalTimes = 0;
    static inline int totalSize = 0;

    /// Fills the engine's hooks.
    static void Initialize();

    static int GetInt(std::string_view key, int defaultValue);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    /// Does nothing on `Weixin`, which saves by itself.
    static void Save();
};

}  // namespace skiff
