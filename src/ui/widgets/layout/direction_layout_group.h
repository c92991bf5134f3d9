#pragma once

#include "ui/widgets/layout/layout_group.h"

namespace skiff {

/// The arrays are by axis.
struct DirectionLayoutGroupItem {
    static constexpr std::string_view kPoolName = "RGUIDirectionLayoutGroupComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float4Id("padding", paddingVecId, {}, fields::Width::Int);
        f.Float("spacing", spacing);
        f.Enum("childAlignment", childAlignment, TextAnchor::UpperLeft);
        f.Bits({{"reverseArrangement", reverseArrangement, false},
                {"childControlWidth", childControl[0], true},
                {"childControlHeight", childControl[1], true},
                {"childScaleWidth", childScale[0], false},
                {"childScaleHeight", childScale[1], false},
                {"childForceExpandWidth", childForceExpand[0], true},
                {"childForceExpandHeight", childForceExpand[1], true}});
        f.Bool("isVertical", isVertical, false);
    }

    int paddingVecId = 0;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool reverseArrangement = false;
    /// The group sizes the children, from what they ask for.
    std::array<bool, 2> childControl{true, true};
    /// A child takes up room in proportion to its scale.
    std::array<bool, 2> childScale{};
    /// Every child is flexible.
    std::array<bool, 2> childForceExpand{true, true};
    bool isVertical = false;
};
using RGUIDirectionLayoutGroupComDataPool = ComDataPool<DirectionLayoutGroupItem>;

/// Lays its children out in one row or one column.
class RGUIDirectionLayoutGroup final : public RGUILayoutGroup {
public:
    static constexpr ComType kComType = ComType::DirectionLayoutGroup;

    void ReadInPool(int index) override;
    void Release() override;
    // The vertical axis goes first in both.
    void OnCalcLayout() override;
    void OnControlLayout() override;

    float GetSpacing() const { return settings.spacing; }

    struct InspectorInfo {
        RectOffset padding;
        DirectionLayoutGroupItem settings;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const {
        info.padding = GetPadding();
        info.settings = settings;
        // The record's alignment is only where the group's own starts; scripts may have changed it since.
        info.settings.childAlignment = childAlignment;
    }
    void SetSpacing(float value) { settings.spacing = value; }
    void SetIsVertical(bool value) { settings.isVertical = value; }
    void SetChildControlWidth(bool value) { settings.childControl[0] = value; }
    void SetChildControlHeight(bool value) { settings.childControl[1] = value; }
    void SetChildForceExpandWidth(bool value) { settings.childForceExpand[0] = value; }
    void SetChildForceExpandHeight(bool value) { settings.childForceExpand[1] = value; }
    /// Marks the layout changed, so that what the setters stored takes effect.
    void UpdateLayoutGroup();

protected:
    void CalcLayoutInputHorizontal() override { CalcAlongAxis(0); }
    void CalcLayoutInputVertical() override { CalcAlongAxis(1); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1); }

private:
    bool IsMainAxis(int axis) const { return settings.isVertical == (axis == 1); }
    LayoutSize GetChildSizes(const RGUINode& child, int axis) const;
    float GetChildScale(const RGUINode& child, int axis) const;
    RGUINode& GetChildToPlace(std::size_t turn) const;

    void CalcAlongAxis(int axis);
    void SetChildrenAlongAxis(int axis);
    void PlaceAlong(int axis);
    void PlaceAcross(int axis);
    void PlaceInSlot(RGUINode& child, int axis, float start, float length) const;

    DirectionLayoutGroupItem settings;
};

}  // namespace skiff
