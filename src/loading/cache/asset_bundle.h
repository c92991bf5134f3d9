#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/bundle/asset_bundle.h"
#include "loading/native_data/native_data_bundle.h"

namespace skiff {

/// One loaded bundle: either the host's, or native data. Asset names are mapped to the language in use.
class RGUIAssetBundle final : public RefCounted {
public:
    // Null if there is no bundle, or no bytes.
    static Ref<RGUIAssetBundle> Wrap(Ref<host::AssetBundle> assetBundle);
    static Ref<RGUIAssetBundle> Wrap(std::string_view bundleName, WebGLNativeData nativeData);

    RGUIAssetBundle(Ref<host::AssetBundle> assetBundle, std::unique_ptr<NativeDataBundle> nativeDataBundle);

    /// True once it has been unloaded.
    bool IsInvalid() const { return !assetBundle && !nativeDataBundle; }
    bool IsNativeDataBundle() const { return nativeDataBundle != nullptr; }
    NativeDataBundle* GetNativeDataBundle() const { return nativeDataBundle.get(); }
    host::AssetBundle* GetAssetBundle() const { return assetBundle.Get(); }
    std::string_view GetBundleName() const;
    /// Replaces the list's contents.
    void GetAllAssetNames(std::vector<std::string>& assetNames) const;

    /// From a host bundle. A null type stands for any. Failures are logged.
    Ref<host::Object> LoadAsset(std::string_view name, const host::AssetType* type);
    template <class T>
    Ref<T> LoadAsset(std::string_view name) {
        return RefCast<T>(LoadAsset(name, &T::kAssetType));
    }
    /// Without a host bundle, a request that is done and has no asset.
    Ref<host::AssetRequest> LoadAssetAsync(std::string_view name, const host::AssetType* type);
    /// From native data. Failures are logged.
    Ref<RObject> LoadAsset(std::string_view name, RObjectType type, MemoryTag memoryTag);

    void Unload(bool unloadAllLoadedObjects);

private:
    Ref<host::AssetBundle> assetBundle;
    std::unique_ptr<NativeDataBundle> nativeDataBundle;
};

}  // namespace skiff
