#include "host/base/unicode.h"
#include "host/font/styled_text.h"
#include "host/render/camera.h"
#include "labels.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "support/allocations.h"
#include "support/own_process.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"
#include "ui/text/sdf/sdf_tags.h"
#include "ui/text/text_modifiers.h"

namespace skiff::test {
namespace {

float GetQuadTop(RGUIText* text, int quad) {
    float top = -kInfinity;
    for (int corner = 0; corner < 4; ++corner)
        top = std::max(top, text->graphicMesh->GetVertex(quad * 4 + corner).position.y);
    return top;
}

float GetQuadBottom(RGUIText* text, int quad) {
    float bottom = kInfinity;
    for (int corner = 0; corner < 4; ++corner)
        bottom = std::min(bottom, text->graphicMesh->GetVertex(quad * 4 + corner).position.y);
    return bottom;
}

/// The render text, each character followed by the spans that it is in, as "x{e b7 l0 f}".
std::string DescribeMarkup(std::string_view content) {
    const EmojiMarkup markup = RGUIEmojiTextUtil::ParseText(content, {});
    const std::u16string units = ToUtf16(markup.renderText);
    std::string described;
    for (std::size_t index = 0; index < units.size(); ++index) {
        described += ToUtf8(std::u16string_view(units).substr(index, 1));
        if (markup.characters.empty()) continue;
        const CharInfo& info = markup.characters[index];
        std::string marks;
        if (info.emoji) marks += " e";
        if (info.buttonIndex) marks += Format(" b{0}", *info.buttonIndex);
        if (info.lineIndex) marks += Format(" l{0}", *info.lineIndex);
        if (info.isFlash) marks += " f";
        if (!marks.empty()) described += "{" + marks.substr(1) + "}";
    }
    return described;
}

TEST(EmojiMarkup, MarksEachCharacterWithItsLinkUnderlineAndFlash) {
    RGUIEmojiTextUtil::BuildEmojiLookUp("header\n0\tdot\t1\t0\t0\t1\t1\t1");
    const std::pair<const char*, const char*> cases[] = {
        {"<button><12>ab</button>c", "a{b12}b{b12}c"},
        {"<button>x</button>", "x{b-1}"},
        {"<line>a</line><line>b</line>", "a{l0}b{l1}"},
        {"<flash>f</flash>g", "f{f}g"},
        {"<line>a[dot]b</line>", "a{l0}波{e}b{l0}"},
        {"<button><3><line><flash>x</flash></line></button>", "x{b3 l0 f}"},
        {"</line>a<line>b", "ab"},
        {"<color=red>x</color> [other]", "<color=red>x</color>\u00A0[other]"},
        // An exclamation mark shows the brackets; a lone '<' or '[' is text up to what opens next.
        {"[!dot] [dot]", "[dot]\u00A0波{e}"},
        {"a<b[dot]", "a<b波{e}"},
        {"x[y<line>z</line>", "x[yz{l0}"},
        {"<line>a</line>[d<", "a{l0}[d<"},
    };
    for (const auto& [content, expected] : cases) EXPECT_EQ(DescribeMarkup(content), expected) << content;
}

/// What each layout shows of a rich render text as written: markup and the invisible units are left out.
std::pair<std::string, std::string> ShowOnBothPaths(std::string_view renderText) {
    const std::u16string units = ToUtf16(renderText);
    const auto isShown = [](char16_t unit) { return unit != 0x200E; };
    host::TextSettings settings;
    settings.richText = true;
    std::vector<host::TextUnit> styled;
    host::StyleText(units, settings, styled);
    std::u16string bitmap;
    for (std::size_t index = 0; index < units.size(); ++index) {
        if (styled[index].kind != host::UnitKind::Markup && isShown(units[index])) bitmap += units[index];
    }
    SdfTagReader tags;
    std::u16string sdf;
    for (std::size_t index = 0; index < units.size(); ++index) {
        const int length = units[index] == u'<' ? tags.ValidateHtmlTag(std::u16string_view(units).substr(index)) : 0;
        if (length > 0) index += length - 1;
        if (length == 0 && isShown(units[index])) sdf += units[index];
    }
    return {ToUtf8(bitmap), ToUtf8(sdf)};
}

TEST(EmojiMarkup, ShowsCrossedAndUnclosedTagsAsWrittenAndMarksUpOnlyTagsClosedInOrder) {
    RGUIEmojiTextUtil::BuildEmojiLookUp("header\n0\tn\t1\t0\t0\t1\t1\t1");
    EmojiTextSetting setting{.emojiScale = 1.5f};
    setting.layout.fontSize = 20;
    setting.layout.richText = true;
    const std::pair<const char*, const char*> cases[] = {
        // A closing tag passes over the open tags inside its own, which stay text, and so do their closing tags.
        {"<b><i>x</b></i>", "<i>x</i>"},
        {"<b>x<i>y</b>z</i>", "x<i>yz</i>"},
        {"<color=red><b><i>x</b></i></color>", "<i>x</i>"},
        {"<u><b>x</u></b>", "<u><b>x</u></b>"},
        {"<line><b><i>x</b></i></line>", "<i>x</i>"},
        {"<b><i>[n]</b></i>", "<i>\u6CE2</i>"},
        // Never closed, or closing none.
        {"<b>x", "<b>x"},
        {"<b>a<b>b</b>", "<b>ab"},
        {"x</b><size=30>y", "x</b><size=30>y"},
        {"<B>x</i>", "<B>x</i>"},
        // In order.
        {"<b><color=red><i>x</i></color></b>", "x"},
        {"<size=30>a</size><color=#fff>b</color>", "ab"},
        {"<b>[n]</b>", "\u6CE2"},
        // A closing tag closes only a tag of its own name.
        {"<b>x<br>y</b>", "x<br>y"},
        {"<color=red>x<c>y</color>", "x<c>y"},
    };
    for (const auto& [content, shown] : cases) {
        const std::string renderText = RGUIEmojiTextUtil::ParseText(content, setting).renderText;
        const auto [bitmap, sdf] = ShowOnBothPaths(renderText);
        EXPECT_EQ(bitmap, shown) << content;
        EXPECT_EQ(sdf, shown) << content;
    }
    // A text whose tags are all closed in order, or that shows its tags anyway, is laid out as it was written.
    EXPECT_EQ(RGUIEmojiTextUtil::ParseText("<b><i>x</i></b>", setting).renderText, "<b><i>x</i></b>");
    setting.layout.richText = false;
    EXPECT_EQ(RGUIEmojiTextUtil::ParseText("<b><i>x</b></i>", setting).renderText, "<b><i>x</b></i>");
}

// The table comes from a bundle: a long emoji's count of cells is held to what a line can show, so that a damaged
// table neither hides the emoji nor has one name fill a text with millions of cells.
TEST(EmojiMarkup, TakesALongEmojisCellsFromTheTableHeldToAFewDozen) {
    RGUIEmojiTextUtil::BuildEmojiLookUp(
        "header\n0\tthree\t3\t0\t0\t1\t1\t4\n0\tnone\t0\t0\t0\t1\t1\t4\n"
        "0\thuge\t2000000000\t0\t0\t1\t1\t4\n0\tone\t5\t0\t0\t1\t1\t1");
    const std::pair<const char*, std::size_t> cases[] = {{"[three]", 3}, {"[none]", 1}, {"[huge]", 64}, {"[one]", 1}};
    for (const auto& [content, cells] : cases) {
        const EmojiMarkup markup = RGUIEmojiTextUtil::ParseText(content, {});
        EXPECT_EQ(ToUtf16(markup.renderText), std::u16string(cells, RGUIEmojiTextUtil::emojiChar)) << content;
    }
}

TEST(EmojiMarkup, SizesAnEmojiByTheFirstOfItsKindsWhoseScaleIsNotOneUnlessThatSizeIsBelowZeroOrTagsAreShown) {
    // Kinds: 1 normal, 2 big, 8 ignores the scales.
    RGUIEmojiTextUtil::BuildEmojiLookUp(
        "header\n0\tn\t1\t0\t0\t1\t1\t1\n0\tnb\t1\t0\t0\t1\t1\t3\n0\tfixed\t1\t0\t0\t1\t1\t9");
    struct Case {
        const char* content;
        float emojiScale;
        float bigEmojiScale;
        const char* renderText;
        bool richText = true;
    };
    const Case cases[] = {
        {"[n]", 1.26f, 1, "<size=25>\u6CE2</size>"},
        {"[n]", 1, 2, "\u6CE2"},
        {"[nb]", 1, 2, "<size=40>\u6CE2</size>"},
        {"[fixed]", 2, 2, "\u6CE2"},
        {"[n]", -1, 1, "\u6CE2"},
        // A text that shows its tags would show the size tag as letters around the emoji.
        {"[n]", 1.26f, 1, "\u6CE2", false},
    };
    for (const Case& row : cases) {
        EmojiTextSetting setting{.emojiScale = row.emojiScale, .bigEmojiScale = row.bigEmojiScale};
        setting.layout.fontSize = 20;
        setting.layout.richText = row.richText;
        EXPECT_EQ(RGUIEmojiTextUtil::ParseText(row.content, setting).renderText, row.renderText)
            << row.content << " at " << row.emojiScale;
    }
}

TEST(EmojiMarkup, ReadingATableReplacesTheWholeOfTheOneBefore) {
    RGUIEmojiTextUtil::BuildEmojiLookUp("header\n0\tdot\t1\t0\t0\t1\t1\t1");
    EXPECT_EQ(DescribeMarkup("[dot][big]"), "\u6CE2{e}[big]");
    RGUIEmojiTextUtil::BuildEmojiLookUp("header\n\n0\tbig\t1\t0\t0\t1\t1\t2\n");
    EXPECT_EQ(DescribeMarkup("[dot][big]"), "[dot]\u6CE2{e}");
    RGUIEmojiTextUtil::BuildEmojiLookUp("0\tdot\t1\t0\t0\t1\t1\t1");
    EXPECT_EQ(DescribeMarkup("[dot][big]"), "[dot][big]");
}

TEST(EmojiMarkup, LeavesTheContentAsItIsUntilThereIsATableAndThenParsesAgainWithoutAllocating) {
    const std::string content = "<button><7>go [dot]</button> <line>[big]</line> <flash>[!dot]</flash>";
    InAProcessOfItsOwn([&] {
        const EmojiMarkup markup = RGUIEmojiTextUtil::ParseText(content, {});
        EXPECT_EQ(markup.renderText, content);
        EXPECT_TRUE(markup.characters.empty());
        EXPECT_FALSE(markup.hasEmoji);
    });

    RGUIEmojiTextUtil::BuildEmojiLookUp("header\n0\tdot\t1\t0\t0\t1\t1\t1\n0\tbig\t1\t0\t0\t1\t1\t2");
    EmojiTextSetting setting{.emojiScale = 1.5f, .bigEmojiScale = 2};
    setting.layout.fontSize = 20;
    setting.layout.richText = true;
    EmojiMarkup markup;
    RGUIEmojiTextUtil::ParseText(content, setting, markup);
    const EmojiMarkup first = markup;
    ASSERT_TRUE(markup.hasEmoji);
    ASSERT_NE(markup.renderText.find("<size=40>"), std::string::npos) << markup.renderText;
    // The text's own markup keeps its storage, and the parser its scratch: parsing again allocates nothing.
    EXPECT_EQ(CountAllocations([&] { RGUIEmojiTextUtil::ParseText(content, setting, markup); }), 0);
    EXPECT_EQ(markup.renderText, first.renderText);
    ASSERT_EQ(markup.characters.size(), first.characters.size());
    for (std::size_t index = 0; index < first.characters.size(); ++index) {
        EXPECT_EQ(markup.characters[index].buttonIndex, first.characters[index].buttonIndex) << index;
        EXPECT_EQ(markup.characters[index].lineIndex, first.characters[index].lineIndex) << index;
        EXPECT_EQ(markup.characters[index].emoji.has_value(), first.characters[index].emoji.has_value()) << index;
    }
    // A shorter text in the same markup leaves nothing of the longer one.
    RGUIEmojiTextUtil::ParseText("[dot]", setting, markup);
    EXPECT_EQ(markup.renderText, "<size=30>\u6CE2</size>");
    EXPECT_EQ(markup.characters.size(), 17);
}

// The emoji atlas redraws the emoji texts in the order they awoke, not in memory order.
TEST(EmojiText, TheAtlasRedrawsTheTextsInTheOrderTheyAwoke) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.Define("plain", R"({"EmojiText": {"fontSize": 20, "text": "国"}})")
        .Define("emoji", R"({"EmojiText": {"fontSize": 20, "text": "[dot]国"}})")
        .Show("{}");
    // Freed texts go back to their pool, which hands out first what it took back last: two texts freed in the order
    // of their addresses come back the other way round, so that the later of the two to awake sits lower in memory.
    const auto awake = [&] {
        std::vector<RGUIText*> texts;
        for (int i = 0; i < 2; ++i) texts.push_back(ui.Instantiate("plain", ui.GetStage())->GetCom<RGUIEmojiText>());
        return texts;
    };
    std::vector<RGUIText*> awoken = awake();
    for (int round = 0; round < 2 && awoken[0] < awoken[1]; ++round) {
        for (RGUIText* text : awoken) RGUIGameObjects::Destroy(text->GetNode()->GetGameObject());
        StepFrames(2);
        awoken = awake();
    }
    ASSERT_GT(awoken[0], awoken[1]);
    StepFrames(2);

    std::vector<RGUIText*> redrawn;
    for (RGUIText* text : awoken) {
        text->RegisterDirtyVerticesCallback(ListenerKey(&redrawn), [&redrawn, text] { redrawn.push_back(text); });
    }
    // A text with an emoji in it sends for the atlas.
    ui.Instantiate("emoji", ui.GetStage());
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    // The last pass is the atlas's.
    ASSERT_GE(redrawn.size(), 2);
    EXPECT_EQ(std::vector(redrawn.end() - 2, redrawn.end()), awoken);
}

TEST(EmojiText, PlacesUnderlinesWidensLinksShiftsQuadsAndSizesItsRect) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    const auto text = [](std::string_view name, Vector2 at, std::string_view fields) {
        return Format(R"({{"name": "{0}", "RectTransform": {{"anchoredPosition": [{1}, {2}]}},
                           "EmojiText": {{"fontSize": 20, {3}}}}})",
                      name, at.x, at.y, fields);
    };
    // The link is at the stage's origin, where clicks are easy to aim.
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}]}})",
                   text("Top", {-100, 90}, R"("lineMode": "Top", "text": "<line>国<color=red>王</color></line>")"),
                   text("Middle", {0, 90}, R"("lineMode": "Middle", "text": "<line>国<color=red>王</color></line>")"),
                   text("Under", {100, 90}, R"("lineMode": "Under", "text": "<line>国<color=red>王</color></line>")"),
                   text("Link", {0, 0}, R"("buttonScale": [2, 1], "padding": [60, 0], "alignment": "UpperCenter",
                                              "text": "<button><1>国国</button>")"),
                   text("Shifted", {-100, -50}, R"("textOffect": 5, "emojiPaddingY": 3, "text": "[dot]国")"),
                   text("Plain", {0, -50}, R"("text": "[dot]国")"),
                   text("Lifted", {100, -50}, R"("textOffect": 5, "text": "国")"),
                   text("Level", {100, -80}, R"("text": "国")"),
                   text("Narrow", {-100, -100}, R"("minRowWidth": 50, "padding": [4, 6], "notChangeHeight": true,
                                                   "text": "a")"),
                   text("Long", {50, -100}, R"("workingRowWidth": 80, "padding": [4, 6], "text": "国国国国国国国国")"),
                   text("Thick", {-100, 40},
                        R"("lineMode": "Top", "lineScale": 1, "text": "<line>国<color=red>王</color></line>")")));
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    ui.Screenshot("emoji_lines");

    // The underline follows the glyphs, and its upper edge is where the mode says, as thick in each.
    const auto underline = [&](std::string_view name) {
        RGUIEmojiText* line = ui.Get<RGUIEmojiText>(name);
        EXPECT_EQ(line->graphicMesh->vertexCount, 12) << name;
        const float top = std::max(GetQuadTop(line, 0), GetQuadTop(line, 1));
        const float height = top - std::min(GetQuadBottom(line, 0), GetQuadBottom(line, 1));
        return std::pair((top - GetQuadTop(line, 2)) / height, GetQuadTop(line, 2) - GetQuadBottom(line, 2));
    };
    const auto [topDepth, thickness] = underline("Top");
    EXPECT_NEAR(topDepth, 0, 0.001f);
    EXPECT_GT(thickness, 0);
    for (const auto& [name, depth] : {std::pair("Middle", 0.5f), std::pair("Under", 1.0f)}) {
        EXPECT_NEAR(underline(name).first, depth, 0.001f) << name;
        EXPECT_EQ(underline(name).second, thickness) << name;
    }
    // A text that gives no thickness takes the component's own, half the underscore's height.
    EXPECT_NEAR(underline("Thick").second, 2 * thickness, 0.001f);
    EXPECT_GT(CountNear(ui.Screenshot(), kRed), 100);
    // Its corners run from the upper left, as a glyph's do, for the effects that colour each corner.
    RGUIEmojiText* top = ui.Get<RGUIEmojiText>("Top");
    const auto corner = [&](int index) { return top->graphicMesh->GetVertex(8 + index).position; };
    EXPECT_TRUE(corner(0).x == corner(3).x && corner(1).x == corner(2).x && corner(0).x < corner(1).x);
    EXPECT_TRUE(corner(0).y == corner(1).y && corner(2).y == corner(3).y && corner(0).y > corner(3).y);

    // Within its node, a link takes clicks as far out as its scale says: here half its width to each side.
    RGUIEmojiText* link = ui.Get<RGUIEmojiText>("Link");
    ASSERT_EQ(ui.Run("clicks = 0 Find('Link', 'EmojiText'):AddClickListener(function() clicks = clicks + 1 end, 1)"),
              "");
    const float left = link->graphicMesh->GetVertex(0).position.x;
    const float right = link->graphicMesh->GetVertex(6).position.x;
    const float middle = CenterOfQuad(link, 0).y;
    for (const float reach : {0.4f, 0.6f}) {
        Click(ui.ToScreen({right + reach * (right - left), middle}));
        Click(ui.ToScreen({left - reach * (right - left), middle}));
    }
    EXPECT_EQ(ui.Eval("clicks"), "2");

    // An emoji in the text lifts every quad; the emoji itself is lowered by its own padding.
    const auto rise = [&](std::string_view name, std::string_view twin, int quad) {
        return CenterOfQuad(ui.Get<RGUIEmojiText>(name), quad).y - CenterOfQuad(ui.Get<RGUIEmojiText>(twin), quad).y;
    };
    EXPECT_NEAR(rise("Shifted", "Plain", 1), 5, 0.001f);
    EXPECT_NEAR(rise("Shifted", "Plain", 0), 5 - 3, 0.001f);
    EXPECT_EQ(rise("Lifted", "Level", 0), 0);

    // The automatic size keeps between its bounds, with the padding and a spare unit around it.
    RGUIEmojiText* narrow = ui.Get<RGUIEmojiText>("Narrow");
    RGUIEmojiText* wide = ui.Get<RGUIEmojiText>("Long");
    EXPECT_EQ(narrow->node->rectTransform->GetSizeDelta(), Vector2(50 + 4 + 1, narrow->GetPreferredHeight() + 6));
    EXPECT_EQ(wide->node->rectTransform->GetSizeDelta(), Vector2(80 + 4 + 1, wide->GetPreferredHeight() + 6 + 1));
    EXPECT_GT(CenterOfQuad(wide, 0).y, CenterOfQuad(wide, 7).y + 15) << "it wraps at the largest width";
}

TEST(EmojiText, ALinkTakesClicksOnlyOnItsOwnCharactersWhereverItsIndexComesBackOnTheLine) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Links", "EmojiText": {"fontSize": 20,
        "text": "<button><1>国</button><button><2>国</button>国<button><1>国</button>"}},
        {"name": "Spaced", "RectTransform": {"anchoredPosition": [0, -60]}, "EmojiText": {"fontSize": 20,
        "text": "<button><3>  国  </button>"}}]})");
    StepFrames(2);
    ASSERT_EQ(ui.Run("clicked = '' text = Find('Links', 'EmojiText') "
                     "text:AddClickListener(function() clicked = clicked .. '1' end, 1) "
                     "text:AddClickListener(function() clicked = clicked .. '2' end, 2) "
                     "Find('Spaced', 'EmojiText'):AddClickListener(function() clicked = clicked .. '3' end, 3)"),
              "");
    RGUIText* text = ui.Get<RGUIEmojiText>("Links");
    ASSERT_NEAR(CenterOfQuad(text, 0).y, CenterOfQuad(text, 3).y, 0.001f) << "all on one line";
    // Neither the other link nor the plain glyph between two pieces of one link belongs to it.
    for (int quad = 0; quad < 4; ++quad) Click(ui.ToScreen(CenterOfQuad(text, quad)));
    EXPECT_EQ(ui.Eval("clicked"), "121");

    // Spaces draw nothing, and a link takes no clicks where it has only spaces to show.
    RGUIText* spaced = ui.Get<RGUIEmojiText>("Spaced");
    const float middle = CenterOfQuad(spaced, 2).y;
    const float left = spaced->graphicMesh->GetVertex(2 * 4).position.x;
    const float right = spaced->graphicMesh->GetVertex(2 * 4 + 1).position.x;
    ASSERT_LT(spaced->graphicMesh->GetVertex(0).position.x + 1, left) << "the spaces come first";
    ASSERT_GT(spaced->graphicMesh->GetVertex(4 * 4).position.x, right + 1) << "and last";
    ASSERT_EQ(ui.Run("clicked = ''"), "");
    const float below = -60;
    for (const float x : {left - 1, right + 1, (left + right) / 2}) Click(ui.ToScreen({x, below + middle}));
    EXPECT_EQ(ui.Eval("clicked"), "3");
}

// A bitmap font drawn at another size than its own lays out in its own pixels: links take clicks where the glyphs are
// drawn, in the node's units.
TEST(EmojiText, ALinkInABitmapFontDrawnLargerTakesClicksOnItsGlyphs) {
    Ui ui;
    ui.Write("fonts/1.png", MakeStrip({kGreen}));
    ui.Write("fonts/digits.font.json", R"({"size": 16, "characters": {"1": "fonts/1.png"}})");
    ui.Show(R"({"children": [{"name": "Art", "EmojiText": {"font": "digits", "fontSize": 32,
        "text": "<button><1>1111</button>"}}]})");
    StepFrames(2);
    RGUIEmojiText* text = ui.Get<RGUIEmojiText>("Art");
    ASSERT_EQ(text->GetPixelsPerUnit(), 0.5f);
    ASSERT_EQ(ui.Run("clicks = 0 Find('Art', 'EmojiText'):AddClickListener(function() clicks = clicks + 1 end, 1)"),
              "");
    for (int quad = 0; quad < 4; ++quad) Click(ui.ToScreen(CenterOfQuad(text, quad)));
    EXPECT_EQ(ui.Eval("clicks"), "4");
}

// A text that takes its mesh from an equal one finds its links where its layout put them, as the one that wrote the
// mesh does: an emoji's quad, which runs the other way round from a glyph's, takes clicks as well.
TEST(EmojiText, ATextOnASharedMeshTakesClicksOnItsLinksEmojiAndGlyphsAlike) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    // The twin, drawn second, is at the stage's origin, where clicks are easy to aim.
    const char* kLink = R"({{"name": "{0}", "RectTransform": {{"anchoredPosition": [0, {1}]}},
                             "EmojiText": {{"fontSize": 20, "text": "<button><1>[dot]国</button>"}}}})";
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", Format(kLink, "Writer", 100), Format(kLink, "Twin", 0)));
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    RGUIEmojiText* twin = ui.Get<RGUIEmojiText>("Twin");
    ASSERT_EQ(twin->graphicMesh, ui.Get<RGUIEmojiText>("Writer")->graphicMesh);
    ASSERT_TRUE(twin->graphicMesh->IsSharedMesh());
    ASSERT_EQ(ui.Run("clicks = 0 Find('Twin', 'EmojiText'):AddClickListener(function() clicks = clicks + 1 end, 1)"),
              "");
    for (int quad = 0; quad < 2; ++quad) Click(ui.ToScreen(CenterOfQuad(twin, quad)));
    EXPECT_EQ(ui.Eval("clicks"), "2");
}

// A press whose ray never meets the text's plane finds no point in it, and so no link, not even one over its middle.
TEST(EmojiText, APressThatMissesTheTextsPlaneHitsNoLink) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Link", "EmojiText": {"fontSize": 20, "alignment": "MiddleCenter",
        "text": "<button><1>国国国</button>"}}]})");
    StepFrames(2);
    RGUIEmojiText* link = ui.Get<RGUIEmojiText>("Link");
    const Vector2 middle = ui.ToScreen(CenterOfQuad(link, 1));
    ASSERT_TRUE(link->IsRaycastLocationValid(middle, nullptr));
    // Behind the camera, where no ray from it goes.
    const host::Transform* eye = RGUICanvas::baseViewCamera->GetTransform();
    link->node->rectTransform->GetTransform()->SetPosition(eye->GetPosition() - eye->GetForward() * 1000);
    for (const Vector2 press : {middle, middle + Vector2(30, 20)})
        EXPECT_FALSE(link->IsRaycastLocationValid(press, nullptr)) << press.x << " " << press.y;
}

// Only the primary button clicks a link; a listener that fails is reported and the press goes no further; and on a
// canvas without a camera no press finds a link, so the text takes no hits at all.
TEST(EmojiText, OnlyAPrimaryPressOnACanvasWithACameraClicksALink) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Link", "EmojiText": {"fontSize": 20, "alignment": "MiddleCenter",
        "text": "<button><1>国</button><button><2>国</button>"}}]})");
    StepFrames(2);
    ASSERT_EQ(ui.Run("clicks = 0 text = Find('Link', 'EmojiText') "
                     "text:AddClickListener(function(x, y) clicks = clicks + 1 at = {x, y} end, 1) "
                     "text:AddClickListener(function() error('the listener fails') end, 2)"),
              "");
    RGUIEmojiText* link = ui.Get<RGUIEmojiText>("Link");
    const Vector2 first = ui.ToScreen(CenterOfQuad(link, 0));
    for (const host::PointerButton button : {host::PointerButton::Right, host::PointerButton::Middle})
        Click(first, button);
    EXPECT_EQ(ui.Eval("clicks"), "0");
    Click(first);
    EXPECT_EQ(ui.Eval("clicks"), "1");
    EXPECT_EQ(ui.Eval("at[1] .. ' ' .. at[2]"), Format("{0} {1}", first.x, first.y)) << "the press, on the screen";

    Click(ui.ToScreen(CenterOfQuad(link, 1)));
    EXPECT_TRUE(ui.log.Has("the listener fails"));
    EXPECT_EQ(ui.Eval("clicks"), "1");

    ASSERT_TRUE(link->IsRaycastLocationValid(first, nullptr));
    link->node->GetCanvas()->SetCamera(nullptr);
    EXPECT_FALSE(link->IsRaycastLocationValid(first, nullptr));
    EXPECT_EQ(link->IsClickButton(first), std::nullopt);
}

TEST(EmojiText, AnEmojisQuadRunsFromItsLowerLeft) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.Show(R"({"EmojiText": {"fontSize": 20, "text": "[dot]国"}})");
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    RGUIGraphicMesh& mesh = *ui.Get<RGUIEmojiText>()->graphicMesh;
    // Lower left, lower right, upper right, upper left, and the picture's corners with them; the glyph after it keeps
    // the generator's order.
    const auto corner = [&](int vertex) {
        return std::pair(mesh.GetVertex(vertex).position.x, mesh.GetVertex(vertex).position.y);
    };
    EXPECT_EQ(corner(0).second, corner(1).second);
    EXPECT_LT(corner(0).first, corner(1).first);
    EXPECT_LT(corner(1).second, corner(2).second);
    EXPECT_EQ(corner(2).second, corner(3).second);
    EXPECT_GT(corner(2).first, corner(3).first);
    EXPECT_GT(mesh.GetVertex(4).position.y, mesh.GetVertex(7).position.y) << "a glyph starts at its upper left";
    const Vector4 lowerLeft = mesh.GetVertex(0).uv;
    const Vector4 upperRight = mesh.GetVertex(2).uv;
    EXPECT_LT(lowerLeft.z, upperRight.z);
    EXPECT_LT(lowerLeft.w, upperRight.w);
    EXPECT_NEAR(mesh.GetVertex(1).uv.z, upperRight.z, 1e-6f);
    EXPECT_NEAR(mesh.GetVertex(3).uv.w, upperRight.w, 1e-6f);
}

// Until the atlas comes an emoji would show whatever the material samples, so it draws nothing. Its picture is then its
// cell less a sixty-fourth of the cell's width on every side, which keeps the neighbouring cells from bleeding in.
TEST(EmojiText, AnEmojiIsClearUntilTheAtlasComesAndThenShowsItsCellLessAnInset) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "uis/emoji_atlas"});
    ui.Show(R"({"EmojiText": {"fontSize": 20, "text": "[dot]国"}})");
    StepFrames(2);
    ASSERT_FALSE(RGUIEmojiTexts::HasTexture());
    const auto corners = [&] {
        RGUIGraphicMesh& mesh = *ui.Get<RGUIEmojiText>()->graphicMesh;
        EXPECT_EQ(mesh.vertexCount, 8);
        std::vector<RGUIVertex> vertices;
        for (int vertex = 0; vertex < 8; ++vertex) vertices.push_back(mesh.GetVertex(vertex));
        return vertices;
    };
    std::vector<RGUIVertex> waiting = corners();
    ASSERT_EQ(waiting.size(), 8);
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(waiting[corner].color, Color(0, 0, 0, 0)) << corner;
    EXPECT_GT(waiting[4].color.a, 0) << "the glyph beside it shows";

    ui.GetServer().ReleaseHeld();
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    const std::vector<RGUIVertex> shown = corners();
    ASSERT_EQ(shown.size(), 8);
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(shown[corner].color, shown[4].color) << corner;
    const EmojiInfo cell = *RGUIEmojiTextUtil::ParseText("[dot]", {}).characters[0].emoji;
    const float inset = cell.size_x / 64;
    // From the lower left round to the upper left.
    const Vector2 expected[] = {{cell.x + inset, cell.y + inset},
                                {cell.x + cell.size_x - inset, cell.y + inset},
                                {cell.x + cell.size_x - inset, cell.y + cell.size_y - inset},
                                {cell.x + inset, cell.y + cell.size_y - inset}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_NEAR(shown[corner].uv.z, expected[corner].x, 1e-6f) << corner;
        EXPECT_NEAR(shown[corner].uv.w, expected[corner].y, 1e-6f) << corner;
    }
}

// The shader makes a glyph blink by the last two components of its uv; the first two still find it in the font.
TEST(EmojiText, AFlashingGlyphKeepsItsPlaceInTheFontAndIsMarkedForTheShader) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Plain", "EmojiText": {"fontSize": 20, "text": "国"}},
                             {"name": "Flashing", "EmojiText": {"fontSize": 20, "text": "<flash>国</flash>"}}]})");
    StepFrames(2);
    RGUIGraphicMesh& plain = *ui.Get<RGUIEmojiText>("Plain")->graphicMesh;
    RGUIGraphicMesh& flashing = *ui.Get<RGUIEmojiText>("Flashing")->graphicMesh;
    ASSERT_EQ(flashing.vertexCount, 4);
    ASSERT_EQ(plain.vertexCount, 4);
    for (int corner = 0; corner < 4; ++corner) {
        const Vector4 glyph = plain.GetVertex(corner).uv;
        EXPECT_EQ(flashing.GetVertex(corner).uv, Vector4(glyph.x, glyph.y, -1, -1)) << corner;
    }
}

TEST(EmojiText, AnUnderlineKeepsTheColourOfItsSpansFirstGlyphOnTheNextLine) {
    Ui ui;
    ui.Show(R"({"EmojiText": {"fontSize": 20, "workingRowWidth": 45,
                              "text": "<line>国国<color=red>国国</color></line><line><color=red>国</color></line>"}})");
    StepFrames(2);
    RGUIText* text = ui.Get<RGUIEmojiText>();
    ASSERT_GT(CenterOfQuad(text, 1).y, CenterOfQuad(text, 2).y + 10) << "the first span wraps after two glyphs";
    // Five glyphs, then an underline for each line of the first span and one for the second span.
    ASSERT_EQ(text->graphicMesh->vertexCount, (5 + 3) * 4);
    const Color white = text->graphicMesh->GetVertex(0).color;
    const Color red = text->graphicMesh->GetVertex(2 * 4).color;
    ASSERT_NE(white, red);
    EXPECT_EQ(text->graphicMesh->GetVertex(5 * 4).color, white);
    EXPECT_EQ(text->graphicMesh->GetVertex(6 * 4).color, white);
    EXPECT_EQ(text->graphicMesh->GetVertex(7 * 4).color, red);
}

TEST(EmojiText, AnUnderlineUnderSlantedGlyphsRunsAlongTheirUpperEdges) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "国"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"EmojiText": {"fontSize": 20, "text": "<line><i>国国</i></line>"}})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIEmojiText>()->GetUseSdfText(); }));
    StepFrames(2);
    RGUIGraphicMesh& mesh = *ui.Get<RGUIEmojiText>()->graphicMesh;
    ASSERT_EQ(mesh.vertexCount, 3 * 4);
    const auto x = [&](int vertex) { return mesh.GetVertex(vertex).position.x; };
    ASSERT_GT(x(4 + 1), x(4 + 2)) << "an italic glyph leans to the right";
    // From the first glyph's upper left to the last one's upper right.
    EXPECT_EQ(x(8), x(0));
    EXPECT_EQ(x(8 + 1), x(4 + 1));
    EXPECT_EQ(x(8 + 2), x(4 + 1));
}

TEST(EmojiText, AGameStopDestroysTheAtlasTexturesAndForgetsTheMaterial) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.Show(R"({"EmojiText": {"fontSize": 20, "text": "[dot]"}})");
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    RGUISdfShaderUtilities::GetShaderPropertyIDs();
    const Ref<RTexture> pictures = RGUIEmojiTexts::TryGetEmojiMat()->GetTexture(RGUISdfShaderUtilities::ID_EmojiTex);
    ASSERT_TRUE(pictures);
    RGUIEmojiTexts::OnGameStop();
    EXPECT_FALSE(pictures);
    EXPECT_FALSE(RGUIEmojiTexts::HasTexture());
    EXPECT_EQ(RGUIEmojiTexts::TryGetEmojiMat(), nullptr);
}

TEST(EmojiText, AnAtlasThatDoesNotComeIsAskedForAgainByTheNextTextThatShowsAnEmoji) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "uis/emoji_atlas", .status = 404});
    ui.Show(R"({"children": [{"name": "First", "EmojiText": {"fontSize": 20, "text": "[dot]"}}]})");
    ASSERT_TRUE(ui.Await([&] { return ui.log.Has("[EmojiTexts] TryLoadEmoj 失败: uis/emoji_atlas"); }));
    EXPECT_FALSE(RGUIEmojiTexts::HasTexture());
    ui.GetServer().ClearFaults();
    StepFrames(5);
    EXPECT_FALSE(RGUIEmojiTexts::HasTexture()) << "nothing asks until a text shows an emoji";
    ASSERT_EQ(ui.Run("Find('First', 'EmojiText'):SetText('[dot] again')"), "");
    EXPECT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
}

// Keeping a long emoji on one line lays the text out, which takes the font that the text's own awakening gives it.
TEST(EmojiText, AnAwakenedTextMovesALongEmojiThatWouldWrapOntoTheNextLine) {
    Ui ui;
    ui.Write("emoji/three.png", MakeStrip({kGreen}));
    ui.Write("emoji/three.png.json", R"({"kind": "Long", "cells": 3})");
    ui.Define("said", R"({"name": "Said", "EmojiText": {"fontSize": 20, "workingRowWidth": 70, "text": "国[three]"}})");
    // Once a font has come, the next text that asks for it is given it at once, as it awakens.
    ui.Show(R"({"children": [{"name": "First", "EmojiText": {"fontSize": 20, "text": "国"}}]})");
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIEmojiText>("First")->GetFont() != nullptr; }));
    const RGUIEmojiText* said = ui.Instantiate("said", ui.GetStage())->GetCom<RGUIEmojiText>();
    ASSERT_NE(said, nullptr);
    const std::u16string cells(3, RGUIEmojiTextUtil::emojiChar);
    EXPECT_EQ(ToUtf16(said->GetRenderText()), u"国\n" + cells);
}

// Underlines are written after the glyphs: an emoji text's mesh holds twice the room of its glyphs.
// Text expand spreads what the text draws: an emoji takes one place, however long its markup.
TEST(EmojiText, TextExpandSpreadsTheEmojiAndGlyphsItDrawsNotTheMarkup) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.Show(R"({"RectTransform": {"sizeDelta": [10, 300]}, "UITextExpand": {"fitWidth": 200},
        "EmojiText": {"fontSize": 20, "text": "[dot]国", "richText": false, "alignment": "UpperLeft"}})");
    auto* text = ui.Get<RGUIEmojiText>();
    RGUIGraphicMesh& mesh = *text->graphicMesh;
    const std::vector<QuadSource> sources = text->GetQuadSources();
    ASSERT_EQ(ToUtf16(text->GetRenderText()).size(), 2u) << text->GetRenderText();
    ASSERT_EQ(sources.size(), 2u);
    for (int index = 0; index < mesh.vertexCount; ++index) {
        RGUIVertex vertex = mesh.GetVertex(index);
        vertex.position.x = 0;
        mesh.SetVertex(index, vertex);
    }
    ui.Get<RGUITextExpand>()->ModifyMesh(mesh);
    // One gap between the two, which takes all the room: the glyph ends where the width does.
    const float room = 200 - text->GetLayoutElementSize(0).preferredSize;
    for (int quad = 0; quad < 2; ++quad) {
        const float expected = sources[quad].character == 0 ? 0 : room;
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_FLOAT_EQ(mesh.GetVertex(quad * 4 + corner).position.x, expected) << quad;
    }
}

TEST(EmojiText, HoldsRoomForTwiceItsGlyphs) {
    Ui ui;
    ui.Show(
        R"({"children": [{"name": "Many", "EmojiText": {"fontSize": 20, "text": "国国国国国国国国<line>国国</line>"}}]})");
    StepFrames(2);
    const RGUIGraphicMesh& mesh = *ui.Get<RGUIEmojiText>("Many")->graphicMesh;
    EXPECT_EQ(mesh.vertexCount, 10 * 4 + 4);
    EXPECT_GE(mesh.vertexCapacity, 2 * 10 * 4);
}

TEST(EmojiText, GivesBackItsTextAsItsNodeIsDestroyed) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Said", "EmojiText": {"fontSize": 20}}]})");
    const RString said = RString::FromNative("你好");
    ASSERT_TRUE(said.GetUnsafeStr());
    ui.Get<RGUIEmojiText>("Said")->SetUnsafeText(said);
    EXPECT_EQ(said.GetUnsafeStr()->GetRefCount(), 2);
    // A node destroyed during a frame's update, as scripts destroy them, goes back to the pool in the next frame.
    RGUIGameObjects::Destroy(ui.Find("Said")->GetGameObject());
    RGUINodeTree::UpdateDestroyNodes();
    EXPECT_EQ(said.GetUnsafeStr()->GetRefCount(), 1);
}

TEST(EmojiText, StopsSharingMeshesOnceAScriptChangesItsPadding) {
    Ui ui;
    const char* kLine = R"({{"name": "{0}", "EmojiText": {{"fontSize": 20, "text": "<line>国</line>"}}}})";
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}]}})", Format(kLine, "A"), Format(kLine, "B"), Format(kLine, "C")));
    RGUIEmojiText* changed = ui.Get<RGUIEmojiText>("A");
    EXPECT_EQ(changed->graphicMesh, ui.Get<RGUIEmojiText>("B")->graphicMesh);
    ASSERT_EQ(ui.Run("text = Find('A', 'EmojiText') text.Padding = Vector2.New(10, 0)"), "");
    StepFrames(2);
    ASSERT_EQ(ui.Run("text.Padding = Vector2.New(0, 0)"), "");
    StepFrames(2);
    EXPECT_NE(changed->graphicMesh, ui.Get<RGUIEmojiText>("B")->graphicMesh);
    EXPECT_EQ(ui.Get<RGUIEmojiText>("C")->graphicMesh, ui.Get<RGUIEmojiText>("B")->graphicMesh);
    EXPECT_EQ(changed->graphicMesh->vertexCount, 8);
}

/// How many pixels near the colour lie left or right of the stage's middle band of that width, and how many inside.
std::pair<int, int> CountAroundBand(const host::Image& picture, Color32 color, int width) {
    std::pair<int, int> counts;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Color32 pixel = picture.GetPixel(x, y);
            if (std::max({std::abs(pixel.r - color.r), std::abs(pixel.g - color.g), std::abs(pixel.b - color.b)}) >= 60)
                continue;
            ++(std::abs(2 * x + 1 - picture.width) > width ? counts.first : counts.second);
        }
    }
    return counts;
}

class MaskedTexts : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(BothPaths, MaskedTexts, testing::Bool());

TEST_P(MaskedTexts, ShowGlyphsAndEmojiOnlyInsideTheMask) {
    Ui ui;
    ui.Write("emoji/dot.png", MakeStrip({kGreen}));
    ui.Write("game.json", R"({"sdfFont": {"characters": "国"}})");
    ui.Set("isUseSdfText", GetParam() ? "true" : "false");
    ui.Show(R"({"children": [
        {"name": "Window", "RectTransform": {"sizeDelta": [60, 200]}, "Image": {}, "Mask": {"showMaskGraphic": false},
         "children": [
            {"name": "Label", "RectTransform": {"sizeDelta": [300, 30], "anchoredPosition": [0, 40]},
             "Text": {"text": "<color=red>国国国国国国国国国国国国国国</color>", "fontSize": 20, "alignment": "MiddleCenter"}},
            {"name": "Chat", "RectTransform": {"anchoredPosition": [0, -40]},
             "EmojiText": {"fontSize": 20, "workingRowWidth": 300, "text": "[dot][dot][dot][dot][dot][dot][dot][dot]"}}]}]})");
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    if (GetParam()) {
        RGUIFonts::OnEnterGameScene();
        ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Window/Label")->GetUseSdfText(); }));
        EXPECT_TRUE(ui.Get<RGUIEmojiText>("Window/Chat")->GetUseSdfText());
    }
    StepFrames(2);
    const host::Image picture = ui.Screenshot(GetParam() ? "text_masked_sdf" : "text_masked_bitmap");
    const auto [redOutside, redInside] = CountAroundBand(picture, kRed, 60);
    EXPECT_EQ(redOutside, 0);
    EXPECT_GT(redInside, 100);
    const auto [greenOutside, greenInside] = CountAroundBand(picture, kGreen, 60);
    EXPECT_EQ(greenOutside, 0);
    EXPECT_GT(greenInside, 500);
}

}  // namespace
}  // namespace skiff::test
