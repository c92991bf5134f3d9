#pragma once

#include "ui/widgets/controls/toggle.h"

namespace skiff {

class RGUIAccordion;
class RGUIDirectionLayoutGroup;
class RGUILayoutElement;
class RGUIScrollRect;

/// The header of a section: a toggle that opens its content node while it is on, through that node's layout element.
/// Under an accordion with the tween transition the content's height and spacing are animated, and an opening section
/// scrolls itself into view. Without a layout element on the content, it is a plain toggle.
class RGUIAccordionElement final : public RGUIToggle {
public:
    static constexpr ComType kComType = ComType::AccordionElement;

    /// Holds only those of the toggle's fields that have nothing to do with an animator.
    struct Item : ToggleItem {
        static constexpr std::string_view kPoolName = "RGUIAccordionElementComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            DescribeHead(f);
            f.Link("content", contentLinkID);
            f.Links("actives", activesLinkIds, fields::Width::Byte);
            f.Links("deactives", deactivesLinkIds, fields::Width::Byte);
        }

        int contentLinkID = -1;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    struct InspectorInfo : RGUIToggle::InspectorInfo {
        RGUINode* contentNode = nullptr;
    };
    /// A copy of what the inspector shows; a node gone is null.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    struct Animation {
        float secondsLeft = 0;
        /// The content is measured after this frame, once it has been laid out.
        int tweenFrame = 0;
        std::optional<float> expandedHeight = {};
        bool isOpening = false;
    };

    void OnValueChanged(bool state);
    float GetExpandedHeight();
    void StepAnimation();
    /// Aims the scroll rect at this section, unless all of it is in view.
    void AdjustScroll();
    void StepScroll();

    int contentLinkID = -1;
    Handle<RGUILayoutElement> content;
    Handle<RGUIDirectionLayoutGroup> contentLayout;
    /// The content's spacing when it is fully open.
    float layoutSpacing = 0;
    Handle<RGUIAccordion> accordion;
    Handle<RGUIScrollRect> scrollRect;

    std::optional<Animation> animation;
    /// The vertical position that the scroll rect is being moved to.
    std::optional<float> normalizePosition;
};
using RGUIAccordionElementComDataPool = ComDataPool<RGUIAccordionElement::Item>;

}  // namespace skiff
