// The sample's harbour as a player meets it: the deckhand on the quay, who waves, walks where the quay is tapped with
// its name tag over it and the camera behind it, its lantern alight; and the skiff, which carries its name over its
// mast and shakes the camera when tapped; in both kinds of frame.

#include <gmock/gmock.h>

#include "host/animation/controller.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "host/timeline/director.h"
#include "host/timeline/timeline_asset.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "scene/nodes/scene_effects.h"
#include "scene/scene_engine.h"
#include "scene/single_scenes.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/actors/cameras/camera_follow.h"
#include "world/actors/cameras/camera_shake.h"
#include "world/animation/animator/animator.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/sample_harbour.h"

namespace skiff::test {
namespace {

// The name tag's letters, of the sample's palette.
constexpr Color32 kGold(0xff, 0xc8, 0x61);
// On the quay's top, in front of the houses and clear of the lobby's panels and joystick, and where the deckhand
// starts.
constexpr Vector3 kQuayPoint{-2, 0.5f, 2.5f};
constexpr Vector3 kStart{-8, 0.5f, 0.5f};

class SampleDeckhand : public SampleHarbour {
protected:
    /// Logs in and waits for the harbour moored in its scene, with the deckhand standing on the quay.
    void EnterHarbour() {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_NO_FATAL_FAILURE(AwaitHarbour());
    }

    void AwaitHarbour() {
        ASSERT_TRUE(
            game.AwaitLua("package.loaded['views/lobby'] and package.loaded['views/lobby'].sceneName == "
                          "'harbour_main' and package.loaded.harbour.clicks ~= nil"));
        ASSERT_TRUE(game.Await([&] {
            deckhand = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/Deckhand"));
            return deckhand && !TryFind("GameRoot/SceneObjLayer/Harbour/Backdrop") && Playing() != 0;
        }));
        // Until the harbour shows, the loading view lies over the whole screen and takes every tap; then the
        // cut-scene that opens the harbour plays on the deckhand, and the lobby follows it.
        ASSERT_TRUE(game.AwaitLua("OrvelEngine.GameObject.Find('GameRoot/UILayer/LoadingView') == nil"));
        ASSERT_TRUE(game.Await([] { return !TryFind("GameRoot/UILayer/Intro") && TryFind("GameRoot/UILayer/Lobby"); }));
        rig =
            RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/CameraRig"))->GetCom<RGUICameraFollow>();
        ASSERT_NE(rig, nullptr);
    }

    /// The state that the GPU skin plays in batch frames, and the animator's otherwise, where the client skins the
    /// deckhand's twin on the nodes that the animator's clips move.
    int Playing() const {
        if (!GetParam()) {
            const RGUIAnimator* animator = deckhand->GetCom<RGUIAnimator>();
            return animator ? animator->GetCurrentAnimatorStateInfo(0).fullPathHash : 0;
        }
        const RGUIGPUSkinPlayer* player = deckhand->GetCom<RGUIGPUSkinPlayer>();
        if (!player || player->GetLayerControllers().empty()) return 0;
        const RGUIGPUSkinAnimStateData* state = player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData();
        return state ? state->animClipData->nameHash : 0;
    }
    static int State(std::string_view name) { return host::StringToHash(Format("Base Layer.{0}", name)); }

    /// What the body that is drawn is given for a property: the figure's block in forward frames, the GPU-skinned
    /// body's batch rows in batch frames.
    std::optional<Vector4> Given(std::string_view property) const {
        const int id = host::PropertyToId(property);
        if (!GetParam()) {
            const host::PropertyValue* value = deckhand->transform->Find("FigureBody")
                                                   ->GetGameObject()
                                                   ->GetComponent<host::SkinnedMeshRenderer>()
                                                   ->GetPropertyBlock()
                                                   .Find(id);
            return value ? std::optional(value->vector) : std::nullopt;
        }
        for (const auto& each :
             deckhand->FindChildNodeByPath("Body")->GetCom<RGUIMeshRenderer>()->batchData.dynamicPropertyDic) {
            if (each.id == id) return each.value;
        }
        return std::nullopt;
    }

    Vector3 Position() const { return deckhand->transform->GetPosition(); }
    static float FlatDistance(Vector3 a, Vector3 b) { return Magnitude(Vector3(a.x - b.x, 0, a.z - b.z)); }

    /// On the manual clock, so that however long a frame takes to draw, the press and the release make a tap.
    static void Tap(Vector3 point) {
        StepFrames();
        Click(host::Camera::GetMain()->WorldToScreenPoint(point).XY());
    }

    /// The halos of the lanterns that the scene shows now.
    static std::vector<const host::Transform*> Halos() {
        std::vector<const host::Transform*> halos;
        auto& effects =
            dynamic_cast<RSceneEffects&>(*RSceneEngine::GetMainScenes().Shown().GetPart(RScenePartSlot::Effects));
        for (const auto* item : effects.GetEffectList()) {
            if (const host::Transform* halo = item->go ? item->go->GetTransform()->Find("Halo") : nullptr)
                halos.push_back(halo);
        }
        return halos;
    }

    /// The deckhand's body that these frames draw: the figure that the client skins in forward frames, the
    /// GPU-skinned body in batch frames.
    RGUIRenderer* DrawnBody() const {
        return deckhand->FindChildNodeByPath(GetParam() ? "Body" : "FigureBody")->GetEntity()->TryGetRendererCom();
    }
    static bool IsHiddenForMesh(const RGUIRenderer& renderer) {
        return (renderer.GetForceRenderingOffFlag() & (1 << ToUnderlying(RGUIRenderer::RenderingReason::Mesh))) != 0;
    }

    struct BodyPixels {
        int count = 0;
        int red = 0;
        int blue = 0;
        /// Of the body's colour as a whole, which the lantern's warm light and the night shift.
        double BlueToRed() const { return red > 0 ? static_cast<double>(blue) / red : 0; }
    };
    /// Around the deckhand's middle, the pixels of its drawn body (those that change when it is hidden), with their
    /// red and blue summed.
    BodyPixels CountBodyPixels() {
        RGUIRenderer& body = *DrawnBody();
        const Vector3 middle =
            host::Camera::GetMain()->WorldToScreenPoint(deckhand->transform->TransformPoint(Vector3(0, 0.8f, 0)));
        // On a stopped clock, so that only the body differs between the two pictures: the sea, the lanterns and the
        // poses stand still.
        host::Clock::UseManual(0);
        const host::Image shown = game.Screenshot();
        body.SetForceRenderingOff(true, RGUIRenderer::RenderingReason::PowerTesting);
        const host::Image hidden = game.Screenshot();
        body.SetForceRenderingOff(false, RGUIRenderer::RenderingReason::PowerTesting);
        host::Clock::UseManual(kFrameSeconds);
        BodyPixels pixels;
        for (int y = ToInt32(middle.y) - 30; y <= ToInt32(middle.y) + 30; ++y) {
            for (int x = ToInt32(middle.x) - 20; x <= ToInt32(middle.x) + 20; ++x) {
                const Color32 pixel = shown.GetPixel(x, y);
                if (ColorDistance(pixel, hidden.GetPixel(x, y)) <= 30) continue;
                ++pixels.count;
                pixels.red += pixel.r;
                pixels.blue += pixel.b;
            }
        }
        return pixels;
    }

    /// Has the camera follow the deckhand as on a walk, and waits until it has come round behind it.
    void FollowDeckhand() {
        ASSERT_EQ(game.Run("local h = package.loaded.harbour; h:FollowOn(h.objects.deckhand.transform, 6, 18)"), "");
        ASSERT_NO_FATAL_FAILURE(AwaitCameraStill());
    }
    /// Until the camera moves less than a ten-thousandth from one frame to the next.
    void AwaitCameraStill() {
        const host::Transform& eye = *host::Camera::GetMain()->GetTransform();
        Vector3 last = eye.GetPosition() + Vector3(1, 0, 0);
        ASSERT_TRUE(game.Await([&] {
            const bool isStill = Distance(eye.GetPosition(), last) < 1e-4f;
            last = eye.GetPosition();
            return isStill;
        }));
    }

    RGUINode* deckhand = nullptr;
    RGUICameraFollow* rig = nullptr;
};

TEST_P(SampleDeckhand, StandsWavesThenWalksWhereTheQuayIsTappedWithItsTagAndTheCameraBehind) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    EXPECT_LT(FlatDistance(Position(), kStart), 0.01f);
    EXPECT_NEAR(Position().y, kStart.y, 0.01f) << "on the quay's top";
    // Skinned on the GPU in batch frames, and by the client otherwise.
    const host::Transform& hand = *deckhand->transform->Find("Hand");
    ASSERT_TRUE(game.Await([&] { return Playing() == State("Wave"); }));
    StepSeconds(0.8);
    const Vector3 raised = hand.GetLocalPosition();
    game.Screenshot(GetParam() ? "sample_deckhand_wave_batch" : "sample_deckhand_wave_forward");
    ASSERT_TRUE(game.Await([&] { return Playing() == State("Idle"); })) << "back to standing after the wave";
    StepSeconds(0.5);
    EXPECT_GT(Distance(hand.GetLocalPosition(), raised), 0.1f) << "the hand follows its clips";
    EXPECT_EQ(rig->GetTarget(), TryFind("GameRoot/SceneObjLayer/Harbour/Skiff")->GetTransform());

    // A real click on the quay: the deckhand turns, walks there on the ground, and the camera comes closer behind it.
    Tap(kQuayPoint);
    ASSERT_TRUE(game.Await([&] { return rig->GetTarget() == deckhand->transform; }));
    ASSERT_TRUE(game.Await([&] { return Playing() == State("Walk"); }));
    EXPECT_EQ(rig->GetTarget(), deckhand->transform);
    StepSeconds(0.5);
    const float left = FlatDistance(Position(), kQuayPoint);
    EXPECT_LT(left, FlatDistance(kStart, kQuayPoint) - 0.5f) << "on its way";
    EXPECT_NEAR(Position().y, kQuayPoint.y, 0.01f) << "its ground rays keep it on the quay";
    game.Screenshot(GetParam() ? "sample_deckhand_walk_batch" : "sample_deckhand_walk_forward");
    ASSERT_TRUE(game.Await([&] { return game.Eval("package.loaded.harbour.path == nil") == "true"; }));
    ASSERT_TRUE(game.Await([&] { return Playing() == State("Idle"); }));
    // Where the click's pixel meets the quay, which a pixel spans deeply at this slant.
    EXPECT_LT(FlatDistance(Position(), kQuayPoint), 0.4f);
    EXPECT_NEAR(Position().y, kQuayPoint.y, 0.01f);
    const Vector3 heading = deckhand->transform->GetForward();
    EXPECT_GT(Dot(heading, Normalized(kQuayPoint - kStart)), 0.95f) << "it faces the way it walked";
    StepSeconds(1.5);
    const Vector3 toRig = rig->GetTransform()->GetPosition() - (Position() + Vector3(0, 1.5f, 0));
    EXPECT_NEAR(Magnitude(toRig), 6, 0.3f) << "the rig zoomed in on the deckhand";
    if (!GetParam()) {
        // Without batch drawing, the figure that the client skins is what shows of the deckhand.
        const host::Transform& figure = *deckhand->transform->Find("FigureBody");
        const Vector3 middle = host::Camera::GetMain()->WorldToScreenPoint(figure.TransformPoint(Vector3(0, 0.75f, 0)));
        auto* skin = figure.GetGameObject()->GetComponent<host::SkinnedMeshRenderer>();
        ASSERT_NE(skin, nullptr);
        const host::Image shown = game.Screenshot();
        skin->SetEnabled(false);
        const host::Image hidden = game.Screenshot();
        skin->SetEnabled(true);
        int covered = 0;
        for (int y = ToInt32(middle.y) - 30; y <= ToInt32(middle.y) + 30; ++y) {
            for (int x = ToInt32(middle.x) - 20; x <= ToInt32(middle.x) + 20; ++x)
                covered += ColorDistance(shown.GetPixel(x, y), hidden.GetPixel(x, y)) > 30;
        }
        EXPECT_GT(covered, 150) << "the deckhand's figure";
    }

    // The tag stands over the deckhand's head, in gold letters on its panel.
    const host::Image picture =
        game.Screenshot(GetParam() ? "sample_deckhand_tag_batch" : "sample_deckhand_tag_forward");
    const Vector3 head =
        host::Camera::GetMain()->WorldToScreenPoint(deckhand->transform->Find("TagPoint")->GetPosition());
    RGUINode* tag = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/HarbourTag/Tag"));
    ASSERT_NE(tag, nullptr);
    const Vector3 placed = RGUICanvas::baseViewCamera->WorldToScreenPoint(tag->transform->GetPosition());
    EXPECT_LT(Magnitude(placed.XY() - head.XY()), 3) << ToText(placed) << " against " << ToText(head);
    int gold = 0;
    for (int y = ToInt32(head.y) - 8; y <= ToInt32(head.y) + 8; ++y) {
        for (int x = ToInt32(head.x) - 40; x <= ToInt32(head.x) + 40; ++x)
            gold += ColorDistance(picture.GetPixel(x, y), kGold) < 60;
    }
    EXPECT_GT(gold, 10) << "the player's name";
}

TEST_P(SampleDeckhand, TheSkiffCarriesItsNameOverTheMastWhereTheHarboursCameraDrawsIt) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    const host::Transform& point = *TryFind("GameRoot/SceneObjLayer/Harbour/Skiff/TagPoint")->GetTransform();
    RGUINode* tag = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/SkiffTag"));
    ASSERT_NE(tag, nullptr);
    StepFrames(2);
    EXPECT_LT(Distance(tag->transform->GetPosition(), point.GetPosition()), 1e-3f) << "set at its point";
    EXPECT_EQ(tag->transform->GetLocalScale(), point.GetLocalScale());
    const RGUICanvas& canvas = *tag->GetSelfCanvas();
    ASSERT_EQ(canvas.GetRenderMode(), RenderMode::WorldSpace);
    EXPECT_EQ(canvas.GetDrawLayer(), tag->GetGameObject()->GetLayer());
    EXPECT_NE(canvas.GetDrawLayer(), RGameLayers::GetUI());

    // Its letters, in gold, where the harbour's camera sees the point; without them the picture there is the night's.
    const host::Image shown = game.Screenshot(GetParam() ? "sample_skiff_tag_batch" : "sample_skiff_tag_forward");
    tag->SetGoActive(false);
    const host::Image hidden = game.Screenshot();
    tag->SetGoActive(true);
    const Vector3 at = host::Camera::GetMain()->WorldToScreenPoint(point.GetPosition());
    int letters = 0;
    for (int y = ToInt32(at.y) - 12; y <= ToInt32(at.y) + 12; ++y) {
        for (int x = ToInt32(at.x) - 60; x <= ToInt32(at.x) + 60; ++x) {
            letters +=
                ColorDistance(shown.GetPixel(x, y), kGold) < 60 && ColorDistance(hidden.GetPixel(x, y), kGold) >= 60;
        }
    }
    EXPECT_GT(letters, 40) << "the skiff's name";
}

TEST_P(SampleDeckhand, TheDeckhandsLanternBurnsWithAFlameThatTheCameraSees) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    ASSERT_EQ(game.Run("local h = package.loaded.harbour; h:FollowOn(h.objects.deckhand.transform, 4, 10)"), "");
    StepSeconds(2);
    RGUINode& flame = *deckhand->FindChildNodeByPath("Hand/Lantern/Flame");
    const auto& flames = *flame.GetCom<RGUIMulParticleRendererCPU>();
    // The flames burn bright over the lantern. Inside its glass, which hides them, they would change only a faint
    // glow round it: under a hundred pixels of this square, against about four hundred when they are seen. They are
    // thrown at random, so a few pictures are counted.
    constexpr int kPictures = 4;
    int lit = 0;
    for (int picture = 0; picture < kPictures; ++picture) {
        ASSERT_TRUE(game.Await([&] { return flames.PlayingParticleCount() > 3; }));
        StepSeconds(0.3);
        const host::Image shown = game.Screenshot(
            picture > 0 ? "" : (GetParam() ? "sample_lantern_flame_batch" : "sample_lantern_flame_forward"));
        const Vector3 at = host::Camera::GetMain()->WorldToScreenPoint(flame.transform->GetPosition());
        flame.GetGameObject()->SetActive(false);
        StepFrames();
        const host::Image hidden = game.Screenshot();
        flame.GetGameObject()->SetActive(true);
        int here = 0;
        for (int y = ToInt32(at.y) - 16; y <= ToInt32(at.y) + 16; ++y) {
            for (int x = ToInt32(at.x) - 16; x <= ToInt32(at.x) + 16; ++x)
                here += ColorDistance(shown.GetPixel(x, y), hidden.GetPixel(x, y)) > 80;
        }
        lit += here;
    }
    EXPECT_GT(lit / kPictures, 200);
}

TEST_P(SampleDeckhand, FadesInAsTheHarbourOpensThenHailsWithItsLeftArmAndIsGreyWhileTheSettingsAreOpen) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // From the first frame of the harbour, the deckhand's colour goes from clear to whole over 0.8 s.
    ASSERT_TRUE(game.Await([&] {
        deckhand = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/Deckhand"));
        return deckhand && game.Eval("package.loaded.harbour.actor ~= nil") == "true";
    }));
    std::vector<float> alphas;
    for (int frame = 0; frame < 60 && game.Eval("package.loaded.harbour.hailStart == nil") == "true"; ++frame) {
        alphas.push_back(Given("_Color").value_or(Vector4()).w);
        if (frame == 20)
            game.Screenshot(GetParam() ? "sample_deckhand_fading_batch" : "sample_deckhand_fading_forward");
        StepFrames();
    }
    ASSERT_GE(alphas.size(), 45u) << "the fade takes 0.8 s";
    ASSERT_LT(alphas.size(), 60u) << "and then the hail begins";
    EXPECT_LT(alphas[1], 0.1f);
    EXPECT_TRUE(std::ranges::is_sorted(alphas)) << "it only comes in";
    // Once whole, the fade's colour goes, and the material's own shows.
    StepFrames();
    EXPECT_FALSE(Given("_Color"));

    // The script lifts the left arm over the clip's pose, up past the shoulder and down again.
    ASSERT_NO_FATAL_FAILURE(AwaitHarbour());
    host::Transform& arm = *deckhand->transform->Find("Skeleton/hips/spine/spine1/chest/shoulder_l/upper_arm_l");
    const host::Transform& hand = *arm.Find("forearm_l/hand_l");
    ASSERT_TRUE(game.Await([&] { return hand.GetPosition().y > arm.GetPosition().y + 0.1f; })) << "hailing";
    game.Screenshot(GetParam() ? "sample_deckhand_hail_batch" : "sample_deckhand_hail_forward");
    ASSERT_TRUE(game.Await([&] { return game.Eval("package.loaded.harbour.hailStart == nil") == "true"; }));
    StepFrames();
    EXPECT_LT(hand.GetPosition().y, arm.GetPosition().y - 0.1f) << "the arm hangs again";

    // Opening the settings greys the deckhand; closing them gives its colours back.
    const auto isGrey = [&] { return (ToInt32(Given("_PostEffectType").value_or(Vector4()).x) & 2) != 0; };
    EXPECT_FALSE(isGrey());
    Press("Lobby/Tabs/Settings");
    ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Settings") != nullptr; }));
    StepFrames();
    EXPECT_TRUE(isGrey());
    game.Screenshot(GetParam() ? "sample_deckhand_grey_batch" : "sample_deckhand_grey_forward");
    Press("Lobby/Tabs/Settings");
    ASSERT_TRUE(game.Await([] { return !TryFind("GameRoot/UILayer/Settings"); }));
    StepFrames();
    EXPECT_FALSE(isGrey());
}

TEST_P(SampleDeckhand, BowsInTheCutSceneThatOpensTheHarbourUntilTheSkipEndsItOnce) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The harbour opens behind its cut-scene, which takes the deckhand in as soon as its timeline has come.
    const RGUICGController* controller = nullptr;
    ASSERT_TRUE(game.Await([&] {
        deckhand = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/Deckhand"));
        const RGUINode* intro = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/Intro"));
        controller = intro ? intro->GetCom<RGUICGController>() : nullptr;
        return deckhand && controller && !controller->GetAddedActors().empty();
    }));
    ASSERT_EQ(controller->GetAddedActors()[0].Get(), deckhand->GetGameObject());
    ASSERT_EQ(game.Run(R"(
        local intro = require("views/cutscene").intro
        ends = 0
        local finish = intro.Finish
        intro.Finish = function(self) ends = ends + 1; return finish(self) end)"),
              "");
    // Closer, for the picture.
    ASSERT_EQ(game.Run("local h = package.loaded.harbour; h:FollowOn(h.objects.deckhand.transform, 3.5, 10)"), "");
    const host::PlayableDirector& director = *controller->GetPlayableDirector();
    const host::TimelineAsset& timeline = *director.GetPlayableAsset();
    // Where the lantern's hand is, in the deckhand's own space: it hangs by its side as it stands, waves and walks.
    const host::Transform& hand = *deckhand->transform->Find("Hand");
    const auto reach = [&] { return deckhand->transform->InverseTransformPoint(hand.GetPosition()); };

    // Halfway through the bow: the body leans over, and the right arm holds the lantern out ahead.
    ASSERT_TRUE(game.Await([&] { return director.GetTime() >= 0.7; }));
    ASSERT_LT(director.GetTime(), 1.05) << "the pose is held until then";
    int bound = 0;
    for (const host::PlayableBinding& output : timeline.GetOutputs()) {
        if (output.streamName != "Deckhand") continue;
        bound += director.GetGenericBinding(output.sourceObject) == deckhand->GetGameObject();
        if (output.sourceObject->GetKind() == host::TrackKind::Animation) {
            EXPECT_EQ(output.sourceObject->GetAnimationClip(0) != nullptr, !GetParam()) << "the host clip, if forward";
        }
    }
    EXPECT_EQ(bound, GetParam() ? 2 : 1) << "the host track, and in batch frames the replace track";
    // Only batch frames have the GPU skin; the others' deckhand is packed without it.
    const RGUIGPUSkinPlayer* player = deckhand->GetCom<RGUIGPUSkinPlayer>();
    ASSERT_EQ(player != nullptr, GetParam());
    if (player) {
        ASSERT_TRUE(player->GetCG()) << "the GPU skin draws the baked bow";
        EXPECT_TRUE(player->GetCG()->animClip && player->GetCG()->materialData.boneTex);
        EXPECT_EQ(player->GetCG()->materialData.frameLength, 48);
    }
    const Vector3 held = reach();
    EXPECT_GT(held.z, 0.3f) << ToText(held);
    EXPECT_GT(held.y, 0.75f) << ToText(held);
    game.Screenshot(GetParam() ? "sample_intro_bow_batch" : "sample_intro_bow_forward");
    // From the front, where the bowed head and the lantern held out to its right show.
    auto& follow =
        *RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/CameraRig"))->GetCom<RGUICameraFollow>();
    follow.ChangeAngle(10, -90);
    follow.SyncImmediate();
    game.Screenshot(GetParam() ? "sample_intro_bow_front_batch" : "sample_intro_bow_front_forward");

    // The skip ends it at once, and once: the deckhand is its own again, the lantern by its side.
    Press("Intro/Skip");
    ASSERT_TRUE(game.Await([] { return !TryFind("GameRoot/UILayer/Intro"); }));
    EXPECT_EQ(game.Eval("ends"), "1");
    EXPECT_TRUE(!player || !player->GetCG());
    StepSeconds(0.5);
    EXPECT_EQ(game.Eval("ends"), "1");
    EXPECT_LT(reach().z, 0.2f) << ToText(reach());
    ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Lobby") != nullptr; })) << "the lobby follows";
    game.Screenshot(GetParam() ? "sample_intro_after_batch" : "sample_intro_after_forward");
}

TEST_P(SampleDeckhand, ATapOnItChangesItsCoatOnTheBodyThatIsDrawnAndAnotherGivesItsOwnBack) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    ASSERT_TRUE(game.AwaitLua("package.loaded.harbour.coats[1] ~= nil and package.loaded.harbour.coats[2] ~= nil"));
    // Faded in and done hailing, which take 0.8 and 2 s from the harbour's first frame.
    ASSERT_TRUE(game.AwaitLua("package.loaded.harbour.time > 3 and package.loaded.harbour.hailStart == nil"));
    // From the skiff the deckhand stands small behind the quay's grass: the camera follows it as it does on a walk.
    ASSERT_NO_FATAL_FAILURE(FollowDeckhand());
    RGUIRenderer& body = *DrawnBody();
    // The coat's shared material: a GPU-skinned body draws its own clone of it, and the clone that one coat gives
    // back may be handed out again for the next, so the material in use can stay the same object.
    const RMaterial* own = body.GetOrignalSharedMaterial();
    const BodyPixels tan = CountBodyPixels();
    ASSERT_GT(tan.count, 150) << "the deckhand's body";
    EXPECT_LT(tan.BlueToRed(), 0.7) << "its own tan coat";

    const Vector3 chest = deckhand->transform->TransformPoint(Vector3(0, 0.9f, 0));
    Tap(chest);
    ASSERT_TRUE(game.Await([&] { return body.GetOrignalSharedMaterial() != own && !IsHiddenForMesh(body); }));
    StepFrames();
    game.Screenshot(GetParam() ? "sample_deckhand_coat_batch" : "sample_deckhand_coat_forward");
    const BodyPixels navy = CountBodyPixels();
    EXPECT_GT(navy.count, 150);
    EXPECT_GT(navy.BlueToRed(), 1.5 * tan.BlueToRed()) << "the navy coat";
    EXPECT_EQ(game.Eval("package.loaded.harbour.path == nil"), "true") << "a tap on the deckhand does not walk it";

    const RMaterial* navyMaterial = body.GetOrignalSharedMaterial();
    Tap(chest);
    ASSERT_TRUE(game.Await([&] { return body.GetOrignalSharedMaterial() != navyMaterial && !IsHiddenForMesh(body); }));
    StepFrames();
    const BodyPixels back = CountBodyPixels();
    EXPECT_LT(back.BlueToRed(), 0.7) << "tan again";
}

TEST_P(SampleDeckhand, ATapOnTheSkiffShakesTheCameraAndNeverWalksTheDeckhand) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    const host::Transform& skiff = *TryFind("GameRoot/SceneObjLayer/Harbour/Skiff")->GetTransform();
    const RGUICameraShake* shake = RGUICameraShake::GetInstance();
    ASSERT_NE(shake, nullptr);
    const host::Camera& camera = *host::Camera::GetMain();
    // At rest, so that only the shake parts where the camera sees from and where it stands.
    ASSERT_NO_FATAL_FAILURE(AwaitCameraStill());
    // Where the camera sees from, against where it stands.
    const auto shaken = [&] {
        return Distance(camera.GetCameraToWorldMatrix().GetPosition(), camera.GetTransform()->GetPosition());
    };
    EXPECT_LT(shaken(), 1e-3f);
    Tap(skiff.GetPosition() + Vector3(0, 0.4f, 0));
    StepFrames(2);
    EXPECT_TRUE(shake->IsShaking());
    float most = 0;
    for (int frame = 0; frame < 10; ++frame, StepFrames()) most = std::max(most, shaken());
    // It reaches 0.15 of its distance of 0.1 across, most of which its first turn shows.
    EXPECT_GT(most, 0.012f) << "the picture shakes, not the camera";
    StepSeconds(0.5);
    EXPECT_EQ(game.Eval("package.loaded.harbour.path == nil"), "true");
    EXPECT_LT(FlatDistance(Position(), kStart), 0.01f);
}

TEST_P(SampleDeckhand, PathsGoAroundTheHousesAndStopAtTheQuaysEdge) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    ASSERT_EQ(game.Run(R"(
        Quay = require "harbour_quay"
        -- Each corner of a path lies in a free cell, and the grid sees each from the one before, as its own smoothing
        -- does: from either end.
        function Check(fromX, fromZ, toX, toZ)
            local path = Quay.FindPath(Vector3.New(fromX, 0.5, fromZ), Vector3.New(toX, 0.5, toZ))
            if not path then return "none" end
            local finder = Quay.finder
            local x0, y0 = math.floor((fromX + 15) / 1.25), math.floor(fromZ + 3)
            for _, point in ipairs(path) do
                local x, y = math.floor((point.x + 15) / 1.25), math.floor(point.z + 3)
                local isSeen = finder:IsWayLine(x0, y0, x, y) or finder:IsWayLine(x, y, x0, y0)
                if finder:IsBlock(x, y) or not isSeen then return "through " .. x .. "," .. y end
                x0, y0 = x, y
            end
            local last = path[#path]
            return #path .. " to " .. last.x .. "," .. last.z
        end)"),
              "");
    for (const auto& [from, expected] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"-8, 0.5, 0, 1", "1 to 0,1"},
             // Behind the first house: around its corner.
             {"-10, 1.5, -10, 7.5", "3 to -10,7.5"},
             {"-8, 0.5, 0, -5", "none"},
             // On the house itself: to the free cell nearest it.
             {"-8, 0.5, -10, 4.5", "2 to -6.875,4.5"},
         })
        EXPECT_EQ(game.Eval(Format("Check({0})", from)), expected) << from;
}

TEST_P(SampleDeckhand, PinchesAndSwipesMoveTheCameraAndATapOnThePierSendsTheDinghyToAMagicCircle) {
    ASSERT_NO_FATAL_FAILURE(EnterHarbour());
    // The screen's middle, clear of the lobby's panels, buttons and joystick.
    const Vector2 free(320, 200);
    const float distance = rig->GetDistance();

    // Two fingers spreading bring the camera nearer, 0.03 for each pixel, and closing take it further off, as far as
    // its farthest.
    const auto pinch = [&](float from, float to) {
        StepFrames();
        Finger(0, free - Vector2(from / 2, 0), host::TouchPhase::Began);
        Finger(1, free + Vector2(from / 2, 0), host::TouchPhase::Began);
        for (int step = 1; step <= 6; ++step) {
            const float spread = from + (to - from) * static_cast<float>(step) / 6;
            Finger(0, free - Vector2(spread / 2, 0), host::TouchPhase::Moved);
            Finger(1, free + Vector2(spread / 2, 0), host::TouchPhase::Moved);
        }
        Finger(0, free - Vector2(to / 2, 0), host::TouchPhase::Ended);
        Finger(1, free + Vector2(to / 2, 0), host::TouchPhase::Ended);
    };
    pinch(40, 100);
    const float nearer = distance - 0.03f * 60;
    EXPECT_NEAR(rig->GetDistance(), nearer, 0.01f);
    pinch(160, 40);
    EXPECT_NEAR(rig->GetDistance(), std::min(14.0f, nearer + 0.03f * 120), 0.01f);
    EXPECT_EQ(game.Eval("package.loaded.harbour.path == nil"), "true") << "a pinch is no tap";

    // A swipe of 200 pixels to the right and 25 down turns the camera 80 degrees round the skiff, towards the pier,
    // and has it look 10 degrees further down.
    const Vector2 angle = rig->GetAngle();
    Drag(free - Vector2(100, -12.5f), free + Vector2(100, -12.5f), 10);
    EXPECT_NEAR(rig->GetAngle().y - angle.y, 80, 3);
    EXPECT_NEAR(rig->GetAngle().x - angle.x, 10, 1);
    StepSeconds(1.5);
    EXPECT_EQ(game.Eval("package.loaded.harbour.path == nil"), "true") << "a swipe is no tap";
    // The joystick, which the event system does not see, steers the skiff and leaves the camera's turn alone.
    const RGUINode& stick = *RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/Lobby/Stick"));
    const Vector2 stickAt =
        RGUICanvas::baseViewCamera
            ->WorldToScreenPoint(stick.transform->TransformPoint(Vector3(stick.rectTransform->GetRect().GetCenter())))
            .XY();
    const Vector2 turned = rig->GetAngle();
    Drag(stickAt, stickAt + Vector2(0, 30), 3);
    EXPECT_EQ(rig->GetAngle(), turned);

    // The pier is on the screen now; a tap on its planks sends the dinghy, and the magic circle waits at the goal.
    const Vector3 goal{30, 0, -9};
    const Vector3 onScreen = host::Camera::GetMain()->WorldToScreenPoint(goal);
    ASSERT_TRUE(onScreen.z > 0 && onScreen.x > 40 && onScreen.x < 600 && onScreen.y > 40 && onScreen.y < 320)
        << ToText(onScreen);
    const host::Transform& dinghy = *TryFind("GameRoot/SceneObjLayer/Harbour/Dinghy")->GetTransform();
    const Vector3 berth = dinghy.GetPosition();
    EXPECT_NEAR(berth.y, 0, 0.01f) << "on the pier's planks";
    Tap(goal);
    StepFrames(2);
    const host::GameObject* circle = TryFind("GameRoot/SceneObjLayer/Harbour/Circle");
    ASSERT_NE(circle, nullptr) << "the circle marks the goal";
    EXPECT_LT(FlatDistance(circle->GetTransform()->GetPosition(), goal), 0.4f);
    EXPECT_NEAR(circle->GetTransform()->GetLocalScale().x, 0.8f, 1e-4f) << "1.6 across, of its 2";
    const float heading = circle->GetTransform()->GetEulerAngles().y;
    EXPECT_EQ(rig->GetTarget(), &dinghy) << "the camera goes along";
    StepSeconds(1.2);
    EXPECT_GT(FlatDistance(dinghy.GetPosition(), berth), 3) << "on its way";
    EXPECT_NEAR(dinghy.GetPosition().y, 0, 0.01f) << "its ground rays keep it on the planks";
    EXPECT_GT(TruncatedRemainder(circle->GetTransform()->GetEulerAngles().y - heading + 360, 360), 10)
        << "the circle turns while it waits";
    // The ring glows cyan on the planks round the goal.
    const host::Image picture = game.Screenshot(GetParam() ? "sample_dinghy_batch" : "sample_dinghy_forward");
    const Vector3 mark = host::Camera::GetMain()->WorldToScreenPoint(goal);
    int glowing = 0;
    for (int y = ToInt32(mark.y) - 20; y <= ToInt32(mark.y) + 20; ++y) {
        for (int x = ToInt32(mark.x) - 60; x <= ToInt32(mark.x) + 60; ++x)
            glowing += ColorDistance(picture.GetPixel(x, y), Color32(0x7f, 0xe8, 0xff)) < 80;
    }
    EXPECT_GT(glowing, 30) << "the magic circle";
    ASSERT_TRUE(game.Await([&] { return !TryFind("GameRoot/SceneObjLayer/Harbour/Circle"); }));
    EXPECT_LT(FlatDistance(dinghy.GetPosition(), goal), 0.4f);
    EXPECT_GT(Dot(dinghy.GetForward(), Normalized(goal - berth)), 0.95f) << "it faces the way it came";
    EXPECT_LT(FlatDistance(Position(), kStart), 0.01f) << "the deckhand stayed where it stood";

    // The pier's lanterns: their halos face the camera however it turns, and glow round and warm in the picture.
    for (const float swing : {0.0f, 120.0f}) {
        Drag(free - Vector2(swing / 2, 0), free + Vector2(swing / 2, 0), 10);
        StepSeconds(2);
        const host::Transform& eye = *host::Camera::GetMain()->GetTransform();
        const std::vector<const host::Transform*> halos = Halos();
        ASSERT_EQ(halos.size(), 2u) << "the pier's two, by the dinghy";
        for (const host::Transform* halo : halos)
            EXPECT_GT(Dot(halo->GetForward(), -eye.GetForward()), 0.9999f) << swing;
    }
    const host::Image lit = game.Screenshot(GetParam() ? "sample_lanterns_batch" : "sample_lanterns_forward");
    // Round it, a quarter unit from its middle, where the lantern's glass (0.3 by 0.45) is not: warm in every
    // direction of the best-seen halo.
    const host::Camera& camera = *host::Camera::GetMain();
    int warmest = 0;
    for (const host::Transform* halo : Halos()) {
        const Vector3 at = camera.WorldToScreenPoint(halo->GetPosition());
        const float radius =
            Magnitude(camera.WorldToScreenPoint(halo->GetPosition() + 0.25f * camera.GetTransform()->GetRight()) - at);
        int warm = 0;
        for (int step = 0; step < 16; ++step) {
            const float angle = static_cast<float>(step) * kPi / 8;
            const int x = ToInt32(at.x + radius * std::cos(angle)), y = ToInt32(at.y + radius * std::sin(angle));
            if (at.z <= 0 || x < 0 || x >= lit.width || y < 0 || y >= lit.height) continue;
            const Color32 pixel = lit.GetPixel(x, y);
            warm += pixel.r > 90 && pixel.r > pixel.b + 30;
        }
        warmest = std::max(warmest, warm);
    }
    EXPECT_GE(warmest, 14) << "a round halo on the screen";
}

INSTANTIATE_TEST_SUITE_P(Frames, SampleDeckhand, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
