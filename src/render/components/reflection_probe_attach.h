#pragma once

#include "host/render/reflection_probe.h"
#include "object/data/data_pool.h"

namespace skiff {

class RTexture;

struct ReflectionProbeAttachItem {
    struct Probe {
        int reflectionProbeLinkId;
        /// Of its cube texture.
        int guidStrId;
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("node", reflectionProbeLinkId, fields::Width::Int);
            f.Guid("texture", guidStrId, true);
        }
    };

    static constexpr std::string_view kPoolName = "RGUIReflectionProbeAttachComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("probes", probes);
    }

    std::vector<Probe> probes;
};
using RGUIReflectionProbeAttachComDataPool = ComDataPool<ReflectionProbeAttachItem>;

/// Loads the pictures of a template's reflection probes, and hands them over together once the last has arrived. It
/// holds them until it is destroyed.
class RGUIReflectionProbeAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ReflectionProbeAttach;

    void ReadInPool(int index) override { probes = RGUIReflectionProbeAttachComDataPool::GetItem(*this, index).probes; }
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    SKIFF_MEMBER_ENUM(LoadState, int, None, Loading, Loaded);
    struct InspectorInfo {
        struct Probe {
            std::string abName;
            std::string assetName;
            host::ReflectionProbe* reflectionProbe = nullptr;
            LoadState loadState = LoadState::None;
            RTexture* texture = nullptr;
        };
        std::vector<Probe> probeList;
    };
    /// A copy of what the inspector shows: the pictures being loaded, in their order.
    void GetInspectorInfo(InspectorInfo& info) const {
        info = {};
        for (const LoadItem& item : loadProbeList) {
            info.probeList.push_back(
                {item.abName, item.assetName, item.reflectionProbe.Get(), item.loadState, item.texture.Get()});
        }
    }

private:
    struct LoadItem {
        std::string abName;
        std::string assetName;
        Ref<host::ReflectionProbe> reflectionProbe;
        LoadState loadState = LoadState::None;
        /// Once it has been loaded.
        Ref<RTexture> texture;
    };

    void TryInitialize();

    std::span<const ReflectionProbeAttachItem::Probe> probes;
    /// One for each of `probes`.
    std::vector<Ref<host::ReflectionProbe>> linkedProbes;
    std::vector<LoadItem> loadProbeList;
    bool isInitialized = false;
    /// Loaded once every picture has been handed over.
    LoadState allProbeLoadState = LoadState::None;
};

}  // namespace skiff
