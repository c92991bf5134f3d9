/*
 * Packs content that a caller generates into a temporary folder, keeps the resulting init config
 * in memory and feeds it to the client's reader on demand. The constructor does the packing and
 * the file reading, so ReadInitConfig starts from bytes already at hand and can be called again
 * and again. The destructor removes the folder.
 */
#pragma once

#include <unistd.h>

#include <filesystem>

#include "host/base/files.h"
#include "host/base/format.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "pack/package.h"
#include "pack/packer.h"

namespace skiff::bench {

/// Generated content, packed into a temporary folder.
class PackedGame {
public:
    explicit PackedGame(std::function<void(pack::Package&)> generate) {
        host::CreateFolders(folder + "/source");
        version =
            pack::Pack({.source = folder + "/source", .output = folder, .prepare = std::move(generate)}).assetVersion;
        initConfig = host::ReadFile(Format("{0}/cdn/lzmas/initcfg_brotli_{1}", folder, version)).value();
    }
    ~PackedGame() { host::RemoveFolder(folder); }

    /// As at a start with a new asset version.
    void ReadInitConfig() const {
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        if (!WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", version, WebGLNativeData::Copy(initConfig), ""))
            throw std::runtime_error("the init config was refused");
    }

    // The process id keeps two processes that run at once out of each other's folder, which the
    // destructor deletes whole.
    const std::string folder = Format("{0}/skiff-bench-{1}", std::filesystem::temp_directory_path().string(), getpid());
    std::string version;
    Bytes initConfig;
};

}  // namespace skiff::bench
