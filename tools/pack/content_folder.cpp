/*
 * Finds, lists and reads the files of a content folder, with a second folder standing in for
 * missing files below "builtin/". Locate makes that choice for a single path, and Exists and the
 * readers go through it, so they agree on which file is meant. List walks both folders and merges
 * what it finds; Assets and Builtins split its paths into bundle and name.
 */
#include "pack/content_folder.h"

#include "pack/error.h"

#include <fstream>
#include <set>

namespace skiff::pack {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kAssetsFolder = "assets/";
constexpr std::string_view kBuiltinFolder = "builtin/";

void Collect(const fs::path& directory, const std::string& prefix, std::string_view suffix,
             std::set<std::string>& found) {
    // A folder that does not exist yields nothing, so content without "assets/" or "builtin/" is
    // no error.
    if (!fs::is_directory(directory)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // This passes over hidden folders too, with all that lies below them.
        if (name.starts_with('.')) continue;
        if (entry.is_directory())
            Collect(entry.path(), prefix + name + '/', suffix, found);
        else if (name.ends_with(suffix))
            found.insert(prefix + name);
    }
}

}  // namespace

ContentFolder::ContentFolder(fs::path root, fs::path defaultBuiltin)
    : root(std::move(root)), defaultBuiltin(std::move(defaultBuiltin)) {}

fs::path ContentFolder::Locate(std::string_view path) const {
    fs::path own = root / path;
    // With no own file, "builtin/shaders/a.glsl" becomes "shaders/a.glsl" below defaultBuiltin,
    // whether or not it exists there.
    if (path.starts_with(kBuiltinFolder) && !defaultBuiltin.empty() && !fs::exists(own))
        return defaultBuiltin / path.substr(kBuiltinFolder.size());
    return own;
}

bool ContentFolder::Exists(std::string_view path) const {
    return fs::is_regular_file(Locate(path));
}

Bytes ContentFolder::ReadBytes(std::string_view path) const {
    // Exists asks for a regular file, so a folder's path ends here too, before file_size is asked
    // about it.
    if (!Exists(path)) throw PackError(path, "there is no such file");
    const fs::path file = Locate(path);
    Bytes bytes(fs::file_size(file));
    if (!std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)))
        throw PackError(path, "cannot be read");
    return bytes;
}

std::string ContentFolder::ReadText(std::string_view path) const {
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

Source ContentFolder::ReadJson(std::string_view path) const {
    return Source::Parse(path, ReadText(path));
}

Source ContentFolder::ReadOptionalJson(std::string_view path) const {
    return Exists(path) ? ReadJson(path) : Source();
}

std::vector<std::string> ContentFolder::List(std::string_view folder, std::string_view suffix) const {
    std::string prefix(folder);
    if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
    std::set<std::string> found;
    Collect(root / prefix, prefix, suffix, found);
    // Both walks use the same prefix and fill one set, so a file that lies in both folders is
    // listed once, and Locate later picks the game's own.
    if (prefix.starts_with(kBuiltinFolder) && !defaultBuiltin.empty())
        Collect(defaultBuiltin / prefix.substr(kBuiltinFolder.size()), prefix, suffix, found);
    return {found.begin(), found.end()};
}

std::vector<AssetFile> ContentFolder::Assets(std::string_view suffix) const {
    std::vector<AssetFile> files;
    for (const std::string& path : List(kAssetsFolder, suffix)) {
        const std::string inner = path.substr(kAssetsFolder.size());
        const std::size_t slash = inner.rfind('/');
        if (slash == std::string::npos) throw PackError(path, "must lie in a folder, which names its bundle");
        files.push_back({path, inner.substr(0, slash), inner.substr(slash + 1)});
    }
    return files;
}

std::vector<AssetFile> ContentFolder::Builtins(std::string_view suffix) const {
    std::vector<AssetFile> files;
    for (const std::string& path : List(kBuiltinFolder, suffix))
        files.push_back(
            {path, "", path.substr(kBuiltinFolder.size(), path.size() - kBuiltinFolder.size() - suffix.size())});
    return files;
}

}  // namespace skiff::pack
