#pragma once

#include <string>
#include <string_view>

namespace skiff {

class FilesUtility {
public:
    /// Creates the folder that `path` lies in, with its parents. False when that failed.
    static bool InsureDirectory(const std::string& path);
    static bool IsFileExists(const std::string& filePath);
    /// In whole "kb", fractional "mb", or bytes for any other unit; 0 for a missing file.
    static double GetFileSize(const std::string& filePath, std::string_view unit = "kb");
    /// Creates the folder and replaces the file. False when that failed, and the old content is then intact.
    static bool WriteAllText(const std::string& path, std::string_view contents);
};

}  // namespace skiff
