// The sample's effects, seen in the real client as a player reaches them: the flare that leaves the skiff for the buoy
// with its trail, the doubloon that spins beside the buoy, and the sparkle on the newest announcement, in both kinds of
// frame.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/graphics.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/projectile.h"
#include "world/effects/sample_harbour.h"
#include "world/effects/srp_trail_renderer.h"
#include "world/effects/ui_effect.h"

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

TEST_P(SampleEffects, TheDoubloonBesideTheBuoySpinsAndGlintsAsItTurns) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* doubloon = nullptr;
    ASSERT_TRUE(game.Await([&] { return (doubloon = TryFind("GameRoot/SceneObjLayer/Harbour/Buoy/Doubloon")); }));
    const RGUIMeshParticleRenderer& spin = *RGUINodeTree::GetNodeInGo(doubloon)->GetCom<RGUIMeshParticleRenderer>();
    ASSERT_TRUE(game.Await([&] { return spin.GetPlayState() == ParticlePlayState::Playing; }));
    const host::Transform& coin = *doubloon->GetTransform();
    const auto turn = [](float from, float to) { return TruncatedRemainder(to - from + 540, 360.0f) - 180; };
    // A quarter turn in a quarter of its two-second loop, about the upright axis only.
    const Vector3 before = coin.GetLocalEulerAngles();
    StepSeconds(0.5);
    const Vector3 after = coin.GetLocalEulerAngles();
    EXPECT_NEAR(std::abs(turn(before.y, after.y)), 90, 8);
    EXPECT_NEAR(after.x, 0, 1e-3f);

    // Face on, it covers the night behind it in gold; without it the same place is dark.
    ASSERT_TRUE(game.Await([&] { return std::abs(turn(0, coin.GetLocalEulerAngles().y)) < 12; }));
    const host::Image with = game.Screenshot(GetParam() ? "sample_batch_doubloon" : "sample_forward_doubloon");
    doubloon->SetActive(false);
    StepFrames();
    const host::Image without = game.Screenshot();
    doubloon->SetActive(true);
    const Vector3 centre = host::Camera::GetMain()->WorldToScreenPoint(coin.GetPosition());
    int golden = 0;
    constexpr int kReach = 4;
    for (int y = ToInt32(centre.y) - kReach; y <= ToInt32(centre.y) + kReach; ++y) {
        for (int x = ToInt32(centre.x) - kReach; x <= ToInt32(centre.x) + kReach; ++x) {
            const Color32 color = with.GetPixel(x, y);
            golden += color.r > 150 && color.r > color.b + 60 && ColorDistance(color, without.GetPixel(x, y)) > 60;
        }
    }
    EXPECT_GT(golden, 20);
}

TEST_P(SampleEffects,
       TheNewestAnnouncementSparklesBetweenItsPictureAndItsRibbonInsideThePagesMaskAndFadesWithThePanel) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    host::GameObject* sparkle = nullptr;
    ASSERT_TRUE(game.Await([&] {
        host::GameObject* content = TryFind("GameRoot/UILayer/News/Panel/Pages/Content");
        for (host::Transform* cell = content ? content->GetTransform()->GetFirstChild() : nullptr; cell && !sparkle;
             cell = cell->GetNextSibling()) {
            host::Transform* found = cell->Find("Sparkle");
            if (found && found->GetGameObject()->GetActiveInHierarchy()) sparkle = found->GetGameObject();
        }
        return sparkle != nullptr;
    }));
    RGUINode& node = *RGUINodeTree::GetNodeInGo(sparkle);
    const RGUIEffect& effect = *node.GetCom<RGUIEffect>();
    const RGUICanvasGroup& panel =
        *RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/News/Panel"))->GetCom<RGUICanvasGroup>();
    // The panel fades in as it opens, and the sparkle takes each step of its alpha.
    ASSERT_TRUE(game.Await([&] { return panel.GetAlpha() < 1; }));
    int fadingFrames = 0;
    ASSERT_TRUE(game.Await([&] {
        fadingFrames +=
            panel.GetAlpha() > 0 && panel.GetAlpha() < 1 && effect.GetCanvasGroupAlpha() == panel.GetAlpha();
        return panel.GetAlpha() == 1;
    }));
    EXPECT_GT(fadingFrames, 3);
    StepFrames(10);
    EXPECT_EQ(effect.GetCanvasGroupAlpha(), 1);

    // Points along the sparkle's arms, in its own units: one over the picture, one where the ribbon covers it.
    const auto pixelAt = [&](Vector3 local) {
        return RGUICanvas::baseViewCamera->WorldToScreenPoint(node.transform->TransformPoint(local)).XY();
    };
    const Vector2 overPicture = pixelAt({0, 30, 0}), underRibbon = pixelAt({0, -40, 0});
    const auto brightnessAt = [](const host::Image& picture, Vector2 pixel) {
        const Color32 color = picture.GetPixel(ToInt32(pixel.x), ToInt32(pixel.y));
        return color.r + color.g + color.b;
    };
    const auto withAndWithout = [&](std::string_view name) {
        const host::Image with = game.Screenshot(Format("sample_{0}_{1}", GetParam() ? "batch" : "forward", name));
        sparkle->SetActive(false);
        StepFrames(2);
        const host::Image without = game.Screenshot();
        sparkle->SetActive(true);
        StepFrames(2);
        return std::pair{with, without};
    };
    int fullGlow = 0;
    {
        const auto [with, without] = withAndWithout("sparkle");
        fullGlow = brightnessAt(with, overPicture) - brightnessAt(without, overPicture);
        EXPECT_GT(fullGlow, 60) << "drawn over the view's own canvas";
        EXPECT_THAT(with.GetPixel(ToInt32(underRibbon.x), ToInt32(underRibbon.y)),
                    IsColor(without.GetPixel(ToInt32(underRibbon.x), ToInt32(underRibbon.y)), 2))
            << "and under the ribbon's";
    }
    host::GameObject* ribbon = TryFind("GameRoot/UILayer/News/Panel/Ribbon");
    ASSERT_NE(ribbon, nullptr) << "it pops up over the newest page";
    ribbon->SetActive(false);
    {
        const auto [with, without] = withAndWithout("sparkle_without_ribbon");
        EXPECT_GT(brightnessAt(with, underRibbon), brightnessAt(without, underRibbon) + 30) << "the arm reaches there";
    }
    ribbon->SetActive(true);

    // Moved onto the left edge of its page, which is the pages' mask's while the first page shows, the half outside
    // the mask is cut off.
    constexpr float kPageWidth = 648;
    RGUIRectTransform& place = *node.rectTransform;
    const Vector2 home = place.GetAnchoredPosition();
    place.SetAnchoredPosition({-kPageWidth, home.y});
    StepFrames(3);
    EXPECT_TRUE(effect.IsCliped());
    {
        const auto [with, without] = withAndWithout("sparkle_clipped");
        const Vector2 left = pixelAt({-30, 0, 0}), right = pixelAt({30, 0, 0});
        // The panel there lets a little of the moving harbour through, so only a glow of the sparkle's would count.
        EXPECT_LE(brightnessAt(with, left), brightnessAt(without, left) + 12) << "outside the mask";
        EXPECT_GT(brightnessAt(with, right), brightnessAt(without, right) + 30) << "inside it";
    }
    place.SetAnchoredPosition(home);

    // At half the panel's alpha the sparkle adds about half as much.
    ASSERT_EQ(game.Run("require('views/news'):Get('panel', OrvelEngine.CanvasGroup).alpha = 0.5"), "");
    StepFrames(3);
    EXPECT_EQ(effect.GetCanvasGroupAlpha(), 0.5f);
    const auto [with, without] = withAndWithout("sparkle_faded");
    const int halfGlow = brightnessAt(with, overPicture) - brightnessAt(without, overPicture);
    EXPECT_NEAR(halfGlow, fullGlow / 2, fullGlow / 8 + 6);
}

INSTANTIATE_TEST_SUITE_P(Frames, SampleEffects, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

}  // namespace
}  // namespace skiff::test
