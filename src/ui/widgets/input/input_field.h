#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "host/base/event.h"
#include "host/font/text_generator.h"
#include "host/input/keys.h"
#include "host/input/screen_keyboard.h"
#include "host/loop/routine.h"
#include "object/data/data_pool.h"
#include "ui/widgets/controls/selectable.h"
#include "ui/widgets/input/input_rules.h"

namespace skiff {

class RGUIGraphicMeshSafe;
class RGUIText;

/// An editable text box. One linked text shows the part of the value that fits, and another the placeholder.
///
/// Positions and the limit count UTF-16 units, and never fall inside a surrogate pair. The selection runs between the
/// caret position, its anchor, and the selection position, the end that moves.
class RGUIInputField final : public RGUISelectable,
                             public host::UpdateSelectedHandler,
                             public host::BeginDragHandler,
                             public host::DragHandler,
                             public host::EndDragHandler,
                             public host::PointerClickHandler,
                             public host::SubmitHandler {
public:
    static constexpr ComType kComType = ComType::InputField;
    SKIFF_MEMBER_ENUM(ContentType, int, Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name,
                      EmailAddress, Password, Pin, Custom);
    SKIFF_MEMBER_ENUM(InputType, int, Standard, AutoCorrect, Password);
    SKIFF_MEMBER_ENUM(LineType, int, SingleLine, MultiLineSubmit, MultiLineNewline);
    enum class EditState { Continue, Finish };

    struct InputFieldItem {
        static constexpr std::string_view kPoolName = "RGUIInputFieldComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("text", textLinkId);
            f.TextId("value", textStrId);
            f.Short("characterLimit", characterLimit);
            f.Link("placeholder", placeholderLinkId);
            f.Enum("contentType", contentType, ContentType::Standard);
            f.Enum("lineType", lineType, LineType::SingleLine);
        }

        int textLinkId = -1;
        int textStrId = -1;
        /// 0 or less for none.
        int characterLimit = 0;
        int placeholderLinkId = -1;
        ContentType contentType = ContentType::Standard;
        LineType lineType = LineType::SingleLine;
    };

    /// What no record says; code may change it.
    struct Options {
        /// Replaces the content type's rules. Gives the character to insert, or 0.
        std::function<char16_t(std::u16string_view text, int position, char16_t ch)> onValidateInput;
        char16_t asteriskChar = u'*';
        bool readOnly = false;
        bool hideMobileInput = false;
        bool shouldActivateOnSelect = true;
        /// Without it the caret has the text's colour.
        bool customCaretColor = false;
        Color caretColor{50 / 255.f, 50 / 255.f, 50 / 255.f, 1};
        Color selectionColor{168 / 255.f, 206 / 255.f, 1, 192 / 255.f};
        /// Blinks in a second.
        float caretBlinkRate = 0.85f;
        int caretWidth = 1;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;
    LayoutSize GetLayoutElementSize(int axis) override;
    void OnRender() override;

    void OnPointerDown(host::PointerEvent& event) override;
    void OnSelect(host::UiEvent& event) override;
    void OnDeselect(host::UiEvent&) override { DeactivateInputField(); }
    void OnUpdateSelected(host::UiEvent& event) override;
    void OnBeginDrag(host::PointerEvent& event) override;
    void OnDrag(host::PointerEvent& event) override;
    void OnEndDrag(host::PointerEvent& event) override;
    void OnPointerClick(host::PointerEvent& event) override;
    void OnSubmit(host::UiEvent& event) override;

    std::string GetText() const;
    const std::u16string& GetUtf16Text() const { return m_Text; }
    /// The value goes through the rules and the limit.
    void SetText(std::string_view value, bool sendCallback = true);
    void SetText(std::u16string_view value, bool sendCallback = true);
    std::u16string GetSelectedString() const;
    /// What the IME is composing, while the field is focused.
    std::u16string_view GetCompositionString() const;
    /// The host's clipboard, as fields copy from and paste into it.
    static std::u16string GetClipboard();
    static void SetClipboard(std::u16string_view text);
    /// The character that the content type's rules let in, or 0 for none. A disabled field lets in everything.
    char16_t Validate(std::u16string_view text, int position, char16_t ch) const;

    int GetCharacterLimit() const { return settings.characterLimit; }
    /// Does not cut the present text.
    void SetCharacterLimit(int value) { settings.characterLimit = value; }
    ContentType GetContentType() const { return settings.contentType; }
    LineType GetLineType() const { return settings.lineType; }
    InputType GetInputType() const { return rules.inputType; }
    /// The on-screen keyboard's layout for the content type.
    host::KeyboardLayout GetKeyboardType() const { return rules.keyboardType; }
    CharacterValidation GetCharacterValidation() const { return rules.characterValidation; }
    /// The options' caret colour where they ask for their own, else the colour of the text.
    Color GetCaretColor() const;
    bool IsMultiLine() const { return settings.lineType != LineType::SingleLine; }
    RGUIText* GetTextComponent() const;
    RGUIText* GetPlaceholder() const;

    struct InspectorInfo {
        RGUINode* textNode = nullptr;
        RGUINode* placeholderNode = nullptr;
        std::string text;
        int characterLimit = 0;
    };
    /// What the inspector shows: the nodes of the text and placeholder components (null without one), the text and
    /// the limit.
    void GetInspectorInfo(InspectorInfo& info) const;

    bool IsFocused() const { return focus.allowInput; }
    bool IsPointerDown() const { return focus.isPointerDown; }
    /// Takes the focus in the next late update.
    void ActivateInputField();
    void DeactivateInputField();

    // The two ends of the selection. They count an input method's unfinished text, and cannot be set while there is
    // one.
    int GetSelectionAnchorPosition() const { return caret.position + GetCompositionLength(); }
    int GetSelectionFocusPosition() const { return caret.selectPosition + GetCompositionLength(); }
    void SetSelectionAnchorPosition(int value);
    void SetSelectionFocusPosition(int value);
    int GetCaretPosition() const { return caret.position; }
    bool HasSelection() const { return caret.position != caret.selectPosition; }
    void SelectAll();

    // Typing: these replace the selection.
    void Append(std::u16string_view input);
    void Append(char16_t input);
    EditState KeyPressed(const host::KeyEvent& key);

    /// Gives the text component what it should show.
    void UpdateLabel();
    void SendOnValueChanged() { onValueChanged(GetText()); }
    void SendOnValueChangedAndUpdateLabel();
    void SendOnSubmit() { onEndEdit(GetText()); }

    Options options;
    Event<std::string_view> onEndEdit;
    Event<std::string_view> onValueChanged;

private:
    // The value: input_field.cpp.
    int GetLength() const { return static_cast<int>(m_Text.size()); }
    int ClampPos(int position) const { return ToCharacterBoundary(m_Text, position); }
    int GetNextBoundary(int position) const;
    int GetSelectionStart() const { return std::min(caret.position, caret.selectPosition); }
    int GetSelectionLength() const { return std::abs(caret.position - caret.selectPosition); }
    int GetCompositionLength() const { return static_cast<int>(GetCompositionString().size()); }
    void EnforceContentType();
    /// The options' validation where there is one, else `Validate`.
    char16_t ApplyValidation(std::u16string_view text, int position, char16_t ch) const;
    std::u16string_view CutToLimit(std::u16string_view text) const;
    bool TakesTyping() const { return !options.readOnly && InPlaceEditing(); }
    void Insert(char16_t ch);
    void Delete();
    void Backspace();
    void ForwardSpace();
    /// Removes the selection, or without one the text up to `position`.
    void DeleteTowards(int position);

    // The caret and the drawn range: input_field_caret.cpp.
    void MoveTo(int position, bool shift);
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift);
    void MoveDown(bool shift);
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    int FindtNextWordBegin() const;
    int FindtPrevWordBegin() const;
    int LineUpCharacterPosition(int index) const;
    int LineDownCharacterPosition(int index) const;
    int GetUnclampedCharacterLineFromPosition(float y, const host::TextGenerator& layout) const;
    /// In the drawn range.
    int GetCharacterIndexFromPosition(Vector2 point) const;
    void SetDrawRangeToContainCaretPosition(int position);
    void FitCharactersAround(int position);
    void FitLinesAround(int position);
    void SetCaretVisible();
    Routine CaretBlink();
    bool ShouldHideMobileInput() const;
    void SetVertexDirty();
    void UpdateCaretMaterial();
    void CreateCaretNode();
    void ApplyCaretMaterial();
    void AssignPositioningIfNeeded();
    void OnFillVBO();
    void GenerateCaret(const host::TextGenerator& layout, Vector2 roundingOffset);
    void GenerateHighlight(const host::TextGenerator& layout, Vector2 roundingOffset);

    // Focus, keyboards and the pointer: input_field_focus.cpp.
    bool InPlaceEditing() const { return !host::ScreenKeyboard::Get() || focus.keyboardAllowsInPlaceEditing; }
    void ActivateInputFieldInternal();
    void OpenKeyboard(host::ScreenKeyboard& device);
    void MirrorKeyboard(host::KeyboardInput& input);
    /// False if a line feed in it submits the field.
    bool TakeKeyboardText(host::KeyboardInput& input, std::u16string_view typed);
    void UpdateCaretFromKeyboard(const host::KeyboardInput& input);
    void UpdateTouchKeyboardFromEditChanges();
    /// False if the key is no clipboard or selection shortcut.
    bool RunShortcut(host::KeyCode code, bool isCtrlOnly, bool isShiftOnly);
    bool IsValidChar(char16_t ch) const;
    bool MayDrag(const host::PointerEvent& event) const;
    std::optional<Vector2> ToTextPoint(const host::PointerEvent& event, Vector2 screenPoint) const;
    Routine MouseDragOutsideRect(Ref<host::PointerEvent> event);

    /// What the content type implies.
    struct Rules {
        InputType inputType = InputType::Standard;
        host::KeyboardLayout keyboardType = host::KeyboardLayout::Default;
        CharacterValidation characterValidation = CharacterValidation::None;
    };
    struct Caret {
        int position = 0;
        int selectPosition = 0;
        /// The part of the text that is shown.
        int drawStart = 0;
        int drawEnd = 0;
        bool isVisible = false;
        bool isVertexDirty = false;
        bool isMaterailDirty = false;
        float cycleStartTime = 0;
        RoutineId blinkRoutine = RoutineId::None;
        /// The child that draws the bar or the highlight.
        Handle<RGUINode> node;
        RGUIGraphicMeshSafe* mesh = nullptr;
    };
    struct Focus {
        bool allowInput = false;
        bool shouldActivateNextUpdate = false;
        bool wasCanceled = false;
        bool isPointerDown = false;
        bool updateDrag = false;
        bool dragPositionOutOfBounds = false;
        bool keyboardAllowsInPlaceEditing = false;
        RoutineId dragRoutine = RoutineId::None;
        std::shared_ptr<host::KeyboardInput> keyboard;
        /// What a cancel goes back to.
        std::u16string originalText;
    };

    InputFieldItem settings;
    Rules rules;
    Caret caret;
    Focus focus;
    std::u16string m_Text;
    Handle<RGUIText> m_TextComponent;
    Handle<RGUIText> m_Placeholder;
    bool m_PreventFontCallback = false;
    /// The layout of the whole text. The text component has that of the drawn range.
    host::TextGenerator cachedInputTextGenerator;
};
using RGUIInputFieldComDataPool = ComDataPool<RGUIInputField::InputFieldItem>;

}  // namespace skiff
