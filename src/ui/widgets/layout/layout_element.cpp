/*
 * Hands out the stored sizes one axis at a time and reports a layout change when a setter really
 * alters one.
 */
#include "ui/widgets/layout/layout_element.h"

#include "object/node_tree.h"

namespace skiff {

LayoutSize RGUILayoutElement::GetLayoutElementSize(int axis) {
    const int at = axis == 0 ? 0 : 1;
    return {sizes.minSize[at], sizes.preferredSize[at], sizes.flexibleSize[at]};
}

void RGUILayoutElement::Store(float& size, float value) {
    if (std::exchange(size, value) != value) RGUINodeTree::OnLayoutChange(node);
}

}  // namespace skiff
