/*
 * Opens and closes a content node as its toggle changes, either at once or over several updates.
 * Under the tween transition a value change only stores an Animation; OnUpdate then measures the
 * content on a later frame, moves its height and spacing step by step, and empties the optional at
 * the end. Steps of an opening section may also set normalizePosition, towards which OnUpdate
 * moves the scroll rect. An empty optional means that this motion is not in progress. Linking has
 * to come before awake, which reads the layout from the linked content and applies the initial
 * state.
 */
#include "ui/widgets/controls/accordion_element.h"

#include "host/loop/time.h"
#include "object/com_block.h"
#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

/// A preferred height that overrides nothing.
constexpr float kNaturalHeight = -1;
/// In normalized units a second.
constexpr float kScrollSpeed = 2.5f;

template <class T>
T* FindAbove(const RGUINode& node) {
    return static_cast<T*>(node.GetComInParentNodes(T::kComType, true, false));
}

float MeasureHeight(const RGUINode& node) {
    return node.comBlock->GetBlockLayoutElementSize(1).preferredSize;
}

}  // namespace

void RGUIAccordionElement::ReadInPool(int index) {
    const Item& item = RGUIAccordionElementComDataPool::GetItem(*this, index);
    TakeRecord(item);
    contentLinkID = item.contentLinkID;
}

void RGUIAccordionElement::OnLinkInNodeTree() {
    RGUIToggle::OnLinkInNodeTree();
    content = node->GetLinkCom<RGUILayoutElement>(contentLinkID);
}

void RGUIAccordionElement::OnAwakeInNodeTree() {
    contentLayout = content ? content->GetCom<RGUIDirectionLayoutGroup>() : nullptr;
    // Taken before any animation runs, because StepAnimation brings the layout's own spacing down
    // to 0.
    layoutSpacing = contentLayout ? contentLayout->GetSpacing() : 0;
    accordion = FindAbove<RGUIAccordion>(*node);
    scrollRect = FindAbove<RGUIScrollRect>(*node);
    onValueChanged.Add<&RGUIAccordionElement::OnValueChanged>(this);
    // Brings the content in line with the toggle's initial state, going through the same
    // transition as a later change.
    OnValueChanged(GetIsOn());
}

void RGUIAccordionElement::OnEnableInNodeTree() {
    RGUIToggle::OnEnableInNodeTree();
    RGUIRunners::AddUpdate(this);
}

void RGUIAccordionElement::OnDisableInNodeTree() {
    // An unfinished animation stays stored here, so it goes on from where it was after the next
    // enable.
    RGUIRunners::RemoveUpdate(this);
    RGUIToggle::OnDisableInNodeTree();
}

void RGUIAccordionElement::Release() {
    contentLinkID = -1;
    content = nullptr;
    contentLayout = nullptr;
    layoutSpacing = 0;
    accordion = nullptr;
    scrollRect = nullptr;
    animation.reset();
    normalizePosition.reset();
    RGUIToggle::Release();
}

void RGUIAccordionElement::OnValueChanged(bool state) {
    if (!content) return;
    const auto transition = accordion ? accordion->GetTransitionType() : RGUIAccordion::Transition::Instant;
    if (transition == RGUIAccordion::Transition::Tween) {
        // Replaces an animation still under way: the time starts over in full and the height is
        // measured again.
        animation = Animation{accordion->GetTransitionDuration(), host::Time::GetFrameCount()};
        // Switched on ahead of the first step so that it is laid out by the time it is measured.
        // When closing, it stays on until the last step.
        if (GetIsOn()) content->node->SetGoActive(true);
    } else if (transition == RGUIAccordion::Transition::Instant) {
        content->node->SetGoActive(state);
        content->SetPreferredHeight(state ? kNaturalHeight : 0);
    }
    // Any other transition leaves the section as it is.
}

void RGUIAccordionElement::OnUpdate() {
    // While this toggle is off, any toggle that is on belongs to another section, so this one
    // gives up its claim on the scroll position.
    if (!GetIsOn() && GetGroup() && GetGroup()->AnyTogglesOn()) normalizePosition.reset();
    if (normalizePosition && scrollRect) StepScroll();
    if (animation && content && accordion) StepAnimation();
}

float RGUIAccordionElement::GetExpandedHeight() {
    // A closed section has no spacing left, and would measure too short without it.
    if (contentLayout && contentLayout->GetSpacing() != layoutSpacing) {
        contentLayout->SetSpacing(layoutSpacing);
        // Laid out at once, so that the measurement below already counts the restored spacing.
        contentLayout->OnCalcLayout();
    }
    const float preferredHeight = content->GetPreferredHeight();
    // The override is lifted just for the measurement; otherwise the animated height would be
    // measured instead of the natural one.
    content->SetPreferredHeight(kNaturalHeight);
    const float height = MeasureHeight(*content->node);
    content->SetPreferredHeight(preferredHeight);
    return height;
}

void RGUIAccordionElement::StepAnimation() {
    if (!animation->expandedHeight) {
        // Armed in frame 100, the animation still waits in frame 100 and measures in frame 101 at
        // the earliest.
        if (host::Time::GetFrameCount() <= animation->tweenFrame) return;
        animation->expandedHeight = GetExpandedHeight();
        animation->isOpening = GetIsOn();
    }
    // The share uses the time left before this step, so the first step shows the start value.
    // Opening to 200 in 1 second with steps of 0.25 gives heights 0, 50, 100 and then 200.
    const float secondsLeft = animation->secondsLeft;
    animation->secondsLeft -= host::Time::GetDeltaTime();
    const bool isOver = animation->secondsLeft <= 0, isOpening = animation->isOpening;
    // With a duration of 0 the first step is already over, so nothing is divided by it.
    const float shareLeft = isOver ? 0 : Clamp01(secondsLeft / accordion->GetTransitionDuration());
    // Each value goes from its start to its end: the end plus the span times the share of the time left.
    const float heightFrom = isOpening ? 0 : *animation->expandedHeight;
    const float heightTo = isOpening ? *animation->expandedHeight : 0;
    const float spacingFrom = isOpening ? 0 : layoutSpacing, spacingTo = isOpening ? layoutSpacing : 0;

    content->SetPreferredHeight(heightTo + (heightFrom - heightTo) * shareLeft);
    if (contentLayout) contentLayout->SetSpacing(spacingTo + shareLeft * (spacingFrom - spacingTo));
    if (isOver) {
        animation.reset();
        content->node->SetGoActive(isOpening);
    }
    // Repeated at each opening step, since the section's bottom moves down as it grows.
    if (isOpening && scrollRect) AdjustScroll();
}

void RGUIAccordionElement::AdjustScroll() {
    const RGUINode* sections = scrollRect->GetContentNode();
    RGUIRectTransform* view = scrollRect->GetViewPort() ? scrollRect->GetViewPort() : scrollRect->node->rectTransform;
    if (!sections || !view) return;
    const auto* layout = sections->GetCom<RGUIDirectionLayoutGroup>();
    const float spacing = layout ? layout->GetSpacing() : 0;

    // Counted down from the top of the scrolled content.
    float offset = 0, top = 0, bottom = 0;
    // The header and the content must both be active direct children here; otherwise top or bottom
    // stays 0.
    for (const RGUINode* child = sections->firstChild; child; child = child->nextBrother) {
        if (child->IsInValid() || !child->IsActive()) continue;
        if (child == node) top = offset;
        offset += MeasureHeight(*child);
        if (child->nextBrother) offset += spacing;
        if (child == content->node) bottom = offset;
    }

    const float viewHeight = view->GetRect().height, extent = offset - viewHeight;
    // Content that fits the view has nothing to scroll, and the division by extent below needs it
    // above zero.
    if (!(extent > 0)) return;
    // Position 1 is the top of the content and 0 its bottom, hence the inversion.
    const float viewTop = extent * (1 - scrollRect->GetVerticalNormalizedPosition());
    if (top >= viewTop && bottom <= viewTop + viewHeight) return;
    // A section shorter than the view is aligned by its bottom, a taller one by its top. With
    // content 1000, view 400 and a section from 300 to 500, the view top becomes 100 and the
    // target 1 - 100 / 600, about 0.83.
    const float wantedViewTop = bottom - top < viewHeight ? bottom - viewHeight : top;
    normalizePosition = Clamp01(1 - wantedViewTop / extent);
}

void RGUIAccordionElement::StepScroll() {
    const float position = scrollRect->GetVerticalNormalizedPosition(), target = *normalizePosition;
    const float step = host::Time::GetDeltaTime() * kScrollSpeed;
    // Landing exactly on the target avoids overshooting it. From 1 to 0.4 in steps of 0.25 the
    // positions are 0.75, 0.5 and 0.4.
    const bool arrives = std::abs(target - position) <= step;
    if (arrives) normalizePosition.reset();
    scrollRect->SetVerticalNormalizedPosition(arrives ? target : position + Sign(target - position) * step);
}

void RGUIAccordionElement::GetInspectorInfo(InspectorInfo& info) const {
    RGUIToggle::GetInspectorInfo(info);
    const RGUILayoutElement* element = content.Get();
    info.contentNode = element ? element->node : nullptr;
}

}  // namespace skiff
