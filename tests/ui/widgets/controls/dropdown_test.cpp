/*
 * Drives a dropdown on a running UI with simulated clicks, drags and keys, and checks what reaches
 * the screen, the log and the script listeners. Show builds the view from a JSON record and leaves
 * the script globals heard and drop, which the later checks read through Eval. Open and
 * ExpectClosed bracket the life of one list: each waits out the fade, because a list that is
 * closing still exists until its fade ends. The parameterised tests at the end feed in templates
 * that the dropdown must refuse, with the exact log line expected for each.
 */
#include "ui/widgets/controls/dropdown.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "assets/sprites/sprite.h"
#include "host/gfx/image.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

using namespace test;

// Must equal the height of Item in kTemplate, since PointOfRow and the colour checks find rows by
// multiplying with it.
constexpr float kRowHeight = 20;
// Seconds. The list fades in within nine frames in the first test, so this wait ends after a fade
// in either direction.
constexpr double kPastTheFade = 0.2;
// A screen point away from the dropdown and its list: it hits the blocker while a list is open and
// nothing once the list has gone.
constexpr Vector2 kElsewhere{10, 10};

/// A list of at most 100 that scrolls. Its rows are blue, with a green mark at their left while on.
constexpr std::string_view kTemplate = R"({"name": "Template", "Image": {},
    "ScrollRect": {"content": "View/Content", "viewport": "View", "horizontal": false, "movementType": "Clamped"},
    "RectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1], "sizeDelta": [0, 100]},
    "children": [{"name": "View", "RectMask2D": {}, "RectTransform": {"stretch": true}, "children": [
        {"name": "Content",
         "RectTransform": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 20]},
         "children": [{"name": "Item", "Image": {"color": "#0000ff"}, "Toggle": {"graphic": "Mark"},
            "RectTransform": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [0, 20]},
            "children": [
                {"name": "Mark", "Image": {"color": "#00ff00"},
                 "RectTransform": {"anchoredPosition": [-50, 0], "sizeDelta": [12, 12]}},
                {"name": "Label", "Text": {"fontSize": 14, "alignment": "MiddleCenter"},
                 "RectTransform": {"stretch": true}}]}]}]}]})";

class Dropdown : public testing::Test {
protected:
    /// A dropdown of 120 by 30 at height `y`, with the options A, B and C.
    void Show(float y, std::string_view kind = "DropDown", std::string_view settings = R"("value": 1)",
              std::string_view listTemplate = kTemplate) {
        // Doubled braces are literal ones for Format; {0} is the height, {1} the component's key,
        // {2} the settings and {3} the template. The settings follow a comma inside the record, so
        // they must not be empty.
        ui.Show(Format(R"({{"RectTransform": {{"stretch": true}}, "children": [
            {{"name": "Drop", "Image": {{"color": "#804000"}},
              "RectTransform": {{"anchoredPosition": [0, {0}], "sizeDelta": [120, 30]}},
              "{1}": {{"template": "Template", "captionText": "Caption", "options": ["A", "B", "C"], {2}}},
              "children": [
                {{"name": "Caption", "Text": {{"alignment": "MiddleCenter"}}, "RectTransform": {{"stretch": true}}}},
                {{"name": "Up", "active": false}}, {{"name": "Down"}}, {3}]}}]}})",
                       y, kind, settings, listTemplate));
        // The indices are joined without a separator and tests append drop.value to them, so "22"
        // means one report of 2 followed by the value 2.
        ASSERT_EQ(ui.Run(R"(
            heard = ''
            drop = Find('Drop'):GetComponent(typeof(OrvelEngine.UI.Dropdown))
            drop.onValueChanged:AddListener(function(index) heard = heard .. index end))"),
                  "");
    }

    // An open list is recognised as the last child of the dropdown with a canvas group on it.
    // Otherwise the last child is an ordinary node of the record, and the answer is null.
    RGUINode* GetList() const {
        RGUINode* last = ui.Find("Drop")->lastChild;
        return last->GetCom<RGUICanvasGroup>() ? last : nullptr;
    }
    // Dereferences the list without a check, so it may be called only while one exists.
    float GetAlpha() const { return GetList()->GetCom<RGUICanvasGroup>()->GetAlpha(); }
    std::string GetCaption() const { return std::string(ui.Get<RGUIText>("Drop/Caption")->GetText()); }
    /// The middle of a row of a list that hangs below the dropdown.
    Vector2 PointOfRow(int row) const { return ui.PointOf("Drop", {0.5f, 0}) - Vector2(0, kRowHeight * (row + 0.5f)); }

    // A failed ASSERT here returns from this helper alone, so the calling test goes on and may
    // then meet a null list.
    void Open() {
        Click(ui.PointOf("Drop"));
        StepSeconds(kPastTheFade);
        ASSERT_TRUE(GetList());
    }
    // Waits first, as a closing list is still present while it fades. An empty hit at kElsewhere
    // shows that the blocker went along with the list.
    void ExpectClosed() {
        StepSeconds(kPastTheFade);
        EXPECT_FALSE(GetList());
        EXPECT_EQ(ui.HitAt(kElsewhere), "");
        EXPECT_FALSE(ui.log.Has("BigBug"));
    }

    Ui ui;
};

TEST_F(Dropdown, NearTheBottomItOpensUpwardsFadesInAndReportsTheChoice) {
    // At -90 there is no room left under the dropdown, so the list has to go above it; the tests
    // that use PointOfRow show the dropdown at 90 instead.
    Show(-90);
    EXPECT_EQ(GetCaption(), "B");
    Click(ui.PointOf("Drop"));
    ASSERT_TRUE(GetList());
    EXPECT_LT(GetAlpha(), 0.3f);
    // Samples the fade: still under 0.3 right after the click, part of the way after six frames
    // and complete after nine.
    StepFrames(6);
    EXPECT_THAT(GetAlpha(), testing::AllOf(testing::Gt(0.5f), testing::Lt(1)));
    StepFrames(3);
    EXPECT_EQ(GetAlpha(), 1);

    ui.Screenshot("dropdown_upwards");
    // Rows counted from the top of a list that stands on the dropdown's upper edge, at the mark's
    // offset of -50. Row 0 lies 20 * 2.5 = 50 above the edge and row 2 lies 10 above it.
    const auto markOf = [&](int row) {
        return ui.PointOf("Drop", {0.5f, 1}) + Vector2(-50, kRowHeight * (2.5f - row));
    };
    // Row -1 is 70 above the edge: outside three rows of 20, but inside the template's own height
    // of 100, so black proves that the list was shrunk.
    EXPECT_THAT(ui.ColorAt(markOf(-1)), IsColor({0, 0, 0})) << "the list has shrunk to its three rows";
    EXPECT_THAT(ui.ColorAt(markOf(0)), IsColor({0, 0, 255}));
    // The value 1 makes the middle row the selected one, so its mark is shown; the other two show
    // the blue of the row itself.
    EXPECT_THAT(ui.ColorAt(markOf(1)), IsColor({0, 255, 0}));
    EXPECT_THAT(ui.ColorAt(markOf(2)), IsColor({0, 0, 255}));

    Click(markOf(2));
    EXPECT_EQ(ui.Eval("heard .. drop.value"), "22");
    EXPECT_EQ(GetCaption(), "C");
    // The choice is reported at once, yet the list outlives it by the fade: three frames later it
    // still exists, at less than half strength.
    StepFrames(3);
    ASSERT_TRUE(GetList());
    EXPECT_LT(GetAlpha(), 0.5f);
    ExpectClosed();
}

TEST_F(Dropdown, ClosesSilentlyOnItsBlockerOnTheSelectedRowAndOnCancel) {
    Show(90);
    Open();
    EXPECT_EQ(ui.HitAt(kElsewhere), "Block");
    Click(kElsewhere);
    // Still fading out, so this opens nothing.
    Click(ui.PointOf("Drop"));
    ExpectClosed();

    Open();
    // Row 1 is the current value, so choosing it closes the list without a report.
    Click(PointOfRow(1));
    ExpectClosed();

    Open();
    // With the pointer over another row, Escape must close the list and not take that row.
    MoveMouse(PointOfRow(0));
    PressKey(host::KeyCode::Escape);
    ExpectClosed();
    EXPECT_EQ(ui.Eval("heard"), "");
}

TEST_F(Dropdown, ItsBlockerIsAPlainCanvasOverTheRootCanvasJustBeneathTheList) {
    Show(90);
    Open();
    const RGUINode* blocker = nullptr;
    // Climbs from the dropdown through its ancestors and looks at the direct children of each,
    // because the blocker is placed higher up than the dropdown itself.
    for (const RGUINode* above = ui.Find("Drop"); above && !blocker; above = above->parent) {
        for (const RGUINode* child = above->firstChild; child; child = child->nextBrother) {
            if (child->GetName() == "Block") blocker = child;
        }
    }
    ASSERT_NE(blocker, nullptr);
    // Anchors at opposite corners with no extra size make the blocker cover its whole parent.
    EXPECT_EQ(blocker->rectTransform->GetAnchorMin(), Vector2(0, 0));
    EXPECT_EQ(blocker->rectTransform->GetAnchorMax(), Vector2(1, 1));
    EXPECT_EQ(blocker->rectTransform->GetSizeDelta(), Vector2(0, 0));
    EXPECT_EQ(blocker->GetCom<RGUICanvas>()->GetSortingOrder(), 29999);
    // Made beside the blocker just to read the layer a new node gets there, and destroyed again
    // below.
    const RGUINode* plain = RGUIGameObjects::CreateCanvasNode("Plain", blocker->parent->transform);
    EXPECT_EQ(blocker->GetGameObject()->GetLayer(), plain->GetGameObject()->GetLayer())
        << "the blocker keeps the layer that a new node has";
    RGUIGameObjects::DestroyImmediate(plain->GetGameObject());
}

TEST_F(Dropdown, ASecondClickDuringTheFadeDoesNotCloseTheNextList) {
    Show(90);
    Open();
    Click(PointOfRow(0));
    // Four frames into the fade the closing list still takes clicks, so the second click asks for
    // a close that is already under way.
    StepFrames(4);
    Click(PointOfRow(0));
    ASSERT_TRUE(StepUntil([&] { return !GetList(); }));
    // Open waits longer than a fade, so a close left over from the second click would have dimmed
    // or removed this new list by now.
    Open();
    EXPECT_EQ(GetAlpha(), 1);
}

TEST_F(Dropdown, ScriptsReplaceTheOptionsAndALongListScrolls) {
    // A value past the end is kept as it is, while the caption shows the last option.
    Show(90, "DropDown", R"("value": 7)");
    EXPECT_EQ(GetCaption(), "C");
    EXPECT_EQ(ui.Eval("drop.value"), "7");
    ASSERT_EQ(ui.Run("drop.value = -3 drop:ClearOptions() drop.value = 2"), "");
    // One report of 0 and then the value 0: -3 is raised to 0, and with the options cleared a
    // value of 2 becomes 0 again, which is no change and is not reported.
    EXPECT_EQ(ui.Eval("heard .. drop.value"), "00");
    EXPECT_EQ(GetCaption(), "");

    ASSERT_EQ(ui.Run("drop:AddOptions({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'})"), "");
    EXPECT_EQ(GetCaption(), "a");
    Open();
    // Eight rows are 160 high in a view of 100, so the content can move by 60 at most. The drag of
    // six rows asks for 120 and is clamped, after which the place of row 4 shows option 4 + 3 = 7,
    // "h".
    Drag(PointOfRow(4), PointOfRow(-2));
    StepFrames(10);
    Click(PointOfRow(4));
    EXPECT_EQ(GetCaption(), "h");
}

TEST_F(Dropdown, SurvivesAListenerThatFailsAndGoesCleanlyWithOneThatDestroysTheView) {
    Show(90);
    ASSERT_EQ(ui.Run("drop.onValueChanged = function() error('careless listener') end"), "");
    Open();
    // The value was 1, so row 0 is a change and the failing listener does run; its error is logged
    // and must not stop the close.
    Click(PointOfRow(0));
    EXPECT_TRUE(ui.log.Has("careless listener"));
    ExpectClosed();

    Open();
    ui.Get<RGUIDropdown>("Drop")->onValueChanged.Add(
        [&](int) { RGUIGameObjects::Destroy(ui.Find()->GetGameObject()); });
    // The value is 0 by now, so row 2 reaches the listener, which destroys the whole view in the
    // middle of the click.
    Click(PointOfRow(2));
    StepSeconds(kPastTheFade);
    EXPECT_FALSE(ui.GetStage()->IsExistsChildNode()) << "the blocker has gone too";
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

TEST_F(Dropdown, GoesCleanlyWithItsCanvasAndWithTheGame) {
    Show(90);
    Open();
    // Switching the canvas off and on must leave neither a list nor a blocker behind.
    ui.GetStage()->SetGoActive(false);
    ui.GetStage()->SetGoActive(true);
    ExpectClosed();

    Open();
    // Restarts with the list still open, so its teardown runs as part of the game's.
    ui.Restart();
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

TEST_F(Dropdown, TheExtendedOneSwitchesItsNodesForAsLongAsTheListExists) {
    Show(90, "DropDownEx", R"("activeWhileOpen": ["Up"], "activeWhileClosed": ["Down"])");
    // Whether Up and Down are active, in that order: (true, false) is the open state and (false,
    // true) the closed one.
    const auto arrows = [&] { return std::pair(ui.Find("Drop/Up")->IsActive(), ui.Find("Drop/Down")->IsActive()); };
    Open();
    EXPECT_EQ(arrows(), std::pair(true, false));
    MoveMouse(PointOfRow(0));
    PressKey(host::KeyCode::Escape);
    // Escape only starts the fade. The nodes switch back once the list is gone, not when the close
    // is asked for.
    EXPECT_EQ(arrows(), std::pair(true, false));
    ExpectClosed();
    EXPECT_EQ(arrows(), std::pair(false, true));

    Open();
    // Switching the dropdown off ends the open state at once, with no fade to wait for.
    ui.Find("Drop")->SetGoActive(false);
    ui.Find("Drop")->SetGoActive(true);
    EXPECT_EQ(arrows(), std::pair(false, true));
    ExpectClosed();

    // Switching the nodes by hand leaves the open state as it was, so a close then changes nothing.
    auto& dropdown = *ui.Find("Drop")->GetCom<RGUIDropdownEx>();
    dropdown.ShowGameObject(true);
    EXPECT_EQ(arrows(), std::pair(true, false));
    dropdown.SetShowStatus(false);
    EXPECT_EQ(arrows(), std::pair(true, false));
}

// One refused template: the settings spliced into the dropdown's record, the JSON of the template
// node, and the complete log line to expect.
struct BadTemplate {
    std::string_view settings, listTemplate, message;
};
class DropdownTemplate : public Dropdown, public testing::WithParamInterface<BadTemplate> {};

TEST_P(DropdownTemplate, ABadOneIsReportedAtEachClickAndNeverOpens) {
    Show(90, "DropDown", GetParam().settings, GetParam().listTemplate);
    Click(ui.PointOf("Drop"));
    // The second click must report again, so a refused template is checked anew each time and not
    // remembered as accepted.
    Click(ui.PointOf("Drop"));
    // The whole line is the message: nothing is appended to it.
    EXPECT_EQ(std::ranges::count(ui.log.GetLines(), GetParam().message), 2);
    EXPECT_FALSE(ui.Find("Drop/Template")->IsActive());
    ExpectClosed();
}

// In turn: a Toggle on the template itself, which is no child; an item text outside the item; an
// item image on the template, above the item; and an item whose parent has a plain Transform.
INSTANTIATE_TEST_SUITE_P(
    , DropdownTemplate,
    testing::Values(
        BadTemplate{R"("value": 0)", R"({"name": "Template", "Toggle": {}})",
                    "The dropdown template is not valid. The template must have a child GameObject with a "
                    "Toggle component serving as the item."},
        BadTemplate{
            R"("itemText": "Caption")", kTemplate,
            "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it."},
        BadTemplate{
            R"("itemImage": "Template")", kTemplate,
            "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it."},
        BadTemplate{R"("value": 0)", R"({"name": "Template", "RectTransform": {},
                                                         "children": [{"name": "Plain", "Transform": {}, "children": [
                                                             {"name": "Item", "Toggle": {}, "RectTransform": {}}]}]})",
                    "The dropdown template is not valid. The child GameObject with a Toggle component (the "
                    "item) must have a RectTransform on its parent."}));

TEST_F(Dropdown, ATemplateThatAScriptDestroyedIsReportedAsMissing) {
    Show(90);
    RGUIGameObjects::Destroy(ui.Find("Drop/Template")->GetGameObject());
    // Destroy takes effect later, so a frame has to pass before the template is really missing.
    StepFrames();
    Click(ui.PointOf("Drop"));
    EXPECT_EQ(std::ranges::count(ui.log.GetLines(),
                                 "The dropdown template is not assigned. The template needs to be "
                                 "assigned and must have a child GameObject with a Toggle "
                                 "component serving as the item."),
              1);
    ExpectClosed();
}

TEST_F(Dropdown, OpensEmptyAndClosesWhenAScriptDestroyedTheRowOfAnAcceptedTemplate) {
    Show(90);
    // The first opening accepts the template while its row is still there; the row is destroyed
    // only afterwards.
    Open();
    Click(kElsewhere);
    ExpectClosed();
    RGUIGameObjects::Destroy(ui.Find("Drop/Template/View/Content/Item")->GetGameObject());
    StepFrames();

    Open();
    // Without a row to copy, the list opens with no items, though the dropdown still has its three
    // options.
    EXPECT_FALSE(GetList()->GetComInChildrenNodes(ComType::DropDownItem, true, true, true));
    Click(kElsewhere);
    ExpectClosed();
    EXPECT_EQ(ui.Eval("heard .. drop.value"), "1");
}

// Options read from a record have no sprite, so a caption image stays off until code gives the shown option one.
TEST_F(Dropdown, ItsCaptionImageIsOnExactlyWhileTheShownOptionHasASprite) {
    host::Image white(4, 4);
    for (int i = 0; i < 16; ++i) white.SetPixel(i % 4, i / 4, kWhite);
    // Written before Show, because the Source node names this sprite and starts to load it.
    ui.Write("assets/uis/a_atlas/white.png", AsText(host::EncodePng(white)));
    Show(90, "DropDown", R"("value": 1, "captionImage": "Icon")",
         std::string(kTemplate) + R"(, {"name": "Icon", "Image": {}},
            {"name": "Source", "Image": {"sprite": "uis/a_atlas/white.png"}})");
    auto& dropdown = *ui.Get<RGUIDropdown>("Drop");
    RGUIImage& icon = *ui.Get<RGUIImage>("Drop/Icon");
    EXPECT_FALSE(icon.isEnabled);
    // The sprite loads over several frames, so it can be borrowed from Source only once it is
    // usable.
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIImage>("Drop/Source")->IsUsingVaildSprite(); }));
    RGUISprite* sprite = ui.Get<RGUIImage>("Drop/Source")->GetSprite();

    // Changing the option in place does not touch the caption image; the Set that follows shows
    // it.
    dropdown.GetOptions()[2].image = sprite;
    dropdown.Set(2, false);
    EXPECT_EQ(icon.GetSprite(), sprite);
    EXPECT_TRUE(icon.isEnabled);

    // Switched on again with the dropdown, it goes by the sprite it has.
    icon.SetIsEnabled(false);
    ui.Find("Drop")->SetGoActive(false);
    ui.Find("Drop")->SetGoActive(true);
    EXPECT_TRUE(icon.isEnabled);

    dropdown.Set(0, false);
    EXPECT_EQ(icon.GetSprite(), nullptr);
    EXPECT_FALSE(icon.isEnabled);
}

}  // namespace
}  // namespace skiff
