#pragma once

#include "host/render/light.h"
#include "object/data/data_pool.h"

namespace skiff {

struct LightItem {
    static constexpr std::string_view kPoolName = "RGUILightComDataPool";
    void Read(RecordReader& in);

    /// What a record does not hold has the host's default.
    host::LightSettings settings;
};
using RGUILightComDataPool = ComDataPool<LightItem>;

/// Sets up the host light of its node, once. That keeps its settings after the release.
class RGUILight final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Light;

    void NoneReadInPool() override { Apply({}, true); }
    void ReadInPool(int index) override { Apply(RGUILightComDataPool::GetItem(*this, index), isEnabled); }
    void Release() override { light = nullptr; }
    host::Component* GetComponent() const override { return light.Get(); }

private:
    void Apply(const LightItem& item, bool isHostEnabled);

    Ref<host::Light> light;
};

}  // namespace skiff
