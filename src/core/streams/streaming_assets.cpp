#include "core/streams/streaming_assets.h"

#include <algorithm>
#include <filesystem>

#include "host/base/files.h"
#include "host/base/format.h"
#include "host/prefs/folders.h"

namespace skiff {
namespace {

StringMap<StringSet> folderLookup;

/// Empty for a path that is not among the packaged files.
std::string Resolve(std::string_view relative) {
    const std::string root = host::Folders::GetPackaged();
    const std::string path = Format("{0}/{1}", root, relative);
    return !root.empty() && (relative.empty() || host::IsInsideFolder(root, path)) ? path : std::string();
}

}  // namespace

std::string StreamingAssets::ReadAllText(std::string_view filePath) {
    std::string text = host::ReadTextFile(Resolve(filePath)).value_or("");
    std::ranges::replace_if(
        text, [](unsigned char byte) { return byte > 0x7F; }, '?');
    return text;
}

bool StreamingAssets::Existed(std::string_view filePath) {
    const std::filesystem::path path(filePath);
    return GetFilesInDir(path.parent_path().native()).contains(path.filename().native());
}

const StringSet& StreamingAssets::GetFilesInDir(std::string_view dir) {
    const auto [entry, isNew] = folderLookup.try_emplace(Resolve(dir));
    if (isNew) {
        std::error_code error;
        for (std::filesystem::directory_iterator file(entry->first, error), end; file != end; file.increment(error)) {
            entry->second.insert(file->path().filename().native());
        }
    }
    return entry->second;
}

}  // namespace skiff
