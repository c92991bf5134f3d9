/*
 * Drives the immediate-mode GUI through whole frames and checks it by its record of drawn items,
 * by pixels and by its claims on pointer and keys. Each test adds a callback to Gui::OnPass that
 * describes the interface, then steps frames so that passes run, and pushes input between the
 * steps. Results such as a moved rectangle or edited text come back from the widget calls, so the
 * callbacks store them in locals of the test and pass them in again. The callback list and the
 * skin are reached through static calls and outlast a single test.
 */
#include "host/gui/gui.h"

#include <gmock/gmock.h>

#include "host/base/files.h"
#include "host/font/font.h"
#include "host/input/event_system.h"
#include "host/input/input.h"
#include "host/render/render_context.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/input.h"

namespace skiff::host {
namespace {

using namespace test;

constexpr Vector2Int kScreen{400, 300};

// Returns the first recorded item of that kind and label, or null. The pointer leads into the
// GUI's record, so look the item up again after stepping frames. Items with equal labels cannot be
// told apart this way.
const GuiItem* Find(GuiItemKind kind, std::string_view label) {
    for (const GuiItem& item : Gui::GetRecord()) {
        if (item.kind == kind && item.label == label) return &item;
    }
    return nullptr;
}

/// Pixels are asked for from the bottom-left; the GUI counts from the top.
Vector2 FromTop(float x, float y) {
    // Only y is turned over: 60 from the top of a screen 300 high is 240 from the bottom.
    return {x, static_cast<float>(kScreen.y) - y};
}

Ref<Texture2D> Flat(Color color) {
    const std::vector<Color> pixels(4, color);
    return Gui::MakeTexture(2, 2, pixels);
}

class GuiTest : public testing::Test {
protected:
    // The graphics member is constructed before this body runs, although it is declared further
    // down, so textures can already be made here.
    GuiTest() {
        Rendering::Start();
        Gui::GetSkin().window.normal.background = Flat({0.3f, 0.3f, 0.3f});
        Gui::GetSkin().button.normal.background = Flat({0.5f, 0.5f, 0.5f});
    }
    // The callbacks hold references to locals of the test that has just ended, so they must be
    // gone before another pass runs.
    ~GuiTest() override { Gui::OnPass().Clear(); }

    HeadlessGraphics graphics{kScreen};
};

TEST_F(GuiTest, DrawsAWindowOverTheFrameThatItsHandleDrags) {
    Rect rect{20, 200 - 150, 180, 110};
    int presses = 0;
    // Window returns the rectangle after any drag. Storing it and passing it in again is what lets
    // the window move; a constant rectangle would hold it in place.
    Gui::OnPass().Add([&] {
        rect = Gui::Window(
            200, rect,
            [&](int) {
                // The handle is given in the window's own coordinates and covers its top 50
                // pixels. It ends above the button, which starts 48 pixels down plus nothing of
                // the handle's free area at (10, 10), where the drag below begins.
                Gui::DragWindow({0, 0, 200, 50});
                GuiLayout::Space(20);
                if (GuiLayout::Button("Open", {.height = 60})) ++presses;
            },
            "Tools", Gui::GetSkin().window);
    });
    StepFrames(2);

    const GuiItem* window = Find(GuiItemKind::Window, "Tools");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rect, Rect(20, 50, 180, 110));
    const GuiItem* button = Find(GuiItemKind::Button, "Open");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rect.height, 60);
    // The button starts 48 pixels below the window's top. The Space call accounts for 20 of them,
    // and the rest is room taken by the window and the layout.
    EXPECT_EQ(button->rect.y - window->rect.y, 20 + 20 + 8);
    // A channel of 0.3 becomes 76.5 of 255 and is read as 77; the button's 0.5 becomes 128 in the
    // same way.
    EXPECT_THAT(ReadPixel(25, kScreen.y - 55), IsColor({77, 77, 77}));
    EXPECT_THAT(ReadPixel(100, kScreen.y - 140), IsColor({128, 128, 128}));
    SavePicture("gui_window");

    // A press on the window is the GUI's, and the game's pointer hits nothing there.
    EXPECT_TRUE(Gui::IsClaimingPointer(FromTop(30, 60)));
    EXPECT_FALSE(Gui::IsClaimingPointer(FromTop(300, 60)));

    Click(FromTop(100, 130));
    StepFrames(2);
    EXPECT_EQ(presses, 1);

    // The drag moves by 100 and 30, so the window goes from (20, 50) to (120, 80). The press count
    // must stay at 1, since a drag is no click on the button.
    Drag(FromTop(30, 60), FromTop(130, 90), 5);
    StepFrames(2);
    EXPECT_EQ(rect, Rect(120, 80, 180, 110));
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiTest, LaysOutGroupsSpacesAndSizesAndReadsThemBack) {
    Gui::OnPass().Add([] {
        GuiLayout::BeginArea({10, 0, 380, 290});
        GuiLayout::BeginHorizontal();
        GuiLayout::Space(30);
        GuiLayout::Label("name", {.width = 100, .height = 40});
        GuiLayout::Label("value", {.height = 40});
        GuiLayout::EndHorizontal();
        GuiLayout::Space(10);
        // The position is passed in as zero on every pass, so the view stays at its top and row0
        // can be checked at a fixed height.
        const Vector2 scroll = GuiLayout::BeginScrollView({});
        (void)scroll;
        // Twenty rows of 40 need 800 pixels in an area 290 high, which forces the scroll bar to
        // appear.
        for (int i = 0; i < 20; ++i) GuiLayout::Button("row" + std::to_string(i), {.height = 40});
        GuiLayout::EndScrollView();
        GuiLayout::Label("under", {.height = 50});
        GuiLayout::EndArea();
    });
    Gui::GetSkin().verticalScrollbar.fixedWidth = 23;
    StepFrames(3);

    // The area starts at 10 and the space adds 30, so the first label begins at 40 and the next
    // one at 140. The row is 40 high and 10 of space follow, which puts row0 at 50.
    EXPECT_EQ(Find(GuiItemKind::Label, "name")->rect, Rect(40, 0, 100, 40));
    EXPECT_EQ(Find(GuiItemKind::Label, "value")->rect.x, 140);
    EXPECT_EQ(Find(GuiItemKind::Button, "row0")->rect.y, 50);
    // The scroll view leaves room for what follows it, and its rows leave room for its bar.
    EXPECT_EQ(Find(GuiItemKind::Label, "under")->rect.y, 290 - 50);
    EXPECT_EQ(Find(GuiItemKind::Button, "row0")->rect.width, 380 - 23);
}

TEST_F(GuiTest, EqualTextsAreToldApartAndRoomAtTheEndOfAGroupCounts) {
    // Many more rows of one text than the id table starts with: a press is the row's own.
    std::vector<int> presses(300);
    Gui::OnPass().Add([&] {
        GuiLayout::BeginArea({0, 0, 400, 300});
        GuiLayout::BeginHorizontal();
        GuiLayout::BeginHorizontal();
        GuiLayout::Label("a", {.width = 50, .height = 20});
        // Nothing follows this space inside its group, yet it must widen the group: the label
        // after it starts at 50 + 70.
        GuiLayout::Space(70);
        GuiLayout::EndHorizontal();
        GuiLayout::Label("b", {.width = 50, .height = 20});
        GuiLayout::EndHorizontal();
        for (std::size_t i = 0; i < presses.size(); ++i) {
            GuiLayout::BeginHorizontal();
            // The indent cycles through 0, 10 and 20, so neighbouring rows differ in place though
            // not in text. Row 200 has 200 % 3 = 2 and is indented by 20.
            GuiLayout::Space(static_cast<float>(i % 3) * 10);
            if (GuiLayout::Button("same", {.width = 100, .height = 1})) ++presses[i];
            GuiLayout::EndHorizontal();
        }
        GuiLayout::EndArea();
    });
    StepFrames(2);
    EXPECT_EQ(Find(GuiItemKind::Label, "b")->rect.x, 50 + 70);
    // All buttons share one label, so the record is walked in order instead of using Find.
    std::vector<Rect> rows;
    for (const GuiItem& item : Gui::GetRecord()) {
        if (item.kind == GuiItemKind::Button) rows.push_back(item.rect);
    }
    ASSERT_EQ(rows.size(), presses.size());
    EXPECT_EQ(rows[200], Rect(20, 20 + 200, 100, 1));

    // Each row is one pixel high and the first starts at 20, so the extra half aims at the middle
    // of row 200.
    Click(FromTop(50, 20 + 200.5f));
    StepFrames(2);
    // Comparing all the counts also catches a press that was credited to another row.
    std::vector<int> expected(presses.size());
    expected[200] = 1;
    EXPECT_EQ(presses, expected);
}

TEST_F(GuiTest, ATextFieldTakesTheKeysFromTheGameAndGivesItsTextEveryPass) {
    std::string text = "ab";
    std::vector<std::string> seen;
    Gui::OnPass().Add([&] {
        GuiLayout::BeginArea({0, 0, 400, 100});
        // The result overwrites the text on every pass, so a pass that returned anything but the
        // current text would lose what was typed.
        text = GuiLayout::TextField(text, {.width = 300, .height = 40});
        seen.push_back(text);
        GuiLayout::EndArea();
    });
    StepFrames();
    // Showing a text field claims nothing; the keys are taken once it has been clicked.
    EXPECT_FALSE(Input::AreKeysClaimed());
    Click(FromTop(100, 20));
    StepFrames();
    EXPECT_TRUE(Gui::IsClaimingKeys());
    EXPECT_TRUE(Input::AreKeysClaimed());

    PushText("cD");
    StepFrames();
    // The typed characters went to the field, so no key event may be left over for the game.
    EXPECT_FALSE(Input::PopKeyEvent().has_value());
    StepFrames();
    EXPECT_EQ(text, "abcD");
    EXPECT_EQ(Find(GuiItemKind::TextField, "")->text, "abcD");
    EXPECT_GT(seen.size(), 4u);

    // Pressing elsewhere gives the keys back.
    Click(FromTop(350, 250));
    StepFrames(2);
    EXPECT_FALSE(Input::AreKeysClaimed());
}

TEST_F(GuiTest, APassThatThrowsIsClosedAndTheNextDrawsWhole) {
    bool isFailing = true;
    Gui::OnPass().Add([&] {
        GuiLayout::BeginArea({0, 0, 400, 300});
        GuiLayout::BeginHorizontal();
        // The mark remembers the area and the outer row as open. Closing to it ends the groups
        // begun later and leaves those two for their own End calls.
        const GuiMark mark = Gui::Mark();
        GuiLayout::BeginHorizontal();
        GuiLayout::Label("left");
        try {
            GuiLayout::BeginScrollView({});
            if (isFailing) throw std::runtime_error("broken panel");
            GuiLayout::Label("inside");
        } catch (const std::exception&) {
            Gui::CloseTo(mark);
        }
        // After a failure there is nothing left to close here. Otherwise this call ends both the
        // scroll view and the inner row.
        Gui::CloseTo(mark);
        GuiLayout::EndHorizontal();
        GuiLayout::Label("after");
        GuiLayout::EndArea();
    });
    Gui::OnPass().Add([&] {
        if (isFailing) {
            GuiLayout::BeginArea({0, 100, 100, 100});
            GuiLayout::BeginVertical();
            // This exception leaves the callback with an area and a group still open, so the pass
            // itself has to catch it and close them.
            throw std::runtime_error("left open");
        }
    });
    StepFrames(2);
    EXPECT_NE(Find(GuiItemKind::Label, "after"), nullptr);
    EXPECT_EQ(Find(GuiItemKind::Label, "inside"), nullptr);
    isFailing = false;
    StepFrames();
    EXPECT_NE(Find(GuiItemKind::Label, "inside"), nullptr);
    EXPECT_NE(Find(GuiItemKind::Label, "after"), nullptr);
}

TEST_F(GuiTest, DrawsTheSkinFontsCharactersOnceTheAtlasHasThem) {
    const std::optional<Bytes> file = ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    ASSERT_TRUE(file);
    Gui::GetSkin().font = MakeRef<Font>("wqy", *file);
    GuiStyle style;
    style.fontSize = 40;
    style.normal.textColor = Color::White();
    Gui::OnPass().Add([&] {
        GuiLayout::BeginArea({0, 0, 400, 300});
        GuiLayout::Label("调试", style, {.height = 60});
        // The control character and the byte that is not valid UTF-8 are each replaced by U+FFFD,
        // which is how the label is looked up below.
        GuiLayout::Label("bad\x01\xff", style, {.height = 60});
        GuiLayout::EndArea();
    });
    StepFrames(3);
    SavePicture("gui_glyphs");
    const Image picture = Graphics::ReadPixels();
    EXPECT_GT(CountPixels(picture, kWhite, 40), 200);
    EXPECT_EQ(Find(GuiItemKind::Label, "bad\uFFFD\uFFFD")->fontSize, 40);
    // The fixture sets only two backgrounds anew, so the font has to be taken out of the shared
    // skin here.
    Gui::GetSkin().font = nullptr;
}

TEST_F(GuiTest, TogglesShowTheTextureOfTheirState) {
    GuiStyle style;
    style.normal.background = Flat({1, 0, 0});
    style.onNormal.background = Flat({0, 0, 1});
    style.fixedWidth = 25;
    style.fixedHeight = 30;
    bool isOn = false;
    Gui::OnPass().Add([&] {
        GuiLayout::BeginArea({0, 0, 400, 300});
        // The state returned by one pass is the input of the next, so a click changes which
        // background is drawn from then on.
        isOn = GuiLayout::Toggle(isOn, "", style);
        GuiLayout::EndArea();
    });
    StepFrames(2);
    EXPECT_THAT(ReadPixel(10, kScreen.y - 10), IsColor(kRed));
    EXPECT_EQ(Find(GuiItemKind::Toggle, "")->rect, Rect(0, 0, 25, 30));
    Click(FromTop(10, 10));
    StepFrames(2);
    EXPECT_TRUE(isOn);
    EXPECT_THAT(ReadPixel(10, kScreen.y - 10), IsColor(kBlue));
}

}  // namespace
}  // namespace skiff::host
