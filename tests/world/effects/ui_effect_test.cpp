// Effects shown inside a view: their orders between the canvases, their clipping, fading and culling, in the real
// client.

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "core/system_infos.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/render/renderer.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "render/batch/batch_engine.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/property_blocks.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/rect_transform.h"
#include "world/effects/srp_effect.h"
#include "world/effects/ui_effect.h"

namespace skiff::test {
namespace {

using testing::ElementsAre;

// Shows effects inside views and checks the order, clip, fade and culling that reach their
// renderers, each test once in forward and once in batch mode. The helper here loads the sample
// shader's text, empty if the file cannot be opened, and the fixture writes it with a material and
// a quad before any view is shown. EffectNode then builds the JSON of an effect with one body for
// each order. The tests change the view through its nodes, step frames so that the change arrives,
// and read either the effect's own state or pixels at points of the stage.
std::string ReadSource(std::string_view path) {
    std::ifstream in(SourcePath(path));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A square effect of 60 pixels, "Fx", whose renderers are the children "Body…": one a sorting order from `orders`.
std::string EffectNode(std::string_view name, std::initializer_list<int> orders, std::string_view fields = "",
                       std::string_view effectFields = "") {
    // Four lists grow side by side, and the same body name ties each renderer to its mesh, its
    // material and its child node.
    std::string renderers, meshes, materials, bodies;
    for (int i = 0; const int order : orders) {
        const std::string body = Format("Body{0}", i++);
        // Read before the first list grows, and then used for all four: they gain an entry in the
        // same round, so one emptiness test serves them all.
        const std::string_view comma = renderers.empty() ? "" : ", ";
        renderers += Format(R"({0}{{"renderer": "{1}"}})", comma, body);
        meshes += Format(R"({0}{{"renderer": "{1}", "mesh": "meshes/quad.obj"}})", comma, body);
        materials += Format(R"({0}{{"renderer": "{1}", "material": "spark.mat"}})", comma, body);
        // The quad runs from -1 to 1, so a scale of 30 makes it 60 pixels wide.
        bodies += Format(R"({0}{{"name": "{1}", "Transform": {{"scale": [30, 30, 1]}}, "MeshFilter": {{}},
            "MeshRenderer": {{"sortingOrder": {2}}}}})",
                         comma, body, order);
    }
    // The fields go in front of "SRPEffect" as they stand, so text that is not empty has to end
    // with a comma. The effect fields fill the braces of "UIEffect" alone and need none.
    return Format(
        R"({{"name": "{0}", "RectTransform": {{}}, {1} "SRPEffect": {{"renderers": [{2}]}}, "UIEffect": {{{6}}},
        "MeshAttach": {{"meshes": [{3}]}}, "MaterialAttach": {{"materials": [{4}]}}, "children": [{5}]}})",
        name, fields, renderers, meshes, materials, bodies, effectFields);
}

class UIEffects : public testing::TestWithParam<bool> {
protected:
    UIEffects() {
        // One parameter sets both batch switches, so the two modes are never mixed. All of it
        // happens in the constructor, ahead of any test's Show.
        const bool isBatch = GetParam();
        ui.Set("isUseRBatch", isBatch ? "true" : "false").Set("isUseRBatchDraw", isBatch ? "true" : "false");
        ui.Write("shaders/effect.shader", ReadSource("sample/shaders/effect.shader"));
        ui.Write("builtin/materials/spark.mat.json", R"({"shader": "Sample/Effect"})");
        ui.Write("assets/meshes/quad.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
    }

    RGUIEffect& EffectAt(std::string_view path) { return *ui.Find(path)->GetCom<RGUIEffect>(); }
    Color32 ColorAt(Vector2 stagePoint) { return ui.ColorAt(ui.ToScreen(stagePoint)); }
    std::string PictureName(std::string_view name) const {
        // The mode is part of the name, so the pictures of the second run do not replace those of
        // the first.
        return Format("{0}_{1}", name, GetParam() ? "batch" : "forward");
    }

    Ui ui;
};

TEST_P(UIEffects, EqualOrdersShareOneOrderEachFurtherOrderTakesTheNextAndTheWindowCapsThem) {
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [{0}]}})", EffectNode("Fx", {5, 5, 7})));
    RGUIEffect& effect = EffectAt("Fx");
    ASSERT_EQ(effect.GetRendererCount(), 3u);
    EXPECT_EQ(ui.Find("Fx")->GetCom<RGUISRPEffect>()->GetAssetMask(), AssetMaskFlag::UI);
    const auto logicOrders = [&] {
        std::vector<int> orders;
        for (int i = 0; i < 3; ++i) {
            const RGUIRenderer* body = ui.Find(Format("Fx/Body{0}", i))->GetEntity()->TryGetRendererCom();
            orders.push_back(effect.FindItem(body)->logicSortingOrder);
        }
        return orders;
    };
    // The orders 5, 5, 7 become 100, 100, 101: it is the number of distinct orders that counts,
    // not the gap between them. The result is the span, 101 - 100 = 1.
    EXPECT_EQ(effect.SetOverrideOrder(100, 60, 200), 1);
    EXPECT_THAT(logicOrders(), ElementsAre(100, 100, 101));
    EXPECT_EQ(effect.GetLogicSortingOrder(), 100);
    // The third argument is a bound that is not reached: with 101, the last renderer stays at 100
    // and shares it with the others. The returned span is still 1.
    EXPECT_EQ(effect.SetOverrideOrder(100, 60, 101), 1);
    EXPECT_THAT(logicOrders(), ElementsAre(100, 100, 100));
    effect.settings.overrideSortingOrder = 40;
    EXPECT_EQ(effect.SetOverrideOrder(100, 60, 200), 0);
    EXPECT_THAT(logicOrders(), ElementsAre(40, 40, 41));

    // The span of the last offset is given back while the offset stays within 50 below it.
    effect.settings.overrideSortingOrder = 0;
    // Puts the orders back to 100, 100, 101, which the sums below build on: an offset of 1000
    // places the last renderer at 1101.
    effect.SetOverrideOrder(100, 60, 200);
    const RGUIRenderer* last = ui.Find("Fx/Body2")->GetEntity()->TryGetRendererCom();
    EXPECT_EQ(effect.SetRenderOrderOffset(1000), 1);
    EXPECT_EQ(last->GetSortingOrder(), 1101);
    for (const int kept : {950, 975, 1000}) EXPECT_EQ(effect.SetRenderOrderOffset(kept), 1) << kept;
    EXPECT_EQ(last->GetSortingOrder(), 1101);
    // 949 is 51 below the last offset, so the renderers are placed again, the last at 949 + 101 =
    // 1050. An offset above the last one places them again at once, even by 1: 1001 + 101 = 1102.
    EXPECT_EQ(effect.SetRenderOrderOffset(949), 1);
    EXPECT_EQ(last->GetSortingOrder(), 1050);
    EXPECT_EQ(effect.SetRenderOrderOffset(1001), 1);
    EXPECT_EQ(last->GetSortingOrder(), 1102);

    // Order 0 does not count towards the span; a span of 3000 is an error on the inside network.
    const auto spanOf = [&](int first, int second, int offset) {
        // Renderers with the highest order in the sorted list get the second value and the rest
        // the first, so the span between them can be chosen freely.
        for (RGUIEffect::RendererItem* item : effect.GetSortOrderList())
            item->logicSortingOrder = item->order == effect.GetSortOrderList().back()->order ? second : first;
        return effect.SetRenderOrderOffset(offset);
    };
    SystemInfos::s_isInsideNetWork = true;
    LogCapture logs;
    // The 0 is left out, so 5000 stands alone and its span is 0. Each offset here is higher than
    // the one before, so the span is worked out afresh rather than given back.
    EXPECT_EQ(spanOf(0, 5000, 2000), 0);
    EXPECT_FALSE(logs.Has("sortingOrder超过最大值"));
    // From 1 to 5000 is 4999, but the span returned stops at 3000.
    EXPECT_EQ(spanOf(1, 5000, 3000), 3000);
    EXPECT_TRUE(logs.Has("UI渲染异常，sortingOrder超过最大值8000"));
    // The switch is static and outlives the test, so it has to be put back for those that follow.
    SystemInfos::s_isInsideNetWork = false;
}

TEST_P(UIEffects, ANodeWithoutASceneEffectLinksNoRenderersAndTakesNoOrders) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "Bare", "RectTransform": {}, "UIEffect": {}}]})");
    RGUIEffect& bare = EffectAt("Bare");
    EXPECT_EQ(bare.GetRendererCount(), 0u);
    // The order is compared with what it was before, so the test relies on no particular starting
    // value.
    const int before = bare.GetLogicSortingOrder();
    EXPECT_EQ(bare.SetOverrideOrder(100, 60, 200), 0);
    EXPECT_EQ(bare.GetLogicSortingOrder(), before);
    EXPECT_EQ(bare.SetRenderOrderOffset(1000), 0);
}

TEST_P(UIEffects, ItsRecordSwitchesTheDepthTestOffAndLiftsEveryOrderByItsOffset) {
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [{0}, {1}]}})",
                   EffectNode("Fx", {5, 7}, "", R"("needOffZTest": true, "orderOffset": 3)"),
                   EffectNode("Plain", {5})));
    // Batch mode keeps the value among the renderer's dynamic properties and forward mode in its
    // property block, so the place to look depends on the parameter. An empty result means that no
    // value was set, which is not the same as a value of 0.
    const auto depthTestOf = [&](std::string_view path) -> std::optional<float> {
        RGUIRenderer* body = ui.Find(path)->GetEntity()->TryGetRendererCom();
        const int id = RGUIMaterialPropertyBlocks::ShaderID::zTest;
        if (GetParam()) {
            for (const RBatchRendererData::DynamicProperty& property : body->batchData.dynamicPropertyDic) {
                if (property.id == id) return property.value.x;
            }
            return std::nullopt;
        }
        const host::PropertyBlock& block = static_cast<const host::Renderer*>(body->GetComponent())->GetPropertyBlock();
        return block.HasFloat(id) ? std::optional(block.GetFloat(id)) : std::nullopt;
    };
    StepFrames(2);
    EXPECT_EQ(depthTestOf("Fx/Body0"), 8.0f) << "compare always";
    EXPECT_EQ(depthTestOf("Fx/Body1"), 8.0f);
    EXPECT_EQ(depthTestOf("Plain/Body0"), std::nullopt);

    // Moving the effect takes nothing back from its renderers.
    ui.Find("Fx")->transform->SetParent(ui.Find("Plain")->transform);
    StepFrames();
    EXPECT_EQ(depthTestOf("Plain/Fx/Body0"), 8.0f);

    RGUIEffect& effect = EffectAt("Plain/Fx");
    EXPECT_EQ(effect.SetOverrideOrder(100, 60, 200), 1);
    // The base order 100 and the offset 3 give 103, and the second order 104. The span stays 1,
    // since both are lifted alike.
    EXPECT_EQ(effect.GetLogicSortingOrder(), 103);
    EXPECT_EQ(effect.FindItem(ui.Find("Plain/Fx/Body1")->GetEntity()->TryGetRendererCom())->logicSortingOrder, 104);
}

TEST_P(UIEffects, ASparkleLiesBetweenTwoCanvasesIsClippedByItsMaskFadedByItsGroupAndCulledUnderAFullScreenView) {
    // The sparkle sits over the lower canvas's blue square; the upper canvas's green one covers its right half.
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [
        {{"name": "Back", "Image": {{"color": "#0000ff"}}, "RectTransform": {{"sizeDelta": [100, 100]}}}},
        {{"name": "List", "RectMask2D": {{}}, "CanvasGroup": {{"alpha": 1}},
            "RectTransform": {{"sizeDelta": [200, 200]}}, "children": [{0}]}},
        {{"name": "Top", "Canvas": {{"overrideSorting": true, "sortingOrder": 50}}, "Image": {{"color": "#00ff00"}},
            "RectTransform": {{"sizeDelta": [40, 100], "anchoredPosition": [20, 0]}}}}]}})",
                   EffectNode("Fx", {0})));
    StepFrames(3);
    ui.Screenshot(PictureName("ui_effect_between"));
    // The sparkle covers -30 to 30 and the green square 0 to 40 in x, so -20 shows the sparkle and
    // 20 the green. At (-40, 40) only the blue square, which reaches 50, is left.
    EXPECT_THAT(ColorAt({-20, 0}), IsColor(kWhite));
    EXPECT_THAT(ColorAt({20, 0}), IsColor(kGreen));
    EXPECT_THAT(ColorAt({-40, 40}), IsColor(kBlue));

    // The list's mask shrinks to a strip along the left edge of the sparkle.
    ui.Find("List")->rectTransform->SetSizeDelta({200, 200});
    // 200 wide about -110, the mask ends at x = -10. The effect is moved by the opposite 110 and
    // so stays in the middle, seen only from -30 to -10: white at -25, blue at -5.
    ui.Find("List")->rectTransform->SetAnchoredPosition({-110, 0});
    ui.Find("List/Fx")->rectTransform->SetAnchoredPosition({110, 0});
    StepFrames(3);
    ui.Screenshot(PictureName("ui_effect_clipped"));
    EXPECT_TRUE(EffectAt("List/Fx").IsCliped());
    EXPECT_THAT(ColorAt({-25, 0}), IsColor(kWhite));
    EXPECT_THAT(ColorAt({-5, 0}), IsColor(kBlue));

    // Faded by half over black.
    ui.Find("List")->rectTransform->SetSizeDelta({1000, 1000});
    ui.Find("List")->rectTransform->SetAnchoredPosition({0, 0});
    // The wide mask no longer cuts anything. Raised by 60, the sparkle reaches from 30 to 90 in y,
    // so the sample at 80 lies above the blue square, over black, and half of white there is 128.
    ui.Find("List/Fx")->rectTransform->SetAnchoredPosition({0, 60});
    ASSERT_EQ(ui.Run("Find('List', 'CanvasGroup').alpha = 0.5"), "");
    StepFrames(3);
    ui.Screenshot(PictureName("ui_effect_faded"));
    EXPECT_EQ(EffectAt("List/Fx").GetCanvasGroupAlpha(), 0.5f);
    EXPECT_THAT(ColorAt({-20, 80}), IsColor({128, 128, 128}, 2));

    // Under a full-screen picture still to be drawn, everything before it is culled, the sparkle too.
    const int picture = 0;
    // This is the address of a local int, not of a renderer. It serves as an identity alone, and
    // has to be taken off the list again before the int goes out of scope.
    const auto* fullScreen = reinterpret_cast<const RGUIBatchRenderer*>(&picture);
    RGUICanvasManager::AddFullScreenRenderer(fullScreen);
    StepFrames();
    RGUIRenderer* body = ui.Find("List/Fx/Body0")->GetEntity()->TryGetRendererCom();
    EXPECT_TRUE(body->GetForceRenderingOff());
    EXPECT_THAT(ColorAt({-20, 80}), IsColor(kBlack));
    // Given again whenever the effect is placed, over a renderer that something switched back on meanwhile.
    body->SetForceRenderingOff(false, RendererVisibles::RenderingReason::FullScreenCulling);
    StepFrames();
    EXPECT_TRUE(body->GetForceRenderingOff());
    RGUICanvasManager::RemoveFullScreenRenderer(fullScreen);
    StepFrames();
    EXPECT_FALSE(body->GetForceRenderingOff());
    EXPECT_THAT(ColorAt({-20, 80}), IsColor({128, 128, 128}, 2));
}

TEST_P(UIEffects, TheGroupsThatFadeAnEffectAreFoundAgainWhenOneArrivesOrTheEffectMoves) {
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [
        {{"name": "Outer", "RectTransform": {{}}, "children": [{{"name": "Inner", "RectTransform": {{}},
            "children": [{0}]}}]}},
        {{"name": "Dim", "CanvasGroup": {{"alpha": 0.25}}, "RectTransform": {{}}}}]}})",
                   EffectNode("Fx", {0})));
    StepFrames(3);
    EXPECT_EQ(EffectAt("Outer/Inner/Fx").GetCanvasGroupAlpha(), 1.0f);

    // A group added two levels up, long after the effect looked for its groups.
    ui.Find("Outer")->GetOrAddCom<RGUICanvasGroup>()->SetAlpha(0.5f);
    StepFrames();
    EXPECT_EQ(EffectAt("Outer/Inner/Fx").GetCanvasGroupAlpha(), 0.5f);

    // Its parent moves under another group, out from under the first.
    ui.Find("Outer/Inner")->transform->SetParent(ui.Find("Dim")->transform);
    StepFrames();
    // 0.25 and not 0.125: the group it left no longer counts, so the groups are gathered anew
    // rather than multiplied onto the old alpha. On screen, 0.25 * 255 rounds to 64.
    EXPECT_EQ(EffectAt("Dim/Inner/Fx").GetCanvasGroupAlpha(), 0.25f);
    EXPECT_THAT(ColorAt({0, 0}), IsColor({64, 64, 64}, 2));
}

TEST_P(UIEffects, TheScreenClipRectIsConvertedAfreshAfterAResize) {
    ui.Show(Format(R"({{"RectTransform": {{}}, "children": [{{"name": "List", "RectMask2D": {{}},
        "RectTransform": {{"sizeDelta": [100, 100]}}, "children": [{0}]}}]}})",
                   EffectNode("Fx", {0})));
    RGUIEffect& effect = EffectAt("List/Fx");
    // The clip holds the lower corner in x and y and the upper one in z and w, in screen pixels.
    // The expected corners are converted at each call, so after the resize they follow the new
    // window.
    const auto expectCornersOnScreen = [&] {
        const Vector4 clip = effect.GetMaterialClipRect();
        const Vector2 lower = ui.ToScreen({-50, -50}), upper = ui.ToScreen({50, 50});
        EXPECT_NEAR(clip.x, lower.x, 1);
        EXPECT_NEAR(clip.y, lower.y, 1);
        EXPECT_NEAR(clip.z, upper.x, 1);
        EXPECT_NEAR(clip.w, upper.y, 1);
    };
    expectCornersOnScreen();
    const Rect before = ui.Find("List")->clipRect;
    host::Window::SetSize({640, 360});
    StepFrames(3);
    SCOPED_TRACE(Format("the mask's rect {0} became {1}", before, ui.Find("List")->clipRect));
    expectCornersOnScreen();

    // Taken out from under the mask, its renderers are clipped no more.
    const RGUIRenderer* body = ui.Find("List/Fx/Body0")->GetEntity()->TryGetRendererCom();
    ASSERT_TRUE(effect.FindItem(body)->isClipRect);
    // The mask's own parent has no mask above it, so the move ends the clipping, and the rect goes
    // back to zeros rather than keeping its last corners.
    ui.Find("List/Fx")->transform->SetParent(ui.Find("List")->parent->transform);
    StepFrames(2);
    EXPECT_FALSE(effect.IsCliped());
    EXPECT_EQ(effect.GetMaterialClipRect(), Vector4());
    EXPECT_FALSE(effect.FindItem(body)->isClipRect);
}

// Each test is run for false and for true, and the suffix tells in the results which mode failed.
INSTANTIATE_TEST_SUITE_P(Frames, UIEffects, testing::Bool(),
                         [](const auto& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
