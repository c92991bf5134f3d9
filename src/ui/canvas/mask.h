#pragma once

#include "object/data/data_pool.h"

namespace skiff {

class RMaterial;

struct Masktem {
    static constexpr std::string_view kPoolName = "RGUIMaskComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("showMaskGraphic", showMaskGraphic, true);
    }

    bool showMaskGraphic = false;
};
using RGUIMaskComDataPool = ComDataPool<Masktem>;

/// Clips the nodes below it to the shape of its node's graphic, through the stencil buffer. Each level of nesting has
/// one bit, so eight levels are the most that work.
class RGUIMask final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Mask;

    RGUIMask() { ++existingCount; }
    ~RGUIMask() override { --existingCount; }
    RGUIMask(const RGUIMask&) = delete;
    RGUIMask& operator=(const RGUIMask&) = delete;

    /// Whether any mask exists, on a node or waiting in its pool. While none does, no graphic can be under one.
    static bool AnyExists() { return existingCount > 0; }

    void ReadInPool(int index) override {
        showMaskGraphic = RGUIMaskComDataPool::GetItem(*this, index).showMaskGraphic;
    }
    void OnEnableInNodeTree() override { SetMasking(true); }
    void OnDisableInNodeTree() override;
    void Release() override;

    /// Sets up the draw that takes the mask away again, and gives the variant of `material` that writes it, which the
    /// caller gives back to `RGUIStencilMaterial`. Null while the mask is off.
    RMaterial* UpdateMask(RMaterial* material, int stencilDepth);
    /// What the inspector shows.
    void GetInspectorInfo(bool& outShowMaskGraphic) const { outShowMaskGraphic = showMaskGraphic; }

    /// Without it, the node's graphic only gives the shape.
    bool showMaskGraphic = false;

private:
    void SetMasking(bool isOn);
    void ReleaseUnmaskMaterial();

    Ref<RMaterial> unmaskMaterial;

    static inline int existingCount = 0;
};

}  // namespace skiff
