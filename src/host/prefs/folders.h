#pragma once

#include <string>
#include <string_view>

namespace skiff::host {

/// Where the application's files are. Both are empty until whoever starts the application sets them, and neither ends
/// in "/".
class Folders {
public:
    /// Writable, and kept from run to run.
    static const std::string& GetPersistent();
    static void SetPersistent(std::string_view path);
    /// The user's data folder for this application, by the desktop's conventions.
    static std::string GetDefaultPersistent();

    /// The read-only files that ship with the application.
    static const std::string& GetPackaged();
    static void SetPackaged(std::string_view path);
};

}  // namespace skiff::host
