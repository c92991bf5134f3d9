// The sample's effects, seen in the real client as a player reaches them: the flare that leaves the skiff for the buoy
// with its trail, in both kinds of frame.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "world/effects/projectile.h"
#include "world/effects/sample_harbour.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::test {
namespace {

using SampleEffects = SampleHarbour;

TEST_P(SampleEffects, AFlareFliesFromTheSkiffToTheBuoyWithItsTrail) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* flare = nullptr;
    ASSERT_TRUE(game.Await([&] { return (flare = host::GameObject::Find("GameRoot/SceneObjLayer/Harbour/Flare")); }));
    RGUINode* node = RGUINodeTree::GetNodeInGo(flare);
    const RGUISRPTrailRenderer& trail = *node->GetCom<RGUISRPTrailRenderer>();
    // The harbour moves to the scene's mooring once the scene is in, and the buoy with it.
    const host::Transform& buoyTransform =
        *host::GameObject::Find("GameRoot/SceneObjLayer/Harbour/Buoy")->GetTransform();
    const auto buoy = [&] { return buoyTransform.GetPosition(); };
    // Halfway there, high on its arc, with a trail behind it.
    ASSERT_TRUE(game.Await([&] {
        const Vector3 at = flare->GetTransform()->GetPosition();
        return trail.GetPointUsedCount() > 8 && Distance(at, buoy()) < 4 && Distance(at, buoy()) > 2;
    }));
    const host::Image picture = game.Screenshot(GetParam() ? "sample_batch_flare" : "sample_forward_flare");
    // The head of the trail is bright and warm, where the night around it is dark blue.
    constexpr int kReach = 6;
    const Vector3 head = host::Camera::GetMain()->WorldToScreenPoint(flare->GetTransform()->GetPosition());
    int brightest = 0;
    for (int y = ToInt32(head.y) - kReach; y <= ToInt32(head.y) + kReach; ++y) {
        for (int x = ToInt32(head.x) - kReach; x <= ToInt32(head.x) + kReach; ++x) {
            const Color32 color = picture.GetPixel(x, y);
            if (color.r > color.b) brightest = std::max(brightest, static_cast<int>(color.r));
        }
    }
    EXPECT_GT(brightest, 200);
    ASSERT_TRUE(game.Await([&] { return Distance(flare->GetTransform()->GetPosition(), buoy()) < 1e-3f; }));
}

INSTANTIATE_TEST_SUITE_P(Frames, SampleEffects, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
