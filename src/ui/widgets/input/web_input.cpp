/*
 * Lays a browser input element over a focused input field and keeps text and selection alike on
 * both sides. On a desktop `OnUpdate` makes the element once the field has focus; on a phone a
 * touch callback does. Page callbacks carry only an id, which `instances` turns back into a
 * component, so a late callback for a forgotten id does nothing. Teardown after a blur waits a
 * frame and looks the id up again. The last class instead drives a keyboard through the bridge's
 * own hooks.
 */
#include "ui/widgets/input/web_input.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/unicode.h"
#include "host/input/event_system.h"
#include "host/loop/window.h"
#include "host/prefs/device.h"
#include "host/render/camera.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

using Page = WebGLBridge::WebGLInputPlugin;

/// Browsers zoom in on smaller text.
constexpr int kMinFontSize = 14;
constexpr int kUnlimitedLength = 524288;

/// By the page's id.
template <class T>
std::unordered_map<int, T*> instances;
/// The enabled overlays, from the top left.
std::vector<RGUIWebGLInput*> tabOrder;

template <class T>
T* Find(int id) {
    const auto found = instances<T>.find(id);
    return found == instances<T>.end() ? nullptr : found->second;
}

template <class T>
void Forget(T* instance, int id) {
    // Erases the entry only if it is still this instance's, so an id since taken by another stays.
    // An id of -1 finds nothing, which makes a second call harmless.
    if (Find<T>(id) == instance) instances<T>.erase(id);
}

}  // namespace

Vector2 ToScreenPoint(RGUINode& node, Vector3 worldPoint) {
    const RGUICanvas* canvas = node.GetCanvas();
    // On an overlay canvas world points are already screen points. The others need a camera: the
    // canvas's own, else the main one, else the point passes unchanged.
    if (!canvas || canvas->GetRenderMode() == RenderMode::ScreenSpaceOverlay) return worldPoint.XY();
    const host::Camera* camera = canvas->GetCamera() ? canvas->GetCamera() : host::Camera::GetMain();
    return (camera ? camera->WorldToScreenPoint(worldPoint) : worldPoint).XY();
}

RGUIWebGLInput::RGUIWebGLInput() {
    // Shared by all instances, so the page is set up once, by the first one built where the
    // function exists.
    static std::once_flag firstUse;
    if (Page::WebGLInputInit) std::call_once(firstUse, Page::WebGLInputInit);
}

void RGUIWebGLInput::Release() {
    // Where the page cannot remove its element, its callbacks would otherwise reach this component's next user.
    Unregister();
    element = {};
    showHtmlElement = false;
}

void RGUIWebGLInput::OnAwakeInNodeTree() {
    // Starts switched off, and so stays out of the tab order and the update loop until something
    // enables it.
    SetIsEnabled(false);
    if (SystemInfos::GetIsMobileWeb()) GetOrAddCom<RGUIWebGLInputMobile>();
}

void RGUIWebGLInput::OnEnableInNodeTree() {
    tabOrder.push_back(this);
    // Screen y grows upwards, so it is negated to put higher fields first; equal heights go from
    // left to right. Overlays at (0, 300), (200, 500) and (0, 500) are visited in the reverse of
    // that order. Sorting happens only here, so a field that moves later keeps its place until the
    // next enable.
    std::ranges::stable_sort(tabOrder, {}, [](const RGUIWebGLInput* overlay) {
        const Rect rect = overlay->GetScreenCoordinates();
        return std::pair(-rect.y, rect.x);
    });
    RGUIRunners::AddUpdate(this);
}

void RGUIWebGLInput::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    std::erase(tabOrder, this);
}

RGUIInputField* RGUIWebGLInput::GetField() const {
    return GetCom<RGUIInputField>();
}

Rect RGUIWebGLInput::GetScreenCoordinates() const {
    std::array<Vector3, 4> corners;
    if (node->rectTransform) node->rectTransform->GetWorldCorners(corners);
    // Starting from an inside-out box lets the first corner set both ends. The result is the
    // upright box around the field, even if the field is rotated.
    Vector2 min(kInfinity, kInfinity);
    Vector2 max = -min;
    for (Vector3 corner : corners) {
        const Vector2 point = ToScreenPoint(*node, corner);
        min = Min(min, point);
        max = Max(max, point);
    }
    return {min.x, min.y, max.x - min.x, max.y - min.y};
}

void RGUIWebGLInput::OnSelect() {
    // One element at a time: a second would overwrite the id, and the first could no longer be
    // deleted.
    if (element.id != -1) return Log::Error("OnSelect : id != -1");
    const RGUIInputField* field = GetField();
    if (!field) return;

    const bool isShown = showHtmlElement || SystemInfos::GetIsMobileWeb();
    const Rect rect = GetScreenCoordinates();
    // The page measures from the top, the screen from the bottom. In a window 1080 high, a field
    // at y = 200 that is 50 high gets a top of 830 when shown. A hidden element is one pixel high
    // and sits at the field's lower edge, at 880.
    const float top = static_cast<float>(host::Window::GetSize().y) - (isShown ? rect.GetYMax() : rect.y);
    const RGUIText* label = field->GetTextComponent();
    const RGUIText* placeholder = field->GetPlaceholder();
    const int id = element.id = Page::WebGLInputCreate(
        CanvasId, static_cast<int>(rect.x), static_cast<int>(top), static_cast<int>(rect.width),
        isShown ? static_cast<int>(rect.height) : 1, std::max(label ? label->GetFontSize() : 0, kMinFontSize),
        field->GetText(), placeholder ? placeholder->GetText() : std::string(), field->IsMultiLine(),
        field->GetInputType() == RGUIInputField::InputType::Password, !isShown, host::Device::Get().isMobile);
    // Registered before the callbacks are set, since they find this overlay by its id.
    instances<RGUIWebGLInput>[id] = this;

    Page::WebGLInputEnterSubmit(id, field->GetLineType() != RGUIInputField::LineType::MultiLineNewline);
    Page::WebGLInputOnFocus(id, [](int) {});
    Page::WebGLInputOnBlur(id, OnBlur);
    Page::WebGLInputOnValueChange(id, OnValueChange);
    Page::WebGLInputOnEditEnd(id, OnEditEnd);
    Page::WebGLInputTab(id, OnTab);
    // A limit of 0 or less means none.
    Page::WebGLInputMaxLength(id, field->GetCharacterLimit() > 0 ? field->GetCharacterLimit() : kUnlimitedLength);
    Page::WebGLInputFocus(id);
    WebGLBridge::OnWindowBlurEvent.Add<&RGUIWebGLInput::OnWindowBlur>(this);
}

void RGUIWebGLInput::DeactivateInputField() {
    if (element.id == -1 || !Page::WebGLInputDelete) return;
    Page::WebGLInputDelete(element.id);
    Unregister();
    // A press on the field itself keeps it active although its element is gone; on a desktop the
    // next update then makes a new one.
    if (RGUIInputField* field = GetField(); field && !field->IsPointerDown()) field->DeactivateInputField();
}

void RGUIWebGLInput::Unregister() {
    Forget(this, std::exchange(element.id, -1));
    WebGLBridge::OnWindowBlurEvent.RemoveAll(this);
}

void RGUIWebGLInput::SendText() const {
    if (element.id >= 0 && GetField()) Page::WebGLInputText(element.id, GetField()->GetText());
}

void RGUIWebGLInput::OnUpdate() {
    const bool isMobile = SystemInfos::GetIsMobileWeb();
    RGUIInputField* field = GetField();
    if (!field || !field->IsFocused()) {
        // Nothing is selected in the game any more, but the page still holds an element, so it is
        // made to blur, and the blur callbacks do the teardown.
        if (isMobile && element.id != -1 && !host::EventSystem::GetSelected()) Page::WebGLInputForceBlur(element.id);
        return;
    }
    if (element.id == -1 || !Page::WebGLInputIsFocus(element.id)) {
        // Phone browsers open the keyboard only from the user's own gesture, so making and
        // focusing the element is left to the touch callback.
        if (isMobile) return;
        element.id == -1 ? OnSelect() : Page::WebGLInputFocus(element.id);
    }
    MirrorSelection(*field);
}

void RGUIWebGLInput::MirrorSelection(RGUIInputField& field) {
    // The flag is used up here: after page input the page's selection wins once, and otherwise the
    // field's is pushed to the page.
    const bool isFromPage = std::exchange(element.isUseHtml5InputSelect, false);
    if (isFromPage) {
        int start = Page::WebGLInputSelectionStart(element.id);
        int end = Page::WebGLInputSelectionEnd(element.id);
        // The page reports an ordered range and a direction. A selection dragged back from 5 to 2
        // comes as 2 and 5 with -1, and the swap makes 5 the anchor and 2 the focus.
        if (Page::WebGLInputSelectionDirection(element.id) == -1) std::swap(start, end);
        field.SetSelectionAnchorPosition(start);
        field.SetSelectionFocusPosition(end);
    }
    const int anchor = field.GetSelectionAnchorPosition();
    const int focus = field.GetSelectionFocusPosition();
    const bool hasMoved = anchor != element.oldSelectionAnchorPosition || focus != element.oldSelectionFocusPosition;
    element.oldSelectionAnchorPosition = anchor;
    element.oldSelectionFocusPosition = focus;
    // A selection that just came from the page is not sent back. While the pointer is down it is
    // sent every frame, moved or not.
    if (!isFromPage && (hasMoved || field.IsPointerDown()))
        Page::WebGLInputSetSelectionRange(element.id, std::min(anchor, focus), std::max(anchor, focus));
    // The label's mesh has to be rebuilt when the selection moves, even if the text is the same.
    if (hasMoved && field.GetTextComponent()) field.GetTextComponent()->SetVertexDirty();
}

void RGUIWebGLInput::OnValueChange(int id, std::string_view text) {
    // A handle, not a bare pointer: setting the text below can run listeners that destroy this
    // overlay or give it another element, hence the second check of both.
    const Handle<RGUIWebGLInput> self = Find<RGUIWebGLInput>(id);
    if (!self) return;
    // Read first: a new text moves the element's selection to its end.
    const int start = Page::WebGLInputSelectionStart(id);
    const int end = Page::WebGLInputSelectionEnd(id);
    OnEditEnd(id, text);
    if (!self || self->element.id != id) return;
    // How many units the field refused. If it keeps 2 of 3, a caret at 3 goes back to 2, beside
    // the same text as before.
    const int dropped = Utf16Length(text) - static_cast<int>(self->GetField()->GetUtf16Text().size());
    self->SendText();
    Page::WebGLInputSetSelectionRange(id, start - dropped, end - dropped);
    self->element.isUseHtml5InputSelect = true;
}

void RGUIWebGLInput::OnEditEnd(int id, std::string_view text) {
    const RGUIWebGLInput* self = Find<RGUIWebGLInput>(id);
    // A read-only field ignores the page's text, and `OnValueChange` then writes the field's own
    // text back over what was typed.
    if (self && !self->GetField()->options.readOnly) self->GetField()->SetText(text);
}

void RGUIWebGLInput::OnBlur(int id) {
    const RGUIWebGLInput* self = Find<RGUIWebGLInput>(id);
    if (self && self->IsNodeActive()) Routines::Start(self, EndEditingAfterBlur(id));
}

/// The window's blur, if that is the cause, may be reported after the element's.
Routine RGUIWebGLInput::EndEditingAfterBlur(int id) {
    co_await Wait::NextFrame();
    // Looked up again, as the overlay may have gone during the wait. A set `blurBlock` spares the
    // element once and is cleared by the check.
    RGUIWebGLInput* self = Find<RGUIWebGLInput>(id);
    if (self && !std::exchange(self->element.blurBlock, false)) self->DeactivateInputField();
}

void RGUIWebGLInput::OnTab(int id, int step) {
    const RGUIWebGLInput* self = Find<RGUIWebGLInput>(id);
    if (!self || tabOrder.size() < 2) return;
    // A switched-off overlay, whose element a phone's touch made, is not in the order: it tabs from just before the
    // first, so forward goes to the first and back to the last.
    const auto place = std::ranges::find(tabOrder, self);
    // Both ends wrap: with three overlays, a step of 1 from the last gives 3 and goes to the
    // first, and a step of -1 from the first goes to the last.
    const std::ptrdiff_t next = (place == tabOrder.end() ? -1 : place - tabOrder.begin()) + step;
    const RGUIWebGLInput* target = next < 0 ? tabOrder.back() : tabOrder[next < std::ssize(tabOrder) ? next : 0];
    // Only the field is activated; on a desktop the target's own update then makes its element.
    if (RGUIInputField* field = target->GetField()) field->ActivateInputField();
}

void RGUIWebGLInputMobile::OnPointerDown(host::PointerEvent&) {
    // Still registered from an earlier press, so the page is not asked twice.
    if (id != -1) return;
    id = RGUIWebGLInputMobilePlugin::WebGLInputMobileRegister(OnTouchEnd);
    instances<RGUIWebGLInputMobile>[id] = this;
}

void RGUIWebGLInputMobile::OnTouchEnd(int id) {
    const RGUIWebGLInputMobile* self = Find<RGUIWebGLInputMobile>(id);
    if (!self) return;
    // Called at once, without waiting a frame, so that the element is focused while the browser
    // still counts this as the user's touch.
    if (auto* overlay = self->GetCom<RGUIWebGLInput>()) overlay->OnSelect();
    Routines::Start(self, RegisterOnFocusOut(id));
}

Routine RGUIWebGLInputMobile::RegisterOnFocusOut(int id) {
    co_await Wait::NextFrame();
    if (Find<RGUIWebGLInputMobile>(id)) RGUIWebGLInputMobilePlugin::WebGLInputMobileOnFocusOut(id, OnFocusOut);
}

void RGUIWebGLInputMobile::OnFocusOut(int id) {
    RGUIWebGLInputMobile* self = Find<RGUIWebGLInputMobile>(id);
    if (!self) return;
    // With the node inactive no routine is started: the id is given up at once and the overlay is
    // left alone.
    if (!self->IsNodeActive()) return self->Unregister();
    Routines::Start(self, ExecFocusOut(id));
}

Routine RGUIWebGLInputMobile::ExecFocusOut(int id) {
    co_await Wait::NextFrame();
    RGUIWebGLInputMobile* self = Find<RGUIWebGLInputMobile>(id);
    if (!self) co_return;
    // Done whether or not there is an overlay to close, since `OnPointerDown` registers again only
    // when the id is -1.
    self->Unregister();
    if (auto* overlay = self->GetCom<RGUIWebGLInput>(); overlay && self->IsNodeActive())
        overlay->DeactivateInputField();
}

void RGUIWebGLInputMobile::Unregister() {
    Forget(this, std::exchange(id, -1));
}

void RGUIWXInputField::OnAwakeInNodeTree() {
    // Only a web build gets the overlay; elsewhere this component has just the keyboard hooks.
    if (WebGLBridge::isWeb) GetOrAddCom<RGUIWebGLInput>();
}

void RGUIWXInputField::OnEnableInNodeTree() {
    // The pointer handlers and the destroy step pass this cached field to the bridge, so a field
    // added after enabling is not seen until the next enable.
    input = GetCom<RGUIInputField>();
}

void RGUIWXInputField::OnDestroyInNodeTree() {
    if (WebGLBridge::HideKeyboard) WebGLBridge::HideKeyboard(input.Get());
}

void RGUIWXInputField::OnPointerClick(host::PointerEvent&) {
    // The hook is optional: where the platform sets none, a click does nothing here.
    if (WebGLBridge::ShowKeyboard) WebGLBridge::ShowKeyboard(input.Get());
}

void RGUIWXInputField::OnPointerExit(host::PointerEvent&) {
    if (input && !input->IsFocused()) WebGLBridge::HideKeyboard(input.Get());
}

}  // namespace skiff
