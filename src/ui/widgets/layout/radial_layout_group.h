#pragma once

#include "ui/widgets/layout/layout_group.h"

namespace skiff {

/// Puts all its children, the inactive ones too, on an arc about its origin. It asks for no size and drives nothing.
class RGUIRadialLayoutGroup final : public RGUILayoutGroup {
public:
    static constexpr ComType kComType = ComType::RadialLayoutGroup;

    /// Angles are degrees, counter-clockwise from the right.
    struct Item {
        static constexpr std::string_view kPoolName = "RGUIRadialLayoutGroupComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("distance", distance);
            f.Float("minAngle", minAngle);
            f.Float("maxAngle", maxAngle, 360);
            f.Float("startAngle", startAngle);
        }

        float distance = 0;
        // Each child gets an equal share of the range, so the last one stops a step short of its end.
        float minAngle = 0;
        float maxAngle = 0;
        float startAngle = 0;
    };

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnCalcLayout() override {}
    void OnControlLayout() override;
    void Release() override;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
};
using RGUIRadialLayoutGroupComDataPool = ComDataPool<RGUIRadialLayoutGroup::Item>;

}  // namespace skiff
