#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "host/base/bytes.h"
#include "loading/host_load.h"

namespace skiff::test {

/// The file cache of a web host's page, which holds `file` under every name; empty, it holds nothing usable.
struct HostPageCache final : IWebGLLoad {
    bool IsExistLzmaDecompressInWxCache(std::string_view, int& fileSize) override {
        fileSize = static_cast<int>(file.size());
        return true;
    }
    int TryLoadBytesInWxCache(std::string_view, std::span<uint8_t> buffer) override {
        std::ranges::copy(file, buffer.begin());
        return static_cast<int>(file.size());
    }

    Bytes file;
};

}  // namespace skiff::test
