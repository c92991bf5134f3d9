/*
 * Exercises text input from the character rules up to whole edits made with keys, mouse,
 * clipboard, an input method, a phone's keyboard and a web page's input element. Field writes the
 * JSON record of a field and ShowFocused shows and clicks it, leaving the script globals field,
 * ended and changes for later checks. The page tests replace the bridge's function hooks with
 * lambdas that store the listeners handed to them, then call those listeners as a browser would.
 * Because such lambdas capture nothing, what they record lives in static variables. Most effects
 * appear a frame or two later, hence the steps between an action and its check.
 */
#include "ui/widgets/input/input_field.h"

#include <gmock/gmock.h>

#include <random>

#include "host/base/unicode.h"
#include "host/input/event_system.h"
#include "host/loop/window.h"
#include "host/prefs/device.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "object/com_core.h"
#include "object/node_objects.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/input/web_input.h"

namespace skiff {
namespace {

using namespace test;
using Key = host::KeyCode;
constexpr auto kCtrl = host::KeyModifiers::Control;
constexpr auto kShift = host::KeyModifiers::Shift;

// Both arguments are spliced in behind existing entries, so each must be empty or begin with a
// comma: settings go inside the InputField record, components beside it on the same node. The
// black image under white text lets the colour checks tell caret, highlight and background apart.
std::string Field(std::string_view settings, std::string_view components = "") {
    return Format(
        R"({{"RectTransform": {{"sizeDelta": [200, 70]}}, "Image": {{"color": "#000000"}} {1},
        "InputField": {{"text": "Text", "placeholder": "Hint" {0}}}, "children": [
            {{"name": "Text", "Text": {{"fontSize": 20, "color": "#ffffff", "alignment": "UpperLeft"}},
              "RectTransform": {{"sizeDelta": [190, 64]}}}},
            {{"name": "Hint", "Text": {{"text": "Name"}}, "RectTransform": {{"sizeDelta": [190, 64]}}}}]}})",
        settings, components);
}

// The listeners are added before the click, so they hear everything from the activation on. Each
// end of editing appends its text and a semicolon to ended, which makes "old;" a single end with
// the text "old"; changes counts the reports. The click selects the whole value, so the first
// thing typed replaces it.
RGUIInputField& ShowFocused(Ui& ui, const std::string& json) {
    ui.Show(json);
    EXPECT_EQ(ui.Run(R"(field, ended, changes = Find('', 'InputField'), '', 0
        field.onEndEdit:AddListener(function(text) ended = ended .. text .. ';' end)
        field.onValueChanged:AddListener(function() changes = changes + 1 end))"),
              "");
    Click(ui.PointOf(""));
    return *ui.Get<RGUIInputField>("");
}

TEST(InputRules, KeepWhatTheContentTypeAllows) {
    using enum CharacterValidation;
    // Rule, characters offered and text kept. An integer takes a minus only at its start, so "--5"
    // gives "-5". A name loses its leading space, the second of two spaces, a second apostrophe
    // and digits, and its letters change case: "éLAN" becomes "Élan".
    const std::tuple<CharacterValidation, std::u16string_view, std::string_view> cases[] = {
        {Integer, u"12a3-.", "123"},
        {Integer, u"--5", "-5"},
        {Decimal, u"1.2,3.", "1.23"},
        {Alphanumeric, u"a_B é7", "aB7"},
        {Name, u" éLAN  o'Neil's 2", "Élan O'Neils "},
        // Title-case letters are neither upper nor lower case, so they stand as they are.
        {Name, u"ǅaǅᾈ ǆ", "ǅaǅᾈ Ǆ"},
        {EmailAddress, u"a..b+c@@d e.f", "a.b+c@de.f"},
    };
    for (const auto& [rule, offered, expected] : cases) {
        std::u16string text;
        for (char16_t ch : offered) {
            // Every character is offered at the end of what was kept so far, as in plain typing
            // with nothing selected.
            const int end = static_cast<int>(text.size());
            // Zero means refused. Otherwise the returned character is added and not the offered
            // one, since a rule may change it, as é to É.
            if (const char16_t accepted = ValidateCharacter(rule, text, end, ch, end, end)) text += accepted;
        }
        EXPECT_EQ(ToUtf8(text), expected);
    }
}

// Every record asks for several lines; the types that take one word or number keep to one.
TEST(InputField, EachContentTypeSetsItsKeyboardItsRulesAndItsLines) {
    using namespace std::literals;
    using Type = RGUIInputField::ContentType;
    using Input = RGUIInputField::InputType;
    using Layout = host::KeyboardLayout;
    using Check = CharacterValidation;
    // What each content type must set on the field, then a text to offer and what has to be left
    // of it.
    const struct {
        Type type;
        Input input;
        Layout keyboard;
        Check validation;
        bool multiLine;
        // Views with an explicit length: the first text contains a zero character, at which a
        // plain C string would end.
        std::string_view offered, kept;
    } cases[] = {
        {Type::Standard, Input::Standard, Layout::Default, Check::None, true, "a\tb\0c"sv, "a\tbc"},
        {Type::Autocorrected, Input::AutoCorrect, Layout::Default, Check::None, true, "a\nb", "a\nb"},
        {Type::IntegerNumber, Input::Standard, Layout::NumberPad, Check::Integer, false, "12a3-", "123"},
        {Type::DecimalNumber, Input::Standard, Layout::NumbersAndPunctuation, Check::Decimal, false, "1.2.3", "1.23"},
        {Type::Alphanumeric, Input::Standard, Layout::Ascii, Check::Alphanumeric, false, "a-b\n1", "ab1"},
        {Type::Name, Input::Standard, Layout::NamePhonePad, Check::Name, false, "john o'neil", "John O'neil"},
        {Type::EmailAddress, Input::Standard, Layout::EmailAddress, Check::EmailAddress, false, "a@b@c..d", "a@bc.d"},
        {Type::Password, Input::Password, Layout::Default, Check::None, false, "a\tb\rc", "ab\rc"},
        // The limit of 5 counts what is offered, taken or not.
        {Type::Pin, Input::Password, Layout::NumberPad, Check::Integer, false, "-1x2345", "-123"},
    };
    // One Ui serves all rows: each record is defined under the name of its type first and shown
    // from that definition later.
    Ui ui;
    for (const auto& one : cases) {
        ui.Define(EnumName(one.type),
                  Field(Format(R"(, "contentType": "{0}", "lineType": "MultiLineNewline", "characterLimit": {1})",
                               EnumName(one.type), one.type == Type::Pin ? 5 : 0)));
    }
    for (const auto& [type, input, keyboard, validation, multiLine, offered, kept] : cases) {
        SCOPED_TRACE(EnumName(type));
        RGUIInputField& field = *ui.ShowDefined(EnumName(type))->GetCom<RGUIInputField>();
        EXPECT_EQ(field.GetInputType(), input);
        EXPECT_EQ(field.GetKeyboardType(), keyboard);
        EXPECT_EQ(field.GetCharacterValidation(), validation);
        EXPECT_EQ(field.IsMultiLine(), multiLine);
        // A field of several lines wraps its text, while one of a single line lets it run on
        // sideways, where the field can scroll along it.
        EXPECT_EQ(field.GetTextComponent()->GetHorizontalOverflow(),
                  multiLine ? host::HorizontalOverflow::Wrap : host::HorizontalOverflow::Overflow);
        // For the Pin the limit cuts the offer first: five characters of "-1x2345" are "-1x23",
        // and the integer rule then drops the x, which leaves "-123".
        field.SetText(offered);
        EXPECT_EQ(field.GetText(), kept);
        // Only the rules put the caret at the end.
        EXPECT_EQ(field.GetCaretPosition(), validation == Check::None ? 0 : std::ssize(kept));
    }
}

// Only a record names the two texts. A field that a script adds to a node has neither, and still keeps its value and
// reports it.
TEST(InputField, AFieldAddedWithoutARecordHasNoTextsAndStillEdits) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Made", "RectTransform": {"sizeDelta": [200, 70]}}]})");
    // Adds the component directly, so no record is read and the texts stay null.
    RGUIInputField& field = *ui.Find("Made")->GetOrAddCom<RGUIInputField>();
    EXPECT_EQ(field.GetTextComponent(), nullptr);
    EXPECT_EQ(field.GetPlaceholder(), nullptr);
    int changes = 0;
    field.onValueChanged.Add([&](std::string_view) { ++changes; });
    field.SetText("abc");
    EXPECT_EQ(field.GetText(), "abc");
    EXPECT_EQ(changes, 1);
    // A script's validation stands in for the built-in one, which can still be asked.
    field.options.onValidateInput = [](std::u16string_view, int, char16_t ch) { return ch == u'b' ? u'\0' : ch; };
    // The validator returns zero for b, which drops both of them and leaves "ac".
    field.SetText("abcb");
    EXPECT_EQ(field.GetText(), "ac");
    // Validate still asks the built-in rule, which refuses nothing in a standard field, so b
    // passes here although the validator above drops it.
    EXPECT_EQ(field.Validate(u"a", 1, u'b'), u'b');
    // customCaretColor is off by default, yet with no text component the colour still comes from
    // options.caretColor.
    EXPECT_EQ(field.GetCaretColor(), field.options.caretColor);
}

// A masked field is as wide as its text, not as the stars that it shows.
TEST(InputField, TellsLayoutsTheSizeOfItsText) {
    Ui ui;
    RGUIInputField& field = *ui.Show(Field(R"(, "contentType": "Password")"))->GetCom<RGUIInputField>();
    // Sets the text and then measures, so two calls inside one check do not depend on which of
    // them runs first. Axis 0 is the width and 1 the height; the field asks for no minimum and
    // leaves the flexible size unset at -1.
    const auto measure = [&](std::string_view text, int axis) {
        field.SetText(text);
        const LayoutSize size = field.GetLayoutElementSize(axis);
        EXPECT_EQ(size.minSize, 0);
        EXPECT_EQ(size.flexibleSize, -1);
        return size.preferredSize;
    };
    EXPECT_EQ(measure("", 0), 0);
    // "WWW" is masked by three stars and "iiii" by four. Measured by the stars the second would be
    // wider, so this order shows that the text itself was measured.
    EXPECT_GT(measure("WWW", 0), measure("iiii", 0));
    EXPECT_GT(measure("WWW", 1), 0);
    EXPECT_EQ(measure("WWW", 1), measure("iiii", 1));
    // An axis that is neither width nor height measures as 0.
    EXPECT_EQ(measure("WWW", 2), 0);
}

TEST(InputField, ComesBackFromItsPoolEmptyWithoutListenersAndWithTheDefaults) {
    Ui ui;
    RGUIInputField& field =
        *ui.Show(Field(R"(, "contentType": "Pin", "value": "12", "characterLimit": 4)"))->GetCom<RGUIInputField>();
    ASSERT_EQ(ui.Run(R"(heard, field = 0, Find('', 'InputField')
        field.onEndEdit:AddListener(function() heard = heard + 1 end)
        field.onValueChanged:AddListener(function() heard = heard + 1 end))"),
              "");
    // Changes several options away from their defaults, so that a reset which forgot one would
    // show below.
    field.options = {.asteriskChar = u'#', .readOnly = true, .customCaretColor = true, .caretBlinkRate = 3};
    // Released directly while its node still stands, so the reset component can be examined in
    // place.
    field.Release();

    EXPECT_EQ(field.GetText(), "");
    EXPECT_EQ(field.GetCharacterLimit(), 0);
    EXPECT_EQ(field.GetContentType(), RGUIInputField::ContentType::Standard);
    EXPECT_EQ(field.GetLineType(), RGUIInputField::LineType::SingleLine);
    EXPECT_EQ(field.GetInputType(), RGUIInputField::InputType::Standard);
    EXPECT_EQ(field.GetKeyboardType(), host::KeyboardLayout::Default);
    EXPECT_EQ(field.GetCharacterValidation(), CharacterValidation::None);
    EXPECT_EQ(field.GetTextComponent(), nullptr);
    EXPECT_EQ(field.GetPlaceholder(), nullptr);
    EXPECT_EQ(field.GetCaretPosition(), 0);
    // A fresh set of options to compare with, so the default caret colour is not repeated here.
    const RGUIInputField::Options defaults;
    EXPECT_EQ(field.options.asteriskChar, u'*');
    EXPECT_FALSE(field.options.readOnly);
    EXPECT_FALSE(field.options.customCaretColor);
    EXPECT_EQ(field.options.caretBlinkRate, 0.85f);
    EXPECT_EQ(field.options.caretWidth, 1);
    EXPECT_EQ(field.options.caretColor, defaults.caretColor);
    EXPECT_EQ(field.options.selectionColor, Color(168 / 255.f, 206 / 255.f, 1, 192 / 255.f));
    // Sent by hand after the release: the script's listeners must be gone, so heard stays at 0.
    field.SendOnValueChanged();
    field.SendOnSubmit();
    EXPECT_EQ(ui.Eval("heard"), "0");
}

TEST(InputField, TypesSelectsPastesAndCancels) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "old", "characterLimit": 12)"));
    EXPECT_EQ(ui.Eval("field.isFocused"), "true");
    EXPECT_EQ(field.GetSelectedString(), u"old");
    // The highlight is a blue tint over black, so a high blue value near the left edge of the text
    // shows it.
    EXPECT_GT(ui.ColorAt("Text", {0.005f, 0.98f}).b, 150) << "the highlight";

    Type("red boat");
    // Selects the last word, and the cut leaves "red " with "boat" on the clipboard.
    PressKey(Key::Left, kCtrl | kShift);
    PressKey(Key::X, kCtrl);
    PressKey(Key::Home);
    EXPECT_GT(ui.ColorAt("Text", {0.002f, 0.9f}).r, 200) << "the caret";
    // The default rate of 0.85 blinks a second makes a blink about 1.18 seconds long, with the
    // caret shown for the first 0.59. At 0.7 seconds after the key it is hidden.
    StepSeconds(0.7);
    EXPECT_LT(ui.ColorAt("Text", {0.002f, 0.9f}).r, 50) << "it blinks";
    PressKey(Key::V, kCtrl);
    PressKey(Key::Delete);
    // Pasting at the start gives "boatred ", and Delete then takes the r behind the pasted word.
    EXPECT_EQ(ui.Eval("field.text"), "boated ");

    // Text still being composed is drawn at the caret but is not yet part of the value.
    Compose("ni");
    EXPECT_EQ(field.GetTextComponent()->GetText(), "boatnied ");
    Type("1234567");
    // "boated " has 7 characters and the limit is 12, so only five of the seven typed digits fit.
    EXPECT_EQ(ui.Eval("field.text"), "boat12345ed ");
    Click(ui.PointOf("Text", {0.01f, 0.9f}));
    EXPECT_EQ(field.GetCaretPosition(), 0);

    PressKey(Key::Escape);
    // Escape puts back the value from before the editing, and the listener is handed that old
    // text.
    EXPECT_EQ(ui.Eval("ended .. tostring(field.isFocused)"), "old;false");
    EXPECT_FALSE(field.GetPlaceholder()->IsEnabled());
    // Setting the same text again is no change. The second text loses its line break and its zero
    // character in a single-line field and ends up empty, which makes exactly one report and
    // brings the placeholder back.
    ASSERT_EQ(ui.Run("changes = 0 field.text = 'old' field.text = '\\n\\0'"), "");
    EXPECT_EQ(ui.Eval("changes"), "1");
    EXPECT_TRUE(field.GetPlaceholder()->IsEnabled());
}

TEST(InputField, CutReportsTheValueEvenWithNothingSelected) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "old")"));
    // Puts a known character on the clipboard, so that the empty cut below can be seen to
    // overwrite it.
    RGUIInputField::SetClipboard(u"前");
    EXPECT_EQ(host::Clipboard::GetText(), "前");
    PressKey(Key::End);
    // End has dropped the selection, so this cut takes nothing; even so it empties the clipboard
    // and counts as a change.
    PressKey(Key::X, kCtrl);
    EXPECT_EQ(host::Clipboard::GetText(), "");
    EXPECT_EQ(ui.Eval("field.text .. changes"), "old1");
    // Selects the last letter, d. This time the cut goes on the clipboard and the caret stays
    // behind "ol".
    PressKey(Key::Left, kShift);
    PressKey(Key::X, kCtrl);
    EXPECT_EQ(RGUIInputField::GetClipboard(), u"d");
    EXPECT_EQ(ui.Eval("field.text .. changes"), "ol2");
    EXPECT_EQ(field.GetCaretPosition(), 2);
}

// Each shortcut works only with its own modifiers, and on a Mac the Command key stands for Control.
TEST(InputField, ShortcutsTakeOnlyTheirOwnModifiers) {
    constexpr auto kCommand = host::KeyModifiers::Command;
    constexpr auto kAlt = host::KeyModifiers::Alt;
    // The last two members are the text and the clipboard expected after the key. The field starts
    // as "old" and the clipboard as "clip", so "old" with "clip" means that the shortcut did
    // nothing.
    const struct Case {
        const char* name;
        const char* platform;
        Key key;
        host::KeyModifiers modifiers;
        const char* text;
        const char* clipboard;
    } cases[] = {
        {"Ctrl+Insert copies", "Linux", Key::Insert, kCtrl, "old", "old"},
        {"Shift+Insert pastes", "Linux", Key::Insert, kShift, "clip", "clip"},
        {"Ctrl+Shift+Insert does neither", "Linux", Key::Insert, kCtrl | kShift, "old", "clip"},
        {"Ctrl+Shift+V does not paste", "Linux", Key::V, kCtrl | kShift, "old", "clip"},
        {"Ctrl+Alt+V does not paste", "Linux", Key::V, kCtrl | kAlt, "old", "clip"},
        {"Ctrl+V pastes", "Linux", Key::V, kCtrl, "clip", "clip"},
        {"Command+C copies on a Mac", "MacOSX", Key::C, kCommand, "old", "old"},
        {"Control+C does not copy on a Mac", "MacOSX", Key::C, kCtrl, "old", "clip"},
        {"Command+C does not copy elsewhere", "Linux", Key::C, kCommand, "old", "clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the device when the iteration ends. It is declared before the Ui, so the Ui is
        // torn down while the changed platform is still in force.
        const struct Pose {
            host::Device saved = host::Device::Get();
            ~Pose() { host::Device::Get() = saved; }
        } pose;
        // Set before the Ui exists, so that its start-up already sees this platform.
        host::Device::Get().platformName = c.platform;
        Ui ui;
        RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "old")"));
        // Copy and paste both act on the selection: with the whole value selected, a copy yields
        // "old" and a paste replaces all of it.
        ASSERT_EQ(field.GetSelectedString(), u"old");
        host::Clipboard::SetText("clip");
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(field.GetText(), c.text);
        EXPECT_EQ(host::Clipboard::GetText(), c.clipboard);
    }
}

// Enter ends the editing, unless the field takes new lines.
TEST(InputField, EnterEndsASingleLineOrSubmittingFieldAndBreaksTheLineOfANewlineField) {
    const struct Case {
        const char* lineType;
        Key key;
        const char* text;
        bool isFocused;
    } cases[] = {
        {"SingleLine", Key::Return, "old", false},
        {"SingleLine", Key::KeypadEnter, "old", false},
        {"MultiLineSubmit", Key::Return, "old", false},
        {"MultiLineNewline", Key::Return, "old\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineType << " " << static_cast<int>(c.key));
        Ui ui;
        RGUIInputField& field = ShowFocused(ui, Field(Format(R"(, "value": "old", "lineType": "{0}")", c.lineType)));
        // Drops the selection made by the click. Otherwise the line break of the last case would
        // replace "old" and not follow it.
        PressKey(Key::End);
        PressKey(c.key);
        EXPECT_EQ(field.IsFocused(), c.isFocused);
        // A field that keeps the focus has not reported an end; the others report one, with the
        // text unchanged by the key.
        EXPECT_EQ(ui.Eval("ended"), c.isFocused ? "" : "old;");
        EXPECT_EQ(field.GetText(), c.text);
    }
}

// A limit set below the length cuts nothing, and a typed character that no longer fits still replaces the selection:
// the listeners hear of the text that is left.
TEST(InputField, ACharacterRefusedByTheLimitReportsTheSelectionItReplaced) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "abcdef")"));
    // Lowering the limit under the length of the value leaves the value whole; the count restarts
    // so that only the typing below is measured.
    ASSERT_EQ(ui.Run("field.characterLimit = 3 changes = 0"), "");
    PressKey(Key::End);
    PressKey(Key::Left, kShift);
    // The selected f is removed first. The five letters left already exceed the limit of 3, so x
    // is refused and the listeners hear "abcde" once.
    Type("x");
    EXPECT_EQ(ui.Eval("field.text .. changes"), "abcde1");
    EXPECT_EQ(field.GetCaretPosition(), 5);
    Type("y");
    EXPECT_EQ(ui.Eval("field.text .. changes"), "abcde1") << "nothing selected, nothing changed";
}

TEST(InputField, ShowsThePartAroundTheCaret) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(""));
    const RGUIText& label = *field.GetTextComponent();
    Type("First comes a sentence too long for it, then the end");
    // Only the part that fits is handed to the label, here the end of the text, where the caret
    // is.
    EXPECT_THAT(label.GetText(), testing::AllOf(testing::EndsWith("the end"), testing::SizeIs(testing::Lt(30))));
    PressKey(Key::Home);
    EXPECT_THAT(label.GetText(), testing::StartsWith("First"));

    // Held down near the left edge of the text, so the selection begins at its first characters
    // and can grow to the right.
    PressMouse(ui.PointOf("Text", {0.01f, 0.9f}));
    MoveMouse(ui.PointOf("Text", {1.2f, 0.9f}));
    // Beyond the edge the selection grows by a character every twentieth of a second, as frames allow.
    const size_t reached = field.GetSelectedString().size();
    // Half a second at twenty characters a second is 10. The range from 7 to 11 allows for steps
    // that fall on whole frames.
    StepSeconds(0.5);
    EXPECT_THAT(field.GetSelectedString().size() - reached, testing::AllOf(testing::Ge(7u), testing::Le(11u)));
    EXPECT_TRUE(StepUntil([&] { return field.GetSelectedString() == field.GetUtf16Text(); }));
    EXPECT_THAT(label.GetText(), testing::EndsWith("the end"));
    ReleaseMouse(ui.PointOf("Text", {1.2f, 0.9f}));

    // A point well outside the field, so the click there takes its focus away.
    Click(ui.PointOf("", {2.5f, 2.5f}));
    EXPECT_FALSE(field.IsFocused());
    EXPECT_THAT(label.GetText(), testing::EndsWith("the end")) << "leaving the field keeps what it showed";
}

TEST(InputField, MovesAndScrollsByLines) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "lineType": "MultiLineNewline", "value": "111\n222\n333")"));
    PressKey(Key::End);
    // Starts a fourth line in a label with room for two, so the view moves down and the lines of
    // ones and twos disappear.
    PressKey(Key::Return);
    Type("44");
    EXPECT_THAT(field.GetTextComponent()->GetText(),
                testing::AllOf(testing::EndsWith("333\n44"), Not(testing::HasSubstr("1"))));
    // From behind "44" the caret climbs three lines in its column to stand behind "11" in the
    // first line, and the view follows it up.
    for (int i = 0; i < 3; ++i) PressKey(Key::Up);
    EXPECT_THAT(field.GetTextComponent()->GetText(), testing::StartsWith("111\n222"));
    // Going down one line in the same column selects from behind "11" to behind "22", which is the
    // last 1, the line break and "22".
    PressKey(Key::Down, kShift);
    EXPECT_EQ(field.GetSelectedString(), u"1\n22");
}

// A selection is drawn a line at a time: once it reaches into the next line, it covers the height of two.
TEST(InputField, ASelectionOverTwoLinesIsHighlightedOnBoth) {
    Ui ui;
    ShowFocused(ui, Field(R"(, "lineType": "MultiLineNewline", "value": "111\n222\n333")"));
    // Samples 64 heights along the left edge of the text and counts those with the colour of the
    // highlight. The upper limit on red leaves out white glyphs, whose blue is high as well.
    const auto highlightedRows = [&] {
        constexpr int kRows = 64;
        int rows = 0;
        for (int row = 0; row < kRows; ++row) {
            const Color32 color = ui.ColorAt("Text", {0.005f, (row + 0.5f) / kRows});
            rows += color.b > 150 && color.r < 200;
        }
        return rows;
    };
    PressKey(Key::Home);
    // The selection ends right at the start of the second line, so only the first line is
    // highlighted.
    PressKey(Key::Down, kShift);
    const int oneLine = highlightedRows();
    EXPECT_GT(oneLine, 10);
    // One character more reaches into the second line. A tolerance of two samples allows for edges
    // that fall between them.
    PressKey(Key::Right, kShift);
    EXPECT_NEAR(highlightedRows(), 2 * oneLine, 2);
}

TEST(InputField, DrawsTheCaretAndTheHighlightInWholeBytesOfColour) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")"));
    // Without this switch the caret would not have to use the colour set below.
    field.options.customCaretColor = true;
    // Both colours have parts between byte steps, such as 0.5, which is 127.5 of 255, and parts
    // outside 0 to 1. Colours passed on unrounded or unclamped would therefore differ.
    field.options.caretColor = {0.5f, 0.3f, 1.5f, 1};
    field.options.selectionColor = {0.7f, 0.5f, -0.2f, 0.25f};
    // Steps a frame so that the mesh is rebuilt, then reads the first corner. The caret and the
    // highlight share the mesh of the field's first child, and each is a single quad here.
    const auto drawn = [&] {
        StepFrames(1);
        RGUIGraphicMesh& mesh = *field.node->firstChild->canvasRenderer->GetMesh();
        EXPECT_EQ(mesh.vertexCount, 4);
        return mesh.GetVertex(0).color;
    };
    // Takes a colour through its 32-bit form and back, which gives the value that a vertex should
    // hold.
    const auto inBytes = [](Color color) { return Color32(RGUICore::ConvertColor(color)).ToColor(); };
    // Selecting everything draws the highlight in place of the caret; End drops the selection and
    // brings the caret back.
    PressKey(Key::A, kCtrl);
    EXPECT_EQ(drawn(), inBytes(field.options.selectionColor)) << "the highlight";
    PressKey(Key::End);
    EXPECT_EQ(drawn(), inBytes(field.options.caretColor)) << "the caret";
}

// Both are one quad whose corners run from the lower left along the bottom first; the first is where the input
// method's window goes.
TEST(InputField, DrawsTheCaretAndTheHighlightFromTheLowerLeftCornerAlongTheBottom) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")"));
    // Ctrl+A leaves a selection to draw and End leaves only the caret, so the same corner checks
    // cover both.
    for (const auto& [what, key, modifiers] :
         {std::tuple("the highlight", Key::A, kCtrl), std::tuple("the caret", Key::End, host::KeyModifiers::None)}) {
        SCOPED_TRACE(what);
        PressKey(key, modifiers);
        StepFrames(1);
        RGUIGraphicMesh& mesh = *field.node->firstChild->canvasRenderer->GetMesh();
        ASSERT_EQ(mesh.vertexCount, 4);
        std::vector<Vector2> corners;
        for (int i = 0; i < 4; ++i) corners.emplace_back(mesh.GetVertex(i).position.x, mesh.GetVertex(i).position.y);
        // Corners 0 and 2 are diagonal opposites, and the other two must combine their
        // coordinates. Any other winding or starting corner fails the comparison.
        const Vector2 low = corners[0], high = corners[2];
        EXPECT_LT(low.x, high.x);
        EXPECT_LT(low.y, high.y);
        EXPECT_THAT(corners, testing::ElementsAre(low, Vector2(high.x, low.y), high, Vector2(low.x, high.y)));
    }
}

// At rate 2 a blink lasts half a second, the caret shown for its first quarter; at rate 0 the caret never goes.
TEST(InputField, TheCaretBlinksByItsRateAndWithoutOneStaysShown) {
    for (const float rate : {2.f, 0.f}) {
        SCOPED_TRACE(rate);
        Ui ui;
        // Not shown through ShowFocused, because the rate has to be set before the click starts
        // the editing and its blink.
        ui.Show(Field(R"(, "value": "ab")"));
        RGUIInputField& field = *ui.Get<RGUIInputField>("");
        field.options.caretBlinkRate = rate;
        Click(ui.PointOf(""));
        PressKey(Key::Home);
        const auto isShown = [&] { return ui.ColorAt("Text", {0.002f, 0.9f}).r > 200; };
        EXPECT_TRUE(isShown());
        // At rate 2 this is 0.3 of a blink of 0.5 seconds, past the 0.25 for which the caret
        // shows.
        StepSeconds(0.3);
        EXPECT_EQ(isShown(), rate == 0);
        // Now 0.55 seconds after the key, which is 0.05 into the second blink, so the caret is
        // back.
        StepSeconds(0.25);
        EXPECT_TRUE(isShown());
    }
}

// The caret is drawn by a first child named after the field, which takes the text's place and size as they change.
TEST(InputField, TheCaretNodeTakesTheTextsPlaceAndSizeAtTheNextLateUpdate) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")"));
    // The caret's node is looked up after a frame, when the field has made it and put it first
    // among the children.
    StepFrames(1);
    const RGUINode& caret = *field.node->firstChild;
    EXPECT_EQ(caret.GetName(), std::string(field.node->GetName()) + " Input Caret");
    EXPECT_TRUE(caret.canvasRenderer);

    RGUIRectTransform& text = *field.GetTextComponent()->node->rectTransform;
    text.SetAnchorMin({0.1f, 0.2f});
    text.SetPivot({0, 1});
    text.SetSizeDelta({150, 40});
    text.SetAnchoredPosition3D({3, -4, 5});
    // The new place is copied during this frame and not by the setters themselves.
    StepFrames(1);
    RGUIRectTransform& drawn = *caret.rectTransform;
    EXPECT_EQ(drawn.GetAnchorMin(), Vector2(0.1f, 0.2f));
    EXPECT_EQ(drawn.GetPivot(), Vector2(0, 1));
    EXPECT_EQ(drawn.GetSizeDelta(), Vector2(150, 40));
    EXPECT_EQ(drawn.GetAnchoredPosition3D(), Vector3(3, -4, 5));
}

// A remote control selects fields on its way past them, so on a television selection alone does not start editing.
TEST(InputField, SelectingTheFieldStartsTheEditingExceptOnATelevision) {
    // Platform name and whether selecting the field is enough to focus it.
    for (const auto& [platform, isFocused] : {std::pair("Linux", true), std::pair("tvOS", false)}) {
        SCOPED_TRACE(platform);
        const struct Pose {
            host::Device saved = host::Device::Get();
            ~Pose() { host::Device::Get() = saved; }
        } pose;
        host::Device::Get().platformName = platform;
        Ui ui;
        RGUIInputField& field = *ui.Show(Field(""))->GetCom<RGUIInputField>();
        // Selects the field through the event system with no click, since a click would start the
        // editing by itself.
        host::EventSystem::SetSelected(field.GetGameObject());
        StepFrames(1);
        EXPECT_EQ(field.IsFocused(), isFocused);
    }
}

// On a phone or a television the on-screen keyboard's own box shows the caret, unless the field hides that box.
TEST(InputField, LeavesTheCaretToTheKeyboardOfAPhoneOrATelevision) {
    for (const auto& [platform, isMobile] : {std::pair("Android", true), std::pair("tvOS", false)}) {
        SCOPED_TRACE(platform);
        // The Ui starts up on the device as it was and the platform changes afterwards. The device
        // saved below is put back before the Ui is torn down, since locals go in reverse order.
        Ui ui;
        const struct Pose {
            host::Device saved = host::Device::Get();
            ~Pose() { host::Device::Get() = saved; }
        } pose;
        host::Device& device = host::Device::Get();
        device.platformName = platform;
        device.isMobile = isMobile;
        RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")"));
        ASSERT_TRUE(field.IsFocused());
        // Presses a key that moves the caret, lets a frame redraw it and counts the corners in its
        // mesh: 0 for no caret and 4 for one quad.
        const auto drawnVertices = [&](host::KeyCode key) {
            PressKey(key);
            StepFrames(1);
            return field.node->firstChild->canvasRenderer->GetMesh()->vertexCount;
        };
        // The television case has isMobile false and must still draw nothing, so the platform's
        // name counts as well.
        EXPECT_EQ(drawnVertices(Key::End), 0);
        field.options.hideMobileInput = true;
        EXPECT_EQ(drawnVertices(Key::Home), 4);
    }
}

// A caret that goes past the shown lines brings its own line to the bottom, however much room the field has gained.
TEST(InputField, ACaretBelowTheShownLinesShowsItsLineLast) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "lineType": "MultiLineNewline", "value": "1\n2\n3\n4\n5\n6")"));
    RGUIText& label = *field.GetTextComponent();
    PressKey(Key::Left);
    for (int i = 0; i < 3; ++i) PressKey(Key::Down);
    ASSERT_EQ(label.GetText(), "3\n4");
    // Room for four lines, and the caret goes down in the same frame.
    label.node->rectTransform->SetSizeDelta({190, 110});
    PressKey(Key::Down);
    EXPECT_EQ(label.GetText(), "2\n3\n4\n5");
}

TEST(InputField, NeverSplitsACharacterAndTrimsByWidth) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field("", R"(, "TextInputLimitChar": {"maxCharacters": 6})"));
    // Seven characters are offered, one letter and six emoji. The last emoji goes as a whole,
    // though it takes two UTF-16 units.
    field.SetText("a😀😀😀😀😀😀");
    EXPECT_EQ(field.GetText(), "a😀😀😀😀😀");
    PressKey(Key::End);
    // Backspace at the end and Delete before the last emoji each remove a complete one: five
    // become four and then three.
    PressKey(Key::Backspace);
    PressKey(Key::Left);
    PressKey(Key::Delete);
    EXPECT_EQ(field.GetText(), "a😀😀😀");
    // Ending the edit trims by width, which the typing itself does not. A letter and three emoji
    // are too wide for 6, so one more emoji goes.
    PressKey(Key::Return);
    EXPECT_EQ(field.GetText(), "a😀😀");

    // Return ended the editing, so the field is clicked again; its old text is selected by that
    // and replaced by the typing.
    Click(ui.PointOf(""));
    Type("abcdefghij");
    PressKey(Key::Return);
    // Nine of ten letters fit into a width of 6, so a letter weighs about two thirds of a unit.
    EXPECT_EQ(field.GetText(), "abcdefghi");

    // Anything that takes more than one byte weighs a whole unit, the degree sign below 177 too.
    for (const auto& [typed, kept] : {std::pair{"轻舟轻舟轻舟轻", "轻舟轻舟轻舟"}, {"°°°°°°°°°", "°°°°°°"}}) {
        // Starts from an empty field, so that only the characters typed here are weighed.
        field.SetText("");
        Click(ui.PointOf(""));
        Type(typed);
        PressKey(Key::Return);
        EXPECT_EQ(field.GetText(), kept) << typed;
    }
}

TEST(InputField, RandomEditsKeepTheSelectionInsideTheText) {
    constexpr Key kKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down,      Key::Home,  Key::End,
                             Key::A,    Key::X,     Key::V,  Key::Backspace, Key::Delete};
    // Chosen for their edges: nothing at all, a surrogate pair, a line break, wide characters,
    // markup and a text long enough to wrap.
    constexpr std::string_view kPieces[] = {"", "a b", "😀", "\n", "轻舟", "<b>x</b>", "a long run of words, to wrap"};
    Ui ui;
    const std::string lineTypes[] = {"SingleLine", "MultiLineNewline"};
    for (const std::string& type : lineTypes) ui.Define(type, Field(Format(R"(, "lineType": "{0}")", type)));
    // A fixed seed makes each run repeat the same edits, so the step number in a failure leads
    // back to it.
    std::mt19937 random(1);
    for (const std::string& type : lineTypes) {
        auto& field = *ui.ShowDefined(type)->GetCom<RGUIInputField>();
        Click(ui.PointOf(""));
        ASSERT_TRUE(field.IsFocused());
        for (int step = 0; step < 1500; ++step) {
            const std::string piece(kPieces[random() % std::size(kPieces)]);
            // Of eight equal chances one replaces the text, one appends to it and the other six
            // press a random key.
            switch (random() % 8) {
                // The length counts bytes of UTF-8, so the cut may fall inside a character and
                // offer the field a broken one.
                case 0: field.SetText(field.GetText().substr(0, random() % 90) + piece); break;
                case 1: field.Append(ToUtf16(piece)); break;
                default: field.KeyPressed({kKeys[random() % std::size(kKeys)], 0, host::KeyModifiers(random() % 4)});
            }
            // Called directly, since no frame is stepped between the edits and the view still has
            // to follow the caret.
            field.UpdateLabel();
            // A composition begins every 50 steps and is cleared ten steps later, so the edits in
            // between run while one may be pending.
            if (step % 50 == 0) Compose(piece);
            if (step % 50 == 10) Compose("");
            const int caret = field.GetCaretPosition();
            // A place inside a surrogate pair would be moved to the pair's edge by this call, so
            // an unchanged place is a valid one.
            ASSERT_EQ(ToCharacterBoundary(field.GetUtf16Text(), caret), caret) << step;
            // UTF-8 has no form for half of a surrogate pair, so a selection that cut one would
            // not come back the same.
            ASSERT_EQ(ToUtf16(ToUtf8(field.GetSelectedString())), field.GetSelectedString()) << step;
        }
    }
}

// A press or drag whose ray never meets the text's plane finds no place in the text: the caret and the selection stay
// where they were, and do not go to whatever character lies at the text's origin.
TEST(InputField, APressOrDragThatMissesTheTextsPlaneLeavesTheCaret) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "abcdef")"));
    // Starts from the very beginning, so that any jump into the text would show as a position
    // other than 0.
    PressKey(Key::Home);
    ASSERT_EQ(field.GetCaretPosition(), 0);
    // Behind the camera, where no ray from it goes, while the field itself still takes the presses.
    const host::Transform* eye = RGUICanvas::baseViewCamera->GetTransform();
    // Moves only the text, 1000 units behind the camera. The field's own image stays in place and
    // keeps receiving the presses.
    field.GetTextComponent()->node->rectTransform->GetTransform()->SetPosition(eye->GetPosition() -
                                                                               eye->GetForward() * 1000);
    Click(ui.PointOf(""));
    EXPECT_EQ(field.GetCaretPosition(), 0);
    // Starts and ends at different places on the field, so a drag that did find places in the text
    // would leave a selection.
    Drag(ui.PointOf("", {0.2f, 0.5f}), ui.PointOf("", {0.8f, 0.5f}));
    EXPECT_EQ(field.GetCaretPosition(), 0);
    EXPECT_FALSE(field.HasSelection());
}

TEST(InputField, APinIsMaskedOnScreenInTheClipboardAndOnThePage) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "contentType": "Pin", "value": "12")", R"(, "WebGLInput": {})"));
    EXPECT_EQ(field.GetTextComponent()->GetText(), "**");
    host::Clipboard::SetText("before");
    PressKey(Key::C, kCtrl);
    // The copy of a masked text leaves the clipboard empty and does not keep what it held before.
    EXPECT_EQ(host::Clipboard::GetText(), "");

    using Page = WebGLBridge::WebGLInputPlugin;
    // Everything the page's side has seen or been given: the listeners, the last text written to
    // the element and its caret.
    static struct {
        bool isPassword = false;
        std::string text;
        int caret = 4;
        Page::TextListener change;
        std::function<void(int)> blur;
        std::function<void(int)> touchEnd;
    } page;
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool isPassword, bool, bool) {
        page.isPassword = isPassword;
        // The number of the element; listeners called with another number must be ignored.
        return 7;
    };
    Page::WebGLInputOnValueChange = [](int, auto listener) { page.change = listener; };
    Page::WebGLInputOnBlur = [](int, auto listener) { page.blur = listener; };
    Page::WebGLInputText = [](int, std::string_view text) { page.text = text; };
    // Start and end are the same place, which means a caret with nothing selected.
    Page::WebGLInputSelectionStart = Page::WebGLInputSelectionEnd = [](int) { return page.caret; };
    Page::WebGLInputSetSelectionRange = [](int, int start, int) { page.caret = start; };
    RGUIWebGLInputMobilePlugin::WebGLInputMobileRegister = [](auto onTouchEnd) {
        page.touchEnd = onTouchEnd;
        return 3;
    };
    field.GetOrAddCom<RGUIWebGLInputMobile>();
    // This press registers a touch, number 3, and no element is made until that touch ends.
    Click(ui.PointOf(""));
    page.touchEnd(4);
    EXPECT_FALSE(page.isPassword) << "no such touch";
    page.touchEnd(3);
    EXPECT_TRUE(page.isPassword);

    page.change(8, "stranger");
    // The integer rule drops the x and the result goes back to the page. Its caret was at 4,
    // behind the x, and is brought to 3, the end of the shorter text.
    page.change(7, "123x");
    EXPECT_EQ(page.text, "123");
    EXPECT_EQ(page.caret, 3);

    // When the whole window loses the focus, the blur that follows is not the user leaving the
    // field, so the editing goes on. The next blur comes without that notice and ends it.
    WebGLBridge::OnWindowBlur();
    page.blur(7);
    StepFrames(2);
    EXPECT_TRUE(field.IsFocused());
    page.blur(7);
    StepFrames(2);
    EXPECT_EQ(ui.Eval("ended"), "123;");
}

// What is typed on the page goes through the field's rules and comes back with the page's caret where the typing left
// it; a committed edit is the field's text; a read-only field keeps its own text and puts it back on the page.
TEST(InputField, APagesTypingAndCommitGoThroughTheFieldUnlessItIsReadOnly) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "contentType": "Name")", R"(, "WebGLInput": {})"));
    using Page = WebGLBridge::WebGLInputPlugin;
    // Names each hook that this test replaces, so that the fakes do not stay on for later tests.
    const KeptValues keep(Page::WebGLInputCreate, Page::WebGLInputOnValueChange, Page::WebGLInputOnEditEnd,
                          Page::WebGLInputText, Page::WebGLInputSelectionStart, Page::WebGLInputSelectionEnd,
                          Page::WebGLInputSetSelectionRange);
    static struct {
        std::string text;
        int caret = 0;
        Page::TextListener change, commit;
    } page;
    // Number 2 is what the calls to change and commit below have to pass.
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) { return 2; };
    Page::WebGLInputOnValueChange = [](int, auto listener) { page.change = listener; };
    Page::WebGLInputOnEditEnd = [](int, auto listener) { page.commit = listener; };
    Page::WebGLInputText = [](int, std::string_view text) { page.text = text; };
    Page::WebGLInputSelectionStart = Page::WebGLInputSelectionEnd = [](int) { return page.caret; };
    Page::WebGLInputSetSelectionRange = [](int, int start, int) { page.caret = start; };
    field.SetText("");
    // The field has the focus already, so switching the overlay on is enough; within two frames it
    // makes its element and hands over its listeners.
    field.GetCom<RGUIWebGLInput>()->SetIsEnabled(true);
    StepFrames(2);
    ASSERT_TRUE(page.change && page.commit);

    // Text on the page, the page's caret and the text expected after the name rule. The rule
    // changes only the case of a letter here, so the caret may stay where the typing left it.
    const std::tuple<std::string_view, int, std::string_view> typed[] = {{"j", 1, "J"}, {"Jo b", 4, "Jo B"}};
    for (const auto& [text, caret, expected] : typed) {
        page.caret = caret;
        page.change(2, text);
        // The field and the page must agree on the corrected text, and writing it back must not
        // move the page's caret.
        EXPECT_EQ(std::tuple(field.GetText(), page.text, page.caret), std::tuple(expected, expected, caret)) << text;
    }
    // A commit passes through the same rule: "jo bo" gets both its capitals.
    page.commit(2, "jo bo");
    EXPECT_EQ(field.GetText(), "Jo Bo");

    field.options.readOnly = true;
    // Behind the sixth character, which the field refuses. The text put back has five, so the
    // caret must end at 5.
    page.caret = 6;
    page.change(2, "Jo Bob");
    page.commit(2, "Jo Bob");
    EXPECT_EQ(std::tuple(field.GetText(), page.text, page.caret), std::tuple("Jo Bo", "Jo Bo", 5));
}

TEST(MiniGameInputField, ShowsTheHostKeyboardOnAClickAndHidesItWhenLeftUnfocusedOrDestroyed) {
    KeptValues keep(WebGLBridge::ShowKeyboard, WebGLBridge::HideKeyboard);
    std::vector<std::string> heard;
    // Makes a hook that notes its word, and says so when it was called without a field. The word
    // is kept as a view, which is fine for the literals passed here.
    const auto hear = [&](std::string_view what) {
        return [&heard, what](RGUIInputField* input) {
            heard.push_back(std::string(what) + (input ? "" : " without a field"));
        };
    };
    Ui ui;
    std::string field = Field("");
    // Slipped in right behind the opening brace, so that the record gets a name and can be found
    // as a child of the root.
    field.insert(1, R"("name": "Field", )");
    ui.Show(Format(R"({{"children": [{0}]}})", field));
    // The start-up wires the platform's own.
    WebGLBridge::ShowKeyboard = hear("show");
    WebGLBridge::HideKeyboard = hear("hide");
    RGUINode* node = ui.Find("Field");
    node->GetOrAddCom<RGUIWXInputField>();
    const Vector2 inside = ui.PointOf("Field"), outside = ui.PointOf("Field", {1.5f, 0.5f});

    Click(inside);
    ASSERT_TRUE(ui.Get<RGUIInputField>("Field")->IsFocused());
    MoveMouse(outside);
    EXPECT_EQ(heard, (std::vector<std::string>{"show"})) << "a field in editing keeps its keyboard";
    // Ends the editing without moving the pointer. Leaving the field after this must hide the
    // keyboard, which leaving it before did not.
    ui.Get<RGUIInputField>("Field")->DeactivateInputField();
    MoveMouse(inside);
    MoveMouse(outside);
    // Destroying the node hides the keyboard once more, which is the second "hide" in the list.
    RGUIGameObjects::Destroy(node->GetGameObject());
    StepFrames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "hide", "hide"}));
}

TEST(InputField, AnOverlayMakesItsElementReadableAndUnlimitedByDefault) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")", R"(, "WebGLInput": {})"));
    using Page = WebGLBridge::WebGLInputPlugin;
    static int fontSize = 0, maxLength = 0;
    // Records the font size that the element is given; the number returned stands for the element.
    Page::WebGLInputCreate = [](auto, int, int, int, int, int size, auto, auto, bool, bool, bool, bool) {
        fontSize = size;
        return 5;
    };
    Page::WebGLInputMaxLength = [](int, int length) { maxLength = length; };
    // Font size, limit, and what the page should be told. A size of 12 is raised to 14 and a limit
    // of 0, meaning none, becomes 524288; a size of 20 and a limit of 9 go through as they are.
    const std::tuple<int, int, int, int> cases[] = {{12, 0, 14, 524288}, {20, 9, 20, 9}};
    for (const auto& [size, limit, expectedSize, expectedLength] : cases) {
        auto& overlay = *field.GetCom<RGUIWebGLInput>();
        field.GetTextComponent()->SetFontSize(size);
        field.SetCharacterLimit(limit);
        overlay.SetIsEnabled(true);
        StepFrames(2);
        EXPECT_EQ(std::pair(fontSize, maxLength), std::pair(expectedSize, expectedLength));
        // Ends this round's element and then focuses the field again, so that the next round makes
        // a new one with its own size and limit.
        overlay.DeactivateInputField();
        field.ActivateInputField();
    }
}

// On a desktop page the element is a hidden strip along the field's lower edge, or the field's own rectangle when it
// is shown; a selection made backwards on the page reaches the field backwards, and one made in the field goes to the
// page from its smaller end.
TEST(InputField, AnOverlaysElementLiesOnItsFieldAndSharesItsSelection) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "abcdef")", R"(, "WebGLInput": {})"));
    using Page = WebGLBridge::WebGLInputPlugin;
    const KeptValues keep(Page::WebGLInputCreate, Page::WebGLInputOnValueChange, Page::WebGLInputIsFocus,
                          Page::WebGLInputSelectionStart, Page::WebGLInputSelectionEnd,
                          Page::WebGLInputSelectionDirection, Page::WebGLInputSetSelectionRange);
    // Position, size and the hidden flag of the element made last; the flag is stored as 0 or 1.
    static std::array<int, 5> made;
    static Page::TextListener change;
    static std::vector<std::pair<int, int>> ranges;
    Page::WebGLInputCreate = [](auto, int x, int y, int width, int height, int, auto, auto, bool, bool, bool hidden,
                                bool) {
        made = {x, y, width, height, hidden};
        return 9;
    };
    Page::WebGLInputOnValueChange = [](int, auto listener) { change = listener; };
    Page::WebGLInputIsFocus = [](int) { return true; };
    // With the end at 4 and the direction -1 below, the page claims a selection from 1 to 4 that
    // was made backwards.
    Page::WebGLInputSelectionStart = [](int) { return 1; };
    Page::WebGLInputSelectionEnd = [](int) { return 4; };
    Page::WebGLInputSelectionDirection = [](int) { return -1; };
    Page::WebGLInputSetSelectionRange = [](int, int start, int end) { ranges.emplace_back(start, end); };

    const Vector2 lowerLeft = ui.PointOf("", {0, 0}), upperRight = ui.PointOf("", {1, 1});
    const int screenHeight = host::Window::GetSize().y;
    auto& overlay = *field.GetCom<RGUIWebGLInput>();
    for (const bool isShown : {false, true}) {
        SCOPED_TRACE(isShown ? "shown" : "hidden");
        // Chosen before the element is made, since it decides both the rectangle and the hidden
        // flag.
        overlay.showHtmlElement = isShown;
        overlay.SetIsEnabled(true);
        StepFrames(2);
        // Screen points count from the bottom and the page counts from the top, so the height is
        // subtracted. The hidden strip starts at the lower edge of the field and the shown element
        // at the upper one.
        const int top = static_cast<int>(screenHeight - (isShown ? upperRight.y : lowerLeft.y));
        const int height = isShown ? static_cast<int>(upperRight.y - lowerLeft.y) : 1;
        EXPECT_EQ(made, (std::array{static_cast<int>(lowerLeft.x), top, static_cast<int>(upperRight.x - lowerLeft.x),
                                    height, int{!isShown}}));
        overlay.DeactivateInputField();
        field.ActivateInputField();
        StepFrames(1);
    }

    // The next update makes the element again.
    StepFrames(1);
    change(9, "abcdef");
    // Forgets the ranges sent while the element was made, so the check below sees only what the
    // next frame sends.
    ranges.clear();
    StepFrames(1);
    // Made backwards, the selection is anchored at its end, 4, and its moving side is at 1.
    EXPECT_EQ(field.GetSelectionAnchorPosition(), 4);
    EXPECT_EQ(field.GetSelectionFocusPosition(), 1);
    EXPECT_THAT(ranges, testing::IsEmpty()) << "the page's own selection is not sent back";
    // The anchor stays at 4 and the moving side goes to 0; the page is sent the range in rising
    // order, 0 to 4.
    field.SetSelectionFocusPosition(0);
    StepFrames(1);
    EXPECT_THAT(ranges, testing::ElementsAre(std::pair(0, 4)));
    // Switched off while this test's hooks are still in place.
    overlay.SetIsEnabled(false);
}

// An overlay on a node without a field, asked for an element as a phone's touch asks, has nothing to put on the page.
TEST(InputField, AnOverlayWithoutAFieldMakesNoElement) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 70]}, "WebGLInput": {}})");
    using Page = WebGLBridge::WebGLInputPlugin;
    static int made = 0;
    // A static variable is initialised only once in a process, so a repeated run needs this reset.
    made = 0;
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) { return ++made; };
    RGUIWebGLInput& overlay = *ui.Get<RGUIWebGLInput>();
    // Asks for an element directly, as the end of a touch does; the lines after it try the usual
    // way through an update.
    overlay.OnSelect();
    overlay.SetIsEnabled(true);
    StepFrames(2);
    EXPECT_EQ(made, 0);
}

TEST(InputField, TabOnAPageElementGoesAlongTheRowAndWrapsAround) {
    Ui ui;
    std::string fields;
    // D lies below the row, and its overlay stays switched off, out of the order.
    const std::tuple<const char*, int, int> places[] = {{"B", 0, 0}, {"C", 250, 0}, {"A", -250, 0}, {"D", 0, -80}};
    // The children come in the order B, C, A, while their places make the row A, B, C. The tab
    // order must therefore follow the places.
    for (const auto& [name, x, y] : places) {
        fields += Format(
            R"({0}{{"name": "{1}", "RectTransform": {{"sizeDelta": [200, 70], "anchoredPosition": [{2}, {3}]}},
            "Image": {{}}, "InputField": {{"text": "Text"}}, "WebGLInput": {{}}, "children": [
            {{"name": "Text", "Text": {{"fontSize": 20}}, "RectTransform": {{"sizeDelta": [190, 64]}}}}]}})",
            fields.empty() ? "" : ",", name, x, y);
    }
    ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [800, 100]}}, "children": [{0}]}})", fields));
    using Page = WebGLBridge::WebGLInputPlugin;
    // Elements are numbered in the order that the fields take the focus: A, B, C.
    static int made = 0;
    // Keeps the listener registered last. It takes the number of the element and a step, so one
    // listener can answer for every field.
    static std::function<void(int, int)> tab;
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) { return ++made; };
    Page::WebGLInputTab = [](int, auto listener) { tab = listener; };
    // Switched on in yet another order, so that this does not match the row by chance either.
    for (const char* name : {"C", "B", "A"}) ui.Get<RGUIWebGLInput>(name)->SetIsEnabled(true);
    ui.Get<RGUIInputField>("A")->ActivateInputField();
    StepFrames(2);
    ASSERT_TRUE(ui.Get<RGUIInputField>("A")->IsFocused());
    ASSERT_EQ(made, 1);
    // Element, step and the field that must get the focus. The third wraps from the last field to
    // the first and the fourth from the first back to the last.
    const std::tuple<int, int, const char*> steps[] = {{1, 1, "B"}, {2, 1, "C"}, {3, 1, "A"}, {1, -1, "C"}};
    for (const auto& [from, step, to] : steps) {
        tab(from, step);
        StepFrames(2);
        EXPECT_TRUE(ui.Get<RGUIInputField>(to)->IsFocused()) << from << " + " << step;
    }
    // The returns to A and C made no new elements, so the numbers 1 to 3 still belong to A, B and
    // C.
    EXPECT_EQ(made, 3);

    // An element whose overlay is outside the order, as a phone's touch makes it, tabs from just before the first.
    ui.Get<RGUIWebGLInput>("D")->OnSelect();
    ASSERT_EQ(made, 4);
    // D has no place in the row, so a step forward starts at A, and a step back wraps to C.
    for (const auto& [step, to] : {std::pair(1, "A"), std::pair(-1, "C")}) {
        tab(4, step);
        StepFrames(2);
        EXPECT_TRUE(ui.Get<RGUIInputField>(to)->IsFocused()) << "D + " << step;
    }
}

// A press on the field takes the page's focus off its element: the element goes at that blur, the editing stays while
// the field is pressed, and the next update makes the field an element again.
TEST(InputField, APressOnTheFieldEndsItsElementButNotItsEditing) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field("", R"(, "WebGLInput": {})"));
    using Page = WebGLBridge::WebGLInputPlugin;
    const KeptValues keep(Page::WebGLInputCreate, Page::WebGLInputOnBlur, Page::WebGLInputDelete);
    static int made = 0, deleted = 0;
    static std::function<void(int)> blur;
    made = deleted = 0;
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) { return ++made; };
    Page::WebGLInputOnBlur = [](int, auto listener) { blur = listener; };
    Page::WebGLInputDelete = [](int) { ++deleted; };
    field.GetCom<RGUIWebGLInput>()->SetIsEnabled(true);
    StepFrames(2);
    ASSERT_EQ(made, 1);

    // The button stays down until the checks are done, as the editing survives the blur only while
    // the field is pressed.
    PressMouse(ui.PointOf(""));
    blur(1);
    StepFrames(3);
    // One element was removed, the editing went on, and the updates that followed made a second
    // element.
    EXPECT_EQ(std::tuple(deleted, field.IsFocused(), made), std::tuple(1, true, 2));
    ReleaseMouse(ui.PointOf(""));
    // Takes the second element off the page while the counting hooks are still set.
    field.GetCom<RGUIWebGLInput>()->SetIsEnabled(false);
}

TEST(InputField, AnOverlayReleasedWhileThePageKeepsItsElementHearsNothingMore) {
    Ui ui;
    const std::string json = Field(R"(, "value": "ab")", R"(, "WebGLInput": {})");
    // The same record again, for the field that is later built from the released components.
    ui.Define("again", json);
    ShowFocused(ui, json);
    using Page = WebGLBridge::WebGLInputPlugin;
    static Page::TextListener change;
    static int sent = 0;
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) { return 6; };
    Page::WebGLInputOnValueChange = [](int, auto listener) { change = listener; };
    Page::WebGLInputText = [](int, std::string_view) { ++sent; };
    // As after a stop: the element cannot be removed, so it stays registered until the overlay goes back to its pool.
    const auto savedDelete = std::exchange(Page::WebGLInputDelete, nullptr);
    ui.Get<RGUIWebGLInput>()->SetIsEnabled(true);
    StepFrames(2);
    ASSERT_TRUE(change);
    // Destroyed with the element still on the page, so the number 6 could still lead to the
    // released overlay.
    RGUIGameObjects::Destroy(ui.Find()->GetGameObject());
    StepFrames(1);
    // The pool hands the same components to the next field.
    RGUINode* next = ui.Instantiate("again", ui.GetStage());
    StepFrames(1);
    // The new field may write to the page while it starts, so the count begins after that.
    sent = 0;
    // A late report for the old element: neither may the page get a text written back, nor may the
    // new field lose its "ab".
    change(6, "late");
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(next->GetCom<RGUIInputField>()->GetText(), "ab");
    Page::WebGLInputDelete = savedDelete;
}

/// A phone's keyboard, with a text box of its own.
struct PhoneKeyboard final : host::ScreenKeyboard {
    struct Box final : host::KeyboardInput {
        host::KeyboardStatus GetStatus() const override { return status; }
        std::u16string GetText() const override { return text; }
        void SetText(std::u16string_view value) override { text = value; }
        bool GetActive() const override { return isActive; }
        void SetActive(bool value) override { isActive = value; }
        // The field may read the box's selection but cannot set it, so its caret follows the
        // keyboard and not the other way round.
        bool CanGetSelection() const override { return true; }
        bool CanSetSelection() const override { return false; }
        Selection GetSelection() const override { return selection; }
        void SetSelection(Selection) override {}

        host::KeyboardStatus status = host::KeyboardStatus::Visible;
        std::u16string text;
        /// Past the text, as some keyboards report it.
        Selection selection{90, 9};
        bool isActive = true;
    };

    // Installed from construction to destruction. The tests declare it before the Ui, so it is
    // there when a field first opens it and is still there when the Ui is torn down.
    PhoneKeyboard() { Install(this); }
    ~PhoneKeyboard() override { Install(nullptr); }
    // Each activation gets a new box that begins with the field's text. A test must therefore read
    // box again after a click, as the earlier pointer belongs to the previous activation.
    std::shared_ptr<host::KeyboardInput> Open(const host::KeyboardRequest& request) override {
        box = std::make_shared<Box>();
        box->text = request.text;
        return box;
    }
    // With editing in place ruled out, the text arrives through the box, which the field reads
    // again each frame.
    bool IsInPlaceEditingAllowed() const override { return false; }
    void SetHideInput(bool) override {}

    std::shared_ptr<Box> box;
};

TEST(InputField, MirrorsAnOnScreenKeyboard) {
    PhoneKeyboard keyboard;
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "lineType": "MultiLineSubmit", "characterLimit": 4)"));
    keyboard.box->text = u"abcdef";
    StepFrames(1);
    // The limit of 4 cuts what the keyboard offered, and the shortened text is written back into
    // its box.
    EXPECT_EQ(keyboard.box->text, u"abcd");
    EXPECT_EQ(field.GetCaretPosition(), 4);
    keyboard.box->text = u"ab";
    StepFrames(1);
    const std::string changes = ui.Eval("changes");
    // The line feed submits what was typed before it, which the listeners have already heard of.
    keyboard.box->text = u"ab\rc";
    // Everything from the line break on is dropped, so "ab" is submitted. The field had that text
    // already, hence no further change is reported.
    StepFrames(1);
    EXPECT_FALSE(keyboard.box->isActive);
    EXPECT_EQ(keyboard.box->text, u"ab");
    EXPECT_EQ(ui.Eval("changes"), changes);

    // Starts a second activation, whose text to go back to is "ab".
    Click(ui.PointOf(""));
    keyboard.box->text = u"no";
    keyboard.box->status = host::KeyboardStatus::Canceled;
    StepFrames(1);
    // Cancelling throws "no" away: the second end reports "ab", the text from before.
    EXPECT_EQ(ui.Eval("ended"), "ab;ab;");
    // The keyboard is handed the text of activation back before it closes.
    EXPECT_EQ(keyboard.box->text, u"ab");
    EXPECT_FALSE(keyboard.box->isActive);

    // A line feed that comes with more than the limit submits no more than the limit.
    Click(ui.PointOf(""));
    keyboard.box->text = u"abcdef\r";
    StepFrames(1);
    // Cut to four characters before it is submitted, so the listener never hears the longer text.
    EXPECT_EQ(ui.Eval("ended"), "ab;ab;abcd;");
    EXPECT_EQ(keyboard.box->text, u"abcd");
}

// A keyboard may report a selection outside its text. The caret goes to the nearest place, and each such report starts
// its blink over, as any other move of the keyboard's caret does, even when the caret is at that place already.
TEST(InputField, AKeyboardSelectionOutsideItsTextStartsTheBlinkOver) {
    PhoneKeyboard keyboard;
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ab")"));
    // Makes a blink half a second long, so the caret is hidden from 0.25 seconds on.
    field.options.caretBlinkRate = 2;
    const auto isCaretShown = [&] { return ui.ColorAt("Text", {0.002f, 0.9f}).r > 200; };
    keyboard.box->selection = {0, 0};
    StepFrames(1);
    ASSERT_EQ(field.GetCaretPosition(), 0);
    // The blink started when the caret moved to 0, and 0.3 seconds later it is in its hidden half.
    StepSeconds(0.3);
    ASSERT_FALSE(isCaretShown());

    // A start before the text is taken as 0. The caret does not move, yet it shows again at once,
    // so the report itself restarted the blink.
    keyboard.box->selection = {-2, 0};
    StepFrames(1);
    EXPECT_EQ(field.GetCaretPosition(), 0);
    EXPECT_TRUE(isCaretShown());
}

// A script may close its view as soon as the editing ends; the keyboard closes all the same.
TEST(InputField, AFieldDestroyedByItsEndEditListenerStillClosesItsKeyboard) {
    PhoneKeyboard keyboard;
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(""));
    ASSERT_TRUE(keyboard.box);
    const std::shared_ptr<PhoneKeyboard::Box> box = keyboard.box;
    // DestroyImmediate removes the view inside the callback, so the field has to get through the
    // rest of its own closing after its node is gone.
    field.onEndEdit.Add([&](std::string_view) { RGUIGameObjects::DestroyImmediate(ui.Find()->GetGameObject()); });
    box->status = host::KeyboardStatus::Done;
    StepFrames(1);
    // The box was held apart from the field, so its state can still be read here.
    EXPECT_FALSE(box->isActive);
}

// The caret follows the keyboard's before the listeners hear of the new text, so they find it already shown.
TEST(InputField, TypingOnAPhoneKeyboardShowsTheTextBeforeTheListenersHearOfIt) {
    PhoneKeyboard keyboard;
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field(R"(, "value": "ace")"));
    StepFrames(1);
    std::vector<std::string> shown;
    // Records what the label shows at the moment of the report; a label updated afterwards would
    // still give "ace".
    field.onValueChanged.Add([&](std::string_view) { shown.push_back(field.GetTextComponent()->GetText()); });
    keyboard.box->text = u"aces";
    StepFrames(1);
    EXPECT_THAT(shown, testing::ElementsAre("aces"));
    // The box reports a selection far past its text, which is brought back to the end, behind the
    // fourth character.
    EXPECT_EQ(field.GetCaretPosition(), 4);
}

TEST(InputField, APhonePageEndsTheEditingWhenItsElementLosesTheFocus) {
    Ui ui;
    RGUIInputField& field = ShowFocused(ui, Field("", R"(, "WebGLInput": {})"));
    using Page = WebGLBridge::WebGLInputPlugin;
    using Mobile = RGUIWebGLInputMobilePlugin;
    // Separate counters for touches and elements, because their numbers are independent of each
    // other. The -1 in watched means that no focus is watched yet.
    static struct {
        int registered = 0, made = 0, deleted = 0;
        Mobile::Callback touchEnd = nullptr, focusOut = nullptr;
        int watched = -1;
    } page;
    // Clears what an earlier run in the same process left in the static variable.
    page = {};
    const auto savedRegister = Mobile::WebGLInputMobileRegister;
    const auto savedFocusOut = Mobile::WebGLInputMobileOnFocusOut;
    Mobile::WebGLInputMobileRegister = [](Mobile::Callback onTouchEnd) {
        page.touchEnd = onTouchEnd;
        // The first registration is 21 and the next 22, well apart from the element numbers, which
        // start at 1; mixing the two up would show.
        return 20 + ++page.registered;
    };
    Mobile::WebGLInputMobileOnFocusOut = [](int id, Mobile::Callback onFocusOut) {
        page.watched = id;
        page.focusOut = onFocusOut;
    };
    Page::WebGLInputCreate = [](auto, int, int, int, int, int, auto, auto, bool, bool, bool, bool) {
        return ++page.made;
    };
    Page::WebGLInputDelete = [](int) { ++page.deleted; };
    field.GetOrAddCom<RGUIWebGLInputMobile>();

    Click(ui.PointOf(""));
    Click(ui.PointOf(""));
    EXPECT_EQ(page.registered, 1) << "a second press while registered";
    // The end of the registered touch makes the element at once, without waiting for a frame.
    page.touchEnd(21);
    EXPECT_EQ(page.made, 1);
    EXPECT_EQ(page.watched, -1) << "the focus is watched from the next frame";
    StepFrames(2);
    ASSERT_EQ(page.watched, 21);
    // No registration has this number, so the call must do nothing; the one after it is the real
    // loss of focus.
    page.focusOut(99);
    page.focusOut(21);
    EXPECT_TRUE(field.IsFocused()) << "the editing ends a frame later";
    StepFrames(2);
    EXPECT_EQ(page.deleted, 1);
    EXPECT_FALSE(field.IsFocused());
    // A single end of editing, with an empty text.
    EXPECT_EQ(ui.Eval("ended"), ";");

    // Switched off before the page reports the focus-out: the registration is dropped, and the next press registers.
    Click(ui.PointOf(""));
    ASSERT_EQ(page.registered, 2);
    page.touchEnd(22);
    StepFrames(2);
    // The node goes off while its element is still watched, so the focus-out that follows finds no
    // registration.
    ui.Find()->SetGoActive(false);
    page.focusOut(22);
    ui.Find()->SetGoActive(true);
    StepFrames(2);
    // Registers again as number 23, which shows that the dropped registration does not block a new
    // one.
    Click(ui.PointOf(""));
    EXPECT_EQ(page.registered, 3);
    EXPECT_EQ(page.deleted, 1) << "no element is removed for a switched-off node";
    // Put back by hand, as these two hooks were saved by hand above.
    Mobile::WebGLInputMobileRegister = savedRegister;
    Mobile::WebGLInputMobileOnFocusOut = savedFocusOut;
}

TEST(InputField, AMiniGameKeyboardShowsOnAClickAndHidesOffAFieldThatIsNotEdited) {
    Ui ui;
    ui.Show(Field(""));
    // On only while the component is added, which is when it decides to add a page overlay as
    // well. The rest of the test runs as off the web.
    WebGLBridge::isWeb = true;
    ui.Find()->GetOrAddCom<RGUIWXInputField>();
    WebGLBridge::isWeb = false;
    EXPECT_NE(ui.Get<RGUIWebGLInput>(), nullptr) << "a page gets the overlay";
    static std::vector<std::pair<char, RGUIInputField*>> calls;
    // Static for the sake of the hooks, so it must be emptied at the start of each run.
    calls.clear();
    WebGLBridge::ShowKeyboard = [](RGUIInputField* input) { calls.emplace_back('+', input); };
    WebGLBridge::HideKeyboard = [](RGUIInputField* input) { calls.emplace_back('-', input); };
    RGUIInputField* field = ui.Get<RGUIInputField>();
    Click(ui.PointOf(""));
    ASSERT_TRUE(field->IsFocused());
    MoveMouse({-50, -50});
    EXPECT_EQ(calls, (decltype(calls){{'+', field}})) << "off a field in editing";
    MoveMouse(ui.PointOf(""));
    // The pointer is back on the field when the editing ends, so the next move off it is a real
    // exit from a field that is no longer edited.
    field->DeactivateInputField();
    MoveMouse({-50, -50});
    RGUIGameObjects::Destroy(ui.Find()->GetGameObject());
    StepFrames(1);
    // One show for the click, one hide for leaving the unfocused field and one for destroying it,
    // each with that same field.
    EXPECT_EQ(calls, (decltype(calls){{'+', field}, {'-', field}, {'-', field}}));
}

// The field is the one that the node had when the mini-game field was switched on.
TEST(InputField, AMiniGameKeyboardIsForTheFieldItsNodeHadWhenSwitchedOn) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Made", "RectTransform": {"sizeDelta": [200, 70]}, "Image": {"color": "#000000"}}]})");
    RGUINode* node = ui.Find("Made");
    // Added before the input field, so it finds none on its node and hands null to the hook at the
    // first click.
    node->GetOrAddCom<RGUIWXInputField>();
    RGUIInputField* field = node->GetOrAddCom<RGUIInputField>();
    static std::vector<RGUIInputField*> shown;
    shown.clear();
    WebGLBridge::ShowKeyboard = [](RGUIInputField* input) { shown.push_back(input); };
    Click(ui.PointOf("Made"));
    // Switching the node off and on makes the component look for its field again, and the second
    // click passes the one added since.
    node->SetGoActive(false);
    node->SetGoActive(true);
    Click(ui.PointOf("Made"));
    EXPECT_EQ(shown, (std::vector<RGUIInputField*>{nullptr, field}));
}

}  // namespace
}  // namespace skiff
