// The harbour's opening cut-scene under the mixes of the settings that choose the batch renderer, batch drawing and
// the in-house animator: it gets its timeline, the deckhand bows in it and the lobby opens as it ends; and when the
// timeline cannot be had, the cut-scene says so and the lobby opens all the same.

#include <gmock/gmock.h>

#include "host/scene/transform.h"
#include "host/timeline/director.h"
#include "object/com_core.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/effects/sample_harbour.h"

namespace skiff::test {
namespace {

constexpr std::string_view kGivesUp = "goes on without its timeline";
/// How long a cut-scene of the sample waits for its timeline, in game time.
constexpr float kPatienceSeconds = 10;

struct Mix {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    /// Whether the frames are the batch renderer's; the sample's own settings turn everything on.
    bool isBatchDrawing;

    friend void PrintTo(const Mix& mix, std::ostream* out) { *out << mix.name; }
};

const Mix kMixes[] = {
    {"BatchRendererOff", {{"isUseRBatch", "false"}}, false},
    {"BatchRendererAndDrawingOff", {{"isUseRBatch", "false"}, {"isUseRBatchDraw", "false"}}, false},
    {"BatchDrawingOff", {{"isUseRBatchDraw", "false"}}, false},
    {"HostAnimator", {{"isUseRAnimator", "false"}}, true},
    {"HostAnimatorBatchRendererOff", {{"isUseRAnimator", "false"}, {"isUseRBatch", "false"}}, false},
};

class SampleIntro : public SampleGame, public testing::WithParamInterface<Mix> {
protected:
    SampleIntro() {
        for (const auto& [field, value] : GetParam().settings) game.Set(field, value);
    }

    static bool IsLobbyOpen() { return !TryFind("GameRoot/UILayer/Intro") && TryFind("GameRoot/UILayer/Lobby"); }
};

TEST_P(SampleIntro, GetsItsTimelineWithTheDeckhandBowingInItAndTheLobbyOpensAsItEnds) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    RGUINode* deckhand = nullptr;
    const RGUICGController* controller = nullptr;
    ASSERT_TRUE(game.Await([&] {
        deckhand = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/SceneObjLayer/Harbour/Deckhand"));
        const RGUINode* intro = RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/Intro"));
        controller = intro ? intro->GetCom<RGUICGController>() : nullptr;
        return deckhand && controller && !controller->GetAddedActors().empty();
    })) << "the timeline comes, and the deckhand goes in";
    EXPECT_EQ(RGUICore::IsBatchDrawing(), GetParam().isBatchDrawing);
    const host::PlayableDirector& director = *controller->GetPlayableDirector();
    ASSERT_NE(director.GetPlayableAsset(), nullptr);

    // Closer, for the picture.
    ASSERT_EQ(game.Run("local h = package.loaded.harbour; h:FollowOn(h.objects.deckhand.transform, 3.5, 10)"), "");
    // Halfway through the bow the lantern's hand is held out ahead, whichever track poses it.
    const host::Transform& hand = *deckhand->transform->Find("Hand");
    ASSERT_TRUE(game.Await([&] { return director.GetTime() >= 0.7; }));
    const Vector3 held = deckhand->transform->InverseTransformPoint(hand.GetPosition());
    EXPECT_GT(held.z, 0.3f) << ToText(held);
    game.Screenshot(Format("sample_intro_{0}", GetParam().name));

    ASSERT_TRUE(game.Await(IsLobbyOpen)) << "without a skip";
    EXPECT_FALSE(game.log.Has(kGivesUp));
    EXPECT_FALSE(game.log.Has("cannot be loaded"));
    // The GPU skin, which only batch frames have, is not there to miss its data in the others.
    EXPECT_EQ(deckhand->GetCom<RGUIGPUSkinPlayer>() != nullptr, GetParam().isBatchDrawing);
    EXPECT_FALSE(game.log.Has("AnimController 为空"));
    EXPECT_FALSE(game.log.Has("MeshRenderer 为空"));
}

INSTANTIATE_TEST_SUITE_P(Settings, SampleIntro, testing::ValuesIn(kMixes),
                         [](const testing::TestParamInfo<Mix>& info) { return info.param.name; });

class SampleIntroWithoutTimeline : public SampleGame {
protected:
    /// Logs in with the bundle of the cut-scenes' timelines out of reach, from either address of the CDN, and
    /// nothing else; the harbour's cut-scene opens all the same.
    void LogInWithoutTimelines() {
        game.Pack();
        for (const char* bundle : {"/cdn/cg_", "/backup/cg_"}) game.GetServer().AddFault({.match = bundle});
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Intro") != nullptr; }));
    }
};

TEST_F(SampleIntroWithoutTimeline, SaysSoAndTheLobbyOpensAllTheSame) {
    game.Set("isUseRBatch", "false");
    ASSERT_NO_FATAL_FAILURE(LogInWithoutTimelines());
    game.Screenshot("sample_intro_without_timeline");
    // The failed downloads are tried again and again, and the clock of `Await` stands still while one is under way.
    StepSeconds(kPatienceSeconds - 1);
    EXPECT_FALSE(game.log.Has(kGivesUp)) << "not yet";
    StepSeconds(2);
    ASSERT_TRUE(game.Await([] { return !TryFind("GameRoot/UILayer/Intro") && TryFind("GameRoot/UILayer/Lobby"); }));
    EXPECT_EQ(game.log.Count(kGivesUp), 1);
}

TEST_F(SampleIntroWithoutTimeline, ASkipPressedWhileItWaitsForItEndsItAtOnceAndOnce) {
    ASSERT_NO_FATAL_FAILURE(LogInWithoutTimelines());
    ASSERT_EQ(game.Run(R"(
        local intro = require("views/cutscene").intro
        ends = 0
        local finish = intro.Finish
        intro.Finish = function(self) ends = ends + 1; return finish(self) end)"),
              "");
    ASSERT_TRUE(game.AwaitLua("OrvelEngine.GameObject.Find('GameRoot/UILayer/LoadingView') == nil"));
    ASSERT_EQ(RGUINodeTree::GetNodeInGo(TryFind("GameRoot/UILayer/Intro"))
                  ->GetCom<RGUICGController>()
                  ->GetPlayableDirector()
                  ->GetPlayableAsset(),
              nullptr)
        << "still waiting";
    Press("Intro/Skip");
    StepFrames(2);
    EXPECT_FALSE(TryFind("GameRoot/UILayer/Intro"));
    EXPECT_EQ(game.Eval("ends"), "1");
    ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Lobby") != nullptr; })) << "the lobby follows";
    StepSeconds(kPatienceSeconds);
    EXPECT_EQ(game.Eval("ends"), "1");
    EXPECT_FALSE(game.log.Has(kGivesUp));
}

}  // namespace
}  // namespace skiff::test
