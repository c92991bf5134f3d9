#pragma once

#include <string>

#include "assets/instance_pools.h"
#include "object/data/data_pool.h"

namespace skiff {

struct GameObjAttachItem {
    static constexpr std::string_view kPoolName = "RGUIGameObjectAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.ConfigStringId("bundleName", bundleNameStrId);
        f.ConfigStringId("assetName", assetNameStrId);
        f.Float("delayTime", delayTime);
    }

    int bundleNameStrId = -1;
    int assetNameStrId = -1;
    float delayTime = 0;
};
using RGUIGameObjectAttachComDataPool = ComDataPool<GameObjAttachItem>;

/// Hangs a pooled instance of a template below its node, a set delay after the node is enabled, and gives it back when
/// the node is disabled, when its owner switches effects off, or when the template changes. While its owner forces
/// rendering off it keeps what it holds but makes nothing new.
class RGUIGameObjecAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::GameObjectAttach;
    using Completion = GameObjects::Completion;

    void Release() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    // The wanted template; setting them starts nothing.
    const std::string& GetBundleName() const { return bundleName; }
    void SetBundleName(std::string_view value) { bundleName = value; }
    const std::string& GetAssetName() const { return assetName; }
    void SetAssetName(std::string_view value) { assetName = value; }

    /// Names as ids of the string pool. With both names held already, nothing happens and nothing is called back.
    void ChangeAsset(int bundleNameId, int assetNameId, Completion complete);
    void SetIsDisableEffect(bool value);
    /// The level is only kept.
    void SetIsSceneOptimize(bool isDisableEffect, int effectOverrideQualityLevel);
    void SetIsForceRenderingOff(bool value);
    bool IsLoadComplete() const;
    /// Makes the held instance the wanted one; its id, or 0 for none.
    int DoUpdateAttachObj(Completion complete);
    void OnLoadComplete(host::Object* /*effect*/) {}

    int GetGoItemId() const { return goItemId; }
    float GetDelayTime() const { return delayTime; }
    bool GetIsDisableEffect() const { return isDisableEffect; }
    bool GetIsForceRenderingOff() const { return isForceRendereringOff; }
    int GetEffectOverrideQualityLevel() const { return effectOverrideQualityLevel; }

    struct InspectorInfo {
        std::string abNameStr;
        std::string assetNameStr;
        float delay = 0;
        bool isDisableEffect = false;
        bool isForceRendereringOff = false;
    };
    /// What the inspector shows: the wanted template, not the one held.
    void GetInspectorInfo(InspectorInfo& info) const {
        info = {bundleName, assetName, delayTime, isDisableEffect, isForceRendereringOff};
    }

private:
    void ReleaseHeld(bool isDelayDestroy);

    bool isDisableEffect = false;
    int effectOverrideQualityLevel = -1;
    int goItemId = 0;
    std::string bundleName;
    std::string assetName;
    std::string currentBundleName;
    std::string currentAssetName;
    bool isForceRendereringOff = false;
    float delayTime = 0;
    float timeStamp = 0;
};

}  // namespace skiff
