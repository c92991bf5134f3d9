/*
 * Holds the policies for bundles, assets and templates that stay resident. ReadSetting builds a
 * complete object from the stream and hands it to the bundle cache, which owns it from then on.
 * Templates listed with their attachments are settled later, when OnLoadGameObject first sees them
 * loaded: it then extends the policy maps and tells the listeners about each attached asset.
 */
#include "loading/cache/base_res.h"

#include "core/streams/mem_stream.h"
#include "host/base/event.h"
#include "loading/cache/bundle_cache.h"
#include "loading/preload.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

// Kept apart from the setting object, so listeners added before ReadSetting survive the
// installation of a new one.
Event<std::string_view, std::string_view, AssetUnloadPolicy> changeAssetPolicyActions;

StringSet ReadNames(MemStream& stream) {
    StringSet names;
    // Each name is stored as the integer id of a pooled string, and repeated names collapse in the
    // set.
    for (int left = stream.ReadCount(sizeof(int)); left > 0; --left)
        names.emplace(StringPool::GetString(stream.ReadInt()));
    return names;
}

template <class Policy>
StringMap<Policy> ReadPolicies(MemStream& stream, Policy policy) {
    StringMap<Policy> policies;
    for (const std::string& name : ReadNames(stream)) policies.emplace(name, policy);
    return policies;
}

/// Of a listed name, or `otherwise`.
template <class Policy>
Policy Find(const StringMap<Policy>& policies, std::string_view name, Policy otherwise) {
    const auto found = policies.find(name);
    return found == policies.end() ? otherwise : found->second;
}

}  // namespace

void WebGLBaseRes::ReadSetting(MemStream& stream) {
    auto baseRes = std::make_unique<WebGLBaseRes>();
    baseRes->cacheAbNameSet = ReadNames(stream);
    baseRes->assetUnloadPolicyDic = ReadPolicies(stream, AssetUnloadPolicy::NotUnload);
    baseRes->goDestroyPolicyDic = ReadPolicies(stream, GoDestroyPolicy::NotDestroy);
    for (const std::string& name : ReadNames(stream)) baseRes->donotDestroyGoAndAttachDic.emplace(name, false);
    baseRes->isInitialized = true;
    // Installation must come before the call below, which asks the installed object which cached
    // bundles to make resident.
    WebGLBundleCache::SetBaseRes(std::move(baseRes));
    WebGLBundleCache::OnBaseResInitialize();
}

void WebGLBaseRes::SetAssetPolicyChangeAction(PolicyListener action) {
    changeAssetPolicyActions.Add(std::move(action));
}

void WebGLBaseRes::NotifyAssetChangePolicy(std::string_view abName, std::string_view assetName,
                                           AssetUnloadPolicy policy) {
    changeAssetPolicyActions(abName, assetName, policy);
}

void WebGLBaseRes::Dispose() {
    // The object stays installed and its policies still answer; only the flag is lowered.
    if (WebGLBaseRes* baseRes = WebGLBundleCache::GetBaseRes()) baseRes->isInitialized = false;
    changeAssetPolicyActions.Clear();
}

AssetUnloadPolicy WebGLBaseRes::GetAssetUnloadPolicy(std::string_view abName, std::string_view assetName) const {
    // An entry for the bundle decides first, and the asset's own name counts only when the bundle
    // isn't listed.
    return Find(assetUnloadPolicyDic, abName, Find(assetUnloadPolicyDic, assetName, AssetUnloadPolicy::Normal));
}

GoDestroyPolicy WebGLBaseRes::GetGoDestroyPolicy(std::string_view assetName) const {
    return Find(goDestroyPolicyDic, assetName, GoDestroyPolicy::Normal);
}

void WebGLBaseRes::SetDonotDestroyGoAndAttach(std::string_view abName, std::string_view assetName) {
    // A name that is already listed, by the setting or an earlier call, ends here, so listeners
    // aren't told again.
    if (!donotDestroyGoAndAttachDic.emplace(assetName, false).second) return;
    if (IPreloadPools* pools = WebGLPreLoad::GetPools())
        OnLoadGameObject(assetName, pools->DetectionPrefab(abName, assetName));
    NotifyAssetChangePolicy(abName, assetName, AssetUnloadPolicy::NotUnload);
}

void WebGLBaseRes::OnLoadGameObject(std::string_view assetName, host::GameObject* gameObject) {
    const auto listed = donotDestroyGoAndAttachDic.find(assetName);
    // The exchange runs last, so the mark turns true only for a listed template that is really
    // there. A null template leaves it false for a later load, and a repeated load stops here.
    if (!gameObject || listed == donotDestroyGoAndAttachDic.end() || std::exchange(listed->second, true)) return;
    goDestroyPolicyDic.emplace(assetName, GoDestroyPolicy::NotDestroy);
    for (const AttachedAsset& asset : GetAttachedAssets(*gameObject)) {
        // The key is the asset name alone, so the policy answers for that name in whatever bundle
        // it is asked about.
        assetUnloadPolicyDic.emplace(asset.assetName, AssetUnloadPolicy::NotUnload);
        NotifyAssetChangePolicy(asset.bundleName, asset.assetName, AssetUnloadPolicy::NotUnload);
    }
}

}  // namespace skiff
