/*
 * Holds an input field's value as UTF-16 and keeps its linked text in step with it. Typing,
 * deleting and setting the text change `m_Text` and both caret positions together, then pass the
 * change to the keyboard and the listeners. `UpdateLabel` derives what is drawn from the value,
 * the input method's unfinished text and the caret, and runs again when the text component reports
 * dirty vertices. `EnforceContentType` turns the record's content type into rules, and needs the
 * texts linked first to set their overflow.
 */
#include "ui/widgets/input/input_field.h"

#include "core/scheduling/scheduler.h"
#include "host/base/unicode.h"
#include "host/input/input.h"
#include "object/com_block.h"
#include "object/pools.h"
#include "object/runners.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/input/web_input.h"

namespace skiff {
namespace {

/// Four vertices to a character must fit 16-bit indices.
constexpr int kMaxTypedLength = 16382;

RGUIText* LinkText(RGUINode& from, int linkId) {
    RGUINode* linked = from.GetLinkEntityNode(linkId);
    RGUIText* text = linked ? linked->comBlock->TryGetTextCom() : nullptr;
    if (text) text->updateSettingsWhenUseSdf = true;
    return text;
}

}  // namespace

void RGUIInputField::Release() {
    RGUISelectable::Release();
    settings = {};
    options = {};
    rules = {};
    // This drops the mesh pointer, so `OnDestroyInNodeTree` must have returned the mesh to its
    // pool before.
    caret = {};
    focus = {};
    m_Text.clear();
    m_TextComponent = nullptr;
    m_Placeholder = nullptr;
    onEndEdit.Clear();
    onValueChanged.Clear();
    cachedInputTextGenerator.Invalidate();
}

void RGUIInputField::ReadInPool(int index) {
    settings = RGUIInputFieldComDataPool::GetItem(*this, index);
    // The stored value is taken as it is, without validation, limit or change event.
    AssignUtf16(m_Text, rguiData->GetString(settings.textStrId));
}

void RGUIInputField::OnLinkInNodeTree() {
    m_TextComponent = LinkText(*node, settings.textLinkId);
    m_Placeholder = LinkText(*node, settings.placeholderLinkId);
}

void RGUIInputField::OnAwakeInNodeTree() {
    interactable = true;
    caret.mesh = RGUIPools::GetMesh();
    EnforceContentType();
}

void RGUIInputField::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this);
    caret.drawStart = 0;
    caret.drawEnd = GetLength();
    if (!m_TextComponent) return;
    ApplyCaretMaterial();
    // Both callbacks capture `this`, so `OnDisableInNodeTree` has to take them off again.
    m_TextComponent->RegisterDirtyVerticesCallback(this, [this] { UpdateLabel(); });
    m_TextComponent->RegisterDirtyMaterialCallback(this, [this] { UpdateCaretMaterial(); });
    UpdateLabel();
}

void RGUIInputField::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    if (m_TextComponent) {
        m_TextComponent->UnregisterDirtyVerticesCallback(this);
        m_TextComponent->UnregisterDirtyMaterialCallback(this);
    }
    DeactivateInputField();
    for (RoutineId* routine : {&caret.blinkRoutine, &focus.dragRoutine})
        SRPScheduler::Instance().StopShcCoroutine(std::exchange(*routine, RoutineId::None));
    if (caret.node) caret.node->canvasRenderer->Clear();
}

void RGUIInputField::OnDestroyInNodeTree() {
    // Cleared before the mesh goes back to the pool, which may hand it to another user.
    if (caret.node) caret.node->canvasRenderer->Clear();
    if (caret.mesh) RGUIPools::ReleaseMesh(std::exchange(caret.mesh, nullptr));
}

RGUIText* RGUIInputField::GetTextComponent() const {
    return m_TextComponent.Get();
}

RGUIText* RGUIInputField::GetPlaceholder() const {
    return m_Placeholder.Get();
}

void RGUIInputField::GetInspectorInfo(InspectorInfo& info) const {
    const RGUIText* text = GetTextComponent();
    const RGUIText* placeholder = GetPlaceholder();
    info = {text ? text->node : nullptr, placeholder ? placeholder->node : nullptr, GetText(), GetCharacterLimit()};
}

void RGUIInputField::EnforceContentType() {
    using Layout = host::KeyboardLayout;
    using Check = CharacterValidation;
    constexpr InputType kPlain = InputType::Standard;
    const ContentType type = settings.contentType;
    switch (type) {
        case ContentType::Standard: rules = {}; break;
        case ContentType::Autocorrected: rules = {InputType::AutoCorrect, Layout::Default, Check::None}; break;
        case ContentType::IntegerNumber: rules = {kPlain, Layout::NumberPad, Check::Integer}; break;
        case ContentType::DecimalNumber: rules = {kPlain, Layout::NumbersAndPunctuation, Check::Decimal}; break;
        case ContentType::Alphanumeric: rules = {kPlain, Layout::Ascii, Check::Alphanumeric}; break;
        case ContentType::Name: rules = {kPlain, Layout::NamePhonePad, Check::Name}; break;
        case ContentType::EmailAddress: rules = {kPlain, Layout::EmailAddress, Check::EmailAddress}; break;
        case ContentType::Password: rules = {InputType::Password, Layout::Default, Check::None}; break;
        case ContentType::Pin: rules = {InputType::Password, Layout::NumberPad, Check::Integer}; break;
        case ContentType::Custom: break;
    }
    // Relies on the enum's order: IntegerNumber to Pin are forced to one line, while Standard,
    // Autocorrected and Custom keep the record's line type. It must come before the overflow is
    // chosen, because `IsMultiLine` reads it.
    if (type >= ContentType::IntegerNumber && type <= ContentType::Pin) settings.lineType = LineType::SingleLine;
    if (!m_TextComponent) return;
    m_TextComponent->SetHorizontalOverflow(IsMultiLine() ? host::HorizontalOverflow::Wrap
                                                         : host::HorizontalOverflow::Overflow);
}

Color RGUIInputField::GetCaretColor() const {
    return options.customCaretColor || !m_TextComponent ? options.caretColor : m_TextComponent->GetColor();
}

std::string RGUIInputField::GetText() const {
    return ToUtf8(m_Text);
}

void RGUIInputField::SetText(std::string_view value, bool sendCallback) {
    SetText(ToUtf16(value), sendCallback);
}

void RGUIInputField::SetText(std::u16string_view value, bool sendCallback) {
    if (value == m_Text) return;
    std::u16string offered(value);
    std::erase_if(offered, [&](char16_t ch) { return ch == 0 || (!IsMultiLine() && (ch == u'\n' || ch == u'\t')); });

    // A validated value puts the caret behind its last character. For "12a" under a rule that
    // refuses letters, the caret goes to 3, the text becomes "12", and the clamping below brings
    // both ends to 2.
    if (options.onValidateInput || rules.characterValidation != CharacterValidation::None)
        caret.position = caret.selectPosition = static_cast<int>(offered.size());
    m_Text.clear();
    // The limit cuts before validation, so refused characters count towards it: with a limit of 3,
    // "-123" is cut to "-12" and gives "12" if the rule refuses the dash.
    for (char16_t ch : CutToLimit(offered)) {
        if (const char16_t accepted = ApplyValidation(m_Text, GetLength(), ch)) m_Text += accepted;
    }
    if (focus.keyboard) focus.keyboard->SetText(m_Text);

    // Reads the anchor before the next line clamps it. An anchor beyond the new end collapses the
    // selection there.
    caret.selectPosition = ClampPos(caret.position > GetLength() ? GetLength() : caret.selectPosition);
    caret.position = ClampPos(caret.position);
    if (sendCallback) SendOnValueChanged();
    UpdateLabel();
}

char16_t RGUIInputField::ApplyValidation(std::u16string_view text, int position, char16_t ch) const {
    return options.onValidateInput ? options.onValidateInput(text, position, ch) : Validate(text, position, ch);
}

char16_t RGUIInputField::Validate(std::u16string_view text, int position, char16_t ch) const {
    if (!isEnabled) return ch;
    return ValidateCharacter(rules.characterValidation, text, position, ch, caret.position, caret.selectPosition);
}

std::u16string_view RGUIInputField::CutToLimit(std::u16string_view text) const {
    return settings.characterLimit > 0 ? text.substr(0, ToCharacterBoundary(text, settings.characterLimit)) : text;
}

std::u16string RGUIInputField::GetSelectedString() const {
    return m_Text.substr(GetSelectionStart(), GetSelectionLength());
}

std::u16string_view RGUIInputField::GetCompositionString() const {
    return IsFocused() ? host::Input::GetCompositionString() : std::u16string_view();
}

// `ClampPos` moves a position inside a surrogate pair back to its start. With a pair at 4 and 5, 5
// comes back as 4, which is no progress, so the second try gives 6.
int RGUIInputField::GetNextBoundary(int position) const {
    const int next = ClampPos(position + 1);
    return next > position ? next : ClampPos(position + 2);
}

void RGUIInputField::SetSelectionAnchorPosition(int value) {
    if (GetCompositionLength() == 0) caret.position = ClampPos(value);
}

void RGUIInputField::SetSelectionFocusPosition(int value) {
    if (GetCompositionLength() == 0) caret.selectPosition = ClampPos(value);
}

// Characters go in one at a time, so each is validated against those before it, and "abc" can send
// three change events.
void RGUIInputField::Append(std::u16string_view input) {
    for (char16_t ch : input) {
        if (ch >= u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r') Append(ch);
    }
}

// Surrogates are refused because units arrive singly, and a lone half could stay in the text. The
// length cap gives 16382 * 4 = 65528 vertices, within the 65536 that 16-bit indices reach.
void RGUIInputField::Append(char16_t input) {
    if (IsHighSurrogate(input) || IsLowSurrogate(input) || !TakesTyping() || GetLength() >= kMaxTypedLength) return;
    // Validation sees the text without the selection: a dot typed over the ".5" of "12.5" is
    // judged against "12" at position 2.
    std::u16string remainder = m_Text;
    remainder.erase(GetSelectionStart(), GetSelectionLength());
    if (const char16_t accepted = ApplyValidation(remainder, GetSelectionStart(), input)) Insert(accepted);
}

void RGUIInputField::Insert(char16_t ch) {
    // Read before `Delete` clears it. Text may exceed a lowered limit, so with a limit of 3,
    // typing over the "a" of "abcde" leaves "bcde" and inserts nothing, yet that change must be
    // reported.
    const bool hadSelection = HasSelection();
    Delete();
    if (settings.characterLimit <= 0 || GetLength() < settings.characterLimit) {
        m_Text.insert(caret.position, 1, ch);
        caret.selectPosition = ++caret.position;
    } else if (!hadSelection) {
        return;
    }
    UpdateTouchKeyboardFromEditChanges();
    SendOnValueChanged();
}

void RGUIInputField::Delete() {
    if (options.readOnly) return;
    m_Text.erase(GetSelectionStart(), GetSelectionLength());
    caret.position = caret.selectPosition = GetSelectionStart();
}

void RGUIInputField::Backspace() {
    DeleteTowards(ClampPos(caret.position - 1));
}

void RGUIInputField::ForwardSpace() {
    DeleteTowards(GetNextBoundary(caret.position));
}

// Without a selection, one is made from the caret to `position`. If it stays empty, as when
// deleting forward at the end, nothing is sent.
void RGUIInputField::DeleteTowards(int position) {
    if (options.readOnly) return;
    if (!HasSelection()) caret.selectPosition = position;
    if (!HasSelection()) return;
    Delete();
    UpdateTouchKeyboardFromEditChanges();
    SendOnValueChangedAndUpdateLabel();
}

void RGUIInputField::SendOnValueChangedAndUpdateLabel() {
    SendOnValueChanged();
    UpdateLabel();
}

void RGUIInputField::UpdateLabel() {
    RGUIText* label = m_TextComponent.Get();
    if (!label || !label->GetFont() || m_PreventFontCallback) return;
    // Setting the label's text can dirty its vertices and call this method again through the
    // registered callback. The flag stops that, so a return added before the reset must lower it
    // too.
    m_PreventFontCallback = true;

    std::u16string shown = m_Text;
    shown.insert(ClampPos(caret.position), GetCompositionString());
    // Masking keeps the number of units, so caret and draw positions still fit. Unfinished input
    // is masked too.
    if (rules.inputType == InputType::Password) shown.assign(shown.size(), options.asteriskChar);
    if (m_Placeholder) m_Placeholder->SetIsEnabled(shown.empty());
    if (!IsFocused() || shown.empty()) {
        caret.drawStart = 0;
        caret.drawEnd = GetLength();
    }

    host::TextSettings layout = label->GetGenerationSettings();
    layout.extents = label->node->rectTransform->GetRect().GetSize();
    // Lines below the rect are laid out as well, so the drawn range can move to them.
    layout.verticalOverflow = host::VerticalOverflow::Overflow;
    cachedInputTextGenerator.Populate(shown, layout);
    if (!shown.empty()) {
        SetDrawRangeToContainCaretPosition(GetSelectionFocusPosition());
        // Neither end may split a pair. The end moves back and the start moves forward: with a
        // pair at 4 and 5, an end of 5 becomes 4, and a start of 5 becomes 6.
        caret.drawEnd = ToCharacterBoundary(shown, caret.drawEnd);
        caret.drawStart = std::min(caret.drawStart, caret.drawEnd);
        if (ToCharacterBoundary(shown, caret.drawStart) != caret.drawStart) ++caret.drawStart;
        shown = shown.substr(caret.drawStart, caret.drawEnd - caret.drawStart);
        SetCaretVisible();
    }
    label->SetText(ToUtf8(shown));
    SetVertexDirty();
    m_PreventFontCallback = false;

    if (auto* overlay = GetCom<RGUIWebGLInput>()) overlay->SendText();
}

LayoutSize RGUIInputField::GetLayoutElementSize(int axis) {
    LayoutSize size{.flexibleSize = -1};
    if (!m_TextComponent || axis < 0 || axis > 1) return size;
    host::TextSettings layout = m_TextComponent->GetGenerationSettings();
    // The height depends on the text's present width, where lines wrap, so a change of width calls
    // for a new measurement.
    layout.extents = {axis == 0 ? 0 : m_TextComponent->node->rectTransform->GetRect().width, 0};
    const auto measure = axis == 0 ? host::TextGenerator::GetPreferredWidth : host::TextGenerator::GetPreferredHeight;
    size.preferredSize = measure(GetText(), layout) / m_TextComponent->GetPixelsPerUnit();
    return size;
}

}  // namespace skiff
