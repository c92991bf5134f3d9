/*
 * Resizes a node, one axis at a time, to the minimum or preferred size that its component block
 * reports. Enabling marks the layout as changed, each OnCalcLayout fits both axes again, and
 * disabling releases the hold on the size.
 */
#include "ui/widgets/layout/content_size_fitter.h"

#include "object/com_block.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

void RGUIContentSizeFitter::ReadInPool(int index) {
    settings = RGUIContentSizeFitterComDataPool::GetItem(*this, index);
}

void RGUIContentSizeFitter::OnDisableInNodeTree() {
    if (node->rectTransform) node->rectTransform->RemoveDrivenProperty(DrivenProperties::SizeDelta);
}

void RGUIContentSizeFitter::OnCalcLayout() {
    HandleSelfFittingAlongAxis(0);
    HandleSelfFittingAlongAxis(1);
}

void RGUIContentSizeFitter::SetDirty() {
    RGUINodeTree::OnLayoutChange(node);
}

void RGUIContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    RGUIRectTransform* rect = node->rectTransform;
    if (!rect) return;
    const FitMode fit = axis == 0 ? settings.horizontalFit : settings.verticalFit;
    const DrivenProperties lock = axis == 0 ? DrivenProperties::SizeDeltaX : DrivenProperties::SizeDeltaY;
    // A free axis drops any hold left by an earlier mode and keeps its current size.
    if (fit == FitMode::Unconstrained) return rect->RemoveDrivenProperty(lock);

    const LayoutSize wanted = node->comBlock->GetBlockLayoutElementSize(axis);
    rect->SetSizeWithCurrentAnchors(static_cast<RGUIRectTransform::Axis>(axis),
                                    fit == FitMode::MinSize ? wanted.minSize : wanted.preferredSize);
    // Marks only this axis as driven, so the other can stay free.
    rect->AddDrivenProperty(lock);
}

}  // namespace skiff
