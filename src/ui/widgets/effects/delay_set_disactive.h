#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Switches its node off a fixed real time after each activation, as a toast needs.
class RGUIDelaySetDisactive final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::DelaySetDisactive;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIDelaySetDisactiveComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("delayTime", delayTime, 5);
        }

        float delayTime = 5;
    };

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
    /// The real time at which the node goes off.
    float timeStamp = 0;
};
using RGUIDelaySetDisactiveComDataPool = ComDataPool<RGUIDelaySetDisactive::Item>;

}  // namespace skiff
