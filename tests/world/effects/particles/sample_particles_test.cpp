// The sample's particles in the real client once a player is in the harbour: the lantern's flicker, the spray that
// the skiff throws up with a trail and the sparks off its masthead, in both kinds of frame.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/particles/particle_system.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/renderer.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/graphics.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/sample_harbour.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::test {
namespace {

using SampleParticles = SampleHarbour;

// Waits on particle counts before looking at pixels, then checks each system's drawing by taking
// it out of the scene and comparing with one picture that has them all. GetParam() is true for
// batch frames and false for forward ones, and it changes what is expected at the masthead.
TEST_P(SampleParticles, TheLanternFlickersAndTheSkiffThrowsUpSprayWithATrail) {
    // Declared ahead of the login, so that messages logged while the scene loads are counted too.
    LogCapture log;
    // A fatal failure inside LogIn only returns from LogIn; the wrapper makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* spray = nullptr;
    // The lambda assigns and returns the same pointer, so a wait that succeeds leaves it non-null
    // for the lines below.
    ASSERT_TRUE(game.Await([&] { return (spray = TryFind("GameRoot/SceneObjLayer/Harbour/Skiff/Spray")); }));
    RGUINode* harbour = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour"));
    const auto& sprays = *RGUINodeTree::GetNodeInGo(spray)->GetCom<RGUIMulParticleRendererCPU>();
    const auto& flames =
        *harbour->FindChildNodeByPath("Deckhand/Hand/Lantern/Flame")->GetCom<RGUIMulParticleRendererCPU>();
    ASSERT_TRUE(game.Await([&] { return sprays.PlayingParticleCount() > 10 && flames.PlayingParticleCount() > 3; }));
    // The sparks off the masthead are the client's own particles too, which batch frames draw: the host's would be
    // reported as content to be made anew.
    EXPECT_EQ(log.Count("宿主粒子系统"), 0);
    const auto* sparks = harbour->FindChildNodeByPath("Skiff/Mast/Spray")->GetCom<RGUIMulParticleRendererCPU>();
    ASSERT_NE(sparks, nullptr);
    ASSERT_TRUE(game.Await([&] { return sparks->PlayingParticleCount() > 3; }));
    // Forward frames add the host's own spray there, which batch frames do not draw and so never make.
    const auto hostSprayParticles = [&] {
        // -1 keeps "no host system under the mast" apart from "a system with no particles yet",
        // which gives 0. Batch frames must give exactly -1, while the forward wait accepts neither
        // value.
        std::vector<host::ParticleSystem*> systems;
        harbour->FindChildNodeByPath("Skiff/Mast")->GetGameObject()->GetComponentsInChildren(systems);
        return systems.empty() ? -1 : systems.front()->GetParticleCount();
    };
    if (GetParam()) {
        EXPECT_EQ(hostSprayParticles(), -1);
    } else {
        EXPECT_TRUE(game.Await([&] { return hostSprayParticles() > 3; }));
    }
    const RGUISRPTrailRenderer* trail = sprays.GetTrailRenderer(0);
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->IsEnabled()) << "the first drop took it";

    // Taken once with every system active; all three comparisons below measure against it.
    const host::Image picture = game.Screenshot(GetParam() ? "sample_batch_particles" : "sample_forward_particles");
    // Each system draws something of its own: without it, the picture differs around where it is.
    const auto differingAround = [&](host::GameObject* system, Vector3 point, int reach) {
        system->SetActive(false);
        StepFrames();
        const host::Image without = game.Screenshot();
        // Switched back on before returning, so that the next call's picture lacks only its own
        // system.
        system->SetActive(true);
        const Vector3 pixel = host::Camera::GetMain()->WorldToScreenPoint(point);
        int count = 0;
        for (int y = ToInt32(pixel.y) - reach; y <= ToInt32(pixel.y) + reach; ++y) {
            // Both ends are included. A colour distance of 24 or less adds nothing to the count.
            for (int x = ToInt32(pixel.x) - reach; x <= ToInt32(pixel.x) + reach; ++x)
                count += ColorDistance(picture.GetPixel(x, y), without.GetPixel(x, y)) > 24;
        }
        return count;
    };
    host::GameObject* flame = harbour->FindChildNodeByPath("Deckhand/Hand/Lantern/Flame")->GetGameObject();
    EXPECT_GT(differingAround(flame, flame->GetTransform()->GetPosition(), 10), 3);
    EXPECT_GT(differingAround(spray, spray->GetTransform()->GetPosition(), 40), 10);
    host::GameObject* mast = harbour->FindChildNodeByPath("Skiff/Mast/Spray")->GetGameObject();
    EXPECT_GT(differingAround(mast, mast->GetTransform()->GetPosition(), 20), 5);
}

// Steps the setting through 1, 2 and then 0, so the last step also shows that renderers already
// culled come back.
TEST_P(SampleParticles, TheEffectsSettingTakesTheSpraysTrailOffAtMediumAndItsDropsAtLow) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* skiff = nullptr;
    ASSERT_TRUE(game.Await([&] { return (skiff = TryFind("GameRoot/SceneObjLayer/Harbour/Skiff")); }));
    RGUINode& node = *RGUINodeTree::GetNodeInGo(skiff);
    const RGUIRenderer& drops = *node.FindChildNodeByPath("Spray")->GetEntity()->TryGetRendererCom();
    const RGUIRenderer& trail = *node.FindChildNodeByPath("SprayTrail")->GetEntity()->TryGetRendererCom();
    // The reason's value is a bit position: a reason numbered n has the mask 1 << n. Testing this
    // bit alone leaves out renderers forced off for other reasons.
    constexpr int kCulled = 1 << ToUnderlying(RendererVisibles::RenderingReason::Culling);
    // Gives drops first and trail second, the order the matchers below rely on. It returns a
    // value, so it can use EXPECT but not ASSERT, which needs a void function.
    const auto shown = [&](int setting) {
        EXPECT_EQ(game.Run(Format("require('options').Set('effects', {0})", setting)), "");
        StepFrames(2);
        return std::vector<bool>{(drops.GetForceRenderingOffFlag() & kCulled) == 0,
                                 (trail.GetForceRenderingOffFlag() & kCulled) == 0};
    };
    EXPECT_THAT(shown(1), testing::ElementsAre(true, false)) << "medium";
    EXPECT_THAT(shown(2), testing::ElementsAre(false, false)) << "low";
    game.Screenshot(GetParam() ? "sample_batch_effects_low" : "sample_forward_effects_low");
    EXPECT_THAT(shown(0), testing::ElementsAre(true, true)) << "high";
    // The default of -1 matters: high is 0, so a default of 0 would let a setting that was never
    // stored pass.
    EXPECT_EQ(game.Run("assert(WebGLPlayerPrefs.GetInt('effects', -1) == 0)"), "") << "kept for the next run";
}

// Follows one show through its stages by particle counts: three rockets in flight, none left with
// the burst playing, then the script's id cleared.
TEST_P(SampleParticles, TheFireworksButtonFiresTrailedRocketsThatSparkAndBurstInTheirColoursUntilTheShowEnds) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The button and the harbour are both awaited, since the show is looked for under the harbour
    // once the button is pressed.
    ASSERT_TRUE(game.Await(
        [] { return TryFind("GameRoot/UILayer/Lobby/Fireworks") && TryFind("GameRoot/SceneObjLayer/Harbour"); }));
    StepFrames(5);
    Press("Lobby/Fireworks");
    host::GameObject* show = nullptr;
    ASSERT_TRUE(game.Await([&] { return (show = TryFind("GameRoot/SceneObjLayer/Harbour/Fireworks")); }));
    RGUINode& node = *RGUINodeTree::GetNodeInGo(show);
    const auto& rockets = *node.FindChildNodeByPath("Rockets")->GetCom<RGUIMulParticleRendererCPU>();
    const auto& sparks = *node.FindChildNodeByPath("Sparks")->GetCom<RGUIMulMeshRendererCPU>();
    const auto& burst = *node.FindChildNodeByPath("Burst")->GetCom<RGUIMulParticleRendererCPU>();
    ASSERT_TRUE(game.Await([&] { return rockets.PlayingParticleCount() == 3; }));
    StepSeconds(0.5);
    // Still three half a second on, so no rocket has gone yet and the sparks and trails are
    // checked in flight.
    EXPECT_EQ(rockets.PlayingParticleCount(), 3);
    EXPECT_GT(sparks.PlayingParticleCount(), 10) << "a spark is born behind each rocket every frame";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rockets.GetTrailRenderer(i)->IsEnabled()) << i;
    game.Screenshot(GetParam() ? "sample_batch_rockets" : "sample_forward_rockets");

    // Needs both conditions: the rockets' count reaching 0 does not by itself show that a burst
    // followed.
    ASSERT_TRUE(game.Await([&] { return rockets.PlayingParticleCount() == 0 && burst.PlayingParticleCount() > 0; }));
    StepSeconds(0.2);
    game.Screenshot(GetParam() ? "sample_batch_fireworks" : "sample_forward_fireworks");
    // The burst's own start colour is white: each drop takes its rocket's instead.
    for (const SubParticleData* drop : burst.GetPlayingList())
        EXPECT_LT(std::min({drop->startColor.r, drop->startColor.g, drop->startColor.b}), 0.5f);
    EXPECT_EQ(game.Eval("require('fireworks').id ~= nil"), "true") << "the show goes on while it fades";
    ASSERT_TRUE(game.Await([&] { return game.Eval("require('fireworks').id == nil") == "true"; }))
        << "the control's end gives the show back";
    // Checked without a further wait: the object must already be gone once the id reads nil.
    EXPECT_EQ(TryFind("GameRoot/SceneObjLayer/Harbour/Fireworks"), nullptr);
}

// Bool() gives false and true, so each test above runs twice, with Forward or Batch at the end of
// its name.
INSTANTIATE_TEST_SUITE_P(Frames, SampleParticles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
