// Models shown inside a view: the renderers they take over, the orders they deal out, and what they give back.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/entity.h"
#include "object/node.h"
#include "platform/bridge.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/override_order.h"
#include "ui/widgets/images/image_graphic.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/ui3d_model.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

// Each test starts with a shown view that holds one empty model, plus a set of named prefabs to
// draw on. The tests make a prefab below the model, hand it over through OnAddGameobject, and then
// read what the model did to the prefab's renderers, effects and attachments.
class UI3DModelTest : public testing::Test {
protected:
    UI3DModelTest() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "queue": 2000, "properties": {"_Color": "#ff0000"}})");
        // The two meshes are the same square and differ in their path alone. A server fault that
        // matches "slow" therefore holds the second one back while the first still loads.
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        ui.Write("assets/slow/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        // The text goes through Format, so literal JSON braces are doubled and {0}, {1} and {2}
        // take the name, the renderer's own sorting order and the mesh path.
        const auto card = [](std::string_view name, int order, std::string_view mesh = "meshes/card.obj") {
            return Format(R"({{"name": "{0}", "MeshFilter": {{}}, "MeshRenderer": {{"sortingOrder": {1}}},
                "MeshAttach": {{"meshes": [{{"mesh": "{2}"}}]}},
                "MaterialAttach": {{"materials": [{{"material": "plain.mat"}}]}}}})",
                          name, order, mesh);
        };
        // A and B share sorting order 0 and C has 5. The order test needs both a tie and a gap:
        // the tie has to survive the dealing, the gap has to shrink to one step.
        ui.Define("cards", Format(R"({{"name": "Cards", "children": [{0}, {1}, {2}]}})", card("A", 0), card("B", 0),
                                  card("C", 5)));
        // An effect left forced off by the scene's effect list, and one that an attachment brings.
        ui.Define("fx", R"({"name": "Fx", "SRPEffect": {"renderers": []}})");
        ui.Define("lamp", R"({"name": "Lamp", "SRPEffect": {"renderers": []}})");
        // An actor hides its renderers while their meshes load.
        ui.Define("slowcard", Format(R"({{"name": "Slow", "GameObjectAttach": {{"bundleName": "{0}",
            "assetName": "lamp.prefab"}}, "ActorRender": {{"renderers": [{{"renderer": "Body", "pbrMaterial": "plain.mat"}}]}},
            "MeshAttach": {{"meshes": [{{"renderer": "Body", "mesh": "slow/card.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "plain.mat"}}], "triggered": []}},
            "children": [{{"name": "Body", "MeshFilter": {{}}, "MeshRenderer": {{}}}}]}})",
                                     kResourceUIBundle));
        ui.Define("othermodel", R"({"name": "Other", "UI3DModel": {}})");
        // The canvas that a group canvas keeps above its models.
        ui.Define("cleardepth", R"({"name": "UIClearZDepth", "active": false, "Canvas": {}})");
        // A view over the whole screen, drawn above everything.
        ui.Define("cover", R"({"name": "Cover", "Canvas": {"overrideSorting": true, "sortingOrder": 30000},
            "Image": {"color": "#0000ff"}, "RectTransform": {"sizeDelta": [720, 1280]}})");
        // The view comes last, after the files and prefabs, and the model pointer is taken from
        // it. The model has no children yet, so the renderers it counts later are those a test has
        // added.
        ui.Show(R"({"children": [{"name": "Model", "UI3DModel": {}}]})");
        model = ui.Get<RGUIUI3DModel>("Model");
    }

    // The time scale is static state of the host. A test that stops the clock and then leaves
    // early through a failed ASSERT would otherwise hand a standing clock to the next test.
    ~UI3DModelTest() override { host::Time::SetTimeScale(1); }

    // The prefab is placed below the model's node before the model is told of it. The order
    // matters because the model lets go of renderers that it finds outside its own subtree.
    RGUINode* AddToModel(std::string_view name) {
        RGUINode* made = ui.Instantiate(name, ui.Find("Model"));
        model->OnAddGameobject(made->GetGameObject());
        return made;
    }
    // The path has to name an existing child of the root, since the node found is used at once.
    // The result may be null when that node carries no renderer.
    static RGUIRenderer* RendererOf(RGUINode* root, std::string_view path) {
        return root->FindChildNodeByPath(path)->GetEntity()->TryGetRendererCom();
    }

    test::Ui ui;
    // Borrowed from the view that `ui` shows; the fixture does not own it.
    RGUIUI3DModel* model = nullptr;
};

// Own orders are turned into ranks: 0, 0 and 5 dealt from 11 become 11, 11 and 12, so equal orders
// stay equal and the gap of 5 costs one order instead of five. The render offset is then added on
// top of the logic order.
TEST_F(UI3DModelTest, OrdersFollowTheRenderersOwnWithinTheGroupsWindow) {
    RGUINode* cards = AddToModel("cards");
    ASSERT_EQ(model->GetRendererCount(), 3);
    const auto logic = [&] {
        std::vector<int> orders;
        for (const char* name : {"A", "B", "C"})
            orders.push_back(model->FindItem(RendererOf(cards, name))->logicSortingOrder);
        return orders;
    };
    // The result is 1 although three renderers receive two different orders, so it is no count of
    // either.
    EXPECT_EQ(model->SetOverrideOrder(11, 60, 70), 1);
    EXPECT_THAT(logic(), testing::ElementsAre(11, 11, 12));
    EXPECT_EQ(model->GetLogicSortingOrder(), 11);
    EXPECT_EQ(model->SetOverrideOrder(75, 60, 70), 1) << "a new order still counts, though capped";
    // The window is 60 to 70 with its upper end excluded. Dealt from 75, A and B would get 75 and
    // C 76, and all of them end on 70 - 1 = 69.
    EXPECT_THAT(logic(), testing::ElementsAre(69, 69, 69)) << "capped below the largest order";

    // Back to 11, because the sums below rest on A's logic order: 1000 + 11 = 1011.
    model->SetOverrideOrder(11, 60, 70);
    RGUIRenderer* a = RendererOf(cards, "A");
    EXPECT_EQ(model->SetRenderOrderOffset(1000), 1);
    EXPECT_EQ(a->GetSortingOrder(), 1011);
    EXPECT_EQ(model->SetRenderOrderOffset(980), 1) << "within 50 below the last: the cached span";
    EXPECT_EQ(a->GetSortingOrder(), 1011);
    // 949 is 51 below 1000, just outside the span, so it is applied: 949 + 11 = 960. It is only 31
    // below the 980 asked for in between, which shows that the span is measured from the offset
    // last applied, not from the one last requested.
    model->SetRenderOrderOffset(949);
    EXPECT_EQ(a->GetSortingOrder(), 960);
    // The span reaches downwards. An offset above the last applied one takes effect at once: 1001
    // + 11 = 1012.
    model->SetRenderOrderOffset(1001);
    EXPECT_EQ(a->GetSortingOrder(), 1012);
}

// The group's clear-depth canvas, a direct child of the group canvas, is switched on and lifted above every order
// that the group can deal to its models.
TEST_F(UI3DModelTest, DealingOrdersLiftsTheGroupsClearDepthCanvasAboveTheWindow) {
    // The canvas is inactive in its prefab, so finding it active later proves that the dealing
    // switched it on. It has to be there before SetOverrideOrder, which is the call that looks
    // after it.
    RGUINode* clear = ui.Instantiate("cleardepth", ui.GetStage());
    AddToModel("cards");
    model->SetOverrideOrder(11, 60, 70);

    const int groupOrder = ui.GetStage()->GetCom<RGUICanvas>()->GetSortingOrder();
    const int interval = RGUIOverrideOrderGroupMgr::Instance().GetGroupCanvasOrderInterval();
    // With an interval of 1 the sum below would fall on the group's own order and the test would
    // say nothing about lifting.
    ASSERT_GT(interval, 1);
    EXPECT_TRUE(clear->GetGameObject()->GetActiveSelf());
    const RGUICanvas* canvas = clear->GetCom<RGUICanvas>();
    EXPECT_TRUE(canvas->GetOverrideSorting());
    // This is the last order before the next group's share: with a group order of 0 and an
    // interval of 100, for example, it would be 99.
    EXPECT_EQ(canvas->GetSortingOrder(), groupOrder + interval - 1);
    EXPECT_GT(canvas->GetSortingOrder(), model->GetLogicSortingOrder());
}

TEST_F(UI3DModelTest, ATakenRendererDrawsTransparentOnTheModelLayerAndGetsBothBackWhenRemoved) {
    RGUINode* cards = AddToModel("cards");
    test::StepFrames(3);
    RGUIRenderer* a = RendererOf(cards, "A");
    ASSERT_NE(a->GetSharedMaterial(), nullptr);
    // Handed over a second time, because the material arrived during the frames above, after the
    // first takeover. The model can raise the render queue only of a material that is there.
    model->OnAddGameobject(cards->GetGameObject());
    // The layer is kept in two places, the renderer's batch data and its game object, and both
    // have to change together.
    EXPECT_EQ(a->batchData.GetLayer(), WebGLBridge::GameLayers.UI3D);
    EXPECT_EQ(a->GetGameObject()->GetLayer(), WebGLBridge::GameLayers.UI3D);
    EXPECT_NE(a->GetSharedMaterial(), a->GetOrignalSharedMaterial()) << "its own clone is what it draws";
    // The material file says queue 2000. The clone that the model draws with is raised to 3000,
    // the transparent queue, while the shared original keeps its own.
    EXPECT_EQ(a->GetSharedMaterial()->GetRenderQueue(), 3000);

    model->OnRemoveGameObject(cards->GetGameObject());
    EXPECT_EQ(model->GetRendererCount(), 0);
    EXPECT_EQ(a->batchData.GetLayer(), WebGLBridge::GameLayers.Default);
    // The queue of 2000 shows that the renderer draws with its original material again and not
    // with the model's raised clone.
    EXPECT_EQ(a->GetSharedMaterial()->GetRenderQueue(), 2000);
}

// Renderers that leave the model's subtree are let go at the next check: one that no model holds any more gets its
// layer and material back, one that another model now holds is left as it is.
TEST_F(UI3DModelTest, ARendererMovedOutGetsItsLayerAndMaterialBackAndOneMovedToAnotherModelOnlyLeaves) {
    RGUINode* cards = AddToModel("cards");
    test::StepFrames(3);
    model->OnAddGameobject(cards->GetGameObject());
    RGUIRenderer* a = RendererOf(cards, "A");
    RGUIRenderer* c = RendererOf(cards, "C");
    ASSERT_EQ(a->GetSharedMaterial()->GetRenderQueue(), 3000);

    // The second model stands beside the first one, below the stage, so C leaves the first model's
    // subtree when it moves there.
    RGUINode* other = ui.Instantiate("othermodel", ui.GetStage());
    cards->FindChildNodeByPath("A")->SetTransformParent(ui.GetStage(), true);
    cards->FindChildNodeByPath("C")->SetTransformParent(other, true);
    // No model is told of the moves. The first model finds them in its own check, which comes
    // within these two frames because no attachment is loading that would put it on a timed
    // rhythm.
    test::StepFrames(2);
    // B is the one that stayed. A and C are both gone from the model's items, though their layers
    // and materials end up different.
    EXPECT_EQ(model->GetRendererCount(), 1);
    EXPECT_EQ(model->FindItem(a), nullptr);
    EXPECT_EQ(model->FindItem(c), nullptr);
    EXPECT_EQ(a->batchData.GetLayer(), WebGLBridge::GameLayers.Default);
    EXPECT_EQ(a->GetSharedMaterial()->GetRenderQueue(), 2000);
    EXPECT_EQ(c->batchData.GetLayer(), WebGLBridge::GameLayers.UI3D) << "the other model's to give back";
    EXPECT_EQ(c->GetSharedMaterial()->GetRenderQueue(), 3000);
}

// The slow card has an actor whose mesh is held back and an attachment that brings a lamp. The
// model must keep the attachment off as long as the actor hides its renderers, and must free the
// lamp's effect from quality levels once it has loaded.
TEST_F(UI3DModelTest, AnAttachmentAddedWhileMeshesLoadStaysOffUntilTheyShow) {
    // The fault holds requests whose path contains "slow", which includes the body's mesh. It has
    // to be in place before the prefab is made, or the mesh could arrive first.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "slow"});
    RGUINode* slow = ui.Instantiate("slowcard", ui.Find("Model"));
    model->OnAddGameobject(slow->GetGameObject());
    auto* attach = slow->GetCom<RGUIGameObjecAttach>();
    test::StepFrames(5);
    EXPECT_TRUE(attach->GetIsForceRenderingOff());
    EXPECT_EQ(slow->transform->GetChildCount(), 1) << "no lamp meanwhile";
    ui.GetServer().ClearFaults();
    // Once the mesh is in, the force-off state falls away by itself in later frames, hence the
    // wait. If it does not, the message prints the flag bits that still hide the body.
    ASSERT_TRUE(ui.Await([&] { return !attach->GetIsForceRenderingOff(); }))
        << RendererOf(slow, "Body")->GetForceRenderingOffFlag();
    EXPECT_FALSE(model->IsAttachmentsHidden());
    RGUISRPEffect* lamp = nullptr;
    // Two things have to come true together: the lamp's effect exists below the card, and the
    // model has stopped tracking the attachment. The lamp alone could be seen a moment before the
    // model has treated it.
    ASSERT_TRUE(ui.Await([&] {
        lamp = static_cast<RGUISRPEffect*>(slow->GetComInChildrenNodes(ComType::SRPEffect, false, false, true));
        return lamp && model->GetTrackedAttachmentCount() == 0;
    }));
    EXPECT_EQ(lamp->GetOverrideQualityLevel(), 0) << "the attachment's effect draws at every level once loaded";
}

TEST_F(UI3DModelTest, WhileAttachmentsLoadTheModelLooksAtItsRenderersByTheGameClock) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "slow"});
    AddToModel("slowcard");
    RGUINode* cards = AddToModel("cards");
    test::StepFrames(3);
    // The timed checks are in force only while an attachment is tracked. Without this one still
    // loading, the model would notice the move below within a couple of frames, as in the test of
    // moved renderers.
    ASSERT_EQ(model->GetTrackedAttachmentCount(), 1);
    const int count = model->GetRendererCount();
    host::Time::SetTimeScale(0);
    cards->SetTransformParent(ui.Find("Model")->parent, false);
    // Frames go on during this half second, but with a time scale of 0 the game clock does not
    // advance, so no check falls due.
    test::StepSeconds(0.5);
    EXPECT_EQ(model->GetRendererCount(), count) << "a stopped game clock holds the checks";
    host::Time::SetTimeScale(1);
    test::StepSeconds(0.5);
    // Three cards fewer. The slow card's own renderer is still in the model and stays counted.
    EXPECT_EQ(model->GetRendererCount(), count - 3) << "the cards left the model";
}

TEST_F(UI3DModelTest, WhileAttachmentsLoadEachCheckHasTheGroupDealItsOrdersAgain) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "slow"});
    AddToModel("slowcard");
    RGUINode* cards = AddToModel("cards");
    test::StepFrames(3);
    ASSERT_EQ(model->GetTrackedAttachmentCount(), 1);
    RGUIRenderer* a = RendererOf(cards, "A");
    const int dealt = a->GetSortingOrder();
    // The renderer's order is shifted behind the model's back. The dealt order itself has not
    // changed, so a check that skipped unchanged orders would leave the 7 missing; only a full
    // application brings the old number back.
    a->SetSortingOrder(dealt - 7);
    test::StepSeconds(0.3);
    ASSERT_EQ(model->GetTrackedAttachmentCount(), 1) << "still loading";
    EXPECT_EQ(a->GetSortingOrder(), dealt) << "the orders are dealt and applied in full again";
}

TEST_F(UI3DModelTest, AFullScreenViewAboveHidesTheModelsRenderersUntilItGoes) {
    RGUINode* cards = AddToModel("cards");
    RGUINode* cover = ui.Instantiate("cover", ui.GetStage());
    // The cover's image is marked as filling the screen by hand, which is what makes the view
    // count as one that hides things below it.
    cover->GetCom<RGUIImage>()->GetCanvasRenderer()->SetIsFullScreenRender(true);
    const auto isCulled = [&](std::string_view name) {
        // The flag holds one bit for each reason, so a reason numbered 3 would be bit 8. Masking
        // the one bit keeps the answer apart from other reasons for which a renderer may be off.
        const int bit = 1 << static_cast<int>(RGUIRenderer::RenderingReason::FullScreenCulling);
        return (RendererOf(cards, name)->GetForceRenderingOffFlag() & bit) != 0;
    };
    test::StepFrames(3);
    for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(isCulled(name)) << name;
    cover->SetGoActive(false);
    test::StepFrames(2);
    for (const char* name : {"A", "B", "C"}) EXPECT_FALSE(isCulled(name)) << name;
}

TEST_F(UI3DModelTest, AClipRectangleIsTakenToScreenPixelsAndClipsTheRenderersUntilItIsNone) {
    RGUINode* cards = AddToModel("cards");
    test::StepFrames(2);
    RGUIRenderer* a = RendererOf(cards, "A");
    // The clip rectangle is given in world space, so two corners of the stage are transformed
    // first and the size is taken from their difference.
    const Vector3 low = ui.GetStage()->transform->TransformPoint(Vector3(-10, -20, 0));
    const Vector3 high = ui.GetStage()->transform->TransformPoint(Vector3(30, 40, 0));
    const Rect rect(low.x, low.y, high.x - low.x, high.y - low.y);
    model->SetClipRect(rect, true);
    EXPECT_EQ(model->GetClipRect(), Vector4()) << "clipping is off";

    // Support for clipping has to be on before the rectangle is set. The call before it was
    // dropped, which is why the same rectangle is passed again.
    model->SetIsSupportClip(true);
    model->SetClipRect(rect, true);
    const Vector2 lowOnScreen = ui.ToScreen({-10, -20}), highOnScreen = ui.ToScreen({30, 40});
    const Vector4 clip = model->GetClipRect();
    // The result holds two corners, left, bottom, right and top in pixels, and not a corner with a
    // size. The half pixel allows for rounding in the projection.
    EXPECT_NEAR(clip.x, lowOnScreen.x, 0.5f);
    EXPECT_NEAR(clip.y, lowOnScreen.y, 0.5f);
    EXPECT_NEAR(clip.z, highOnScreen.x, 0.5f);
    EXPECT_NEAR(clip.w, highOnScreen.y, 0.5f);
    EXPECT_TRUE(a->batchData.isUsePostEffect);

    {
        // A device whose texture rows start at the top counts the rows of the screen from the top as well.
        auto& caps = const_cast<host::GraphicsCaps&>(host::Graphics::GetCaps());
        // The capabilities are shared by the whole process. The old value is kept before it is
        // overwritten and comes back at the end of this block.
        const test::KeptValues keep(caps.uvStartsAtTop);
        caps.uvStartsAtTop = true;
        model->SetClipRect(rect, true);
        const auto height = static_cast<float>(RGUICanvas::baseViewCamera->GetPixelHeight());
        const Vector4 flipped = model->GetClipRect();
        EXPECT_NEAR(flipped.x, lowOnScreen.x, 0.5f);
        // Flipping swaps the edges as well: at a height of 1280, edges at 620 and 680 become 1280
        // - 680 = 600 and 1280 - 620 = 660, so the lower value still comes first.
        EXPECT_NEAR(flipped.y, height - highOnScreen.y, 0.5f);
        EXPECT_NEAR(flipped.z, highOnScreen.x, 0.5f);
        EXPECT_NEAR(flipped.w, height - lowOnScreen.y, 0.5f);
    }

    model->SetClipRect(rect, false);
    EXPECT_EQ(model->GetClipRect(), Vector4()) << "not a valid rectangle: none";
    EXPECT_FALSE(a->batchData.isUsePostEffect);
}

TEST_F(UI3DModelTest, AnEffectInTheModelIgnoresQualityAndForcedOffUntilItLeaves) {
    RGUINode* fx = ui.Instantiate("fx", ui.Find("Model"));
    auto* effect = fx->GetCom<RGUISRPEffect>();
    test::StepFrames(2);
    effect->SetForceRendereringOff(true);
    effect->SetOverrideQualityLevel(2);
    model->OnAddGameobject(fx->GetGameObject());
    // Level 0 replaces the 2 set just above, so the model's wish wins over an override that was
    // there before.
    EXPECT_EQ(effect->GetOverrideQualityLevel(), 0);
    EXPECT_FALSE(HasAny(effect->GetUsingCalcRenderingFlag(), RGUISRPEffect::CalcRenderingFlag::ForceRenderingOff));
    model->OnRemoveGameObject(fx->GetGameObject());
    // The effect goes to -1 and not back to 2: the earlier override is not remembered across the
    // stay in the model.
    EXPECT_EQ(effect->GetOverrideQualityLevel(), -1) << "automatic again";
}

/// A red panel and a blue header, each lifted by the group above what comes before it, with an opaque green card
/// shown between them.
TEST(UI3DModelPicture, AModelLiesBetweenTheCanvasesAroundIt) {
    test::Ui ui;
    ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
    ui.Write("shaders/plain.shader", test::kPlainShader);
    ui.Write("builtin/materials/green.mat.json",
             R"({"shader": "Test/Plain", "queue": 2000, "properties": {"_Color": "#00ff00"}})");
    // Clockwise as the UI camera sees it.
    ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
    // Sizes are chosen so that each layer shows past the one above it: the panel is 200 wide, the
    // card 2 * 60 = 120 and the header 40.
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Panel", "Canvas": {}, "UIOverrideOrder": {"incOrder": 1}, "Image": {"color": "#ff0000"},
         "RectTransform": {"sizeDelta": [200, 200]}},
        {"name": "Model", "UI3DModel": {}, "children": [{"name": "Card", "Transform": {"scale": [60, 60, 60]},
            "MeshFilter": {}, "MeshRenderer": {}, "MeshAttach": {"meshes": [{"mesh": "meshes/card.obj"}]},
            "MaterialAttach": {"materials": [{"material": "green.mat"}]}}]},
        {"name": "Header", "Canvas": {}, "UIOverrideOrder": {"incOrder": 1}, "Image": {"color": "#0000ff"},
         "RectTransform": {"sizeDelta": [40, 40]}}]})");
    test::StepFrames(5);
    // The card came with its material after the model had started: taken over again, as a script would.
    ui.Get<RGUIUI3DModel>("Model")->OnAddGameobject(ui.Find("Model/Card")->GetGameObject());
    test::StepFrames(3);
    ui.Screenshot("ui3d_model_between_canvases");
    // Probes by distance from the centre: (0, 0) lies in the header, which reaches 20; (40, 0) and
    // (0, -40) lie past it but within the card's 60; (85, 85) is past the card but within the
    // panel's 100.
    const struct {
        Vector2 at;
        Color32 color;
    } expected[] = {{{0, 0}, test::kBlue}, {{40, 0}, test::kGreen}, {{0, -40}, test::kGreen}, {{85, 85}, test::kRed}};
    for (const auto& [at, color] : expected)
        EXPECT_THAT(ui.ColorAt(ui.ToScreen(at)), test::IsColor(color)) << at.x << ", " << at.y;

    // Given back, it is on the default layer again, which the UI camera does not draw.
    ui.Get<RGUIUI3DModel>("Model")->OnRemoveGameObject(ui.Find("Model/Card")->GetGameObject());
    ui.Screenshot();
    // The same point was green while the model held the card, so the red panel now shows through.
    EXPECT_THAT(ui.ColorAt(ui.ToScreen({40, 0})), test::IsColor(test::kRed));
}

}  // namespace
}  // namespace skiff
