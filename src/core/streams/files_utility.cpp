/*
 * Thin helpers over the host's file calls.
 */
#include "core/streams/files_utility.h"

#include "host/base/files.h"

namespace skiff {

bool FilesUtility::InsureDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For "a/b/c.txt" this creates "a/b". A path with no slash, or only a leading one, needs no
    // folder and succeeds.
    return slash == path.npos || slash == 0 || host::CreateFolders(path.substr(0, slash));
}

bool FilesUtility::IsFileExists(const std::string& filePath) {
    return host::FileExists(filePath);
}

double FilesUtility::GetFileSize(const std::string& filePath, std::string_view unit) {
    constexpr int kKilo = 1024;
    const int64_t bytes = host::GetFileSize(filePath).value_or(0);
    if (unit == "mb") return static_cast<float>(bytes) / kKilo / kKilo;
    // Integer division drops the remainder: 1536 bytes are 1 in "kb".
    return static_cast<double>(unit == "kb" ? bytes / kKilo : bytes);
}

bool FilesUtility::WriteAllText(const std::string& path, std::string_view contents) {
    return host::WriteTextFile(path, contents);
}

}  // namespace skiff
