#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cwctype>

#include "core/game_engine_state.h"
#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/base/unicode.h"
#include "labels.h"
#include "loading/languages/languages.h"
#include "object/com_core.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "support/kept_values.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"
#include "ui/text/sdf/sdf_tags.h"
#include "ui/text/sdf/sdf_text.h"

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

/// Two font descriptions laid out byte by byte as the format describes them, apart from the packer, one behind the
/// other: glyphs of 44 bytes in a one-channel atlas, the first of them given twice, then of 48 with their channel in an
/// RGBA one; and a description whose negative glyph count means none. Every font gets empty glyphs for the controls,
/// and a no-break space wherever it has a space.
TEST(SdfFontRecord, ReadsHandLaidDescriptionsBackToBack) {
    pack::ByteWriter out;
    const auto description = [&](int glyphCount) {
        out.Byte(3).Int(512).Int(256).Int(5).Float(8).Float(0.75f).Int(42);
        for (int face = 0; face < 15; ++face) out.Float(face + 1);
        out.Short(glyphCount);
    };
    const auto glyph = [&](char32_t unicode, int x) {
        out.UInt(unicode)
            .UInt(0xEEEEEEEE)
            .Float(10)
            .Float(12)
            .Float(1)
            .Float(11)
            .Float(9)
            .Int(x)
            .Int(4)
            .Int(10)
            .Int(12);
    };
    description(3);
    glyph(U'A', 0);
    glyph(U' ', 20);
    glyph(U'A', 60);
    description(1);
    glyph(U'中', 40);
    out.Int(2);
    description(-1);
    const Bytes bytes = out.Take();

    MemStream stream(bytes);
    RGUISdfFont plain("plain"), rgba("sdf_rgba"), empty("empty");
    plain.ReadDataInBuffer(stream, false);
    rgba.ReadDataInBuffer(stream, true);
    empty.ReadDataInBuffer(stream, false);
    EXPECT_EQ(stream.GetPosition(), std::ssize(bytes));
    EXPECT_EQ(std::tuple(plain.version, plain.m_AtlasWidth, plain.m_AtlasHeight, plain.m_AtlasPadding),
              std::tuple(3, 512, 256, 5));
    EXPECT_EQ(std::tuple(plain.gradientScale, plain.scaleRatioA), std::tuple(8.f, 0.75f));
    EXPECT_EQ(std::tuple(plain.faceInfo.pointSize, plain.faceInfo.scale, plain.faceInfo.tabWidth),
              std::tuple(42, 1.f, 15.f));
    const RGUIGlyph* a = plain.GetCharacterGlyph(U'A');
    ASSERT_TRUE(a);
    EXPECT_EQ(std::tuple(a->metrics.width, a->metrics.horizontalBearingY, a->metrics.horizontalAdvance),
              std::tuple(10.f, 11.f, 9.f));
    EXPECT_EQ(std::tuple(a->glyphRect.x, a->glyphRect.y, a->glyphRect.width, a->glyphRect.height),
              std::tuple(0, 4, 10, 12));
    EXPECT_EQ(plain.GetCharacterGlyph(U' ')->glyphRect.x, 20);
    const RGUIGlyph* wide = rgba.GetCharacterGlyph(U'中');
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::pair(wide->glyphRect.x, wide->channelIndex), std::pair(40, 2));
    EXPECT_FALSE(empty.GetCharacterGlyph(U'A'));

    const RGUIGlyph* noBreak = plain.GetCharacterGlyph(U'\u00A0');
    ASSERT_TRUE(noBreak);
    EXPECT_EQ(std::tuple(noBreak->glyphRect.x, noBreak->metrics.horizontalAdvance), std::tuple(20, 9.f));
    EXPECT_FALSE(rgba.GetCharacterGlyph(U'\u00A0'));
    for (const char32_t control : {U'\x03', U'\t', U'\n', U'\v', U'\r', U'\u061C', U'\u200B', U'\u200E', U'\u200F',
                                   U'\u2028', U'\u2029', U'\u2060'}) {
        const RGUIGlyph* made = empty.GetCharacterGlyph(control);
        ASSERT_TRUE(made) << static_cast<int>(control);
        EXPECT_EQ(
            std::tuple(made->metrics.width, made->metrics.horizontalAdvance, made->glyphRect.width, made->channelIndex),
            std::tuple(0.f, 0.f, 0, 0));
    }

    // The same completion, asked for one character at a time: neither touches a glyph that the font has.
    plain.AddSynthesizedCharacter(U'A');
    plain.AddMissingCharacter(U'A', U' ');
    EXPECT_EQ(plain.GetCharacterGlyph(U'A')->glyphRect.x, 0);
    plain.AddMissingCharacter(U'\u3000', U' ');
    ASSERT_TRUE(plain.GetCharacterGlyph(U'\u3000'));
    EXPECT_EQ(plain.GetCharacterGlyph(U'\u3000')->glyphRect.x, 20);
    empty.AddMissingCharacter(U'\u3000', U' ');
    EXPECT_FALSE(empty.GetCharacterGlyph(U'\u3000'));
    empty.AddSynthesizedCharacter(U'\u3000');
    ASSERT_TRUE(empty.GetCharacterGlyph(U'\u3000'));
    EXPECT_EQ(empty.GetCharacterGlyph(U'\u3000')->metrics.horizontalAdvance, 0.f);
}

TEST(SdfTags, ApplyWhatTheyNameAndShowWhatIsNoTag) {
    const std::u16string longTag = u"<" + std::u16string(130, u'b') + u">";
    std::u16string manyBolds;
    for (int i = 0; i < 256; ++i) manyBolds += u"<b>";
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
        {u"<size='30'>b<size=\"20\">c<size=-40000>a", "<size='30'>bc{20}a{-40000}"},
        // In single quotes a number starts at the last '#', whatever comes before it.
        {u"<size=' #30'>a<size='x#1#20'>b", "a{30}b{20}"},
        {u"<size=-32768>a<size=-32767>b", "<size=-32768>ab{-32767}"},
        {u"<size>a<b", "<size>a<b"},
        // An empty quoted size is 0; no value at all is no size.
        {u"<size=>a<size \"\">b<size=\"\">c", "<size=>a<size \"\">bc{0}"},
        {longTag + u"x", ToUtf8(longTag) + "x"},
        {u"<a<b>x", "<ax{b}"},
        {u"<b d e>y<b d>z", "<b d e>yz{b}"},
        // The tag's scratch holds eight attributes; one more makes it no tag. What follows a number is passed over.
        {u"<b a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\">x", "x{b}"},
        {u"<b a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\">x",
         "<b a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\">x"},
        {u"<b a=1 b=1 c=1 d=1 e=1 f=1 g=1 h=1>x", "x{b}"},
        // Open tags are counted in full: 256 of them and one closed still leave the text bold.
        {manyBolds + u"x</b>y", "x{b}y{b}"},
        // A tag holds no zero unit, wherever it stands.
        {std::u16string(u"<size=30\0>a<b\0>b<b>c", 20), std::string("<size=30\0>a<b\0>bc{b}", 20)},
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
    // A script's change of spacing lays the lines out again, and the height asked for follows; the same value again
    // changes nothing.
    RGUIText* single = ui.Get<RGUIText>("Single");
    const float singleStep = step("Single"), singleHeight = single->GetPreferredHeight();
    single->SetLineSpacing(2);
    StepFrames();
    EXPECT_NEAR(step("Single"), 2 * singleStep, 0.01f);
    EXPECT_GT(single->GetPreferredHeight(), singleHeight);
    single->SetLineSpacing(2);
    EXPECT_FALSE(single->isVertexDirty);
    single->SetLineSpacing(1);
    StepFrames();
    EXPECT_NEAR(step("Single"), singleStep, 0.01f);
    EXPECT_FLOAT_EQ(single->GetPreferredHeight(), singleHeight);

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

/// Top left, top right, bottom right, bottom left: from the rect's upper left corner.
using Quad = std::array<Vector2, 4>;

std::vector<Quad> GetQuads(RGUIText* text) {
    const Rect rect = text->node->rectTransform->GetRect();
    std::vector<Quad> quads(CountQuads(text));
    for (int index = 0; index < std::ssize(quads) * 4; ++index) {
        const Vector4 position = text->graphicMesh->GetVertex(index).position;
        quads[index / 4][index % 4] = {position.x - rect.x, position.y - rect.GetYMax()};
    }
    return quads;
}

// The packed stand-in font at its default point size of 36, as the quads below were worked out from: each glyph's
// width, height, bearings and advance, and its place in the 225 texel atlas.
TEST(SdfLayout, PlacesQuadsAsWorkedOutByHandFromTheFontsMetrics) {
    Ui ui({480, 360});
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "Plain", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [-165, 150]},
         "Text": {"text": "mi", "fontSize": 20}},
        {"name": "Bold", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [-55, 150]},
         "Text": {"text": "<b>mi</b>", "fontSize": 20}},
        {"name": "Italic", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [55, 150]},
         "Text": {"text": "<i>ap</i>", "fontSize": 20}},
        {"name": "Tab", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [165, 150]},
         "Text": {"text": "m\t", "fontSize": 20, "alignment": "UpperRight"}},
        {"name": "Center", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [-165, 100]},
         "Text": {"text": "mi", "fontSize": 20, "alignment": "UpperCenter"}},
        {"name": "Right", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [-55, 100]},
         "Text": {"text": "mi", "fontSize": 20, "alignment": "UpperRight"}},
        {"name": "Wrap", "RectTransform": {"sizeDelta": [40, 60], "anchoredPosition": [55, 90]},
         "Text": {"text": "ii\u00ADmm", "fontSize": 20, "verticalOverflow": "Overflow"}},
        {"name": "Cut", "RectTransform": {"sizeDelta": [40, 30], "anchoredPosition": [165, 100]},
         "Text": {"text": "ii\u00ADmm", "fontSize": 20}},
        {"name": "Grown", "RectTransform": {"sizeDelta": [200, 100], "anchoredPosition": [-130, -20]},
         "Text": {"text": "mimi", "fontSize": 30, "bestFit": true, "minSize": 10, "maxSize": 40}},
        {"name": "Shrunk", "RectTransform": {"sizeDelta": [40, 100], "anchoredPosition": [0, -20]},
         "Text": {"text": "mimi", "fontSize": 30, "bestFit": true, "minSize": 10, "maxSize": 40}},
        {"name": "Least", "RectTransform": {"sizeDelta": [200, 10], "anchoredPosition": [-130, -120]},
         "Text": {"text": "mimi", "fontSize": 30, "bestFit": true, "minSize": 10, "maxSize": 40,
                  "verticalOverflow": "Overflow"}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Plain")->GetUseSdfText(); }));
    ui.Screenshot("sdf_quads");

    const RGUISdfFont& font = *RGUISdfFont::currentSdfFont;
    ASSERT_EQ(font.faceInfo.pointSize, 36);
    ASSERT_EQ(font.m_AtlasWidth, 225);
    ASSERT_EQ(font.gradientScale, 4);
    ASSERT_NEAR(font.faceInfo.ascentLine, 33.7148f, 1e-4f);
    ASSERT_NEAR(font.faceInfo.descentLine, -8.49023f, 1e-4f);
    ASSERT_NEAR(font.faceInfo.tabWidth, 9.35938f, 1e-4f);
    const std::pair<char32_t, std::array<float, 5>> metrics[] = {
        {U'm', {27, 20, 3, 20, 32.25f}},         {U'i', {5, 27, 2, 27, 9.3125f}},
        {U'a', {16, 21, 1, 20, 19.109375f}},     {U'p', {17, 29, 3, 20, 21.09375f}},
        {U'\u00AD', {10, 4, 1, 12, 11.578125f}},
    };
    for (const auto& [code, expected] : metrics) {
        const RGUIGlyph* glyph = font.GetCharacterGlyph(code);
        ASSERT_NE(glyph, nullptr);
        const RGUIGlyph::Metrics& m = glyph->metrics;
        ASSERT_EQ((std::array{m.width, m.height, m.horizontalBearingX, m.horizontalBearingY, m.horizontalAdvance}),
                  expected)
            << static_cast<int>(code);
    }

    // Size 20: a scale of 20 / 36, the first baseline 33.7148 of that below the top, padding 1.25 texels, and 0.75
    // more at the sides of a bold glyph, which also advances 7 hundredths of the size further.
    const std::pair<const char*, std::vector<Quad>> cases[] = {
        {"Plain",
         {{{{0.9722f, -6.9249f}, {17.3611f, -6.9249f}, {17.3611f, -19.4249f}, {0.9722f, -19.4249f}}},
          {{{18.3333f, -3.0360f}, {22.5000f, -3.0360f}, {22.5000f, -19.4249f}, {18.3333f, -19.4249f}}}}},
        {"Bold",
         {{{{0.5556f, -6.9249f}, {17.7778f, -6.9249f}, {17.7778f, -19.4249f}, {0.5556f, -19.4249f}}},
          {{{19.3167f, -3.0360f}, {24.3167f, -3.0360f}, {24.3167f, -19.4249f}, {19.3167f, -19.4249f}}}}},
        // Shear 0.35 of the height over the baseline; the quad then moves back by half of its lean.
        {"Italic",
         {{{{1.7083f, -6.9249f}, {11.9861f, -6.9249f}, {7.4167f, -19.9804f}, {-2.8611f, -19.9804f}}},
          {{{12.6580f, -6.9249f}, {23.4913f, -6.9249f}, {17.3663f, -24.4249f}, {6.5330f, -24.4249f}}}}},
        // The tab reaches to its stop at 10 spaces, 51.997, and the line is right-aligned by that.
        {"Tab", {{{{48.9758f, -6.9249f}, {65.3647f, -6.9249f}, {65.3647f, -19.4249f}, {48.9758f, -19.4249f}}}}},
        {"Center",
         {{{{39.4271f, -6.9249f}, {55.8160f, -6.9249f}, {55.8160f, -19.4249f}, {39.4271f, -19.4249f}}},
          {{{56.7882f, -3.0360f}, {60.9549f, -3.0360f}, {60.9549f, -19.4249f}, {56.7882f, -19.4249f}}}}},
        {"Right",
         {{{{77.8820f, -6.9249f}, {94.2709f, -6.9249f}, {94.2709f, -19.4249f}, {77.8820f, -19.4249f}}},
          {{{95.2432f, -3.0360f}, {99.4098f, -3.0360f}, {99.4098f, -19.4249f}, {95.2432f, -19.4249f}}}}},
        // "iim" fits in 40, "iimm" does not: the line wraps at the soft hyphen, which is drawn. The next line is a
        // line height of 42.2051 lower.
        {"Wrap",
         {{{{0.4167f, -3.0360f}, {4.5833f, -3.0360f}, {4.5833f, -19.4249f}, {0.4167f, -19.4249f}}},
          {{{5.5903f, -3.0360f}, {9.7569f, -3.0360f}, {9.7569f, -19.4249f}, {5.5903f, -19.4249f}}},
          {{{10.2083f, -11.3693f}, {17.1528f, -11.3693f}, {17.1528f, -14.9804f}, {10.2083f, -14.9804f}}},
          {{{0.9722f, -30.3722f}, {17.3611f, -30.3722f}, {17.3611f, -42.8722f}, {0.9722f, -42.8722f}}},
          {{{18.8889f, -30.3722f}, {35.2778f, -30.3722f}, {35.2778f, -42.8722f}, {18.8889f, -42.8722f}}}}},
        // Only one line fits: it ends after the last character that fits, and the soft hyphen stays unseen.
        {"Cut",
         {{{{0.4167f, -3.0360f}, {4.5833f, -3.0360f}, {4.5833f, -19.4249f}, {0.4167f, -19.4249f}}},
          {{{5.5903f, -3.0360f}, {9.7569f, -3.0360f}, {9.7569f, -19.4249f}, {5.5903f, -19.4249f}}},
          {{{11.3194f, -6.9249f}, {27.7083f, -6.9249f}, {27.7083f, -19.4249f}, {11.3194f, -19.4249f}}}}},
        // Best fit from 30 between 10 and 40, halving in twentieths: room to grow to 40; 17.3, the largest at which
        // "mimi" is no wider than 40; and 10, as no size is short enough.
        {"Grown",
         {{{{1.9444f, -13.8498f}, {34.7222f, -13.8498f}, {34.7222f, -38.8498f}, {1.9444f, -38.8498f}}},
          {{{36.6667f, -6.0720f}, {45.0000f, -6.0720f}, {45.0000f, -38.8498f}, {36.6667f, -38.8498f}}},
          {{{48.1250f, -13.8498f}, {80.9028f, -13.8498f}, {80.9028f, -38.8498f}, {48.1250f, -38.8498f}}},
          {{{82.8472f, -6.0720f}, {91.1806f, -6.0720f}, {91.1806f, -38.8498f}, {82.8472f, -38.8498f}}}}},
        {"Shrunk",
         {{{{0.8410f, -5.9900f}, {15.0174f, -5.9900f}, {15.0174f, -16.8025f}, {0.8410f, -16.8025f}}},
          {{{15.8583f, -2.6261f}, {19.4625f, -2.6261f}, {19.4625f, -16.8025f}, {15.8583f, -16.8025f}}},
          {{{20.8141f, -5.9900f}, {34.9905f, -5.9900f}, {34.9905f, -16.8025f}, {20.8141f, -16.8025f}}},
          {{{35.8314f, -2.6261f}, {39.4356f, -2.6261f}, {39.4356f, -16.8025f}, {35.8314f, -16.8025f}}}}},
        {"Least",
         {{{{0.4861f, -3.4624f}, {8.6806f, -3.4624f}, {8.6806f, -9.7124f}, {0.4861f, -9.7124f}}},
          {{{9.1667f, -1.5180f}, {11.2500f, -1.5180f}, {11.2500f, -9.7124f}, {9.1667f, -9.7124f}}},
          {{{12.0312f, -3.4624f}, {20.2257f, -3.4624f}, {20.2257f, -9.7124f}, {12.0312f, -9.7124f}}},
          {{{20.7118f, -1.5180f}, {22.7951f, -1.5180f}, {22.7951f, -9.7124f}, {20.7118f, -9.7124f}}}}},
    };
    constexpr float kWorkedRounding = 0.001f;
    for (const auto& [name, expected] : cases) {
        const std::vector<Quad> quads = GetQuads(ui.Get<RGUIText>(name));
        ASSERT_EQ(quads.size(), expected.size()) << name;
        for (int quad = 0; quad < std::ssize(quads); ++quad) {
            for (int corner = 0; corner < 4; ++corner) {
                EXPECT_NEAR(quads[quad][corner].x, expected[quad][corner].x, kWorkedRounding)
                    << name << " quad " << quad << " corner " << corner;
                EXPECT_NEAR(quads[quad][corner].y, expected[quad][corner].y, kWorkedRounding)
                    << name << " quad " << quad << " corner " << corner;
            }
        }
    }

    // Texture coordinates reach the padding around the glyph's texels; the bold ones 0.75 texels further. The scale
    // carries the atlas channel in its thousands ('m', 'i' and 'a' are in channel 1, 'p' in 0), and a bold
    // glyph's is negative. Its fraction is the glyph's scale on the screen, the same for all of them.
    const auto uvOf = [&](std::string_view name, int vertex) {
        return ui.Get<RGUIText>(name)->graphicMesh->GetVertex(vertex).uv;
    };
    const float onScreen = uvOf("Italic", 4).z;
    EXPECT_GT(onScreen, 0);
    EXPECT_LT(onScreen, 1);
    constexpr float kAtlas = 225;
    const std::tuple<const char*, int, Vector4> uvs[] = {
        {"Plain", 0, {(184 - 1.25f) / kAtlas, (139 + 20 + 1.25f) / kAtlas, 1000 + onScreen, 0}},
        {"Plain", 2, {(184 + 27 + 1.25f) / kAtlas, (139 - 1.25f) / kAtlas, 1000 + onScreen, 0}},
        {"Bold", 3, {(184 - 2.0f) / kAtlas, (139 - 2.0f) / kAtlas, -(1000 + onScreen), 0}},
        {"Bold", 5, {(139 + 5 + 2.0f) / kAtlas, (139 + 27 + 2.0f) / kAtlas, -(1000 + onScreen), 0}},
        {"Italic", 0, {(49 - 1.25f) / kAtlas, (139 + 21 + 1.25f) / kAtlas, 1000 + onScreen, 0}},
        {"Italic", 6, {(4 + 17 + 1.25f) / kAtlas, (184 - 1.25f) / kAtlas, onScreen, 0}},
    };
    for (const auto& [name, vertex, expected] : uvs) {
        const Vector4 uv = uvOf(name, vertex);
        for (int axis = 0; axis < 4; ++axis) EXPECT_NEAR(uv[axis], expected[axis], 1e-4f) << name << " " << vertex;
    }
}

TEST(SdfLayout, GivesTheShaderEachGlyphsScaleChannelAndBoldness) {
    const std::tuple<float, int, bool, float> cases[] = {
        {1.5f, 2, false, 2001.5f},
        {1.5f, 2, true, -2001.5f},
        {-0.5f, 0, false, 0.5f},
        // Neither a picture's zero, nor a scale that would read as the next channel.
        {0, 0, true, -0.001f},
        {1500, 1, false, 1999},
    };
    for (const auto& [scale, channel, isBold, expected] : cases)
        EXPECT_FLOAT_EQ(RGUISdfText::GetVertexScale(scale, channel, isBold), expected) << scale << " " << channel;
}

TEST(SdfLayout, BestFitTriesSizesInTwentiethsCutTowardsZero) {
    const std::pair<float, float> cases[] = {
        {12.34f, 12.35f}, {12.32f, 12.3f}, {7, 7}, {-2.5f, -2.45f}, {-2.53f, -2.5f}};
    for (const auto& [size, expected] : cases) EXPECT_FLOAT_EQ(RGUISdfText::SnapFontSize(size), expected) << size;
}

TEST(SdfLayout, WritesNothingWithoutAMainFont) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "ok"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 40]}, "Text": {"text": "ok", "fontSize": 20}})");
    ASSERT_NE(RGUISdfFont::currentSdfFont, nullptr);
    RGUIText* text = ui.Get<RGUIText>();
    RGUISdfText layout;
    layout.SetText("ok", text->GetGenerationSettings(), TextFontType::Common);
    std::vector<RGUIVertex> verts(4);
    RGUISdfFont* const mainFont = std::exchange(RGUISdfFont::currentSdfFont, nullptr);
    layout.UpdateMesh(text->GetGenerationSettings(), *text->node, verts);
    RGUISdfFont::currentSdfFont = mainFont;
    EXPECT_TRUE(verts.empty());
    layout.Release();
}

TEST(SdfLayout, ReadsTagsInTheTextAsDrawnWithoutCarriageReturnsAndEndingAtItsFirstZero) {
    Ui ui;
    // Only a text whose every code unit has a glyph is drawn with these fonts.
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u0000\r"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "Zero", "RectTransform": {"sizeDelta": [200, 40]}, "Text": {"text": "<size=3\u0000>x", "fontSize": 20}},
        {"name": "Return", "RectTransform": {"sizeDelta": [200, 40], "anchoredPosition": [0, -50]},
         "Text": {"text": "<b\r>x", "fontSize": 20}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Return")->GetUseSdfText(); }));
    // Nothing past the zero is drawn, so the tag is never closed; the bold tag stands whole once the return is gone.
    EXPECT_EQ(CountQuads(ui.Get<RGUIText>("Zero")), 7);
    EXPECT_EQ(CountQuads(ui.Get<RGUIText>("Return")), 1);
}

// Preferred sizes with the stand-in font's metrics (see above): "m" advances 32.25 at its point size of 36, "i"
// 9.3125, and a line stands from the ascent 33.7148 down to the descent -8.49023.
TEST(SdfLayout, MeasuresPreferredSizesRoundedUpWithBestFitAndAnUnsizedRectWrappingFarOut) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    const std::string wide(100, 'm');
    ui.Show(Format(R"({{"children": [
        {{"name": "Line", "RectTransform": {{"sizeDelta": [100, 40]}}, "Text": {{"text": "mi", "fontSize": 20}}}},
        {{"name": "Unsized", "RectTransform": {{"sizeDelta": [0, 0]}}, "Text": {{"text": "{0}", "fontSize": 20}}}},
        {{"name": "Fixed", "RectTransform": {{"sizeDelta": [40, 100]}},
         "Text": {{"text": "mimi", "fontSize": 40, "verticalOverflow": "Overflow"}}}},
        {{"name": "Fitted", "RectTransform": {{"sizeDelta": [40, 100]}},
         "Text": {{"text": "mimi", "fontSize": 30, "bestFit": true, "minSize": 10, "maxSize": 40}}}},
        {{"name": "Alone", "RectTransform": {{"sizeDelta": [20, 100]}},
         "Text": {{"text": "m", "fontSize": 40, "bestFit": true, "minSize": 10, "maxSize": 40}}}},
        {{"name": "Tags", "Text": {{"text": "<b></b>", "fontSize": 20}}}}]}})",
                   wide));
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Line")->GetUseSdfText(); }));
    const auto lineHeight = [](float size) { return (33.7148f + 8.49023f) * size / 36; };
    const auto roundedUp = [](float size) { return std::trunc(size * 100 + 1) / 100; };

    // Both raised to the next hundredth.
    RGUIText* line = ui.Get<RGUIText>("Line");
    EXPECT_NEAR(line->GetLayoutElementSize(0).preferredSize, roundedUp((32.25f + 9.3125f) * 20 / 36), 1e-4f);
    EXPECT_NEAR(line->GetLayoutElementSize(1).preferredSize, roundedUp(lineHeight(20)), 1e-4f);

    // A rect without a width wraps only past 32767, so a line of 1,792 stays one line.
    RGUIText* unsized = ui.Get<RGUIText>("Unsized");
    EXPECT_NEAR(unsized->GetLayoutElementSize(0).preferredSize, roundedUp(100 * 32.25f * 20 / 36), 1e-2f);
    EXPECT_NEAR(unsized->GetLayoutElementSize(1).preferredSize, roundedUp(lineHeight(20)), 1e-4f);

    // Best fit measures too: from the largest size it shrinks until each line's first word fits, where a fixed size
    // of 40 breaks "mimi" into a line for each of its letters.
    EXPECT_NEAR(ui.Get<RGUIText>("Fixed")->GetLayoutElementSize(1).preferredSize, 4 * lineHeight(40), 1);
    const float fitted = ui.Get<RGUIText>("Fitted")->GetLayoutElementSize(1).preferredSize;
    EXPECT_LE(fitted, roundedUp(lineHeight(40 * 36 / (2 * (32.25f + 9.3125f)))));
    EXPECT_GT(fitted, lineHeight(10));
    EXPECT_NEAR(ui.Get<RGUIText>("Fitted")->GetLayoutElementSize(0).preferredSize,
                roundedUp(2 * (32.25f + 9.3125f) * 40 / 36), 1e-4f)
        << "measured at the largest size, without wrapping";
    // So does a character alone on its line that is wider than the rect, as the layout shrinks it until it fits.
    const float alone = ui.Get<RGUIText>("Alone")->GetLayoutElementSize(1).preferredSize;
    EXPECT_LE(alone, roundedUp(lineHeight(20 * 36 / 32.25f)));
    EXPECT_GT(alone, lineHeight(10));

    // Even a text of nothing but tags is raised to the next hundredth; only one without a character measures 0.
    RGUIText* tags = ui.Get<RGUIText>("Tags");
    ASSERT_TRUE(tags->GetUseSdfText());
    EXPECT_EQ(tags->GetLayoutElementSize(0).preferredSize, 0.01f);
    EXPECT_EQ(tags->GetLayoutElementSize(1).preferredSize, 0.01f);
}

// The preferred sizes are kept between layouts; a new text, a new size or a new rect measures again.
TEST(SdfLayout, MeasuresItsPreferredSizesAgainAfterItsTextItsSizeOrItsRectChanges) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [{"name": "Line", "RectTransform": {"sizeDelta": [100, 200]},
                              "Text": {"text": "mi", "fontSize": 20, "verticalOverflow": "Overflow"}}]})");
    RGUIFonts::OnEnterGameScene();
    RGUIText* line = ui.Get<RGUIText>("Line");
    ASSERT_TRUE(ui.Await([&] { return line->GetUseSdfText(); }));
    const auto roundedUp = [](float size) { return std::trunc(size * 100 + 1) / 100; };
    const auto mi = [&](float size) { return roundedUp((32.25f + 9.3125f) * size / 36); };
    const auto lineHeight = [&](float size) { return roundedUp((33.7148f + 8.49023f) * size / 36); };
    const auto preferred = [&](int axis) { return line->GetLayoutElementSize(axis).preferredSize; };

    EXPECT_NEAR(preferred(0), mi(20), 1e-4f);
    line->SetText("mimi");
    EXPECT_NEAR(preferred(0), roundedUp(2 * (32.25f + 9.3125f) * 20 / 36), 1e-4f);
    line->SetFontSize(40);
    EXPECT_NEAR(preferred(0), roundedUp(2 * (32.25f + 9.3125f) * 40 / 36), 1e-4f);
    EXPECT_NEAR(preferred(1), lineHeight(40), 1e-2f);

    // Narrower than a letter pair, the rect wraps the word after each letter.
    line->node->rectTransform->SetSizeDelta({40, 200});
    StepFrames();
    EXPECT_NEAR(preferred(1), 4 * lineHeight(40), 1);
}

TEST(SdfLayout, CutsATruncatedParagraphAfterTheLastCharacterThatFits) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "Paragraph", "RectTransform": {"sizeDelta": [200, 72]},
         "Text": {"text": "Wind fills the sails as the little boat leaves the harbour for the open sea",
                  "fontSize": 20, "color": "#ffffff"}},
        {"name": "Hyphens", "RectTransform": {"sizeDelta": [200, 24], "anchoredPosition": [0, -70]},
         "Text": {"text": "unbe\u00ADliev\u00ADably long\u00ADwinded", "fontSize": 20}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Paragraph")->GetUseSdfText(); }));
    ui.Screenshot("sdf_truncated");

    for (const char* name : {"Paragraph", "Hyphens"}) {
        RGUIText* text = ui.Get<RGUIText>(name);
        const std::u16string units = ToUtf16(text->GetRenderText());
        const std::vector<QuadSource> sources = text->GetQuadSources();
        ASSERT_FALSE(sources.empty()) << name;
        // It stops inside a word, with no hyphen drawn for it.
        const int last = sources.back().character;
        EXPECT_TRUE(std::iswalpha(units[last]) && std::iswalpha(units[last + 1])) << name << ": " << last;
        const Rect rect = text->node->rectTransform->GetRect();
        EXPECT_GE(GetInkRect(text).y, rect.y - 1) << name;
        EXPECT_LE(GetInkRect(text).GetXMax(), rect.GetXMax()) << name;
    }
    EXPECT_EQ(ui.Get<RGUIText>("Paragraph")->GetQuadSources().back().line, 2);
    EXPECT_EQ(ui.Get<RGUIText>("Hyphens")->GetQuadSources().back().line, 0);
}

TEST(SdfLayout, ATallerLineIsPushedDownOnlyOnceItsLineFeedHasMovedItDown) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    // Each pair: a small line over a large one, and the large glyph on the small one's line for its place.
    ui.Show(R"({"children": [
        {"name": "Flat", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [-105, 40]},
         "Text": {"text": "a\n<size=40>a</size>", "fontSize": 20, "lineSpacing": 0, "verticalOverflow": "Overflow"}},
        {"name": "Spaced", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [0, 40]},
         "Text": {"text": "a\n<size=40>a</size>", "fontSize": 20, "verticalOverflow": "Overflow"}},
        {"name": "OneLine", "RectTransform": {"sizeDelta": [100, 60], "anchoredPosition": [105, 40]},
         "Text": {"text": "a<size=40>a</size>", "fontSize": 20}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Flat")->GetUseSdfText(); }));
    const auto rise = [&](std::string_view name) {
        RGUIText* text = ui.Get<RGUIText>(name);
        return CenterOfQuad(text, 1).y - text->node->rectTransform->GetRect().GetYMax();
    };
    // Without line spacing the second line starts where the first did, and its larger glyph does not push it down:
    // it sits on the first line's baseline, above where a line led by the larger glyph puts it.
    const float ascenderGap = rise("Flat") - rise("OneLine");
    EXPECT_GT(ascenderGap, 2);
    // A line feed that moves the line down adds the larger ascender on top of the step.
    RGUIText* spaced = ui.Get<RGUIText>("Spaced");
    EXPECT_GT(CenterOfQuad(spaced, 0).y - CenterOfQuad(spaced, 1).y, ascenderGap + 15);
}

TEST(SdfLayout, ATextEndingInLineFeedsIsAlignedWithTheLineTheyOpenAndFittedByWhatItDraws) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    const auto label = [](std::string_view name, int x, int y, std::string_view text, std::string_view more) {
        return Format(R"({{"name": "{0}", "RectTransform": {{"sizeDelta": [100, 80], "anchoredPosition": [{1}, {2}]}},
            "Text": {{"text": "{3}", "fontSize": 20{4}}}}})",
                      name, x, y, text, more);
    };
    constexpr std::string_view kOverflow = R"(, "verticalOverflow": "Overflow")";
    constexpr std::string_view kFit =
        R"(, "verticalOverflow": "Overflow", "bestFit": true, "minSize": 10, "maxSize": 40)";
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}]}})",
                   label("Lines", -160, 50, "a\\na", kOverflow),
                   label("Low", -55, 50, "a", Format(R"({0}, "alignment": "LowerLeft")", kOverflow)),
                   label("LowFed", 50, 50, "a\\n", Format(R"({0}, "alignment": "LowerLeft")", kOverflow)),
                   label("Middle", 155, 50, "a", Format(R"({0}, "alignment": "MiddleLeft")", kOverflow)),
                   label("MiddleFed", -160, -50, "a\\n", Format(R"({0}, "alignment": "MiddleLeft")", kOverflow)),
                   label("Cut", -55, -50, "a", R"(, "alignment": "LowerLeft")"),
                   label("CutFed", 50, -50, "a\\n", R"(, "alignment": "LowerLeft")"), label("Fit", 155, -50, "a", kFit),
                   label("FitFed", 0, 0, "a\\n\\n", kFit)));
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Lines")->GetUseSdfText(); }));
    // Of the first quad, from the top of its rect.
    const auto depth = [&](std::string_view name) {
        RGUIText* text = ui.Get<RGUIText>(name);
        return text->node->rectTransform->GetRect().GetYMax() - CenterOfQuad(text, 0).y;
    };
    RGUIText* lines = ui.Get<RGUIText>("Lines");
    const float step = CenterOfQuad(lines, 0).y - CenterOfQuad(lines, 1).y;
    ASSERT_GT(step, 15);
    // Where it may overflow, the line that a last line feed opens counts in the height the text is aligned by.
    EXPECT_NEAR(depth("Low") - depth("LowFed"), step, 0.01f);
    EXPECT_NEAR(depth("Middle") - depth("MiddleFed"), step / 2, 0.01f);
    // Where it is cut, that line feed is where the text ends.
    EXPECT_NEAR(depth("Cut"), depth("CutFed"), 0.01f);
    // Best fit makes room for what is drawn, not for lines that hold nothing.
    const auto quadHeight = [&](std::string_view name) {
        const Quad quad = GetQuads(ui.Get<RGUIText>(name)).at(0);
        return quad[0].y - quad[3].y;
    };
    EXPECT_EQ(quadHeight("FitFed"), quadHeight("Fit"));
}

// At the font's point size of 36 a glyph's scale is 1: "m" advances 32.25, "i" 9.3125 and a soft hyphen 11.578125,
// and bold advances 7 hundredths of the size, 2.52, further.
TEST(SdfLayout, WrapsAtSoftHyphensAndMeasuresLineEndsAsTheLayoutStepsThroughThem) {
    Ui ui({480, 360});
    ui.Write("game.json", R"({"sdfFont": {"characters": "\u00AD"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "HangsOn", "RectTransform": {"sizeDelta": [110, 100], "anchoredPosition": [-170, 120]},
         "Text": {"text": "m mm\u00AD m", "fontSize": 36, "verticalOverflow": "Overflow"}},
        {"name": "HangsLast", "RectTransform": {"sizeDelta": [110, 100], "anchoredPosition": [-40, 120]},
         "Text": {"text": "m mm\u00AD", "fontSize": 36, "verticalOverflow": "Overflow"}},
        {"name": "FirstWord", "RectTransform": {"sizeDelta": [75, 100], "anchoredPosition": [80, 120]},
         "Text": {"text": "mm\u00ADii", "fontSize": 36, "verticalOverflow": "Overflow"}},
        {"name": "FedOn", "RectTransform": {"sizeDelta": [75, 100], "anchoredPosition": [170, 120]},
         "Text": {"text": "mm\u00ADi\nii\u00ADmm", "fontSize": 36, "verticalOverflow": "Overflow"}},
        {"name": "BoldFed", "RectTransform": {"sizeDelta": [100, 100], "anchoredPosition": [-170, 0]},
         "Text": {"text": "<b>m</b>\nm", "fontSize": 36, "alignment": "UpperRight", "verticalOverflow": "Overflow"}},
        {"name": "BoldAlone", "RectTransform": {"sizeDelta": [100, 100], "anchoredPosition": [-60, 0]},
         "Text": {"text": "<b>m</b>", "fontSize": 36, "alignment": "UpperRight"}},
        {"name": "TabSpace", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [60, 0]},
         "Text": {"text": "m\t ", "fontSize": 36, "alignment": "UpperRight"}},
        {"name": "Tab", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [60, -60]},
         "Text": {"text": "m\t", "fontSize": 36, "alignment": "UpperRight"}},
        {"name": "Em", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [165, -60]},
         "Text": {"text": "m", "fontSize": 36, "alignment": "UpperRight"}},
        {"name": "HyphenEnd", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [-165, -60]},
         "Text": {"text": "m\u00AD", "fontSize": 36, "alignment": "UpperRight"}},
        {"name": "LargeHyphen", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [-170, -120]},
         "Text": {"text": "m<size=72>\u00AD</size>m", "fontSize": 36}},
        {"name": "NoHyphen", "RectTransform": {"sizeDelta": [150, 50], "anchoredPosition": [0, -120]},
         "Text": {"text": "mm", "fontSize": 36}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("HangsOn")->GetUseSdfText(); }));
    ASSERT_EQ(RGUISdfFont::currentSdfFont->faceInfo.scale, 1);
    const auto linesOf = [&](std::string_view name) {
        std::vector<std::pair<int, int>> lines;
        for (const QuadSource& source : ui.Get<RGUIText>(name)->GetQuadSources())
            lines.emplace_back(source.character, source.line);
        return lines;
    };
    using Lines = std::vector<std::pair<int, int>>;
    // A soft hyphen whose hyphen does not fit takes its word to the next line when the line has a break before it.
    EXPECT_EQ(linesOf("HangsOn"), (Lines{{0, 0}, {2, 1}, {3, 1}, {6, 1}}));
    EXPECT_EQ(linesOf("HangsLast"), (Lines{{0, 0}, {2, 1}, {3, 1}}));
    // In a line's first word it is passed over, unseen, and the line then breaks after it.
    EXPECT_EQ(linesOf("FirstWord"), (Lines{{0, 0}, {1, 0}, {3, 1}, {4, 1}}));
    // They stay unseen past a line feed, until a line wraps.
    EXPECT_EQ(linesOf("FedOn"), (Lines{{0, 0}, {1, 0}, {3, 0}, {5, 1}, {6, 1}, {8, 2}, {9, 2}}));

    const auto leftOf = [&](std::string_view name) { return GetQuads(ui.Get<RGUIText>(name)).front()[0].x; };
    // A line is as wide as its last visible character's advance, bold spacing included, less the spacing of the
    // character that ends it: here a plain line feed.
    EXPECT_NEAR(leftOf("BoldAlone") - leftOf("BoldFed"), 0.07f * 36, 1e-3f);
    // A line whose last visible character is a tab reaches to where the line ends, past the spaces after it.
    const float space = RGUISdfFont::currentSdfFont->GetCharacterGlyph(U' ')->metrics.horizontalAdvance;
    ASSERT_GT(space, 1);
    EXPECT_NEAR(leftOf("Tab") - leftOf("TabSpace"), space, 1e-3f);
    // Each line is measured as wide as it is placed, so that a label given its preferred width holds it: with the
    // spacing of a bold character before a line feed, to the stop of a tab at its end, and without a soft hyphen that
    // is not drawn.
    const auto preferred = [&](std::string_view name) { return ui.Get<RGUIText>(name)->GetPreferredWidth(); };
    EXPECT_NEAR(preferred("BoldFed") - preferred("BoldAlone"), leftOf("BoldAlone") - leftOf("BoldFed"), 0.02f);
    EXPECT_GT(leftOf("Em") - leftOf("Tab"), 1);
    EXPECT_NEAR(preferred("Tab") - preferred("Em"), leftOf("Em") - leftOf("Tab"), 0.02f);
    EXPECT_NEAR(leftOf("HyphenEnd"), leftOf("Em"), 1e-3f);
    EXPECT_NEAR(preferred("HyphenEnd"), preferred("Em"), 1e-4f);
    // An unseen soft hyphen neither raises nor lowers its line.
    EXPECT_NEAR(GetQuads(ui.Get<RGUIText>("LargeHyphen")).front()[0].y,
                GetQuads(ui.Get<RGUIText>("NoHyphen")).front()[0].y, 1e-3f);
}

/// Zeroes the sizes of the second font of the distance-field section: its atlas size and its point size.
void DropSizesOfSecondFont(Bytes& section) {
    constexpr int kNameAndHeader = 4 + 1;
    constexpr int kAtlasFields = 3 * 4 + 2 * 4;
    constexpr int kFaceInfo = 4 + 15 * 4;
    constexpr int kGlyph = 48;
    MemStream stream(section);
    ASSERT_EQ(stream.ReadInt(), 2);
    stream.MoveOffset(kNameAndHeader + kAtlasFields + kFaceInfo);
    const int second = stream.GetPosition() + 2 + stream.ReadShort() * kGlyph;
    for (const int field : {0, 4, 20}) std::fill_n(section.begin() + second + kNameAndHeader + field, 4, 0);
}

TEST(SdfFonts, AFontWithoutSizesFailsOnlyTheTextsThatNeedIt) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你", "rareCharacters": "好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Generate([](pack::Package& package) {
        package.filter = [](std::string_view piece, Bytes& bytes) {
            if (piece == Format("section/{0}", ToUnderlying(pack::Section::SdfFont))) DropSizesOfSecondFont(bytes);
        };
    });
    ui.Show(R"({"children": [
        {"name": "Common", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [0, 40]},
         "Text": {"text": "你 ok", "fontSize": 20}},
        {"name": "Rare", "RectTransform": {"sizeDelta": [100, 40], "anchoredPosition": [0, -40]},
         "Text": {"text": "你好", "fontSize": 20}}]})");

    // Until the main atlas is there, nothing is drawn with it.
    ASSERT_FALSE(RGUISdfFont::IsSdfFontValid());
    TextFontType type = TextFontType::All;
    EXPECT_EQ(RGUISdfFont::CanUseSdfText(FontNames::kDefaultFont, "你 ok", type), -1);
    EXPECT_EQ(type, TextFontType::Common);
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Common")->GetUseSdfText(); }));
    EXPECT_EQ(RGUISdfFont::CanUseSdfText(FontNames::kDefaultFont, "你 ok", type), 0);
    EXPECT_EQ(type, TextFontType::Common);
    StepSeconds(8);
    ui.Screenshot("sdf_font_without_size");

    // The rare font was read as it is, and said why its text went to the host fonts.
    ASSERT_NE(RGUISdfFont::currentSdfRareFont, nullptr);
    EXPECT_EQ(RGUISdfFont::currentSdfRareFont->faceInfo.pointSize, 0);
    EXPECT_EQ(RGUISdfFont::CanUseSdfText(FontNames::kDefaultFont, "你好", type), -1);
    EXPECT_EQ(ui.log.Count("sdf_fzbwksk_rare has no atlas size or point size"), 1);
    RGUIText* rare = ui.Get<RGUIText>("Rare");
    EXPECT_FALSE(rare->GetUseSdfText());
    EXPECT_EQ(CountQuads(rare), 2);
    EXPECT_TRUE(ui.Get<RGUIText>("Common")->GetUseSdfText());
    EXPECT_EQ(CountQuads(ui.Get<RGUIText>("Common")), 3);
}

TEST(SdfFonts, SayWhichTextsTheirAtlasesCanDrawAndWhereARareCharacterWaits) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你", "rareCharacters": "好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"Text": {"text": "你", "fontSize": 20}})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([] { return RGUISdfFont::IsSdfFontValid(); }));
    ASSERT_NE(RGUISdfFont::currentSdfRareFont, nullptr);
    ASSERT_FALSE(RGUISdfFont::currentSdfRareFont->IsValid());

    struct Case {
        std::string_view fontName;
        std::string_view text;
        int result;
        TextFontType type;
    };
    const auto check = [](std::span<const Case> cases) {
        for (const Case& c : cases) {
            TextFontType type = TextFontType::All;
            EXPECT_EQ(RGUISdfFont::CanUseSdfText(c.fontName, c.text, type), c.result) << c.text;
            EXPECT_EQ(type, c.type) << c.text;
        }
    };
    // 龘 is in neither font; "title_ttf.ttf" has no distance-field fonts.
    const Case beforeRareAtlas[] = {
        {FontNames::kDefaultFont, "", 0, TextFontType::None},
        {FontNames::kDefaultFont, "你 ok", 0, TextFontType::Common},
        {FontNames::kDefaultFont, "你你好你", 3, TextFontType::All},
        {FontNames::kDefaultFont, "好你", 1, TextFontType::Rare},
        {FontNames::kDefaultFont, "你龘好", -1, TextFontType::Common},
        {"title_ttf.ttf", "你", -1, TextFontType::None},
    };
    check(beforeRareAtlas);

    RGUIFonts::TryLoadSdfRareFont(nullptr, FontNames::kDefaultFont, WebGLLanguages::GetUseLangType(), true);
    ASSERT_TRUE(ui.Await([] { return RGUISdfFont::currentSdfRareFont->IsValid(); }));
    const Case afterRareAtlas[] = {
        {FontNames::kDefaultFont, "你你好你", 0, TextFontType::All},
        {FontNames::kDefaultFont, "好", 0, TextFontType::Rare},
        {FontNames::kDefaultFont, "好龘", -1, TextFontType::Rare},
    };
    check(afterRareAtlas);
}

// The scene's own downloads go first: the main atlas is asked for once six seconds have passed in the game scene, and
// not at all when distance-field text was off as the scene was entered.
TEST(SdfFonts, TheMainAtlasIsAskedForSixSecondsIntoTheGameSceneWhileTheyAreOn) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"Text": {"text": "你", "fontSize": 20}})");
    const auto requests = [&] { return ui.GetServer().CountRequests("uis/sdffont/sdf_fzbwksk"); };
    {
        const KeptValues keep(RGUICore::isUseSdfText);
        RGUICore::isUseSdfText = false;
        RGUIFonts::OnEnterGameScene();
    }
    StepSeconds(8);
    EXPECT_EQ(requests(), 0);

    RGUIFonts::OnEnterGameScene();
    StepSeconds(5.9);
    EXPECT_EQ(requests(), 0);
    ASSERT_TRUE(ui.Await([&] { return RGUISdfFont::IsSdfFontValid(); }));
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(ui.Get<RGUIText>()->GetUseSdfText());
}

// A custom material is drawn by the host's glyphs, whatever the text; the default and the emoji material are not
// custom.
TEST(SdfFonts, ATextOnACustomMaterialNeverTakesTheDistanceFieldPath) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"Text": {"text": "你", "fontSize": 20}})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([] { return RGUISdfFont::IsSdfFontValid(); }));
    RGUIText* text = ui.Get<RGUIText>();
    ASSERT_TRUE(text->GetUseSdfText());

    const Ref<RMaterial> custom = MakeRef<RMaterial>(RShaders::Find("ZQ/RGUIDefault").Get());
    text->SetMaterial(custom.Get());
    EXPECT_FALSE(text->GetUseSdfText());
    text->SetText("你你");
    EXPECT_FALSE(text->GetUseSdfText()) << "a new text chooses again, and again not distance fields";
    text->SetMaterial(RGUICore::defaultRGUIMaterial.Get());
    EXPECT_TRUE(text->GetUseSdfText());
    if (RMaterial* emoji = RGUIEmojiTexts::TryGetEmojiMat()) {
        text->SetMaterial(emoji);
        EXPECT_TRUE(text->GetUseSdfText());
    }
}

// Newer players are spared the rare characters' download: only a text of a role above level 10 asks for that atlas.
TEST(SdfFonts, ATextAsksForTheRareAtlasOnlyAboveLevelTen) {
    const KeptValues keep(gameEngineState.roleLevel);
    gameEngineState.roleLevel = 10;
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你", "rareCharacters": "好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"Text": {"text": "你", "fontSize": 20}})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([] { return RGUISdfFont::IsSdfFontValid(); }));
    RGUIText* text = ui.Get<RGUIText>();
    ASSERT_TRUE(text->GetUseSdfText());

    text->SetText("你好");
    StepFrames(3);
    EXPECT_FALSE(RGUIFonts::IsLoading());
    EXPECT_FALSE(text->GetUseSdfText());
    EXPECT_FALSE(RGUISdfFont::currentSdfRareFont->IsValid());

    gameEngineState.roleLevel = 11;
    text->SetText("好你");
    ASSERT_TRUE(ui.Await([&] { return text->GetUseSdfText(); }));
    EXPECT_TRUE(RGUISdfFont::currentSdfRareFont->IsValid());
}

// A text of both fonts draws its rare glyphs through a second mesh on the rare atlas; the main mesh keeps their quads,
// unseen, and a text of the main font alone gives the second mesh up.
TEST(SdfFonts, AMixedTextDrawsItsRareGlyphsOnlyThroughASecondMesh) {
    const KeptValues keep(gameEngineState.roleLevel);
    gameEngineState.roleLevel = 11;
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你", "rareCharacters": "好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"Text": {"text": "好你", "fontSize": 20}})");
    RGUIFonts::OnEnterGameScene();
    RGUIText* text = ui.Get<RGUIText>();
    ASSERT_TRUE(ui.Await([&] { return text->GetUseSdfText(); }));
    StepFrames(1);

    const RGUICanvasSubRenderer* second = text->GetCanvasRenderer()->GetSubRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetVertexCount(), 4) << "the rare glyph";
    ASSERT_EQ(text->graphicMesh->GetVertices().size(), 8u);
    for (int vertex = 0; vertex < 8; ++vertex) {
        const RGUIVertex corner = text->graphicMesh->GetVertex(vertex);
        EXPECT_EQ(corner.uv.w, 0) << vertex;
        EXPECT_EQ(corner.color.a == 0, vertex < 4) << vertex;
    }

    text->SetText("你");
    StepFrames(1);
    EXPECT_EQ(text->GetCanvasRenderer()->GetSubRenderer(), nullptr);
}

TEST(SdfFonts, TakeTheEmojiSizeAndFrameSpeedOfTheEmojiMaterialEvenWhereItHasNone) {
    using Ids = RGUISdfShaderUtilities;
    Ui ui;
    ui.Show("{}");
    Ids::GetShaderPropertyIDs();
    const Ref<RMaterial> font = MakeRef<RMaterial>(RShaders::Find("ZQ/UIEmoji").Get());
    font->SetInt(Ids::ID_EmojiSize, 3);
    font->SetFloat(Ids::ID_FrameSpeed, 7);

    const Ref<RMaterial> emoji = MakeRef<RMaterial>(RShaders::Find("ZQ/UIEmoji").Get());
    emoji->SetInt(Ids::ID_EmojiSize, 4);
    emoji->SetFloat(Ids::ID_FrameSpeed, 2.5f);
    RGUIEmojiTexts::CopyEmojiProperties(*emoji, *font);
    EXPECT_EQ(font->GetInt(Ids::ID_EmojiSize), 4);
    EXPECT_EQ(font->GetFloat(Ids::ID_FrameSpeed), 2.5f);

    // A material of another shader has neither; both read as zero, and the font takes that.
    const Ref<RMaterial> plain = MakeRef<RMaterial>(RShaders::Find("ZQ/RGUIDefault").Get());
    ASSERT_FALSE(plain->HasInt(Ids::ID_EmojiSize) || plain->HasFloat(Ids::ID_FrameSpeed));
    RGUIEmojiTexts::CopyEmojiProperties(*plain, *font);
    EXPECT_EQ(font->GetInt(Ids::ID_EmojiSize), 0);
    EXPECT_EQ(font->GetFloat(Ids::ID_FrameSpeed), 0);
    for (const Ref<RMaterial>& material : {font, emoji, plain}) material->Destroy();
}

}  // namespace
}  // namespace skiff::test
