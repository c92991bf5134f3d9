/*
 * Pins the numbers that particle effects are computed from: two fixed random tables, the cursors
 * that walk them, curve and colour values read over a particle's progress, and the capacity and
 * reset of a setting. The later expectations quote table entries directly, such as 0.882854 for
 * entry 1, so a changed table breaks them too. Unfixed draws move one static cursor that outlives
 * a test, so a test that relies on its position sets it first. Pooled modules are shared in the
 * same way, which is why their use is compared with an earlier count and not with zero.
 */
#include <cmath>
#include <utility>

#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/particle_values.h"
#include "world/effects/particles/random_source.h"

namespace skiff::test {
namespace {

using Random = GPUParticleCore;

TEST(ParticleRandom, TablesAreTheFixedData) {
    const auto floats = Random::GetRandomNumbers();
    const auto ints = Random::GetRandomNumbersInt();
    ASSERT_EQ(floats.size(), 512u);
    ASSERT_EQ(ints.size(), 512u);
    // The first and last entries are compared exactly, so a table that is shifted, cut short or
    // rounded differently fails here before the draws built on it do.
    const float floatHead[] = {0.299487f, 0.882854f, 0.583417f, 0.946341f, 0.216540f, 0.652868f, 0.889402f, 0.546635f};
    const float floatTail[] = {0.472390f, 0.063670f, 0.112356f, 0.401858f};
    const int32_t intHead[] = {1, 162, 153, 6, 5, 121, 57, 87};
    const int32_t intTail[] = {93, 48, 29, 132};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(floats[i], floatHead[i]) << i;
        EXPECT_EQ(ints[i], intHead[i]) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(floats[508 + i], floatTail[i]) << i;
        EXPECT_EQ(ints[508 + i], intTail[i]) << i;
    }
    double sum = 0;
    for (float value : floats) {
        EXPECT_GT(value, 0);
        EXPECT_LT(value, 1);
        sum += value;
    }
    // Ranged fixed draws subtract 0.5 from an entry to centre their jitter, so a mean far from 0.5
    // would push them to one side.
    EXPECT_NEAR(sum / 512, 0.5, 0.02);
    for (int32_t value : ints) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 200);
    }
}

TEST(ParticleRandom, SharedCursorMovesBeforeItReadsAndWraps) {
    Random::SetRandomNumberIndex(0);
    // The cursor steps from 0 to 1 and only then reads, so the first draw after a reset to 0 is
    // entry 1, not entry 0.
    EXPECT_EQ(Random::GetRandomNumb(), 0.882854f);
    // Unfixed draws of every kind share the one cursor, whatever their range.
    int32_t unused = 300;
    // With the flag false the caller's cursor is ignored. This integer draw takes entry 2, because
    // the float draw before it already used step 1.
    EXPECT_EQ(Random::GetRandomNumbInt(false, unused), 153);
    // The range of 0.7 leaves an unfixed draw as it is: the result is plain entry 3 of the float
    // table.
    EXPECT_EQ(Random::GetRandomNumb(false, 0.7f, unused), 0.946341f);
    EXPECT_EQ(Random::GetRandomNumb(false, unused), 0.216540f);
    EXPECT_EQ(unused, 300);
    EXPECT_EQ(Random::GetRandomNumberIndex(), 4);

    // From 510 the next step reads the last entry, 511, and the one after wraps to entry 0.
    Random::SetRandomNumberIndex(510);
    EXPECT_EQ(Random::GetRandomNumb(), 0.401858f);
    EXPECT_EQ(Random::GetRandomNumb(), 0.299487f);
    EXPECT_EQ(Random::GetRandomNumberIndex(), 0);
}

TEST(ParticleRandom, FixedCursorsLeaveTheSharedOneAlone) {
    // A start other than 0 makes the last check meaningful: a fixed draw that touched the shared
    // cursor would leave it at something other than 7.
    Random::SetRandomNumberIndex(7);
    int32_t cursor = 0;
    // A fixed draw follows the same rule of stepping first, but writes the step back to the
    // caller's cursor. Float and integer draws can share that cursor: it goes 0 to 1 here, then to
    // 2 for the integer 153.
    EXPECT_EQ(Random::GetRandomNumb(true, cursor), 0.882854f);
    EXPECT_EQ(Random::GetRandomNumbInt(true, cursor), 153);
    EXPECT_EQ(cursor, 2);
    cursor = 511;
    EXPECT_EQ(Random::GetRandomNumbInt(true, cursor), 1);
    EXPECT_EQ(cursor, 0);
    // A cursor from damaged data starts over rather than reading outside the table.
    cursor = -7;
    // Starting over means reading entry 0 itself, without stepping first and without a modulo:
    // 100000 below would otherwise land near entry 160.
    EXPECT_EQ(Random::GetRandomNumb(true, cursor), 0.299487f);
    cursor = 100000;
    EXPECT_EQ(Random::GetRandomNumbInt(true, cursor), 1);
    EXPECT_EQ(Random::GetRandomNumberIndex(), 7);
}

TEST(ParticleRandom, FixedRangedDrawsStepEvenlyAndWrapTheirJitter) {
    struct Case {
        int32_t cursor;
        float range;
        float expected;
    };
    // The result is the stepped cursor over 512, plus the entry's distance from 0.5 times the
    // range. With range 0 only the even step is left, and cursor 511 wraps to 0 and gives 0. For
    // {3, 1} the sum is about 0.0078 - 0.2835 = -0.2756, which wraps to 0.7244; for {2, 3} it is
    // about 1.3449, which wraps to 0.3449.
    const Case cases[] = {
        {0, 0, 1.0f / 512},
        {255, 0, 0.5f},
        {510, 0, 511.0f / 512},
        {511, 0, 0},
        // 4/512 + (0.216540 − 0.5) is below 0, and comes back from the top.
        {3, 1, 4.0f / 512 + (0.216540f - 0.5f) + 1},
        // 3/512 + (0.946341 − 0.5) × 3 is above 1, and comes back from the bottom.
        {2, 3, 3.0f / 512 + (0.946341f - 0.5f) * 3 - 1},
    };
    for (const Case& c : cases) {
        // The draw advances its cursor by reference, so it needs a copy of the const case.
        int32_t cursor = c.cursor;
        const float value = Random::GetRandomNumb(true, c.range, cursor);
        EXPECT_FLOAT_EQ(value, c.expected) << c.cursor << " " << c.range;
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1);
    }
}

// Each segment holds two lines: x and y are the start and slope of the first curve, z and w those
// of the second. A slope counts over the length of its own segment, not over the whole progress.
ParticleMinMaxCurveValue Curves(ParticleCurveMode mode, std::vector<Vector4> segments) {
    ParticleMinMaxCurveValue value;
    value.mode = mode;
    value.curveValueMinMAX = std::move(segments);
    return value;
}

TEST(ParticleCurveValue, SegmentsAreOneReadAndOneMultiplyAdd) {
    const auto one = Curves(ParticleCurveMode::Curve, {{1, 2, 0, 0}});
    EXPECT_EQ(one.EvaluateCurve(0), 1);
    EXPECT_EQ(one.EvaluateCurve(0.25f), 1.5f);
    EXPECT_EQ(one.EvaluateCurve(1), 3);

    // Four segments: t = 0.625 is halfway through the third; past 1 the last segment runs on.
    const auto four = Curves(ParticleCurveMode::Curve, {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 4, 0, 0}, {6, -2, 0, 0}});
    // 0.625 × 4 = 2.5 picks segment 2 at its half: 2 + 4 × 0.5 = 4.
    EXPECT_EQ(four.EvaluateCurve(0.625f), 4);
    EXPECT_EQ(four.EvaluateCurve(1), 4);
    // The index is held at the last segment while the local position keeps growing: 1.25 × 4 = 5
    // lies 2 lengths past the start of segment 3, so 6 - 2 × 2 = 2.
    EXPECT_EQ(four.EvaluateCurve(1.25f), 2);
    EXPECT_EQ(four.Evaluate(0.625f, 0), 4);
}

TEST(ParticleCurveValue, ModesPickTheirForm) {
    const auto two = Curves(ParticleCurveMode::TwoCurves, {{1, 2, 10, 20}});
    // The second argument weighs the first curve and its complement the second. At 0.5 the curves
    // give 1 + 2 × 0.5 = 2 and 10 + 20 × 0.5 = 20, so a weight of 0.25 blends them to 15.5.
    EXPECT_EQ(two.EvaluateTwoCurves(0.5f, 1), 2);
    EXPECT_EQ(two.EvaluateTwoCurves(0.5f, 0), 20);
    EXPECT_EQ(two.Evaluate(0.5f, 0.25f), 2 * 0.25f + 0.75f * 20);

    auto constant = Curves(ParticleCurveMode::Constant, {{1, 2, 3, 4}});
    constant.minMaxValue = {7, 9};
    // Constant mode reads only the first of the two values and ignores any segments present.
    EXPECT_EQ(constant.Evaluate(0.5f, 0.5f), 7);

    auto range = Curves(ParticleCurveMode::TwoConstants, {});
    range.minMaxValue = {2, 4};
    // The second value is a width, not an upper bound: 2 + 4 × 0.5 = 4, and the results span 2 to
    // 6.
    EXPECT_EQ(range.Evaluate(0.9f, 0.5f), 4);
    EXPECT_EQ(range.EvaluateTwoConstants(0.25f), 3);
    GPUParticleCore::SetRandomNumberIndex(0);
    // Without an argument the factor is drawn from the shared cursor, which is why the cursor is
    // set just before.
    EXPECT_EQ(range.EvaluateTwoConstants(), 4 * 0.882854f + 2);

    // Curves without segments, which the data never holds, hold still at 1.
    EXPECT_EQ(Curves(ParticleCurveMode::Curve, {}).Evaluate(0.5f, 0.5f), 1);
    EXPECT_EQ(Curves(ParticleCurveMode::TwoCurves, {}).Evaluate(0.5f, 0.5f), 1);
    EXPECT_EQ(Curves(ParticleCurveMode::Curve, {}).EvaluateCurve(0.5f), 1);
    // A mode outside the enum gives 0 even though segments are there, unlike the 1 of a curve mode
    // without segments.
    EXPECT_EQ(Curves(static_cast<ParticleCurveMode>(7), {{1, 2, 3, 4}}).Evaluate(0.5f, 0.5f), 0);
}

TEST(ParticleColorValue, StepsOrBlendsOverProgress) {
    ParticleColorArrayValue colors;
    // An empty table gives white, which leaves a colour it is multiplied with unchanged.
    EXPECT_TRUE(colors.GetColor(0.5f).Equals(Color::White()));
    colors.value = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}};
    // 0.375 × 4 = 1.5 lies halfway between entries 1 and 2, and alpha blends with the rest: (1 +
    // 0.5) / 2 = 0.75. At progress 1 the index would be 4, so it is held at the last entry.
    EXPECT_TRUE(colors.GetColor(0.375f).Equals({0.5f, 0.5f, 0, 0.75f}));
    EXPECT_TRUE(colors.GetColor(1).Equals({0, 0, 1, 1}));
    EXPECT_TRUE(colors.GetColor(0).Equals({0, 0, 0, 0}));
    colors.isFixed = true;
    EXPECT_TRUE(colors.GetColor(0.375f).Equals({1, 0, 0, 1}));
    EXPECT_TRUE(colors.GetColor(1).Equals({0, 0, 1, 1}));

    // A progress that is no finite number, as of a particle without a life, truncates to no index in the table: it
    // reads the first entry rather than memory before the table.
    for (const float time : {kInfinity, std::nanf("")}) EXPECT_TRUE(colors.GetColor(time).Equals({0, 0, 0, 0})) << time;
}

TEST(ParticleSetting, CapacityBeforeBursts) {
    struct Case {
        const char* name;
        ParticleEmitType emitType;
        bool isLoop;
        float duration;
        bool disableAutoEmit;
        float maxLife;
        int32_t expected;
    };
    // The default rate is 5 a second, and the count is rate times life, rounded up: 5 × 2.1 = 10.5
    // gives 11. Without looping, the shorter of duration and life counts, so a duration of 1 gives
    // 5. Without automatic emission the default limit of 40 is the floor, while emission by
    // distance gives 20 whatever the life of 100 and the switch say.
    const Case cases[] = {
        {"looping", ParticleEmitType::Stand, true, 2, false, 2.1f, 11},
        {"one short cycle", ParticleEmitType::Stand, false, 1, false, 2.1f, 5},
        {"one long cycle", ParticleEmitType::Stand, false, 3, false, 2.1f, 11},
        {"no automatic emission", ParticleEmitType::Stand, true, 2, true, 2.1f, 40},
        {"by distance", ParticleEmitType::Distance, true, 2, true, 100, 20},
        {"rate curve", ParticleEmitType::Curve, true, 2, false, 2, 15},
        // The product is a float's: 5 × 0.8 is 4, where a double's 4.00000006 rounds up to 5.
        {"float product", ParticleEmitType::Stand, true, 2, false, 0.8f, 4},
    };
    for (const Case& c : cases) {
        MulParticleSetting setting;
        setting.emitType = c.emitType;
        setting.isLoop = c.isLoop;
        setting.duration = c.duration;
        setting.disableAutoEmit = c.disableAutoEmit;
        // The curve is attached in every case, but only the Curve case may use its peak: 7.5 × 2 =
        // 15.
        setting.rateOverTimeCurve = MulParticleMeshDataPool::GetRateOverTime();
        setting.rateOverTimeCurve->maxValue = 7.5f;
        EXPECT_EQ(setting.MaxParticleCount(c.maxLife), c.expected) << c.name;
    }
    // Rates beyond int32, or lives that are not numbers, stay within the cap instead of wrapping negative.
    const std::pair<float, float> wild[] = {{1e30f, 2}, {-5, 2}, {5, std::nanf("")}, {kInfinity, 1}};
    // Converting a float outside int32's range, or a NaN, to an integer is undefined in C++, so
    // the product has to be bounded before the cast.
    for (const auto& [rate, life] : wild) {
        MulParticleSetting setting;
        setting.rateOverTime = rate;
        const int32_t capacity = setting.MaxParticleCount(life);
        EXPECT_GE(capacity, 0) << rate;
        EXPECT_LE(capacity, kMaxParticleCapacity) << rate;
    }
    MulParticleSetting negative;
    negative.disableAutoEmit = true;
    negative.limitParticleCount = -7;
    negative.rateOverTime = 0;
    EXPECT_EQ(negative.MaxParticleCount(1), 0);
    // Unlike a damaged cursor in a draw, ToCursor wraps into the table: -5 becomes 507, where the
    // % operator of C++ would leave -5.
    EXPECT_EQ(Random::ToCursor(-5), 507);
    EXPECT_EQ(Random::ToCursor(1000000), 1000000 % 512);

    // A rate curve that the record left out emits nothing, so it needs no records either.
    MulParticleSetting curveless;
    curveless.emitType = ParticleEmitType::Curve;
    EXPECT_EQ(curveless.MaxParticleCount(2), 0);

    MulParticleSetting many;
    many.rateOverTime = 1000;
    many.disableAutoEmit = true;
    // The limit of 40 is only a floor here: the rate needs 1000 × 1 records, and the larger number
    // wins.
    EXPECT_EQ(many.MaxParticleCount(1), 1000);
}

TEST(ParticleSetting, ClearRestoresEveryFieldAndGivesTheModulesBack) {
    MulParticleSetting setting;
    EXPECT_TRUE(setting.startColor.Equals(Color::Clear()));
    setting.duration = 5;
    setting.limitParticleCount = 3;
    setting.fixedPosEmitterRandomIndex = 9;
    setting.sortingOrder = 4;
    setting.abName = "fx";
    setting.isLoop = false;
    setting.simulationSpace = SimulationSpace::World;
    setting.gravity = 9.8f;
    setting.renderMode = MulParticleRenderMode::StretchBillboard;
    setting.mulParticleShape = MulParticleMeshDataPool::GetMulParticleShape();
    setting.mulParticleShape->emitterRadius = 3;
    setting.mulBursts = MulParticleMeshDataPool::GetMulBursts();
    setting.startLife = MulParticleMeshDataPool::GetStartLife();
    // Read after the shape is taken, so the count includes it and must be exactly one lower after
    // Clear.
    const int shapesInUse = MulParticleMeshDataPool::GetInUseCount<MulParticleShape>();
    setting.enableRandomStartColor = true;
    setting.randomStartColorRGUI.value = {{1, 0, 0, 1}};
    // Clear nulls the setting's field, so the address is kept to recognise the shape when the pool
    // hands it out again.
    MulParticleShape* const shape = setting.mulParticleShape;
    setting.Clear();
    // A pooled renderer must not hand one effect's timing, space or render mode to the next.
    EXPECT_EQ(setting.duration, 2);
    EXPECT_TRUE(setting.isLoop);
    EXPECT_EQ(setting.simulationSpace, SimulationSpace::Local);
    EXPECT_EQ(setting.gravity, 0);
    EXPECT_EQ(setting.renderMode, MulParticleRenderMode::None);
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<MulParticleShape>(), shapesInUse - 1);
    EXPECT_EQ(MulParticleMeshDataPool::GetMulParticleShape(), shape) << "the shape went back to its pool";
    EXPECT_EQ(shape->emitterRadius, 0) << "and came back as made";
    // The check above took the shape out of the pool again, and the setting no longer owns it, so
    // the test has to give it back.
    MulParticleMeshDataPool::Release(shape);
    EXPECT_EQ(setting.limitParticleCount, 40);
    EXPECT_EQ(setting.fixedPosEmitterRandomIndex, 0);
    EXPECT_EQ(setting.sortingOrder, 0);
    EXPECT_TRUE(setting.abName.empty());
    EXPECT_EQ(setting.mulParticleShape, nullptr);
    EXPECT_EQ(setting.mulBursts, nullptr);
    EXPECT_EQ(setting.startLife, nullptr);
    EXPECT_FALSE(setting.enableRandomStartColor);
    EXPECT_TRUE(setting.randomStartColorRGUI.value.empty());
    EXPECT_TRUE(setting.GetStartColor().Equals(Color::White()));
}

TEST(ParticleSetting, RandomStartColourDrawsFromTheSharedCursor) {
    MulParticleSetting setting;
    setting.startColor = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_TRUE(setting.GetStartColor().Equals({0.1f, 0.2f, 0.3f, 0.4f}));
    setting.enableRandomStartColor = true;
    setting.randomStartColorRGUI.value = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    // Fixed colours step instead of blending, so the draw gives exactly one entry: 0.882854 × 2 is
    // about 1.77, which is entry 1.
    setting.randomStartColorRGUI.isFixed = true;
    // The draw after entry 0 is 0.882854, in the second half.
    GPUParticleCore::SetRandomNumberIndex(0);
    EXPECT_TRUE(setting.GetStartColor().Equals({0, 1, 0, 1}));
    // One colour costs one draw, not one for each channel.
    EXPECT_EQ(GPUParticleCore::GetRandomNumberIndex(), 1);
}

}  // namespace
}  // namespace skiff::test
