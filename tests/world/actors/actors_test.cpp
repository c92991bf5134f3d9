// Actors in the real client: what the actor render applies to its renderers, and the registry's walk over them.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/gfx/property_block.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "render/batch/batch_core.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/base_context.h"
#include "render/pipeline/cameras.h"
#include "scene/scene_engine.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/math_matchers.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/actors/actor_render_effects.h"
#include "world/actors/actors.h"
#include "world/actors/attach/game_object_attach.h"

namespace skiff {
namespace {

// Gives each test its own client holding a small set of shaders, materials, a mesh and prefabs
// written as JSON. The tests instantiate one or more of these prefabs, call the actor components
// from C++ or from a script, step frames, and then read back what arrived at the renderer: its
// shared material, layer mask, force-off flags and property block. Frames have to be stepped by
// hand, so the number of steps between a call and its check is part of what a test states.
class ActorsTest : public testing::Test {
protected:
    ActorsTest() {
        // Both batch settings are off so that the forward path draws the actors. That path fills
        // the property blocks which BlockVector and many of the tests read.
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        // Both materials use the same shader, so tests tell them apart by object or by render
        // queue: this one sets 3000, while plain.mat names none and shows up as 2000.
        ui.Write("builtin/materials/ui.mat.json",
                 R"({"shader": "Test/Plain", "queue": 3000, "properties": {"_Color": "#00ff00"}})");
        host::Image coat(1, 1);
        coat.SetPixel(0, 0, Color32(0, 0, 128));
        // The folder name matters: the loading test holds back whatever matches "slow", and this
        // texture is the one asset written under such a path. Renaming the folder would let the
        // coat load at once and leave that test nothing to wait for.
        ui.Write("assets/slow/coat.png", AsText(host::EncodePng(coat)));
        ui.Write("builtin/materials/coat.mat.json",
                 R"({"shader": "Qel/Unlit", "properties": {"_MainTex": "slow/coat.png"}})");
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        // Two nodes are called Hand, one inside the other, and the outer one stands first in the
        // node list. The script test of FindNode depends on that order. The attach components name
        // the same renderer as the render's own list, which is how the mesh and the materials
        // reach Body.
        ui.Define("actor", R"({"name": "Actor",
            "ActorRender": {"nodes": ["Hand", "Body", "Hand/Hand"],
                            "renderers": [{"renderer": "Body", "pbrMaterial": "plain.mat", "uiMaterial": "ui.mat"}]},
            "MeshAttach": {"meshes": [{"renderer": "Body", "mesh": "meshes/card.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Body", "material": "plain.mat"}], "triggered": []},
            "children": [{"name": "Body", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}},
                         {"name": "Hand", "children": [{"name": "Hand"}]}]})");
        // The three JSON lists are built in one loop so that renderer, material and child number i
        // stay matched. Doubled braces are literal braces for Format, and the comma goes in front
        // of each entry but the first, so the lists have no trailing comma.
        std::string bodies, renderers, materials;
        for (int i = 0; i < 3; ++i) {
            const std::string_view comma = i == 0 ? "" : ", ";
            bodies += Format(R"({0}{{"name": "Body{1}", "SkinnedMeshRenderer": {{"extent": [1, 1, 1]}}}})", comma, i);
            renderers += Format(R"({0}{{"renderer": "Body{1}", "pbrMaterial": "plain.mat"}})", comma, i);
            materials += Format(R"({0}{{"renderer": "Body{1}", "material": "plain.mat"}})", comma, i);
        }
        ui.Define("trio", Format(R"({{"name": "Trio", "ActorRender": {{"renderers": [{0}]}},
            "MaterialAttach": {{"materials": [{1}], "triggered": []}}, "children": [{2}]}})",
                                 renderers, materials, bodies));
        // Index 8 is the point that decides how a rider sits on an ordinary mount. With nine
        // points it is Seat, one unit below the rider; with eight points the index does not exist.
        // The indices below 8 are written as "." in both prefabs.
        for (const int points : {8, 9}) {
            std::string paths;
            for (int i = 0; i < points; ++i) paths += Format(R"({0}"{1}")", i == 0 ? "" : ", ", i == 8 ? "Seat" : ".");
            ui.Define(Format("rider{0}", points), Format(R"({{"name": "Rider", "ActorAttachment": {{"prof": 2,
                "attachPoints": [{0}]}}, "children": [{{"name": "Seat", "Transform": {{"position": [0, -1, 0]}}}}]}})",
                                                         paths));
        }
        // This prefab has a mesh attach with an LOD method, which the level tests read back
        // through GetUseLodLevel. Its renderer lists no UI material.
        ui.Define("lod", R"({"name": "Lod",
            "ActorRender": {"renderers": [{"renderer": "Body", "pbrMaterial": "plain.mat"}]},
            "MeshAttach": {"lodEnableMethod": "DynamicEnable", "meshes": [{"renderer": "Body", "mesh": "meshes/card.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Body", "material": "plain.mat"}], "triggered": []},
            "children": [{"name": "Body", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
        // Seat is at index 5 here and the list ends there, so this rider has a point for a fight
        // mount but no index 8 for an ordinary one.
        ui.Define("fighter",
                  R"({"name": "Fighter", "ActorAttachment": {"attachPoints": [".", ".", ".", ".", ".", "Seat"]},
            "children": [{"name": "Seat", "Transform": {"position": [0, -1, 0]}}]})");
        // The same renderer setup as "actor", but with no MaterialAttach, so putting a material on
        // takes the path that logs the missing component.
        ui.Define("bare",
                  R"({"name": "Bare", "ActorRender": {"renderers": [{"renderer": "Body", "pbrMaterial": "plain.mat",
            "uiMaterial": "ui.mat"}]}, "children": [{"name": "Body", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
        ui.Define("coated",
                  R"({"name": "Coated", "ActorRender": {"renderers": [{"renderer": "Body", "pbrMaterial": "coat.mat"}]},
            "MaterialAttach": {"materials": [{"renderer": "Body", "material": "coat.mat"}], "triggered": []},
            "children": [{"name": "Body", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
        ui.Define("horse", R"({"name": "Horse", "ActorRender": {"nodes": ["Saddle"]},
            "children": [{"name": "Saddle", "Transform": {"position": [0, 2, 0]}}]})");
        ui.Define("lamp", R"({"name": "Lamp"})");
        // Ring lies under Hand, which starts inactive, while Halo is active. Together they show
        // whether a switch reaches attachments in the inactive part of the subtree too.
        ui.Define("haloed", Format(R"({{"name": "Haloed", "ActorRender": {{}}, "children": [
            {{"name": "Halo", "GameObjectAttach": {{"bundleName": "{0}", "assetName": "lamp.prefab"}}}},
            {{"name": "Hand", "active": false, "children": [
                {{"name": "Ring", "GameObjectAttach": {{"bundleName": "{0}", "assetName": "lamp.prefab"}}}}]}}]}})",
                                   kResourceUIBundle));
        ui.Show("{}");
    }

    /// What the forward renderer is given for a renderer's property.
    static Vector4 BlockVector(const RGUIRenderer& renderer, std::string_view property) {
        // A property that is not in the block reads as a zero vector, so this cannot tell "unset"
        // from "set to zero". Tests that need the difference call Find on the block, which gives
        // null for an unset property.
        const auto* host = static_cast<const host::Renderer*>(renderer.GetComponent());
        return host->GetPropertyBlock().GetVector(host::PropertyToId(property));
    }

    // Places the actor 10 units along z. It keeps the name it was instantiated with, so a test
    // whose script finds it by the path GameRoot/UILayer/Actor must set the name to "Actor" first.
    RGUINode* Spawn() {
        RGUINode* actor = ui.Instantiate("actor");
        actor->transform->SetPosition({0, 0, 10});
        return actor;
    }

    // The lookup is used unchecked, so the path must name a child of the prefab that has a skinned
    // mesh renderer. The trio has no child called plain "Body" and needs the name passed in.
    static RGUIRenderer* BodyOf(RGUINode* actor, std::string_view name = "Body") {
        return actor->FindChildNodeByPath(name)->GetCom<RGUISkinnedMeshRenderer>();
    }

    // The test framework builds a new fixture for each test, so prefabs, log lines and server
    // faults held here do not carry over. Static state, such as the manual clock or the batch
    // flags, does carry over and is put back by the tests that change it.
    test::Ui ui;
};

// Covers the render's choice between world and UI material, the layer and force-off bits it sets,
// node lookup from a script, and the inspector's view. The parts share one actor and run in order,
// so each one starts from the state the one before has left.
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
    // The number is stored although the material stays, and the next step depends on that:
    // ChangeRenderMaterial then has to choose a material under quality 5.
    render->SetMaterialQuality(5);
    EXPECT_EQ(body->GetSharedMaterial(), item.uiMaterial.Get()) << "an unknown quality changes nothing";
    EXPECT_EQ(render->GetMaterialQuality(), 5);
    // New materials under an unknown quality fall back to the world one, and leave a switched-off renderer off; a
    // known quality switches it on again.
    body->SetIsEnabled(false);
    render->ChangeRenderMaterial(body, item.pbrMaterialId, item.uiMaterialId);
    EXPECT_EQ(body->GetSharedMaterial(), item.pbrMaterial.Get());
    EXPECT_FALSE(body->IsEnabled());
    render->SetMaterialQuality(2);
    EXPECT_EQ(body->GetSharedMaterial(), item.pbrMaterial.Get());
    EXPECT_TRUE(body->IsEnabled());

    // The mask taken here, before any marking, is the baseline for the rest of the test. Both
    // RemoveOcclusion and Clear must bring back exactly this value, not merely drop their own bit.
    const uint32_t mask = body->GetRenderingLayerMask();
    ASSERT_EQ(mask & RGUIActorRender::kDefaultLayerBit, RGUIActorRender::kDefaultLayerBit);
    render->RemoveOcclusion();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask) << "nothing to remove";
    render->AddOcclusion();
    // Occlusion replaces the default layer bit and is not added beside it. Masking with both bits
    // and expecting just one checks that the default bit has gone as well.
    EXPECT_EQ(body->GetRenderingLayerMask() & (RGUIActorRender::kDefaultLayerBit | RGUIActorRender::kOcclusionBit),
              RGUIActorRender::kOcclusionBit);
    render->RemoveOcclusion();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask);

    render->SetIsCastShadow(true);
    EXPECT_EQ(body->GetRenderingLayerMask() & RGUIActorRender::kShadowCastingBit, RGUIActorRender::kShadowCastingBit);
    render->SetForceRenderingOffInAnim(true);
    // The force-off flag holds one bit per reason, numbered by the enum. A renderer can thus be
    // hidden for several reasons at once, and the test looks at the Anim bit alone.
    constexpr int kAnimBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Anim);
    EXPECT_EQ(body->GetForceRenderingOffFlag() & kAnimBit, kAnimBit);
    // Clear has to undo the shadow bit and the animation hiding together, though they were set by
    // separate calls and live in separate fields.
    render->Clear();
    EXPECT_EQ(body->GetRenderingLayerMask(), mask);
    EXPECT_EQ(body->GetForceRenderingOffFlag() & kAnimBit, 0);

    // The script leaves hand, nowhere and called as globals, without "local", because the Eval
    // calls below run as separate chunks and could not see locals of this one.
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

    // The inspector sees the items in record order and every named node, the nameless twin included.
    std::span<const RGUIActorRender::RenderItem> shown;
    std::span<const Ref<host::GameObject>> nodes;
    render->GetInspectorInfo(shown, nodes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].renderer.Get(), body);
    EXPECT_NE(shown[0].pbrMaterialId, 0);
    EXPECT_NE(shown[0].uiMaterialId, shown[0].pbrMaterialId);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].Get(), actor->FindChildNodeByPath("Hand")->GetGameObject());
    EXPECT_EQ(nodes[1].Get(), body->GetGameObject());
    EXPECT_EQ(nodes[2].Get(), actor->FindChildNodeByPath("Hand/Hand")->GetGameObject());
}

TEST(ActorLevels, TheScreenShareAndTheBiasPickTheLevel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The share picks a level and the bias is added to it, with the sum kept within 0 to 2. A
    // share of 0.2 is level 1, so bias 1 gives 2, and bias 5 would give 6 but stops at 2. A share
    // of 0.05 is level 2, and bias -5 stops at 0. A share that is not a number counts as level 0.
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
    // Takes a snapshot of how often the walk has visited each actor. Find is used unchecked, so
    // this may be called only while all the actors are registered, which is why it is not used
    // after one has been destroyed.
    const auto steps = [&] {
        std::vector<int> counts;
        for (const RGUIActorRender* render : renders) counts.push_back(RGUIActors::Find(render)->walkSteps);
        return counts;
    };
    ASSERT_EQ(RGUIActors::GetCullingCount(), kActors);
    EXPECT_EQ(RGUIActors::Find(renders[0])->activeState, RGUIActors::ActiveState::Enable);
    // Plain actors cost 1: wait for a frame whose walk ends the list, so that the next one starts from the first.
    bool isAtEnd = false;
    // The last actor's counter rising means that this frame's walk got to the end of the list. The
    // bound of ten frames makes the test fail at the assertion below and not loop forever if the
    // walk never gets there.
    for (int frame = 0; frame < 10 && !isAtEnd; ++frame) {
        const int before = steps().back();
        test::StepFrames(1);
        isAtEnd = steps().back() > before;
    }
    ASSERT_TRUE(isAtEnd);
    // Culling makes a visit dearer than the plain cost of 1, so from here on a frame has room for
    // 50 actors. It is switched on only after the walk was lined up, since the ranges below count
    // from the first actor.
    for (RGUIActorRender* render : renders) render->SetIsUseLODCulling(true, 0);

    // Returns the first and the last index whose counter moved during one frame, or -1 and -1 when
    // none did. It reports the ends of the range and would not show a gap between them.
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
    // Only 20 of the 120 actors are left for the third frame. The walk stops at the end of the
    // list and does not spend the rest of its budget on the front, so the fourth frame begins at 0
    // again.
    EXPECT_EQ(measured(), std::make_pair(100, 119));
    EXPECT_EQ(measured(), std::make_pair(0, 49));

    // A destroyed actor leaves the registry and the walk at once.
    RGUIActorRender* gone = renders[60];
    // The walk stands at index 50 by now, so actor 60 lies in the stretch it would visit next.
    // Three frames are enough to take it through the rest of the list and back to the front, past
    // the place of the destroyed actor.
    RGUIGameObjects::Destroy(gone->GetGameObject());
    test::StepFrames(3);
    EXPECT_EQ(RGUIActors::Find(gone), nullptr);
    EXPECT_EQ(RGUIActors::GetCullingCount(), kActors - 1);
}

TEST_F(ActorsTest, TheActorRenderHandsItsSettingsToEveryRenderer) {
    RGUINode* actor = Spawn();
    auto* render = actor->GetCom<RGUIActorRender>();
    auto* body = static_cast<RGUISkinnedMeshRenderer*>(BodyOf(actor));
    test::StepFrames(2);
    // Steps a frame before reading, so the checks hold whether a setter writes to the block itself
    // or leaves it to the next update.
    const auto shown = [&](std::string_view property) {
        test::StepFrames(1);
        return BlockVector(*body, property);
    };

    render->SetIsToonEdge(true);
    EXPECT_EQ(body->GetRenderingLayerMask() & RGUIActorRender::kToonEdgeBit, RGUIActorRender::kToonEdgeBit);
    render->SetIsToonEdge(false);
    EXPECT_EQ(body->GetRenderingLayerMask() & RGUIActorRender::kToonEdgeBit, 0u);

    // A property override reaches the renderers whose material has that shader, and is cleared with the block.
    render->SetMaterialValue("Other/Shader", "_Tint", {1, 2, 3, 4});
    EXPECT_EQ(shown("_Tint"), Vector4());
    render->SetMaterialValue("Test/Plain", "_Tint", {1, 2, 3, 4});
    EXPECT_EQ(shown("_Tint"), Vector4(1, 2, 3, 4));
    render->ClearMaterialValue();
    EXPECT_EQ(shown("_Tint"), Vector4());

    // Forward frames give the skin quality to the skinned renderers.
    render->SetSkinQuality(1, false);
    EXPECT_EQ(body->GetQuality(), static_cast<host::SkinQuality>(1));

    // A new pair of materials for the renderer: the new world one, here the UI material, is put on at once.
    const RGUIActorRender::RenderItem& item = render->GetRenderList()[0];
    ASSERT_EQ(body->GetSharedMaterial()->GetRenderQueue(), 2000);
    // The two ids are passed in swapped order, which makes the UI material the world one. The item
    // is a reference into the render's list, so after the call its pbrMaterial is already the new
    // material, with queue 3000.
    render->ChangeRenderMaterial(body, item.uiMaterialId, item.pbrMaterialId);
    EXPECT_EQ(body->GetSharedMaterial(), item.pbrMaterial.Get());
    EXPECT_EQ(body->GetSharedMaterial()->GetRenderQueue(), 3000);
}

/// The switch reaches the attachments of the whole subtree, inactive ones too, and is handed on only when it changes.
TEST_F(ActorsTest, TheSceneSwitchOfAttachedEffectsReachesEveryAttachmentOfTheActorWhenItChanges) {
    RGUINode* actor = ui.Instantiate("haloed");
    auto* render = actor->GetCom<RGUIActorRender>();
    auto* halo = actor->FindChildNodeByPath("Halo")->GetCom<RGUIGameObjecAttach>();
    auto* ring = actor->FindChildNodeByPath("Hand/Ring")->GetCom<RGUIGameObjecAttach>();
    const auto switchOf = [](const RGUIGameObjecAttach* attach) {
        return std::pair(attach->GetIsDisableEffect(), attach->GetEffectOverrideQualityLevel());
    };

    render->SetIsDisableAllAttachEffects(true, 2);
    EXPECT_EQ(switchOf(halo), std::pair(true, 2));
    EXPECT_EQ(switchOf(ring), std::pair(true, 2));

    // Halo is changed behind the render's back to make a repeated call visible. The same switch
    // and level again must leave halo at false and -1; a new level with the same switch counts as
    // a change and is handed on.
    halo->SetIsSceneOptimize(false, -1);
    render->SetIsDisableAllAttachEffects(true, 2);
    EXPECT_EQ(switchOf(halo), std::pair(false, -1));
    render->SetIsDisableAllAttachEffects(true, 1);
    EXPECT_EQ(switchOf(halo), std::pair(true, 1));

    // Clear returns both attachments to "not disabled, no override", which reads as false and -1,
    // and it has to reach the inactive Ring as well.
    render->Clear();
    EXPECT_EQ(switchOf(halo), std::pair(false, -1));
    EXPECT_EQ(switchOf(ring), std::pair(false, -1));
}

TEST_F(ActorsTest, AnActorStaysHiddenWhileAMaterialOfItLoadsAndShowsInTheFirstFrameAllAreReady) {
    constexpr int kMaterialBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Material);
    // The fault has to be in place before the actor is instantiated, or the texture request might
    // be answered before anything is held.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "slow"});
    RGUINode* actor = ui.Instantiate("coated");
    RGUIRenderer* body = BodyOf(actor);
    test::StepFrames(5);
    // The material is already on the renderer while its texture is still held back. What hides the
    // actor is the Material bit of the force-off flag and not a missing material.
    ASSERT_NE(body->GetSharedMaterial(), nullptr);
    EXPECT_NE(body->GetForceRenderingOffFlag() & kMaterialBit, 0);
    ui.GetServer().ClearFaults();
    EXPECT_TRUE(ui.Await([&] { return (body->GetForceRenderingOffFlag() & kMaterialBit) == 0; }));
    EXPECT_TRUE(actor->GetCom<RGUIMaterialAttach>()->IsMaterialCanRendering(body->GetSharedMaterial()));
}

// Without a material attach the material still goes on, which is said once for the actor, not at every change.
TEST_F(ActorsTest, AnActorWithoutAMaterialAttachSaysSoOnce) {
    RGUINode* actor = ui.Instantiate("bare");
    auto* render = actor->GetCom<RGUIActorRender>();
    test::StepFrames(2);
    // Switching to the UI material and back gives the missing component two further occasions to
    // be reported, beyond the first time a material is put on. The log must still hold one line.
    // The text is matched letter for letter, so its spelling must stay the same as in the render.
    render->SetMaterialQuality(1);
    render->SetMaterialQuality(0);
    EXPECT_EQ(BodyOf(actor)->GetSharedMaterial(), render->GetRenderList()[0].pbrMaterial.Get());
    EXPECT_EQ(ui.log.Count("[ActoRenderer] UpdateSharedMaterial, 不存在materialAttach, Bare"), 1)
        << testing::PrintToString(ui.log.GetLines());
}

TEST_F(ActorsTest, TheWalkSetsLevelsAndOutlinesAndADisabledActorLeavesItUntilEnabled) {
    RGUINode* actor = ui.Instantiate("lod");
    auto* render = actor->GetCom<RGUIActorRender>();
    RGUIRenderer* body = BodyOf(actor);
    test::StepFrames(1);
    const RGUIMeshAttach* mesh = render->GetMeshAttach();
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(RGUIActors::Find(render)->isVaildCulling);

    // Culling picks the level at once, the bias pushing it down; turned off, the fixed level is back at once.
    render->SetUseMeshLODLevel(1);
    EXPECT_EQ(mesh->GetUseLodLevel(), 1);
    render->SetIsUseLODCulling(true, 5);
    EXPECT_EQ(mesh->GetUseLodLevel(), 2);
    render->SetIsUseLODCulling(false, 0);
    EXPECT_EQ(mesh->GetUseLodLevel(), 1);
    // Culling goes on again for the outline checks, because the distance rule applies to culling
    // actors.
    render->SetIsUseLODCulling(true, 5);

    // Where the batch renderer draws outlines, a culling actor 40 or more from the scene's focus has none.
    RBatchCore::isSupportToonEdge = true;
    render->SetIsToonEdge(true);
    RGUINode* focus = ui.Instantiate("horse");
    RSceneEngine::SetFocusTransform(focus->transform);
    ASSERT_EQ(RSceneEngine::GetFocusTransform(), focus->transform);
    // Moves the focus and leaves the actor where it is. The frame in between is needed because the
    // walk decides about the outline, so the layer mask would otherwise still show the last
    // decision.
    const auto outline = [&](Vector3 place) {
        focus->transform->SetPosition(place);
        test::StepFrames(1);
        return (body->GetRenderingLayerMask() & RGUIActorRender::kToonEdgeBit) != 0;
    };
    const Vector3 at = actor->transform->GetPosition();
    // The limit itself counts as too far: 40 has no outline and 39.99 has one. The third case lies
    // along negative z, so a check of x alone or of a signed difference would fail it.
    EXPECT_FALSE(outline(at + Vector3(40, 0, 0)));
    EXPECT_TRUE(outline(at + Vector3(39.99f, 0, 0)));
    EXPECT_FALSE(outline(at + Vector3(0, 0, -41)));
    RSceneEngine::SetFocusTransform(nullptr);
    EXPECT_TRUE(outline(at + Vector3(0, 0, -41))) << "no focus, no distance";
    const auto noise = MakeRef<RTexture2D>(4, 4, host::TextureFormat::RGBA32, 1, false);
    render->PlayDissolveEffect(noise.Get());
    ASSERT_TRUE(render->GetEffectsIfAny()->IsDissolvePlaying());
    // There is still no focus at this point, so distance cannot be what removes the outline, and
    // the dissolve is the only cause left.
    EXPECT_FALSE(outline(at)) << "a dissolve takes the outline too";
    render->StopAllRenderEffects();
    EXPECT_TRUE(outline(at));
    RBatchCore::isSupportToonEdge = false;

    // A disabled actor leaves the walk when the walk reaches it, and joins again when enabled.
    const int linked = RGUIActors::GetCullingCount();
    // The state changes within the call, but the actor stays linked until the walk comes to it.
    // Enabling it again links it at once, without a frame, so the two directions do not mirror
    // each other.
    actor->GetGameObject()->SetActive(false);
    EXPECT_EQ(RGUIActors::Find(render)->activeState, RGUIActors::ActiveState::Disable);
    EXPECT_EQ(RGUIActors::GetCullingCount(), linked) << "pruned lazily";
    test::StepFrames(1);
    EXPECT_EQ(RGUIActors::GetCullingCount(), linked - 1);
    EXPECT_FALSE(RGUIActors::Find(render)->isInCullingLinkList);
    actor->GetGameObject()->SetActive(true);
    EXPECT_EQ(RGUIActors::GetCullingCount(), linked);
    EXPECT_TRUE(RGUIActors::Find(render)->isInCullingLinkList);
}

TEST_F(ActorsTest, TheScreenShareComesFromTheMainCameraAndTheBoundsFollowTheScale) {
    // The screen share needs a main camera that is also the pipeline's current one, so the test
    // sets the tag and registers the context. With a field of view of 60 degrees, half the view
    // height at distance d is d times tan(30°).
    host::Camera* eye = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    eye->SetTag("MainCamera");
    eye->SetFieldOfView(60);
    BasePipelineContext context;
    context.SetCamera(*eye);
    Cameras::SetCurrentCamera(context);
    RGUINode* actor = ui.Instantiate("lod");
    auto* render = actor->GetCom<RGUIActorRender>();
    test::StepFrames(1);
    const RGUIMeshAttach* mesh = render->GetMeshAttach();
    render->SetIsUseLODCulling(true, 0);

    // The share is the largest extent over the distance times tan(30°): 1 / 5.77 at 10, level 1. Three times the scale
    // makes the world bounds three times larger, and they are scaled once more: 9 / 5.77, level 0.
    const struct {
        float distance;
        float scale;
        int level;
    } cases[] = {{10, 1, 1}, {10, 3, 0}, {100, 3, 1}, {200, 3, 2}};
    // The last two rows follow the same sum: 9 / 57.7 is about 0.16 at distance 100, level 1, and
    // 9 / 115.5 is about 0.08 at 200, level 2. The row at 100 shows that the scale counts twice,
    // because with one scaling 3 / 57.7 would be about 0.05 and give level 2.
    for (const auto& each : cases) {
        actor->transform->SetPosition({0, 0, each.distance});
        actor->transform->SetLocalScale(Vector3(each.scale, each.scale, each.scale));
        test::StepFrames(1);
        EXPECT_EQ(mesh->GetUseLodLevel(), each.level) << each.distance << " at scale " << each.scale;
    }
    RGUIGameObjects::Destroy(actor->GetGameObject());
    // The camera was created through the host and not through ui, so the test destroys it itself
    // and no object tagged MainCamera stays behind.
    eye->GetGameObject()->Destroy();
}

TEST_F(ActorsTest, TheBoundExtentsAreTheLongestScaledExtentsOfAnyRenderer) {
    RGUINode* trio = ui.Instantiate("trio");
    auto* render = trio->GetCom<RGUIActorRender>();
    // Each world box is scaled once more: (1, 3, 1) gives (1, 9, 1), longer than (2, 2, 2)'s (4, 4, 4) and than the
    // unscaled (1, 1, 1), which comes first.
    trio->FindChildNodeByPath("Body1")->transform->SetLocalScale({1, 3, 1});
    trio->FindChildNodeByPath("Body2")->transform->SetLocalScale({2, 2, 2});
    test::StepFrames(1);
    // The vector belongs to one renderer and is not merged per axis, which would give (4, 9, 4).
    // Length decides and not the sum: (1, 9, 1) has length 9.1 against 6.9 for (4, 4, 4), although
    // its sum is 11 against 12. The winner is also neither first nor last in the list.
    EXPECT_THAT(render->GetBoundExtents(), test::IsNear(Vector3(1, 9, 1)));
    RGUIGameObjects::Destroy(trio->GetGameObject());
}

TEST_F(ActorsTest, ATintAnAlphaAndAMainTextureGoIntoThePropertyBlocks) {
    RGUINode* actor = Spawn();
    auto* render = actor->GetCom<RGUIActorRender>();
    RGUIRenderer* body = BodyOf(actor);
    test::StepFrames(2);
    // A reference to the renderer's own block, so later reads see every change without fetching it
    // again.
    const auto& block = static_cast<const host::Renderer*>(body->GetComponent())->GetPropertyBlock();
    const auto shown = [&](std::string_view property) {
        test::StepFrames(1);
        return block.Find(host::PropertyToId(property));
    };
    // Find is asked first, so a cleared block gives a zero vector. The checks below use that to
    // see that nothing was laid on.
    const auto param = [&] { return shown("_PostEffectParam") ? BlockVector(*body, "_PostEffectParam") : Vector4(); };

    render->SetAlpha(1);
    render->SetIsMultiColor(false, Color::White());
    EXPECT_EQ(render->GetEffectsIfAny(), nullptr) << "nothing to undo makes no effects";

    const Color tint{0.5f, 0.25f, 1, 1};
    render->SetIsMultiColor(true, tint);
    EXPECT_EQ(param(), Vector4(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(block.GetInt(host::PropertyToId("_PostEffectType")), 4);
    // The same tint again is not laid on again; one a little different is.
    render->ClearMaterialValue();
    render->SetIsMultiColor(true, tint);
    EXPECT_EQ(param(), Vector4());
    render->SetIsMultiColor(true, {0.501f, 0.25f, 1, 1});
    EXPECT_EQ(param(), Vector4(0.501f, 0.25f, 1, 1));
    render->SetIsMultiColor(false, tint);
    test::StepFrames(1);
    EXPECT_EQ(block.GetInt(host::PropertyToId("_PostEffectType")), 0);

    // An alpha below 1 is shown through the w of _Color. Going back to 1 removes the property
    // altogether, which is why the next check asks Find for null and does not compare the alpha
    // with 1.
    render->SetAlpha(0.5f);
    ASSERT_NE(shown("_Color"), nullptr);
    EXPECT_FLOAT_EQ(BlockVector(*body, "_Color").w, 0.5f);
    render->SetAlpha(1);
    EXPECT_EQ(shown("_Color"), nullptr) << "the whole block is cleared";

    const auto texture = MakeRef<RTexture2D>(4, 4, host::TextureFormat::RGBA32, 1, false);
    render->SetMainTexture(texture.Get());
    EXPECT_NE(shown("_MainTex"), nullptr);
    render->ResetMainTexture();
    EXPECT_EQ(shown("_MainTex"), nullptr);
}

TEST_F(ActorsTest, ADissolveStepsOncePerRendererAndHoldsTheEatenPicture) {
    RGUINode* trio = ui.Instantiate("trio");
    auto* render = trio->GetCom<RGUIActorRender>();
    test::StepFrames(2);
    std::vector<RGUIRenderer*> bodies;
    for (int i = 0; i < 3; ++i) bodies.push_back(BodyOf(trio, Format("Body{0}", i)));

    render->PlayDissolveEffect(nullptr);
    test::StepFrames(1);
    // The call still creates the effects object, so it can be used without a check; only the flag
    // shows that no dissolve was started.
    EXPECT_EQ(render->GetEffectsIfAny()->GetPostEffectFlag(), 0) << "no texture, no dissolve";

    const auto noise = MakeRef<RTexture2D>(4, 4, host::TextureFormat::RGBA32, 1, false);
    render->PlayDissolveEffect(noise.Get());
    test::StepFrames(1);
    // The shared progress goes up by 0.01 for each renderer and not for each frame, so one frame
    // shows 0.01, 0.02 and 0.03 on the three bodies and the whole frame advances it by 0.03.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(BlockVector(*bodies[i], "_PostEffectParam").x, 0.01f * (i + 1), 1e-6f);
    EXPECT_EQ(static_cast<const host::Renderer*>(bodies[0]->GetComponent())
                  ->GetPropertyBlock()
                  .GetInt(host::PropertyToId("_PostEffectType")),
              8);
    // About 34 frames are enough: 33 frames make 99 steps, or 0.99, and the next renderer to step
    // reaches 1. The other two keep their values from the frame before, near 0.98 and 0.99, which
    // is why the check below asks for more than 0.95 and not for 1.
    test::StepFrames(200);
    // The renderers share one progress, so the one that reaches 1 stops the others at the values they last took.
    float most = 0;
    for (const RGUIRenderer* body : bodies) most = std::max(most, BlockVector(*body, "_PostEffectParam").x);
    EXPECT_EQ(most, 1) << "it stays eaten";
    for (const RGUIRenderer* body : bodies) EXPECT_GT(BlockVector(*body, "_PostEffectParam").x, 0.95f);

    // Played again, it starts from the progress it kept, so every renderer shows the picture eaten; a clear starts it
    // over.
    auto& dissolve = render->GetEffectsIfAny()->GetOrCreateEffect<RGUIActorRenderDissolveEffect>(
        RGUIActorRenderEffects::EffectType::DissolveEffect);
    render->PlayDissolveEffect(noise.Get());
    test::StepFrames(1);
    EXPECT_TRUE(dissolve.IsPlaying());
    for (const RGUIRenderer* body : bodies) EXPECT_EQ(BlockVector(*body, "_PostEffectParam").x, 1);
    render->GetEffectsIfAny()->Clear();
    EXPECT_FALSE(dissolve.IsPlaying());
    EXPECT_EQ(dissolve.GetProgress(), 0);

    // Grey, then a blink: the rim displaces the grey, and when it ends no effect shows though grey stays set, until a
    // change of materials lays the grey on again.
    render->StopAllRenderEffects();
    // One flag shows at a time: grey reads as 2 and blink as 16, not as 18 together. The grey wish
    // is kept separately, which is why GetIsGray can be true while the flag is 0.
    render->SetIsGray(true);
    EXPECT_EQ(render->GetEffectsIfAny()->GetPostEffectFlag(), 2);
    render->PlayBlinkEffect();
    EXPECT_EQ(render->GetEffectsIfAny()->GetPostEffectFlag(), 16);
    test::StepSeconds(0.2);
    EXPECT_EQ(render->GetEffectsIfAny()->GetPostEffectFlag(), 0);
    EXPECT_TRUE(render->GetEffectsIfAny()->GetIsGray());
    // Called directly in place of a real change of material. It lays the remembered grey on again,
    // and the frame after it carries the value into the property block.
    render->GetEffectsIfAny()->OnSharedMaterialChange();
    test::StepFrames(1);
    EXPECT_EQ(render->GetEffectsIfAny()->GetPostEffectFlag(), 2);
    EXPECT_EQ(static_cast<const host::Renderer*>(bodies[0]->GetComponent())
                  ->GetPropertyBlock()
                  .GetInt(host::PropertyToId("_PostEffectType")),
              2);
}

// A released actor's effects and each of its timed effects go back to pools that every actor shares.
TEST_F(ActorsTest, TheEffectsOfAReleasedActorServeTheNextOne) {
    RGUINode* first = Spawn();
    test::StepFrames(1);
    auto* render = first->GetCom<RGUIActorRender>();
    render->PlayBlinkEffect();
    render->PlayFadeEffect(false, 1, nullptr);
    RGUIActorRenderEffects* effects = render->GetEffectsIfAny();
    ASSERT_NE(effects, nullptr);
    // The addresses are kept to recognise the objects later. They stay usable after the actor is
    // destroyed, because its effects go back to a pool and are not deleted.
    auto* blink =
        &effects->GetOrCreateEffect<RGUIActorRenderBlinkEffect>(RGUIActorRenderEffects::EffectType::BlinkEffect);
    auto* fade = &effects->GetOrCreateEffect<RGUIActorRenderFadeEffect>(RGUIActorRenderEffects::EffectType::FadeEffect);
    RGUIGameObjects::Destroy(first->GetGameObject());
    // The second actor is spawned only after these frames, by which time the first one's effects
    // must be back in the pool; otherwise it would be given new objects.
    test::StepFrames(2);

    auto* next = Spawn()->GetCom<RGUIActorRender>();
    test::StepFrames(1);
    next->PlayBlinkEffect();
    next->PlayFadeEffect(true, 1, nullptr);
    RGUIActorRenderEffects* again = next->GetEffectsIfAny();
    ASSERT_NE(again, nullptr);
    // Comparing addresses proves the reuse. Each kind of effect has to come back as its own kind,
    // so the blink and the fade are checked separately.
    EXPECT_EQ(&again->GetOrCreateEffect<RGUIActorRenderBlinkEffect>(RGUIActorRenderEffects::EffectType::BlinkEffect),
              blink);
    EXPECT_EQ(&again->GetOrCreateEffect<RGUIActorRenderFadeEffect>(RGUIActorRenderEffects::EffectType::FadeEffect),
              fade);
    EXPECT_TRUE(blink->IsPlaying()) << "taken again, it plays for its new owner";
}

TEST_F(ActorsTest, AFadeOutEndsOnItsLastStepAndAFadeStartedFromItsCallbackRuns) {
    RGUINode* actor = Spawn();
    actor->GetGameObject()->SetName("Actor");
    test::StepFrames(2);
    RGUIRenderer* body = BodyOf(actor);
    // Each stepped frame now lasts 0.1 seconds, so the alphas below can be worked out by hand. The
    // clock is global, so the test sets the usual frame length again at its end.
    host::Clock::UseManual(0.1);
    ASSERT_EQ(ui.Run(R"(
        render = OrvelEngine.GameObject.Find("GameRoot/UILayer/Actor"):GetComponent(typeof(ActorRender))
        outDone, inDone = 0, 0
        render:PlayFadeEffect(false, 0.25, function()
            outDone = outDone + 1
            render:PlayFadeEffect(true, 0.2, function() inDone = inDone + 1 end)
        end))"),
              "");
    std::vector<float> alphas;
    for (int frame = 0; frame < 3; ++frame) {
        test::StepFrames(1);
        alphas.push_back(BlockVector(*body, "_Color").w);
    }
    // An update shows the alpha for the time passed so far and then moves the time on: 0, 0.1 and
    // 0.2 of 0.25 seconds give 1, 0.6 and 0.2. The third update carries the time to 0.3, past the
    // end, so the callback runs there and the alpha never reaches 0.
    EXPECT_THAT(alphas, testing::Pointwise(testing::FloatNear(1e-5f), std::vector{1.0f, 0.6f, 0.2f}));
    EXPECT_EQ(ui.Eval("outDone"), "1") << "it ends in its third update";
    // The fade's own material is the one drawn, with blending on.
    EXPECT_NE(body->GetSharedMaterial(), body->GetOrignalSharedMaterial());
    EXPECT_EQ(body->GetSharedMaterial()->GetFloat(RShader::PropertyToID("_DstBlend")), 10);
    // Four frames are more than the 0.2 seconds of the fade-in. It was started inside the
    // fade-out's own ending, so this fails if the clean-up after the callback also clears what the
    // callback has started.
    test::StepFrames(4);
    EXPECT_EQ(ui.Eval("inDone"), "1") << "the fade started from the callback was not wiped";
    RGUIActorRenderEffects* effects = actor->GetCom<RGUIActorRender>()->GetEffectsIfAny();
    ASSERT_NE(effects, nullptr);
    auto& fade = effects->GetOrCreateEffect<RGUIActorRenderFadeEffect>(RGUIActorRenderEffects::EffectType::FadeEffect);
    EXPECT_TRUE(fade.IsPlaying()) << "a stop ends the fades; only a clear ends the playing";
    effects->Clear();
    EXPECT_FALSE(fade.IsPlaying());

    // A fade of no length ends at its first update, with no alpha to show.
    ASSERT_EQ(ui.Run("zero = 0 render:PlayFadeEffect(false, 0, function() zero = zero + 1 end)"), "");
    test::StepFrames(1);
    EXPECT_EQ(ui.Eval("zero"), "1");
    // With a length of 0 the elapsed share would be 0 / 0, which is not a number and must not get
    // into the block.
    EXPECT_TRUE(std::isfinite(BlockVector(*body, "_Color").w));
    // A length that is not a number is refused with an error to the script, unlike an alpha, which
    // is passed on.
    EXPECT_THAT(ui.Run("render:PlayFadeEffect(true, 0/0, nil)"), testing::HasSubstr("finite"));
    host::Clock::UseManual(test::kFrameSeconds);
}

// An alpha, a tint or a shader value is the script's to choose and poisons no pose: any number is passed on, and an
// alpha that is not a number is taken as one below 1.
TEST_F(ActorsTest, TheAlphaTintAndShaderValuesFromScriptsPassAnyNumberOn) {
    RGUINode* actor = Spawn();
    actor->GetGameObject()->SetName("Actor");
    test::StepFrames(2);
    RGUIRenderer* body = BodyOf(actor);
    const auto& block = static_cast<const host::Renderer*>(body->GetComponent())->GetPropertyBlock();
    // In a script 0/0 is not a number and 1/0 is infinity. The render is kept in a global, so the
    // later Run calls can use it without finding the actor again.
    ASSERT_EQ(ui.Run(R"(render = OrvelEngine.GameObject.Find("GameRoot/UILayer/Actor"):GetComponent(typeof(ActorRender))
        render:SetAlpha(0/0))"),
              "");
    test::StepFrames(1);
    EXPECT_TRUE(std::isnan(BlockVector(*body, "_Color").w)) << "below 1: the fade's alpha";
    EXPECT_EQ(ui.Run("render:SetAlpha(1/0)"), "");
    test::StepFrames(1);
    EXPECT_EQ(block.Find(host::PropertyToId("_Color")), nullptr) << "1 or above: the block is cleared";

    EXPECT_EQ(ui.Run("render:SetMaterialValue('Test/Plain', '_Tint', Vector4.New(1/0, 2, 3, 4))"), "");
    test::StepFrames(1);
    const Vector4 tint = BlockVector(*body, "_Tint");
    // The components are compared one by one, so the infinity must stay in x and leave 2, 3 and 4
    // as they were.
    EXPECT_THAT((std::array{tint.x, tint.y, tint.z, tint.w}), testing::ElementsAre(INFINITY, 2, 3, 4));
    EXPECT_EQ(ui.Run("render:SetIsMultiColor(true, Color.New(1/0, 0, 0, 1))"), "");
    test::StepFrames(1);
    const Vector4 param = BlockVector(*body, "_PostEffectParam");
    EXPECT_THAT((std::array{param.x, param.y, param.z, param.w}), testing::ElementsAre(INFINITY, 0, 0, 1));
}

// A fade-in that has ended leaves no colour of its own behind, which would hold the actor a little transparent and in
// the colour of the material it began with, whatever material it took later; the grey that was on stays.
TEST_F(ActorsTest, AFinishedFadeInGivesTheColourBackToTheMaterialAndKeepsTheGrey) {
    RGUINode* actor = Spawn();
    test::StepFrames(2);
    RGUIRenderer* body = BodyOf(actor);
    auto* render = actor->GetCom<RGUIActorRender>();
    const auto& block = static_cast<const host::Renderer*>(body->GetComponent())->GetPropertyBlock();
    const int color = host::PropertyToId("_Color");
    // The grey is set before the fade so that the end can show what is removed: the fade's own
    // colour and not the whole block, which would take the grey with it.
    render->SetIsGray(true);
    host::Clock::UseManual(0.1);
    int ends = 0;
    render->PlayFadeEffect(true, 0.25f, [&] { ++ends; });
    test::StepFrames(1);
    ASSERT_NE(block.Find(color), nullptr);
    EXPECT_FLOAT_EQ(block.Find(color)->vector.w, 0);
    test::StepFrames(1);
    EXPECT_EQ(ends, 0);
    // The second update stands at 0.1 of 0.25 seconds, so the alpha is 0.4. The third would stand
    // at 0.2 but passes the end, so the fade finishes there and takes _Color out of the block.
    EXPECT_FLOAT_EQ(block.Find(color)->vector.w, 0.4f);
    // Its last step would show 0.8.
    test::StepFrames(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(block.Find(color), nullptr);
    EXPECT_EQ(block.GetInt(host::PropertyToId("_PostEffectType")), 2) << "still grey";
    host::Clock::UseManual(test::kFrameSeconds);
}

TEST_F(ActorsTest, AFadeStartedWhileTheOtherRunsCutsItShortAndCallsItsCallbackOnce) {
    RGUINode* actor = Spawn();
    test::StepFrames(2);
    RGUIRenderer* body = BodyOf(actor);
    auto* render = actor->GetCom<RGUIActorRender>();
    const auto alpha = [&] { return BlockVector(*body, "_Color").w; };
    host::Clock::UseManual(0.1);
    int outEnds = 0, inEnds = 0;
    render->PlayFadeEffect(false, 1, [&] { ++outEnds; });
    test::StepFrames(2);
    // Two updates of a one-second fade-out show 1 and then 0.9, so it is well short of its end
    // when the other fade cuts in.
    EXPECT_NEAR(alpha(), 0.9f, 1e-5f);

    // The fade-out ends at once, and the fade-in starts from nothing.
    render->PlayFadeEffect(true, 1, [&] { ++inEnds; });
    // The count is checked before any frame is stepped: the callback of the interrupted fade runs
    // inside the call that starts the new one.
    EXPECT_EQ(outEnds, 1);
    test::StepFrames(1);
    EXPECT_EQ(alpha(), 0);
    test::StepFrames(2);
    // Starting at 0, three updates show 0, 0.1 and 0.2. Had the fade-in taken over the 0.9 of the
    // fade-out, the first would not be 0.
    EXPECT_NEAR(alpha(), 0.2f, 1e-5f) << "the fade-in's third step";
    EXPECT_EQ(outEnds, 1);

    // A fade-out ends a fade-in as well, and leaves the alpha to its own first step.
    render->PlayFadeEffect(false, 0.5f, [&] { ++outEnds; });
    EXPECT_EQ(inEnds, 1);
    test::StepFrames(1);
    EXPECT_EQ(alpha(), 1);
    // Six updates in all cover the half second with one to spare, so rounding in the summed time
    // cannot leave the fade unfinished.
    test::StepFrames(5);
    EXPECT_EQ(outEnds, 2);
    EXPECT_EQ(inEnds, 1) << "a callback that was called is not called again";
    host::Clock::UseManual(test::kFrameSeconds);
}

// The render's list is emptied before its effects go back to their pool, so their clean-up reaches no renderer of the
// old list, which is the renderers' own to reset.
TEST_F(ActorsTest, AReleasedRendersEffectsLeaveTheRenderersOfItsOldListAlone) {
    RGUINode* actor = Spawn();
    test::StepFrames(2);
    RGUIRenderer* body = BodyOf(actor);
    auto* render = actor->GetCom<RGUIActorRender>();
    const auto& block = static_cast<const host::Renderer*>(body->GetComponent())->GetPropertyBlock();
    render->SetIsGray(true);
    test::StepFrames(1);
    ASSERT_EQ(block.GetInt(host::PropertyToId("_PostEffectType")), 2);
    // Release is called directly, so the actor and its renderers stay alive and the block can
    // still be read. The frame stepped afterwards would bring out any clean-up that came late.
    render->Release();
    EXPECT_EQ(render->GetEffectsIfAny(), nullptr);
    test::StepFrames(1);
    EXPECT_EQ(block.GetInt(host::PropertyToId("_PostEffectType")), 2);
}

TEST_F(ActorsTest, ARiderKeepsItsRidingPointOnTheMountPointWhileTheMountMoves) {
    RGUINode* horse = ui.Instantiate("horse");
    host::Transform* saddle = horse->FindChildNodeByPath("Saddle")->transform;
    RGUINode* rider = ui.Instantiate("rider9");
    auto* attachment = rider->GetCom<RGUIActorAttachment>();
    EXPECT_EQ(attachment->GetProf(), 2);
    EXPECT_EQ(attachment->GetAttachPoint(8), rider->FindChildNodeByPath("Seat")->transform);
    // An index outside the list gives the rider's own transform and not null, so a caller can use
    // the result without a check. The three values cover below the list, just past its end and far
    // beyond it.
    for (const int outside : {-1, 9, 42}) EXPECT_EQ(attachment->GetAttachPoint(outside), rider->transform) << outside;

    attachment->AddMount(horse->GetGameObject(), false, "Saddle");
    for (const Vector3 place : {Vector3{0, 0, 0}, Vector3{3, 1, -2}, Vector3{-5, 0, 7}}) {
        horse->transform->SetPosition(place);
        test::StepFrames(1);
        // The seat is brought to the saddle by moving the whole rider. With the horse at (3, 1,
        // -2) the saddle is at (3, 3, -2), and since Seat hangs one unit below the rider, the
        // rider itself stands at (3, 4, -2).
        EXPECT_THAT(attachment->GetMountAttach()->GetPosition(), test::IsNear(saddle->GetPosition()));
    }
    // A placeholder offset puts the rider exactly on the point.
    rider->transform->SetLocalPosition({9000, 0, 0});
    test::StepFrames(1);
    EXPECT_EQ(rider->transform->GetPosition(), saddle->GetPosition());

    // The rotation is set so that the reset can be seen: RemoveMount must return both local
    // position and local rotation to their defaults, and not just forget the mount.
    rider->transform->SetLocalRotation(Quaternion::Euler(0, 30, 0));
    attachment->RemoveMount();
    EXPECT_EQ(attachment->GetMount(), nullptr);
    EXPECT_EQ(rider->transform->GetLocalPosition(), Vector3{});
    EXPECT_EQ(rider->transform->GetLocalRotation(), Quaternion{});
    horse->transform->SetPosition({10, 0, 0});
    test::StepFrames(1);
    EXPECT_EQ(rider->transform->GetLocalPosition(), Vector3{}) << "no longer carried";

    // With eight points there is no riding point: the rider's own transform sits on the mount point.
    RGUINode* other = ui.Instantiate("rider8");
    auto* eight = other->GetCom<RGUIActorAttachment>();
    eight->AddMount(horse->GetGameObject(), false, "Saddle");
    test::StepFrames(1);
    EXPECT_EQ(eight->GetMountAttach(), other->transform);
    EXPECT_THAT(other->transform->GetPosition(), test::IsNear(saddle->GetPosition()));
    // An unknown point is the mount itself.
    eight->AddMount(horse->GetGameObject(), false, "Nowhere");
    test::StepFrames(1);
    EXPECT_THAT(other->transform->GetPosition(), test::IsNear(horse->transform->GetPosition()));
}

TEST_F(ActorsTest, AFightMountSeatsTheRiderItselfAndADisabledRiderIsNoLongerCarried) {
    RGUINode* horse = ui.Instantiate("horse");
    const host::Transform* saddle = horse->FindChildNodeByPath("Saddle")->transform;
    RGUINode* rider = ui.Instantiate("fighter");
    auto* attachment = rider->GetCom<RGUIActorAttachment>();
    const host::Transform* seat = rider->FindChildNodeByPath("Seat")->transform;

    attachment->AddFightMount(horse->GetGameObject(), false, "Saddle");
    test::StepFrames(1);
    EXPECT_EQ(attachment->GetMountAttach(), seat);
    // GetMountAttach names the seat, but the fight mount puts the rider's own position on the
    // saddle and leaves the seat one unit below it.
    EXPECT_THAT(rider->transform->GetPosition(), test::IsNear(saddle->GetPosition())) << "the node, not its seat";
    // An ordinary mount without a riding point keeps the point of the mount before: now the seat lands on the saddle.
    attachment->AddMount(horse->GetGameObject(), false, "Saddle");
    test::StepFrames(1);
    EXPECT_EQ(attachment->GetMountAttach(), seat);
    EXPECT_THAT(seat->GetPosition(), test::IsNear(saddle->GetPosition()));

    // The horse moves while the rider is off. Enabling the rider again keeps the mount but does
    // not resume the carrying, so the seat stays away from the new saddle place until AddMount is
    // called again.
    rider->GetGameObject()->SetActive(false);
    horse->transform->SetPosition({4, 0, 4});
    rider->GetGameObject()->SetActive(true);
    test::StepFrames(2);
    EXPECT_EQ(attachment->GetMount(), horse->GetGameObject()) << "still mounted";
    EXPECT_THAT(seat->GetPosition(), testing::Not(test::IsNear(saddle->GetPosition()))) << "but not carried";
    attachment->AddMount(horse->GetGameObject(), false, "Saddle");
    test::StepFrames(1);
    EXPECT_THAT(seat->GetPosition(), test::IsNear(saddle->GetPosition()));
}

}  // namespace
}  // namespace skiff
