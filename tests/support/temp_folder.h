#pragma once

#include <string>
#include <string_view>

namespace skiff::test {

/// A new, empty folder that is removed with everything in it.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& GetPath() const { return path; }
    std::string operator/(std::string_view relative) const { return (path + '/').append(relative); }
    /// Writes a file below the folder and gives its path.
    std::string Write(std::string_view relative, std::string_view content) const;

private:
    std::string path;
};

}  // namespace skiff::test
