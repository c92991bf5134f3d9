#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff::host {

// Nothing here throws or logs. After a failure `errno` says why.

/// None unless the path names a regular file.
std::optional<int64_t> GetFileSize(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

std::optional<Bytes> ReadFile(const std::string& path);
std::optional<std::string> ReadTextFile(const std::string& path);
/// Fills `buffer` from the start of the file. False if the file is shorter.
bool ReadFileInto(const std::string& path, std::span<uint8_t> buffer);

/// Makes missing folders, writes beside the name and renames: a killed process leaves the old content or the new.
bool WriteFile(const std::string& path, ByteSpan content);
bool WriteTextFile(const std::string& path, std::string_view content);

bool CreateFolders(const std::string& path);
bool RemoveFile(const std::string& path);
/// Removes the folder with all that is in it. One that is not there counts as removed.
bool RemoveFolder(const std::string& path);

/// Whether `path` names something below `folder` once "." and ".." are resolved.
/// Every path built from a name that came from outside must pass this.
bool IsInsideFolder(std::string_view folder, std::string_view path);

}  // namespace skiff::host
