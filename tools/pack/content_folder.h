#pragma once

#include "pack/byte_writer.h"
#include "pack/source.h"

#include <filesystem>
#include <string>

namespace skiff::pack {

/// A source file that stands for one asset.
struct AssetFile {
    /// From the content folder: "assets/uis/icons/gem.png".
    std::string path;
    /// The folders below "assets/": "uis/icons". Empty for a built-in resource.
    std::string bundle;
    /// "gem.png"; for a built-in resource, its path below "builtin/" without the suffix that was asked for.
    std::string name;
};

/// The folder being packed. Paths are relative to it and use "/". Its "builtin/" lies over the runtime's own built-in
/// sources, so a game replaces any of them file by file. A file that cannot be read is a PackError.
class ContentFolder {
public:
    ContentFolder(std::filesystem::path root, std::filesystem::path defaultBuiltin);

    bool Exists(std::string_view path) const;
    Bytes ReadBytes(std::string_view path) const;
    std::string ReadText(std::string_view path) const;
    Source ReadJson(std::string_view path) const;
    /// A missing Source if there is no such file; for settings that lie beside an asset.
    Source ReadOptionalJson(std::string_view path) const;

    /// Every file at any depth below `folder` whose name ends in `suffix`, sorted. Hidden files are passed over.
    std::vector<std::string> List(std::string_view folder, std::string_view suffix = {}) const;
    /// The files "assets/<bundle>/<name>" ending in `suffix`.
    std::vector<AssetFile> Assets(std::string_view suffix) const;
    /// The files "builtin/<name><suffix>".
    std::vector<AssetFile> Builtins(std::string_view suffix) const;

    /// Where a path lies on disk. An absolute path stays as it is.
    std::filesystem::path Locate(std::string_view path) const;

private:
    std::filesystem::path root;
    std::filesystem::path defaultBuiltin;
};

}  // namespace skiff::pack
