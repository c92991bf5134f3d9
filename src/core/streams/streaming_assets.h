#pragma once

#include <string>
#include <string_view>

#include "host/base/text.h"

namespace skiff {

/// The files packaged with the application. Paths are relative to their folder and cannot lead out of it.
class StreamingAssets {
public:
    /// The file as ASCII, other bytes as '?'; the empty text when it cannot be read.
    static std::string ReadAllText(std::string_view filePath);
    static bool Existed(std::string_view filePath);
    /// The names in a folder. Packaged files do not change, so each folder is listed once.
    static const StringSet& GetFilesInDir(std::string_view dir);
};

}  // namespace skiff
