/*
 * Lays texts out with a bitmap font of fixed metrics and with an outline font, and checks the
 * lines, quads, carets, colours and glyph pictures that result. The bitmap font gives whole
 * numbers that can be worked out by hand; the outline font brings in the atlas with its growth and
 * rebuilds. In the outline fixture a rebuild lays all labels out again, since texture coordinates
 * hold only for the atlas they were made in. Other tests compare a layout with its glyph source,
 * with a slower route to the same result, or with recorded digests. Tests change the shared
 * settings step by step, so their statements depend on order.
 */
#include "host/font/text_generator.h"

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "host/base/files.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "host/base/unicode.h"
#include "host/font/bitmap_font.h"
#include "host/font/text_layout.h"
#include "support/allocations.h"
#include "support/graphics.h"

namespace skiff::host {
namespace {

using testing::ElementsAre;

/// Fixed metrics: every listed character is 10 wide, on lines of 12.
BitmapFont MakeGridFont() {
    // The ascent is 9 and each picture spans 0 to 7 above the baseline, so a quad's top lies 2
    // below the top of its line and its bottom 9 below.
    BitmapFont font = {10, 12, 9, {}};
    for (const char32_t code : std::u32string_view(U" abcdefghijklmnopqrstuvwxyz<>/=#0123456789汉字，")) {
        font.characters.push_back({code, 10, {1, 0, 8, 7}, {0.25f, 0.5f, 0.25f, 0.25f}});
    }
    return font;
}

// The pivot (0, 1) puts the rectangle's top left corner at the origin, so lines run down from y =
// 0 into negative values. Making the font throws if the file is damaged.
TextSettings SettingsFor(ByteSpan file, Vector2 extents) {
    TextSettings settings;
    settings.font = MakeRef<Font>("font", file);
    settings.color = Color::White();
    settings.lineSpacing = 1;
    settings.richText = true;
    settings.extents = extents;
    settings.pivot = {0, 1};
    return settings;
}

// Gives distinct consecutive characters, so a text of n of them needs n different pictures. The
// sum must stay within one UTF-16 unit; the largest use here, 20000 from the start, ends at
// 0x9C1F.
std::u16string Ideographs(int first, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += static_cast<char16_t>(0x4E00 + first + i);
    return text;
}

// The rectangle is 50 wide and a character 10, so exactly five fit on a line. The height of 1000
// keeps truncation out until a test lowers it.
struct GridTextTest : testing::Test {
    /// The lines, with "|" between them.
    std::string Lines(std::string_view text) {
        generator.Populate(text, settings);
        // Characters cut off by truncation are left out of the result, so a test sees both where
        // lines break and where the text stops.
        std::u16string shown = ToUtf16(text).substr(0, generator.GetVisibleCharacterCount());
        // Bars go in from the last line back to the second, because each insertion shifts
        // everything after it and would spoil later starts. The generator must hold at least one
        // line, even for an empty text, since size() - 1 is unsigned.
        for (std::size_t i = generator.GetLines().size() - 1; i > 0; --i)
            shown.insert(generator.GetLines()[i].start, u"|");
        return ToUtf8(shown);
    }
    /// The characters that have a quad.
    std::string Drawn(std::string_view text) {
        generator.Populate(text, settings);
        std::u16string drawn;
        for (std::size_t i = 0; const char16_t unit : ToUtf16(text)) {
            // There is one character entry per UTF-16 unit, tags included, so i follows the units
            // and not the code points. Both halves of an emoji's surrogate pair have an entry and
            // a quad of their own.
            const int quad = generator.GetCharacters()[i++].quad;
            if (quad < 0) continue;
            // Quads are numbered in text order without gaps, so the next one equals the count
            // drawn so far. The other tests rely on this when they find quad n at vertex 4n.
            EXPECT_EQ(quad, std::ssize(drawn));
            drawn += unit;
        }
        EXPECT_EQ(generator.GetVertices().size(), drawn.size() * 4);
        return ToUtf8(drawn);
    }

    TextSettings settings = SettingsFor(MakeGridFont().Write(), {50, 1000});
    TextGenerator generator;
};

TEST_F(GridTextTest, LinesWrapWhereAReaderExpects) {
    // Each string is both input and answer. Trailing spaces hang past the edge: "abcde   " stays
    // on one line though eight characters measure 80. A word too long for a line moves down first
    // and is then cut, as in "a |bcdef|gh". Ideographs may part anywhere, but a comma may not
    // start a line, so the fifth ideograph moves down with it although it would fit. A no-break
    // space holds its word together.
    for (const std::string_view lines :
         {"", "abcde", "ab |cde |fg", "abcde   |f", "a |bcdef|gh", "a\n|\n|b\n|", "abcd汉|字", "汉字汉字|汉，字",
          "汉字|abcd", "a |b\u00A0cde", "ab |<b>cde</b>"}) {
        std::string text(lines);
        std::erase(text, '|');
        // A break beside an opening tag may be reported on either side of it. Moving the bar in
        // front of "<b>" lets both readings pass.
        EXPECT_EQ(ReplaceAll(Lines(text), "<b>|", "|<b>"), lines);
    }
    // With no width at all a line still takes one character, so wrapping always moves forward.
    settings.extents.x = 0;
    EXPECT_EQ(Lines("ab"), "a|b");
    settings.horizontalOverflow = HorizontalOverflow::Overflow;
    EXPECT_EQ(Lines("abc defg"), "abc defg");
}

TEST_F(GridTextTest, OnlyTabsFeedsAndMatchedTagsHaveNoQuad) {
    // Pairs of tags may interleave, and a recognised tag with a bad or empty value is still
    // hidden. A tag stays as plain text if it lacks a partner, if its name is unknown, or if it is
    // a size tag without a value: "<b><b>a</b></i>" has one closing tag for two openings, so one
    // "<b>" and the "</i>" are drawn. Characters that the font doesn't list, such as "?", still
    // get quads.
    const std::pair<const char*, const char*> cases[] = {
        {"a\tb\n c\u00A0?😀", "ab c\u00A0?😀"},
        {"<b>a<i>b</b>c</i><material=2>d</material>", "abcd"},
        {"<size=x>a</size><color=>b</color>", "ab"},
        {"<b><b>a</b></i>", "<b>a</i>"},
        {"<u>a</u><size>b</size><<b>c</b", "<u>a</u><size>b</size><<b>c</b"},
    };
    for (const auto& [text, drawn] : cases) EXPECT_EQ(Drawn(text), drawn);
    settings.richText = false;
    EXPECT_EQ(Drawn("<b>a</b>"), "<b>a</b>");
}

TEST_F(GridTextTest, ColourTagsNestAndKeepTheTextsAlpha) {
    // An alpha of 0.2 becomes 0.2 * 255 = 51. The tags' colours are opaque, so 51 in every result
    // shows that the text's alpha carries over, and the colour after an inner closing tag goes
    // back to the outer one.
    settings.color.a = 0.2f;
    generator.Populate("<color=red>a<color=\"#00ff00\">b</color>c</color>d", settings);
    const auto vertices = generator.GetVertices();
    EXPECT_THAT((std::vector{vertices[0].color, vertices[4].color, vertices[8].color, vertices[12].color}),
                ElementsAre(Color32(255, 0, 0, 51), Color32(0, 255, 0, 51), Color32(255, 0, 0, 51),
                            Color32(255, 255, 255, 51)));
}

TEST_F(GridTextTest, AnchorsPlaceQuadsAndCaretsAroundThePivot) {
    settings.extents = {100, 60};
    settings.pivot = {0.5f, 0.5f};
    // The rectangle runs from (-50, -30) to (50, 30) and "ab" measures 20 by 12, so centring puts
    // its corner at (-10, 6) and lower right at (50 - 20, -30 + 12) = (30, -18). By geometry the
    // ink is aligned instead: it spans 1 to 19 across and 2 to 9 down, so upper left moves to
    // (-51, 32) and lower right to (50 - 19, -30 + 9) = (31, -21).
    const std::tuple<TextAnchor, bool, Vector2> cases[] = {
        {TextAnchor::UpperLeft, false, {-50, 30}},  {TextAnchor::MiddleCenter, false, {-10, 6}},
        {TextAnchor::LowerRight, false, {30, -18}}, {TextAnchor::UpperLeft, true, {-51, 32}},
        {TextAnchor::LowerRight, true, {31, -21}},
    };
    for (const auto& [anchor, byGeometry, corner] : cases) {
        settings.anchor = anchor;
        settings.alignByGeometry = byGeometry;
        generator.Populate("ab", settings);
        EXPECT_EQ(generator.GetCharacters()[0].cursor, corner);
        // The entry after the last character holds the closing caret, two advances of 10 from the
        // first.
        EXPECT_EQ(generator.GetCharacters()[2].cursor, corner + Vector2(20, 0));
        const auto quad = generator.GetVertices();
        // Corners go clockwise from the top left, so corner 1 is the top right and corner 3 the
        // bottom left. InkOf and the screen test read them in this order.
        EXPECT_EQ(quad[0].position.XY(), corner + Vector2(1, -2));
        EXPECT_EQ(quad[1].position.XY(), corner + Vector2(9, -2));
        EXPECT_EQ(quad[2].position.XY(), corner + Vector2(9, -9));
        EXPECT_EQ(quad[0].uv, Vector2(0.25f, 0.75f));
        EXPECT_EQ(quad[2].uv, Vector2(0.5f, 0.5f));
    }
}

TEST_F(GridTextTest, TruncationAndMeasuringCountTheLeading) {
    settings.lineSpacing = 1.5f;
    settings.extents.y = 30;
    // Lines lie 12 * 1.5 = 18 apart, but the last needs only its own 12. Two lines take 18 + 12 =
    // 30 and just fit; a third would need 48.
    EXPECT_EQ(Lines("a\nb\nc"), "a\n|b\n");
    // The preferred width ignores wrapping: "abcd efgh" is nine characters, or 90. The preferred
    // height does wrap at 50, which gives three lines, the last again without leading.
    EXPECT_EQ(TextGenerator::GetPreferredWidth("abcd efgh\ni", settings), 90);
    EXPECT_EQ(TextGenerator::GetPreferredHeight("abcd efgh\ni", settings), 18 + 18 + 12);
    // Measuring is static and leaves the generator alone, so these are still the lines of
    // "a\nb\nc". The second starts at unit 2, is 18 high with its top at -18, and has 6 of
    // leading.
    EXPECT_THAT(generator.GetLines()[1], testing::FieldsAre(2, 18, -18, 6));
    // Truncation removes no character entries: five units and the closing caret, although "c" is
    // not shown.
    EXPECT_EQ(generator.GetCharacters().size(), 6u);

    // The first line is shown even when it is taller than the rectangle.
    settings.extents.y = 1;
    EXPECT_EQ(Lines("a\nb"), "a\n");
    settings.generateOutOfBounds = true;
    EXPECT_EQ(Lines("a\nb"), "a\n|b");
    // Once the font is gone, Populate reports failure and also clears the earlier layout, so
    // nobody goes on drawing it.
    settings.font->Destroy();
    EXPECT_FALSE(generator.Populate("a", settings));
    EXPECT_TRUE(generator.GetLines().empty());
}

TEST(FontTest, DamagedFilesAreRefused) {
    BitmapFont absurd = MakeGridFont();
    // This file is whole and correctly written but for one value that is not a number, so length
    // checks alone would not refuse it.
    absurd.characters[0].bounds.x = NAN;
    const Bytes whole = MakeGridFont().Write();
    // The cases are an empty file, one of another kind, and a valid one cut short at 10 and at 70
    // bytes.
    for (const ByteSpan file :
         {ByteSpan(), AsBytes("not a font"), ByteSpan(whole).first(10), ByteSpan(whole).first(70)}) {
        EXPECT_THROW(MakeRef<Font>("bad", file), std::runtime_error);
    }
    EXPECT_THROW(BitmapFont::Read(absurd.Write()), std::runtime_error);
}

struct DynamicTextTest : testing::Test {
    // The text is kept beside its generator because a rebuild has to lay it out again long after
    // Show has returned.
    struct Label {
        std::u16string text;
        TextGenerator generator;
    };

    DynamicTextTest() {
        settings.fontSize = 20;
        settings.verticalOverflow = VerticalOverflow::Overflow;
        // The event belongs to no single font and outlives the test, so the destructor must remove
        // this handler, which holds a pointer to the fixture. The exchange checks that laying
        // labels out again during a rebuild does not set off another rebuild inside it.
        Font::OnTextureRebuilt().Add(this, [this](Font&) {
            EXPECT_FALSE(std::exchange(isRebuilding, true));
            ++rebuilds;
            for (Label& label : labels) label.generator.Populate(label.text, settings);
            isRebuilding = false;
        });
    }

    ~DynamicTextTest() override { Font::OnTextureRebuilt().RemoveAll(this); }

    TextGenerator& Show(std::u16string text) {
        // The label joins the list before its first Populate, so if that call itself sets off a
        // rebuild, the handler already covers the new label.
        Label& label = labels.emplace_back(Label{std::move(text), {}});
        label.generator.Populate(label.text, settings);
        return label.generator;
    }
    /// The atlas texels under a quad.
    Bytes InkOf(const TextGenerator& generator, int quad) {
        auto& atlas = static_cast<Texture2D&>(*settings.font->GetTexture());
        const int size = atlas.GetWidth();
        // Corner 3 is the bottom left and corner 1 the top right. Multiplying by the width turns
        // texture coordinates back into texel positions, and rounding removes float error. The
        // same size serves both axes, so the atlas must be square with one byte per texel. Rows
        // come out from the bottom up, and a quad without area gives no bytes.
        const Vector2 low = generator.GetVertices()[quad * 4 + 3].uv * static_cast<float>(size);
        const Vector2 high = generator.GetVertices()[quad * 4 + 1].uv * static_cast<float>(size);
        Bytes ink;
        for (int y = RoundToInt(low.y); y < RoundToInt(high.y); ++y) {
            for (int x = RoundToInt(low.x); x < RoundToInt(high.x); ++x)
                ink.push_back(atlas.GetRawTextureData()[y * size + x]);
        }
        return ink;
    }

    // The tests on this fixture need the font installed: value() throws if the file couldn't be
    // read.
    TextSettings settings = SettingsFor(ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value(), {400, 100});
    // A deque leaves its elements in place when it grows at the end, so the references that Show
    // returns stay valid through later calls. A vector would break them.
    std::deque<Label> labels;
    int rebuilds = 0;
    bool isRebuilding = false;
};

TEST_F(DynamicTextTest, BestFitTakesTheLargestSizeThatFits) {
    settings.bestFit = true;
    settings.minSize = 10;
    settings.maxSize = 40;
    settings.extents = {100, 30};
    // Ideographs are as wide as the font size, in a rectangle of 100 by 30. One is limited by
    // height; five at 20 fill the width exactly. Seven fit on one line at 14 (98), while 15 would
    // need 105 and a second line. Sixteen at 12 make two rows of eight. Five hundred fit at no
    // allowed size and get the minimum, 10.
    for (const auto& [count, size] : {std::pair(1, 26), {5, 20}, {7, 14}, {16, 12}, {500, 10}}) {
        EXPECT_EQ(Show(Ideographs(0, count)).GetUsedFontSize(), size) << count;
    }
}

TEST_F(DynamicTextTest, LabelsKeepTheirGlyphsThroughGrowthAndRebuilds) {
    const TextGenerator& first = Show(u"A汉");
    const Bytes ink = InkOf(first, 1);
    // Without real ink here, the comparisons below could pass by matching one blank picture with
    // another.
    ASSERT_GT(std::ranges::max(ink), 200);

    Show(Ideographs(0, 600));
    EXPECT_GT(settings.font->GetTexture()->GetWidth(), 256);
    EXPECT_EQ(rebuilds, 1);
    // The label was laid out again by the handler, so its coordinates point into the larger atlas,
    // where the picture must be the same.
    EXPECT_EQ(InkOf(first, 1), ink);

    // After the swap the long text is laid out first in the rebuild, so the short one's glyphs are
    // placed after 600 others. Its label is now labels[1].
    std::swap(labels[0].text, labels[1].text);
    settings.font->RebuildAtlas();
    EXPECT_EQ(InkOf(labels[1].generator, 1), ink);

    // Passing texts fill the largest atlas over and over.
    TextGenerator passing;
    // Each round brings 50 new characters of about 128 by 128, so 20 rounds ask for roughly 16
    // million texels where 2048 by 2048 holds about 4 million. The passing generator is not among
    // the labels and so is not laid out by the handler; its own Populate must return with valid
    // coordinates, even if it rebuilt the atlas on the way. Tags take no quads, so the final
    // character is quad 50.
    for (int round = 0; round < 20; ++round) {
        passing.Populate(u"<size=128>" + Ideographs(round * 50, 50) + u"</size>汉", settings);
        ASSERT_EQ(InkOf(passing, 50), ink);
        ASSERT_EQ(InkOf(labels[1].generator, 1), ink);
    }
    EXPECT_EQ(settings.font->GetTexture()->GetWidth(), 2048);
}

TEST_F(DynamicTextTest, GlyphsThatTakeTurnsKeepTheirOwnPictures) {
    // Each pair differs in a way that a lookup by character, size or style alone would miss.
    const std::array<std::u16string, 2> pairs[] = {{u"A", u"Ł"},
                                                   {u"A", u"<size=27>A</size>"},
                                                   {u"A", u"<b>A</b>"},
                                                   {u"7", u"<size=30>7</size>"},
                                                   {u"汉", u"<i>汉</i>"}};
    for (const auto& pair : pairs) {
        std::array<Bytes, 2> alone;
        for (int i = 0; i < 2; ++i) alone[i] = InkOf(Show(pair[i]), 0);
        // If both pictures were equal, the comparisons below could not tell a mix-up from a
        // correct answer.
        ASSERT_NE(alone[0], alone[1]) << ToUtf8(pair[1]);
        for (int round = 0; round < 4; ++round) {
            TextGenerator& again = Show(pair[round % 2]);
            EXPECT_EQ(InkOf(again, 0), alone[round % 2]) << ToUtf8(pair[1]) << round;
            // The first two rounds find glyphs already in the atlas; the last two run after a
            // rebuild, when old places no longer count.
            if (round == 1) settings.font->RebuildAtlas();
        }
    }
}

TEST_F(DynamicTextTest, TextsThatCannotAllFitGetCoarserGlyphsAndNoneGoesBlank) {
    const TextGenerator& ordinary = Show(u"汉");
    const Bytes ink = InkOf(ordinary, 0);
    // The requested size is clamped to kMaxFontSize, and 600 glyphs of it are too many to keep at
    // full detail. Their pictures become coarser, while the layout keeps its widths and the
    // ordinary text keeps its exact ink.
    for (int i = 0; i < 12; ++i) Show(u"<size=1000000>" + Ideographs(i * 50, 50) + u"</size>");
    Show(Ideographs(0, 20000));
    EXPECT_EQ(InkOf(ordinary, 0), ink);
    // Quad 49 is the last of each large text's 50 glyphs, the one most likely to find no room
    // left.
    for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_FALSE(InkOf(labels[i].generator, 49).empty()) << i;
    // "<size=1000000>" takes 14 units, so entry 14 is the first ideograph.
    EXPECT_EQ(labels[1].generator.GetCharacters()[14].width, TextSettings::kMaxFontSize);
    EXPECT_LT(rebuilds, 10);
}

TEST_F(DynamicTextTest, AnyBytesAndSettingsGiveASoundLayout) {
    const std::string_view pieces[] = {
        "<",  ">", "<b>", "</b>", "<size=999999999999>", "<size=-3>", "</size>", "<color=#f>", "</color>",
        "\n", " ", "\t",  "\xff", "\xed\xa0\x80",        "\xf0\x9f",  "😀",       "汉",         "w"};
    const float numbers[] = {0, -5, 0.3f, 100, 1e30f, kInfinity, NAN};
    // The seed is fixed, so a failing round comes back on every run. Adding, removing or moving a
    // draw changes all the inputs after it.
    std::mt19937 random(1);
    const auto number = [&] { return numbers[random() % std::size(numbers)]; };
    TextGenerator generator;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Round 0 makes a text of 100,000 pieces; later ones have 0 to 39. Pieces may end inside a
        // UTF-8 sequence or a tag, so joining them yields broken characters and nested or
        // unfinished tags.
        for (int i = round == 0 ? 100'000 : round % 40; i > 0; --i) text += pieces[random() % std::size(pieces)];
        // Braces evaluate from left to right, unlike function arguments, which keeps the sequence
        // of draws the same everywhere.
        settings.extents = {number(), number()};
        settings.pivot = {number(), number()};
        settings.lineSpacing = number();
        settings.scaleFactor = number();
        // A plain cast to int would be undefined for NaN, infinity and 1e30, hence ToInt32. The
        // maximum below is drawn separately and may be negative or less than the minimum.
        settings.fontSize = settings.minSize = ToInt32(number());
        settings.maxSize = static_cast<int>(random());
        settings.bestFit = random() % 2;
        settings.alignByGeometry = random() % 2;
        settings.anchor = static_cast<TextAnchor>(random() % 12);
        settings.verticalOverflow = static_cast<VerticalOverflow>(random() % 2);

        ASSERT_TRUE(generator.Populate(text, settings));
        // Malformed bytes count by the same rule in both places, so carets still match the
        // converted text, plus one at the end.
        ASSERT_EQ(std::ssize(generator.GetCharacters()), Utf16Length(text) + 1);
        ASSERT_TRUE(std::ranges::all_of(generator.GetVertices(), [](const TextVertex& vertex) {
            // The sum is finite only if both coordinates are, so one test covers NaN and infinity
            // in either.
            return std::isfinite(vertex.position.x + vertex.position.y);
        }));
    }
}

TEST(TextLayoutTest, TabledGlyphsAreTheSourcesOwn) {
    // More sizes and styles than the tables hold, taking turns, with the atlas emptied between rounds.
    const Bytes file = ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value();
    const std::unique_ptr<GlyphSource> glyphs = OpenOutlineGlyphs(file);
    GlyphSource& source = *glyphs;
    TextSettings settings;
    settings.font = MakeRef<Font>("font", file);
    settings.richText = true;
    std::mt19937 random(3);
    TextLayout layout;
    for (int round = 0; round < 3; ++round) {
        std::u16string text;
        for (int run = 0; run < 300; ++run) {
            const std::u16string style[] = {u"", u"<b>", u"<i>", u"<b><i>"};
            const std::u16string& open = style[random() % 4];
            // Seven sizes, 10 to 16, with four styles give 28 combinations, mixed at random over
            // 300 runs.
            text += u"<size=" + ToUtf16(std::to_string(10 + random() % 7)) + u">" + open;
            for (int i = 0; i < 5; ++i) text += static_cast<char16_t>(random() % 2 ? 33 + random() % 94 : 0xE0);
            // Tags close in reverse order: "<b>" becomes "</" + "b>", and the double style ends
            // with "</i></b>". All must match, or their letters would count as glyphs and upset
            // the total of 300 * 5 = 1500.
            text += (open.empty() ? u"" : open.size() == 3 ? u"</" + open.substr(1) : u"</i></b>") + u"</size>";
        }
        layout.SetText(text, settings, source);
        layout.Arrange(0, false);
        ASSERT_TRUE(layout.FindPictures());
        int glyphs = 0;
        for (const TextUnit& unit : layout.GetUnits()) {
            if (unit.kind != UnitKind::Glyph) continue;
            ++glyphs;
            ASSERT_EQ(unit.advance, source.GetAdvance(unit.code, unit.size, unit.style)) << glyphs;
            // The picture is asked for at pictureSize, which can differ from the size used for the
            // advance when pictures are made coarser.
            ASSERT_EQ(unit.picture, source.GetPicture(unit.code, unit.pictureSize, unit.style)) << glyphs;
        }
        ASSERT_EQ(glyphs, 1500);
        // The layout lives on into the next round, so a picture it remembered from before this
        // call must not be used again.
        source.EmptyAtlas();
    }
}

/// What a layout holds for its generator: every unit and line, and the count of quads.
std::string DescribeLayout(const TextLayout& layout) {
    std::string shown = std::to_string(layout.GetQuadCount()) + ":";
    for (const TextUnit& unit : layout.GetUnits()) {
        // A picture is written as its address and a colour as its bits. Two layouts can therefore
        // match only if they drew on the same glyph source.
        shown +=
            Format("[{0} {1} {2} {3} {4} {5} {6} {7} {8}]", static_cast<uint32_t>(unit.code),
                   std::bit_cast<uint32_t>(unit.color), unit.tagSize, ToUnderlying(unit.style), ToUnderlying(unit.kind),
                   unit.size, unit.pictureSize, unit.advance, std::bit_cast<uintptr_t>(unit.picture));
    }
    for (const TextLayout::Line& line : layout.GetLines()) {
        shown += Format("({0} {1} {2} {3} {4} {5})", line.start, line.end, line.width, line.metrics.ascent,
                        line.metrics.descent, line.pitch);
    }
    return shown;
}

TEST(TextLayoutTest, AnAsciiLineLaysOutAsTheWholeArrangementLaysItOut) {
    // One line of plain ASCII is styled, arranged and given its pictures in one go. Whatever that takes must hold
    // exactly what styling, arranging and finding pictures give; anything it refuses is left to them.
    const Bytes outline = ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value();
    const Bytes grid = MakeGridFont().Write();
    const std::string_view pieces[] = {"7", "42", "abc", "W", "<", "<b>", " ", "~", "\x7f", "\t", "<size=30>"};
    const float numbers[] = {0, -5, 0.3f, 1, 1.5f, 40, 1e30f, kInfinity, NAN};
    std::mt19937 random(5);
    const auto number = [&] { return numbers[random() % std::size(numbers)]; };
    int taken = 0, refused = 0, wrapped = 0;
    for (const ByteSpan file : {ByteSpan(outline), ByteSpan(grid)}) {
        TextSettings settings;
        settings.font = MakeRef<Font>("font", file);
        const std::unique_ptr<GlyphSource> source =
            settings.font->IsDynamic() ? OpenOutlineGlyphs(file) : OpenBitmapGlyphs(file);
        GlyphSource& glyphs = *source;
        // Both layouts are reused for all rounds, so anything left over from an earlier text would
        // show up as a difference.
        TextLayout line, whole;
        for (int round = 0; round < 2000; ++round) {
            std::string text;
            // Two rounds in three use only the first four pieces, plain letters and digits, so
            // that enough texts qualify for the short route. The rest mix in tags, tabs and
            // control characters.
            for (int i = round % 9; i > 0; --i) text += pieces[random() % (round % 3 == 0 ? std::size(pieces) : 4)];
            settings.fontSize = static_cast<int>(random() % 60) - 5;
            settings.scaleFactor = number();
            settings.lineSpacing = number();
            settings.extents = {random() % 2 ? number() : static_cast<float>(random() % 200), number()};
            settings.horizontalOverflow = random() % 2 ? HorizontalOverflow::Wrap : HorizontalOverflow::Overflow;
            settings.richText = random() % 2;
            settings.fontStyle = static_cast<FontStyle>(random() % 4);
            settings.color = {number(), 0.5f, number(), 0.75f};
            const bool wraps = settings.horizontalOverflow == HorizontalOverflow::Wrap;

            bool hasRoom = false;
            const bool isTaken = line.TrySetAsciiLine(text, settings, glyphs, wraps, hasRoom);
            whole.SetAsciiText(text, settings, glyphs);
            whole.Arrange(settings.fontSize, wraps);
            const bool hasWholeRoom = whole.FindPictures();
            if (!isTaken) {
                ++refused;
                continue;
            }
            ++taken;
            // This counts the taken lines where wrapping was on and the width could matter. NaN,
            // infinity and 1e30 fail the comparison and are not counted.
            wrapped += wraps && settings.extents.x < 1e6f;
            ASSERT_EQ(DescribeLayout(line), DescribeLayout(whole)) << text << " at " << settings.fontSize;
            ASSERT_EQ(hasRoom, hasWholeRoom) << text;
            // Taken or refused, a layout comes out the same when the whole arrangement follows.
            line.SetAsciiText(text, settings, glyphs);
            line.Arrange(settings.fontSize, wraps);
            line.FindPictures();
            ASSERT_EQ(DescribeLayout(line), DescribeLayout(whole)) << text;
        }
    }
    // These floors keep the test from passing emptily, as it would if the short route refused
    // everything or never met a width limit.
    EXPECT_GT(taken, 1000);
    EXPECT_GT(refused, 1000);
    EXPECT_GT(wrapped, 100);
}

/// Every bit of a layout: its quads, carets, lines, extents and counts.
uint64_t DigestOf(const TextGenerator& generator) {
    uint64_t digest = 14695981039346656037u;
    const auto add = [&](std::span<const std::byte> bytes) {
        // The XOR comes before the multiplication, so a byte's position counts as well as its
        // value. Unsigned overflow simply wraps.
        for (const std::byte byte : bytes) digest = (digest ^ static_cast<uint8_t>(byte)) * 1099511628211u;
    };
    // Raw object bytes go in, so the digest depends on field order, types and any padding, and
    // tells -0 from 0. Changing one of these structs changes the recorded numbers even if the
    // layout looks the same.
    add(std::as_bytes(generator.GetVertices()));
    add(std::as_bytes(generator.GetCharacters()));
    add(std::as_bytes(generator.GetLines()));
    add(std::as_bytes(std::span(&generator.GetExtents(), 1)));
    const int counts[] = {generator.GetVisibleCharacterCount(), generator.GetUsedFontSize()};
    add(std::as_bytes(std::span(counts)));
    return digest;
}

TEST_F(DynamicTextTest, HardTextsLayOutAsTheyAlwaysHave) {
    // Digests of these layouts as the generator has always made them, each text under every one of the settings.
    const std::string longerThanAMesh = [] {
        std::string text;
        // This makes 5880 times "ab " and 120 times "a\n", which is 17760 characters with quads.
        // At four vertices each that is 71040, more than a 16-bit index can number.
        for (int i = 0; i < 6000; ++i) text += i % 50 == 49 ? "a\n" : "ab ";
        return text;
    }();
    const std::pair<std::string_view, uint64_t> texts[] = {
        {"", 516423250009564810u},
        {"1234", 11466055786322616667u},
        {"  spaces  around  ", 10666884987910396610u},
        {"two\nlines\n", 4920878587405163968u},
        {"\ttab\tstops", 10827202121517672597u},
        {"<b>bold</b> <i>italic</i> <size=30>big</size> <color=#ff000080>red</color> <b><i>both</i></b>",
         15318368942947767916u},
        {"<b>unclosed and </i>stray <size=x>bad</size> <color=nope>tags</color> <", 5392471153047661796u},
        {"汉字，中文在汉字之间换行。「引号」（括号）", 4207199727628157796u},
        {"mixed 汉字 and words wrapping at spaces and between 汉字", 12855762084776119222u},
        {"😀 emoji and a\xf0\x9f half pair \xed\xa0\x80 and \xff bytes", 4676001717408150359u},
        {"שלום עולם مرحبا", 3508335424657681375u},
        {"averyveryveryverylongwordthatcannotfitanywhereatall", 9386222840223752783u},
        {"<size=200>Big</size> glyphs <size=150>stretched</size> from smaller pictures", 10914968018157563336u},
        {longerThanAMesh, 10316970171469634005u},
    };
    struct Variant {
        TextAnchor anchor;
        HorizontalOverflow wrap;
        VerticalOverflow truncate;
        bool byInk;
        bool bestFit;
        bool updateBounds;
        float scale;
        float lineSpacing;
    };
    const Variant variants[] = {
        {TextAnchor::UpperLeft, HorizontalOverflow::Wrap, VerticalOverflow::Overflow, false, false, false, 0, 1},
        {TextAnchor::MiddleCenter, HorizontalOverflow::Overflow, VerticalOverflow::Truncate, true, false, false, 1, 1},
        {TextAnchor::LowerRight, HorizontalOverflow::Wrap, VerticalOverflow::Truncate, true, true, true, 1.5f, 0.8f},
        {TextAnchor::MiddleRight, HorizontalOverflow::Wrap, VerticalOverflow::Overflow, false, false, true, 0.7f, 2},
    };
    settings.extents = {150.5f, 61};
    settings.pivot = {0.5f, 0.25f};
    settings.color = {0.9f, 0.5f, 0.25f, 0.75f};
    settings.minSize = 8;
    settings.maxSize = 30;
    const Bytes file = ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc").value();
    TextGenerator generator;
    // The digests cover texture coordinates, so a shared atlas would make each result depend on
    // the texts before it.
    for (const auto& [text, expected] : texts) {
        // Each in an atlas of its own, where its glyphs lie wherever it alone puts them.
        settings.font = MakeRef<Font>("font", file);
        uint64_t digest = 0;
        for (const Variant& variant : variants) {
            settings.anchor = variant.anchor;
            settings.horizontalOverflow = variant.wrap;
            settings.verticalOverflow = variant.truncate;
            settings.alignByGeometry = variant.byInk;
            settings.bestFit = variant.bestFit;
            settings.updateBounds = variant.updateBounds;
            settings.scaleFactor = variant.scale;
            settings.lineSpacing = variant.lineSpacing;
            ASSERT_TRUE(generator.Populate(text, settings));
            // Multiplying first makes the order of the variants count. Adding, removing or
            // reordering one means recording the digests anew.
            digest = digest * 31 + DigestOf(generator);
        }
        EXPECT_EQ(digest, expected) << text.substr(0, 40);
    }
}

// Meshes take a quad's bounds from two of its corners and its colour from one, so every quad must be a rectangle in one
// colour, to the bit: stretched, italic, inkless and coloured alike.
TEST_F(DynamicTextTest, EveryQuadIsOneRectangleInOneColour) {
    // Comparing bits tells 0 from -0 and lets equal NaNs match, which == on floats does not.
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    // The fractional width and the scale of 0.7 put quads off whole pixels, where corners computed
    // by different routes would differ in their last bits.
    settings.extents = {90.5f, 40};
    settings.pivot = {0.5f, 0.5f};
    settings.scaleFactor = 0.7f;
    TextGenerator generator;
    for (const char* text : {"<size=200>Big</size> <i>tilted</i> <color=#ff000080>red</color> 汉字\ta \x01\n-0",
                             "  <b>spaces</b>  at  the  ends  "}) {
        for (const TextAnchor anchor : {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
            settings.anchor = anchor;
            settings.alignByGeometry = anchor == TextAnchor::MiddleCenter;
            ASSERT_TRUE(generator.Populate(text, settings));
            const std::span<const TextVertex> vertices = generator.GetVertices();
            ASSERT_EQ(vertices.size() % 4, 0u);
            for (std::size_t at = 0; at < vertices.size(); at += 4) {
                const TextVertex* quad = &vertices[at];
                SCOPED_TRACE(testing::Message() << text << ", quad " << at / 4);
                EXPECT_EQ(bits(quad[0].position.x), bits(quad[3].position.x));
                EXPECT_EQ(bits(quad[1].position.x), bits(quad[2].position.x));
                EXPECT_EQ(bits(quad[0].position.y), bits(quad[1].position.y));
                EXPECT_EQ(bits(quad[2].position.y), bits(quad[3].position.y));
                for (int corner = 1; corner < 4; ++corner) EXPECT_EQ(quad[corner].color, quad[0].color);
            }
        }
    }
}

TEST_F(DynamicTextTest, AWarmLayoutAllocatesNothing) {
    TextGenerator generator;
    const auto layOut = [&] {
        for (const char* text : {"<color=#ff000080>金币</color> and <size=30>1234</size>\nmore words", "5678"}) {
            generator.Populate(text, settings);
            // The layout is discarded so that the second pass really does the work again.
            generator.Invalidate();
            // This call is static and has no generator to hold its buffers, yet it too must run
            // without allocating.
            TextGenerator::GetPreferredHeight(text, settings);
        }
    };
    // The first pass may allocate as it fills buffers and the atlas; only the second is counted.
    // The generator stays outside the lambda so that its storage lasts from one to the other.
    layOut();
    EXPECT_EQ(test::CountAllocations(layOut), 0);
}

// A generator keeps no layout until its first text and after giving it back, and reads as empty meanwhile.
TEST_F(DynamicTextTest, AGeneratorWithoutALayoutReadsAsEmptyAndLaysTheTextOutAgain) {
    const auto expectEmpty = [](const TextGenerator& generator) {
        EXPECT_TRUE(generator.GetVertices().empty());
        EXPECT_TRUE(generator.GetLines().empty());
        EXPECT_TRUE(generator.GetCharacters().empty());
        EXPECT_EQ(generator.GetVisibleCharacterCount(), 0);
        EXPECT_EQ(generator.GetUsedFontSize(), 0);
        EXPECT_EQ(generator.GetExtents().width, 0);
    };
    TextGenerator generator;
    expectEmpty(generator);
    ASSERT_TRUE(generator.Populate("two\nlines", settings));
    // The vertices are copied, since GetVertices only gives a view into the layout that DropLayout
    // takes away.
    const std::vector<TextVertex> vertices(generator.GetVertices().begin(), generator.GetVertices().end());
    const Rect extents = generator.GetExtents();
    EXPECT_EQ(generator.GetLines().size(), 2);

    generator.DropLayout();
    expectEmpty(generator);
    ASSERT_TRUE(generator.Populate("two\nlines", settings));
    ASSERT_EQ(generator.GetVertices().size(), vertices.size());
    EXPECT_EQ(std::memcmp(generator.GetVertices().data(), vertices.data(), vertices.size() * sizeof(TextVertex)), 0);
    EXPECT_EQ(generator.GetExtents().width, extents.width);
    EXPECT_EQ(generator.GetUsedFontSize(), settings.fontSize);
    // The line feed counts as a visible character although it has no quad: 3 + 1 + 5 = 9.
    EXPECT_EQ(generator.GetVisibleCharacterCount(), 9);
}

TEST_F(DynamicTextTest, GlyphsReachTheScreen) {
    const test::HeadlessGraphics graphics({400, 160});
    settings.anchor = TextAnchor::MiddleCenter;
    settings.extents = {400, 160};
    // A pivot of zero makes positions run from (0, 0) to (400, 160), the size of the screen. The
    // shader divides by half of that and subtracts 1, so x = 400 gives 400 / 200 - 1 = 1, the
    // right edge.
    settings.pivot = {};
    Show(
        u"Skiff <b>bold</b> <i>italic</i> <size=36>大字</size>，中英文 mixed text wraps at spaces, 也在汉字之间换行。"
        u"<size=12>Small print: jumpy glyphs</size>");
    Show(Ideographs(0, 300));

    const Ref<Material> material = test::MakeMaterial(R"(
        @shader Test/Glyphs
        @property _MainTex texture white
        VARYING vec2 uv;
        @vertex
        void main() {
            uv = aTexCoord0.xy;
            gl_Position = vec4(aPosition.xy / vec2(200.0, 80.0) - 1.0, 0.0, 1.0);
        }
        @fragment
        uniform sampler2D _MainTex;
        void main() { fragColor = vec4(1.0, 1.0, 1.0, texture(_MainTex, uv).a); }
        @pass Forward
        @blend SrcAlpha OneMinusSrcAlpha
    )");
    // The texture and the vertices are fetched after both texts are shown, because the second may
    // grow or rebuild the atlas and move the first text's glyphs.
    material->SetMainTexture(settings.font->GetTexture());

    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<int> indices;
    for (const TextVertex& vertex : labels[0].generator.GetVertices()) {
        // Indices are added once per quad, before its first vertex goes in. The quad that starts
        // at vertex 4 gets 4, 5, 6 and 6, 7, 4.
        if (const int first = static_cast<int>(positions.size()); first % 4 == 0) {
            for (const int corner : {0, 1, 2, 2, 3, 0}) indices.push_back(first + corner);
        }
        positions.push_back(vertex.position);
        uvs.push_back(vertex.uv);
    }
    const Ref<Mesh> mesh = MakeRef<Mesh>();
    mesh->SetVertices(positions);
    mesh->SetUVs(0, uvs);
    mesh->SetIndices(indices);
    Graphics::DrawMesh(*mesh, {}, *material);
    test::SavePicture("font_glyphs");

    // The first glyph stands on whole pixels, so the screen shows exactly its texels.
    const Image screen = Graphics::ReadPixels();
    const int left = RoundToInt(positions[3].x), bottom = RoundToInt(positions[3].y);
    const int width = RoundToInt(positions[1].x) - left;
    for (int i = 0; const uint8_t texel : InkOf(labels[0].generator, 0)) {
        // InkOf lists texels row by row from the bottom, so i % width is the column and i / width
        // the row. White blended by alpha over black gives a red value equal to the texel, within
        // 2 for rounding.
        ASSERT_NEAR(screen.GetPixel(left + i % width, bottom + i / width).r, texel, 2) << i;
        ++i;
    }
    EXPECT_GT(test::CountPixels(screen, test::kWhite), 500);
}

}  // namespace
}  // namespace skiff::host
