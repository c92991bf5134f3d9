/*
 * Arranges a group's children in equal cells. The calculate pass turns the child count, the
 * constraint and the cell pitch into sizes to report; the control pass turns the same counts into
 * places. The base class gathers `childNods` and prunes it before the placing starts. The
 * horizontal step sets sizes and the vertical step sets places on both axes, since column and row
 * both follow from a child's index and the number of cells per line.
 */
#include "ui/widgets/layout/grid_layout_group.h"

#include "host/base/numeric.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

/// Keeps a rect that is just wide enough from losing a cell to rounding.
constexpr float kFitTolerance = 0.001f;

// 7 by 3 gives 2 + 1 = 3, and 6 by 3 gives 2. The divisor must not be 0.
int DivideUp(int count, int divisor) {
    return count / divisor + (count % divisor > 0);
}

}  // namespace

void RGUIGridLayoutGroup::ReadInPool(int index) {
    // The record comes first, as the padding id and the alignment are read from it.
    settings = RGUIGridLayoutGroupComDataPool::GetItem(*this, index);
    *SharePadding() = RectOffset::From(rguiData->float4Pool[settings.paddingVecId]);
    childAlignment = settings.childAlignment;
}

void RGUIGridLayoutGroup::Release() {
    settings = {};
    RGUILayoutGroup::Release();
}

int RGUIGridLayoutGroup::CountConstrained(int axis) const {
    const int fixedAxis = settings.constraint == Constraint::FixedColumnCount ? 0 : 1;
    // The count is 0 after `Release`, and `DivideUp` must not get that as its divisor.
    const int fixedCount = std::max(1, settings.constraintCount);
    return axis == fixedAxis ? fixedCount : DivideUp(GetChildCount(), fixedCount);
}

int RGUIGridLayoutGroup::CountFitting(int axis) const {
    const float pitch = settings.cellSize[axis] + settings.spacing[axis];
    // Such cells use up no room, so one line holds them all. This also keeps a zero pitch out of
    // the division.
    if (pitch <= 0) return kIntMax;
    // One spacing is added because n cells have n - 1 gaps: cells of 100 with spacing 10 in a room
    // of 320 give 330 / 110 = 3.
    const float room = GetRectSize()[axis] - GetPadding().GetSum(axis) + settings.spacing[axis] + kFitTolerance;
    return std::max(1, FloorToInt(room / pitch));
}

float RGUIGridLayoutGroup::GetReportedSize(int axis, int cellCount) const {
    const float pitch = settings.cellSize[axis] + settings.spacing[axis];
    return GetPadding().GetSum(axis) + pitch * static_cast<float>(cellCount) - settings.spacing[axis];
}

float RGUIGridLayoutGroup::GetBlockSize(int axis, int cellCount) const {
    return static_cast<float>(cellCount) * settings.cellSize[axis] +
           static_cast<float>(cellCount - 1) * settings.spacing[axis];
}

void RGUIGridLayoutGroup::CalcLayoutInputHorizontal() {
    const bool isFlexible = settings.constraint == Constraint::Flexible;
    const int minColumns = isFlexible ? 1 : CountConstrained(0);
    // Aims at a square: 10 children have a root of 3.16 and so prefer 4 columns.
    const int preferredColumns = isFlexible ? CeilToInt(std::sqrt(GetChildCount())) : minColumns;
    SetLayoutInputForAxis(GetReportedSize(0, minColumns), GetReportedSize(0, preferredColumns), -1, 0);
}

void RGUIGridLayoutGroup::CalcLayoutInputVertical() {
    // A flexible grid's height depends on the width that its rect has at this moment.
    const int rows =
        settings.constraint == Constraint::Flexible ? DivideUp(GetChildCount(), CountFitting(0)) : CountConstrained(1);
    const float height = GetReportedSize(1, rows);
    SetLayoutInputForAxis(height, height, -1, 1);
}

void RGUIGridLayoutGroup::SetLayoutHorizontal() {
    for (const Handle<RGUINode>& child : childNods) {
        RGUIRectTransform& rect = *child->rectTransform;
        rect.AddDrivenProperty(DrivenProperties::AnchoredPosition | DrivenProperties::SizeDelta);
        AnchorToTopLeft(rect);
        rect.SetSizeDelta(settings.cellSize, true);
    }
}

void RGUIGridLayoutGroup::SetLayoutVertical() {
    const int count = GetChildCount();
    // With no children, fixed columns filled downwards would have 0 cells per line, and `DivideUp`
    // would divide by it.
    if (count == 0) return;
    const auto countCells = [this](int axis) {
        return settings.constraint == Constraint::Flexible ? CountFitting(axis) : CountConstrained(axis);
    };
    const int mainAxis = ToUnderlying(settings.startAxis);
    const int crossAxis = 1 - mainAxis;
    const int cellsPerMainAxis = countCells(mainAxis);
    std::array<int, 2> occupied{};
    occupied[mainAxis] = std::min(cellsPerMainAxis, count);
    // Counts the lines in use: 5 children in 4 fixed columns, filled downwards, make 2 rows and
    // use 3 columns, so the block is aligned as 3 wide.
    occupied[crossAxis] = std::min(countCells(crossAxis), DivideUp(count, cellsPerMainAxis));
    const Vector2 start(GetStartOffset(0, GetBlockSize(0, occupied[0])),
                        GetStartOffset(1, GetBlockSize(1, occupied[1])));
    const Vector2 pitch = settings.cellSize + settings.spacing;
    // The corner's column is its value mod 2, and its row its value div 2: a 1 starts from the right or the bottom.
    const int corner = ToUnderlying(settings.startCorner);
    const std::array<bool, 2> isReversed{corner % 2 == 1, corner / 2 == 1};

    for (int i = 0; i < count; ++i) {
        for (const int axis : {0, 1}) {
            int cell = axis == mainAxis ? i % cellsPerMainAxis : i / cellsPerMainAxis;
            // Mirrors within the cells in use: with 3 columns, cell 0 goes to column 2.
            if (isReversed[axis]) cell = occupied[axis] - 1 - cell;
            SetChildAlongAxis(childNods[i].Get(), axis, start[axis] + pitch[axis] * static_cast<float>(cell),
                              settings.cellSize[axis]);
        }
    }
}

}  // namespace skiff
