/*
 * Runs the two layout passes and gives derived groups their shared arithmetic. The calculate pass
 * fills `childNods` and then calls the size steps; the control pass prunes that list and calls the
 * placing steps, so it works on children gathered earlier. Placing pins a child's anchors to the
 * top left corner and converts a distance from there into an anchored position, using size and
 * pivot.
 */
#include "ui/widgets/layout/layout_group.h"

#include "host/base/numeric.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {
namespace {

constexpr int kAnchorsPerRow = 3;

// An inactive child still counts when flagged `ForceLayoutElement`. The rect test upholds what
// `childNods` promises, so a derived group can dereference the rect without asking.
bool TakesPartInLayout(const RGUINode& child) {
    if (!child.rectTransform || !(child.IsActive() || child.HasFlag(RGUINodeFlag::ForceLayoutElement))) return false;
    const auto* element = child.GetCom<RGUILayoutElement>();
    return !element || !element->IsIgnoreLayout();
}

}  // namespace

RectOffset RectOffset::From(Vector4 sides) {
    return {ToInt32(sides.x), ToInt32(sides.y), ToInt32(sides.z), ToInt32(sides.w)};
}

void RGUILayoutGroup::Release() {
    childAlignment = TextAnchor::UpperLeft;
    childNods.clear();
    padding = nullptr;
    totals = {};
}

void RGUILayoutGroup::OnCalcLayout() {
    CalcLayoutElementNodes();
    CalcLayoutInputHorizontal();
    CalcLayoutInputVertical();
}

void RGUILayoutGroup::OnControlLayout() {
    // Nodes may have moved or died since the calculate pass, and a derived group may use the
    // handles unchecked.
    DropFormerChildren();
    SetLayoutHorizontal();
    SetLayoutVertical();
}

const RectOffset& RGUILayoutGroup::GetPadding() const {
    static constexpr RectOffset kNone;
    return padding ? *padding : kNone;
}

std::shared_ptr<RectOffset> RGUILayoutGroup::SharePadding() {
    if (!padding) padding = std::make_shared<RectOffset>();
    return padding;
}

void RGUILayoutGroup::CalcLayoutElementNodes() {
    childNods.clear();
    // The list is cleared before this test, so a disabled group has no children left to place.
    if (!IsActiveAndEnabled()) return;
    // Shared by every group, as the passes run on the main thread only.
    static std::vector<RGUINode*> orderlyChildNods = [] {
        std::vector<RGUINode*> list;
        list.reserve(32);
        return list;
    }();
    node->GetOrderlyNodeList(orderlyChildNods);
    for (RGUINode* child : orderlyChildNods) {
        if (!TakesPartInLayout(*child)) continue;
        childNods.emplace_back(child);
        child->SetFlag(RGUINodeFlag::LayoutGroupChild);
    }
    // Emptied after use, so that it holds no node between passes.
    orderlyChildNods.clear();
}

void RGUILayoutGroup::DropFormerChildren() {
    // The handle is tested first, since the other tests go through it.
    std::erase_if(childNods, [this](const auto& child) { return !child || child->parent != node || child->IsDie(); });
}

Vector2 RGUILayoutGroup::GetRectSize() const {
    return node->rectTransform ? node->rectTransform->GetRect().GetSize() : Vector2();
}

float RGUILayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int anchor = ToUnderlying(childAlignment);
    // Anchor value 5 gives 5 % 3 = 2, so 1 across, and 5 / 3 = 1, so 0.5 down.
    return static_cast<float>(axis == 0 ? anchor % kAnchorsPerRow : anchor / kAnchorsPerRow) * 0.5f;
}

float RGUILayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    // A rect of 300 with paddings of 10 and 10 and content of 200 leaves 80; centred, the content
    // starts at 10 + 40 = 50.
    const float surplus = GetRectSize()[axis] - (requiredSpaceWithoutPadding + GetPadding().GetSum(axis));
    return GetPadding().GetLeading(axis) + surplus * GetAlignmentOnAxis(axis);
}

void RGUILayoutGroup::AnchorToTopLeft(RGUIRectTransform& rect) {
    constexpr Vector2 kTopLeft{0, 1};
    rect.AddDrivenProperty(DrivenProperties::Anchors);
    rect.SetAnchorMin(kTopLeft, true);
    rect.SetAnchorMax(kTopLeft, true);
}

void RGUILayoutGroup::SetChildAlongAxisWithScale(RGUINode* child, int axis, float pos, float size, float scaleFactor) {
    RGUIRectTransform* rect = child ? child->rectTransform : nullptr;
    if (!rect) return;
    // Anchored first, so that the rect never passes through a stretched size that it is not going to have.
    AnchorToTopLeft(*rect);
    rect->AddDrivenProperty(axis == 0 ? DrivenProperties::SizeDeltaX : DrivenProperties::SizeDeltaY);
    // Reads the whole vector, so that the other axis keeps its size when it is written back.
    Vector2 sizeDelta = rect->GetSizeDelta();
    sizeDelta[axis] = size;
    rect->SetSizeDelta(sizeDelta, true);
    SetChildAlongAxisWithScale(rect, axis, pos, scaleFactor);
    if (auto* fitter = child->GetCom<RGUIContentSizeFitter>()) fitter->OnCalcLayout();
}

void RGUILayoutGroup::SetChildAlongAxisWithScale(RGUIRectTransform* rect, int axis, float pos, float scaleFactor) {
    if (!rect) return;
    AnchorToTopLeft(*rect);
    rect->AddDrivenProperty(axis == 0 ? DrivenProperties::AnchoredPositionX : DrivenProperties::AnchoredPositionY);
    const float size = rect->GetSizeDelta()[axis];
    const float pivot = rect->GetPivot()[axis];
    Vector2 position = rect->GetAnchoredPosition();
    // Y grows upwards while `pos` counts down, hence the minus signs and 1 - pivot, the share
    // above the pivot. With pos 20, size 100, pivot 0.5 and scale 1, x is 20 + 50 = 70 and y is
    // -20 - 50 = -70.
    position[axis] = axis == 0 ? pos + size * pivot * scaleFactor : -pos - size * (1 - pivot) * scaleFactor;
    rect->SetAnchoredPosition(position, true);
}

}  // namespace skiff
