/*
 * Looks a script up in the search folders in the order they were added, the first that opens
 * winning, and hands out a view into one buffer that the source owns.
 */
#include "host/lua/file_source.h"

#include <fstream>
#include <iterator>

namespace skiff::lua {
namespace {

FileSource* current = nullptr;

// With folder "scripts", both "door" and "door.lua" give "scripts/door.lua".
std::string PathOf(const std::string& folder, std::string_view fileName) {
    constexpr std::string_view kExtension = ".lua";
    std::string path = folder + '/';
    path += fileName;
    if (!fileName.ends_with(kExtension)) path += kExtension;
    return path;
}

}  // namespace

FileSource::FileSource() {
    current = this;
}

FileSource::~FileSource() {
    FileSource::Dispose();
}

FileSource* FileSource::Current() {
    return current;
}

void FileSource::Dispose() {
    // A newer source stays current when an older one is disposed.
    if (current == this) current = nullptr;
    searchPaths.clear();
}

void FileSource::UnloadTextAssets() {
    // Unlike clear(), the swap gives up the capacity too; views from ReadFile dangle afterwards.
    std::string().swap(lastRead);
}

std::optional<std::string_view> FileSource::ReadFile(std::string_view fileName) {
    for (const std::string& folder : searchPaths) {
        // Binary mode keeps bytecode unaltered.
        if (std::ifstream file{PathOf(folder, fileName), std::ios::binary}) {
            lastRead.assign(std::istreambuf_iterator<char>(file), {});
            return lastRead;
        }
    }
    return std::nullopt;
}

std::string FileSource::FindFileError(std::string_view fileName) const {
    if (searchPaths.empty()) return "\n\tno file '" + std::string(fileName) + "'";
    std::string text;
    for (const std::string& folder : searchPaths) {
        // Built by PathOf as in ReadFile, so the message lists the paths tried.
        text += "\n\tno file '" + PathOf(folder, fileName) + "'";
    }
    return text;
}

void FileSource::AddSearchPath(std::string folder) {
    searchPaths.push_back(std::move(folder));
}

}  // namespace skiff::lua
