// Actors in the real client: what the actor render applies to its renderers, and the registry's walk over them.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/material.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "world/actors/actor_render.h"
#include "world/actors/actors.h"

namespace skiff {
namespace {

class ActorsTest : public testing::Test {
protected:
    ActorsTest() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        ui.Write("builtin/materials/ui.mat.json",
                 R"({"shader": "Test/Plain", "queue": 3000, "properties": {"_Color": "#00ff00"}})");
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        ui.Define("actor", R"({"name": "Actor",
            "ActorRender": {"nodes": ["Hand", "Body", "Hand/Hand"],
                            "renderers": [{"renderer": "Body", "pbrMaterial": "plain.mat", "uiMaterial": "ui.mat"}]},
            "MeshAttach": {"meshes": [{"renderer": "Body", "mesh": "meshes/card.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Body", "material": "plain.mat"}], "triggered": []},
            "children": [{"name": "Body", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}},
                         {"name": "Hand", "children": [{"name": "Hand"}]}]})");
        ui.Show("{}");
    }

    RGUINode* Spawn() {
        RGUINode* actor = ui.Instantiate("actor");
        actor->transform->SetPosition({0, 0, 10});
        return actor;
    }

    static RGUIRenderer* BodyOf(RGUINode* actor) {
        return actor->FindChildNodeByPath("Body")->GetCom<RGUISkinnedMeshRenderer>();
    }

    test::Ui ui;
};

TEST_F(ActorsTest, TheActorRenderChoosesMaterialsAndMarksItsRenderers) {
    RGUINode* actor = Spawn();
    actor->GetGameObject()->SetName("Actor");
    auto* render = actor->GetCom<RGUIActorRender>();
    RGUIRenderer* body = BodyOf(actor);
    test::StepFrames(2);
    ASSERT_NE(body->GetSharedMaterial(), nullptr);
    RGUIActorRender::RenderItem& item = render->GetRenderList()[0];
    ASSERT_TRUE(item.pbrMaterial && item.uiMaterial);
    EXPECT_EQ(body->GetSharedMaterial(), item.pbrMaterial.Get());

    render->SetMaterialQuality(1);
    EXPECT_EQ(body->GetSharedMaterial(), item.uiMaterial.Get()) << "quality 1 is for actors in the UI";
    render->SetMaterialQuality(5);
    EXPECT_EQ(body->GetSharedMaterial(), item.uiMaterial.Get()) << "an unknown quality changes nothing";
    EXPECT_EQ(render->GetMaterialQuality(), 5);

    const uint32_t mask = body->GetRenderingLayerMask();
    ASSERT_EQ(mask & RGUIActorRender::kDefaultLayerBit, RGUIActorRender::kDefaultLayerBit);
    render->RemoveOcclusion();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask) << "nothing to remove";
    render->AddOcclusion();
    EXPECT_EQ(body->GetRenderingLayerMask() & (RGUIActorRender::kDefaultLayerBit | RGUIActorRender::kOcclusionBit),
              RGUIActorRender::kOcclusionBit);
    render->RemoveOcclusion();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask);

    render->SetIsCastShadow(true);
    EXPECT_EQ(body->GetRenderingLayerMask() & RGUIActorRender::kShadowCastingBit, RGUIActorRender::kShadowCastingBit);
    render->SetForceRenderingOffInAnim(true);
    constexpr int kAnimBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Anim);
    EXPECT_EQ(body->GetForceRenderingOffFlag() & kAnimBit, kAnimBit);
    render->Clear();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask);
    EXPECT_EQ(body->GetForceRenderingOffFlag() & kAnimBit, 0);

    EXPECT_EQ(ui.Run(R"(
        local render = OrvelEngine.GameObject.Find("GameRoot/UILayer/Actor"):GetComponent(typeof(ActorRender))
        hand = render:FindNode("Hand")
        nowhere = render:FindNode("Nope")
        called = false
        render:PreActiveAnimationClip("Idle", true, function() called = true end))"),
              "");
    EXPECT_EQ(ui.Eval("called"), "true") << "without a controller nothing is left to wait for";
    EXPECT_EQ(ui.Eval("nowhere == nil"), "true");
    // Of two nodes of one name the first listed wins.
    EXPECT_EQ(ui.Eval("hand.transform.parent.name"), "Actor");
}

TEST(ActorLevels, TheScreenShareAndTheBiasPickTheLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float size;
        int bias;
        int level;
    } cases[] = {{0.3f, 0, 0}, {0.5f, 0, 0}, {0.15f, 0, 1}, {0.2f, 0, 1},  {0.1f, 0, 2},
                 {0.2f, 1, 2}, {0.2f, 5, 2}, {nan, 0, 0},   {0.05f, -5, 0}};
    for (const auto& each : cases)
        EXPECT_EQ(ChooseActorLodLevel(each.size, each.bias), each.level) << each.size << " bias " << each.bias;
}

TEST_F(ActorsTest, TheWalkMeasuresFiftyCullingActorsAFrameAndDropsTheDestroyed) {
    constexpr int kActors = 120;
    std::vector<RGUIActorRender*> renders;
    for (int i = 0; i < kActors; ++i) renders.push_back(Spawn()->GetCom<RGUIActorRender>());
    const auto steps = [&] {
        std::vector<int> counts;
        for (const RGUIActorRender* render : renders) counts.push_back(RGUIActors::Find(render)->walkSteps);
        return counts;
    };
    ASSERT_EQ(RGUIActors::GetCullingCount(), kActors);
    EXPECT_EQ(RGUIActors::Find(renders[0])->activeState, RGUIActors::ActiveState::Enable);
    // Plain actors cost 1: wait for a frame whose walk ends the list, so that the next one starts from the first.
    bool isAtEnd = false;
    for (int frame = 0; frame < 10 && !isAtEnd; ++frame) {
        const int before = steps().back();
        test::StepFrames(1);
        isAtEnd = steps().back() > before;
    }
    ASSERT_TRUE(isAtEnd);
    for (RGUIActorRender* render : renders) render->SetIsUseLODCulling(true, 0);

    const auto measured = [&] {
        const std::vector<int> before = steps();
        test::StepFrames(1);
        const std::vector<int> after = steps();
        std::pair<int, int> range{-1, -1};
        for (int i = 0; i < kActors; ++i) {
            if (after[i] == before[i]) continue;
            if (range.first < 0) range.first = i;
            range.second = i;
        }
        return range;
    };
    EXPECT_EQ(measured(), std::make_pair(0, 49));
    EXPECT_EQ(measured(), std::make_pair(50, 99));
    EXPECT_EQ(measured(), std::make_pair(100, 119));
    EXPECT_EQ(measured(), std::make_pair(0, 49));

    // A destroyed actor leaves the registry and the walk at once.
    RGUIActorRender* gone = renders[60];
    RGUIGameObjects::Destroy(gone->GetGameObject());
    test::StepFrames(3);
    EXPECT_EQ(RGUIActors::Find(gone), nullptr);
    EXPECT_EQ(RGUIActors::GetCullingCount(), kActors - 1);
}

}  // namespace
}  // namespace skiff
