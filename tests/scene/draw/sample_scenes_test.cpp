#include "host/base/numeric.h"
#include "host/gfx/graphics.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "render/objects/texture_object.h"
#include "scene/draw/batch_draw.h"
#include "scene/draw/height_fog.h"
#include "scene/draw/plants_instance.h"
#include "scene/draw/skybox.h"
#include "scene/nodes/scene_effects.h"
#include "scene_draw_fixture.h"
#include "still_pictures.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "support/paths.h"

namespace skiff::test {
namespace {

/// The sample's harbour and isle, each of the three ways of drawing them.
class SampleScenes : public ::testing::TestWithParam<SceneDrawTest::Road> {
protected:
    using Road = SceneDrawTest::Road;

    SampleScenes() : game({480, 270}) {
        game.Copy(SourcePath("sample"));
        game.Set("isUseRBatch", GetParam() == Road::Forward ? "false" : "true");
        game.Set("isUseRBatchDraw", GetParam() == Road::BatchFrames ? "true" : "false");
    }

    /// The lobby's way into a scene, without the login in front of it, and the frames that its first assets take.
    void Enter(std::string_view scene) {
        if (!std::exchange(isBooted, true)) {
            game.Boot();
            ASSERT_EQ(game.Run("GameRoot.Instance:DownloadGameLuaBundles(nil, function(ok) scripts = ok end)"), "");
            ASSERT_TRUE(game.AwaitLua("scripts"));
            ASSERT_EQ(game.Run(R"(
                require("views/login"):Close()
                Harbour = require "harbour"
                Lobby = require "views/lobby"
                Harbour:Open(function(ok) opened = ok end))"),
                      "");
            ASSERT_TRUE(game.AwaitLua("opened"));
        }
        ASSERT_EQ(game.Run(Format("Lobby.EnterScene('{0}')", scene)), "");
        ASSERT_TRUE(game.AwaitLua(Format("Lobby.sceneName == '{0}'", scene)));
        int quiet = 0;
        ASSERT_TRUE(game.Await([&] {
            quiet = host::Http::GetRunningCount() > 0 ? 0 : quiet + 1;
            return quiet > 20;
        }));
    }

    RScene& Shown() { return RSceneEngine::GetMainScenes().Shown(); }
    template <class Part>
    Part& Get(RScenePartSlot slot) {
        return *static_cast<Part*>(Shown().GetPart(slot));
    }

    Game game;
    bool isBooted = false;
};

TEST_P(SampleScenes, TheHarbourHasItsSkyFogGrassAndPostsAndTheIsleItsToonSky) {
    Enter("harbour_main");
    const RBackgroundDome& dome = Get<RSceneSkybox>(RScenePartSlot::Skybox).GetDome();
    EXPECT_NE(dome.GetMesh(), nullptr);
    ASSERT_NE(dome.GetTexture(), nullptr);
    EXPECT_EQ(dome.GetTexture()->GetWidth(), 256) << "the full sky in place of the reduced one";
    EXPECT_TRUE(Get<RSceneHeightFog>(RScenePartSlot::HeightFog).IsEnable());
    const auto& plants = Get<RScenePlantsInstance>(RScenePartSlot::Plants);
    ASSERT_TRUE(game.Await([&] { return plants.IsEnable(); }));
    ASSERT_EQ(game.Run("Harbour.heading = 20"), "");
    game.Screenshot();
    EXPECT_GT(RScenePlantsInstance::totalTriangle, 0) << "the quay's grass, seen from the mooring";
    game.Screenshot(Format("sample_harbour_{0}", static_cast<int>(GetParam())));

    if (GetParam() != Road::Forward) {
        int posts = 0, instances = 0;
        for (const auto& group : Get<RSceneBatchDraw>(RScenePartSlot::BatchDraw).GetGroups()) {
            for (const auto& instance : group->drawInstanceList) {
                if (instance->drawList.size() < 20) continue;
                posts += static_cast<int>(instance->drawList.size());
                ++instances;
            }
        }
        EXPECT_EQ(posts, 100) << "the mooring posts";
        EXPECT_EQ(instances, 2) << "78 and 22";
    }

    Enter("isle_main");
    const RBackgroundDome& toon = Get<RSceneSkybox>(RScenePartSlot::Skybox).GetDome();
    EXPECT_TRUE(toon.IsToonSky());
    EXPECT_NE(toon.GetMesh(), nullptr);
    const host::Image isle = game.Screenshot(Format("sample_isle_{0}", static_cast<int>(GetParam())));
    EXPECT_LT(CountNear(isle, {255, 255, 255, 255}), isle.width * isle.height / 100) << "no glare over the rock";
}

/// Pixels within `reach` of `middle` whose colours differ between the two pictures by more than 24.
int CountDiffering(const host::Image& a, const host::Image& b, Vector2 middle, int reach) {
    int count = 0;
    for (int y = ToInt32(middle.y) - reach; y <= ToInt32(middle.y) + reach; ++y) {
        for (int x = ToInt32(middle.x) - reach; x <= ToInt32(middle.x) + reach; ++x) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            count += ColorDistance(a.GetPixel(x, y), b.GetPixel(x, y)) > 24;
        }
    }
    return count;
}

TEST_P(SampleScenes, ThePiersLanternsGlowAndFlicker) {
    Enter("harbour_main");
    // The lanterns show only near the scene's focus: the dinghy at the pier's end, beside the farther one.
    ASSERT_EQ(game.Run(R"(
        RSceneEngine.SetFocusTransform(Harbour.objects.dinghy.transform)
        Harbour:FollowOn(Harbour.objects.dinghy.transform, 7, 20))"),
              "");
    StepSeconds(3);
    const Vector3 place{31.5f, 0, -22};
    host::GameObject* lantern = nullptr;
    for (const auto* item : Get<RSceneEffects>(RScenePartSlot::Effects).GetEffectList()) {
        if (item->go && Distance(item->position, place) < 0.01f) lantern = item->go;
    }
    ASSERT_NE(lantern, nullptr);
    ASSERT_TRUE(game.Await([&] { return lantern->GetActiveInHierarchy(); }));
    StepSeconds(1);
    const Vector3 at = host::Camera::GetMain()->WorldToScreenPoint(place + Vector3(0, 0.25f, 0));
    const Vector2 middle(at.x, at.y);
    const int road = static_cast<int>(GetParam());
    const host::Image shown = game.Screenshot(Format("sample_lantern_{0}", road));
    const Color32 glass = shown.GetPixel(ToInt32(middle.x), ToInt32(middle.y));
    EXPECT_GT(glass.r, 200) << "lit from within";
    EXPECT_GT(glass.r, glass.b + 60) << "warm";

    // The halo: the disc that faces the camera and the faint lights over it.
    const auto light = [&](bool isOn) {
        for (std::string_view name : {"Halo", "Glow"})
            lantern->GetTransform()->Find(name)->GetGameObject()->SetActive(isOn);
    };
    light(false);
    const host::Image unlit = game.Screenshot(Format("sample_lantern_{0}_without_glow", road));
    light(true);
    // The halo spreads well past the glass, which is a few pixels across here.
    EXPECT_GT(CountDiffering(shown, unlit, middle, 30), 400) << "the halo";
    StepSeconds(0.4);
    EXPECT_GT(CountDiffering(shown, game.Screenshot(), middle, 30), 40) << "it flickers";
}

/// Pixels of `lit` that `shaded` darkens to less than `share` of their brightness, and where they lie on average.
struct Darkened {
    int count = 0;
    Vector2 middle;
};
Darkened FindDarkened(const host::Image& lit, const host::Image& shaded, float share) {
    Darkened found;
    for (int y = 0; y < lit.height; ++y) {
        for (int x = 0; x < lit.width; ++x) {
            const Color32 a = lit.GetPixel(x, y), b = shaded.GetPixel(x, y);
            const int before = a.r + a.g + a.b, after = b.r + b.g + b.b;
            if (before < 60 || after >= share * static_cast<float>(before)) continue;
            ++found.count;
            found.middle = found.middle + Vector2(static_cast<float>(x), static_cast<float>(y));
        }
    }
    if (found.count > 0) found.middle = found.middle / static_cast<float>(found.count);
    return found;
}

/// Forward frames with the batch renderer open draw the scene through its batch draw, whose receivers only whole batch
/// frames hand to the shadow pass, so there the quay takes no shadow yet.
class SampleShadow : public SampleScenes {};

TEST_P(SampleShadow, TheDeckhandsShadowFallsOnTheQuayAndFollowsIt) {
    Enter("harbour_main");
    // Seen from above and behind, with the clock standing so that the deckhand holds its pose between pictures.
    ASSERT_EQ(game.Run(R"(
        Harbour:FollowOn(Harbour.objects.deckhand.transform, 6, 40)
        Harbour.objects.deckhand.transform.position = Vector3.New(-2, 0.5, 2.5))"),
              "");
    StepSeconds(3);
    host::Clock::UseManual(0);
    const auto picture = [&](bool isShaded, std::string_view name = {}) {
        EXPECT_EQ(game.Run(Format("Harbour.objects.shade:SetActive({0})", isShaded ? "true" : "false")), "");
        game.Screenshot();
        return game.Screenshot(name);
    };
    const auto feet = [] {
        const Vector3 at = host::Camera::GetMain()->WorldToScreenPoint(
            host::GameObject::Find("GameRoot/SceneObjLayer/Harbour/Deckhand")->GetTransform()->GetPosition());
        return Vector2(at.x, at.y);
    };
    const std::string name = Format("sample_shadow_{0}", static_cast<int>(GetParam()));
    const Darkened first = FindDarkened(picture(false), picture(true, name), 0.6f);
    EXPECT_GT(first.count, 150) << "the shadow on the quay";
    EXPECT_LT(Distance(first.middle, feet()), 40) << "at the deckhand's feet";

    ASSERT_EQ(game.Run("Harbour.objects.deckhand.transform.position = Vector3.New(-1, 0.5, 2.5)"), "");
    const Darkened moved = FindDarkened(picture(false), picture(true, name + "_moved"), 0.6f);
    EXPECT_GT(moved.count, 150);
    EXPECT_LT(Distance(moved.middle - feet(), first.middle - feet()), 4) << "it went along";
    host::Clock::UseManual(kFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Roads, SampleShadow,
                         ::testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchFrames));
INSTANTIATE_TEST_SUITE_P(Roads, SampleScenes,
                         ::testing::Values(SceneDrawTest::Road::Forward, SceneDrawTest::Road::BatchOpen,
                                           SceneDrawTest::Road::BatchFrames));

/// The harbour from above the quay's front, its grass and a barrel, out over the water, which mirrors the scene's
/// probe, to the two piers, under its sky and fog. Whole batch frames give shaders the real time since start-up and
/// forward frames the game time, so the view leaves out the hills, whose sea moves with the clock.
host::Image DrawHarbour(const Way& way) {
    Game game({480, 270});
    game.Copy(SourcePath("sample"));
    BootStill(game, way);
    EXPECT_EQ(game.Run("GameRoot.Instance:DownloadGameLuaBundles(nil, function(ok) scripts = ok end)"), "");
    EXPECT_TRUE(game.AwaitLua("scripts"));
    EXPECT_EQ(game.Run("require('views/login'):Close()"), "");
    const Vector3 eye{8, 7, 6};
    // The lanterns' flames and halos are particles, which each game throws at random.
    const auto putOut = [](RScene& scene) {
        for (const auto* item : static_cast<RSceneEffects*>(scene.GetPart(RScenePartSlot::Effects))->GetEffectList()) {
            for (std::string_view name : {"Glow", "Flame"}) {
                host::Transform* part = item->go ? item->go->GetTransform()->Find(name) : nullptr;
                if (part) part->GetGameObject()->SetActive(false);
            }
        }
    };
    return DrawStill(game, way,
                     {"harbour_main", eye, Quaternion::LookRotation(Vector3(6, 0, -16) - eye), "sample_harbour_still"},
                     putOut);
}

TEST(SampleHarbourPictures, AgreeInEveryBufferFormWithTheForwardOne) {
    const host::Image forward = DrawHarbour({SceneDrawTest::Road::Forward, BatchBufferType::CBuffer});
    for (const Way& way : BatchWays()) EXPECT_GE(Agreement(forward, DrawHarbour(way), 2), 0.999) << WayName(way);
}

// A device without base instances gives each draw its offsets as a constant input instead of a place in one stream.
TEST(SampleHarbourPictures, AgreeInEveryBufferFormWithoutBaseInstances) {
    const host::Image forward = DrawHarbour({SceneDrawTest::Road::Forward, BatchBufferType::CBuffer});
    host::Graphics::AllowDrawOffsetStream(false);
    for (const Way& way : BatchWays()) EXPECT_GE(Agreement(forward, DrawHarbour(way), 2), 0.999) << WayName(way);
    host::Graphics::AllowDrawOffsetStream(true);
}

}  // namespace
}  // namespace skiff::test
