#pragma once

#include "ui/widgets/layout/layout_group.h"

namespace skiff {

/// Flows its children into rows, like words, each at its preferred size. With a lower alignment the rows are filled
/// from the last child backwards and stacked from the bottom.
class RGUIFlowLayoutGroup2 final : public RGUILayoutGroup {
public:
    static constexpr ComType kComType = ComType::FlowLayoutGroup2;
    SKIFF_MEMBER_ENUM(RowAnchor, int, Upper, Middle, Lower);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIFlowLayoutGroup2ComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.PairsId("spacing", spacing, {}, {}, spacing, {});
            f.Enum("rowAlignment", rowAlignment, RowAnchor::Upper);
            f.Enum("childAlignment", childAlignment, TextAnchor::UpperLeft);
            f.Float("workingRowWidth", workingRowWidth);
            f.Float("minRowWidth", minRowWidth);
            f.Array("rowPadding", rowPadding);
            f.Ints("padding", padding);
        }

        Vector2 spacing;
        /// Where a child goes that is lower than its row.
        RowAnchor rowAlignment = RowAnchor::Upper;
        TextAnchor childAlignment = TextAnchor::UpperLeft;
        // These two count when a size fitter on the node fits the width.
        float workingRowWidth = 0;
        float minRowWidth = 0;
        /// An indent for each of the first rows.
        std::vector<float> rowPadding;
        RectOffset padding;
    };

    void ReadInPool(int index) override;
    void Release() override;
    void OnCalcLayout() override;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const {
        info = settings;
        // The record's padding and alignment are only where the group's own start; scripts may have changed them.
        info.padding = GetPadding();
        info.childAlignment = childAlignment;
    }

private:
    /// A run of `childNods`.
    struct Row {
        int first = 0;
        int count = 0;
        /// With the spacing after each child but the last of all.
        float width = 0;
        float height = 0;
        /// From the edge that the rows are stacked on.
        float offset = 0;
    };

    void CalcLayoutInputHorizontal() override;
    void CalcLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetLayout(0); }
    void SetLayoutVertical() override { SetLayout(1); }

    bool IsMiddleAlign() const { return GetAlignmentOnAxis(1) == 0.5f; }
    bool IsLowerAlign() const { return GetAlignmentOnAxis(1) == 1; }
    bool IsWidthFitted() const;
    float GetWorkingWidth() const;
    float GetGreatestMinimumChildWidth() const;

    /// Fills `rowList`, which always gets at least one row.
    void BreakIntoRows();
    void SetLayout(int axis);
    void PlaceRowHorizontally(int rowIndex);
    void PlaceRowVertically(const Row& row);

    Item settings;
    std::vector<Row> rowList;
    float layoutHeight = 0;
    /// The widest that any row was while it grew, spacing after each child but the last of all counted. A spacing
    /// below the width of a child narrows the row again, which does not take this back.
    float maxRowWidth = 0;
};
using RGUIFlowLayoutGroup2ComDataPool = ComDataPool<RGUIFlowLayoutGroup2::Item>;

}  // namespace skiff
