// Texts share layouts, meshes and fonts. None of that may show.
#include <cstring>
#include <limits>

#include "assets/sprites/resource_asset_attach.h"
#include "core/scheduling/frame_time.h"
#include "host/loop/time.h"
#include "labels.h"
#include "loading/cache/memory_pressure.h"
#include "support/log_capture.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/text_generators.h"

namespace skiff::test {
namespace {

// First and Twin have the same markup and icon scale, while Big differs only in its scale. The
// test reads the third glyph's place in Twin and Big, then clicks on Twin, so a layout or link
// shared too widely would show up as a wrong offset or a wrong click.
TEST(TextSharing, EqualMarkupKeepsItsOwnScaleAndItsOwnLinks) {
    Ui ui;
    const Bytes png = host::EncodePng(host::Image(16, 16));
    ui.Write("emoji/dot.png", std::string(png.begin(), png.end()));
    const auto line = [](std::string_view name, int y, int iconScale) {
        // Doubled braces come out of Format as single ones, and only {0}, {1} and {2} are filled
        // in. The three labels stand 70 units apart and are 60 high, so a click on one cannot land
        // on another.
        return Format(R"({{"name": "{0}", "RectTransform": {{"sizeDelta": [300, 60], "anchoredPosition": [0, {1}]}},
            "EmojiText": {{"fontSize": 20, "iconScale": {2}, "text": "[dot]<line>国</line><button><7>王</button>"}}}})",
                      name, y, iconScale);
    };
    ui.Show(
        Format(R"({{"children": [{0}, {1}, {2}]}})", line("First", 70, 1), line("Twin", 0, 1), line("Big", -70, 2)));
    // The quads are read only after the emoji texture has arrived, and two more frames let the
    // texts build their meshes with it.
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    StepFrames(2);
    // Quad 0 is the icon, quad 1 the underlined character and quad 2 the character inside the
    // button, which is the only one that carries link 7.
    const Vector2 link = CenterOfQuad(ui.Get<RGUIEmojiText>("Twin"), 2);
    // At font size 20 the icon is about 20 units wide at scale 1 and 40 at scale 2. The line grows
    // by 20, half of it to each side of the centre, so the last character moves right by 10.
    EXPECT_NEAR(CenterOfQuad(ui.Get<RGUIEmojiText>("Big"), 2).x, link.x + 10, 2) << "the line is centred";

    ASSERT_EQ(ui.Run("clicks = 0 Find('Twin', 'EmojiText'):AddClickListener(function() clicks = clicks + 1 end, 7)"),
              "");
    // One character is about 20 units wide, so this click falls on the underlined character beside
    // the button. It must count nothing, which shows that the link covers only its own quad.
    Click(ui.ToScreen(link - Vector2(20, 0)));
    EXPECT_EQ(ui.Eval("clicks"), "0");
    Click(ui.ToScreen(link));
    EXPECT_EQ(ui.Eval("clicks"), "1");
}

// The texts are shown before the distance field font is ready and have to switch over by
// themselves. Each one covers a different case: a box narrower than a character, added letter
// spacing, and a vertical column.
TEST(TextSharing, DistanceFieldTextsMeasureAgainKeepWideCharactersAndTakeSpacedTextsToo) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "Narrow", "RectTransform": {"sizeDelta": [5, 200]}, "Text": {"text": "你好", "fontSize": 20}},
        {"name": "Spaced", "LetterSpacing": {"spacing": 0.5}, "Text": {"text": "你好", "fontSize": 20}},
        {"name": "Column", "VerticalText": {}, "Text": {"text": "你好", "fontSize": 20}}]})");
    RGUIText* narrow = ui.Get<RGUIText>("Narrow");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return narrow->GetUseSdfText(); }));
    StepFrames(2);
    EXPECT_TRUE(ui.Get<RGUIText>("Spaced")->GetUseSdfText());
    EXPECT_TRUE(ui.Get<RGUIText>("Column")->GetUseSdfText());
    // Two characters of four vertices each make 8. A box 5 units wide cannot hold a character of
    // 20, yet neither may be dropped.
    ASSERT_EQ(narrow->graphicMesh->vertexCount, 8);
    // Each character gets a line of its own, so the first stands more than 15 units above the
    // second, close to a full line at size 20.
    EXPECT_GT(CenterOfQuad(narrow, 0).y, CenterOfQuad(narrow, 1).y + 15);

    // The width is asked for before and after the size goes from 20 to 40. A measurement kept from
    // the first call would come back unchanged instead of doubled.
    const float width = narrow->GetPreferredWidth();
    narrow->SetFontSize(40);
    EXPECT_NEAR(narrow->GetPreferredWidth(), 2 * width, 2);
}

// A shared layout keeps only its mesh's copy of the quads, and must make them again once the font's atlas has changed.
TEST(TextSharing, EqualTextsDrawTheSameQuadsBeforeAndAfterTheAtlasIsRebuilt) {
    Ui ui;
    const auto label = [](std::string_view name, bool isActive) {
        return Format(R"({{"name": "{0}", "active": {1}, "Text": {{"text": "42", "fontSize": 20}}}})", name,
                      isActive ? "true" : "false");
    };
    // Late starts switched off, so it builds its first mesh only after the rebuild, while First
    // and Twin have drawn theirs before it.
    ui.Show(
        Format(R"({{"children": [{0}, {1}, {2}]}})", label("First", true), label("Twin", true), label("Late", false)));
    RGUIText* first = ui.Get<RGUIText>("First");
    RGUIText* twin = ui.Get<RGUIText>("Twin");
    StepFrames(2);
    ASSERT_TRUE(first->graphicMesh);
    ASSERT_EQ(first->graphicMesh->vertexCount, 8);
    // These positions are copied by value before anything changes, and every later check is held
    // against them.
    const Vector2 quads[] = {CenterOfQuad(first, 0), CenterOfQuad(first, 1)};
    // The two digits must stand side by side. Were both quads in one place, the comparisons below
    // could pass without telling anything.
    EXPECT_GT(quads[1].x, quads[0].x + 5);
    // A failed ASSERT leaves only this lambda and not the whole test, so the later calls still run
    // and say by their label which moment went wrong.
    const auto expectQuads = [&](RGUIText* text, std::string_view when) {
        ASSERT_TRUE(text->graphicMesh) << when;
        ASSERT_EQ(text->graphicMesh->vertexCount, 8) << when;
        for (int quad = 0; quad < 2; ++quad) EXPECT_EQ(CenterOfQuad(text, quad), quads[quad]) << when;
    };
    expectQuads(twin, "the twin");

    // The rebuild is announced by hand while the font itself stays the same, so the quads that are
    // made again must equal the first ones exactly.
    RGUITextGenerators::OnRebuildForFont();
    for (RGUIText* text : {first, twin}) {
        // A frame drawn with another text makes the label let go of its layout for 42 and ask for
        // it anew. Setting 42 straight away would leave it nothing to fetch. The two labels take
        // turns, so one of them is on 42 whenever the other draws its 7.
        text->SetText("7");
        StepFrames(1);
        text->SetText("42");
    }
    StepFrames(2);
    expectQuads(first, "after the rebuild");
    expectQuads(twin, "the twin, after the rebuild");
    RGUIText* late = ui.Get<RGUIText>("Late");
    // Switched on only now, this text meets a layout that was already rebuilt and that its two
    // twins hold.
    late->node->SetGoActive(true);
    StepFrames(2);
    expectQuads(late, "a text that comes later");
}

// A shared generator that has long been idle gives its layout back, and lays the text out again for its next user
// under the same id, so that the mesh its twins share stays right.
/// As many other texts as keep their layouts go idle, so that the one that went idle before them gives its layout back.
void IdleOthers(const host::TextSettings& settings) {
    // The texts must all differ. Equal ones would be handed the same shared generator, and then
    // only one would go idle however often the loop ran. Each is given back at once, so none stays
    // in use.
    for (int i = 0; i < RGUITextGenerators::kIdleLayoutsKept; ++i) {
        const RString text(Format("idle {0}", i));
        RGUITextGenerators::ReleaseGenerator(RGUITextGenerators::GetGenerator(text, settings, true));
    }
}

TEST(TextSharing, ASharedLayoutGivesOnEveryCallAndAfterItsIdleSpellTheVerticesThatAPrivateOneGives) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    StepFrames(2);
    RGUIText* label = ui.Get<RGUIText>("Label");
    const host::TextSettings settings = label->GetGenerationSettings();
    const auto idleOthers = [&] { IdleOthers(settings); };
    RGUIGraphicMesh* mesh = label->graphicMesh;
    ASSERT_TRUE(mesh);
    // The vertices are copied out, because the mesh may be written again under the same pointer
    // while the label shows another text.
    const std::vector<RGUIVertex> drawn(mesh->GetVerticesPtr(), mesh->GetVerticesPtr() + mesh->vertexCount);
    // The label moves to another text and draws a frame, so the layout for 42 has no user when the
    // others go idle after it.
    label->SetText("7");
    StepFrames(1);
    idleOthers();
    label->SetText("42");
    StepFrames(1);
    ASSERT_EQ(label->graphicMesh, mesh) << "back under the mesh that it left";
    ASSERT_EQ(mesh->vertexCount, std::ssize(drawn));
    // The comparison goes by bits and not by value, so even a difference in rounding between the
    // first layout and the one made again would fail.
    EXPECT_EQ(std::memcmp(drawn.data(), label->graphicMesh->GetVerticesPtr(), drawn.size() * sizeof(RGUIVertex)), 0);

    const float unitsPerPixel = 1 / settings.scaleFactor;
    // The result is copied into a vector before it is returned, since the generator's own vertices
    // are emptied when its layout is given back. The parameter hides the outer unitsPerPixel,
    // which lets each call ask for a scale of its own.
    const auto verticesOf = [&](RGUITextGenerator& generator, float unitsPerPixel) {
        EXPECT_TRUE(generator.Populate("24", settings));
        const auto [vertices, id] = generator.GetMeshVertices(unitsPerPixel);
        return std::pair(std::vector(vertices.begin(), vertices.end()), id);
    };
    // The private generator is never shared, so it serves as the measure for everything that the
    // shared one returns below.
    RGUITextGenerator* own = RGUITextGenerators::GetGenerator(RString("24"), settings, false);
    const std::vector<RGUIVertex> expected = verticesOf(*own, unitsPerPixel).first;
    ASSERT_EQ(expected.size(), 8u);

    RGUITextGenerator* shared = RGUITextGenerators::GetGenerator(RString("24"), settings, true);
    const auto [first, id] = verticesOf(*shared, unitsPerPixel);
    EXPECT_GT(id, 0);
    // Later users get what the first one got, whatever scale they ask for.
    const auto [again, sameId] = verticesOf(*shared, 2 * unitsPerPixel);
    EXPECT_EQ(sameId, id);
    RGUITextGenerators::ReleaseGenerator(shared);
    // Two characters give three entries, because the layout closes with one more for the end of
    // the text. Giving the generator back does not empty it at once.
    EXPECT_EQ(shared->GetCharacters().size(), 3u) << "just given back";
    idleOthers();
    // The generator object stays in the cache and can still be asked after its release. Only its
    // contents are gone, which proves that the next Populate has to lay the text out again.
    EXPECT_TRUE(shared->GetVertices().empty() && shared->GetCharacters().empty() && shared->GetLines().empty());
    ASSERT_EQ(RGUITextGenerators::GetGenerator(RString("24"), settings, true), shared);
    // Three times the scale is asked for after the idle spell, so the remade vertices must go by
    // the scale of the first call and not by that of the current one.
    const auto [afterIdle, idAfterIdle] = verticesOf(*shared, 3 * unitsPerPixel);
    EXPECT_EQ(idAfterIdle, id);
    EXPECT_EQ(shared->GetCharacters().size(), 3u);
    for (const std::vector<RGUIVertex>* vertices : {&first, &again, &afterIdle}) {
        ASSERT_EQ(vertices->size(), expected.size());
        // Position, uv and colour are compared one by one, so that a failure names the vertex and
        // the part that differs.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*vertices)[i].position, expected[i].position) << i;
            EXPECT_EQ((*vertices)[i].uv, expected[i].uv) << i;
            EXPECT_EQ((*vertices)[i].color, expected[i].color) << i;
        }
    }
    RGUITextGenerators::ReleaseGenerator(shared);
    RGUITextGenerators::ReleaseGenerator(own);
}

// Only a layout with vertices keeps its id: an empty one is handed a new id at every call.
TEST(TextSharing, AnEmptySharedLayoutIsGivenANewVerticesIdAtEveryCall) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    const host::TextSettings settings = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    // A tab is a text with a character but nothing to draw, so Populate succeeds and still leaves
    // no vertices.
    RGUITextGenerator* empty = RGUITextGenerators::GetGenerator(RString("\t"), settings, true);
    ASSERT_TRUE(empty->Populate("\t", settings));
    ASSERT_TRUE(empty->GetVertices().empty());
    const int first = empty->GetMeshVertices(1).verticesId;
    EXPECT_GT(first, 0);
    // Ids come from one running counter, so with no other layout asking in between the second id
    // is exactly one higher.
    EXPECT_EQ(empty->GetMeshVertices(1).verticesId, first + 1);
    RGUITextGenerator* full = RGUITextGenerators::GetGenerator(RString("24"), settings, true);
    ASSERT_TRUE(full->Populate("24", settings));
    const int kept = full->GetMeshVertices(1).verticesId;
    // The contrast to the empty layout: with vertices to keep, a second call gives the same id and
    // draws nothing from the counter.
    EXPECT_EQ(full->GetMeshVertices(1).verticesId, kept);
    for (RGUITextGenerator* generator : {empty, full}) RGUITextGenerators::ReleaseGenerator(generator);
}

// Longer texts are seldom repeated, and their layouts are not kept for meshes to share: they count in UTF-16 units.
TEST(TextSharing, OnlyTextsShorterThan128UnitsKeepAVerticesId) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    const host::TextSettings settings = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    // The limit lies between 127 and 128 units. The third text is 3 + 126 = 129 bytes long in
    // UTF-8 but only 1 + 126 = 127 units, so counting bytes would wrongly refuse it.
    const std::pair<std::string, bool> cases[] = {
        {std::string(127, 'x'), true}, {std::string(128, 'x'), false}, {"国" + std::string(126, 'x'), true}};
    for (const auto& [text, isKept] : cases) {
        RGUITextGenerator* generator = RGUITextGenerators::GetGenerator(RString(text), settings, true);
        ASSERT_TRUE(generator->Populate(text, settings));
        // A layout that is not kept has no positive id. On failure the length in bytes is printed,
        // which is 127, 128 or 129 and so tells the cases apart.
        EXPECT_EQ(generator->GetMeshVertices(1).verticesId > 0, isKept) << text.size();
        RGUITextGenerators::ReleaseGenerator(generator);
    }
}

// A generator given back once too often and then taken again is in use, and stays out of the idle release.
TEST(TextSharing, AGeneratorGivenBackOnceTooOftenAndTakenAgainIsNotRecycledUnderItsUser) {
    StepFrames(0);
    // The clock moves first, then the frame time, and only then does the cache look for idle
    // generators, so that it judges them by the new time.
    const auto idleFor = [](double seconds) {
        host::Clock::Advance(seconds);
        SRPTime::Update();
        RGUITextGenerators::Update();
    };
    idleFor(1);
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    const host::TextSettings settings = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    const auto idleForMinutes = [&] {
        for (int minute = 0; minute < 3; ++minute) idleFor(60);
    };
    // Three idle minutes clear out what earlier work left behind. Idle generators still count as
    // used, so letting them go later would change the figure that is compared below.
    idleForMinutes();
    RGUITextGenerator* shared = RGUITextGenerators::GetGenerator(RString("Twice"), settings, true);
    RGUITextGenerators::ReleaseGenerator(shared);
    {
        // The second release logs an error on purpose, and the capture takes it in.
        LogCapture log;
        RGUITextGenerators::ReleaseGenerator(shared);
    }
    ASSERT_EQ(RGUITextGenerators::GetGenerator(RString("Twice"), settings, true), shared);
    // The figure is read while the generator is out. If the surplus release made it look idle, the
    // next three minutes would recycle it and the count would drop by one.
    const int used = RGUITextGenerators::usingGeneratorCount;
    idleForMinutes();
    EXPECT_EQ(RGUITextGenerators::usingGeneratorCount, used) << "still out";
    RGUITextGenerators::ReleaseGenerator(shared);
}

// A game stop forgets every shared generator but still counts those that texts hold, shared or not, until they are
// given back: the figures never go below zero.
TEST(TextSharing, AGameStopKeepsCountingTheGeneratorsThatTextsStillHold) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    const host::TextSettings settings = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    RGUITextGenerators::OnGameStop();
    // The figure is read after a first stop, when idle shared generators are forgotten already.
    // What remains is held by texts such as the label, and the second stop leaves that alone.
    const int before = RGUITextGenerators::usingGeneratorCount;
    RGUITextGenerator* held[] = {RGUITextGenerators::GetGenerator(RString("Held"), settings, true),
                                 RGUITextGenerators::GetGenerator(RString("Held"), settings, false)};
    RGUITextGenerators::OnGameStop();
    EXPECT_EQ(RGUITextGenerators::usingGeneratorCount, before + 2);
    EXPECT_GE(RGUITextGenerators::totalGeneratorCount, RGUITextGenerators::usingGeneratorCount);
    // The old generator is still held here, so its address cannot have been used again and a
    // different pointer really means a new generator.
    RGUITextGenerator* again = RGUITextGenerators::GetGenerator(RString("Held"), settings, true);
    EXPECT_NE(again, held[0]) << "no longer shared";
    for (RGUITextGenerator* generator : held) RGUITextGenerators::ReleaseGenerator(generator);
    // The count was before + 2 with the held pair and before + 3 with the new one. Giving back the
    // pair takes two off at once, with no idle time, since the cache no longer knows them.
    EXPECT_EQ(RGUITextGenerators::usingGeneratorCount, before + 1);
    RGUITextGenerators::ReleaseGenerator(again);
}

// A text held over a game stop keeps its mesh under its vertices id, so no later layout may be given that id.
TEST(TextSharing, VerticesIdsGoOnCountingOverAGameStop) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    const host::TextSettings settings = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    const auto idOf = [&](RGUITextGenerator* generator, std::string_view text) {
        EXPECT_TRUE(generator->Populate(text, settings));
        return generator->GetMeshVertices(1).verticesId;
    };
    RGUITextGenerator* held = RGUITextGenerators::GetGenerator(RString("Held"), settings, true);
    // The generator is not given back before the stop, so its id is still in use when the counter
    // is asked for the next one.
    const int heldId = idOf(held, "Held");
    EXPECT_GT(heldId, 0);
    RGUITextGenerators::OnGameStop();
    RGUITextGenerator* later = RGUITextGenerators::GetGenerator(RString("Later"), settings, true);
    // Larger, and not merely different, is what is asked for: a counter that started again at the
    // stop would hand out low ids that a held mesh may still carry.
    EXPECT_GT(idOf(later, "Later"), heldId);
    RGUITextGenerators::ReleaseGenerator(held);
    RGUITextGenerators::ReleaseGenerator(later);
}

// What an idle layout gives back is made again from its text and settings alone, whatever they hold.
TEST(TextSharing, ALayoutGivenBackWhileIdleComesBackAsItWasAndAsAPrivateOneLaysItOut) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "Text": {"text": "42", "fontSize": 20}}]})");
    StepFrames(2);
    const host::TextSettings base = ui.Get<RGUIText>("Label")->GetGenerationSettings();
    const float unitsPerPixel = 1 / base.scaleFactor;
    // A copy of everything that a generator tells about its layout. It owns its vectors, so it
    // outlives the moment when the generator empties its own.
    struct Layout {
        std::vector<host::TextVertex> quads;
        std::vector<host::TextLine> lines;
        std::vector<host::TextCharacter> characters;
        int visibleCount = 0;
        Rect extents;
        int usedFontSize = 0;
        std::vector<RGUIVertex> vertices;
        int verticesId = 0;
    };
    const auto layOut = [&](RGUITextGenerator& generator, std::string_view text, const host::TextSettings& settings) {
        EXPECT_TRUE(generator.Populate(text, settings));
        const auto [vertices, id] = generator.GetMeshVertices(unitsPerPixel);
        return Layout{{generator.GetVertices().begin(), generator.GetVertices().end()},
                      {generator.GetLines().begin(), generator.GetLines().end()},
                      {generator.GetCharacters().begin(), generator.GetCharacters().end()},
                      generator.GetVisibleCharacterCount(),
                      generator.GetExtents(),
                      generator.GetUsedFontSize(),
                      {vertices.begin(), vertices.end()},
                      id};
    };
    const auto sameBits = [](const auto& a, const auto& b) {
        // The sizes are compared first, because memcmp reads as many bytes from b as a holds.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), std::span(a).size_bytes()) == 0;
    };
    // The vertices id is left out, as a private layout has none and would never match a shared one
    // in that.
    const auto expectSame = [&](const Layout& got, const Layout& expected, const char* what) {
        EXPECT_TRUE(sameBits(got.quads, expected.quads)) << what;
        EXPECT_TRUE(sameBits(got.lines, expected.lines)) << what;
        EXPECT_TRUE(sameBits(got.characters, expected.characters)) << what;
        EXPECT_TRUE(sameBits(got.vertices, expected.vertices)) << what;
        EXPECT_EQ(got.visibleCount, expected.visibleCount) << what;
        EXPECT_EQ(got.extents, expected.extents) << what;
        EXPECT_EQ(got.usedFontSize, expected.usedFontSize) << what;
    };
    struct Case {
        const char* text;
        void (*adjust)(host::TextSettings&);
        /// That the settings took hold.
        std::size_t leastLines = 1;
    };
    const Case cases[] = {
        {"7", [](host::TextSettings&) {}},
        {"a <b>bold</b> and <color=#ff0000>red</color> word",
         [](host::TextSettings& settings) { settings.richText = true; }},
        {"two words\nand a second line that wraps twice over",
         [](host::TextSettings& settings) {
             // At 60 units wide the long second line has to break, which together with the first
             // line gives the three lines or more that the case asks for.
             settings.extents = {60, 400};
             settings.horizontalOverflow = host::HorizontalOverflow::Wrap;
             settings.lineSpacing = 1.5f;
         },
         3},
        {"fits its box",
         [](host::TextSettings& settings) {
             // Best fit picks the size itself, between 4 and 40, for a box of 50 by 18. The
             // settings alone do not tell the size, so it must come out the same when the text is
             // laid out again.
             settings.bestFit = true;
             settings.minSize = 4;
             settings.maxSize = 40;
             settings.extents = {50, 18};
             settings.anchor = host::TextAnchor::MiddleCenter;
         }},
    };
    for (const Case& row : cases) {
        host::TextSettings settings = base;
        row.adjust(settings);
        const RString text(row.text);
        RGUITextGenerator* own = RGUITextGenerators::GetGenerator(text, settings, false);
        const Layout fresh = layOut(*own, row.text, settings);
        // A private generator hands out its vertices under id 0, which marks them as not to be
        // shared.
        EXPECT_EQ(fresh.verticesId, 0) << row.text;
        EXPECT_GE(fresh.lines.size(), row.leastLines) << row.text;
        // If best fit had settled on the size it was given, the case would not differ from a plain
        // one, so another size is required.
        EXPECT_TRUE(!settings.bestFit || fresh.usedFontSize != settings.fontSize) << row.text << ": best fit";

        RGUITextGenerator* shared = RGUITextGenerators::GetGenerator(text, settings, true);
        const Layout before = layOut(*shared, row.text, settings);
        ASSERT_GT(before.verticesId, 0) << row.text;
        RGUITextGenerators::ReleaseGenerator(shared);
        IdleOthers(settings);
        // Without this check the test could pass on a layout that was simply never given back.
        ASSERT_TRUE(shared->GetCharacters().empty()) << row.text << ": given back";
        ASSERT_EQ(RGUITextGenerators::GetGenerator(text, settings, true), shared) << row.text;
        const Layout after = layOut(*shared, row.text, settings);
        EXPECT_EQ(after.verticesId, before.verticesId) << row.text;
        // The remade layout is held against both the shared one before it and the private one, so
        // a mistake common to both shared layouts would still be noticed.
        expectSame(after, before, row.text);
        expectSame(after, fresh, row.text);
        RGUITextGenerators::ReleaseGenerator(shared);
        RGUITextGenerators::ReleaseGenerator(own);
    }
}

// A text that changes all the time would fill the cache with layouts that nobody shares.
TEST(TextSharing, WithSharedMeshesSwitchedOffEqualTextsEachBuildTheirOwnMesh) {
    for (const bool isShared : {true, false}) {
        // The switch is set before the texts exist, so that they build their very first meshes
        // under it.
        RGUIGraphicMeshPool::isUseSharedMesh = isShared;
        Ui ui;
        ui.Show(R"({"children": [{"name": "A", "Text": {"text": "国王", "fontSize": 30}},
                                {"name": "B", "Text": {"text": "国王", "fontSize": 30}}]})");
        const RGUIGraphicMesh* first = ui.Get<RGUIText>("A")->graphicMesh;
        const RGUIGraphicMesh* second = ui.Get<RGUIText>("B")->graphicMesh;
        // The switch is shared by the whole program and is put back before the first ASSERT, which
        // could otherwise leave the test early with sharing still off for the tests after it.
        RGUIGraphicMeshPool::isUseSharedMesh = true;
        ASSERT_TRUE(first && second) << isShared;
        EXPECT_EQ(first == second, isShared);
        EXPECT_EQ(first->IsSharedMesh(), isShared);
        EXPECT_EQ(second->vertexCount, 8) << isShared;
    }
}

TEST(TextSharing, ATextLeavesTheCacheAtItsFifthChangeUnlessItWasSwitchedOffSince) {
    Ui ui;
    const auto label = [](std::string_view name) {
        return Format(R"({{"name": "{0}", "Text": {{"text": "42", "fontSize": 20}}}})", name);
    };
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}, {3}]}})", label("Twin"), label("Four"), label("Five"),
                   label("Paused")));
    StepFrames(2);
    // Twin is never changed, so it keeps the shared mesh for 42 in use and gives the others
    // something to come back to.
    const RGUIGraphicMesh* shared = ui.Get<RGUIText>("Twin")->graphicMesh;
    ASSERT_TRUE(shared);
    struct Case {
        const char* name;
        int changes;
        bool isShared;
    };
    // Return to 42 is itself a change. Four makes three changes in the loop and a fourth after it,
    // so it still shares, while Five reaches its fifth and leaves. Paused also makes five, but
    // only three of them come after it was switched off.
    for (const Case& row : {Case{"Four", 4, true}, Case{"Five", 5, false}, Case{"Paused", 5, true}}) {
        RGUIText* text = ui.Get<RGUIText>(row.name);
        ASSERT_EQ(text->graphicMesh, shared) << row.name;
        for (int change = 1; change < row.changes; ++change) {
            text->SetText(std::to_string(change));
            StepFrames(1);
            // The name is a char pointer, so it is turned into a string view to compare the
            // letters and not the addresses.
            if (row.name == std::string_view("Paused") && change == 2) {
                text->node->SetGoActive(false);
                text->node->SetGoActive(true);
            }
        }
        text->SetText("42");
        StepFrames(1);
        EXPECT_EQ(text->graphicMesh == shared, row.isShared) << row.name;
    }
}

// A text given a font other than the default stops sharing for the rest of its time out of the pool, even once it is
// back on the default font with its twin's text.
TEST(TextSharing, ATextGivenAnotherFontSharesNothingAfterwards) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Twin", "Text": {"text": "42", "fontSize": 20}},
                            {"name": "Titled", "Text": {"text": "42", "fontSize": 20}},
                            {"name": "Loader", "TextMesh": {"text": "42", "font": "title_ttf.ttf"}}]})");
    // Loader is there only to have the title font loaded, so the font can be fetched below without
    // waiting for it again.
    ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
    StepFrames(2);
    host::Font* title = RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), "title_ttf.ttf", 0);
    // If the title font had fallen back to the default one, setting it would be no change of font
    // and the test would prove nothing.
    ASSERT_TRUE(title && title != RGUICore::defaultFont.Get());
    const RGUIGraphicMesh* shared = ui.Get<RGUIText>("Twin")->graphicMesh;
    RGUIText* titled = ui.Get<RGUIText>("Titled");
    ASSERT_TRUE(shared);
    ASSERT_EQ(titled->graphicMesh, shared);

    titled->SetFont(RGUICore::defaultFont.Get());
    StepFrames(1);
    EXPECT_EQ(titled->graphicMesh, shared) << "the font it has already";
    titled->SetFont(title);
    StepFrames(1);
    EXPECT_NE(titled->graphicMesh, shared);
    titled->SetFont(RGUICore::defaultFont.Get());
    // The detour over another text makes the label ask for 42 again. These are only two changes of
    // text, short of the five after which a text leaves the cache anyway, so it is the font that
    // ended the sharing.
    titled->SetText("7");
    StepFrames(1);
    titled->SetText("42");
    StepFrames(1);
    EXPECT_EQ(titled->GetFont(), RGUICore::defaultFont.Get());
    EXPECT_NE(titled->graphicMesh, shared);
    EXPECT_EQ(ui.Get<RGUIText>("Twin")->graphicMesh, shared);
}

// A script that sets a label to something else and back before it is drawn has still given it another text.
TEST(TextSharing, ATextSetBackByAScriptBeforeItIsDrawnCountsAsAChange) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Twin", "Text": {"text": "42", "fontSize": 20}},
                            {"name": "Flip", "Text": {"text": "42", "fontSize": 20}}]})");
    StepFrames(2);
    const RGUIGraphicMesh* shared = ui.Get<RGUIText>("Twin")->graphicMesh;
    ASSERT_TRUE(shared);
    ASSERT_EQ(ui.Get<RGUIText>("Flip")->graphicMesh, shared);
    for (int flip = 1; flip <= 5; ++flip) {
        // Both assignments run in one script call with no frame between them, so the text that
        // gets drawn is 42 each time.
        ASSERT_EQ(ui.Run("local flip = Find('Flip', 'Text') flip.text = '7' flip.text = '42'"), "");
        StepFrames(1);
        // Each flip counts once although it sets the text twice: after four flips and eight
        // assignments the label still shares, and the fifth flip takes it out.
        EXPECT_EQ(ui.Get<RGUIText>("Flip")->graphicMesh == shared, flip < 5) << flip;
    }
}

// A text that left the cache writes its own mesh another way, which must draw what the shared one draws.
TEST(TextSharing, ATextThatLeftTheCacheDrawsTheMeshOfItsSharedTwinToTheBit) {
    Ui ui;
    const auto label = [](std::string_view name) {
        // All four channels of the colour differ, so a channel written in the wrong place shows up
        // in the bits, and an alpha below full brings transparency into the comparison.
        return Format(R"({{"name": "{0}", "Text": {{"text": "4 2", "fontSize": 20, "color": "#80FF40C0"}}}})", name);
    };
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", label("Twin"), label("Changing")));
    StepFrames(2);
    RGUIText* twin = ui.Get<RGUIText>("Twin");
    RGUIText* changing = ui.Get<RGUIText>("Changing");
    // Five changes take the label out of the cache. Only then does it return to its twin's text,
    // so the mesh it draws is one it wrote itself.
    for (int change = 1; change <= 5; ++change) {
        changing->SetText(std::to_string(change));
        StepFrames(1);
    }
    changing->SetText("4 2");
    StepFrames(1);
    ASSERT_TRUE(twin->graphicMesh && changing->graphicMesh);
    ASSERT_NE(changing->graphicMesh, twin->graphicMesh);
    // Three characters of four vertices each make 12, so the space has its quad too and must be
    // written the same way in both meshes.
    ASSERT_EQ(twin->graphicMesh->vertexCount, 12);
    const auto bits = [](const auto& values) {
        // A string of the raw bytes compares length and contents in one step, whatever the element
        // type is.
        return std::string(reinterpret_cast<const char*>(values.data()), values.size_bytes());
    };
    EXPECT_EQ(bits(changing->graphicMesh->GetVertices()), bits(twin->graphicMesh->GetVertices()));
    EXPECT_EQ(bits(changing->graphicMesh->GetIndices()), bits(twin->graphicMesh->GetIndices()));
    EXPECT_EQ(changing->graphicMesh->bounds, twin->graphicMesh->bounds);
    EXPECT_EQ(changing->graphicMesh->isTransparentMesh, twin->graphicMesh->isTransparentMesh);
    EXPECT_TRUE(changing->graphicMesh->useVertexColor);
}

/// The engine's frames, as far as the cache sees them.
void IdleFor(double seconds) {
    host::Clock::Advance(seconds);
    SRPTime::Update();
    RGUITextGenerators::Update();
}

/// The generator cache started afresh on the least memory, whose idle time is thirty seconds, and put back as it was.
struct LeastMemoryCache {
    LeastMemoryCache() {
        StepFrames(0);
        IdleFor(1);
        // The capacity has to be lowered before Initialize, which starts the cache on the release
        // time that goes with it.
        capacity = std::exchange(WebGLMemory::memoryCapacity, MemoryCapacity::Lowest);
        RGUITextGenerators::Initialize();
        // Read after Initialize, so that only generators taken from here on count in UsedNow.
        usedBefore = RGUITextGenerators::usingGeneratorCount;
    }
    ~LeastMemoryCache() {
        // The same order as in the constructor: the old capacity first, then a fresh start that
        // takes it up.
        WebGLMemory::memoryCapacity = capacity;
        RGUITextGenerators::Initialize();
    }
    int UsedNow() const { return RGUITextGenerators::usingGeneratorCount - usedBefore; }

    MemoryCapacity capacity{};
    int usedBefore = 0;
};

TEST(TextSharing, ATextAndItsSettingsShareOneGeneratorInUpToSixVariantsUntilItHasBeenIdleForTheReleaseTime) {
    const LeastMemoryCache cache;
    const auto usedNow = [&] { return cache.UsedNow(); };

    host::TextSettings settings;
    settings.color = Color(0.5f, 0.5f, 0.5f, 1);
    settings.extents = {1000, 60.5f};
    settings.lineSpacing = settings.scaleFactor = 1;
    RGUITextGenerator* shared = RGUITextGenerators::GetGenerator(RString("Kept"), settings, true);
    // Floats within a millionth of the larger one are equal, a colour's channels among them.
    host::TextSettings near = settings;
    // The difference of 0.0005 is within a millionth of 1000, which is 0.001, so these settings
    // count as the same.
    near.extents.x = 1000.0005f;
    near.lineSpacing = near.scaleFactor = 1.0000002f;
    // The text comes from a separate string, so the match has to go by its contents.
    EXPECT_EQ(RGUITextGenerators::GetGenerator(RString(std::string("Kept")), near, true), shared);
    host::TextSettings tinted = settings;
    // Here the difference is 0.000004, and a millionth of 0.5 is only 0.0000005, so the tint makes
    // a variant of its own.
    tinted.color.r = 0.500004f;
    RGUITextGenerator* other = RGUITextGenerators::GetGenerator(RString("Kept"), tinted, true);
    EXPECT_NE(other, shared);
    std::vector<RGUITextGenerator*> variants;
    // Four sizes join the plain and the tinted variant, which makes the six that one text may
    // have. The near settings above have added none.
    for (int size = 1; size <= 4; ++size) {
        settings.fontSize = size;
        variants.push_back(RGUITextGenerators::GetGenerator(RString("Kept"), settings, true));
    }
    EXPECT_EQ(usedNow(), 6);
    // A seventh variant gets a generator of its own each time, which goes back as soon as it is given back.
    settings.fontSize = 5;
    RGUITextGenerator* seventh[] = {RGUITextGenerators::GetGenerator(RString("Kept"), settings, true),
                                    RGUITextGenerators::GetGenerator(RString("Kept"), settings, true)};
    EXPECT_NE(seventh[0], seventh[1]);
    for (RGUITextGenerator* generator : seventh) RGUITextGenerators::ReleaseGenerator(generator);
    EXPECT_EQ(usedNow(), 6);

    for (RGUITextGenerator* generator : variants) RGUITextGenerators::ReleaseGenerator(generator);
    // The plain generator was handed out twice, once for the near settings, and so is given back
    // twice.
    for (RGUITextGenerator* generator : {shared, shared, other}) RGUITextGenerators::ReleaseGenerator(generator);
    {
        LogCapture log;
        // One release more than it was taken, which brings its reference count to -1.
        RGUITextGenerators::ReleaseGenerator(other);
        EXPECT_THAT(log.GetLines(),
                    testing::ElementsAre(testing::EndsWith("ReleaseGenerator BigBug!!!, 引用计数小于0, -1")));
    }
    IdleFor(29);
    EXPECT_EQ(usedNow(), 6) << "idle, and kept for thirty seconds on the least memory";
    // That makes 30.5 seconds in all, past the thirty. Five of the six go, and only the tinted one
    // stays.
    IdleFor(1.5);
    EXPECT_EQ(usedNow(), 1) << "one given back once too often is kept";

    EXPECT_EQ(RGUITextGenerators::GetGenerator(RString("Kept"), tinted, true), other);
    RGUITextGenerators::ReleaseGenerator(other);
}

TEST(TextSharing, EachSharedGeneratorMatchesTheSettingsItWasMadeForThoughOthersWereMadeForSettingsNearThem) {
    const LeastMemoryCache cache;
    std::vector<RGUITextGenerator*> held;
    // Every request is noted, including those that return a generator already held, so the loop at
    // the end gives each one back as often as it was taken.
    const auto get = [&held](const char* text, const host::TextSettings& settings) {
        return held.emplace_back(RGUITextGenerators::GetGenerator(RString(text), settings, true));
    };

    host::TextSettings settings;
    settings.extents = {100, 20};
    settings.lineSpacing = settings.scaleFactor = 1;
    // Each is near the one before it, but the last is not near the first.
    host::TextSettings nearer = settings, nearest = settings;
    // A millionth of 100 is 0.0001. Each step of 0.00008 is below it, but the two together make
    // 0.00016, which is above.
    nearer.extents.x = 100.00008f;
    nearest.extents.x = 100.00016f;
    RGUITextGenerator* first = get("A", settings);
    RGUITextGenerator* second = get("B", nearer);
    // This holds only if the generator for B was filed under its own 100.00008. Filed under the
    // near settings of A, at 100, it would be too far from 100.00016 to match.
    EXPECT_EQ(get("B", nearest), second);
    EXPECT_NE(get("A", nearest), first);
    EXPECT_EQ(get("A", settings), first);
    // Settings that match nothing, not even themselves, still let their generators go in time.
    host::TextSettings unmatched = settings;
    unmatched.color.a = std::numeric_limits<float>::quiet_NaN();
    // NaN equals nothing, so every request makes a new generator. A cache that looked for them by
    // comparing settings when their time is up would never find them.
    EXPECT_NE(get("A", unmatched), get("A", unmatched));
    EXPECT_GT(cache.UsedNow(), 4);

    for (RGUITextGenerator* generator : held) RGUITextGenerators::ReleaseGenerator(generator);
    IdleFor(31);
    // A few more short frames give the release further updates in which to finish.
    for (int frame = 0; frame < 3; ++frame) IdleFor(0.1);
    EXPECT_EQ(cache.UsedNow(), 0);
}

TEST(TextSharing, ATextOnTheDefaultFontGivesBackNoReferenceThatItNeverTook) {
    Ui ui;
    const std::string name(FontNames::kMinFontResource);
    // The node attaches the default font as a resource of its own and also has a text that uses
    // it, so two parts deal with one asset but only the attachment has taken a reference.
    ui.Define("attached", Format(R"({{"Text": {{}}, "ResourceAssetAttach": {{"name": "{0}"}}}})", name));
    ui.Show(R"({"Text": {}})");
    ASSERT_NE(RGUIFonts::GetDefaultFont(0), nullptr);
    const Ref<host::Object> held(RGUIResourceAssetAttach::GetResourceAsset(name));
    ASSERT_TRUE(held);

    // Switching the node off makes the attachment give its reference back. If the text gave one
    // back as well, the count would be one too low and the sweep below could unload a font still
    // in use.
    ui.ShowDefined("attached")->SetGoActive(false);
    StepFrames(2);
    RGUIResourceAssetAttach::TryReleaseResourceAssets();
    StepFrames(2);
    // The same object must still be found under the name after the sweep, not a copy loaded anew.
    EXPECT_EQ(RGUIResourceAssetAttach::GetResourceAsset(name), held.Get());
}

}  // namespace
}  // namespace skiff::test
