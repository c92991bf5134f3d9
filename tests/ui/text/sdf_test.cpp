#include <gtest/gtest.h>

#include "host/base/format.h"
#include "host/base/unicode.h"
#include "labels.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"
#include "ui/text/sdf/sdf_tags.h"

namespace skiff::test {
namespace {

/// Each character that is drawn, followed by what the tags before it say of it, as "x{b i #rrggbbaa 30}".
std::string DescribeStyles(std::u16string_view text) {
    SdfTagReader tags;
    std::string described;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == u'<') {
            if (const int length = tags.ValidateHtmlTag(text.substr(index))) {
                index += length - 1;
                continue;
            }
        }
        described += ToUtf8(text.substr(index, 1));
        const SdfTagStyle style = tags.GetStyle();
        std::string marks;
        if (HasAny(style.style, host::FontStyle::Bold)) marks += " b";
        if (HasAny(style.style, host::FontStyle::Italic)) marks += " i";
        if (const auto c = style.color) marks += Format(" #{0:02x}{1:02x}{2:02x}{3:02x}", c->r, c->g, c->b, c->a);
        if (style.size) marks += Format(" {0}", *style.size);
        if (!marks.empty()) described += "{" + marks.substr(1) + "}";
    }
    return described;
}

TEST(SdfTags, ApplyWhatTheyNameAndShowWhatIsNoTag) {
    const std::u16string longTag = u"<" + std::u16string(130, u'b') + u">";
    const std::pair<std::u16string, std::string> cases[] = {
        {u"<b>x</b>y", "x{b}y"},
        {u"<b><b>x</b>y</b>z", "x{b}y{b}z"},
        {u"<B>x</B><i>y<I>z</i>w</I>v", "x{b}y{i}z{i}w{i}v"},
        {u"<color=#f00>a<color=#ff0000>b</color>c</color>d", "a{#ff0000ff}b{#ff0000ff}c{#ff0000ff}d"},
        {u"<color=#ff000080>a<COLOR=#0f08>b", "a{#ff000080}b{#00ff0088}"},
        {u"<color=\"#00ff00\">a<color=\"#00ff0080\">b<color='#0000ff80'>c", "a{#00ff00ff}b{#00ff0080}c{#0000ff80}"},
        {u"<color='#00ff00'>a", "<color='#00ff00'>a"},
        {u"<color=Red>c<color=red>a<color=\"lightblue\">b<color=\"#lightblu\">d",
         "<color=Red>ca{#ff0000ff}b{#add8e6ff}d{#fffffbff}"},
        {u"</color>a", "a"},
        {u"<size=40000>d<size=30>a<size=12.5%>b</size>c", "<size=40000>da{30}b{12.5}c{30}"},
        {u"<size>a<b", "<size>a<b"},
        {longTag + u"x", ToUtf8(longTag) + "x"},
        {u"<a<b>x", "<ax{b}"},
        {u"<b d e>y<b d>z", "<b d e>yz{b}"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DescribeStyles(text), expected) << ToUtf8(text);
}

/// Of all its quads, in its own space.
Rect GetInkRect(RGUIText* text) {
    const Bounds& bounds = text->graphicMesh->bounds;
    return Rect::MinMax(bounds.GetMin().x, bounds.GetMin().y, bounds.GetMax().x, bounds.GetMax().y);
}

int CountQuads(RGUIText* text) {
    return text->graphicMesh ? text->graphicMesh->vertexCount / 4 : 0;
}

TEST(SdfLayout, AlignsWrapsCutsAndSpacesLinesInsideTheRect) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    // Rects of 100 by 60 in three rows: alignments; line spacing and truncation; bold and soft hyphens.
    ui.Show(R"({"children": [
        {"name": "UL", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [-105, 85]},
         "Text": {"text": "<color=red>ab</color>", "fontSize": 20}},
        {"name": "UC", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [0, 85]},
         "Text": {"text": "ab", "fontSize": 20, "alignment": "UpperCenter"}},
        {"name": "UR", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [105, 85]},
         "Text": {"text": "ab", "fontSize": 20, "alignment": "UpperRight"}},
        {"name": "ML", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [-105, 20]},
         "Text": {"text": "ab", "fontSize": 20, "alignment": "MiddleLeft"}},
        {"name": "LL", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [0, 20]},
         "Text": {"text": "ab", "fontSize": 20, "alignment": "LowerLeft"}},
        {"name": "Single", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [105, 20]},
         "Text": {"text": "a\na", "fontSize": 20, "verticalOverflow": "Overflow"}},
        {"name": "Double", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [-105, -45]},
         "Text": {"text": "<color=green>a\na</color>", "fontSize": 20, "lineSpacing": 2, "verticalOverflow": "Overflow"}},
        {"name": "Cut", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [0, -45]},
         "Text": {"text": "one two three four five six", "fontSize": 20}},
        {"name": "Over", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [105, -45]},
         "Text": {"text": "one two three four five six", "fontSize": 20, "verticalOverflow": "Overflow"}},
        {"name": "Bold", "RectTransform": {"sizeDelta": [100, 20], "anchoredPosition": [-105, -100]},
         "Text": {"text": "<b>a</b>a", "fontSize": 20}},
        {"name": "Hyphen", "RectTransform": {"sizeDelta": [60, 40], "anchoredPosition": [0, -100]},
         "Text": {"text": "aaaa\u00ADbbbb", "fontSize": 20, "verticalOverflow": "Overflow"}},
        {"name": "Joined", "RectTransform": {"sizeDelta": [100, 20], "anchoredPosition": [105, -100]},
         "Text": {"text": "aa\u00ADbb", "fontSize": 20}}]})");
    const char* names[] = {"UL", "UC", "UR", "ML", "LL", "Single", "Double", "Cut", "Over", "Bold", "Hyphen", "Joined"};
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("UL")->GetUseSdfText(); }));
    for (const char* name : names) EXPECT_TRUE(ui.Get<RGUIText>(name)->GetUseSdfText()) << name;
    ui.Screenshot("sdf_layout");

    // The line is as wide as it says, and it is placed by that width, to within the rounding of the answer.
    constexpr float kRounding = 0.02f;
    const float width = ui.Get<RGUIText>("UL")->GetPreferredWidth();
    const float height = ui.Get<RGUIText>("UL")->GetPreferredHeight();
    const Rect upperLeft = GetInkRect(ui.Get<RGUIText>("UL"));
    EXPECT_NEAR(GetInkRect(ui.Get<RGUIText>("UC")).x - upperLeft.x, (100 - width) / 2, kRounding);
    EXPECT_NEAR(GetInkRect(ui.Get<RGUIText>("UR")).x - upperLeft.x, 100 - width, kRounding);
    EXPECT_NEAR(upperLeft.GetYMax() - GetInkRect(ui.Get<RGUIText>("ML")).GetYMax(), (60 - height) / 2, kRounding);
    EXPECT_NEAR(upperLeft.GetYMax() - GetInkRect(ui.Get<RGUIText>("LL")).GetYMax(), 60 - height, kRounding);

    // A line feed steps down by the line spacing times the font's line height.
    const auto step = [&](std::string_view name) {
        return CenterOfQuad(ui.Get<RGUIText>(name), 0).y - CenterOfQuad(ui.Get<RGUIText>(name), 1).y;
    };
    EXPECT_GT(step("Single"), 15);
    EXPECT_NEAR(step("Double"), 2 * step("Single"), 0.01f);

    // Truncation keeps the lines that fit, all of them.
    RGUIText* cut = ui.Get<RGUIText>("Cut");
    const float bottom = cut->node->rectTransform->GetRect().y;
    EXPECT_GE(CenterOfQuad(cut, CountQuads(cut) - 1).y, bottom);
    EXPECT_LT(CountQuads(cut), CountQuads(ui.Get<RGUIText>("Over")));
    EXPECT_LT(CenterOfQuad(ui.Get<RGUIText>("Over"), CountQuads(cut)).y - step("Single") / 2, bottom);

    // Bold glyphs tell the shader so by the sign of their scale.
    RGUIText* bold = ui.Get<RGUIText>("Bold");
    EXPECT_LT(bold->graphicMesh->GetVertex(0).uv.z, 0);
    EXPECT_EQ(bold->graphicMesh->GetVertex(0).uv.z, -bold->graphicMesh->GetVertex(4).uv.z);

    // A soft hyphen shows only where a line breaks at it.
    RGUIText* hyphen = ui.Get<RGUIText>("Hyphen");
    ASSERT_EQ(CountQuads(hyphen), 9);
    EXPECT_NEAR(CenterOfQuad(hyphen, 4).y, CenterOfQuad(hyphen, 0).y, 3);
    EXPECT_GT(CenterOfQuad(hyphen, 4).y, CenterOfQuad(hyphen, 5).y + 15);
    EXPECT_EQ(CountQuads(ui.Get<RGUIText>("Joined")), 4);
}

}  // namespace
}  // namespace skiff::test
