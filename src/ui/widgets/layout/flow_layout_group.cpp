/*
 * Breaks the children into rows by preferred width, then measures and places them row by row. The
 * rows are runs of the gathered children, kept in a list that both phases share, so they must be
 * built before anything is measured or placed. Vertical placing also uses the total height from
 * the measuring phase to centre the rows as a block.
 */
#include "ui/widgets/layout/flow_layout_group.h"

#include <algorithm>

#include "object/com_block.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/content_size_fitter.h"

namespace skiff {
namespace {

float PreferredSize(const Handle<RGUINode>& child, int axis) {
    return child->comBlock->GetBlockLayoutElementSize(axis).preferredSize;
}

}  // namespace

void RGUIFlowLayoutGroup2::ReadInPool(int index) {
    settings = RGUIFlowLayoutGroup2ComDataPool::GetItem(*this, index);
    *SharePadding() = settings.padding;
    childAlignment = settings.childAlignment;
}

void RGUIFlowLayoutGroup2::Release() {
    settings = {};
    rowList.clear();
    layoutHeight = 0;
    maxRowWidth = 0;
    RGUILayoutGroup::Release();
}

void RGUIFlowLayoutGroup2::OnCalcLayout() {
    CalcLayoutElementNodes();
    BreakIntoRows();
    CalcLayoutInputVertical();
    CalcLayoutInputHorizontal();
}

bool RGUIFlowLayoutGroup2::IsWidthFitted() const {
    const auto* fitter = GetCom<RGUIContentSizeFitter>();
    return fitter && fitter->GetHorizontalFit() != RGUIContentSizeFitter::FitMode::Unconstrained;
}

float RGUIFlowLayoutGroup2::GetWorkingWidth() const {
    // When a fitter sets the width from this group's layout, the rect can't limit the rows in
    // turn, so the limit comes from the settings.
    return IsWidthFitted() ? settings.workingRowWidth : GetRectSize().x - GetPadding().GetSum(0);
}

float RGUIFlowLayoutGroup2::GetGreatestMinimumChildWidth() const {
    float greatest = 0;
    for (const Handle<RGUINode>& child : childNods)
        greatest = std::max(greatest, child->comBlock->GetBlockLayoutElementSize(0).minSize);
    return greatest;
}

void RGUIFlowLayoutGroup2::BreakIntoRows() {
    const float workingWidth = GetWorkingWidth();
    const bool isBackwards = IsLowerAlign();
    const int count = static_cast<int>(childNods.size());
    // Offsets count from the edge where stacking starts, so the first one is that edge's padding.
    rowList.assign(1, {.offset = isBackwards ? GetPadding().GetTrailing(1) : GetPadding().GetLeading(1)});
    maxRowWidth = 0;
    for (int turn = 0; turn < count; ++turn) {
        const int index = isBackwards ? count - 1 - turn : turn;
        // A child wider than the limit is cut to it, so that it still fits in a row of its own.
        const float width = std::min(PreferredSize(childNods[index], 0), workingWidth);
        // The row's width already holds the spacing after its last child. With a limit of 100,
        // spacing 10 and children of 40, the second needs 50 + 40 and fits; the third needs 100 +
        // 40 and opens a row.
        if (const Row last = rowList.back(); last.width + width > workingWidth)
            rowList.push_back({.offset = last.offset + (last.height + settings.spacing.y)});

        Row& row = rowList.back();
        // Backwards filling lowers the start with each child, so a row is still a forward run:
        // taking child 4 and then 3 gives first 3, count 2.
        if (row.count++ == 0 || isBackwards) row.first = index;
        row.width += width;
        if (turn < count - 1) row.width += settings.spacing.x;
        maxRowWidth = std::max(maxRowWidth, row.width);
        row.height = std::max(row.height, PreferredSize(childNods[index], 1));
    }
}

void RGUIFlowLayoutGroup2::CalcLayoutInputVertical() {
    const float farPadding = IsLowerAlign() ? GetPadding().GetLeading(1) : GetPadding().GetTrailing(1);
    // The last row's offset already contains the near padding and all rows before it, so only its
    // height and the far padding are missing.
    layoutHeight = rowList.back().height + rowList.back().offset + farPadding;
    SetLayoutInputForAxis(layoutHeight, layoutHeight, -1, 1);
}

void RGUIFlowLayoutGroup2::CalcLayoutInputHorizontal() {
    float totalMin = GetGreatestMinimumChildWidth() + GetPadding().GetSum(0);
    if (IsWidthFitted()) {
        totalMin = std::max({totalMin, settings.minRowWidth, maxRowWidth});
    }
    SetLayoutInputForAxis(totalMin, -1, -1, 0);
}

void RGUIFlowLayoutGroup2::SetLayout(int axis) {
    // The parent may have resized the group since, and a child's height may follow the width that it was just given.
    BreakIntoRows();
    for (int rowIndex = 0; rowIndex < std::ssize(rowList); ++rowIndex)
        axis == 0 ? PlaceRowHorizontally(rowIndex) : PlaceRowVertically(rowList[rowIndex]);
}

void RGUIFlowLayoutGroup2::PlaceRowHorizontally(int rowIndex) {
    const Row& row = rowList[rowIndex];
    const bool isLast = rowIndex == std::ssize(rowList) - 1;
    const float maxWidth = GetWorkingWidth() - (isLast && row.count > 1 ? settings.spacing.x : 0);
    float x = GetPadding().GetLeading(0);
    // Rows beyond the end of the indent list get no indent.
    if (rowIndex < std::ssize(settings.rowPadding)) x += settings.rowPadding[rowIndex];
    // Stored layouts rely on both oddities: rows align within the size delta, not the rect, and the last row loses a
    // trailing spacing that it never had.
    const float groupWidth = node->rectTransform ? node->rectTransform->GetSizeDelta().x : 0;
    x += (groupWidth - (row.width - settings.spacing.x)) * GetAlignmentOnAxis(0);

    for (const Handle<RGUINode>& child : std::span(childNods).subspan(row.first, row.count)) {
        const float width = std::min(PreferredSize(child, 0), maxWidth);
        SetChildAlongAxis(child.Get(), 0, x, width);
        x += width + settings.spacing.x;
    }
}

void RGUIFlowLayoutGroup2::PlaceRowVertically(const Row& row) {
    const float groupHeight = GetRectSize().y;
    float rowTop = row.offset;
    // Upper, Middle and Lower become 0, 0.5 and 1, the part of the free height that goes above a
    // child.
    float alignment = static_cast<float>(ToUnderlying(settings.rowAlignment)) * 0.5f;
    if (IsMiddleAlign()) {
        // Centres the whole block: in a group of 100 with a layout height of 60, a row at offset 5
        // has its top at 50 - 30 + 5 = 25. Children are then centred in their rows whatever the
        // row alignment says.
        rowTop = groupHeight * 0.5f - layoutHeight * 0.5f + row.offset;
        alignment = 0.5f;
    } else if (IsLowerAlign()) {
        // The offset runs up from the bottom here: in a group of 100, a row 20 high at offset 5
        // has its top at 75.
        rowTop = groupHeight - row.offset - row.height;
        // With rows stacked from the bottom, Upper puts children on the row's lower edge, as Lower
        // does; Middle still centres them.
        if (settings.rowAlignment == RowAnchor::Upper) alignment = 1;
    }
    for (const Handle<RGUINode>& child : std::span(childNods).subspan(row.first, row.count)) {
        const float height = PreferredSize(child, 1);
        SetChildAlongAxis(child.Get(), 1, rowTop + (row.height - height) * alignment, height);
    }
}

}  // namespace skiff
