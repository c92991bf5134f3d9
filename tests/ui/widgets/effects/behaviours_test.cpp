/*
 * Builds small node trees from JSON and steps them frame by frame to check how behaviours count
 * time: a delayed hide, the ways a late view appears, a frame rate sampler and a swing tween. The
 * tests set the clock's step themselves, so rates and positions can be worked out in advance. Most
 * behaviours start on inactive nodes, so that listeners and fields are in place before the node
 * wakes. The swing tests also compare the number of live tweens with a baseline, since swinging
 * nodes share one tween.
 */
#include <gmock/gmock.h>

#include "host/loop/time.h"
#include "host/tween/tweens.h"
#include "object/node_objects.h"
#include "support/game/ui.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/effects/fps_sampler.h"

namespace skiff {
namespace {

using namespace test;

TEST(DelaySetDisactive, CountsRealTimeFromEachActivation) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Toast", "active": false, "DelaySetDisactive": {"delayTime": 0.5}}]})");
    RGUINode* toast = ui.Find("Toast");
    // With scaled time stopped, a delay that counted scaled time would never run out. The 0.5 s is
    // bracketed by the checks at 0.45 s and 0.55 s, and the second round shows that an activation
    // starts the count again.
    host::Time::SetTimeScale(0);
    for (int round = 0; round < 2; ++round) {
        toast->SetGoActive(true);
        StepSeconds(0.45);
        EXPECT_TRUE(toast->IsActive());
        StepSeconds(0.1);
        EXPECT_FALSE(toast->IsActive());
    }
}

TEST(AsyncCreatePolicy, ShowsHidesOrFadesIn) {
    Ui ui;
    ui.Define("late", R"({"children": [
        {"name": "Plain", "AsyncCreatePolicy": {}},
        {"name": "Hidden", "AsyncCreatePolicy": {"appearType": "AlphaHide"}},
        {"name": "Fading", "AsyncCreatePolicy": {"appearType": "FadeIn", "fadeInTime": 0}}]})");
    const RGUINode* stage = ui.Show("{}");
    RGUINode* late = ui.Instantiate("late", stage->parent);
    const auto group = [&](std::string_view name) {
        return late->FindChildNodeByPath(name)->GetCom<RGUICanvasGroup>();
    };
    EXPECT_EQ(group("Fading")->GetAlpha(), 0);

    // A fadeInTime of 0 still gives a fade, which takes half a second. At 60 frames a second, 15
    // frames are 0.25 s and give alpha 0.5; 16 more pass the end.
    StepFrames(15);
    EXPECT_NEAR(group("Fading")->GetAlpha(), 0.5f, 0.01f);
    StepFrames(16);
    EXPECT_EQ(group("Fading")->GetAlpha(), 1);
    EXPECT_EQ(group("Hidden")->GetAlpha(), 0);
    EXPECT_EQ(group("Plain")->GetAlpha(), 1);

    group("Fading")->SetAlpha(0.25f);
    StepFrames();
    EXPECT_EQ(group("Fading")->GetAlpha(), 0.25f) << "a finished fade lets go";
}

TEST(FPSSampler, ReportsEachPeriodAndCapsAStall) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Meter", "active": false, "FPSSampler": {"samplePeriod": 0.99}}]})");
    ASSERT_EQ(ui.Run(R"(
        rates = {}
        local sampler = Find('Meter'):GetComponent(typeof(FPSSampler))
        sampler.FPSEvent:AddListener(function(fps) rates[#rates + 1] = fps error('careless listener') end)
        Find('Meter'):SetActive(true)
        sampler.SamplePeriod = 1.075)"),
              "");
    // Thirty frames of 1/30 s make 1 s, just past the 0.99 that the sampler woke with. The 1.075
    // set while it was running applies from the next period on. The listener raises an error after
    // noting the rate, and later reports must still come.
    host::Clock::UseManual(1.0 / 30);
    StepFrames(30);
    EXPECT_EQ(ui.Eval("table.concat(rates, ' ')"), "30");

    host::Clock::UseManual(1.0 / 60);
    // The stall of 2 s counts as 0.1 s only. With the 59 frames after it that makes 0.1 + 59/60 =
    // 1.083 s, the first total past 1.075, and 60 frames / 1.083 s = 55.4, reported as 55.
    host::Clock::Advance(2);
    StepFrames(60);
    EXPECT_EQ(ui.Eval("table.concat(rates, ' ')"), "30 55");
}

TEST(FPSSampler, DividesInDoubleSoARateJustAboveAHalfRoundsUp) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Meter", "active": false, "FPSSampler": {"samplePeriod": 0.08}}]})");
    std::vector<int> rates;
    ui.Find("Meter")->GetCom<RGUIFPSSampler>()->FPSEvent.Add([&](int fps) { rates.push_back(fps); });
    // One frame of 0.08 s in single precision: 12.5 there, 12.50000028 in double.
    host::Clock::UseManual(0.08);
    ui.Find("Meter")->SetGoActive(true);
    StepFrames();
    // The double quotient lies just above the half and gives 13, whereas 12.5 rounded to its even
    // neighbour would give 12.
    EXPECT_THAT(rates, testing::ElementsAre(13));
}

TEST(FPSSampler, APeriodNobodyHearsStillEndsAndADisabledSamplerKeepsItsCounts) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Meter", "active": false, "FPSSampler": {"samplePeriod": 0.99}}]})");
    RGUINode* meter = ui.Find("Meter");
    meter->SetGoActive(true);
    host::Clock::UseManual(1.0 / 30);
    StepFrames(30);

    std::vector<int> rates;
    meter->GetCom<RGUIFPSSampler>()->FPSEvent.Add([&](int fps) { rates.push_back(fps); });
    host::Clock::UseManual(1.0 / 60);
    // Had the first period's slower frames been kept, the next report would come early and lie
    // below 60.
    StepFrames(60);
    EXPECT_THAT(rates, testing::ElementsAre(60)) << "the unheard period's frames are not counted again";

    StepFrames(30);
    // The 10 frames while inactive do not count. 30 + 29 = 59 frames are 0.983 s, short of 0.99,
    // so the report comes with one frame more.
    meter->SetGoActive(false);
    StepFrames(10);
    meter->SetGoActive(true);
    StepFrames(29);
    EXPECT_THAT(rates, testing::ElementsAre(60));
    StepFrames();
    EXPECT_THAT(rates, testing::ElementsAre(60, 60)) << "the frames before the pause still count";
}

TEST(FPSSampler, ReleaseEmptiesTheEventAndZeroesThePeriodLeft) {
    Ui ui;
    ui.Show(R"({"children": [{"name": "Meter", "FPSSampler": {"samplePeriod": 5, "thresholdDeltaTime": 0.5}}]})");
    auto* sampler = ui.Find("Meter")->GetCom<RGUIFPSSampler>();
    std::vector<int> rates;
    sampler->FPSEvent.Add([&](int fps) { rates.push_back(fps); });
    sampler->Release();
    EXPECT_EQ(sampler->GetSamplePeriod(), 60);
    EXPECT_FLOAT_EQ(sampler->GetThresholdDeltaTime(), 0.1f);
    // The negated rate tells this listener from the one that Release must have dropped.
    sampler->FPSEvent.Add([&](int fps) { rates.push_back(-fps); });

    // Nothing is left of the period: the next frame ends it, and only the listener added since hears of it.
    host::Clock::UseManual(1.0 / 20);
    StepFrames();
    EXPECT_THAT(rates, testing::ElementsAre(-20));
}

TEST(FloatTween, AllSwingInStepOnOneTweenThatEndsWithTheLast) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "A", "active": false, "FloatTween": {}, "RectTransform": {"anchoredPosition": [5, 50]}},
        {"name": "B", "active": false, "FloatTween": {}},
        {"name": "C", "active": false, "FloatTween": {}}]})");
    RGUINode *a = ui.Find("A"), *b = ui.Find("B");
    const auto swingOfA = [&] { return a->rectTransform->GetAnchoredPosition().y - 50; };
    ASSERT_EQ(ui.Run("local b = Find('B', 'FloatTween') b.distance = 20 b.is_hor = true"), "");
    const int otherTweens = host::Tweens::GetCount();

    // A swings from -10 to 10 in 60 frames, a third of a unit each, and its first frame stands at
    // -10. So 46 frames give -10 + 45/3 = 5, 45 more go over the top and back to 0, and 15 more
    // reach -5.
    a->SetGoActive(true);
    StepFrames(46);
    EXPECT_NEAR(swingOfA(), 5, 0.01f);
    b->SetGoActive(true);
    StepFrames(45);
    EXPECT_NEAR(swingOfA(), 0, 0.01f);
    StepFrames(15);
    EXPECT_NEAR(swingOfA(), -5, 0.01f);
    // B joined the count midway with twice the distance, so it stands at twice A's offset, on the
    // other axis.
    EXPECT_NEAR(b->rectTransform->GetAnchoredPosition().x, -10, 0.02f);
    EXPECT_EQ(host::Tweens::GetCount(), otherTweens + 1);

    // B still holds the shared tween, so it outlives A's leaving and ends when B goes too.
    a->SetGoActive(false);
    EXPECT_EQ(host::Tweens::GetCount(), otherTweens + 1);
    RGUIGameObjects::Destroy(b->GetGameObject());
    StepFrames();
    EXPECT_EQ(host::Tweens::GetCount(), otherTweens);

    a->SetGoActive(true);
    StepFrames(4);
    // A fresh tween: the first frame at -10, then three steps of a third.
    EXPECT_NEAR(swingOfA(), -9, 0.01f);

    // A script that kills every tween stills them all until the last lets go; only then does the next one start anew.
    ASSERT_EQ(ui.Run("Tweening.Tweens.KillAll()"), "");
    const int left = host::Tweens::GetCount();
    StepFrames();
    const float stilled = swingOfA();
    ui.Find("C")->SetGoActive(true);
    StepFrames(4);
    // C joins the killed count that A still holds, and so starts no tween of its own.
    EXPECT_EQ(host::Tweens::GetCount(), left);
    EXPECT_EQ(swingOfA(), stilled);
    a->SetGoActive(false);
    ui.Find("C")->SetGoActive(false);
    a->SetGoActive(true);
    EXPECT_EQ(host::Tweens::GetCount(), left + 1);
}

TEST(FloatTween, PutsItsNodeBackEachFrameWhereItWokeAndWithNoDistanceLeavesItThere) {
    Ui ui;
    ui.Show(R"({"RectTransform": {}, "children": [
        {"name": "Still", "FloatTween": {"distance": 0}, "RectTransform": {"anchoredPosition": [5, 50]}},
        {"name": "Swung", "FloatTween": {"distance": 10, "horizontal": true},
         "RectTransform": {"anchoredPosition": [5, 50]}}]})");
    RGUINode *still = ui.Find("Still"), *swung = ui.Find("Swung");
    StepFrames(46);
    const Vector2 swungAt = swung->rectTransform->GetAnchoredPosition();
    EXPECT_NEAR(swungAt.y, 50, 0.01f) << "only the chosen axis moves";
    EXPECT_GT(std::abs(swungAt.x - 5), 1);

    // Moves made by other code last only until the next frame.
    for (RGUINode* node : {still, swung}) node->rectTransform->SetAnchoredPosition({-30, -30});
    StepFrames();
    EXPECT_EQ(still->rectTransform->GetAnchoredPosition(), Vector2(5, 50));
    EXPECT_NEAR(swung->rectTransform->GetAnchoredPosition().y, 50, 0.01f);
    // One frame moves the swing by a third of a unit, which the tolerance of 0.5 allows for.
    EXPECT_NEAR(std::abs(swung->rectTransform->GetAnchoredPosition().x - 5), std::abs(swungAt.x - 5), 0.5f);
}

}  // namespace
}  // namespace skiff
