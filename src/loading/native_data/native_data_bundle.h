#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "loading/native_data/native_data.h"

namespace skiff {

class RObject;
enum class MemoryTag : int;
enum class RObjectType : int;

/// One downloaded buffer of meshes, textures or atlases in the engine's own formats. `NativeDataBundles` knows where
/// each record lies. An object is read on the first request for its name; every later one gets the same object.
class NativeDataBundle {
public:
    NativeDataBundle(std::string_view bundleName, WebGLNativeData nativeData);

    std::string_view GetBundleName() const { return bundleName; }
    ByteSpan GetNativeArray() const { return nativeData.GetNativeArray(); }
    /// Appends.
    void GetAllAssetNames(std::vector<std::string>& assetNames) const;

    /// A record that could not be read is logged, and not tried again.
    Ref<RObject> LoadAsset(std::string_view assetName, RObjectType type, MemoryTag memoryTag);
    /// Frees the bytes. Without the flag, the objects read so far stay with their holders.
    void Unload(bool unloadAllLoadedObjects);

private:
    struct AssetItem {
        bool hasFailed = false;
        Ref<RObject> asset;
    };

    /// The item of this name, made on the first request for it.
    AssetItem& ItemOf(std::string_view assetName);

    std::string bundleName;
    WebGLNativeData nativeData;
    /// Nearly every bundle holds one object, so the first name asked for is kept here and costs no heap block; any
    /// other follows in `otherAssets`, in the order asked for.
    std::optional<std::pair<std::string, AssetItem>> firstAsset;
    OrderedMap<std::string, AssetItem> otherAssets;
};

}  // namespace skiff
