#pragma once

#include <string>
#include <string_view>

namespace skiff::host {

/// Small typed values that outlive the process, in one file of the persistent folder. A key holds one value; asked for
/// as another type, it gives the default. Changes reach the disk at `Save` and when the application quits. The values
/// follow the persistent folder: once it changes, the next use saves the former folder's changes there and reads the
/// new folder's file.
class Preferences {
public:
    static int GetInt(std::string_view key, int defaultValue);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    /// Replaces the file of the folder that the values came from in one step, if anything changed. A failure is logged.
    static void Save();
    /// Forgets unsaved changes and reads the file, as the first use does. A damaged one is logged and counts as empty.
    static void Load();
    /// Saves what changed and lets go of the values, for the owner of the persistent folder as it stops using it:
    /// nothing that was changed before is written there later. The next use reads the file of the persistent folder
    /// again.
    static void Close();
    static std::string GetFilePath();
};

}  // namespace skiff::host
