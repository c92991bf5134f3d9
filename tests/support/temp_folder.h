#pragma once

#include <set>
#include <string>
#include <string_view>

namespace skiff::test {

/// A new, empty folder that is removed with everything in it. Its name carries the id of the test's process, so that
/// tests running side by side can each tell their own folders from the others'.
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

    /// The folders of this test process on disk, whether their TempFolder is gone or alive.
    static std::set<std::string> FindOwn();
    /// Removes the folders of the TempFolders still alive that this process made, for a process that ends without
    /// unwinding its stack.
    static void RemoveLive();

private:
    std::string path;
};

}  // namespace skiff::test
