/*
 * Runs the whole packing job: it checks the folders, lets the stages fill a Package in memory,
 * writes the files to a staging folder and swaps that with the old output. The output folders are
 * replaced only after all files have been written, so an earlier failure leaves them alone.
 */
#include "pack/packer.h"

#include "pack/package.h"
#include "pack/stages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace skiff::pack {
namespace fs = std::filesystem;
namespace {

constexpr const char* kOutputFolders[] = {"cdn", "builtin"};

/// A folder beside the output, in which the new tree is built and the old one ends up.
class StagingFolder {
public:
    // The staging folder lies inside the output, since a rename does not work across file systems.
    // The process id keeps parallel runs apart. Both subfolders are made even if no file goes into
    // them, because Replace needs something to move.
    explicit StagingFolder(const fs::path& output) : path(output / (".packing-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        for (const char* folder : kOutputFolders) fs::create_directories(path / folder);
    }
    ~StagingFolder() {
        std::error_code ignored;
        // By now this usually holds the old tree. The error code overload is used because an
        // exception leaving a destructor would end the program.
        fs::remove_all(path, ignored);
    }

    const fs::path path;
};

void WriteFile(const fs::path& path, ByteSpan bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)).flush())
        throw PackError(path.string(), "cannot be written");
}

/// In one step where the file system can, so that a running server never sees half a tree.
void Replace(const fs::path& fresh, const fs::path& target) {
    // The exchange fails if there is no target yet, as on a first run. The steps below then move
    // any old tree to "cdn.old" or "builtin.old" in the staging folder, where the destructor
    // removes it.
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return;
    if (fs::exists(target)) fs::rename(target, fs::path(fresh) += ".old");
    fs::rename(fresh, target);
}

}  // namespace

fs::path DefaultBuiltinSources() {
    return SKIFF_BUILTIN_SOURCES;
}

PackResult Pack(const PackOptions& options) try {
    if (!fs::is_directory(options.source)) throw PackError(options.source.string(), "there is no such folder");
    if (fs::exists(options.output) && fs::equivalent(options.source, options.output))
        throw PackError(options.output.string(), "the output would replace the sources in \"builtin/\"");

    Package package(ContentFolder(options.source, options.builtinSources));
    if (options.prepare) options.prepare(package);
    RunStages(package);

    const StagingFolder staging(options.output);
    for (const auto& [path, bytes] : package.files) WriteFile(staging.path / path, bytes);
    for (const char* folder : kOutputFolders) Replace(staging.path / folder, options.output / folder);
    return {package.Shared<AssetVersion>().text, static_cast<int>(package.files.size()), package.GetNotes()};
} catch (const fs::filesystem_error& error) {
    throw PackError(error.path1().string(), error.code().message());
}

}  // namespace skiff::pack
