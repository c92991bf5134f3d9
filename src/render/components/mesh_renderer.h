#pragma once

#include "object/data/data_pool.h"
#include "render/components/renderer.h"

namespace skiff {

struct MeshRendererItem {
    static constexpr std::string_view kPoolName = "RGUIMeshRendererDatas";
    template <class Fields>
    void Describe(Fields& f) {
        f.Enum("reflectionProbeUsage", reflectionProbeUsage, host::ReflectionProbeUsage::BlendProbes);
        f.Int("renderingLayerMask", renderingLayerMask, 1);
        f.Short("sortingOrder", sortingOrder);
    }

    host::ReflectionProbeUsage reflectionProbeUsage = host::ReflectionProbeUsage::BlendProbes;
    uint32_t renderingLayerMask = 1;
    int16_t sortingOrder = 0;
};
using RGUIMeshRendererComDataPool = ComDataPool<MeshRendererItem>;

/// Draws the mesh of its node's mesh filter.
class RGUIMeshRenderer final : public RGUIRenderer {
public:
    static constexpr ComType kComType = ComType::MeshRenderer;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;

    /// For a mesh that its shader moves: the batch renderer culls by these instead of the mesh's bounds.
    void SetLocalBounds(const Bounds& bounds);

private:
    void Apply(const MeshRendererItem& item, bool isHostEnabled);
};

}  // namespace skiff
