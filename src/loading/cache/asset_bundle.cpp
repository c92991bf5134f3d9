/*
 * Puts a host bundle and a native data bundle behind one type. The Wrap functions give null for
 * absent input, so an object made through them starts with exactly one of the two pointers set.
 * The loads first map the asset name to the language in use and then go to the kind of bundle they
 * serve. Unload clears both pointers, after which the object is invalid and its loads find
 * nothing.
 */
#include "loading/cache/asset_bundle.h"

#include "core/logs.h"
#include "host/base/log.h"
#include "loading/languages/languages.h"

namespace skiff {

Ref<RGUIAssetBundle> RGUIAssetBundle::Wrap(Ref<host::AssetBundle> assetBundle) {
    return assetBundle ? MakeRef<RGUIAssetBundle>(std::move(assetBundle), nullptr) : nullptr;
}

Ref<RGUIAssetBundle> RGUIAssetBundle::Wrap(std::string_view bundleName, WebGLNativeData nativeData) {
    if (!nativeData.IsVaild()) return nullptr;
    return MakeRef<RGUIAssetBundle>(nullptr, std::make_unique<NativeDataBundle>(bundleName, std::move(nativeData)));
}

RGUIAssetBundle::RGUIAssetBundle(Ref<host::AssetBundle> assetBundle, std::unique_ptr<NativeDataBundle> nativeDataBundle)
    : assetBundle(std::move(assetBundle)), nativeDataBundle(std::move(nativeDataBundle)) {
    // An object with neither bundle is still constructed: the error is only logged, and later
    // loads give null.
    if (IsInvalid()) WebGLLogs::LogError(WebGLLogType::Error_One, "[RGUIAssetBundle]BigBug!!!，必须指定AB");
}

std::string_view RGUIAssetBundle::GetBundleName() const {
    if (assetBundle) return assetBundle->GetName();
    // After Unload the name is empty, so a caller that needs it must copy it before unloading.
    return nativeDataBundle ? nativeDataBundle->GetBundleName() : "";
}

void RGUIAssetBundle::GetAllAssetNames(std::vector<std::string>& assetNames) const {
    // Clearing first means that an unloaded bundle leaves an empty list rather than the caller's
    // old contents.
    assetNames.clear();
    if (assetBundle)
        assetNames = assetBundle->GetAllAssetNames();
    else if (nativeDataBundle)
        nativeDataBundle->GetAllAssetNames(assetNames);
}

Ref<host::Object> RGUIAssetBundle::LoadAsset(std::string_view name, const host::AssetType* type) {
    const std::string_view assetName = WebGLLanguages::TryConvertToLangAssetName(GetBundleName(), name);
    if (nativeDataBundle)
        Log::Error("[RGUIAssetBundle] LoadAsset，BigBug!!! 数据化资源请不要用该接口：{0}, {1}", GetBundleName(),
                   assetName);
    // For native data this returns null right after the error above; an unloaded bundle gets here
    // without a message.
    if (!assetBundle) return nullptr;
    Ref<host::Object> asset = assetBundle->LoadAsset(assetName, type);
    if (!asset)
        Log::Error("[RGUIAssetBundle] LoadAsset，从AssetBundle中加载资源失败：{0}, {1}, {2}", assetBundle->GetName(),
                   GetBundleName(), assetName);
    return asset;
}

Ref<host::AssetRequest> RGUIAssetBundle::LoadAssetAsync(std::string_view name, const host::AssetType* type) {
    // One empty request serves every such call: it is done at once, with no asset, and nothing can change it.
    static const Ref<host::AssetRequest> errorAssetBundleRequest = MakeRef<host::AssetRequest>();
    if (!assetBundle) return errorAssetBundleRequest;
    // The language's variant, as a load within the call gives: an unhurried load must not show another language.
    return assetBundle->LoadAssetAsync(WebGLLanguages::TryConvertToLangAssetName(GetBundleName(), name), type);
}

Ref<RObject> RGUIAssetBundle::LoadAsset(std::string_view name, RObjectType type, MemoryTag memoryTag) {
    const std::string_view assetName = WebGLLanguages::TryConvertToLangAssetName(GetBundleName(), name);
    // The mirror of the host load: a host bundle logs the misuse, then the null check below ends
    // the call.
    if (assetBundle)
        Log::Error("[RGUIAssetBundle] LoadAsset RObject，BigBug!!! 非数据化资源请不要用该接口：{0}, {1}, {2}",
                   assetBundle->GetName(), GetBundleName(), assetName);
    if (!nativeDataBundle) return nullptr;
    Ref<RObject> asset = nativeDataBundle->LoadAsset(assetName, type, memoryTag);
    if (!asset)
        Log::Error("[RGUIAssetBundle] LoadAsset RObject，从NativeDataBundle中加载资源失败：{0}, {1}", GetBundleName(),
                   assetName);
    return asset;
}

void RGUIAssetBundle::Unload(bool unloadAllLoadedObjects) {
    // The member is emptied before the bundle is told to unload, so a second or nested call finds
    // null and does nothing, while the local reference keeps the bundle alive until its Unload
    // returns.
    if (const Ref<host::AssetBundle> bundle = std::exchange(assetBundle, nullptr))
        bundle->Unload(unloadAllLoadedObjects);
    if (const auto bundle = std::exchange(nativeDataBundle, nullptr)) bundle->Unload(unloadAllLoadedObjects);
}

}  // namespace skiff
