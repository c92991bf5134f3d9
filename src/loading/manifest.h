#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace skiff {

class MemStream;
struct LzmaItem;

/// Every bundle that the client can fetch: host bundles, native-data bundles and the members of containers.
class WebGLAssetBundleManifest {
public:
    /// How to fetch a bundle. For a member of a container that has not been read yet, `lzmaName` is set and the digest
    /// and size are the container's. The texts stay valid until the tables change.
    struct Info {
        std::string_view md5;
        int size = 0;
        std::string_view lzmaName;
        bool isNativeData = false;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    /// Routes the container's members to it. A member that is routed elsewhere already stays so.
    static void AddLzma(const LzmaItem& lzmaItem);
    static void RemoveLzma(const LzmaItem& lzmaItem);
    static void AddNativeData(std::string_view abName, int md5StrId, int size, int assetCount);
    static void TryChangeABManifestForLang(std::string_view abName, int md5StrId, int byteSize);
    static void TryChangeNativeDataManifestForLang(std::string_view abName, int md5StrId, int byteSize);

    /// Also true for the bundle name of a template in a UI data file.
    static bool IsExists(std::string_view abName);
    /// The host bundles, in the order of the table. The texts stay valid until the tables change.
    static std::vector<std::string_view> GetABNameList();
    static bool IsNativeData(std::string_view abName);
    static int GetABAssetCount(std::string_view abName);
    static int TryGetABSize(std::string_view abName);
    static std::optional<Info> TryGetInfo(std::string_view abName);
};

}  // namespace skiff
