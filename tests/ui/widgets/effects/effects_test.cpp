/*
 * Checks the looks and motions that components add to UI nodes: mesh effects, entrance slides,
 * rotators, the radial layout, an unseen hit area and raw images that load their own textures.
 * Each UI test shows a tree built from JSON, steps frames or waits for a load, and then reads the
 * result where it is most exact: a drawn colour, a mesh vertex, a transform, a tween count or a
 * texture pool's reference count. Loads run against a test server that can hold a request back, so
 * a test can act while one is under way. Toggling a component or node off and on is the usual way
 * to make it start its work again.
 */
#include <gmock/gmock.h>

#include <set>

#include "assets/pools/pool_base.h"
#include "assets/sprites/texture_pools.h"
#include "assets/ui_lods.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/tween/tweens.h"
#include "object/com_core.h"
#include "object/com_type.h"
#include "object/data/data.h"
#include "object/node_objects.h"
#include "pack/byte_writer.h"
#include "render/objects/material_object.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/labels.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweener.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/layout/radial_layout_group.h"

namespace skiff::test {
namespace {

void WritePicture(Ui& ui, std::string_view path, Color32 color) {
    host::Image image(8, 8);
    for (int i = 0; i < 64; ++i) image.SetPixel(i % 8, i / 8, color);
    ui.Write(path, AsText(host::EncodePng(image)));
}

TEST(MeshEffects, ShadowsAndOutlinesLieBehindAndFollowScripts) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "S", "RectTransform": {"sizeDelta": [40, 40], "anchoredPosition": [-80, 0]},
         "Image": {"color": "#ff0000"}, "Shadow": {"effectColor": "#0000ff", "effectDistance": [10, -10]}},
        {"name": "O", "RectTransform": {"sizeDelta": [40, 40], "anchoredPosition": [80, 0]},
         "Image": {"color": "#ff0000"}, "Outline": {"effectColor": "#00ff00", "effectDistance": [10, 10]}}]})");
    ui.Screenshot("shadow_outline");
    // The box is 40 wide and the shadow lies 10 right and 10 down. The point (1.1, -0.1) is 4
    // outside the box and still in the shadow; the opposite corner is outside both and shows the
    // background.
    EXPECT_THAT(ui.ColorAt("S"), IsColor(kRed));
    EXPECT_THAT(ui.ColorAt("S", {1.1f, -0.1f}), IsColor(kBlue));
    EXPECT_THAT(ui.ColorAt("S", {-0.1f, 1.1f}), IsColor(kBlack));
    EXPECT_THAT(ui.ColorAt("O"), IsColor(kRed));
    // An outline draws a copy towards each of the four diagonals, so just outside each corner its
    // colour must show.
    for (const Vector2 corner : {Vector2(-0.1f, -0.1f), {-0.1f, 1.1f}, {1.1f, 1.1f}, {1.1f, -0.1f}})
        EXPECT_THAT(ui.ColorAt("O", corner), IsColor(kGreen));

    ASSERT_EQ(ui.Run(R"(local shadow = Find('S', 'Shadow')
        shadow:DoEffectDistance(shadow.effectDistance, Vector2.New(-10, 10), 0.1)
        shadow:DoEffectColor(shadow.effectColor, Color.New(0, 1, 0, 1), 0.1, function() done = true end)
        Find('O', 'Outline').effectColor = Color.New(0, 0, 1, 1))"),
              "");
    // By now the tweens of 0.1 s are over. The shadow has moved to the opposite corner and turned
    // green, which shows that tweened values rebuild the mesh, as the outline's plain setter does.
    StepSeconds(0.2);
    EXPECT_EQ(ui.Eval("done"), "true");
    EXPECT_THAT(ui.ColorAt("S", {-0.1f, 1.1f}), IsColor(kGreen));
    EXPECT_THAT(ui.ColorAt("O", {-0.1f, 1.1f}), IsColor(kBlue));

    // Disabling the effect must rebuild the mesh without its copies, or the old outline would stay
    // on screen.
    ui.Find("O")->GetCom(ComType::Outline)->SetIsEnabled(false);
    StepFrames();
    EXPECT_THAT(ui.ColorAt("O", {-0.1f, 1.1f}), IsColor(kBlack));
}

TEST(MeshEffects, AShadowTakesTheGraphicsAlphaOnlyWhenAskedTo) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Own", "Image": {"color": "#ff000080"}, "Shadow": {"effectColor": "#0000ffcc", "useGraphicAlpha": true}},
        {"name": "Effect", "Image": {"color": "#ff000080"}, "Shadow": {"effectColor": "#0000ffcc", "useGraphicAlpha": false}}]})");
    // Hex 80 is 128 and cc is 204. With the graphic's alpha the shadow gets 0.502 * 0.8 = 0.402,
    // without it the full 0.8.
    const float graphic = 128 / 255.0f, effect = 204 / 255.0f;
    for (const auto& [path, alpha] : {std::pair("Own", graphic * effect), std::pair("Effect", effect)}) {
        RGUIGraphicMesh& mesh = *RGUIGraphic::Of(ui.Find(path))->graphicMesh;
        // The image is one quad and its shadow a second one. Vertices 0 to 3 are the shadow, which
        // must be drawn first to lie behind, and 4 to 7 the image, whose own alpha the effect
        // leaves alone.
        ASSERT_EQ(mesh.vertexCount, 8) << path;
        EXPECT_NEAR(mesh.GetVertex(0).color.a, alpha, 1e-3f) << path;
        EXPECT_NEAR(mesh.GetVertex(4).color.a, graphic, 1e-3f) << path;
    }
}

// The copies take the first places, in the order of their offsets, and the glyphs as drawn come last, each region with
// the triangles of the glyphs.
TEST(MeshEffects, ATextsShadowAndOutlineCopyItsGlyphsIntoTheFirstRegionsAndMoveThemToTheLast) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "S", "Text": {"text": "ab", "fontSize": 20, "color": "#ff0000"},
         "Shadow": {"effectColor": "#0000ff", "effectDistance": [3, -2], "useGraphicAlpha": false}},
        {"name": "O", "Text": {"text": "ab", "fontSize": 20, "color": "#ff0000"},
         "Outline": {"effectColor": "#00ff00", "effectDistance": [3, -2], "useGraphicAlpha": false}}]})");
    StepFrames(2);
    // The offsets stand in the order in which the effect writes its copies, because the checks
    // below match region by region.
    const struct {
        const char* path;
        std::vector<Vector2> offsets;
        Color tint;
    } cases[] = {
        {"S", {{3, -2}}, Color(0, 0, 1, 1)},
        {"O", {{3, -2}, {3, 2}, {-3, -2}, {-3, 2}}, Color(0, 1, 0, 1)},
    };
    for (const auto& [path, offsets, tint] : cases) {
        SCOPED_TRACE(path);
        RGUIGraphicMesh& mesh = *RGUIGraphic::Of(ui.Find(path))->graphicMesh;
        const int regions = static_cast<int>(offsets.size()) + 1;
        ASSERT_EQ(mesh.vertexCount, 8 * regions) << "two glyphs of four vertices in each region";
        ASSERT_EQ(mesh.indexCount, 12 * regions);
        // First vertex of the last region, which holds the glyphs themselves. For the outline
        // there are five regions with 40 vertices and 60 indices, and the glyphs start at 8 * 4 =
        // 32.
        const int drawn = 8 * (regions - 1);
        for (int region = 0; region + 1 < regions; ++region) {
            for (int i = 0; i < 8; ++i) {
                const RGUIVertex copy = mesh.GetVertex(8 * region + i), glyph = mesh.GetVertex(drawn + i);
                EXPECT_NEAR(copy.position.x, glyph.position.x + offsets[region].x, 1e-4f) << region << " " << i;
                EXPECT_NEAR(copy.position.y, glyph.position.y + offsets[region].y, 1e-4f) << region << " " << i;
                EXPECT_EQ(copy.uv, glyph.uv);
                EXPECT_EQ(copy.color, tint);
                EXPECT_EQ(glyph.color, Color(1, 0, 0, 1));
            }
        }
        const std::span<const int> indices(mesh.GetIndicesPtr(), mesh.indexCount);
        for (int region = 1; region < regions; ++region) {
            // The triangles of a region are those of the first one moved on by 8 vertices for each
            // region before it. Index 3 of region 0 is index 19 in region 2.
            for (int i = 0; i < 12; ++i) EXPECT_EQ(indices[12 * region + i], indices[i] + 8 * region) << region;
        }
    }
}

// A mesh made before the effect declared its copies has no room for them; the graphic then shows without the effect.
TEST(MeshEffects, AnEffectWithoutRoomForItsCopiesLogsOnceAndLeavesTheMeshAsItIs) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "S", "Image": {}, "Shadow": {}}, {"name": "O", "Image": {}, "Outline": {}}]})");
    const struct {
        const char* path;
        ComType type;
        int copies;
        const char* logName;
    } cases[] = {{"S", ComType::Shadow, 1, "RGUIShadow"}, {"O", ComType::Outline, 4, "RGUIOutline"}};
    for (const auto& [path, type, copies, logName] : cases) {
        SCOPED_TRACE(path);
        RGUICom& effect = *ui.Find(path)->GetCom(type);
        RGUIGraphicMesh& mesh = *RGUIGraphicMeshPool::CreateGraphicMesh(8);
        // Read back from the mesh, since the pool may hand out more room than was asked for.
        const int capacity = mesh.GetVertexCapacity();
        // The smallest count whose copies no longer fit, while the vertices themselves still do.
        // For a shadow and a capacity of 8 that is 8 / 2 + 1 = 5, which would need 10 places.
        const int vertexCount = capacity / (copies + 1) + 1;
        mesh.BeginWrite();
        for (int i = 0; i < vertexCount; ++i) mesh.WriteUIVertex(Vector4(i, 0, 0, 1), Color(1, 0, 0, 1), {});
        mesh.WriteTriangleIndices(0, 1, 2);
        const std::string line =
            Format("[{0}]顶点数组容量异常，请检查，{1}, {2}, {3}", logName, path, capacity, vertexCount * (copies + 1));
        // Built twice, because a graphic is rebuilt often and the log must not fill up. In both
        // builds the vertices, indices and colours have to stay as they were written.
        for (int build = 0; build < 2; ++build) {
            effect.ModifyMesh(mesh);
            EXPECT_EQ(mesh.vertexCount, vertexCount);
            EXPECT_EQ(mesh.indexCount, 3);
            EXPECT_EQ(mesh.GetVertex(0).color, Color(1, 0, 0, 1));
        }
        EXPECT_EQ(ui.log.Count(line), 1) << "once, however often the graphic is built";
        // This mesh belongs to no graphic that would return it, so the test gives it back to the
        // pool itself.
        RGUIGraphicMeshPool::ReleaseMesh(&mesh);
    }
}

// An effect without a record has nothing that another graphic's effect could be equal to.
TEST(MeshEffects, OnlyEffectsReadFromTheDataShareMeshesAndNotOnceChanged) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Read", "Image": {}, "Shadow": {"effectDistance": [3, -2]}},
        {"name": "Added", "Image": {}}]})");
    auto* read = static_cast<RGUIShadow*>(ui.Find("Read")->GetCom(ComType::Shadow));
    auto* added = ui.Find("Added")->GetOrAddCom<RGUIShadow>();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(added, nullptr);
    RGUIGraphicMeshIdentifier identifier;
    EXPECT_TRUE(read->TryGenerateModifyMeshIdentifier(identifier));
    EXPECT_FALSE(added->TryGenerateModifyMeshIdentifier(identifier));
    // From here on the effect differs from its record. If it still offered an identifier, its
    // graphic could be handed the mesh of another one that has the old distance.
    read->SetEffectDistance({1, 1});
    EXPECT_FALSE(read->TryGenerateModifyMeshIdentifier(identifier));
}

// Scripts give colours as they are authored; code that holds a colour already converted sets it as it is.
TEST(MeshEffects, AScriptsEffectColourIsTakenIntoTheRenderedColourSpace) {
    // Declared before the Ui and so destroyed after it, which matters because the flag changed
    // below is global.
    KeptValues keep(RGUICore::isLinearColorSpace);
    Ui ui;
    ui.Show(R"({"children": [{"name": "S", "Image": {}, "Shadow": {}}]})");
    RGUICore::isLinearColorSpace = true;
    auto* shadow = static_cast<RGUIShadow*>(ui.Find("S")->GetCom(ComType::Shadow));
    ASSERT_EQ(ui.Run("Find('S', 'Shadow').effectColor = Color.New(0.5, 0.5, 0.5, 1)"), "");
    // An authored 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.2140 in linear space.
    EXPECT_NEAR(shadow->GetEffectColor().r, 0.2140f, 1e-4f);
    // The getter does not convert back: a script that reads the colour and sets it again would
    // darken it a second time.
    EXPECT_EQ(ui.Eval("string.format('%.4f', Find('S', 'Shadow').effectColor.r)"), "0.2140");
    shadow->SetEffectColor(Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(shadow->GetEffectColor().r, 0.5f);
}

TEST(MeshEffects, GradientsBlendByTheirModesAndAFlipMirrorsThem) {
    Ui ui;
    WritePicture(ui, "assets/uis/a_atlas/white.png", kWhite);
    ui.Show(R"({"RectTransform": {"stretch": true}, "GridLayoutGroup": {"cellSize": [100, 100]}, "children": [
        {"name": "V", "Image": {}, "UIGradient": {"color1": "#ff0000", "color2": "#0000ff"}},
        {"name": "Mul", "Image": {"color": "#00ffff"}, "UIGradient": {"color1": "#ff0000", "color2": "#ffff00",
         "gradientDirection": "Horizontal", "gradientMode": "GlobalTextArea", "colorMode": "Multiply"}},
        {"name": "Flip", "Image": {}, "UIGradient": {"color1": "#ff0000", "color2": "#0000ff"},
         "UIFlippable": {"vertical": true}},
        {"name": "HFlip", "Image": {},
         "UIGradient": {"color1": "#ff0000", "color2": "#0000ff", "gradientDirection": "Horizontal"},
         "UIFlippable": {"horizontal": true}},
        {"name": "Empty", "Image": {"sprite": "uis/a_atlas/white.png", "type": "Filled", "fillAmount": 0},
         "UIGradient": {"gradientMode": "GlobalTextArea"}}]})");
    // The empty fill is judged once the sprite is there. It then shows only the background,
    // although its gradient spans the whole graphic and has nothing to measure.
    ASSERT_TRUE(ui.Await([&] { return ui.Get<RGUIImage>("Empty")->IsUsingVaildSprite(); }));
    ui.Screenshot("gradients");
    EXPECT_THAT(ui.ColorAt("Empty"), IsColor(kBlack));
    // Compares red with blue by a wide margin instead of exact colours, since points near the ends
    // are already slightly blended.
    const auto isRedder = [&](std::string_view path, float height) {
        const Color32 color = ui.ColorAt(path, {0.5f, height});
        return color.r > color.b + 100;
    };
    // The first colour belongs at the top, and the vertical flip moves it to the bottom. Points at
    // both ends are checked, so that an evenly coloured image could not pass.
    EXPECT_TRUE(isRedder("V", 0.95f) && !isRedder("V", 0.05f));
    EXPECT_TRUE(isRedder("Flip", 0.05f) && !isRedder("Flip", 0.95f));
    const auto isRedderAcross = [&](float across) {
        const Color32 color = ui.ColorAt("HFlip", {across, 0.5f});
        return color.r > color.b + 100;
    };
    // Unflipped, a horizontal gradient starts at the left, so the mirrored one has its red at the
    // right.
    EXPECT_TRUE(isRedderAcross(0.95f) && !isRedderAcross(0.05f));
    // At the right end the gradient is yellow (1, 1, 0), and multiplied with the image's cyan (0,
    // 1, 1) it leaves green (0, 1, 0).
    EXPECT_THAT(ui.ColorAt("Mul", {0.995f, 0.5f}), IsColor(kGreen));

    // With both colours red the middle must be pure red, which holds only if the setter has the
    // mesh built again.
    ASSERT_EQ(ui.Run("Find('V', 'UIGradient').Color2 = Color.New(1, 0, 0, 1)"), "");
    StepFrames();
    EXPECT_THAT(ui.ColorAt("V"), IsColor(kRed));
}

TEST(MeshEffects, AGradientOverridesAddsToOrMultipliesTheGraphicsColour) {
    Ui ui;
    // The mode serves as the node's name too, so the cases below find their node by it.
    constexpr std::string_view kNode = R"({{"name": "{0}", "Image": {{"color": "#40000080"}},
        "UIGradient": {{"colorMode": "{0}", "color1": "#008000ff", "color2": "#008000ff"}}}})";
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}]}})", Format(kNode, "Override"), Format(kNode, "Additive"),
                   Format(kNode, "Multiply")));
    // The graphic is (64, 0, 0, 128) / 255 and both gradient colours are (0, 128, 0, 255) / 255,
    // so there is no blend along the gradient to reckon with.
    const float red = 64 / 255.0f, green = 128 / 255.0f, alpha = 128 / 255.0f;
    // In each mode the blended alpha is multiplied by the graphic's alpha once more. With a =
    // 0.502 that makes 1 * a = 0.502 for Override, (a + 1) * a = 0.754 for Additive and (a * 1) *
    // a = 0.252 for Multiply.
    const std::pair<std::string_view, Color> cases[] = {
        {"Override", {0, green, 0, alpha}},
        {"Additive", {red, green, 0, alpha * (alpha + 1)}},
        {"Multiply", {0, 0, 0, alpha * alpha}},
    };
    for (const auto& [mode, expected] : cases) {
        RGUIGraphicMesh& mesh = *RGUIGraphic::Of(ui.Find(mode))->graphicMesh;
        for (int index = 0; index < mesh.vertexCount; ++index) {
            const Color color = mesh.GetVertex(index).color;
            EXPECT_NEAR(color.r, expected.r, 1e-3f) << mode;
            EXPECT_NEAR(color.g, expected.g, 1e-3f) << mode;
            EXPECT_NEAR(color.b, expected.b, 1e-3f) << mode;
            EXPECT_NEAR(color.a, expected.a, 1e-3f) << mode;
        }
    }
}

TEST(MeshEffects, ALocalGradientGivesTheSecondColourToTheFarCornersOfEachQuad) {
    Ui ui;
    constexpr std::string_view kNode = R"({{"name": "{0}", "Image": {{}}, "UIGradient": {{"gradientMode": "Local",
        "gradientDirection": "{0}", "color1": "#ff0000", "color2": "#0000ff"}}}})";
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", Format(kNode, "Vertical"), Format(kNode, "Horizontal")));
    // By the place of a vertex in its quad, whatever the quad covers.
    const std::pair<std::string_view, std::array<bool, 4>> cases[] = {
        {"Vertical", {false, false, true, true}},
        {"Horizontal", {false, true, true, false}},
    };
    // Vertices 2 and 3 take the second colour in a vertical gradient, 1 and 2 in a horizontal one.
    // A change in the order in which quads are written would therefore turn local gradients round.
    for (const auto& [direction, isSecond] : cases) {
        RGUIGraphicMesh& mesh = *RGUIGraphic::Of(ui.Find(direction))->graphicMesh;
        ASSERT_EQ(mesh.vertexCount, 4) << direction;
        for (int index = 0; index < mesh.vertexCount; ++index) {
            const Color expected = isSecond[index] ? Color(0, 0, 1, 1) : Color(1, 0, 0, 1);
            EXPECT_TRUE(mesh.GetVertex(index).color.Equals(expected)) << direction << " " << index;
        }
    }
}

TEST(MeshEffects, StackOnAText) {
    Ui ui;
    ui.Show(R"({"RectTransform": {"sizeDelta": [300, 200]}, "Text": {"text": "HH", "fontSize": 120},
        "UIGradient": {"gradientMode": "Local", "color1": "#ff0000", "color2": "#ffff00"},
        "Outline": {"effectColor": "#0000ff", "effectDistance": [3, 3]},
        "Shadow": {"effectColor": "#00ff00", "effectDistance": [8, -8]}})");
    const host::Image picture = ui.Screenshot("text_effects");
    // The red and yellow come from the gradient, blue from the outline and green from the shadow,
    // so each effect must still be visible beneath the ones after it.
    for (const Color32 color : {kRed, kGreen, kBlue, Color32{255, 255, 0}}) EXPECT_GT(CountNear(picture, color), 10);
    const RGUIGraphicMesh& mesh = *RGUIGraphic::Of(ui.Find())->graphicMesh;
    // Two glyphs have 8 vertices and 12 indices. The outline makes five sets of them and the
    // shadow doubles what the outline left: 80 vertices and 120 indices. The gradient only
    // recolours.
    EXPECT_EQ(mesh.vertexCount, 8 * 5 * 2);
    EXPECT_EQ(mesh.indexCount, 12 * 5 * 2);
}

TEST(Tweener, EachInstanceSlidesItsOwnTargetsHomeEvenWhenInterrupted) {
    Ui ui;
    ui.Define("entrance", R"({"UITweener": {"items": [
            {"target": "A", "distance": 100, "ease": "Linear", "isAlpha": true, "moveTime": 0.5}, {"distance": 1}]},
        "children": [{"name": "A", "Image": {}, "RectTransform": {"anchoredPosition": [10, 20]}}]})");
    ui.Show("{}");
    // Both views come from one definition, so the slides must find their targets inside their own
    // instance. The second item names no target and must do no harm to the first.
    RGUINode* first = ui.Instantiate("entrance", ui.GetStage());
    RGUINode* second = ui.Instantiate("entrance", ui.GetStage());
    StepFrames(2);
    for (RGUINode* view : {first, second}) {
        // The slide starts 100 left of home, at -90, and covers about 3.3 a frame, so after two
        // frames it is still near there. The alpha has likewise only begun to rise.
        EXPECT_NEAR(view->firstChild->rectTransform->GetAnchoredPosition().x, -85, 6);
        EXPECT_LT(view->firstChild->GetCom<RGUICanvasGroup>()->GetAlpha(), 0.3f);
    }
    // A destroyed entrance stops its slides where they are, neither finishing them nor letting them run on.
    RGUINode* leftBehind = second->firstChild;
    // Moved out of the view, the target outlives it, so its position can still be read after the
    // view is destroyed.
    leftBehind->transform->SetParent(ui.GetStage()->transform, false);
    const Vector2 stopped = leftBehind->rectTransform->GetAnchoredPosition();
    RGUIGameObjects::Destroy(second->GetGameObject());
    // Interrupts the slide midway. The second run has to end at the authored place and at full
    // alpha, not at whatever the first run had reached.
    first->SetGoActive(false);
    first->SetGoActive(true);
    StepSeconds(0.7);
    EXPECT_EQ(first->firstChild->rectTransform->GetAnchoredPosition(), Vector2(10, 20));
    EXPECT_EQ(first->firstChild->GetCom<RGUICanvasGroup>()->GetAlpha(), 1);
    EXPECT_EQ(leftBehind->rectTransform->GetAnchoredPosition(), stopped);
}

TEST(Tweener, StartsInTheFrameAfterItsLastEnableAndNotOnceDisabledBeforeIt) {
    Ui ui;
    ui.Define("entrance",
              R"({"UITweener": {"items": [{"target": "A", "distance": 100, "ease": "Linear", "moveTime": 0.5}]},
        "children": [{"name": "A", "Image": {}, "RectTransform": {"anchoredPosition": [10, 20]}}]})");
    ui.Show("{}");
    RGUINode* view = ui.Instantiate("entrance", ui.GetStage());
    RGUIRectTransform* rect = view->firstChild->rectTransform;
    // Enabling only schedules the slide. Nothing has moved yet, and a disable before the next
    // frame calls it off, so the step below leaves the target at home.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2(10, 20));
    view->SetGoActive(false);
    StepFrames(1);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2(10, 20));

    // Three changes within one frame: the last enable counts, and the start still waits for the
    // next frame.
    view->SetGoActive(true);
    view->SetGoActive(false);
    view->SetGoActive(true);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2(10, 20));
    StepFrames(1);
    // The slide begins at 10 - 100 = -90, so a position left of -80 means that it has only just
    // started.
    EXPECT_LT(rect->GetAnchoredPosition().x, -80);
}

TEST(Tweener, EachMoveTypeStartsItsTargetOffAlongItsOwnAxis) {
    using Move = RGUITweenerItem::MoveTypeEnum;
    // The start is the home position moved by the distance against the direction of travel. From
    // (10, 20), a slide to the right starts at 10 - 100 = -90 and one downwards at 20 + 100 = 120.
    const std::pair<Move, Vector2> cases[] = {
        {Move::LeftToRight, {-90, 20}},
        {Move::RightToLeft, {110, 20}},
        {Move::TopToDown, {10, 120}},
        {Move::DownToTop, {10, -80}},
        // A type that names no direction starts from the origin, and so slides the target back from there.
        {static_cast<Move>(4), {0, 0}},
    };
    for (const auto& [moveType, start] : cases) {
        RGUITweenerItem item;
        item.moveType = moveType;
        item.distance = 100;
        EXPECT_EQ(item.GetStart({10, 20}), start) << ToUnderlying(moveType);
    }
}

// Laid out by hand: length, item count, then per item its target, move type, distance, ease, fade flag, fade ease and
// time. A move type byte past the four directions is kept as it is, for the slide to start from the origin.
TEST(TweenerRecords, AMoveTypeBytePastTheFourIsReadAsItIs) {
    pack::ByteWriter records;
    // The length counts what follows it: one byte for the number of items and 14 for each, as 4 +
    // 1 + 2 + 1 + 1 + 1 + 4, so 43 in all.
    records.Int(1 + 3 * 14).Byte(3);
    for (const int moveType : {3, 4, 255}) records.Int(0).Byte(moveType).Short(100).Byte(1).Byte(0).Byte(0).Float(0.5f);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUITweenerComDataPool pool;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, 1, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 1);
    const std::vector<RGUITweenerItem>& items = pool.GetItem(0).tweenItems;
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(ToUnderlying(items[0].moveType), 3);
    EXPECT_EQ(ToUnderlying(items[1].moveType), 4);
    // The byte is read unsigned, so 255 stays 255 and does not turn into -1.
    EXPECT_EQ(ToUnderlying(items[2].moveType), 255);
    EXPECT_EQ(items[2].GetStart({10, 20}), Vector2(0, 0));
}

TEST(Tweener, AnchoredPositionTweensMoveANodesRectOnTheirOwnAxisAndNothingWithoutANode) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "A", "RectTransform": {"anchoredPosition": [10, 20]}}]})");
    RGUINode* a = ui.Find("A");
    ASSERT_NE(TransformExtensions::DOAnchorPosX(*a->transform, 50, 0.2f, false), nullptr);
    StepSeconds(0.3);
    // The tween for x leaves y at 20, and the one for y below leaves x at the 50 reached here.
    EXPECT_EQ(a->rectTransform->GetAnchoredPosition(), Vector2(50, 20));
    ASSERT_NE(TransformExtensions::DOAnchorPosY(*a->transform, -30, 0.2f, false), nullptr);
    StepSeconds(0.3);
    EXPECT_EQ(a->rectTransform->GetAnchoredPosition(), Vector2(50, -30));
    ASSERT_NE(TransformExtensions::DOAnchorPos(*a->transform, 1.4f, 2.6f, 0.2f, true), nullptr);
    StepSeconds(0.3);
    // The last argument snaps to whole numbers: 1.4 ends at 1 and 2.6 at 3.
    EXPECT_EQ(a->rectTransform->GetAnchoredPosition(), Vector2(1, 3));

    // A kill by the node's rect stops the tween; one by the transform it was asked of reaches nothing.
    ASSERT_NE(TransformExtensions::DOAnchorPos(*a->transform, 101, 3, 0.2f, false), nullptr);
    EXPECT_EQ(host::Tweens::Kill(a->transform), 0);
    EXPECT_EQ(host::Tweens::Kill(a->rectTransform), 1);
    StepSeconds(0.3);
    // The killed tween must neither run on nor jump to its end at 101.
    EXPECT_EQ(a->rectTransform->GetAnchoredPosition(), Vector2(1, 3));

    // A plain game object has no node and so no rect to move. The call returns null, which callers
    // have to expect before they chain anything onto it.
    host::GameObject* plain = RGUIGameObjects::CreateSimpleGo("plain", a->transform);
    const Vector3 before = plain->GetTransform()->GetLocalPosition();
    EXPECT_EQ(TransformExtensions::DOAnchorPos(*plain->GetTransform(), 5, 5, 0.2f, false), nullptr);
    StepSeconds(0.3);
    EXPECT_EQ(plain->GetTransform()->GetLocalPosition(), before);
}

TEST(Rotators, SpinByTimeAndRockInStep) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Self", "SelfRotate": {"speed": [0, 0, 60]}},
        {"name": "This", "RotateThis": {"speed": [0, 0, 60], "speedFactor": 2}},
        {"name": "A", "RotateFloatTween": {}}, {"name": "B", "RotateFloatTween": {}}]})");
    const auto angle = [&](std::string_view path) { return ui.Find(path)->transform->GetLocalEulerAngles().z; };
    const float self = angle("Self"), doubled = angle("This");
    ui.Find("B")->SetGoActive(false);
    // Thirty frames are half a second: at 60 degrees a second one node turns by 30, and the other,
    // with its factor of 2, by 60. The angles are taken as differences, as the nodes may have
    // turned while being shown.
    StepFrames(30);
    EXPECT_NEAR(angle("Self") - self, 30, 0.1f);
    EXPECT_NEAR(angle("This") - doubled, 60, 0.1f);

    // B missed the 30 frames in which A was rocking. Equal angles in each of the later frames show
    // that both follow one shared count and that B did not begin its own.
    ui.Find("B")->SetGoActive(true);
    StepFrames(69);
    int peaks = 0;
    for (int frame = 0; frame < 69; ++frame) {
        StepFrames();
        EXPECT_EQ(angle("A"), angle("B"));
        peaks += std::abs(angle("A") - 15) < 0.01f;
    }
    // The rock reaches 15 degrees to a side. Counting those frames makes sure that the equal
    // angles above were not those of two nodes at rest.
    EXPECT_EQ(peaks, 2);
}

TEST(Rotators, TurnAQuarterASecondAboutXByDefaultAndStandStillWithTimeStopped) {
    Ui ui;
    ui.Show(
        R"({"children": [{"name": "This", "RotateThis": {}}, {"name": "Self", "SelfRotate": {"speed": [0, 0, 60]}}]})");
    host::Transform& turned = *ui.Find("This")->transform;
    host::Transform& self = *ui.Find("Self")->transform;
    // Clears whatever turn the node made while it was being shown, so that the angle below comes
    // from the 30 frames alone.
    turned.SetLocalRotation(Quaternion::Identity());
    StepFrames(30);
    // Half a second gives 45 degrees, hence 90 a second. Staying below 90 also keeps the Euler
    // angles free of a second reading.
    EXPECT_NEAR(turned.GetLocalEulerAngles().x, 45, 0.1f);
    EXPECT_NEAR(turned.GetLocalEulerAngles().y, 0, 0.1f);

    // Both rotators go by scaled frame time, so a scale of 0 stops them exactly, and the rotations
    // are compared without a tolerance.
    host::Time::SetTimeScale(0);
    const Quaternion stopped = turned.GetLocalRotation(), selfStopped = self.GetLocalRotation();
    StepFrames(10);
    host::Time::SetTimeScale(1);
    EXPECT_EQ(turned.GetLocalRotation(), stopped);
    EXPECT_EQ(self.GetLocalRotation(), selfStopped);
}

TEST(Rotators, TheFactorOnTheSpeedComesAfterTheFrameTime) {
    // With these speeds and this factor, multiplying the factor in first rounds every axis differently.
    const Vector3 speed(45, 60, 90);
    constexpr float kFactor = 1.3f;
    Ui ui;
    ui.Show(R"({"children": [{"name": "This", "RotateThis": {"speed": [45, 60, 90], "speedFactor": 1.3}},
        {"name": "Still"}]})");
    host::Transform& turned = *ui.Find("This")->transform;
    // A sibling without a rotator, turned by hand below, so that both rotations pass through the
    // same transform code.
    host::Transform& expected = *ui.Find("Still")->transform;
    turned.SetLocalRotation(Quaternion::Identity());
    StepFrames();
    expected.SetLocalRotation(Quaternion::Identity());
    // Uses the time of the frame just stepped, so it must run before any further step. The
    // products are taken from left to right, speed by time first and then the factor, and the last
    // bits depend on that.
    expected.Rotate(speed * host::Time::GetDeltaTime() * kFactor);
    const Quaternion rotation = turned.GetLocalRotation(), wanted = expected.GetLocalRotation();
    // Component by component, since rotations compare equal within a tolerance.
    EXPECT_EQ((std::array{rotation.x, rotation.y, rotation.z, rotation.w}),
              (std::array{wanted.x, wanted.y, wanted.z, wanted.w}));
}

TEST(Rotators, RockAboutTheAngleThatTheNodeHadWhenItWoke) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "C", "active": false, "RotateFloatTween": {}}]})");
    host::Transform& transform = *ui.Find("C")->transform;
    // Set while the node is inactive, since the rock takes its centre when the node wakes. With 30
    // the swing runs from 15 to 45 and never crosses 0, where the angle read back would wrap to
    // just under 360.
    transform.SetLocalEulerAngles({0, 0, 30});
    ui.Find("C")->SetGoActive(true);
    float least = 360, most = -360;
    // Enough frames for a whole cycle, so both ends of the swing are among them.
    for (int frame = 0; frame < 70; ++frame) {
        StepFrames();
        least = std::min(least, transform.GetLocalEulerAngles().z);
        most = std::max(most, transform.GetLocalEulerAngles().z);
    }
    EXPECT_NEAR(least, 15, 0.01f);
    EXPECT_NEAR(most, 45, 0.01f);
}

TEST(Rotators, StandStillOnceAScriptHasKilledTheirCountUntilTheLastLetsGo) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "A", "RotateFloatTween": {}},
        {"name": "B", "active": false, "RotateFloatTween": {}}]})");
    const auto angleOfA = [&] { return ui.Find("A")->transform->GetLocalEulerAngles().z; };
    ASSERT_EQ(ui.Run("Tweening.Tweens.KillAll()"), "");
    const int left = host::Tweens::GetCount();
    StepFrames();
    const float stilled = angleOfA();
    // A still holds the killed count, so B joins that one and starts no new tween. The tween count
    // after the loop confirms it.
    ui.Find("B")->SetGoActive(true);
    // Longer than a whole cycle, so that a count that went on would have moved it.
    for (int frame = 0; frame < 70; ++frame) {
        StepFrames();
        ASSERT_EQ(angleOfA(), stilled) << frame;
    }
    EXPECT_EQ(host::Tweens::GetCount(), left);

    // Both have to let go before the next enable makes a new count, which then shows as one tween
    // more.
    ui.Find("A")->SetGoActive(false);
    ui.Find("B")->SetGoActive(false);
    ui.Find("A")->SetGoActive(true);
    EXPECT_EQ(host::Tweens::GetCount(), left + 1);
    std::set<float> angles;
    for (int frame = 0; frame < 70; ++frame) {
        StepFrames();
        angles.insert(angleOfA());
    }
    // More than two different angles mean that the node is rocking again and has not just jumped
    // once.
    EXPECT_GT(angles.size(), 2u);
}

TEST(RadialLayout, AnInactiveChildKeepsItsSlotAndOneWithoutANodeNarrowsTheStep) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "RadialLayoutGroup": {"distance": 100, "startAngle": 90}, "children": [
        {"name": "A", "RectTransform": {"anchorMin": [0, 0], "anchorMax": [0, 0]}},
        {"name": "B", "RectTransform": {}, "active": false}, {"name": "C", "RectTransform": {}},
        {"name": "D", "RectTransform": {}}]})");
    // Four children share 360 degrees in steps of 90, starting at 90. A stands at 90, the inactive
    // B keeps 180, C stands at 270 and D at 360, which is (100, 0).
    for (const auto& [name, place] : {std::pair("A", Vector2(0, 100)), {"C", {0, -100}}, {"D", {100, 0}}}) {
        const Vector2 position = ui.Find(name)->rectTransform->GetAnchoredPosition();
        EXPECT_NEAR(position.x, place.x, 0.01f) << name;
        EXPECT_NEAR(position.y, place.y, 0.01f) << name;
    }

    // A child without a node narrows the step, but takes no slot in the walk over the nodes.
    RGUIRadialLayoutGroup& radial = *ui.Get<RGUIRadialLayoutGroup>();
    host::GameObject::Create("Bare")->GetTransform()->SetParent(radial.node->transform, false);
    // Switching the component off and on makes it lay its children out again.
    radial.SetIsEnabled(false);
    radial.SetIsEnabled(true);
    StepFrames(2);
    // Five children now make a step of 72 degrees, but only the four nodes take slots: 90 for A,
    // 162 for the inactive B, 234 for C and 306 for D.
    for (const auto& [name, degrees] : {std::pair("A", 90.0f), {"C", 234.0f}, {"D", 306.0f}}) {
        const Vector2 position = ui.Find(name)->rectTransform->GetAnchoredPosition();
        EXPECT_NEAR(position.x, 100 * std::cos(degrees * kDeg2Rad), 0.01f) << name;
        EXPECT_NEAR(position.y, 100 * std::sin(degrees * kDeg2Rad), 0.01f) << name;
    }
}

// The range is shared out by the number of children, not of gaps, so the last one stops a step short of its end.
TEST(RadialLayout, SharesItsRangeOutByTheNumberOfChildren) {
    struct Case {
        const char* settings;
        std::vector<float> degrees;
    };
    // The step is the range divided by three. The limits count only through their difference and
    // do not shift the start: 90 to 270 gives a step of 60, but the first child stands at the
    // startAngle of 30.
    for (const Case& c : {Case{R"("minAngle": 0, "maxAngle": 180)", {0, 60, 120}},
                          Case{R"("minAngle": 90, "maxAngle": 270, "startAngle": 30)", {30, 90, 150}},
                          Case{R"("minAngle": 0, "maxAngle": 360, "startAngle": -90)", {-90, 30, 150}}}) {
        SCOPED_TRACE(c.settings);
        Ui ui;
        ui.Show(Format(R"({{"RectTransform": {{}}, "RadialLayoutGroup": {{"distance": 10, {0}}}, "children": [
            {{"name": "A", "RectTransform": {{}}}}, {{"name": "B", "RectTransform": {{}}}},
            {{"name": "C", "RectTransform": {{}}}}]}})",
                       c.settings));
        for (int k = 0; k < 3; ++k) {
            const std::string name(1, static_cast<char>('A' + k));
            const Vector2 position = ui.Find(name)->rectTransform->GetAnchoredPosition();
            const float angle = c.degrees[k] * kDeg2Rad;
            EXPECT_NEAR(position.x, 10 * std::cos(angle), 0.001f) << name;
            EXPECT_NEAR(position.y, 10 * std::sin(angle), 0.001f) << name;
        }
    }
}

// What another layout drives, the radial layout leaves alone, all but the pivot; it places the rest.
TEST(RadialLayout, LeavesWhatAnotherLayoutDrives) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "RadialLayoutGroup": {"distance": 100}, "children": [
        {"name": "A", "RectTransform": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [7, 9]}},
        {"name": "B", "RectTransform": {}}]})");
    RGUIRectTransform& driven = *ui.Find("A")->rectTransform;
    // Only the x half of the lower anchor is driven, so that each component can be seen to be
    // handled on its own.
    driven.AddDrivenProperty(DrivenProperties::AnchoredPosition | DrivenProperties::AnchorMinX |
                             DrivenProperties::Pivot);
    // Driven values are set with the second argument true, as the layout that drives them would
    // do.
    driven.SetAnchoredPosition({7, 9}, true);
    driven.SetAnchorMin({0, 0}, true);
    driven.SetPivot({0, 1});
    RGUIRadialLayoutGroup& radial = *ui.Get<RGUIRadialLayoutGroup>();
    radial.SetIsEnabled(false);
    radial.SetIsEnabled(true);
    StepFrames(2);
    EXPECT_EQ(driven.GetAnchoredPosition(), Vector2(7, 9));
    // The driven x keeps its 0 while the free y is centred at 0.5. The upper anchor is free on
    // both axes, and the pivot is centred although it is driven.
    EXPECT_EQ(driven.GetAnchorMin(), Vector2(0, 0.5f));
    EXPECT_EQ(driven.GetAnchorMax(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(driven.GetPivot(), Vector2(0.5f, 0.5f));
    // Two children make a step of 180 degrees. A keeps its slot at 0 although it was not moved, so
    // B stands at 180, which is (-100, 0).
    const Vector2 free = ui.Find("B")->rectTransform->GetAnchoredPosition();
    EXPECT_NEAR(free.x, -100, 0.01f);
    EXPECT_NEAR(free.y, 0, 0.01f);
}

TEST(UIBlock, TakesHitsUnseenWhetherAuthoredOrAddedForAButton) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Below", "Image": {"color": "#ff0000", "raycastTarget": true}},
        {"name": "Block", "RectTransform": {}, "UIBlock": {}},
        {"name": "Bare", "RectTransform": {"anchoredPosition": [110, 0]}, "Button": {}, "ButtonClickScale": {}}]})");
    // The block covers the image and draws nothing, so the red shows through, yet the hit in the
    // same place goes to the block.
    EXPECT_THAT(ui.ColorAt("Below"), IsColor(kRed));
    EXPECT_EQ(ui.HitAt(ui.PointOf("Below")), "Block");
    // This node is authored without any graphic, only with a button and its click scale, and has
    // to be hit all the same.
    EXPECT_EQ(ui.HitAt(ui.PointOf("Bare")), "Bare");
}

TEST(RawImageAttach, ShowsTexturesCoversItsParentAndGivesThemBack) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    WritePicture(ui, "assets/uis/blue/blue.png", kBlue);
    ui.Show(R"({"RectTransform": {"sizeDelta": [80, 40]}, "children": [
        {"name": "P", "RawImage": {"texture": "uis/red/red.png", "isResolutionImageAdapter": true}}]})");
    const auto references = [](std::string_view bundle, std::string_view asset) {
        return TexturePools::Instance().pools.GetRefCount(bundle, asset);
    };
    // The picture is 8 by 8 and its parent 80 by 40. To cover both sides the larger of 80 / 8 = 10
    // and 40 / 8 = 5 is taken as the scale; 5 would leave the sides bare.
    ASSERT_TRUE(ui.Await([&] { return ui.Find("P")->transform->GetLocalScale().x == 10; }));
    StepFrames();
    EXPECT_THAT(ui.ColorAt("", {0.95f, 0.5f}), IsColor(kRed));

    ASSERT_EQ(ui.Run(R"(attach, heard = Find('P', 'RawImageAttach'), ''
        attach:SetRenderingCallback(function(key) heard = heard .. key end, 'shown ')
        attach:LoadTexture('uis/blue', 'blue.png', function() heard = heard .. 'done' end))"),
              "");
    // The order of the two words matters: the rendering callback, given its key, comes before the
    // callback of the load.
    ASSERT_TRUE(ui.AwaitLua("heard == 'shown done'"));
    StepFrames();
    EXPECT_THAT(ui.ColorAt(""), IsColor(kBlue));
    // The old texture is given back once the new one has taken its place, so the image holds one
    // reference at a time. Disabling the node gives that one back as well.
    EXPECT_EQ(references("uis/red", "red.png"), 0);
    EXPECT_EQ(references("uis/blue", "blue.png"), 1);
    ui.Find("P")->SetGoActive(false);
    EXPECT_EQ(references("uis/blue", "blue.png"), 0);
}

TEST(RawImageAttach, MarksAFullScreenPictureAndFeedsAMaterialOfItsOwn) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    WritePicture(ui, "assets/uis/blue/blue.png", kBlue);
    // Lists the bundle whose pictures count as full screen. The blue one is left out on purpose,
    // as the case that must clear the mark.
    ui.Write("game.json", R"({"fullScreenImages": ["uis/red"]})");
    // Only a picture that covers a whole portrait screen counts as one.
    ui.Show(R"({"RectTransform": {"sizeDelta": [80, 40]}, "children": [
        {"name": "P", "RectTransform": {"sizeDelta": [720, 1280]}, "RawImage": {}, "RawImageAttach": {}}]})");
    RGUIRawImage& image = *ui.Get<RGUIRawImage>("P");
    const Ref<RMaterial> own = MakeRef<RMaterial>(RShaders::Find("ZQ/RGUIDefault").Get());
    image.SetMaterial(own.Get());
    const auto isFullScreen = [&] {
        return (image.GetCanvasRenderer()->GetFlag() & CanvasRendererFlag::FullScreen) ==
               CanvasRendererFlag::FullScreen;
    };
    ASSERT_EQ(
        ui.Run(
            "attach = Find('P', 'RawImageAttach') attach:LoadTexture('uis/red', 'red.png', function() done = 1 end)"),
        "");
    ASSERT_TRUE(ui.AwaitLua("done == 1"));
    // A material set on the image has to receive the texture too, or it would go on drawing what
    // it had before.
    EXPECT_EQ(own->GetMainTexture(), image.GetTexture());
    EXPECT_TRUE(isFullScreen());

    ASSERT_EQ(ui.Run("attach:LoadTexture('uis/blue', 'blue.png', function() done = 2 end)"), "");
    ASSERT_TRUE(ui.AwaitLua("done == 2"));
    EXPECT_EQ(own->GetMainTexture(), image.GetTexture());
    // The mark belongs to the picture and not to the node, so a load from a bundle that is not
    // listed takes it off again.
    EXPECT_FALSE(isFullScreen());
    // An enable with a texture marks it again, by the names that it holds, here given as ids of the string pool.
    ASSERT_EQ(ui.Run("attach:LoadTextureInId(StringPool.LuaStringToId 'uis/red', StringPool.LuaStringToId 'red.png', "
                     "function() done = 3 end)"),
              "");
    ASSERT_TRUE(ui.AwaitLua("done == 3"));
    // Taken off by hand, so that the check at the end can only pass if the enable sets it.
    image.GetCanvasRenderer()->SetIsFullScreenRender(false);
    ui.Find("P")->SetGoActive(false);
    ui.Find("P")->SetGoActive(true);
    EXPECT_TRUE(isFullScreen());
}

// A view that must show at once loads above the other raw images; either way the texture counts as a raw image's.
TEST(RawImageAttach, LoadsAtTheSyncPriorityWhenAskedAndCountsItsTextureUnderRawImages) {
    for (const auto& [isSyncLoad, priority] : {std::pair("true", ", UIRenderSync, "), {"false", ", UIRawImage, "}}) {
        SCOPED_TRACE(isSyncLoad);
        Ui ui;
        WritePicture(ui, "assets/uis/red/red.png", kRed);
        WebGLProfiles::OpenProfile();
        auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
        // The profile has to be running before the view is shown, because the load begins with the
        // showing and would be missing from the report.
        loads.Start();
        const int before = RMemoryTracker::GetGraphicMemTag(MemoryTag::UIRawImage);
        ui.Show(Format(R"({{"children": [{{"name": "P", "RawImage": {{}},
            "RawImageAttach": {{"texture": "uis/red/red.png", "isSyncLoad": {0}}}}}]}})",
                       isSyncLoad));
        const RGUIRawImage& image = *ui.Get<RGUIRawImage>("P");
        ASSERT_TRUE(ui.Await([&] { return image.GetTexture() != nullptr; }));
        const std::string report = loads.BuildReport();
        const std::size_t row = report.find("red.png, uis/red, ");
        ASSERT_NE(row, std::string::npos) << report;
        // Cuts the report down to the line of this one load, so that a priority listed for some
        // other asset cannot satisfy the check.
        EXPECT_THAT(report.substr(row, report.find('\n', row) - row), testing::HasSubstr(priority));
        // The tag's growth has to equal the size of the texture exactly, so the memory is counted
        // under raw images once, whichever priority the load had.
        EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::UIRawImage) - before,
                  image.GetTexture()->GetGraphicMem());
        WebGLProfiles::OnGameStop();
    }
}

TEST(RawImageAttach, ShowsTheLowResolutionStandInUntilTheTextureArrives) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    ui.Write("game.json", R"({"uiLods": {"packs": {"r": ["uis/red"]}, "background": ["r"]}})");
    // Keeps the answer for the real texture back, so that the time before its arrival can be
    // looked at for as long as needed.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "uis/red"});
    ui.Show(R"({"children": [{"name": "P", "RawImage": {"texture": "uis/red/red.png"}}]})");
    const RGUIRawImage& image = *ui.Get<RGUIRawImage>("P");
    StepFrames(2);
    EXPECT_EQ(image.GetTexture(), nullptr);
    EXPECT_THAT(ui.ColorAt("P"), IsColor(kBlack));

    UILods::StartSteal();
    ASSERT_TRUE(ui.Await([&] { return image.GetTexture() != nullptr; }));
    StepFrames();
    EXPECT_THAT(ui.ColorAt("P"), IsColor(kRed));
    EXPECT_EQ(image.GetTexture()->GetWidth(), 2);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 0);

    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return image.GetTexture()->GetWidth() == 8; }));
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 1);
}

// In debug mode a large texture that a view loads without a stand-in is named once by its asset name, unless a list
// leaves its bundle out.
TEST(RawImageAttach, InDebugModeALargeTextureWithoutAStandInIsReportedOnceByName) {
    const KeptValues keep(SystemInfos::s_isAssetBundle, SystemInfos::s_DebugMode);
    Ui ui;
    const auto writePicture = [&](std::string_view path, int width, int height) {
        ui.Write(Format("assets/{0}", path), AsText(host::EncodePng(host::Image(width, height))));
    };
    // The first two sizes differ by one row, which puts the limit for a large texture between
    // them. The other two are as large as the first and are kept quiet by a prefix and by a bundle
    // name.
    writePicture("uis/maps/wide.png", 1024, 512);
    writePicture("uis/maps/narrow.png", 1024, 511);
    writePicture("uis/mapsback/back.png", 1024, 512);
    writePicture("uis/skipped/skip.png", 1024, 512);
    // The prefix uis/mapsb matches uis/mapsback but not uis/maps, whose report must still come.
    ui.Write("game.json", R"({"uiLods": {"unreportedPrefixes": ["uis/mapsb"], "unreportedBundles": ["uis/skipped"]}})");
    ui.Show(R"({"children": [{"name": "P", "RawImage": {}, "RawImageAttach": {}}]})");
    SystemInfos::SetIsAssetBundle(true);
    SystemInfos::SetIsDebugMode(true);
    ASSERT_TRUE(UILods::isUse);

    const std::string line = Format("[UILod] 动态加载的LodRawimage漏收集:{0} view.prefab uis/maps", kResourceUIBundle);
    const std::pair<const char*, const char*> loads[] = {{"uis/maps", "wide.png"},
                                                         {"uis/maps", "wide.png"},
                                                         {"uis/maps", "narrow.png"},
                                                         {"uis/mapsback", "back.png"},
                                                         {"uis/skipped", "skip.png"}};
    int done = 0;
    for (const auto& [bundle, asset] : loads) {
        // Each load stores its own number, so that the wait below cannot be satisfied by the
        // callback of the load before it.
        ASSERT_EQ(ui.Run(Format("Find('P', 'RawImageAttach'):LoadTexture('{0}', '{1}', function() done = {2} end)",
                                bundle, asset, ++done)),
                  "");
        ASSERT_TRUE(ui.AwaitLua(Format("done == {0}", done))) << bundle << " " << asset;
        // Checked after each load: the first one brings the line, and neither the repeat nor the
        // three others may add to it.
        EXPECT_EQ(ui.log.Count("[UILod] "), 1) << bundle << " " << asset;
        EXPECT_TRUE(ui.log.Has(line)) << bundle << " " << asset;
    }
}

TEST(RawImageAttach, LendsATextureToAnImageThatWasNeverShown) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    ui.Show(R"({"children": [{"name": "P", "active": false, "RawImage": {}, "RawImageAttach": {}}]})");
    ASSERT_EQ(ui.Run("Find('P', 'RawImageAttach'):LoadTexture('uis/red', 'red.png', function() done = true end)"), "");
    ASSERT_TRUE(ui.AwaitLua("done"));
    // The image has the texture but no reference to it, since the node has never been active. The
    // enable below takes the reference, which brings the count to 1.
    EXPECT_NE(ui.Get<RGUIRawImage>("P")->GetTexture(), nullptr);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 0);
    ui.Find("P")->SetGoActive(true);
    StepFrames(2);
    EXPECT_THAT(ui.ColorAt("P"), IsColor(kRed));
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 1);
}

// A node that never woke has no destroy hook: the texture it came to hold is given back when it goes.
TEST(RawImageAttach, AnImageThatWasNeverShownGivesItsTextureBackWhenItGoes) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    ui.Show(R"({"children": [{"name": "P", "active": false, "RawImage": {}, "RawImageAttach": {}}]})");
    ASSERT_EQ(ui.Run(R"(attach, heard = Find('P', 'RawImageAttach'), 0
        attach:LoadTexture('uis/red', 'red.png', function() heard = heard + 1 end))"),
              "");
    ASSERT_TRUE(ui.AwaitLua("heard == 1"));
    // Now that it knows its raw image, a second ask holds the texture for it.
    ASSERT_EQ(ui.Run("attach:LoadTexture('uis/red', 'red.png', function() heard = heard + 1 end)"), "");
    ASSERT_TRUE(ui.AwaitLua("heard == 2"));
    // The first load only lent the texture. This one holds a reference, and it is the reference
    // that could be lost, as an object that never woke is not told of its destruction.
    ASSERT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 1);
    RGUIGameObjects::DestroyImmediate(ui.Find("P")->GetGameObject());
    StepFrames(2);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 0);
}

TEST(RawImageAttach, AskedAgainForWhatItIsLoadingItKeepsTheDownloadAndCallsTheNewCallbackOnly) {
    // Run with and without a raw image on the node, as the repeated ask must behave alike in both
    // cases.
    for (const char* image : {R"("RawImage": {}, )", ""}) {
        SCOPED_TRACE(image);
        Ui ui;
        WritePicture(ui, "assets/uis/red/red.png", kRed);
        ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "uis/red"});
        ui.Show(fmt::format(R"({{"children": [{{"name": "P", {}"RawImageAttach": {{}}}}]}})", image));
        ASSERT_EQ(ui.Run(R"(attach, heard = Find('P', 'RawImageAttach'), ''
            attach:LoadTexture('uis/red', 'red.png', function() heard = heard .. 'first ' end))"),
                  "");
        // Waits until the request has reached the server, so that the second ask surely meets a
        // load under way.
        ASSERT_TRUE(ui.Await([&] { return ui.GetServer().GetHeldCount() == 1; }));
        // The request stays in the pool's queue, to be answered there.
        const int waiting = AssetPoolBase::totalPoolWaitLoadCount;
        ASSERT_EQ(ui.Run("attach:LoadTexture('uis/red', 'red.png', function() heard = heard .. 'second' end)"), "");
        // An unchanged number means that the second ask neither queued another wait nor withdrew
        // the first.
        EXPECT_EQ(AssetPoolBase::totalPoolWaitLoadCount, waiting);
        EXPECT_GT(waiting, 0);
        StepFrames(3);
        ui.GetServer().ClearFaults();
        // The new callback replaces the old one. Had both been kept, the text would begin with the
        // first word and the wait would fail.
        ASSERT_TRUE(ui.AwaitLua("heard == 'second'"));
        EXPECT_EQ(ui.GetServer().CountRequests("uis/red"), 1);
    }
}

// A load for other names withdraws what waited under the old ones, which nobody would take any more.
TEST(RawImageAttach, AskedForAnotherTextureWhileOneLoadsItWithdrawsTheFirst) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    WritePicture(ui, "assets/uis/blue/blue.png", kBlue);
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "uis/red"});
    ui.Show(R"({"children": [{"name": "P", "RawImage": {}, "RawImageAttach": {}}]})");
    ASSERT_EQ(ui.Run(R"(attach, heard = Find('P', 'RawImageAttach'), ''
        attach:LoadTexture('uis/red', 'red.png', function() heard = heard .. 'first ' end))"),
              "");
    ASSERT_TRUE(ui.Await([&] { return ui.GetServer().GetHeldCount() == 1; }));
    const int waiting = AssetPoolBase::totalPoolWaitLoadCount;
    ASSERT_GT(waiting, 0);
    ASSERT_EQ(ui.Run("attach:LoadTexture('uis/blue', 'blue.png', function() heard = heard .. 'second' end)"), "");
    // Read straight after the call: the wait for red is gone, which leaves the number one lower.
    EXPECT_EQ(AssetPoolBase::totalPoolWaitLoadCount, waiting - 1);
    ASSERT_TRUE(ui.AwaitLua("heard == 'second'"));
    StepFrames();
    EXPECT_THAT(ui.ColorAt("P"), IsColor(kBlue));
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/blue", "blue.png"), 1);
    // Lets the answer for red arrive late. It must not replace the blue picture, take a reference
    // or call the first callback.
    ui.GetServer().ClearFaults();
    StepFrames(5);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 0);
    EXPECT_EQ(ui.Eval("heard"), "second");
}

/// Where there is no raw image to show it, a second ask for a texture already there is answered at once.
TEST(RawImageAttach, AskedAgainForWhatItHasPreloadedItCallsBack) {
    Ui ui;
    WritePicture(ui, "assets/uis/red/red.png", kRed);
    ui.Show(R"({"children": [{"name": "P", "RawImageAttach": {}}]})");
    ASSERT_EQ(ui.Run(R"(attach, heard = Find('P', 'RawImageAttach'), 0
        attach:LoadTexture('uis/red', 'red.png', function() heard = heard + 1 end))"),
              "");
    ASSERT_TRUE(ui.AwaitLua("heard == 1"));
    ASSERT_EQ(ui.Run("attach:LoadTexture('uis/red', 'red.png', function() heard = heard + 10 end)"), "");
    // The second callback adds 10, so 11 can only mean that each of the two ran exactly once.
    ASSERT_TRUE(ui.AwaitLua("heard == 11"));
    // With no raw image to show it, the texture is fetched but not held.
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("uis/red", "red.png"), 0);
}

}  // namespace
}  // namespace skiff::test
