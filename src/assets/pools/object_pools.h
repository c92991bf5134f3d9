#pragma once

#include "assets/pools/pool_base.h"
#include "render/objects/render_object.h"

namespace skiff {

/// The pool of one type of engine object, read from native-data bundles. An idle object is destroyed after a time that
/// shrinks as memory runs short. A pointer that it gives is good until its reference is given back.
class RAssetPools final : public AssetPoolBase {
public:
    /// The kind of memory that the objects occupy.
    SKIFF_MEMBER_ENUM(UnloadMemType, int, None, Native, Graphic, Managed);

    class IRAssetPool {
    public:
        virtual void OnLoadAsset(std::string_view bundleName, std::string_view assetName, RGUIAssetBundle& assetBundle,
                                 RObject& asset) = 0;
        /// Just before the object is destroyed.
        virtual void OnUnloadAsset(std::string_view bundleName, std::string_view assetName, RObject* asset) = 0;

    protected:
        ~IRAssetPool() = default;
    };

    struct Setting : CommonSetting {
        /// Chooses the idle time by the kind of memory, and by how much of it the device has.
        explicit Setting(UnloadMemType unloadMemType);

        UnloadMemType unloadMemType;
        /// In seconds, while memory is plentiful.
        int maxUnloadAssetTime;
        IRAssetPool* assetPool = nullptr;
    };

    RAssetPools();
    ~RAssetPools() override;

    void Initialize(RObjectType assetType, const Setting& setting);

    // A result carries one reference.
    RObject* TryGetAsset(std::string_view bundleName, std::string_view assetName);
    RObject* TryGetOrLoadAsset(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                               bool isRetryDownloadAgain, MemoryTag memoryTag);

private:
    static constexpr int kTagCount = static_cast<int>(MemoryTag::MaxCount);

    LoadProgress Load(AssetItem& item, RGUIAssetBundle& bundle) override;
    void OnLoaded(AssetItem& item, RGUIAssetBundle& bundle) override;
    void OnTaken(AssetItem& item) override;
    void OnIdle(AssetItem& item) override;
    void OnForgotten(AssetItem& item) override;
    void UpdateUnloadAssets() override;
    void OnDestroyed() override { curUnloadMemoryTagIndex = 0; }

    int GetUnloadTime(MemoryTag memoryTag) const;
    void UpdateUnloadAssets(MemoryTag memoryTag, int& budget);
    void InternalUnloadAsset(AssetItem& item);

    RObjectType assetType = RObjectType::Unknown;
    Setting setting{UnloadMemType::None};
    /// The idle objects of each memory tag, longest idle first.
    std::array<RLinkedList<AssetItem*>, kTagCount> waitUnloadAssetLists;
    int curUnloadMemoryTagIndex = 0;
};

}  // namespace skiff
