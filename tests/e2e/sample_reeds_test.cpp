// The harbour's reeds, painted with a brush onto a host template of their own, which the lobby opens while the object
// engine is open and the harbour is the scene. Only forward frames draw brush-painted plants.

#include <gmock/gmock.h>

#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "scene/draw/brush_plants.h"
#include "support/graphics.h"
#include "world/effects/sample_harbour.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;

/// The reeds' olive under the harbour's moon, which nothing else there comes near.
constexpr Color32 kReed{140, 148, 80, 255};
constexpr int kReedTolerance = 24;

class SampleReeds : public SampleHarbour {
protected:
    void AwaitScene(std::string_view name) {
        ASSERT_TRUE(game.AwaitLua(Format("package.loaded['views/lobby'].sceneName == '{0}'", name)));
    }
};

TEST_P(SampleReeds, StandInTheHarbourShallowsAndGoWithTheHarbour) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(game.AwaitLua("package.loaded['views/lobby'] and package.loaded['views/lobby'].sceneName"));
    ASSERT_NO_FATAL_FAILURE(AwaitScene("harbour_main"));
    ASSERT_TRUE(game.AwaitLua("OrvelEngine.GameObject.Find('GameRoot/UILayer/LoadingView') == nil"));
    // The cut-scene that opens the harbour has its own view of it; the lobby's camera follows it.
    ASSERT_TRUE(game.Await([] { return !TryFind("GameRoot/UILayer/Intro") && TryFind("GameRoot/UILayer/Lobby"); }));
    host::GameObject* reeds = nullptr;
    ASSERT_TRUE(game.Await([&] { return (reeds = TryFind("Reeds")) != nullptr; }));
    EXPECT_EQ(RGUINodeTree::GetNodeInGo(reeds), nullptr) << "a plain host object, not a node";
    const PlantsRenderer* renderer = reeds->GetComponent<PlantsRenderer>();
    ASSERT_NE(renderer, nullptr);

    const host::Image shown = game.Screenshot("sample_reeds");
    ASSERT_NE(renderer->GetMainCameraRender(), nullptr);
    EXPECT_THAT(renderer->GetMainCameraRender()->GetLastDraws(), ElementsAre(341, 59))
        << "the 400 reeds of both areas, 341 a draw";
    EXPECT_GT(CountPixels(shown, kReed, kReedTolerance), 2000) << "the reeds stand out of the water";
    reeds->SetActive(false);
    EXPECT_LT(CountPixels(game.Screenshot(), kReed, kReedTolerance), 500) << "without them";
    reeds->SetActive(true);

    // The isle has none; back in the harbour they stand again.
    ASSERT_EQ(game.Run("package.loaded['views/lobby'].EnterScene('isle_main')"), "");
    ASSERT_NO_FATAL_FAILURE(AwaitScene("isle_main"));
    EXPECT_TRUE(game.Await([&] { return !TryFind("Reeds"); }));
    EXPECT_EQ(game.Eval("package.loaded.reeds.id"), "nil");
    ASSERT_EQ(game.Run("package.loaded['views/lobby'].EnterScene('harbour_main')"), "");
    ASSERT_NO_FATAL_FAILURE(AwaitScene("harbour_main"));
    EXPECT_TRUE(game.Await([&] { return TryFind("Reeds") != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(ForwardFrames, SampleReeds, testing::Values(false));

}  // namespace
}  // namespace skiff::test
