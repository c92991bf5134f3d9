#pragma once

#include "ui/widgets/layout/layout_group.h"

namespace skiff {

/// Puts the centres of its children on a circle around its pivot. They keep their sizes.
class RGUICircleLayoutGroup final : public RGUILayoutGroup {
public:
    static constexpr ComType kComType = ComType::CircleLayoutGroup;
    /// Spread evenly over the whole circle, or along a part of it.
    SKIFF_MEMBER_ENUM(LayoutMode, int, Hypodispersion, Sector);

    /// Angles are degrees from the x axis towards the y axis.
    struct Item {
        static constexpr std::string_view kPoolName = "RGUICircleLayoutGroupComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.EnumOrAny("mode", mode, LayoutMode::Hypodispersion);
            f.Float("radius", radius);
            f.Float("initAngle", initAngle);
            f.Bool("keepRadLen", keepRadLen, false);
            f.Float("keepRadLenVal", keepRadLenVal);
            f.Float("sectorAngle", sectorAngle);
            f.Bool("sectorAlignCenter", sectorAlignCenter, false);
            f.Bool("sectorClockwise", sectorClockwise, true);
        }

        LayoutMode mode = LayoutMode::Hypodispersion;
        float radius = 0;
        float initAngle = 0;
        /// Neighbours in a sector are an arc of `keepRadLenVal` apart.
        bool keepRadLen = false;
        float keepRadLenVal = 0;
        float sectorAngle = 0;
        bool sectorAlignCenter = false;
        /// The angles grow from child to child.
        bool sectorClockwise = true;
    };

    void ReadInPool(int index) override;
    void NoneReadInPool() override;
    /// Places the children that the last layout step gathered and that are still there.
    void OnEnableInNodeTree() override {
        DropFormerChildren();
        CalculateRadial();
    }
    void Release() override;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    // Placing settles both axes and the group's sizes with them; each step places again, with the same result.
    void CalcLayoutInputHorizontal() override { CalculateRadial(); }
    void CalcLayoutInputVertical() override { CalculateRadial(); }
    void SetLayoutHorizontal() override { CalculateRadial(); }
    void SetLayoutVertical() override { CalculateRadial(); }

    void CalculateRadial();
    void Sector();
    void SetLayout(float initRad, float perRad);

    Item settings;
};
using RGUICircleLayoutGroupComDataPool = ComDataPool<RGUICircleLayoutGroup::Item>;

}  // namespace skiff
