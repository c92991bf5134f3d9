/*
 * Measures the children and then places them in a line, with one routine for the main axis and one
 * for the cross axis. OnCalcLayout gathers the children and records the group's totals;
 * OnControlLayout shares out the actual rect by those totals, so measuring has to come first. Both
 * phases take child sizes and scales from the same helpers, which keeps the measured and the
 * placed lengths in step.
 */
#include "ui/widgets/layout/direction_layout_group.h"

#include "host/base/numeric.h"
#include "object/com_block.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

void RGUIDirectionLayoutGroup::ReadInPool(int index) {
    settings = RGUIDirectionLayoutGroupComDataPool::GetItem(*this, index);
    *SharePadding() = RectOffset::From(rguiData->float4Pool[settings.paddingVecId]);
    childAlignment = settings.childAlignment;
}

void RGUIDirectionLayoutGroup::Release() {
    settings = {};
    RGUILayoutGroup::Release();
}

void RGUIDirectionLayoutGroup::OnCalcLayout() {
    CalcLayoutElementNodes();
    CalcLayoutInputVertical();
    CalcLayoutInputHorizontal();
}

void RGUIDirectionLayoutGroup::OnControlLayout() {
    DropFormerChildren();
    SetLayoutVertical();
    SetLayoutHorizontal();
}

void RGUIDirectionLayoutGroup::UpdateLayoutGroup() {
    RGUINodeTree::OnLayoutChange(node);
}

// A child that the group doesn't control counts its own size as both minimum and preferred, so it
// can't shrink. Forced expansion raises the flexible share to at least 1, and a larger share
// stays.
LayoutSize RGUIDirectionLayoutGroup::GetChildSizes(const RGUINode& child, int axis) const {
    const float ownSize = child.rectTransform->GetSizeDelta()[axis];
    LayoutSize sizes =
        settings.childControl[axis] ? child.comBlock->GetBlockLayoutElementSize(axis) : LayoutSize{ownSize, ownSize, 0};
    if (settings.childForceExpand[axis]) sizes.flexibleSize = std::max(sizes.flexibleSize, 1.0f);
    return sizes;
}

float RGUIDirectionLayoutGroup::GetChildScale(const RGUINode& child, int axis) const {
    return settings.childScale[axis] ? child.transform->GetLocalScale()[axis] : 1;
}

RGUINode& RGUIDirectionLayoutGroup::GetChildToPlace(std::size_t turn) const {
    return *childNods[settings.reverseArrangement ? childNods.size() - 1 - turn : turn].Get();
}

void RGUIDirectionLayoutGroup::CalcAlongAxis(int axis) {
    const float paddingSum = GetPadding().GetSum(axis);
    float min = paddingSum;
    float preferred = paddingSum;
    float flexible = 0;
    for (const Handle<RGUINode>& child : childNods) {
        const LayoutSize sizes = GetChildSizes(*child.Get(), axis);
        const float scale = GetChildScale(*child.Get(), axis);
        if (IsMainAxis(axis)) {
            min += sizes.minSize * scale + settings.spacing;
            preferred += sizes.preferredSize * scale + settings.spacing;
            flexible += sizes.flexibleSize * scale;
        } else {
            min = std::max(min, sizes.minSize * scale + paddingSum);
            preferred = std::max(preferred, sizes.preferredSize * scale + paddingSum);
            flexible = std::max(flexible, sizes.flexibleSize * scale);
        }
    }
    if (IsMainAxis(axis) && !childNods.empty()) {
        // The loop added a spacing after every child, so the last one is taken back. With padding
        // 10 in all, spacing 5 and preferred sizes 30 and 40, the total is 10 + 35 + 45 - 5 = 85.
        min -= settings.spacing;
        preferred -= settings.spacing;
    }
    SetLayoutInputForAxis(min, std::max(min, preferred), flexible, axis);
}

void RGUIDirectionLayoutGroup::SetChildrenAlongAxis(int axis) {
    IsMainAxis(axis) ? PlaceAlong(axis) : PlaceAcross(axis);
}

void RGUIDirectionLayoutGroup::PlaceAlong(int axis) {
    const float size = GetRectSize()[axis];
    const LayoutSize total = GetLayoutElementSize(axis);
    const float surplus = size - total.preferredSize;
    float pos = GetPadding().GetLeading(axis);
    // No child can take up the surplus, so the children are aligned as one block. The measured
    // total includes the padding, which is not part of that block.
    if (surplus > 0 && total.flexibleSize == 0)
        pos = GetStartOffset(axis, total.preferredSize - GetPadding().GetSum(axis));
    // Surplus is shared by flexible size: 60 to spare over a total of 2 gives 30 for each unit.
    // The check on the total also prevents a division by zero.
    const float flexibleMultiplier = surplus > 0 && total.flexibleSize > 0 ? surplus / total.flexibleSize : 0;
    // Between minimum and preferred, all children grow by the same fraction: with totals of 100
    // and 200, a rect of 150 puts each halfway.
    const float minMaxLerp = InverseLerp(total.minSize, total.preferredSize, size);

    for (std::size_t turn = 0; turn < childNods.size(); ++turn) {
        RGUINode& child = GetChildToPlace(turn);
        const LayoutSize sizes = GetChildSizes(child, axis);
        const float length =
            LerpUnclamped(sizes.minSize, sizes.preferredSize, minMaxLerp) + sizes.flexibleSize * flexibleMultiplier;
        PlaceInSlot(child, axis, pos, length);
        // The next child starts after the scaled length: 50 at scale 0.5 with spacing 5 moves on
        // by 30.
        pos += length * GetChildScale(child, axis) + settings.spacing;
    }
}

void RGUIDirectionLayoutGroup::PlaceAcross(int axis) {
    const float size = GetRectSize()[axis];
    const float innerSize = size - GetPadding().GetSum(axis);
    for (std::size_t turn = 0; turn < childNods.size(); ++turn) {
        RGUINode& child = GetChildToPlace(turn);
        const LayoutSize sizes = GetChildSizes(child, axis);
        // The inner size is held between the child's limits. For an inner size of 100, a child
        // with minimum 20 and preferred 60 gets 60, or 100 if it is flexible; for an inner size of
        // 10 it gets 20 and overflows.
        const float length = Clamp(innerSize, sizes.minSize, sizes.flexibleSize > 0 ? size : sizes.preferredSize);
        PlaceInSlot(child, axis, GetStartOffset(axis, length * GetChildScale(child, axis)), length);
    }
}

void RGUIDirectionLayoutGroup::PlaceInSlot(RGUINode& child, int axis, float start, float length) const {
    const float scale = GetChildScale(child, axis);
    if (settings.childControl[axis]) return SetChildAlongAxisWithScale(&child, axis, start, length, scale);
    // An uncontrolled child keeps its size and is only moved within its slot: 50 in a slot of 80
    // at alignment 0.5 starts 15 further on.
    const float slack = length - child.rectTransform->GetSizeDelta()[axis];
    SetChildAlongAxisWithScale(child.rectTransform, axis, start + slack * GetAlignmentOnAxis(axis), scale);
}

}  // namespace skiff
