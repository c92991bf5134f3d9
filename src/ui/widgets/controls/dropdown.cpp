/*
 * Keeps a list of options with a selected index, and shows them in a pop-up cloned from a template
 * node. Show checks the template, clones it, fills the clone with one row per option, flips it
 * into the canvas and puts a full-size blocker beneath it. Choosing a row or clicking the blocker
 * leads to Hide, which fades the list and destroys it after a delay. The list counts as open for
 * as long as dropdownNode is set, which includes the fade-out. Disabling the component skips the
 * fade and destroys the list and blocker at once.
 */
#include "ui/widgets/controls/dropdown.h"

#include "assets/sprites/sprite.h"
#include "host/base/log.h"
#include "host/input/event_system.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/images/image_graphic.h"

namespace skiff {
namespace {

constexpr int kListSortingOrder = 30000;

template <class T>
T* FindBelow(const RGUINode& node, bool includeInactive) {
    return static_cast<T*>(node.GetComInChildrenNodes(T::kComType, true, includeInactive, true));
}

RGUIText* GetText(const RGUINode* node) {
    return node ? node->comBlock->TryGetTextCom() : nullptr;
}

// A node counts as being at itself. Climbing past the root without meeting the ancestor ends at
// null, which gives false.
bool IsAtOrBelow(const RGUINode* node, const RGUINode* ancestor) {
    while (node && node != ancestor) node = node->parent;
    return node != nullptr;
}

/// The node may have gone with one of its ancestors already.
void DestroyNode(const RGUINode* node) {
    if (node && !node->IsDie()) RGUIGameObjects::Destroy(node->GetGameObject());
}

void OverrideSorting(const RGUINode& node, int sortingOrder) {
    // A cloned list can already carry the template's canvas, so an existing one is reused.
    RGUICanvas* canvas = node.GetOrAddCom<RGUICanvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(sortingOrder);
}

/// A pop-up takes clicks unless the canvas that it comes from takes none.
void InheritRaycaster(const RGUINode& popUp, const RGUINode* origin) {
    // Without an origin, or with no canvas above it, the pop-up gets a raycaster as well.
    const RGUICom* canvas = origin ? origin->GetComInParentNodes(ComType::Canvas, true, true) : nullptr;
    if (!canvas || canvas->GetCom(ComType::GraphicRaycaster)) popUp.GetOrAddCom(ComType::GraphicRaycaster);
}

// An edge that matches the limit up to rounding counts as inside, so a list that exactly fits is
// not flipped.
bool IsOutside(float value, float min, float max) {
    return (value < min && !Approximately(value, min)) || (value > max && !Approximately(value, max));
}

}  // namespace

void RGUIDropdownItem::Release() {
    text = nullptr;
    toggle = nullptr;
}

void RGUIDropdownItem::OnPointerEnter(host::PointerEvent&) {
    host::EventSystem::SetSelected(GetGameObject());
}

void RGUIDropdownItem::OnCancel(host::UiEvent&) {
    // The nearest dropdown above the row is closed. Both kinds are asked for, and the cast holds
    // for either because RGUIDropdownEx derives from RGUIDropdown.
    for (const RGUINode* above = node; above && above->comBlock; above = above->parent) {
        for (const ComType kind : {ComType::DropDown, ComType::DropDownEx}) {
            if (RGUICom* dropdown = above->GetCom(kind)) return static_cast<RGUIDropdown*>(dropdown)->Hide();
        }
    }
}

void RGUIDropdown::ReadInPool(int index) {
    TakeRecord(RGUIDropDownComDataPool::GetItem(*this, index));
}

void RGUIDropdown::TakeRecord(const Item& item) {
    // Only the address is kept, so the record has to stay in place until OnLinkInNodeTree has read
    // the link ids from it.
    record = &item;
    interactable = item.interactable;
    alphaFadeSpeed = item.alphaFadeSpeed;
    // Taken as stored, without a range check; RefreshShownValue clamps it for display.
    selectedValue = item.value;
    for (const int stringId : item.optionStringIds) options.push_back({rguiData->GetString(stringId)});
}

void RGUIDropdown::OnLinkInNodeTree() {
    if (!record) return;
    templateNode = node->GetLinkEntityNode(record->templateLinkID);
    captionTextComp = GetText(node->GetLinkEntityNode(record->captionTextLinkID));
    captionImageComp = node->GetLinkCom<RGUIImage>(record->captionImageLinkID);
    itemTextComp = GetText(node->GetLinkEntityNode(record->itemTextLinkID));
    itemImageComp = node->GetLinkCom<RGUIImage>(record->itemImageLinkID);
}

void RGUIDropdown::OnAwakeInNodeTree() {
    if (templateNode) templateNode->SetGoActive(false);
    RefreshShownValue();
}

void RGUIDropdown::OnEnableInNodeTree() {
    if (captionImageComp) captionImageComp->SetIsEnabled(captionImageComp->GetSprite() != nullptr);
}

void RGUIDropdown::OnDisableInNodeTree() {
    // Hide would not do here: it starts the delayed destruction only while the component is active
    // and enabled.
    ImmediateDestroyDropdownList();
    DestroyBlocker();
}

void RGUIDropdown::Release() {
    templateNode = dropdownNode = blockerNode = nullptr;
    captionTextComp = itemTextComp = nullptr;
    captionImageComp = itemImageComp = nullptr;
    // Any rows still standing are destroyed; the list itself is only let go, above.
    ImmediateDestroyDropdownList();
    validTemplate = false;
    record = nullptr;
    alphaFadeSpeed = Item().alphaFadeSpeed;
    selectedValue = 0;
    options.clear();
    onValueChanged.Clear();
    RGUISelectable::Release();
}

// Options

void RGUIDropdown::Set(int value, bool sendCallback) {
    // The comparison comes before the clamp. With three options and 2 selected, a call with 7
    // passes it, is clamped to 2, and still refreshes and notifies.
    if (value == selectedValue || options.empty()) return;
    selectedValue = Clamp(value, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
    // Sent last, so listeners find the new value and caption already in place.
    if (sendCallback) onValueChanged.InvokeGuarded(selectedValue);
}

void RGUIDropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) options.push_back({text});
    RefreshShownValue();
}

void RGUIDropdown::ClearOptions() {
    options.clear();
    // The selection goes back to 0 without telling the listeners.
    selectedValue = 0;
    RefreshShownValue();
}

void RGUIDropdown::GetInspectorInfo(InspectorInfo& info) const {
    info.optionTexts.clear();
    for (const OptionData& option : options) info.optionTexts.push_back(option.text);
    info.selected = selectedValue;
}

void RGUIDropdown::RefreshShownValue() {
    // With no options a blank entry is shown, which clears the caption. The clamp affects only
    // what is shown and leaves selectedValue alone.
    const OptionData shown =
        options.empty() ? OptionData() : options[Clamp(selectedValue, 0, static_cast<int>(options.size()) - 1)];
    if (captionTextComp) captionTextComp->SetText(shown.text);
    if (captionImageComp) {
        captionImageComp->SetSprite(shown.image.Get());
        captionImageComp->SetIsEnabled(shown.image != nullptr);
    }
}

// Opening

void RGUIDropdown::Show() {
    // A list that is still fading out also blocks a new one, since dropdownNode is cleared only
    // when it is destroyed.
    if (!TakesInput() || dropdownNode) return;
    const RGUICanvas* rootCanvas = FindRootCanvas();
    if (!rootCanvas) return;
    // A template that passed once is not checked again unless its node has gone.
    if (!validTemplate || !templateNode || templateNode->IsDie()) SetupTemplate();
    if (!validTemplate) return;

    templateNode->SetGoActive(true);
    dropdownNode = CreateDropdownList(templateNode->GetGameObject(), templateNode->transform->GetParent());
    templateNode->SetGoActive(false);
    if (!dropdownNode) return;

    // A script may have taken the item out of the template since that was checked.
    if (const auto* itemTemplate = FindBelow<RGUIDropdownItem>(*dropdownNode, true)) FillList(*itemTemplate->node);
    // Follows the filling, because the number of rows can change the height of the list.
    FlipListIntoCanvas(*rootCanvas);
    AlphaFadeList(0, 1);
    DestroyBlocker();
    // Made after the list, whose sorting order it reads to place itself beneath.
    blockerNode = CreateBlocker(*rootCanvas);
}

RGUICanvas* RGUIDropdown::FindRootCanvas() const {
    std::vector<RGUICanvas*> canvases;
    node->GetComsInParentNodes(ComType::Canvas, canvases, true, false);
    // The first canvas found that is a root or sorts on its own wins; failing that, the last one
    // found is used.
    for (RGUICanvas* canvas : canvases) {
        if (canvas->IsRootCanvas() || canvas->GetOverrideSorting()) return canvas;
    }
    return canvases.empty() ? nullptr : canvases.back();
}

void RGUIDropdown::SetupTemplate() {
    validTemplate = false;
    if (!templateNode || templateNode->IsDie()) {
        Log::Error(
            "The dropdown template is not assigned. The template needs to be assigned and must have a child "
            "GameObject with a Toggle component serving as the item.");
        return;
    }
    // FindTemplateFault looks for the toggle among active nodes only, so the template has to be on
    // while it is checked. After a success it stays on, and Show switches it off once the clone is
    // made.
    templateNode->SetGoActive(true);
    if (const std::string_view fault = FindTemplateFault(); !fault.empty()) {
        Log::Error("The dropdown template is not valid. {0}", fault);
        templateNode->SetGoActive(false);
        return;
    }
    OverrideSorting(*templateNode, kListSortingOrder);
    validTemplate = true;
}

std::string_view RGUIDropdown::FindTemplateFault() const {
    const auto* toggle = FindBelow<RGUIToggle>(*templateNode, false);
    const RGUINode* item = toggle ? toggle->node : nullptr;
    // The search can return a toggle on the template itself, which cannot serve as the item. Past
    // this check the item lies below the template and so has a parent.
    if (!item || templateNode == item) {
        return "The template must have a child GameObject with a Toggle component serving as the item.";
    }
    if (!item->parent->rectTransform) {
        return "The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
    }
    if (!item->rectTransform || !templateNode->rectTransform) {
        return "The template and its item must each have a RectTransform.";
    }
    // Rows are clones of the item, so a text outside it would not be copied into them.
    if (itemTextComp && !IsAtOrBelow(itemTextComp->node, item)) {
        return "The Item Text must be on the item GameObject or children of it.";
    }
    if (itemImageComp && !IsAtOrBelow(itemImageComp->node, item)) {
        return "The Item Image must be on the item GameObject or children of it.";
    }
    return {};
}

RGUINode* RGUIDropdown::CreateDropdownList(host::GameObject* templateObject, host::Transform* parent) {
    RGUINode* list = RGUIGameObjects::InstantiateNodeWithoutTreeInfo(templateObject, parent);
    if (!list) return nullptr;
    // Marks the item in the clone, which is how Show finds the row to copy.
    if (const auto* toggle = FindBelow<RGUIToggle>(*list, true)) toggle->GetOrAddCom<RGUIDropdownItem>();
    InheritRaycaster(*list, list->parent);
    list->SetGoActive(true);
    OverrideSorting(*list, kListSortingOrder);
    // Both fades work on this group's alpha.
    list->GetOrAddCom<RGUICanvasGroup>();
    return list;
}

void RGUIDropdown::FillList(RGUINode& itemTemplate) {
    RGUIRectTransform* itemRect = itemTemplate.rectTransform;
    RGUIRectTransform* content = itemTemplate.parent->rectTransform;
    if (!itemRect || !content) return;
    itemTemplate.SetGoActive(true);

    // The template shows the margins that the rows keep to the content's lower and upper edge.
    const Rect itemArea = itemRect->GetRect(), contentArea = content->GetRect();
    // For content from -14 to 14 and an item from -10 to 10 at local height 0, offsetMin is 4 and
    // offsetMax is -4.
    const float offsetMin = itemArea.GetYMin() - contentArea.GetYMin() + itemRect->GetLocalPosition().y;
    const float offsetMax = itemArea.GetYMax() - contentArea.GetYMax() + itemRect->GetLocalPosition().y;
    const float itemHeight = itemArea.height;

    dropdownItemList.clear();
    for (int index = 0; index < std::ssize(options); ++index) {
        const RGUIDropdownItem* item = AddItem(options[index], itemTemplate);
        // A row without a toggle cannot be chosen, but it is already in dropdownItemList and still
        // takes its place in the layout.
        if (!item || !item->toggle) continue;
        // Set before the listener is added, so preparing the rows does not count as a choice.
        item->toggle->SetIsOn(index == selectedValue, true);
        // The handle guards against a row that outlives its dropdown, and the index is copied
        // because the loop goes on changing it.
        item->toggle->onValueChanged.Add([self = Handle(this), toggle = item->toggle, index](bool) {
            if (self) self->OnSelectItem(*toggle, index);
        });
    }
    itemTemplate.SetGoActive(false);

    // Counts the rows actually made, which can be fewer than the options if a clone failed.
    auto rowsBelow = static_cast<float>(dropdownItemList.size());
    // The upper margin is negative, so subtracting it adds room. With margins 4 and -4, three rows
    // of 20 need 4 + 60 + 4 = 68.
    content->SetSizeDelta({content->GetSizeDelta().x, offsetMin + itemHeight * rowsBelow - offsetMax});
    RGUIRectTransform& list = *dropdownNode->rectTransform;
    const float spareHeight = list.GetRect().height - content->GetRect().height;
    // The list only ever shrinks here: at 150 high with content of 68 it loses 82, while longer
    // content leaves its height alone.
    if (spareHeight > 0) list.SetSizeDelta(list.GetSizeDelta() - Vector2(0, spareHeight));

    for (const Handle<RGUIDropdownItem>& item : dropdownItemList) {
        RGUIRectTransform& row = *item->node->rectTransform;
        const float x = row.GetAnchoredPosition().x;
        // Anchored to the content's lower edge, so the position below can be counted upwards from
        // there.
        row.SetAnchorMin({row.GetAnchorMin().x, 0});
        row.SetAnchorMax({row.GetAnchorMax().x, 0});
        // The first option gets the highest place. With three rows of 20, a margin of 4 and a
        // pivot of 0.5, the rows sit at 54, 34 and 14.
        row.SetAnchoredPosition({x, offsetMin + itemHeight * --rowsBelow + itemHeight * row.GetPivot().y});
        row.SetSizeDelta({row.GetSizeDelta().x, itemHeight});
    }
}

RGUIDropdownItem* RGUIDropdown::AddItem(const OptionData& option, const RGUINode& itemTemplate) {
    // The row goes under the same parent as the item, which is the content that FillList resizes.
    RGUINode* row = RGUIGameObjects::InstantiateNode(itemTemplate.GetGameObject(), itemTemplate.parent->transform);
    if (!row) return nullptr;
    auto* item = row->GetOrAddCom<RGUIDropdownItem>();
    item->text = FindBelow<RGUIText>(*row, true);
    item->toggle = FindBelow<RGUIToggle>(*row, true);

    row->SetGoActive(true);
    if (item->toggle) item->toggle->SetIsOn(false, true);
    if (item->text) item->text->SetText(option.text);
    dropdownItemList.emplace_back(item);
    return item;
}

void RGUIDropdown::FlipListIntoCanvas(const RGUICanvas& rootCanvas) {
    if (!rootCanvas.node->rectTransform) return;
    const Rect area = rootCanvas.node->rectTransform->GetRect();
    std::array<Vector3, 4> corners;
    dropdownNode->rectTransform->GetWorldCorners(corners);
    // Brought into the canvas's local space, the one in which its rect is given.
    for (Vector3& corner : corners) corner = rootCanvas.GetTransform()->InverseTransformPoint(corner);

    // Axis 0 is horizontal and 1 vertical. One corner outside is enough to flip the list on that
    // axis, and the result is not tested again.
    for (const int axis : {0, 1}) {
        const auto sticksOut = [&](Vector3 corner) {
            return IsOutside(corner[axis], area.GetMin()[axis], area.GetMax()[axis]);
        };
        if (std::ranges::any_of(corners, sticksOut)) {
            RGUIRectTransformUtility::FlipLayoutOnAxis(dropdownNode->rectTransform, axis, false, false);
        }
    }
}

RGUINode* RGUIDropdown::CreateBlocker(const RGUICanvas& rootCanvas) {
    RGUINode* blocker = RGUIGameObjects::CreateCanvasNode("Block", rootCanvas.GetTransform());
    blocker->rectTransform->SetAnchorMin({0, 0});
    // Anchors from 0 to 1 with no size delta stretch the blocker over the whole canvas.
    blocker->rectTransform->SetAnchorMax({1, 1});
    blocker->rectTransform->SetSizeDelta({0, 0});
    // Just beneath the list, whatever order the list was given.
    const RGUICanvas* listCanvas = dropdownNode ? dropdownNode->GetCom<RGUICanvas>() : nullptr;
    // With the list at 30000, the blocker gets 29999: above content with lower orders, yet not
    // over the rows.
    OverrideSorting(*blocker, (listCanvas ? listCanvas->GetSortingOrder() : kListSortingOrder) - 1);
    InheritRaycaster(*blocker, templateNode->parent);

    auto* image = blocker->GetOrAddCom<RGUIImage>();
    image->SetRaycastTarget(true);
    // Fully transparent, but still a raycast target, so it catches clicks beside the list without
    // being seen.
    image->SetColor({0, 0, 0, 0});
    blocker->GetOrAddCom<RGUIButton>()->AddClickListener([self = Handle(this)] {
        if (self) self->Hide();
    });
    return blocker;
}

// Closing

void RGUIDropdown::OnSelectItem(RGUIToggle& toggle, int index) {
    // A click on the selected row has just switched it off.
    toggle.SetIsOn(true, true);
    // Choosing the row that is already selected changes nothing and notifies nobody, but still
    // closes the list.
    Set(index, true);
    Hide();
}

void RGUIDropdown::Hide() {
    // A second call during the fade-out neither restarts the fade nor starts another routine.
    if (dropdownNode && !Routines::IsRunning(delayedDestroy)) {
        // Starts from the current alpha, so closing during the fade-in does not jump to full
        // opacity first.
        AlphaFadeList(dropdownNode->GetOrAddCom<RGUICanvasGroup>()->GetAlpha(), 0);
        if (IsActiveAndEnabled())
            delayedDestroy = node->GetEntity()->StartRoutine(DelayedDestroyDropdownList(alphaFadeSpeed));
    }
    // Removed at once rather than after the fade, so it no longer catches clicks while the list
    // disappears.
    DestroyBlocker();
}

void RGUIDropdown::AlphaFadeList(float start, float end) {
    if (start != end) dropdownNode->GetOrAddCom<RGUICanvasGroup>()->DoAlpha(start, end, alphaFadeSpeed);
}

Routine RGUIDropdown::DelayedDestroyDropdownList(float delay) {
    // Hide passes the same value that the fade uses as its duration, so the list is kept for about
    // as long as it fades. A negative value counts as 0.
    co_await Wait::RealSeconds(delay > 0 ? delay : 0);
    ImmediateDestroyDropdownList();
}

void RGUIDropdown::ImmediateDestroyDropdownList() {
    // Left running, it would take the next list away.
    Routines::Stop(std::exchange(delayedDestroy, RoutineId::None));
    // The fields are emptied before their nodes are destroyed, so a repeated call finds nothing
    // left to do.
    for (const Handle<RGUIDropdownItem>& item : std::exchange(dropdownItemList, {})) {
        if (item) DestroyNode(item->node);
    }
    DestroyDropdownList(std::exchange(dropdownNode, nullptr).Get());
}

void RGUIDropdown::DestroyDropdownList(RGUINode* list) {
    DestroyNode(list);
}

void RGUIDropdown::DestroyBlocker() {
    // Can be called with no blocker standing, since DestroyNode ignores null.
    DestroyNode(std::exchange(blockerNode, nullptr).Get());
}

}  // namespace skiff
