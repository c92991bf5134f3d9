/*
 * Checks that masks limit both what canvas content shows and where the pointer hits it. Scenes
 * come as JSON, are painted in plain colours, stepped some frames and probed at points. A stencil
 * mask marks its shape with a draw before its children and takes it away with one after them,
 * while a rect mask hands a clip rect down to the nodes below it. The Masks tests run in both
 * pipelines. Later tests follow the stencil material variants, which are shared between users and
 * counted.
 */
#include "ui/canvas/mask.h"
#include "quads.h"
#include "render/objects/material_object.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/stencil_material.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff::test {
namespace {

using MaskMaterials = CanvasTest;

class Masks : public PipelineTest {
protected:
    /// Both the picture and the pointer find this at the point.
    void ExpectAt(Vector2 point, Color32 color, std::string_view hit) {
        EXPECT_THAT(ColorAt(point), IsColor(color)) << ToText(point);
        EXPECT_EQ(HitAt(point), hit) << ToText(point);
    }
};

TEST_P(Masks, NestedStencilMasksClipThePictureAndTheClicks) {
    // A node without a size is 100 by 100, so Outer spans -50 to 50 and Inner, moved by 50, spans
    // 0 to 100. Content shows where they overlap: (25, 25) is in both, (75, 75) in Inner alone.
    // After comes behind Inner and shows that Inner's mark is gone again, and Free shows the same
    // for Outer.
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Outer", "Mask": {}, "children": [
            {"name": "Inner", "Mask": {"showMaskGraphic": false}, "RectTransform": {"anchoredPosition": [50, 50]},
             "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]},
            {"name": "After", "RectTransform": {"sizeDelta": [400, 10], "anchoredPosition": [0, -30]}}]},
        {"name": "Free", "RectTransform": {"sizeDelta": [10, 400], "anchoredPosition": [-30, 0]}}]})");
    Paint("Outer", kRed);
    Quads& inner = Paint("Outer/Inner").SetTexture(MakeTexture({{kWhite, kWhite, kWhite, kWhite}}));
    Paint("Outer/Inner/Content", kGreen);
    Paint("Outer/After", kBlue);
    Paint("Free");
    ui.Screenshot(PictureName("canvas_stencil_masks"));
    ExpectAt({25, 25}, kGreen, "Content");
    ExpectAt({-10, 25}, kRed, "Outer");
    ExpectAt({75, 75}, kBlack, "");
    ExpectAt({0, -30}, kBlue, "After");
    ExpectAt({75, -30}, kBlack, "");
    ExpectAt({-30, 100}, kWhite, "Free");

    // The point (10, 25) lies in the lower left quarter of Inner, where the texture is now clear.
    // Content is cut away there and Outer's red shows.
    inner.SetTexture(MakeTexture({{{}, {}, kWhite, kWhite}}));
    StepFrames();
    EXPECT_THAT(ColorAt({10, 25}), IsColor(kRed)) << "transparent pixels are no part of the mask";

    // Inner is now the outermost mask and clips to its own 0 to 100, so (75, 75) turns green.
    // After has no mask left above it.
    ui.Get<RGUIMask>("Outer")->SetIsEnabled(false);
    StepFrames();
    ExpectAt({75, 75}, kGreen, "Content");
    ExpectAt({75, -30}, kBlue, "After");
}

// A game's first mask may come long after what it is to clip was drawn.
TEST_P(Masks, AMaskAddedAboveWhatIsDrawnClipsIt) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Outer", "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    Paint("Outer", kRed);
    Paint("Outer/Content", kGreen);
    StepFrames();
    ExpectAt({75, 75}, kGreen, "Content");

    ui.Find("Outer")->GetOrAddCom<RGUIMask>();
    StepFrames();
    ExpectAt({75, 75}, kBlack, "");
    ExpectAt({25, 25}, kGreen, "Content");
}

// A graphic that is not maskable keeps out of the rect masks above it, in the picture and for the pointer.
TEST_P(Masks, ARectMaskLeavesAGraphicThatIsNotMaskableWhole) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Kept", "RectTransform": {"sizeDelta": [10, 400], "anchoredPosition": [-20, 0]}},
        {"name": "Clipped", "RectTransform": {"sizeDelta": [10, 400], "anchoredPosition": [20, 0]}}]})");
    Paint("Kept", kRed).maskable = false;
    Paint("Clipped", kGreen);
    StepFrames();
    // The root's mask ends at y 50 while both strips reach to 200, so the points at y 100 are the
    // ones that tell the two apart.
    ui.Find()->GetOrAddCom<RGUIRectMask2D>();
    StepFrames(2);
    ExpectAt({-20, 0}, kRed, "Kept");
    ExpectAt({20, 0}, kGreen, "Clipped");
    ExpectAt({-20, 100}, kRed, "Kept");
    ExpectAt({20, 100}, kBlack, "");
}

TEST_P(Masks, EveryDrawOfAMovedMaskFollowsIt) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Outer", "Mask": {}, "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    Paint("Outer", kRed);
    Paint("Outer/Content", kGreen);
    StepFrames();
    RGUINode* outer = ui.Find("Outer");
    for (const Vector2 place : {Vector2(30, 40), Vector2(-20, 10)}) {
        outer->rectTransform->SetAnchoredPosition(place);
        StepFrames();
        int draws = 0;
        for (const RGUIRendererData* record : GetStageCanvas().GetCanvasData().rendererDatas) {
            if (record->renderer != outer->canvasRenderer || !record->IsValid()) continue;
            ++draws;
            // A closing draw left behind at the old place would not take the mark away from where
            // the mask now is.
            EXPECT_EQ(record->instruction.transform, outer->transform->GetLocalToWorldMatrix()) << ToText(place);
        }
        EXPECT_EQ(draws, 2) << "the mask's own draw, and the one after its children that takes it away";
        ExpectAt(place + Vector2(10, 10), kGreen, "Content");
    }
}

TEST_P(Masks, RectMasksClipToTheirPaddedIntersection) {
    // The padding's x comes off the left and its z off the right, so the outer clip runs from -40
    // to 30 across: -38 and 28 are in, -42 and 32 out. Inner spans 0 to 100, which leaves Content
    // 0 to 30 across and 0 to 50 up.
    ui.Show(R"({"RectTransform": {}, "RectMask2D": {"padding": [10, 0, 20, 0]}, "children": [
        {"name": "Back", "RectTransform": {"sizeDelta": [400, 400]}},
        {"name": "Inner", "RectMask2D": {}, "RectTransform": {"anchoredPosition": [50, 50]},
         "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    Paint("Back", kRed);
    Paint("Inner/Content", kGreen);
    ui.Screenshot(PictureName("canvas_rect_masks"));
    ExpectAt({-38, 0}, kRed, "Back");
    ExpectAt({-42, 0}, kBlack, "");
    ExpectAt({28, 25}, kGreen, "Content");
    ExpectAt({32, 25}, kBlack, "");
    ExpectAt({10, -5}, kRed, "Back");

    // Inner now spans 150 to 250 across and misses the outer clip altogether, so its content has
    // to be culled.
    ui.Find("Inner")->rectTransform->SetAnchoredPosition({200, 0});
    StepFrames(2);
    ExpectAt({28, 25}, kRed, "Back");
    EXPECT_TRUE(ui.Find("Inner/Content")->canvasRenderer->GetCull());
    // The outer mask's walk hands the content its own rect, since the inner mask's lies outside it; the inner mask's
    // clipping culls the content again in the same frame.
    RGUIRectMask2D& outer = *ui.Get<RGUIRectMask2D>();
    // The padding has to change for this, because a mask whose rect stays the same hands nothing
    // down.
    outer.padding.x = 12;
    outer.PerformClipping();
    EXPECT_EQ(ui.Find("Inner/Content")->clipRect, outer.GetClipRect());
    StepFrames();
    EXPECT_TRUE(ui.Find("Inner/Content")->canvasRenderer->GetCull());
    EXPECT_EQ(ui.Find("Inner/Content")->clipRect, Rect());
    outer.padding.x = 10;

    // Inner now spans -110 to -10 in y and meets the outer clip between -50 and -10, so the culled
    // content has to come back.
    ui.Find("Inner")->rectTransform->SetAnchoredPosition({0, -60});
    StepFrames(2);
    ExpectAt({0, -30}, kGreen, "Content");

    // Disabling the mask does not take back the clip it has handed down: Back is 400 wide and
    // would otherwise cover (-42, 0).
    ui.Get<RGUIRectMask2D>()->SetIsEnabled(false);
    StepFrames(2);
    ExpectAt({-42, 0}, kBlack, "");
}

TEST_P(Masks, AMaskOnAScrollViewClipsAlongTheScrollOnlyWithTheScrollRectItWokeWith) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "List", "RectMask2D": {}, "ScrollRect": {"horizontal": false}, "RectTransform": {"sizeDelta": [100, 50]}},
        {"name": "Plain", "RectMask2D": {}, "RectTransform": {"sizeDelta": [100, 50]}}]})");
    StepFrames();
    const Rect plain = ui.Find("Plain")->GetCom<RGUIRectMask2D>()->GetClipRect();
    const Rect list = ui.Find("List")->GetCom<RGUIRectMask2D>()->GetClipRect();
    // The list does not scroll sideways, so its clip keeps the y and height of a plain mask of the
    // same size and opens to 2000 across.
    EXPECT_EQ(list, Rect(-1000, plain.y, 2000, plain.height));
    EXPECT_EQ(ui.Find("List")->clipRect, list);

    // A scroll rect that comes after the mask awoke is not its scroll rect.
    RGUIScrollRect& later = *ui.Find("Plain")->GetOrAddCom<RGUIScrollRect>();
    later.SetHorizontal(false);
    later.SetVertical(true);
    StepFrames(2);
    EXPECT_EQ(ui.Find("Plain")->GetCom<RGUIRectMask2D>()->GetClipRect(), plain);
}

TEST_P(Masks, AMaskMovedUnderAnotherRectMaskIsNarrowedByItAtTheNextFrame) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Small", "RectMask2D": {}, "RectTransform": {"sizeDelta": [40, 40]}},
        {"name": "Big", "RectMask2D": {}, "RectTransform": {"sizeDelta": [200, 200]},
         "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    StepFrames();
    const RGUIRectMask2D& small = *ui.Find("Small")->GetCom<RGUIRectMask2D>();
    const RGUIRectMask2D& big = *ui.Find("Big")->GetCom<RGUIRectMask2D>();
    // Fixes the starting point: Big clips to its own rect and differs from Small, so the equality
    // below can come from the move alone.
    ASSERT_EQ(big.GetClipRect(), big.GetCanvasRect());
    ASSERT_NE(small.GetClipRect(), big.GetClipRect());

    // Both are centred on the same point, so the 200 wide Big surrounds the 40 wide Small and
    // their overlap is exactly Small's rect.
    ui.Find("Big")->transform->SetParent(ui.Find("Small")->transform, true);
    StepFrames(2);
    EXPECT_EQ(big.GetClipRect(), small.GetClipRect());
    EXPECT_EQ(ui.Find("Small/Big/Content")->clipRect, small.GetClipRect());
}

TEST_F(MaskMaterials, WithoutACameraThePointerItselfIsClipped) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"}, "GraphicRaycaster": {}, "children": [
        {"name": "Mask", "RectMask2D": {}, "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    ui.Show("{}");
    Paint(ui.Instantiate("overlay")->FindChildNodeByPath("Mask/Content"));
    StepFrames(2);
    // Content is 400 wide and covers both points. The right edge of the 100 wide mask lies between
    // them, so it is the clip that makes the second one miss.
    EXPECT_EQ(ui.HitAt({200, 120}), "Content");
    EXPECT_EQ(ui.HitAt({220, 120}), "");
}

TEST_F(MaskMaterials, ARectMaskTakesNoPointerInItsOwnPadding) {
    ui.Define("overlay", R"({"Canvas": {"renderMode": "ScreenSpaceOverlay"}, "GraphicRaycaster": {}, "children": [
        {"name": "Mask", "RectMask2D": {"padding": [20, 0, 0, 0]}}]})");
    ui.Show("{}");
    Paint(ui.Instantiate("overlay")->FindChildNodeByPath("Mask"));
    StepFrames(2);
    EXPECT_EQ(ui.HitAt({120, 120}), "") << "inside its rect, within the padding";
    EXPECT_EQ(ui.HitAt({140, 120}), "Mask");
}

// A padding that moves the clip rect off the mask's own rect leaves nothing to show, and the content is culled. A mask
// whose rect did not change hands nothing down again, so nothing below it is marked for the next pass.
TEST_F(MaskMaterials, ARectMaskPaddedOffItsRectCullsItsContentAndAnUnchangedOneMarksNothing) {
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Mask", "RectMask2D": {}, "RectTransform": {"sizeDelta": [100, 50]},
         "children": [{"name": "Content", "RectTransform": {"sizeDelta": [400, 400]}}]}]})");
    Paint("Mask/Content");
    StepFrames(2);
    RGUIRectMask2D& mask = *ui.Get<RGUIRectMask2D>("Mask");
    RGUINode& content = *ui.Find("Mask/Content");
    ASSERT_FALSE(content.canvasRenderer->GetCull());
    mask.PerformClipping();
    EXPECT_FALSE(content.HasFlag(RGUINodeFlag::Dirty));

    // The left edge moves in by 200 and the right edge out by 200, so -50 to 50 becomes 150 to
    // 250: still 100 wide, but clear of the mask's own rect.
    mask.padding = {200, 0, -200, 0};
    StepFrames(2);
    EXPECT_EQ(mask.GetClipRect(), Rect());
    EXPECT_TRUE(content.canvasRenderer->GetCull());
    EXPECT_FALSE(content.HasFlag(RGUINodeFlag::RectMas2DVaildRect));
}

TEST_F(MaskMaterials, VariantsAreSharedAndCounted) {
    ui.Show("{}");
    RMaterial* base = RGUICore::defaultMaskMaterial.Get();
    const Ref<RMaterial> variant = RGUIStencilMaterial::Add(base, StencilSettings::Masked(2));
    // Content below two masks reads the bits of both levels, 1 + 2 = 3.
    EXPECT_EQ(variant->GetInt(RShader::PropertyToID("_StencilReadMask")), 3);
    // The same base and settings give the same material with a second user, so it takes two
    // Removes to destroy it. The Ref does not keep it alive and turns false when it goes.
    EXPECT_EQ(variant, RGUIStencilMaterial::Add(base, StencilSettings::Masked(2)));
    RGUIStencilMaterial::Remove(variant.Get());
    EXPECT_TRUE(variant);
    RGUIStencilMaterial::Remove(variant.Get());
    EXPECT_FALSE(variant);

    // One destroyed behind the cache's back is not handed out again.
    const Ref<RMaterial> doomed = RGUIStencilMaterial::Add(base, StencilSettings::Masked(3));
    RObject::Destroy(doomed);
    const Ref<RMaterial> remade = RGUIStencilMaterial::Add(base, StencilSettings::Masked(3));
    EXPECT_TRUE(remade);
    RGUIStencilMaterial::Remove(remade.Get());

    // Default settings need no variant, so the base itself comes back. A material without the
    // _Stencil property comes back unchanged too, with a line in the log.
    EXPECT_EQ(RGUIStencilMaterial::Add(base, {}), base);
    EXPECT_EQ(RGUICore::defaultRGUIMaterial,
              RGUIStencilMaterial::Add(RGUICore::defaultRGUIMaterial.Get(), StencilSettings::Masked(1)));
    EXPECT_TRUE(ui.log.Has("doesn't have _Stencil property"));
}

// A top-level mask that only gives the shape writes bit 1 without colour and takes it back with zero; disabled, it
// holds neither variant any more.
TEST_F(MaskMaterials, ATopLevelMaskWritesTheFirstBitAndGivesBothVariantsBackWhenDisabled) {
    ui.Show(R"({"RectTransform": {}, "children": [{"name": "M", "Mask": {"showMaskGraphic": false}}]})");
    Paint("M");
    StepFrames();
    const auto get = [](const RMaterial& material, std::string_view name) {
        return material.GetInt(RShader::PropertyToID(name));
    };
    const Ref<RMaterial> mask = ui.Find("M")->canvasRenderer->GetMaterial();
    ASSERT_TRUE(mask);
    RMaterial* base = RGUICore::defaultMaskMaterial.Get();
    const Ref<RMaterial> unmask = RGUIStencilMaterial::Add(base, StencilSettings::Unmask(0));
    // Adding and removing at once leaves the count as it was before. Had the mask not held this
    // variant, the Remove would have destroyed it and the Ref would be false.
    RGUIStencilMaterial::Remove(unmask.Get());
    ASSERT_TRUE(unmask) << "the mask holds it";
    const struct {
        const Ref<RMaterial>& variant;
        int operation;
    } variants[] = {{mask, 2}, {unmask, 1}};
    for (const auto& [variant, operation] : variants) {
        EXPECT_EQ(get(*variant, "_Stencil"), 1);
        EXPECT_EQ(get(*variant, "_StencilOp"), operation);
        EXPECT_EQ(get(*variant, "_StencilComp"), 8);
        EXPECT_EQ(get(*variant, "_ColorMask"), 0);
        EXPECT_EQ(get(*variant, "_StencilReadMask"), 255);
        EXPECT_EQ(get(*variant, "_StencilWriteMask"), 255);
    }

    // The two Refs here only watch, so both turn false once the mask gives up its share.
    ui.Get<RGUIMask>("M")->SetIsEnabled(false);
    StepFrames();
    EXPECT_FALSE(unmask);
    EXPECT_FALSE(mask);
}

SKIFF_IN_BOTH_PIPELINES(Masks);

}  // namespace
}  // namespace skiff::test
