#pragma once

#include "assets/pools/pool_base.h"

namespace skiff {
namespace host {
class Object;
struct AssetType;
}  // namespace host

/// The pool of one type of host asset. An idle asset stays until memory is short and its life time, which grows with
/// use, is over. A pointer that it gives is good until its reference is given back.
class WebGLAssetPools final : public AssetPoolBase {
public:
    class IAssetPool {
    public:
        virtual void OnLoadAsset(std::string_view bundleName, std::string_view assetName, RGUIAssetBundle& assetBundle,
                                 host::Object& asset) = 0;
        /// A refusal ends the pass's unloading.
        virtual bool CanUnloadAsset(std::string_view bundleName, std::string_view assetName, host::Object* asset) = 0;
        virtual void OnUnloadAsset(std::string_view bundleName, std::string_view assetName, host::Object* asset) = 0;

    protected:
        ~IAssetPool() = default;
    };

    struct Setting : CommonSetting, LifeLevel::Setting {
        /// Chooses the life times by the device's memory.
        Setting();

        /// The pool holds templates.
        bool isGameObject = false;
        LifeLevel::Times lifeTimes;
        IAssetPool* assetPool = nullptr;
    };

    WebGLAssetPools();
    ~WebGLAssetPools() override;

    /// A null type stands for any.
    void Initialize(const host::AssetType* assetType, const Setting& setting);

    // A result carries one reference.
    host::Object* TryGetAsset(std::string_view bundleName, std::string_view assetName);
    host::Object* TryGetOrLoadAsset(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                    bool isRetryDownloadAgain, MemoryTag memoryTag);
    /// Takes no reference.
    host::Object* DetectionAsset(std::string_view bundleName, std::string_view assetName) const;

private:
    void OnQueued(AssetItem& item) override;
    void OnAccepted(AssetItem& item, LoadPriority loadPriority) override;
    LoadProgress Load(AssetItem& item, RGUIAssetBundle& bundle) override;
    void OnLoaded(AssetItem& item, RGUIAssetBundle& bundle) override;
    void OnTaken(AssetItem& item) override;
    void OnForgotten(AssetItem& item) override;
    void OnBundleLetGo(AssetBundleItem& bundle) override;
    void UpdateUnloadAssets() override;
    void AfterUnloadScans() override;
    void OnDestroyed() override;

    /// Gives the cost.
    int TryUnload(AssetItem& item);
    void InternalUnloadAsset(AssetItem& item);

    const host::AssetType* assetType = nullptr;
    Setting setting;
    ScanList<AssetItem> waitUnloadAssetList;
    std::vector<Ref<host::Object>> waitDelayDestroyList;
};

}  // namespace skiff
