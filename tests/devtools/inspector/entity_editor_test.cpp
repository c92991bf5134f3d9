/*
 * Drives the entity panel of the debug window in a running game and checks both directions: what
 * it draws for a node, read from the GUI's record of drawn items, and what typing or clicking in
 * it changes in the components. `Inspect` shows the default view if there is none, opens the
 * window on a node and steps frames, because the record comes from drawing. The tests then find
 * rows by their label, turn their rectangles into pointer positions, and compare component state
 * after more frames.
 */
#include "devtools/inspector/entity_editor.h"

#include <gmock/gmock.h>

#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/object_inspector.h"
#include "object/entity.h"
#include "object/node.h"
#include "support/game/ui.h"
#include "ui/canvas/graphic.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

using namespace test;
using host::GuiItemKind;

// Tall enough for an entity's rows and one open panel below them.
constexpr Vector2Int kScreen{1280, 2400};

constexpr std::string_view kView = R"({"RectTransform": {"stretch": true}, "children": [
    {"name": "Title", "RectTransform": {"sizeDelta": [600, 120], "anchoredPosition": [0, -200]},
     "Text": {"text": "港口", "fontSize": 20, "color": "#ffffff"}},
    {"name": "Picture", "RectTransform": {"sizeDelta": [40, 40]}, "Image": {"color": "#ff8000"}},
    {"name": "Volume", "RectTransform": {"sizeDelta": [200, 20]},
     "Slider": {"minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 3}}]})";

/// The first text field after the label of a row.
const host::GuiItem* FieldOf(std::string_view rowLabel) {
    bool isAfter = false;
    // The flag stays set once the label is met, so labels or toggles between a row's label and its
    // field are skipped.
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (isAfter && item.kind == GuiItemKind::TextField) return &item;
        if (item.kind == GuiItemKind::Label && item.label == rowLabel) isAfter = true;
    }
    return nullptr;
}

Vector2 PointOf(const host::GuiItem& item) {
    // GUI rectangles count y down from the top, the pointer counts it up from the bottom: a row at
    // y 100 with height 20 is clicked at 2400 - 110 = 2290.
    return {item.rect.x + item.rect.width / 2, static_cast<float>(kScreen.y) - (item.rect.y + item.rect.height / 2)};
}

bool HasLabel(std::string_view label) {
    return std::ranges::any_of(host::Gui::GetRecord(), [&](const host::GuiItem& item) { return item.label == label; });
}

/// Replaces what a field holds by typing, as a player would.
void Retype(const host::GuiItem& field, std::string_view text) {
    Click(PointOf(field));
    StepFrames();
    PressKey(host::KeyCode::End);
    for (std::size_t i = 0; i < field.text.size(); ++i) PressKey(host::KeyCode::Backspace);
    Type(text);
    StepFrames(2);
}

class EntityEditor : public testing::Test {
protected:
    /// Opens the window on a node of the view, with the panels of `panels` open.
    RGUIRuntimeEntityEdtior& Inspect(std::string_view path, std::initializer_list<RGUIEntityPanel> panels) {
        // A view that the test has shown itself, such as the one with the input field, is kept.
        if (!ui.GetStage()) ui.Show(kView);
        EXPECT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
        StepFrames();
        // GetInstance can return null before a window was opened, so the script call and a frame
        // come first.
        RGUIRuntimeDebugWindow& window = *RGUIRuntimeDebugWindow::GetInstance();
        window.ShowWindow();
        window.ShowInspector(ui.Find(path)->GetGameObject());
        RGUIRuntimeEntityEdtior& editor = *window.runtimeInspector->entityEditor;
        // Flags are only set here, so a panel that was opened earlier on the same editor stays
        // open.
        for (const RGUIEntityPanel panel : panels) editor.Flag(panel).value = true;
        StepFrames(3);
        return editor;
    }

    Ui ui{kScreen};
};

/// How many rows of the title's rectangle have ink.
int InkRows(const host::Image& picture) {
    int rows = 0;
    // The title is 600 by 120 and sits 200 below the middle of a 1280 by 2400 screen: x runs over
    // 640 ± 300, y over 1000 ± 60, counted from the bottom. These ranges must follow kScreen and
    // the title's rectangle.
    for (int y = 940; y < 1060; ++y) {
        bool hasInk = false;
        for (int x = 340; x < 940 && !hasInk; ++x) hasInk = ColorDistance(picture.GetPixel(x, y), kWhite) < 60;
        rows += hasInk;
    }
    return rows;
}

TEST_F(EntityEditor, ATextPanelWritesItsTextSizeAndCanvasOrderBack) {
    ui.Show(kView);
    // Measured before the window opens, so that its own white text cannot count as ink.
    const int inkBefore = InkRows(ui.Screenshot());
    Inspect("Title", {RGUIEntityPanel::Text});
    auto* text = ui.Get<RGUIText>("Title");
    EXPECT_TRUE(HasLabel("FontSize"));
    EXPECT_TRUE(HasLabel("enableSdf"));
    ui.Screenshot("inspector_text_panel");

    const host::GuiItem* area = nullptr;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // The text area is recognised by its content instead of a row label; the last match wins.
        if (item.kind == GuiItemKind::TextField && item.text == "港口") area = &item;
    }
    ASSERT_NE(area, nullptr);
    Click(PointOf(*area));
    StepFrames();
    // End puts the caret behind the two characters, so the typed ones are appended.
    PressKey(host::KeyCode::End);
    Type("码头");
    StepFrames(2);
    EXPECT_EQ(text->GetText(), "港口码头");

    Retype(*FieldOf("FontSize"), "40");
    EXPECT_EQ(text->GetFontSize(), 40);
    RGUIRuntimeDebugWindow::GetInstance()->Close();
    const host::Image after = ui.Screenshot("inspector_text_after");
    // Doubling the font size from 20 to 40 must make the glyphs more than ten pixel rows taller.
    EXPECT_GT(InkRows(after), inkBefore + 10);
    RGUIRuntimeDebugWindow::GetInstance()->ShowWindow();
    RGUIRuntimeDebugWindow::GetInstance()->ShowInspector(ui.Find("Title")->GetGameObject());
    StepFrames(3);

    // The order goes with the switch; letters read as 0.
    Retype(*FieldOf("overrideCanvasOrder"), "5");
    RGUIText::InspectorInfo info;
    text->GetInspectorInfo(info);
    EXPECT_EQ(info.overrideCanvasOrder, 5);
    EXPECT_FALSE(info.useOverrideCanvas);
    Retype(*FieldOf("overrideCanvasOrder"), "x");
    text->GetInspectorInfo(info);
    EXPECT_EQ(info.overrideCanvasOrder, 0);
}

TEST_F(EntityEditor, PanelsFollowTheFixedOrderAndOnlyForKindsTheNodeCarries) {
    ui.Show(kView);
    Inspect("", {});
    RGUIRuntimeDebugWindow::GetInstance()->ShowInspector(ui.GetStage()->GetGameObject());
    RGUIRuntimeDebugWindow::GetInstance()
        ->runtimeInspector->entityEditor->Flag(RGUIEntityPanel::GraphicRaycaster)
        .value = true;
    StepFrames(3);
    std::vector<std::string> headers;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        // "Image" and "Text" are searched for as well, although the stage carries neither: either
        // one would turn up in `headers` and break the exact match below.
        for (const char* header : {"Node", "RGUIRectTransform", "RGUICanvas", "Image", "Text", "GraphicRaycaster"}) {
            if (item.label == header) headers.emplace_back(header);
        }
    }
    EXPECT_THAT(headers, testing::ElementsAre("Node", "RGUIRectTransform", "RGUICanvas", "GraphicRaycaster"));
    EXPECT_TRUE(HasLabel("enabled"));
}

TEST_F(EntityEditor, AnOpenImagePanelLeavesTheColourAsItIs) {
    Inspect("Picture", {RGUIEntityPanel::Image});
    auto* image = ui.Get<RGUIImage>("Picture");
    const Color before = image->GetColor();
    // The open panel is drawn again in these frames; a colour that lost precision on its way
    // through the rows would have drifted by now.
    StepFrames(5);
    EXPECT_TRUE(HasLabel("Color"));
    EXPECT_EQ(image->GetColor(), before);
}

TEST_F(EntityEditor, AnEntityWithoutANodeDrawsNothingNotEvenItsIds) {
    ui.Show(kView);
    // Only this editor draws: the window, which an earlier test may have left open, stays shut.
    if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) window->Close();
    RGUIEntity* loose = host::GameObject::Create("Loose")->AddComponent<RGUIEntity>();
    RGUIEntity* picture = ui.Find("Picture")->GetEntity();
    RGUIRuntimeEntityEdtior editor;
    // The callback captures this pointer by reference, so assigning it later changes what is drawn
    // without registering a second callback.
    RGUIEntity* shown = loose;
    host::Gui::OnPass().Add([&] {
        host::GuiLayout::BeginArea({0, 0, 1280, 720});
        editor.Init(shown);
        editor.OnInspectorGUI();
        host::GuiLayout::EndArea();
    });
    StepFrames(2);
    EXPECT_FALSE(HasLabel("instanceId"));
    EXPECT_FALSE(HasLabel("Node"));
    shown = picture;
    StepFrames(2);
    EXPECT_TRUE(HasLabel("instanceId"));
    EXPECT_TRUE(HasLabel("Node"));
    // The callback refers to locals of this test and must be gone before they are.
    host::Gui::OnPass().Clear();
}

TEST_F(EntityEditor, AnImagePanelShowsTheFillRowsOnlyForAFilledImage) {
    Inspect("Picture", {RGUIEntityPanel::Image});
    auto* image = ui.Get<RGUIImage>("Picture");
    EXPECT_TRUE(HasLabel("type"));
    EXPECT_FALSE(HasLabel("fillAmount"));
    EXPECT_FALSE(HasLabel("fillMethod"));
    // The type changes while the panel is open, so the rows have to follow the component's present
    // state, not the one at selection.
    image->SetType(RGUIImage::Type::Filled);
    StepFrames(2);
    EXPECT_TRUE(HasLabel("fillAmount"));
    EXPECT_TRUE(HasLabel("fillMethod"));
}

TEST_F(EntityEditor, AnOpenSliderPanelCorrectsItsValueOnceAndLeavesAValidOne) {
    RGUISlider* slider = nullptr;
    int events = 0;
    ui.Show(kView);
    slider = ui.Get<RGUISlider>("Volume");
    // Subscribed before the panel opens, so that an event caused by mere drawing would be counted.
    slider->valueChangedEvent.Add([&](float) { ++events; });
    Inspect("Volume", {RGUIEntityPanel::Slider});
    EXPECT_EQ(slider->GetValue(), 3);
    EXPECT_EQ(events, 0);

    // A range narrowed under the value: the open panel brings it back in once, with one event.
    slider->SetMaxValue(100);
    // The maximum was raised to 100 first, so that 12 can be stored; `false` keeps this call from
    // raising an event, which leaves the panel's correction as the single one counted.
    slider->SetValue(12, false);
    slider->SetMaxValue(10);
    StepFrames(3);
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_EQ(events, 1);
}

// What is typed into the panel's "text" row goes through the field's own setter: one event, and its limit.
TEST_F(EntityEditor, TypingIntoTheInputFieldPanelSetsTheFieldsTextThroughTheField) {
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [
        {"name": "Name", "RectTransform": {"sizeDelta": [200, 70]}, "Image": {},
         "InputField": {"text": "Text", "value": "ab", "characterLimit": 4}, "children": [
            {"name": "Text", "Text": {"fontSize": 20}, "RectTransform": {"sizeDelta": [190, 64]}}]}]})");
    auto* field = ui.Get<RGUIInputField>("Name");
    std::vector<std::string> changes;
    field->onValueChanged.Add([&](std::string_view text) { changes.emplace_back(text); });
    Inspect("Name", {RGUIEntityPanel::InputField});
    EXPECT_TRUE(HasLabel("characterLimit"));
    EXPECT_THAT(changes, testing::IsEmpty()) << "drawing alone writes nothing";

    const host::GuiItem* row = FieldOf("text");
    // `row` points into the record, so it is used before more frames are stepped.
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->text, "ab");
    Click(PointOf(*row));
    StepFrames();
    PressKey(host::KeyCode::End);
    Type("c");
    StepFrames(2);
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_THAT(changes, testing::ElementsAre("abc"));

    // The field still has the focus: "abc" takes the "d" and reaches its limit of 4, and the "e"
    // is dropped.
    Type("de");
    StepFrames(2);
    EXPECT_EQ(field->GetText(), "abcd") << "cut by the field's limit";
}

TEST_F(EntityEditor, RefreshMarksTheChangesAndKeepsTheNodeDrawn) {
    RGUIRuntimeEntityEdtior& editor = Inspect("Title", {RGUIEntityPanel::Node});
    (void)editor;
    RGUINode* node = ui.Find("Title");
    // The low eight bits may change with the click, so they are masked out of both sides; the bits
    // above them have to stay equal.
    const RGUINodeFlag stateBefore = node->flag & ~static_cast<RGUINodeFlag>(0xFF);
    const host::GuiItem* refresh = nullptr;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (item.kind == GuiItemKind::Button && item.label == "Refresh") refresh = &item;
    }
    ASSERT_NE(refresh, nullptr);
    Click(PointOf(*refresh));
    EXPECT_EQ(node->flag & ~static_cast<RGUINodeFlag>(0xFF), stateBefore);
    EXPECT_FALSE(
        node->HasFlag(RGUINodeFlag::WaitRelease | RGUINodeFlag::ForceActiveOff | RGUINodeFlag::RectMask2DCull));
    StepFrames(2);
    EXPECT_TRUE(node->IsActive());
}

}  // namespace
}  // namespace skiff
