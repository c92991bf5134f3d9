#include "ui/widgets/controls/button.h"

#include "host/scene/game_object.h"
#include "object/node.h"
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

namespace {

bool IsShownSelf(const RGUINode& node) {
    const host::GameObject* object = node.GetGameObject();
    return !node.IsInValid() && object && object->GetActiveSelf();
}

/// The first text on a node switched on itself, the node before its children, children in sibling order; a node
/// switched off hides its subtree. Each node's own flag counts, so a button on a panel that is hidden for now
/// still gets its caption, while a caption that the button keeps switched off keeps its text.
RGUICom* FindCaption(const RGUINode& node) {
    if (!IsShownSelf(node)) return nullptr;
    if (RGUICom* text = node.GetCom(ComType::Text)) return text;
    for (const RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        if (RGUICom* text = FindCaption(*child)) return text;
    }
    return nullptr;
}

}  // namespace

void RGUIButton::SetButtonText(std::string_view text) {
    RGUICom* caption = IsShownSelf(*node) ? node->GetCom(ComType::Text) : nullptr;
    for (const RGUINode* child = node->firstChild; child && !caption; child = child->nextBrother)
        caption = FindCaption(*child);
    if (caption) static_cast<RGUIText*>(caption)->SetText(text);
}

void RGUIButton::AddClickListener(std::function<void()> action) {
    onClickEvent.Clear();
    AddListener(std::move(action));
}

void RGUIButton::AddListener(std::function<void()> action) {
    if (action) onClickEvent.Add(std::move(action));
}

}  // namespace skiff
