#pragma once

#include <string>
#include <vector>

#include "host/base/event.h"
#include "host/loop/routine.h"
#include "object/data/data_pool.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {

class RGUICanvas;
class RGUIImage;
class RGUISprite;
class RGUIText;
class RGUIToggle;

/// One row of a dropdown's open list. The dropdown adds it; no template has one.
class RGUIDropdownItem final : public RGUICom, public host::PointerEnterHandler, public host::CancelHandler {
public:
    static constexpr ComType kComType = ComType::DropDownItem;

    void Release() override;
    void OnPointerEnter(host::PointerEvent& event) override;
    void OnCancel(host::UiEvent& event) override;

    Handle<RGUIText> text;
    Handle<RGUIToggle> toggle;
};

/// Shows the selected one of its options, and when clicked, all of them in a list above everything else.
///
/// The list is a copy of a hidden template. Somewhere below the template is one toggle, the item, which is copied for
/// each option. While the list is open, a transparent blocker just beneath it catches every other click and closes it.
/// The dropdown owns list and blocker, and takes them with it when it is disabled.
class RGUIDropdown : public RGUISelectable,
                     public host::PointerClickHandler,
                     public host::SubmitHandler,
                     public host::CancelHandler {
public:
    static constexpr ComType kComType = ComType::DropDown;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIDropDownComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Bool("interactable", interactable, true);
            f.Link("template", templateLinkID);
            f.Link("captionText", captionTextLinkID);
            f.Link("captionImage", captionImageLinkID);
            f.Link("itemText", itemTextLinkID);
            f.Link("itemImage", itemImageLinkID);
            f.Int("value", value);
            f.Float("alphaFadeSpeed", alphaFadeSpeed, 0.15f);
            f.TextIds("options", optionStringIds);
        }

        bool interactable = true;
        int templateLinkID = -1;
        int captionTextLinkID = -1;
        int captionImageLinkID = -1;
        // These two serve only to check the template.
        int itemTextLinkID = -1;
        int itemImageLinkID = -1;
        int value = 0;
        /// How long the list takes to fade in or out, in seconds.
        float alphaFadeSpeed = 0.15f;
        std::vector<int> optionStringIds;
    };

    struct OptionData {
        std::string text;
        /// Shown by the caption image. Only code can set it.
        Handle<RGUISprite> image = {};
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override;

    void OnPointerClick(host::PointerEvent&) override { Show(); }
    void OnSubmit(host::UiEvent&) override { Show(); }
    void OnCancel(host::UiEvent&) override { Hide(); }

    /// Does nothing while a list is open or still fading out.
    void Show();
    void Hide();

    /// A record's value is kept as it is, so this may be out of range until the first `Set`.
    int GetValue() const { return selectedValue; }
    void SetValue(int value) { Set(value, true); }
    /// Clamped to the options; without any, it does nothing.
    void Set(int value, bool sendCallback);

    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    /// Call `RefreshShownValue` after changing them.
    std::vector<OptionData>& GetOptions() { return options; }
    void RefreshShownValue();

    struct InspectorInfo {
        /// In the order of the options.
        std::vector<std::string> optionTexts;
        int selected = 0;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

    /// Given the selected index.
    Event<int> onValueChanged;

protected:
    void TakeRecord(const Item& item);
    virtual RGUINode* CreateDropdownList(host::GameObject* templateObject, host::Transform* parent);
    /// Given null when no list is open.
    virtual void DestroyDropdownList(RGUINode* list);

private:
    RGUICanvas* FindRootCanvas() const;
    void SetupTemplate();
    /// Empty for a good template.
    std::string_view FindTemplateFault() const;

    /// Makes a row for each option, and fits the content and the list to them.
    void FillList(RGUINode& itemTemplate);
    RGUIDropdownItem* AddItem(const OptionData& option, const RGUINode& itemTemplate);
    void OnSelectItem(RGUIToggle& toggle, int index);
    void FlipListIntoCanvas(const RGUICanvas& rootCanvas);
    RGUINode* CreateBlocker(const RGUICanvas& rootCanvas);
    void DestroyBlocker();

    void AlphaFadeList(float start, float end);
    Routine DelayedDestroyDropdownList(float delay);
    void ImmediateDestroyDropdownList();

    /// Owned by the data file; null without a record.
    const Item* record = nullptr;
    float alphaFadeSpeed = Item().alphaFadeSpeed;
    int selectedValue = 0;
    std::vector<OptionData> options;

    Handle<RGUINode> templateNode;
    Handle<RGUIText> captionTextComp;
    Handle<RGUIImage> captionImageComp;
    Handle<RGUIText> itemTextComp;
    Handle<RGUIImage> itemImageComp;
    bool validTemplate = false;

    Handle<RGUINode> dropdownNode;
    Handle<RGUINode> blockerNode;
    std::vector<Handle<RGUIDropdownItem>> dropdownItemList;
    RoutineId delayedDestroy = RoutineId::None;
};
using RGUIDropDownComDataPool = ComDataPool<RGUIDropdown::Item>;

}  // namespace skiff
