#include <algorithm>
#include <functional>

#include "core/game_engine_state.h"
#include "core/player_prefs_hooks.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/unicode.h"
#include "host/scene/transform.h"
#include "labels.h"
#include "object/data/data.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "pack/byte_writer.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_names.h"
#include "ui/text/fonts/font_update_tracker.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/sdf/sdf_font.h"
#include "ui/text/text_mesh.h"
#include "ui/text/text_modifiers.h"

namespace skiff::test {
namespace {

TEST(Text, RichLabelsShareAMeshSurviveAnAtlasRebuildAndFollowScripts) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "A", "Text": {"text": "Hi <color=#ff0000><b>世界</b></color>, 你好 wrap", "fontSize": 22}},
        {"name": "B", "Text": {"text": "Hi <color=#ff0000><b>世界</b></color>, 你好 wrap", "fontSize": 22}}]})");
    RGUIText* text = ui.Get<RGUIText>("A");
    EXPECT_EQ(text->graphicMesh, ui.Get<RGUIText>("B")->graphicMesh);
    const host::Image before = ui.Screenshot("text_rich");
    EXPECT_GT(CountNear(before, kRed), 100);

    // A dynamic font's atlas is its own texture: a font without a material redraws its texts all the same.
    ASSERT_EQ(text->GetFont()->GetMaterial(), nullptr);
    EXPECT_TRUE(text->OnRebuildFont());
    text->GetFont()->RebuildAtlas();
    EXPECT_TRUE(ui.Screenshot().rgba == before.rgba);

    EXPECT_EQ(ui.Run("label = Find('A'):GetComponent(typeof(OrvelEngine.UI.Text)) label.text = '波'"), "");
    StepFrames(1);
    EXPECT_EQ(text->graphicMesh->vertexCount, 4);
    EXPECT_EQ(ui.Run("label:DoNumberTo(0, 5000000000, 0.1)"), "");
    StepSeconds(0.3f);
    EXPECT_EQ(ui.Eval("label.text"), "5000000000");

    ui.Restart();
    ui.ShowDefined("view");
    EXPECT_TRUE(ui.Screenshot().rgba == before.rgba);
}

TEST(Text, ASceneLabelDrawsAndFollowsItsFontAndScripts) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "layer": "UI",
                             "TextMesh": {"text": "<color=#00ff00>国王</color>", "fontSize": 40}}]})");
    ui.Find("Label")->transform->SetLocalScale({10, 10, 10});
    const host::Image before = ui.Screenshot("text_mesh");
    EXPECT_GT(CountNear(before, kGreen), 300);
    // As for texts: the dynamic font keeps its atlas without a material, and its labels are laid out again.
    ASSERT_EQ(RGUICore::defaultFont->GetMaterial(), nullptr);
    EXPECT_TRUE(ui.Get<RGUITextMesh>("Label")->OnRebuildFont());
    RGUICore::defaultFont->RebuildAtlas();
    EXPECT_TRUE(ui.Screenshot().rgba == before.rgba);
    EXPECT_EQ(ui.Run("Find('Label', 'TextMesh').text = ''"), "");
    EXPECT_EQ(CountNear(ui.Screenshot(), kGreen), 0);
}

TEST(Text, ASceneLabelKeepsOneMeshThroughItsPoolAndSkipsTheHostsChecksOffTheInsideNetwork) {
    Ui ui;
    const char* kLabel = R"({{"children": [{{"name": "{0}", "TextMesh": {{"text": "国王", "fontSize": 40}}}}]}})";
    ui.Define("again", Format(kLabel, "B")).Show(Format(kLabel, "A"));
    RGUITextMesh* label = ui.Get<RGUITextMesh>("A");
    const Ref<RMesh> mesh = ui.Find("A")->GetCom<RGUIMeshFilter>()->GetSharedMesh();
    ASSERT_TRUE(mesh);
    // The engine built these indices itself: the host neither checks them nor works out the bounds of the sub-mesh.
    EXPECT_EQ(mesh->GetHostMesh()->GetSubMesh(0).bounds.GetSize(), Vector3());
    EXPECT_NE(mesh->GetBounds().GetSize(), Vector3());
    SystemInfos::s_isInsideNetWork = true;
    label->SetText("国");
    SystemInfos::s_isInsideNetWork = false;
    EXPECT_NE(mesh->GetHostMesh()->GetSubMesh(0).bounds.GetSize(), Vector3());
    // The shorter text is written over the longer one's quads, and none of those is left behind.
    EXPECT_EQ(mesh->GetVertexCount(), 4);

    // Back in the pool the component keeps its mesh, emptied, and shows it again on the next node it serves.
    // A destroyed label hears of no atlas rebuild while it waits for its pool.
    RGUINode* node = ui.Find("A");
    RGUIGameObjects::Destroy(node->GetGameObject());
    RGUINodeTree::UpdateDestroyNodes();
    RGUICore::defaultFont->RebuildAtlas();
    EXPECT_EQ(node->GetCom<RGUIMeshFilter>()->GetSharedMesh(), nullptr);
    StepFrames(2);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    ui.ShowDefined("again");
    ASSERT_EQ(ui.Get<RGUITextMesh>("B"), label);
    EXPECT_EQ(ui.Find("B")->GetCom<RGUIMeshFilter>()->GetSharedMesh(), mesh.Get());
    EXPECT_EQ(mesh->GetVertices().size(), 8u);
}

// Only the default font's atlas is put on the label material; a label in any other font needs a material of its own.
TEST(Text, ASceneLabelInAnotherFontIsLaidOutButKeepsItsMaterialAndIgnoresAtlasRebuilds) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Plain", "TextMesh": {"text": "国王", "fontSize": 40}},
        {"name": "Title", "TextMesh": {"text": "国王", "fontSize": 40, "font": "title_ttf.ttf"}}]})");
    ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
    const host::Font* font = RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), "title_ttf.ttf", 0);
    ASSERT_TRUE(font && font != RGUICore::defaultFont.Get());
    RMaterial* labelMaterial = ui.Find("Plain")->GetCom<RGUIMeshRenderer>()->GetSharedMaterial();
    ASSERT_TRUE(labelMaterial);

    RGUITextMesh* title = ui.Get<RGUITextMesh>("Title");
    title->SetText("国王们");
    EXPECT_EQ(ui.Find("Title")->GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetVertexCount(), 12);
    RGUIMeshRenderer* renderer = ui.Find("Title")->GetCom<RGUIMeshRenderer>();
    EXPECT_NE(renderer->GetSharedMaterial(), labelMaterial);
    // Nor does a material that it was given follow the default atlas.
    renderer->SetSharedMaterial(labelMaterial);
    EXPECT_FALSE(title->OnRebuildFont());
    EXPECT_TRUE(ui.Get<RGUITextMesh>("Plain")->OnRebuildFont());
}

TEST(Text, ASceneLabelWithoutAFontStillHandsItsEmptyMeshToTheFilter) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Label", "TextMesh": {"text": "国王", "fontSize": 40, "font": ""}}]})");
    const Ref<RMesh> mesh = ui.Find("Label")->GetCom<RGUIMeshFilter>()->GetSharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
}

TEST(Text, ASceneLabelPlacesItsBlockAroundTheOriginAtATenthOfItsPixels) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Flat", "RectTransform": {"sizeDelta": [300, 100]}, "Text": {"text": "国", "fontSize": 40}},
        {"name": "UpperLeft", "TextMesh": {"text": "国国", "fontSize": 40, "anchor": "UpperLeft"}},
        {"name": "MiddleCenter", "TextMesh": {"text": "国国", "fontSize": 40, "anchor": "MiddleCenter"}},
        {"name": "LowerRight", "TextMesh": {"text": "国国", "fontSize": 40, "anchor": "LowerRight"}}]})");
    const Vector4 flatLow = ui.Get<RGUIText>("Flat")->graphicMesh->GetVertex(0).position;
    const Vector4 flatHigh = ui.Get<RGUIText>("Flat")->graphicMesh->GetVertex(2).position;
    const float glyphWidth = std::abs(flatHigh.x - flatLow.x);
    ASSERT_GT(glyphWidth, 10);

    // The origin's share of the block's width and of its height, from the left and from the top.
    const std::tuple<const char*, float, float> cases[] = {
        {"UpperLeft", 0, 0}, {"MiddleCenter", 0.5f, 0.5f}, {"LowerRight", 1, 1}};
    for (const auto& [name, acrossShare, downShare] : cases) {
        const RMesh* mesh = ui.Find(name)->GetCom<RGUIMeshFilter>()->GetSharedMesh();
        ASSERT_NE(mesh, nullptr) << name;
        const std::vector<Vector3> points = mesh->GetVertices();
        ASSERT_EQ(points.size(), 8u) << name;
        Vector2 low{kInfinity, kInfinity};
        Vector2 high = -low;
        for (const Vector3& point : points) {
            low = Min(low, Vector2(point.x, point.y));
            high = Max(high, Vector2(point.x, point.y));
        }
        EXPECT_NEAR(Lerp(low.x, high.x, acrossShare), 0, 1e-4f) << name;
        EXPECT_NEAR(Lerp(high.y, low.y, downShare), 0, 1e-4f) << name;
        EXPECT_NEAR(points[2].x - points[0].x, glyphWidth / 10, 1e-3f) << name;
    }
}

// Each vertex is its generator position at a tenth, plus one offset taken from the bounds of those tenths, so that the
// edges the anchor names lie exactly on the origin.
TEST(Text, ASceneLabelsVerticesAreItsScaledGlyphsMovedByTheOffsetOfTheScaledBounds) {
    constexpr std::string_view kText = "国王 Ag";
    constexpr int kFontSize = 37;
    constexpr int kAnchorCount = 9;
    std::vector<host::TextAnchor> anchors;
    for (int code = 0; code < kAnchorCount; ++code) anchors.push_back(static_cast<host::TextAnchor>(code));
    std::string children;
    for (const host::TextAnchor anchor : anchors) {
        children += Format(R"({0}{{"name": "{1}", "TextMesh": {{"text": "{2}", "fontSize": {3}, "anchor": "{1}"}}}})",
                           children.empty() ? "" : ",", EnumName(anchor), kText, kFontSize);
    }
    Ui ui;
    ui.Show(Format(R"({{"children": [{0}]}})", children));

    // The layout that the label asks of its generator.
    host::TextSettings settings;
    settings.font = RGUICore::defaultFont.Get();
    settings.fontSize = kFontSize;
    settings.anchor = host::TextAnchor::MiddleLeft;
    settings.extents = {1000, 1000};
    settings.pivot = {0.5f, 0.5f};
    host::TextGenerator generator;
    ASSERT_TRUE(generator.Populate(kText, settings));
    std::vector<Vector3> tenths;
    Vector2 low{kInfinity, kInfinity};
    Vector2 high = -low;
    for (const host::TextVertex& vertex : generator.GetVertices()) {
        const Vector3& tenth = tenths.emplace_back(vertex.position * 0.1f);
        low = Min(low, Vector2(tenth.x, tenth.y));
        high = Max(high, Vector2(tenth.x, tenth.y));
    }
    ASSERT_GE(tenths.size(), 12u);

    for (const host::TextAnchor anchor : anchors) {
        const int column = ToUnderlying(anchor) % 3, row = ToUnderlying(anchor) / 3;
        const Vector3 offset{-(column == 0   ? low.x
                               : column == 1 ? (low.x + high.x) / 2
                                             : high.x),
                             -(row == 0   ? high.y
                               : row == 1 ? (low.y + high.y) / 2
                                          : low.y),
                             0};
        const RMesh* mesh = ui.Find(std::string(EnumName(anchor)))->GetCom<RGUIMeshFilter>()->GetSharedMesh();
        ASSERT_NE(mesh, nullptr) << EnumName(anchor);
        const std::vector<Vector3> points = mesh->GetVertices();
        ASSERT_EQ(points.size(), tenths.size()) << EnumName(anchor);
        for (std::size_t index = 0; index < points.size(); ++index) {
            const Vector3 expected = tenths[index] + offset;
            EXPECT_EQ(points[index].x, expected.x) << EnumName(anchor) << " " << index;
            EXPECT_EQ(points[index].y, expected.y) << EnumName(anchor) << " " << index;
            EXPECT_EQ(points[index].z, expected.z) << EnumName(anchor) << " " << index;
        }
    }
}

TEST(Text, ALabelThatAScriptAddsTakesTheDefaultFontOnceATemplateHasLoadedIt) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [400, 200]}, "children": [{"name": "Label", "Text": {"text": " "}}]})");
    ASSERT_EQ(ui.Run(R"(
        local made = OrvelEngine.GameObject.New("Made", typeof(OrvelEngine.RectTransform))
        made.transform:SetParent(view.transform, false)
        made:GetComponent(typeof(OrvelEngine.RectTransform)).sizeDelta = Vector2.New(300, 100)
        local label = made:AddComponent(typeof(OrvelEngine.UI.Text))
        label.text = "Made from a script"
        label.fontSize = 40
        label.color = Color.New(1, 0, 0))"),
              "");
    EXPECT_GT(CountNear(ui.Screenshot("text_added"), kRed), 100);
    EXPECT_EQ(ui.Get<RGUIText>("Made")->GetFont(), RGUICore::defaultFont.Get());
}

// A text that a script adds beside a canvas renderer that is already shown, on a node that then stays where it is, is
// generated for the node's scale from the first, though no move has made the renderer look at the scale again.
TEST(Text, ALabelAddedBesideAShownRendererKnowsItsScaleBeforeItEverMoves) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [400, 200]}, "Transform": {"scale": [2, 3, 1]},
        "children": [{"name": "Holder", "RectTransform": {"sizeDelta": [300, 100]}}]})");
    ui.Find("Holder")->GetOrAddCom(ComType::CanvasRenderer);
    StepFrames(2);
    ASSERT_EQ(ui.Run(R"(
        local label = Find("Holder"):AddComponent(typeof(OrvelEngine.UI.Text))
        label.text = "Added"
        label.fontSize = 40)"),
              "");
    StepFrames(2);
    const RGUINode& holder = *ui.Find("Holder");
    ASSERT_TRUE(holder.canvasRenderer);
    EXPECT_FLOAT_EQ(holder.canvasRenderer->GetLossyScaleY(), holder.transform->GetLossyScale().y);
    EXPECT_NE(holder.canvasRenderer->GetLossyScaleY(), 1);

    // A new scale has the label generated again, though a bitmap label comes out the same.
    RGUIText* label = ui.Get<RGUIText>("Holder");
    ASSERT_FALSE(label->GetUseSdfText());
    ASSERT_FALSE(label->isVertexDirty);
    const float scaleY = holder.canvasRenderer->GetLossyScaleY();
    ui.Find("Holder")->transform->SetLocalScale({1, 2, 1});
    StepFrames(1);
    EXPECT_FLOAT_EQ(holder.canvasRenderer->GetLossyScaleY(), 2 * scaleY);
    EXPECT_TRUE(label->isVertexDirty);
}

TEST(Text, BestFitAndWrappingAgreeBetweenThePaths) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 70]}, "Text": {"alignment": "MiddleCenter", "bestFit": true,
               "maxSize": 90, "text": "你好 <color=#ff0000>fits</color> in two lines of words"}})");
    RGUIText* text = ui.Get<RGUIText>();
    const Bounds bitmap = text->graphicMesh->bounds;
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return text->GetUseSdfText(); }));
    EXPECT_GT(CountNear(ui.Screenshot("text_best_fit"), kRed), 50);
    EXPECT_EQ(text->GetQuadSources().back().line, 1);
    EXPECT_LT(Distance(text->graphicMesh->bounds.GetSize(), bitmap.GetSize()), 15);

    // A game stop lets go of the fields, and a text that outlives it may still hold its layout: it draws in white.
    RGUISdfFont* const fields = std::exchange(RGUISdfFont::currentSdfFont, nullptr);
    EXPECT_EQ(text->GetMainTexture(), RGUICore::defaultWhiteTexture.Get());
    RGUISdfFont::currentSdfFont = fields;

    // The fields lack this character.
    text->SetText("你们");
    EXPECT_FALSE(text->GetUseSdfText());
}

// The distance-field layout colours its glyphs from the settings, which follow the graphic's colour on either path.
TEST(Text, ADistanceFieldTextDrawsInTheColourItWasGivenLast) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 70]}, "Text": {"text": "你好"}})");
    RGUIText* text = ui.Get<RGUIText>();
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return text->GetUseSdfText(); }));
    const Color red{1, 0, 0, 1};
    text->SetColor(red);
    StepFrames(1);
    ASSERT_TRUE(text->graphicMesh && text->graphicMesh->vertexCount > 0);
    const Color drawn = text->graphicMesh->GetVertex(0).color;
    const Color expected = RGUICore::ConvertColor(red);
    EXPECT_NEAR(drawn.r, expected.r, 0.01f);
    EXPECT_NEAR(drawn.g, expected.g, 0.01f);
}

// A label measures its height in its rect, and one in a rect of no size in a line 1500 wide: there the words that
// wrap in 60 stand on one line.
TEST(Text, MeasuresInItsRectOrInAWideLineWithoutOne) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Sized", "RectTransform": {"sizeDelta": [60, 0]}, "Text": {"text": "some words wrap here"}},
        {"name": "Unsized", "RectTransform": {"sizeDelta": [0, 0]}, "Text": {"text": "some words wrap here"}},
        {"name": "Word", "RectTransform": {"sizeDelta": [60, 0]}, "Text": {"text": "some"}}]})");
    const auto height = [&](std::string_view name) { return ui.Get<RGUIText>(name)->GetLayoutElementSize(1); };
    const LayoutSize word = height("Word");
    EXPECT_GT(word.preferredSize, 0);
    EXPECT_EQ(word.minSize, 0);
    EXPECT_EQ(word.flexibleSize, -1);
    EXPECT_EQ(height("Unsized").preferredSize, word.preferredSize);
    EXPECT_GT(height("Sized").preferredSize, 2 * word.preferredSize);
    EXPECT_EQ(ui.Get<RGUIText>("Unsized")->GetLayoutElementSize(2).preferredSize, 0);
}

// A text whose font has not come has nothing to lay out, so those who wait for its vertices hear nothing yet.
TEST(Text, WithoutAFontATextBuildsNoMeshAndTellsNobody) {
    Ui ui;
    ui.Show("{}");
    const Ref<host::Font> font = std::exchange(RGUICore::defaultFont, {});
    ASSERT_EQ(ui.Run(R"(
        local made = OrvelEngine.GameObject.New("Made", typeof(OrvelEngine.RectTransform))
        made.transform:SetParent(view.transform, false)
        made:AddComponent(typeof(OrvelEngine.UI.Text)).text = "waiting")"),
              "");
    RGUICore::defaultFont = font;
    RGUIText* text = ui.Get<RGUIText>("Made");
    ASSERT_EQ(text->GetFont(), nullptr);
    int told = 0;
    text->RegisterDirtyVerticesCallback(&told, [&] { ++told; });
    EXPECT_FALSE(text->UpdateMesh());
    EXPECT_EQ(told, 0);
    text->UnregisterDirtyVerticesCallback(&told);
}

TEST(Text, ADestroyedTextGivesItsSharedMaterialBack) {
    Ui ui;
    ui.Write("materials/tint.mat.json", R"({"shader": "Qel/Unlit"})");
    ui.Show(R"({"children": [{"name": "Tinted", "Text": {"text": "国", "material": "tint.mat"}}]})");
    RGUIText* text = ui.Get<RGUIText>("Tinted");
    ASSERT_NE(text->GetMaterial(), RGUICore::defaultRGUIMaterial.Get());
    const int held = MaterialDatas::GetUsingMaterialCount();
    RGUIGameObjects::Destroy(ui.Find("Tinted")->GetGameObject());
    StepFrames(2);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), held - 1);
}

// A rebuilt atlas redraws its font's texts canvas by canvas, each canvas's texts in the order they took the font.
TEST(Text, ARebuiltAtlasRedrawsItsTextsCanvasByCanvasInTheOrderTheyTookTheFont) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "A", "Text": {"text": "a", "fontSize": 20}},
        {"name": "Nested", "Canvas": {}, "children": [
            {"name": "B", "Text": {"text": "b", "fontSize": 20}}, {"name": "C", "Text": {"text": "c", "fontSize": 20}}]},
        {"name": "D", "Text": {"text": "d", "fontSize": 20}}]})");
    StepFrames(2);
    std::vector<RGUIText*> texts;
    for (const char* name : {"A", "Nested/B", "Nested/C", "D"}) texts.push_back(ui.Get<RGUIText>(name));
    host::Font* font = texts[0]->GetFont();
    ASSERT_TRUE(font);
    ASSERT_NE(texts[0]->node->GetCanvas(), texts[1]->node->GetCanvas());
    ASSERT_EQ(texts[1]->node->GetCanvas(), texts[2]->node->GetCanvas());
    // They take the font again from the last in memory to the first, so that neither order stands in for the other.
    std::ranges::sort(texts, std::greater<>());
    for (RGUIText* text : texts) RGUIFontUpdateTracker::UntrackFontRebuild(font, text);
    for (RGUIText* text : texts) RGUIFontUpdateTracker::TrackFontRebuild(font, text);
    std::vector<RGUIText*> expected;
    for (RGUIText* text : texts) {
        if (text->node->GetCanvas() == texts[0]->node->GetCanvas()) expected.push_back(text);
    }
    for (RGUIText* text : texts) {
        if (text->node->GetCanvas() != texts[0]->node->GetCanvas()) expected.push_back(text);
    }

    std::vector<RGUIText*> redrawn;
    for (RGUIText* text : texts) {
        ASSERT_EQ(text->GetFont(), font);
        text->RegisterDirtyMaterialCallback(ListenerKey(&redrawn), [&redrawn, text] { redrawn.push_back(text); });
    }
    font->RebuildAtlas();
    EXPECT_EQ(redrawn, expected);
}

// Laid out by hand: length, text, font, colour, material, the three mask bytes, the override byte, the order only
// where that byte is 1, then the byte that forbids distance-field glyphs, which any value but 0 sets.
TEST(TextRecords, OnlyAnOverrideByteOf1BringsAnOrderAndAnyForbiddingByteButZeroForbidsDistanceFields) {
    pack::ByteWriter records;
    const auto record = [&](int mask, int override, int forbid) {
        records.Int(override == 1 ? 19 : 17).Int(-1).Short(0).Short(0).Int(0).Byte(mask).Byte(1).Byte(1);
        records.Byte(override);
        if (override == 1) records.Short(7);
        records.Byte(forbid);
    };
    record(1, 0, 2);
    record(2, 1, 0);
    record(1, 2, 1);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    file->colorPool.resize(1);
    file->fontPool.resize(1);
    RGUITextComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    const struct {
        bool maskable, useOverrideCanvas;
        int overrideCanvasOrder;
        bool disableRGUISdfText;
    } expected[] = {{true, false, 0, true}, {false, true, 7, false}, {true, false, 0, true}};
    for (int i = 0; i < 3; ++i) {
        const TextItem& item = pool.GetItem(i);
        EXPECT_EQ(item.maskable, expected[i].maskable) << i;
        EXPECT_EQ(item.useOverrideCanvas, expected[i].useOverrideCanvas) << i;
        EXPECT_EQ(item.overrideCanvasOrder, expected[i].overrideCanvasOrder) << i;
        EXPECT_EQ(item.disableRGUISdfText, expected[i].disableRGUISdfText) << i;
    }
}

// The inspector's switch writes back what it was shown, so it must be shown the permission, not the path in use.
TEST(Text, TheInspectorIsToldWhetherATextMayDrawDistanceFieldGlyphsNotWhetherItDoes) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [{"name": "May", "Text": {"text": "你好", "fontSize": 20}},
        {"name": "Never", "Text": {"text": "你好", "fontSize": 20, "disableRGUISdfText": true}}]})");
    for (const auto& [name, mayUseSdf] : {std::pair("May", true), std::pair("Never", false)}) {
        RGUIText* text = ui.Get<RGUIText>(name);
        RGUIText::InspectorInfo info;
        text->GetInspectorInfo(info);
        EXPECT_FALSE(text->GetUseSdfText()) << "the fields have not arrived";
        EXPECT_EQ(info.enableSdf, mayUseSdf) << name;
        text->SetEnableSdf(info.enableSdf, true);
    }
    RGUIFonts::OnEnterGameScene();
    EXPECT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("May")->GetUseSdfText(); }));
    EXPECT_FALSE(ui.Get<RGUIText>("Never")->GetUseSdfText());
}

TEST(Fonts, AnotherLanguageHasBundlesOfItsOwn) {
    Ui ui;
    ui.Write("game.json", R"({"languages": [{"name": "cn"}, {"name": "en"}]})");
    ui.Define("view", R"({"Text": {"font": "fzbwksk_min.ttf"}})").Set("isUseLanguage", "true");
    ui.ShowDefined("view");
    SRPPlayerPrefs::SetInt("UseLanguage", 1);
    ui.Restart();
    ui.ShowDefined("view");
    EXPECT_EQ(ui.GetServer().CountRequests("ttfs/fzbwksk_en"), 1);
    EXPECT_NE(ui.Get<RGUIText>()->GetFont(), nullptr);
    EXPECT_EQ(ui.Get<RGUIText>()->GetFont(), RGUIFonts::GetDefaultFont(1));

    const FontNames names{"en"};
    EXPECT_EQ(names.GetAbName("fzbwksk.ttf", FontType::SdfTextRare), "uis/sdffont/sdf_fzbwksk_rare_en_en");
    EXPECT_EQ(names.GetSdfFontAssetName("fzbwksk.ttf", FontType::SdfText), "sdf_fzbwksk_en_tex.png");
}

TEST(Fonts, OneDownloadServesAllWhoWait) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "A", "Text": {}}, {"name": "B", "Text": {}}]})");
    EXPECT_EQ(ui.GetServer().CountRequests("ttfs/fzbwksk"), 1);
    ASSERT_TRUE(RGUICore::defaultFont);
    for (const char* name : {"A", "B"}) EXPECT_EQ(ui.Get<RGUIText>(name)->GetFont(), RGUICore::defaultFont.Get());
}

// A bundle serves those who wait for it in the order they asked, which decides the order their font redraws them in.
TEST(Fonts, ADownloadServesItsTextsInTheOrderTheyAsked) {
    Ui ui;
    ui.Define("plain", R"({"Text": {"text": "a"}})")
        .Define("title", R"({"Text": {"font": "title_ttf.ttf"}})")
        .Show("{}");
    // Freed texts go back to their pool, and the later of the two that ask sits lower in memory.
    std::vector<RGUINode*> fillers;
    for (int i = 0; i < 2; ++i) fillers.push_back(ui.Instantiate("plain", ui.GetStage()));
    for (RGUINode* filler : fillers) RGUIGameObjects::Destroy(filler->GetGameObject());
    StepFrames(2);
    std::vector<RGUIText*> asked;
    for (int i = 0; i < 2; ++i) asked.push_back(ui.Instantiate("title", ui.GetStage())->GetCom<RGUIText>());
    ASSERT_GT(asked[0], asked[1]);
    ASSERT_EQ(asked[0]->GetFont(), nullptr);
    ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
    host::Font* font = asked[0]->GetFont();
    ASSERT_TRUE(font);

    std::vector<RGUIText*> redrawn;
    for (RGUIText* text : asked) {
        ASSERT_EQ(text->GetFont(), font);
        text->RegisterDirtyMaterialCallback(ListenerKey(&redrawn), [&redrawn, text] { redrawn.push_back(text); });
    }
    font->RebuildAtlas();
    EXPECT_EQ(redrawn, asked);
}

/// The developer overlays that the boot UI makes before the loading view.
bool IsInDeveloperOverlay(const RGUINode* node) {
    for (; node; node = node->parent) {
        if (node->GetName() == "FPSControl" || node->GetName() == "ProfileWindow") return true;
    }
    return false;
}

/// Whether each text of the loading view, and of the view, draws with the default font. The frame-rate overlay's text
/// is the boot UI's first on the built-in minimum font, and so the first to ask for it.
std::map<std::string, bool> WhoHasTheDefaultFont() {
    std::vector<RGUIText*> texts;
    RGUINode::rootNode->GetComsInChildrenNodes(ComType::Text, texts, false, true, true);
    std::map<std::string, bool> answer;
    for (const RGUIText* text : texts) {
        const bool hasDefault = text->GetFont() == RGUICore::defaultFont;
        if (IsInDeveloperOverlay(text->node)) {
            if (text->node->parent && text->node->parent->GetName() == "Root") answer["overlay"] = hasDefault;
            continue;
        }
        answer[std::string(text->node->GetName())] = hasDefault;
    }
    return answer;
}

TEST(Fonts, OnlyTheFirstTextOnTheMinimumFontMovesToTheDefaultFont) {
    Ui ui;
    ui.Define("view", R"({"children": [{"name": "Later", "Text": {"font": "fzbwksk_min.ttf", "text": "国"}},
                                       {"name": "Other", "Text": {"text": "国"}}]})");
    const std::map<std::string, bool> expected = {{"overlay", true},  {"Status", false},  {"Percent", false},
                                                  {"Message", false}, {"Caption", false}, {"Later", false},
                                                  {"Other", true}};
    for (int run = 0; run < 2; ++run) {
        ui.ShowDefined("view");
        ASSERT_TRUE(RGUICore::defaultFont);
        EXPECT_EQ(WhoHasTheDefaultFont(), expected) << "run " << run;
        ui.Restart();
    }
}

TEST(Fonts, TheFirstTextOnTheMinimumFontWaitsForTheDefaultFontItself) {
    Ui ui;
    ui.Define("title", R"({"Text": {"font": "title_ttf.ttf", "text": "国"}})").Define("plain", R"({"Text": {}})");
    ui.ShowDefined("title");
    EXPECT_FALSE(WhoHasTheDefaultFont()["overlay"]);
    ui.ShowDefined("plain");
    EXPECT_TRUE(WhoHasTheDefaultFont()["overlay"]);
    EXPECT_FALSE(WhoHasTheDefaultFont()["Status"]);
}

TEST(Fonts, AFontThatNobodyWaitsForAnyMoreStillLoads) {
    Ui ui;
    ui.Define("title", R"({"Text": {"font": "title_ttf.ttf"}})").Show("{}");
    const auto ask = [] { return RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), "title_ttf.ttf", 0); };
    EXPECT_EQ(ask(), nullptr);
    ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
    EXPECT_NE(ask(), nullptr);
}

TEST(Fonts, AFailedDownloadIsLoggedAndTriedAgainAtTheNextRequest) {
    Ui ui;
    ui.Show("{}");
    // No art font is packed, so their shared bundle is not there.
    const auto ask = [] { return RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), "unpacked.ttf", 0); };
    const std::string_view failed = "[RGUIFonts] DownloadFontAssetBundle，下载字体包失败: uis/fonts_bundle";
    for (int request = 1; request <= 2; ++request) {
        EXPECT_EQ(ask(), nullptr);
        ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
        EXPECT_EQ(ui.log.Count(failed), request);
    }
}

// Until the engine's settings step, requests only queue up; the first frame after it starts them all.
TEST(Fonts, RequestsWaitForTheStartOfDownloads) {
    Ui ui;
    ui.Define("title", R"({"Text": {"font": "title_ttf.ttf"}})").Show("{}");
    RGUIFonts::OnGameStop();
    RGUIFonts::Initialize();
    const auto ask = [](std::string_view fontName) {
        return RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), fontName, 0);
    };
    const std::string_view failed = "[RGUIFonts] DownloadFontAssetBundle，下载字体包失败: uis/fonts_bundle";
    EXPECT_EQ(ask("title_ttf.ttf"), nullptr);
    EXPECT_EQ(ask("unpacked.ttf"), nullptr);
    StepFrames(3);
    EXPECT_TRUE(RGUIFonts::IsLoading());
    EXPECT_EQ(ui.GetServer().CountRequests("ttfs/title_ttf"), 0);
    EXPECT_EQ(ui.log.Count(failed), 0);

    RGUIFonts::StartDownload();
    ASSERT_TRUE(ui.Await([] { return !RGUIFonts::IsLoading(); }));
    EXPECT_EQ(ui.GetServer().CountRequests("ttfs/title_ttf"), 1);
    EXPECT_EQ(ui.log.Count(failed), 1);
    EXPECT_NE(ask("title_ttf.ttf"), nullptr);
}

TEST(EmojiMarkup, KeepsLongEmojiOnOneLineAndPassesOnWhatItDoesNotKnow) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [100, 100]}, "Text": {"fontSize": 20}})");
    RGUIEmojiTextUtil::BuildEmojiLookUp(
        "header\n0\tlong\t3\t0\t0\t1\t1\t4\n0\tnone\t0\t0\t0\t1\t1\t4\n0\tbig\t1\t0\t0\t1\t1\t2");
    const EmojiTextSetting setting{.bigEmojiScale = 1.5f, .layout = ui.Get<RGUIText>()->GetGenerationSettings()};
    const std::pair<const char*, const char*> cases[] = {
        {"国国国[long]", "国国国\n波波波"},  {"[none]", "波"},
        {"[big]", "<size=30>波</size>"},     {"[!big][other]a b", "[big][other]a\u00A0b"},
        {"<button><12>x</button><[", "x<["}, {"<button><a>x", "<a>x"},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(RGUIEmojiTextUtil::ParseText(content, setting).renderText, expected) << content;
}

TEST(Fonts, AStopDestroysTheArtFontsMaterialAndItsAtlas) {
    Ui ui;
    ui.Write("fonts/1.png", MakeStrip({kGreen}));
    ui.Write("fonts/digits.font.json", R"({"size": 16, "characters": {"1": "fonts/1.png"}})");
    ui.Show(R"({"Text": {"text": "1", "font": "digits"}})");
    const auto ask = [] { return RGUIFonts::GetOrLoadFont(static_cast<RGUIText*>(nullptr), "digits", 0); };
    ASSERT_TRUE(ui.Await([&] { return ask() != nullptr; }));
    const Ref<RMaterial> material = MaterialDatas::GetMiscSharedMaterial("fontatlas.mat");
    ASSERT_TRUE(material);
    const Ref<RTexture> atlas = material->GetMainTexture();
    ASSERT_TRUE(atlas);
    RGUIFonts::OnGameStop();
    EXPECT_FALSE(material);
    EXPECT_FALSE(atlas);
}

TEST(Text, ArtFontsColumnsAndSpacing) {
    Ui ui;
    ui.Write("fonts/1.png", MakeStrip({kGreen}));
    ui.Write("fonts/digits.font.json", R"({"size": 16, "characters": {"1": "fonts/1.png"}})");
    ui.Show(R"({"children": [
        {"name": "Art", "RectTransform": {"sizeDelta": [300, 200]}, "Text": {"text": "11", "font": "digits", "fontSize": 32}},
        {"name": "Column", "RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {},
         "Text": {"text": "一二三四五<b>六</b>七", "fontSize": 20}},
        {"name": "Wide", "RectTransform": {"sizeDelta": [300, 200]}, "LetterSpacing": {"spacing": 0.5},
         "Text": {"text": "<color=red>国</color>国", "fontSize": 20, "alignment": "LowerLeft"}},
        {"name": "Filled", "RectTransform": {"sizeDelta": [110, 200]}, "UITextExpand": {},
         "Text": {"text": "国国国国", "fontSize": 20, "richText": false, "alignment": "LowerCenter"}},
        {"name": "Mid", "RectTransform": {"sizeDelta": [100, 30], "anchoredPosition": [105, 90]},
         "UITextSpacing": {"textSpacing": 2}, "Text": {"text": "国国国", "fontSize": 20}},
        {"name": "Left", "RectTransform": {"sizeDelta": [100, 30], "anchoredPosition": [105, 60]},
         "UITextSpacing": {"textSpacing": 2, "alignMode": "Left"}, "Text": {"text": "国国国", "fontSize": 20}},
        {"name": "Right", "RectTransform": {"sizeDelta": [100, 30], "anchoredPosition": [105, 30]},
         "UITextSpacing": {"textSpacing": 2, "alignMode": "Right"}, "Text": {"text": "国国国", "fontSize": 20}}]})");
    EXPECT_NEAR(CountNear(ui.Screenshot("text_modifiers"), kGreen), 2 * 32 * 32, 200);
    const auto step = [&](std::string_view name, int quad) {
        return CenterOfQuad(ui.Get<RGUIText>(name), quad) - CenterOfQuad(ui.Get<RGUIText>(name), 0);
    };
    EXPECT_EQ(step("Column", 4), Vector2(0, -80));
    EXPECT_EQ(step("Column", 5), Vector2(20, 0));
    EXPECT_EQ(step("Wide", 1), Vector2(30, 0));
    EXPECT_EQ(step("Filled", 3), Vector2(90, 0));

    // Spacing leaves the first glyph, the middle one or the last where it was.
    for (const char* name : {"Mid", "Left", "Right"}) EXPECT_EQ(step(name, 2), Vector2(44, 0)) << name;
    const auto offset = [&](std::string_view name, int quad) {
        return CenterOfQuad(ui.Get<RGUIText>(name), quad) - CenterOfQuad(ui.Get<RGUIText>("Left"), 0);
    };
    EXPECT_EQ(offset("Mid", 1), Vector2(20, 0));
    EXPECT_EQ(offset("Right", 2), Vector2(40, 0));
}

// A modifier switched off or on at run time reshapes its text in the next pass, though the text itself is unchanged.
TEST(Text, AModifierSwitchedOffOrOnReshapesItsTextAtOnce) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Wide", "RectTransform": {"sizeDelta": [300, 200]}, "LetterSpacing": {"spacing": 0.5},
         "Text": {"text": "国国", "fontSize": 20, "alignment": "LowerLeft"}},
        {"name": "Filled", "RectTransform": {"sizeDelta": [110, 200]}, "UITextExpand": {},
         "Text": {"text": "国国国国", "fontSize": 20, "richText": false, "alignment": "LowerCenter"}},
        {"name": "Left", "RectTransform": {"sizeDelta": [100, 30]},
         "UITextSpacing": {"textSpacing": 2, "alignMode": "Left"}, "Text": {"text": "国国", "fontSize": 20}},
        {"name": "Column", "RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {},
         "Text": {"text": "国国", "fontSize": 20}}]})");
    const struct {
        const char* name;
        ComType kind;
        Vector2 plainStep;
        Vector2 modifiedStep;
    } cases[] = {
        {"Wide", ComType::LetterSpacing, {20, 0}, {30, 0}},
        {"Filled", ComType::UITextExpand, {20, 0}, {30, 0}},
        {"Left", ComType::UITextSpacing, {20, 0}, {22, 0}},
        {"Column", ComType::VerticalText, {20, 0}, {0, -20}},
    };
    for (const auto& test : cases) {
        RGUINode* node = ui.Find(test.name);
        const auto step = [&] {
            auto* text = node->GetCom<RGUIText>();
            return CenterOfQuad(text, 1) - CenterOfQuad(text, 0);
        };
        EXPECT_EQ(step(), test.modifiedStep) << test.name;
        node->GetCom(test.kind)->SetIsEnabled(false);
        StepFrames(1);
        EXPECT_EQ(step(), test.plainStep) << test.name << " switched off";
        node->GetCom(test.kind)->SetIsEnabled(true);
        StepFrames(1);
        EXPECT_EQ(step(), test.modifiedStep) << test.name << " switched on again";
    }
}

// The gap is worked out in font sizes, and each glyph moves by whole gaps from its line's anchor: exactly the positions
// that the records were made with.
TEST(TextExpand, MovesEachGlyphByWholeGapsFromItsLinesAnchor) {
    const struct {
        const char* text;
        int fontSize;
        const char* alignment;
        float factor;
        std::vector<int> skips;
        float fitWidth;
    } cases[] = {
        {"国国国国国国国", 19, "LowerCenter", 0.5f, {}, 171.3f},
        {"国国国国国\\n国国国国国国", 23, "UpperRight", 1, {-1}, 311.9f},
        {"国国国国国国", 0, "UpperLeft", 0, {1}, 977.7f},
    };
    for (const auto& test : cases) {
        std::string skips;
        for (const int skip : test.skips) skips += Format("{0}{1}", skips.empty() ? "" : ", ", skip);
        Ui ui;
        ui.Show(Format(
            R"({{"RectTransform": {{"sizeDelta": [10, 300]}}, "UITextExpand": {{"fitWidth": {0}, "skips": [{1}]}},
            "Text": {{"text": "{2}", "fontSize": {3}, "richText": false, "alignment": "{4}"}}}})",
            test.fitWidth, skips, test.text, test.fontSize, test.alignment));
        auto* text = ui.Get<RGUIText>();
        RGUIGraphicMesh& mesh = *text->graphicMesh;
        const std::vector<QuadSource> sources = text->GetQuadSources();
        ASSERT_EQ(mesh.vertexCount, std::ssize(sources) * 4) << test.text;
        // Off the pixel grid, so that the sums show how they were made.
        for (int index = 0; index < mesh.vertexCount; ++index) {
            RGUIVertex vertex = mesh.GetVertex(index);
            vertex.position.x = 0.3f + 17.1f * static_cast<float>(index);
            mesh.SetVertex(index, vertex);
        }

        const std::u16string units = ToUtf16(text->GetRenderText());
        const float room = test.fitWidth - text->GetLayoutElementSize(0).preferredSize;
        const auto gaps = static_cast<float>(std::ssize(units) - std::ssize(test.skips) - 1);
        const auto fontSize = static_cast<float>(test.fontSize);
        // A text without a size would have every position not a number: it takes the room as it is.
        const float gap = test.fontSize ? fontSize * (room / gaps / fontSize) : room / gaps;
        std::vector<float> expected(units.size());
        for (std::size_t start = 0, end; start < units.size(); start = end + 1) {
            end = std::min(units.find(u'\n', start), units.size());
            const auto length = static_cast<int>(end - start);
            const float lineShift = test.factor * gap * static_cast<float>(length - 1);
            for (int i = 0, letters = 0; i < length; ++i) {
                expected[start + i] = gap * static_cast<float>(letters) - lineShift;
                const bool isSkipped = std::ranges::any_of(
                    test.skips, [&](int skip) { return (skip >= 0 ? skip : skip + length - 1) == i; });
                if (!isSkipped) ++letters;
            }
        }
        ui.Get<RGUITextExpand>()->ModifyMesh(mesh);
        for (int index = 0; index < mesh.vertexCount; ++index) {
            const float before = 0.3f + 17.1f * static_cast<float>(index);
            EXPECT_EQ(mesh.GetVertex(index).position.x, before + expected[sources[index / 4].character])
                << test.text << " " << index;
        }
    }
}

// Letter spacing beside a graphic that is no text warns and leaves the graphic's mesh as it was.
TEST(LetterSpacing, BesideAGraphicThatIsNoTextWarnsAndMovesNothing) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Plain", "RectTransform": {"sizeDelta": [40, 20]}, "Image": {}},
        {"name": "Spaced", "RectTransform": {"sizeDelta": [40, 20]}, "Image": {}, "LetterSpacing": {"spacing": 2}}]})");
    EXPECT_EQ(ui.log.Count("LetterSpacing: Missing Text component", LogLevel::Warning), 1);
    RGUIGraphicMesh& plain = *RGUIGraphic::Of(ui.Find("Plain"))->graphicMesh;
    RGUIGraphicMesh& spaced = *RGUIGraphic::Of(ui.Find("Spaced"))->graphicMesh;
    ASSERT_EQ(spaced.vertexCount, plain.vertexCount);
    for (int index = 0; index < plain.vertexCount; ++index)
        EXPECT_EQ(spaced.GetVertex(index).position, plain.GetVertex(index).position) << index;
}

// Laid out by hand: length, spacing, mode byte. A file whose mode byte names no alignment still reads, and such a
// record moves nothing.
TEST(TextSpacing, AModeByteThatNamesNoAlignmentIsReadAndMovesNothing) {
    const int modes[] = {0, 1, 4, 255};
    pack::ByteWriter records;
    for (const int mode : modes) records.Int(5).Float(2).Byte(mode);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    MemStream stream(bytes);
    file->comDataPools.ReadBuffer(*file, ComType::UITextSpacing, std::ssize(modes), stream, 0,
                                  static_cast<int>(bytes.size()));
    ASSERT_TRUE(file->comDataPools.GetPool(ComType::UITextSpacing));
    ASSERT_EQ(file->comDataPools.GetPool(ComType::UITextSpacing)->GetCount(), std::ssize(modes));
    for (int index = 0; index < std::ssize(modes); ++index) {
        RGUITextSpacing spacing;
        spacing.comType = ComType::UITextSpacing;
        spacing.OnReadInPool(file.Get(), index);
        RGUIGraphicMeshSafe mesh(8);
        for (int vertex = 0; vertex < 8; ++vertex)
            mesh.AddVertex(RGUIVertex{{static_cast<float>(vertex), 0, 0, 0}, Color::White(), {}});
        spacing.ModifyMesh(mesh);
        const float moved = modes[index] == 1 ? 2 : 0;
        EXPECT_EQ(mesh.GetVertex(4).position.x, 4 + moved) << "mode " << modes[index];
        EXPECT_EQ(mesh.GetVertex(0).position.x, 0) << "mode " << modes[index];
    }
}

// Vertices after the last whole glyph go with the glyph that their index falls in.
TEST(TextSpacing, MovesEveryVertexWithTheGlyphItsIndexFallsIn) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Left", "UITextSpacing": {"textSpacing": 2, "alignMode": "Left"}},
        {"name": "Mid", "UITextSpacing": {"textSpacing": 2, "alignMode": "Mid"}},
        {"name": "Right", "UITextSpacing": {"textSpacing": 2, "alignMode": "Right"}}]})");
    const struct {
        const char* name;
        int vertexCount;
        std::vector<float> glyphMoves;
    } cases[] = {
        {"Left", 6, {0, 2}},     {"Mid", 6, {0, 2}},        {"Right", 6, {0, 2}},
        {"Mid", 10, {-1, 1, 3}}, {"Right", 11, {-2, 0, 2}}, {"Mid", 3, {1}},
    };
    for (const auto& test : cases) {
        RGUIGraphicMeshSafe mesh(12);
        for (int index = 0; index < test.vertexCount; ++index)
            mesh.AddVertex(RGUIVertex{{static_cast<float>(index), 0, 0, 0}, Color::White(), {}});
        ui.Get<RGUITextSpacing>(test.name)->ModifyMesh(mesh);
        for (int index = 0; index < test.vertexCount; ++index) {
            EXPECT_EQ(mesh.GetVertex(index).position.x, static_cast<float>(index) + test.glyphMoves[index / 4])
                << test.name << " " << test.vertexCount << " " << index;
        }
    }
}

// Each glyph's centre lands on its place in the column: the quad is taken back by its centre and put down there, flat.
TEST(VerticalText, PutsEachGlyphsCentreOnItsPlaceInTheColumnAndFlattensIt) {
    Ui ui;
    ui.Show(
        R"({"RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {}, "Text": {"text": "一二", "fontSize": 20}})");
    auto* text = ui.Get<RGUIText>();
    RGUIGraphicMesh& mesh = *text->graphicMesh;
    ASSERT_EQ(mesh.vertexCount, 8);
    // Corners off the pixel grid, raised and with a w, so that the order of the sums shows.
    const Vector4 corners[] = {
        {0.3f, 0.7f, 0.25f, 1}, {0.3f, 17.9f, 0.25f, 1}, {19.1f, 17.9f, 0.75f, 1}, {19.1f, 0.7f, 0.75f, 1}};
    for (int index = 0; index < 8; ++index) {
        RGUIVertex vertex = mesh.GetVertex(index);
        vertex.position = corners[index % 4] + Vector4(1000.1f * static_cast<float>(index / 4), 0, 0, 0);
        mesh.SetVertex(index, vertex);
    }
    std::vector<Vector4> before;
    for (int index = 0; index < 8; ++index) before.push_back(mesh.GetVertex(index).position);
    ui.Get<RGUIVerticalText>()->ModifyMesh(mesh);

    // Five to a column from (-40, 40), 20 apart.
    const Vector3 places[] = {{-40, 40, 0}, {-40, 20, 0}};
    for (int index = 0; index < 8; ++index) {
        const Vector4& first = before[index / 4 * 4];
        const Vector4& third = before[index / 4 * 4 + 2];
        const Vector3 center = (first.XYZ() + third.XYZ()) / 2;
        const Vector3 expected = before[index].XYZ() - center + places[index / 4];
        const Vector4 moved = mesh.GetVertex(index).position;
        EXPECT_EQ(std::tuple(moved.x, moved.y, moved.z, moved.w), std::tuple(expected.x, expected.y, expected.z, 0.f))
            << index;
    }
}

// Columns and letter spacing do not keep a text off the distance-field path: it takes it like any other, and they still
// place its glyphs.
TEST(VerticalText, AndLetterSpacingTakeTheDistanceFieldPathLikeAnyText) {
    Ui ui;
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好世界"}})");
    ui.Set("isUseSdfText", "true");
    ui.Show(R"({"children": [
        {"name": "Column", "RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {},
         "Text": {"text": "你好世界", "fontSize": 20}},
        {"name": "Wide", "RectTransform": {"sizeDelta": [300, 200]}, "LetterSpacing": {"spacing": 0.5},
         "Text": {"text": "你好", "fontSize": 20, "alignment": "LowerLeft"}},
        {"name": "Plain", "RectTransform": {"sizeDelta": [300, 200]},
         "Text": {"text": "你好", "fontSize": 20, "alignment": "LowerLeft"}}]})");
    RGUIFonts::OnEnterGameScene();
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIText>("Plain")->GetUseSdfText(); }));
    StepFrames(2);
    EXPECT_TRUE(ui.Get<RGUIText>("Column")->GetUseSdfText());
    EXPECT_TRUE(ui.Get<RGUIText>("Wide")->GetUseSdfText());
    const auto step = [&](std::string_view name, int quad) {
        return CenterOfQuad(ui.Get<RGUIText>(name), quad) - CenterOfQuad(ui.Get<RGUIText>(name), 0);
    };
    EXPECT_EQ(step("Column", 3), Vector2(0, -60));
    EXPECT_NEAR(step("Wide", 1).x - step("Plain", 1).x, 10, 1e-3) << "half the font size between glyphs";
}

// Five to a column: a line feed after a full column starts no empty one, two in a row do, and a tab keeps a place.
TEST(VerticalText, LineFeedsStartColumnsAndATabKeepsItsPlace) {
    const struct {
        const char* text;
        std::vector<Vector2Int> places;  // column and row of each glyph
    } cases[] = {
        {"一二三四五六", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}}},
        {"一二三四五\\n六", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}}},
        {"一二\\n三", {{0, 0}, {0, 1}, {1, 0}}},
        {"一二\\n\\n三", {{0, 0}, {0, 1}, {2, 0}}},
        {"\\n一", {{1, 0}}},
        {"一\\t二", {{0, 0}, {0, 2}}},
    };
    for (const auto& test : cases) {
        Ui ui;
        ui.Show(Format(R"({{"RectTransform": {{"sizeDelta": [100, 100]}}, "VerticalText": {{}},
            "Text": {{"text": "{0}", "fontSize": 20}}}})",
                       test.text));
        auto* text = ui.Get<RGUIText>();
        ASSERT_EQ(text->graphicMesh->vertexCount, 4 * std::ssize(test.places)) << test.text;
        for (int quad = 0; quad < std::ssize(test.places); ++quad) {
            const Vector2Int place = test.places[quad];
            EXPECT_EQ(CenterOfQuad(text, quad), Vector2(-40.f + 20.f * place.x, 40.f - 20.f * place.y))
                << test.text << " " << quad;
        }
    }
}

// Right to left, the columns run leftwards from the right edge, a line spacing apart; the pitch sets the rows. A rect
// lower than one pitch leaves the text as it was laid out.
TEST(VerticalText, RunsRightToLeftByLineSpacingAndPitchAndLeavesALowRectAlone) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Right", "RectTransform": {"sizeDelta": [100, 100]},
         "VerticalText": {"spacing": 1.5, "orientation": "righTotLeft"},
         "Text": {"text": "一二三四", "fontSize": 20, "lineSpacing": 2}},
        {"name": "Low", "RectTransform": {"sizeDelta": [100, 25]}, "VerticalText": {"spacing": 1.5},
         "Text": {"text": "一二", "fontSize": 20}},
        {"name": "Plain", "RectTransform": {"sizeDelta": [100, 25]}, "Text": {"text": "一二", "fontSize": 20}}]})");
    // Three to a column, 30 apart, from (40, 40); the next column 2 x 20 to the left.
    auto* right = ui.Get<RGUIText>("Right");
    const Vector2 places[] = {{40, 40}, {40, 10}, {40, -20}, {0, 40}};
    for (int quad = 0; quad < 4; ++quad) EXPECT_EQ(CenterOfQuad(right, quad), places[quad]) << quad;
    auto* low = ui.Get<RGUIText>("Low");
    auto* plain = ui.Get<RGUIText>("Plain");
    for (int quad = 0; quad < 2; ++quad) EXPECT_EQ(CenterOfQuad(low, quad), CenterOfQuad(plain, quad)) << quad;
}

// Vertical texts share a mesh only under one record of one file, and their columns go by their rect's height.
TEST(VerticalText, ShareAMeshOnlyUnderOneRecordAndTakeTheirColumnsFromTheirRectsHeight) {
    Ui ui;
    ui.Define("column", R"({"RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {},
        "Text": {"text": "一二三四五六", "fontSize": 20}})");
    const std::string_view twin =
        R"({"RectTransform": {"sizeDelta": [100, 100]}, "VerticalText": {}, "Text": {"text": "一二", "fontSize": 20}})";
    ui.Define("pair", Format(R"({{"children": [{0}, {0}]}})", twin));
    RGUINode* tall = ui.ShowDefined("column");
    RGUINode* low = ui.ShowDefined("column");
    low->rectTransform->SetSizeDelta({100, 60});
    StepFrames(2);
    auto* tallText = tall->GetCom<RGUIText>();
    auto* lowText = low->GetCom<RGUIText>();
    ASSERT_TRUE(tallText->graphicMesh && lowText->graphicMesh);
    EXPECT_NE(tallText->graphicMesh, lowText->graphicMesh);
    // Five to a column in the tall one, three in the low one.
    EXPECT_EQ(CenterOfQuad(tallText, 3).x, CenterOfQuad(tallText, 0).x);
    EXPECT_EQ(CenterOfQuad(lowText, 3).x, CenterOfQuad(lowText, 0).x + 20);

    // Two records alike in all they hold are still two records.
    RGUINode* pair = ui.ShowDefined("pair");
    StepFrames(2);
    auto* first = pair->firstChild->GetCom<RGUIText>();
    auto* second = pair->firstChild->nextBrother->GetCom<RGUIText>();
    ASSERT_TRUE(first->graphicMesh && second->graphicMesh);
    EXPECT_NE(first->graphicMesh, second->graphicMesh);
}

TEST(LetterSpacing, AlignsEachLineByAllItHoldsAndHowItEnds) {
    constexpr float kGap = 10;
    struct Case {
        std::u16string_view text;
        std::vector<int> lineStarts;
        int visibleCount;
        float alignment;
        std::vector<QuadSource> quads;
        std::vector<float> shifts;
    };
    const Case cases[] = {
        {u"ab", {0}, 2, 1, {{0, 0}, {1, 0}}, {-10, 0}},
        // A space and a line feed at the end both count, and the line ends as if one of them did not.
        {u"ab \ncd", {0, 4}, 6, 1, {{0, 0}, {1, 0}, {4, 1}, {5, 1}}, {-20, -10, -10, 0}},
        {u"ab \ncd", {0, 4}, 6, 0.5f, {{0, 0}, {1, 0}, {4, 1}, {5, 1}}, {-10, 0, -5, 5}},
        {u"ab\ncd", {0, 3}, 5, 1, {{0, 0}, {1, 0}, {3, 1}, {4, 1}}, {-10, 0, -10, 0}},
        // Wrapped after a space.
        {u"ab cd", {0, 3}, 5, 1, {{0, 0}, {1, 0}, {3, 1}, {4, 1}}, {-10, 0, -10, 0}},
        {u"a b", {0}, 3, 1, {{0, 0}, {2, 0}}, {-20, 0}},
        // Cut short after "ab": one more for the cut.
        {u"abcd", {0}, 2, 1, {{0, 0}, {1, 0}}, {-20, -10}},
        // Tags are not letters.
        {u"<b>ab</b>", {0}, 9, 0, {{3, 0}, {4, 0}}, {0, 10}},
        {u"<b>ab</b>", {0}, 9, 1, {{3, 0}, {4, 0}}, {-10, 0}},
        {u"<size=30>a</size><color=#ff0000>b</color>", {0}, 41, 1, {{9, 0}, {32, 0}}, {-10, 0}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(RGUILetterSpacing::GetQuadShifts(test.text, test.quads, test.lineStarts, test.visibleCount, true,
                                                   kGap, test.alignment),
                  test.shifts)
            << ToUtf8(test.text) << " at " << test.alignment;
    }
    int length = 0;
    EXPECT_EQ(RGUILetterSpacing::GetRegexMatchedTags(u"<size=2\n>a<b></i><material=x>", length),
              (std::vector<RGUILetterSpacing::TagMatch>{{10, 3}, {13, 4}, {17, 12}}));
    EXPECT_EQ(length, 10);
}

class ChatLine : public testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(ChatLine, AnimatesEmojiTakesClicksOnBothLinesOfALinkAndSurvivesAnyText) {
    const auto [isSdf, isBatched] = GetParam();
    Ui ui;
    ui.Write("emoji/wave.png", MakeStrip({kRed, kGreen}));
    ui.Write("game.json", R"({"sdfFont": {"characters": "你好世界", "rareCharacters": "龙"}})");
    ui.Set("isUseSdfText", isSdf ? "true" : "false");
    if (isBatched) ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
    gameEngineState.roleLevel = 11;
    ui.Show(R"({"EmojiText": {"fontSize": 24, "workingRowWidth": 150, "iconScale": 1.5, "text":
        "[wave]<flash>龙好</flash><button><7><line>你好世界你好</line></button> <b>ok</b> <i>go</i>"}})");
    RGUIEmojiText* text = ui.Get<RGUIEmojiText>();
    ASSERT_TRUE(ui.Await(RGUIEmojiTexts::HasTexture));
    if (isSdf) {
        RGUIFonts::OnEnterGameScene();
        StepSeconds(5.5f);
        EXPECT_FALSE(RGUIFonts::IsLoading() || RGUISdfFont::IsSdfFontValid());
        ASSERT_TRUE(ui.Await([&] { return text->GetUseSdfText(); }));
    }
    StepFrames(2);
    EXPECT_EQ(text->GetCanvasRenderer()->GetSubRenderer() != nullptr, isSdf);
    // The first frame that shows the emoji, in either colour: a loaded machine may take a few more.
    ASSERT_TRUE(ui.Await([&] {
        const host::Image shot = ui.Screenshot();
        return CountNear(shot, kRed) > 500 || CountNear(shot, kGreen) > 500;
    }));
    const bool wasRed = CountNear(ui.Screenshot(isSdf ? "chat_sdf" : "chat_bitmap"), kRed) > 500;
    // The strip turns five times a second, so the other colour shows within a fifth of a second of game time,
    // wherever in its frame the first picture fell.
    bool turned = false;
    for (int step = 0; step < 12 && !turned; ++step) {
        StepSeconds(0.02f);
        turned = CountNear(ui.Screenshot(), wasRed ? kGreen : kRed) > 500;
    }
    EXPECT_TRUE(turned);

    EXPECT_EQ(ui.Run("clicks = 0 Find('', 'EmojiText'):AddClickListener(function() clicks = clicks + 1 end, 7)"), "");
    EXPECT_GT(CenterOfQuad(text, 3).y, CenterOfQuad(text, 8).y + 20);
    for (const int quad : {1, 3, 8}) Click(ui.ToScreen(CenterOfQuad(text, quad)));
    EXPECT_EQ(ui.Eval("clicks"), "2");

    if (isSdf) {
        // The rare glyph, flashing, is drawn by the second mesh alone; a text without one gives that mesh up.
        EXPECT_EQ(text->GetCanvasRenderer()->GetSubRenderer()->GetVertexCount(), 4);
        for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(text->graphicMesh->GetVertex(4 + corner).color.a, 0);
        text->SetText("[wave]你好");
        StepFrames(1);
        EXPECT_EQ(text->GetCanvasRenderer()->GetSubRenderer(), nullptr);
    }

    for (const std::string& hostile :
         {std::string("\xff<size=1000000>x</size><button><99999999999>[[<"),
          std::string("<b a=1 b=1 c=1 d=1 e=1 f=1 g=1 h=1 i=1 >x<color=\"#><size=>"), std::string(20'000, '<')}) {
        text->SetText(hostile);
        StepFrames(1);
        EXPECT_NE(text->graphicMesh, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, ChatLine, testing::Combine(testing::Bool(), testing::Bool()));

}  // namespace
}  // namespace skiff::test
