#pragma once

#include "ui/widgets/layout/layout_group.h"

namespace skiff {

/// Lays its children out in equal cells, row by row or column by column. What they ask for plays no part.
class RGUIGridLayoutGroup final : public RGUILayoutGroup {
public:
    static constexpr ComType kComType = ComType::GridLayoutGroup;
    SKIFF_MEMBER_ENUM(Corner, int, UpperLeft, UpperRight, LowerLeft, LowerRight);
    SKIFF_MEMBER_ENUM(Axis, int, Horizontal, Vertical);
    SKIFF_MEMBER_ENUM(Constraint, int, Flexible, FixedColumnCount, FixedRowCount);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIGridLayoutGroupComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float4Id("padding", paddingVecId, {}, fields::Width::Int);
            f.PairsId("cellSize", cellSize, {100, 100}, "spacing", spacing, {});
            f.EnumOrAny("startCorner", startCorner, Corner::UpperLeft);
            f.Enum("startAxis", startAxis, Axis::Horizontal);
            f.Enum("childAlignment", childAlignment, TextAnchor::UpperLeft);
            f.Enum("constraint", constraint, Constraint::Flexible);
            f.Short("constraintCount", constraintCount, 1);
        }

        int paddingVecId = 0;
        Vector2 cellSize;
        Vector2 spacing;
        /// Any byte: the layout takes its column as the value mod 2 and its row as the value div 2.
        Corner startCorner = Corner::UpperLeft;
        Axis startAxis = Axis::Horizontal;
        TextAnchor childAlignment = TextAnchor::UpperLeft;
        Constraint constraint = Constraint::Flexible;
        int constraintCount = 0;
    };

    void ReadInPool(int index) override;
    void Release() override;

    Vector2 GetCellSize() const { return settings.cellSize; }

    struct InspectorInfo {
        RectOffset padding;
        Item settings;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const {
        info.padding = GetPadding();
        info.settings = settings;
        // The record's alignment is only where the group's own starts; scripts may have changed it since.
        info.settings.childAlignment = childAlignment;
    }
    void SetCellSize(Vector2 value) { settings.cellSize = value; }
    Vector2 GetSpacing() const { return settings.spacing; }
    void SetSpacing(Vector2 value) { settings.spacing = value; }
    int GetConstraintCount() const { return settings.constraintCount; }
    void SetConstraintCount(int value) { settings.constraintCount = std::max(1, value); }

private:
    void CalcLayoutInputHorizontal() override;
    void CalcLayoutInputVertical() override;
    /// Only sizes the cells.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    int GetChildCount() const { return static_cast<int>(childNods.size()); }
    /// The columns or rows of a grid whose constraint is fixed.
    int CountConstrained(int axis) const;
    /// The columns or rows that the rect has room for; at least 1.
    int CountFitting(int axis) const;
    /// With the padding: the pitch of so many cells, less one spacing.
    float GetReportedSize(int axis, int cellCount) const;
    /// So many cells, and the spacings between them.
    float GetBlockSize(int axis, int cellCount) const;

    Item settings;
};
using RGUIGridLayoutGroupComDataPool = ComDataPool<RGUIGridLayoutGroup::Item>;

}  // namespace skiff
