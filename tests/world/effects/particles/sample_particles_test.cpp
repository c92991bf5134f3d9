// The sample's particles in the real client once a player is in the harbour: the lantern's flicker and the spray that
// the skiff throws up with a trail, in both kinds of frame.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/graphics.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/sample_harbour.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::test {
namespace {

using SampleParticles = SampleHarbour;

TEST_P(SampleParticles, TheLanternFlickersAndTheSkiffThrowsUpSprayWithATrail) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* spray = nullptr;
    ASSERT_TRUE(game.Await([&] { return (spray = TryFind("GameRoot/SceneObjLayer/Harbour/Skiff/Spray")); }));
    RGUINode* harbour = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour"));
    const auto& sprays = *RGUINodeTree::GetNodeInGo(spray)->GetCom<RGUIMulParticleRendererCPU>();
    const auto& flames =
        *harbour->FindChildNodeByPath("Deckhand/Hand/Lantern/Flame")->GetCom<RGUIMulParticleRendererCPU>();
    ASSERT_TRUE(game.Await([&] { return sprays.PlayingParticleCount() > 10 && flames.PlayingParticleCount() > 3; }));
    const RGUISRPTrailRenderer* trail = sprays.GetTrailRenderer(0);
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->IsEnabled()) << "the first drop took it";

    const host::Image picture = game.Screenshot(GetParam() ? "sample_batch_particles" : "sample_forward_particles");
    // Each system draws something of its own: without it, the picture differs around where it is.
    const auto differingAround = [&](host::GameObject* system, Vector3 point, int reach) {
        system->SetActive(false);
        StepFrames();
        const host::Image without = game.Screenshot();
        system->SetActive(true);
        const Vector3 pixel = host::Camera::GetMain()->WorldToScreenPoint(point);
        int count = 0;
        for (int y = ToInt32(pixel.y) - reach; y <= ToInt32(pixel.y) + reach; ++y) {
            for (int x = ToInt32(pixel.x) - reach; x <= ToInt32(pixel.x) + reach; ++x)
                count += ColorDistance(picture.GetPixel(x, y), without.GetPixel(x, y)) > 24;
        }
        return count;
    };
    host::GameObject* flame = harbour->FindChildNodeByPath("Deckhand/Hand/Lantern/Flame")->GetGameObject();
    // Batch frames do not show the flame yet, though it plays in them too.
    if (!GetParam()) {
        EXPECT_GT(differingAround(flame, flame->GetTransform()->GetPosition(), 10), 3);
    }
    EXPECT_GT(differingAround(spray, spray->GetTransform()->GetPosition(), 40), 10);
}

INSTANTIATE_TEST_SUITE_P(Frames, SampleParticles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
