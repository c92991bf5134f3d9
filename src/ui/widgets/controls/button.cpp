#include "ui/widgets/controls/button.h"

#include "ui/text/text_graphic.h"

namespace skiff {

void RGUIButton::ReadInPool(int index) {
    interactable = RGUIButtonComDataPool::GetItem(*this, index).interactable;
}

void RGUIButton::Release() {
    RGUISelectable::Release();
    onClickEvent.Clear();
}

void RGUIButton::OnPointerClick(host::PointerEvent& event) {
    if (event.button == host::PointerButton::Left) Press();
}

void RGUIButton::Press() {
    if (TakesInput()) onClickEvent.InvokeGuarded();
}

void RGUIButton::SetButtonText(std::string_view text) {
    // A hidden panel's buttons get their labels too, ready for when it is shown.
    if (RGUICom* caption = node->GetComInChildrenNodes(ComType::Text, true, true, true))
        static_cast<RGUIText*>(caption)->SetText(text);
}

void RGUIButton::AddClickListener(std::function<void()> action) {
    onClickEvent.Clear();
    AddListener(std::move(action));
}

void RGUIButton::AddListener(std::function<void()> action) {
    if (action) onClickEvent.Add(std::move(action));
}

}  // namespace skiff
