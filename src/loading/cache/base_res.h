#pragma once

#include <functional>
#include <string_view>

#include "host/base/text.h"
#include "loading/load_types.h"

namespace skiff {
namespace host {
class GameObject;
}

class MemStream;

/// What must stay for the whole run: bundles that stay loaded, assets that are never unloaded, and templates that are
/// never destroyed, some with the assets attached to them. Policies only grow. The bundle cache owns the one object.
class WebGLBaseRes {
public:
    using PolicyListener =
        std::function<void(std::string_view abName, std::string_view assetName, AssetUnloadPolicy policy)>;

    /// Reads the setting's four lists at the stream's position, and installs them in the bundle cache.
    static void ReadSetting(MemStream& stream);
    /// Listeners last until `Dispose`.
    static void SetAssetPolicyChangeAction(PolicyListener action);
    static void NotifyAssetChangePolicy(std::string_view abName, std::string_view assetName, AssetUnloadPolicy policy);
    /// Marks the installed setting unread and drops the listeners.
    static void Dispose();
    static void Update() {}

    /// Set once the setting's lists are in.
    bool isInitialized = false;

    bool IsHoldCacheAb(std::string_view abName) const { return cacheAbNameSet.contains(abName); }
    AssetUnloadPolicy GetAssetUnloadPolicy(std::string_view abName, std::string_view assetName) const;
    GoDestroyPolicy GetGoDestroyPolicy(std::string_view assetName) const;

    /// Makes a template and its attached assets resident: now if it is loaded, and otherwise when it is.
    void SetDonotDestroyGoAndAttach(std::string_view abName, std::string_view assetName);
    /// The template pools call it for every template that they hand out.
    void OnLoadGameObject(std::string_view assetName, host::GameObject* gameObject);

private:
    StringSet cacheAbNameSet;
    /// Names of bundles and of assets.
    StringMap<AssetUnloadPolicy> assetUnloadPolicyDic;
    /// Names of templates.
    StringMap<GoDestroyPolicy> goDestroyPolicyDic;
    /// False while the template has yet to load.
    StringMap<bool> donotDestroyGoAndAttachDic;
};

}  // namespace skiff
