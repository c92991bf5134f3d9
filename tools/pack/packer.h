#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skiff::pack {

class Package;

/// The runtime's own "builtin/" sources, where this packer was built.
std::filesystem::path DefaultBuiltinSources();

struct PackOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    std::filesystem::path builtinSources = DefaultBuiltinSources();
    /// Runs before the stages, for a caller that generates content of its own.
    std::function<void(Package&)> prepare = {};
};

struct PackResult {
    std::string assetVersion;
    int fileCount = 0;
    /// What was read and left unused, one line each.
    std::vector<std::string> notes;
};

/// Turns a content folder into "cdn/" and "builtin/" below the output folder, and touches nothing else there.
/// Throws PackError, and leaves the earlier output as it was, if anything is wrong.
PackResult Pack(const PackOptions& options);

}  // namespace skiff::pack
