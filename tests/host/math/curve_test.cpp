/*
 * Evaluates curves, gradients and parsed colours at points where the right answer can be worked
 * out by hand. The tests share no state: a test that changes a wrap or blend mode does so on its
 * own local object and then evaluates it again.
 */
#include "host/math/curve.h"

#include <gmock/gmock.h>

#include "host/math/gradient.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

TEST(AnimationCurve, InterpolatesStepsAndWraps) {
    EXPECT_FLOAT_EQ(AnimationCurve::EaseInOut(0, 0, 2, 1).Evaluate(0.5f), 0.15625f);
    EXPECT_EQ(AnimationCurve({{{0, 3, 0, kInfinity}, {1, 9}}}).Evaluate(0.99f), 3);

    // The ramp covers times 1 to 3. Time 3.5 overshoots by 0.5, which Loop carries on to 1.5,
    // giving 2.5; PingPong reflects 0.5 about the start to the same 1.5.
    AnimationCurve ramp = AnimationCurve::Linear(1, 0, 3, 10);
    EXPECT_EQ(ramp.Evaluate(3.5f), 10);
    EXPECT_EQ(ramp.Evaluate(NAN), 0);
    ramp.postWrapMode = WrapMode::Loop;
    ramp.preWrapMode = WrapMode::PingPong;
    EXPECT_FLOAT_EQ(ramp.Evaluate(3.5f), 2.5f);
    EXPECT_FLOAT_EQ(ramp.Evaluate(0.5f), 2.5f);
}

TEST(AnimationCurve, WeightsMoveTheControlPoints) {
    // Control times 0, 1, 1, 1: half-way along the Bezier, 7/8 of the time has gone.
    const AnimationCurve curve{{{0, 0, 0, 0, 0, 1, WeightedMode::Out}, {1, 1, 0, 0, 0, 0, WeightedMode::In}}};
    EXPECT_NEAR(curve.Evaluate(0.875f), 0.5f, 1e-4f);
}

TEST(Gradient, BlendsColourAndAlphaApart) {
    Gradient gradient{{{Color(1, 0, 0), 0.2f}, {Color(0, 0, 1), 0.6f}}, {{0, 0}, {1, 1}}};
    // 0.3 lies a quarter of the way from 0.2 to 0.6, while alpha runs over its own keys from 0 to
    // 1.
    EXPECT_EQ(gradient.Evaluate(0.3f), Color(0.75f, 0, 0.25f, 0.3f));
    EXPECT_EQ(gradient.Evaluate(2), Color(0, 0, 1, 1));
    gradient.mode = GradientMode::Fixed;
    EXPECT_EQ(gradient.Evaluate(0.3f), Color(0, 0, 1, 1));
}

TEST(Color, ParsesTheFormsOfTheWeb) {
    EXPECT_EQ(Color::Parse("#f008"), Color(1, 0, 0, 0x88 / 255.0f));
    EXPECT_EQ(Color::Parse("#00FF00"), Color::Parse("Lime"));
    for (const auto text : {"", "#", "#12345", "#-1-1-1", "ff0000"})
        EXPECT_EQ(Color::Parse(text), std::nullopt) << text;
}

}  // namespace
}  // namespace skiff
