#pragma once

#include "assets/pools/pool_base.h"

namespace skiff {

/// One polled request to whichever pool serves it, and afterwards the one reference that it won. While it waits, a poll
/// looks up no names.
class AssetClaim {
public:
    AssetClaim() = default;
    AssetClaim(AssetKeyView key, AssetPoolBase& pools) : key(key.abName, key.assetName), pools(&pools) {}
    /// For a template of a UI data file: its hidden instance, or else its identifier.
    AssetClaim(AssetKeyView key, bool isWholeTemplate)
        : key(key.abName, key.assetName), isWholeTemplate(isWholeTemplate) {}

    const AssetKey& GetKey() const { return key; }
    /// True for a template of a UI data file, whose instances are nodes of the object engine.
    bool IsNodeTemplate() const { return !pools; }
    /// Null until a poll has won it, and if it has been destroyed since.
    RefCounted* GetAsset() const { return asset.Get(); }

    /// True once the asset is held.
    bool Poll(LoadPriority loadPriority, bool isRetryDownloadAgain);
    /// What the last poll led to.
    bool HasFailed() const;
    /// Asks for the hidden instance from now on, unless the identifier is held already.
    void WantWholeTemplate();
    /// Stops the building of a hidden instance. Other loads go on, and their assets fall idle.
    void CancelBuilding() const;
    /// Gives the reference back, if there is one.
    void Release();
    /// True while the bundle that holds the asset is still being fetched.
    bool IsFileOnItsWay() const;

private:
    AssetKey key;
    Ref<RefCounted> asset;
    bool isHeld = false;

    /// Null for a template of a UI data file.
    AssetPoolBase* pools = nullptr;
    AssetPoolBase::Ticket ticket;

    bool isWholeTemplate = false;
    int rguiDataId = -1;
    LoadPriority polledPriority = LoadPriority::StealLow;
};

}  // namespace skiff
