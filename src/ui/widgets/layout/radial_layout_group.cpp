/*
 * Spreads a node's children over an arc by index. It reads them straight from the node, since its
 * calculate pass is empty and gathers nothing into `childNods`. Enabling it reports a layout
 * change.
 */
#include "ui/widgets/layout/radial_layout_group.h"

#include "host/base/numeric.h"
#include "object/com_core.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

void RGUIRadialLayoutGroup::ReadInPool(int index) {
    settings = RGUIRadialLayoutGroupComDataPool::GetItem(*this, index);
}

void RGUIRadialLayoutGroup::OnEnableInNodeTree() {
    RGUINodeTree::OnLayoutChange(node);
}

void RGUIRadialLayoutGroup::OnControlLayout() {
    const int count = node->GetTransformChildCount();
    if (count == 0) return;
    // A range of 0 to 360 with 4 children gives steps of 90, so they stand at `startAngle` plus 0,
    // 90, 180 and 270.
    const float step = (settings.maxAngle - settings.minAngle) / static_cast<float>(count);
    float slot = 0;
    for (RGUINode* child = node->firstChild; child; child = child->nextBrother, ++slot) {
        RGUIRectTransform* rect = child->rectTransform;
        // A child without a rect still uses up its slot, leaving a gap.
        if (!rect) continue;
        // These come first, since a change of anchors moves the child.
        rect->SetAnchorMin(RGUICore::vector2OneHalf);
        rect->SetAnchorMax(RGUICore::vector2OneHalf);
        rect->SetPivot(RGUICore::vector2OneHalf);
        const float angle = (step * slot + settings.startAngle) * kDeg2Rad;
        rect->SetLocalPosition(Vector3(std::cos(angle), std::sin(angle), 0) * settings.distance);
    }
}

void RGUIRadialLayoutGroup::Release() {
    settings = {};
    RGUILayoutGroup::Release();
}

}  // namespace skiff
