#pragma once

#include <optional>
#include <string_view>

namespace skiff {

class MemStream;

/// Where the asset with a given guid lies. Binary tables refer to assets by guid only.
class WebGLDatabase {
public:
    /// Texts of the string pool.
    struct AssetPath {
        std::string_view abName;
        std::string_view assetName;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Ids below 1 stand for no asset. Any other miss is logged, once.
    static std::optional<AssetPath> GuidToPath(int guidStrId, bool isCheckExistInManifest = false);
};

}  // namespace skiff
