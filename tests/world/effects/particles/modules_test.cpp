/*
 * Calls the particle settings modules directly, with no client running, and compares what they
 * write or return with values worked out by hand. Small helpers build curve values in a chosen
 * mode. A birth call such as SetStartData fills a particle record, and a frame call such as
 * SetData then rewrites parts of it from the record's progress and blend weights, while the mesh
 * modules return their value from a progress alone. Records are reused within a test, so the order
 * of its calls matters.
 */
#include "host/math/curve.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/mesh_modules.h"
#include "world/effects/particles/particle_modules.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"

namespace skiff::test {
namespace {

using Random = GPUParticleCore;

// The mode stays at its default, which the modules read as a constant taken from the first of the
// two numbers.
ParticleMinMaxCurveValue Constant(float value) {
    ParticleMinMaxCurveValue result;
    result.minMaxValue = {value, 0};
    return result;
}

// One segment that reads start + slope × progress: Curve(1, 2) at progress 0.5 gives 2. The last
// two numbers of the segment would belong to a second curve, which this mode does not have.
ParticleMinMaxCurveValue Curve(float start, float slope) {
    ParticleMinMaxCurveValue result;
    result.mode = ParticleCurveMode::Curve;
    result.curveValueMinMAX = {{start, slope, 0, 0}};
    return result;
}

// The segment holds two lines, start and slope of the first and then of the second: {1, 1, 3, 0}
// at progress 0.5 reads 1.5 on the first and 3 on the second.
ParticleMinMaxCurveValue TwoCurves(Vector4 segment) {
    ParticleMinMaxCurveValue result;
    result.mode = ParticleCurveMode::TwoCurves;
    result.curveValueMinMAX = {segment};
    return result;
}

void ExpectNear(Vector4 actual, Vector4 expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}

TEST(ParticleModules, SheetCellsRunLeftToRightFromTheTopRow) {
    MulUVAnimation sheet;
    // Switched off, the module gives the whole texture. The result is the cell's offset in x and y
    // followed by the tile counts.
    ExpectNear(sheet.GetSheet(0.5f), {0, 0, 1, 1});
    sheet.enable = true;
    sheet.tiles = {4, 2};
    sheet.count = 8;
    sheet.cycles = 1;
    // Offsets count from the bottom of the texture, so the top row of two starts at y = 0.5.
    ExpectNear(sheet.GetSheet(0), {0, 0.5f, 4, 2});
    // 0.99 × 8 = 7.92 is frame 7: column 3 of 4 gives x = 0.75, and the lower row gives y = 0.
    ExpectNear(sheet.GetSheet(0.99f), {0.75f, 0, 4, 2});
    // Progress 1 would be frame 8, one past the last, and wraps to the first cell.
    ExpectNear(sheet.GetSheet(1), {0, 0.5f, 4, 2});
    ExpectNear(sheet.GetSheet(0.5f), {0, 0, 4, 2});

    // A curve remaps the progress: here every progress shows the last frame.
    const AnimationCurve last = AnimationCurve::Linear(0, 0.999f, 1, 0.999f);
    sheet.lifeCurve = &last;
    sheet.enableCurve = true;
    // 0.999 × 8 = 7.992 still falls in frame 7, whatever progress is passed in.
    ExpectNear(sheet.GetSheet(0.1f), {0.75f, 0, 4, 2});
    // The same frame of another sheet is another cell.
    sheet.tiles = {2, 4};
    // Frame 7 in two columns is column 1 of row 3, so x = 1 / 2 and the row is the lowest of the
    // four.
    ExpectNear(sheet.GetSheet(0.1f), {0.5f, 0, 2, 4});
    sheet.tiles = {8, 1};
    ExpectNear(sheet.GetSheet(0.1f), {0.875f, 0, 8, 1});

    // Without its curve the sheet runs on the progress itself.
    sheet.lifeCurve = nullptr;
    ExpectNear(sheet.GetSheet(0.5f), {0.5f, 0, 8, 1});

    // A record that leaves the tiles out still names a cell of the whole texture, and nothing divides by zero.
    MulUVAnimation bare;
    bare.enable = true;
    bare.cycles = 1;
    ExpectNear(bare.GetSheet(0.7f), {0, 0, 1, 1});
}

TEST(ParticleModules, StartModulesDrawOnTheirFixedCursors) {
    MulParticleSetting setting;
    SubParticleData particle;

    StartRotation rotation;
    rotation.enable = true;
    rotation.enableFixedRandom = true;
    rotation.minMaxCurveValueX = Constant(10);
    rotation.minMaxCurveValueY = Constant(20);
    rotation.minMaxCurveValueZ = Constant(30);
    Vector3 euler;
    // The cursor is passed by reference and moves on with each draw, so successive particles get
    // successive table entries.
    rotation.CalcRotation(euler, setting.fixedRotEmitterRandomIndex, 0);
    EXPECT_TRUE(euler.Equals({10, 20, 30}));
    EXPECT_EQ(setting.fixedRotEmitterRandomIndex, 3) << "three draws whatever the modes";

    StartSize size;
    size.enable = true;
    size.enableFixedRandom = true;
    size.randomLinearRange = 3;
    size.minMaxCurveValueZ.mode = ParticleCurveMode::TwoConstants;
    size.minMaxCurveValueZ.minMaxValue = {1, 2};
    setting.fixedSizeEmitterRandomIndex = 255;
    size.CalcSize(particle, setting.fixedSizeEmitterRandomIndex, 0);
    // CalcSize writes to the module as well as to the particle: the range of 3 set above comes
    // back as 1.
    EXPECT_EQ(size.randomLinearRange, 1);
    // Only Z's value was filled in, and the axes are not separate, so its single draw serves all
    // three.
    EXPECT_EQ(particle.startScale.x, particle.startScale.z) << "one value on all three axes";
    EXPECT_GE(particle.startScale.x, 1);
    EXPECT_LE(particle.startScale.x, 3);

    StartSpeed speed;
    float value = 1;
    speed.RandomSpeed(value, setting.fixedSpeedEmitterRandomIndex, 0);
    EXPECT_EQ(value, 1) << "off leaves the birth default";
    speed.enable = true;
    speed.enableFixedRandom = true;
    speed.minMaxCurveValue.mode = ParticleCurveMode::TwoConstants;
    speed.minMaxCurveValue.minMaxValue = {2, 4};
    setting.fixedSpeedEmitterRandomIndex = 255;
    speed.RandomSpeed(value, setting.fixedSpeedEmitterRandomIndex, 0);
    // The expected 4 equals 2 + 0.5 × 4: the second number acts as a width added to the first,
    // where a blend from 2 to 4 would give 3. The size bounds above agree, from 1 to 1 + 2.
    EXPECT_EQ(value, 4) << "range 0 gives exactly 0.5 after index 255";
}

TEST(ParticleModules, TheZValueRulesItsGroup) {
    SubParticleData particle;
    VelocityOverLifeTime velocity;
    velocity.linearValueX = Curve(5, 5);
    // X carries both a curve and a constant of 7, so the result shows which one was read. Z is a
    // constant, so X's constant is taken.
    velocity.linearValueX.minMaxValue = {7, 0};
    velocity.linearValueZ = Constant(3);
    velocity.SetStartData(particle);
    EXPECT_TRUE(particle.velLifetime_linear.Equals({7, 0, 3})) << "X's curve is never evaluated";
    particle.progress = 0.5f;
    velocity.SetData(particle);
    EXPECT_TRUE(particle.velLifetime_linear.Equals({7, 0, 3}));
    EXPECT_TRUE(particle.velLifetime_linear_delta.Equals({}));

    // In curve mode the first frame's delta is the whole value, since the linear velocity started at zero.
    SubParticleData curved;
    VelocityOverLifeTime rising;
    rising.linearValueX = Curve(0, 2);
    rising.linearValueY = Curve(1, 0);
    rising.linearValueZ = Curve(0, 0);
    rising.SetStartData(curved);
    curved.progress = 0.5f;
    rising.SetData(curved);
    EXPECT_TRUE(curved.velLifetime_linear_delta.Equals({1, 1, 0}));
    // The value goes from (1, 1, 0) to (2, 1, 0) between the two frames, so the delta is 1 in x
    // and 0 in y, where the curve is flat.
    curved.progress = 1;
    rising.SetData(curved);
    EXPECT_TRUE(curved.velLifetime_linear_delta.Equals({1, 0, 0}));

    // Without separate axes a particle turns about z only.
    RotationOverLifeTime rotation;
    rotation.enable = true;
    rotation.minMaxCurveValueX = Constant(90);
    rotation.minMaxCurveValueY = Constant(90);
    rotation.minMaxCurveValueZ = Constant(45);
    // The nines show that the birth call clears x and y to 0 and does not merely skip them.
    particle.rotationLifetime = {9, 9, 9};
    rotation.SetStartData(particle);
    EXPECT_TRUE(particle.rotationLifetime.Equals({0, 0, 45}));
    rotation.separateAxes = true;
    rotation.SetStartData(particle);
    EXPECT_TRUE(particle.rotationLifetime.Equals({90, 90, 45}));
    // Each frame too, X and Y follow Z's mode: X's own constant mode is not read, its curves are, and Y's constant
    // gives way to its empty table of curves, which reads 1.
    rotation.minMaxCurveValueX = TwoCurves({1, 1, 3, 0});
    rotation.minMaxCurveValueX.mode = ParticleCurveMode::Constant;
    rotation.minMaxCurveValueZ = TwoCurves({0, 2, 0, 0});
    // The weights choose the line on each axis: x at 0 takes its second, which is flat at 3, and z
    // at 1 takes its first, 0 + 2 × 0.5 = 1.
    particle.rotationLifetime_lerp = {0, 0, 1};
    particle.progress = 0.5f;
    rotation.SetData(particle);
    EXPECT_TRUE(particle.rotationLifetime.Equals({3, 1, 1}));

    // Two curves: weight 1 follows the first, 0 the second.
    SizeOverLifeTime size;
    size.enable = true;
    size.minMaxCurveValueZ = TwoCurves({1, 1, 3, 0});
    particle.sizeLifetime_lerp = {1, 1, 1};
    particle.progress = 0.5f;
    size.SetData(particle);
    // At progress 0.5 the first line is at 1 + 0.5 = 1.5 on every axis, since Z's curves are
    // shared while the axes are not separate.
    EXPECT_TRUE(particle.sizeLifetime.Equals({1.5f, 1.5f, 1.5f}));
    particle.sizeLifetime_lerp = {0, 0, 0};
    size.SetData(particle);
    EXPECT_TRUE(particle.sizeLifetime.Equals({3, 3, 3}));

    // A group that is not a curve keeps every axis of its birth value through the frames, shared axes or not.
    SizeOverLifeTime fixed;
    fixed.enable = true;
    fixed.minMaxCurveValueZ = Constant(4);
    LimitVelocityOverLifetime limit;
    limit.enable = true;
    limit.minMaxCurveValueZ = Constant(4);
    // The three axes differ from each other, so copying Z's constant of 4 over them would show.
    particle.sizeLifetime = {2, 3, 4};
    particle.limitVelocity = {2, 3, 4};
    fixed.SetData(particle);
    limit.SetData(particle);
    EXPECT_TRUE(particle.sizeLifetime.Equals({2, 3, 4}));
    EXPECT_TRUE(particle.limitVelocity.Equals({2, 3, 4}));
}

// The speed modifier, the radial speed and the drag are single values, each in its own mode.
TEST(ParticleModules, SingleValuesFollowTheirOwnModesAndTheRadialCurveRunsWhileRadialIsOff) {
    SubParticleData particle;
    VelocityOverLifeTime velocity;
    velocity.speedModifierValue = Constant(2);
    velocity.radialValue = Constant(5);
    // A value that no setting here produces, so an untouched field can be told from a written one.
    particle.velLifetime_radial = 9;
    velocity.SetStartData(particle);
    EXPECT_EQ(particle.velLifetime_speed, 2);
    EXPECT_EQ(particle.velLifetime_radial, 9) << "no radial birth value while radial is off";
    velocity.enableRadial = true;
    velocity.SetStartData(particle);
    EXPECT_EQ(particle.velLifetime_radial, 5);

    velocity.enableRadial = false;
    velocity.radialValue = Curve(1, 2);
    velocity.speedModifierValue = TwoCurves({1, 1, 3, 0});
    particle.velLifetime_speed_lerp = 0;
    particle.progress = 0.5f;
    velocity.SetData(particle);
    // 1 + 2 × 0.5 = 2 from the radial curve. The speed modifier has weight 0 and so reads its
    // second line, 3.
    EXPECT_EQ(particle.velLifetime_radial, 2) << "the frame's radial value does not ask the switch";
    EXPECT_EQ(particle.velLifetime_speed, 3);

    LimitVelocityOverLifetime limit;
    limit.enable = true;
    limit.minMaxCurveValueDrag = Constant(0.25f);
    limit.SetStartData(particle);
    EXPECT_EQ(particle.limitVelocityDragSize, 0.25f);
    limit.SetData(particle);
    EXPECT_EQ(particle.limitVelocityDragSize, 0.25f) << "a constant drag stays as born";
    limit.minMaxCurveValueDrag = Curve(0, 4);
    limit.SetData(particle);
    EXPECT_EQ(particle.limitVelocityDragSize, 2);
}

TEST(ParticleModules, ColourOffIsWhiteAndClearRestoresTheCreationValues) {
    ColorOverLifeTime colour;
    colour.gradientValue.value = {{1, 0, 0, 1}};
    EXPECT_TRUE(colour.GetColor(0.5f).Equals({1, 0, 0, 1}));
    colour.enable = false;
    EXPECT_TRUE(colour.GetColor(0.5f).Equals(Color::White()));

    // Modules whose records store only the keys they use come back from their pools as made.
    ColorOverLifeTime* pooled = MulParticleMeshDataPool::GetColorOverLifeTime();
    pooled->enable = false;
    pooled->gradientValue.value = {{0, 1, 0, 1}};
    MulParticleMeshDataPool::Release(pooled);
    ColorOverLifeTime* again = MulParticleMeshDataPool::GetColorOverLifeTime();
    // The pool hands out the record released last, which lets the test look at what the release
    // did to it.
    EXPECT_EQ(again, pooled);
    EXPECT_TRUE(again->enable);
    EXPECT_TRUE(again->gradientValue.value.empty());
    // The pools are shared by the whole process, so every record taken goes back before the test
    // ends.
    MulParticleMeshDataPool::Release(again);

    LimitVelocityOverLifetime* limit = MulParticleMeshDataPool::GetLimitVelocityOverLifetime();
    limit->dampen = 0.5f;
    limit->multipleyBySize = true;
    MulParticleMeshDataPool::Release(limit);
    limit = MulParticleMeshDataPool::GetLimitVelocityOverLifetime();
    EXPECT_EQ(limit->dampen, 0);
    EXPECT_FALSE(limit->multipleyBySize);
    MulParticleMeshDataPool::Release(limit);
}

TEST(ParticleMeshModules, NeutralWhenOffAndTheSquareLap) {
    EXPECT_TRUE(Scale().GetTrsScale(0.5f).Equals(Vector3::One()));
    EXPECT_TRUE(Rotation().GetTrsRotation(0.5f).Equals({}));
    EXPECT_TRUE(Move().GetTrsMove(0.5f).Equals({}));

    Move square;
    square.enable = true;
    square.type = MoveType::Square;
    square.moveSquareDistance = {2, 1};
    // A quarter of the progress leads from one corner to the next, clockwise from the upper left.
    const std::pair<float, Vector3> corners[] = {
        {0, {-1, 1, 0}}, {0.25f, {1, 1, 0}}, {0.5f, {1, -1, 0}}, {0.75f, {-1, -1, 0}}};
    for (const auto& [progress, expected] : corners) {
        EXPECT_TRUE(square.GetTrsMove(progress).Equals(expected)) << progress;
    }
    square.squareMoveDir = SquareMoveDir::Y;
    // The lap now lies in x and z: the corner that was (1, 1, 0) becomes (1, 0, 1).
    EXPECT_TRUE(square.GetTrsMove(0.25f).Equals({1, 0, 1}));

    Rotation turn;
    turn.enable = true;
    turn.axesVelocity = {90, 0, 180};
    turn.axesVelocityPow = {2, 1, 1};
    // The angle is velocity × progress to the axis's power: 90 × 0.5² = 22.5 in x and 180 × 0.5 =
    // 90 in z.
    EXPECT_TRUE(turn.GetTrsRotation(0.5f).Equals({22.5f, 0, 90}));

    // A record may leave any curve out; the axes it would drive stand at 0, or at the offset.
    Rotation bareTurn;
    bareTurn.enable = true;
    bareTurn.type = ParticleRotationType::Curve;
    EXPECT_TRUE(bareTurn.GetTrsRotation(0.5f).Equals({}));
    Move bareMove;
    bareMove.enable = true;
    bareMove.curveDisScale = {1, 1, 1};
    EXPECT_TRUE(bareMove.GetTrsMove(0.5f).Equals({}));
    Scale bareScale;
    bareScale.enable = true;
    bareScale.scaleAxesOffset = {0.5f, 0, 0};
    // The missing curve reads 0, the offset adds 0.5 in x, and by default the other axes follow x.
    EXPECT_TRUE(bareScale.GetTrsScale(0.5f).Equals({0.5f, 0.5f, 0.5f}));
    UVAnimation bareSheet;
    bareSheet.enable = true;
    bareSheet.tiles = {2, 2};
    bareSheet.count = 4;
    // With no curve to read, the sheet stands at its first cell, the upper left of the 2 × 2.
    ExpectNear(bareSheet.GetSheet(0.7f), {0, 0.5f, 2, 2});

    // The single-mesh sheet scales by count - 1 and always reads its curve.
    const AnimationCurve identity = AnimationCurve::Linear(0, 0, 1, 1);
    UVAnimation sheet;
    sheet.enable = true;
    sheet.tiles = {2, 2};
    sheet.count = 4;
    sheet.lifeCurve = &identity;
    // 0.99 × 3 = 2.97 is frame 2, the lower left cell; a scale by the full count would give 3.96
    // and the lower right one.
    ExpectNear(sheet.GetSheet(0.99f), {0, 0, 2, 2});
    ExpectNear(sheet.GetSheet(0), {0, 0.5f, 2, 2});

    // A curve that dips below 0, or a sheet of no frames, stays on the first cell and not above the sheet.
    const AnimationCurve dipping = AnimationCurve::Linear(0, -0.5f, 1, -0.5f);
    sheet.lifeCurve = &dipping;
    ExpectNear(sheet.GetSheet(0.5f), {0, 0.5f, 2, 2});
    sheet.lifeCurve = &identity;
    // Now count - 1 is -1, so even a rising curve gives a negative frame, which must be held at 0.
    sheet.count = 0;
    ExpectNear(sheet.GetSheet(0.5f), {0, 0.5f, 2, 2});
}

// Each transform module either runs its axes to a target along a power of the progress or follows its curves.
TEST(ParticleMeshModules, TargetsFollowAPowerOfTheProgressAndCurvesTheirScales) {
    const AnimationCurve rising = AnimationCurve::Linear(0, 0, 1, 1);
    const AnimationCurve falling = AnimationCurve::Linear(0, 1, 1, 0);
    const AnimationCurve high = AnimationCurve::Linear(0, 1, 1, 3);

    Scale scale;
    scale.enable = true;
    scale.type = ParticleScaleType::TargetScale;
    scale.scaleTarget = {2, 4, 1};
    scale.scaleAxesPow = {1, 2, 1, 9};
    scale.scaleAxesOffset = {0.5f, 0, 0};
    // Each axis is target × progress to its power, plus its offset: 2 × 0.5 + 0.5, 4 × 0.25 and 1
    // × 0.5. The fourth power, 9, takes no part.
    EXPECT_TRUE(scale.GetTrsScale(0.5f).Equals({1.5f, 1, 0.5f}));
    scale.type = ParticleScaleType::Curve;
    scale.curveX = &rising;
    scale.curveY = &high;
    scale.curveScale = {2, 1, 1};
    scale.scaleAxesOffset = {0, 0, 0.25f};
    EXPECT_TRUE(scale.GetTrsScale(0.5f).Equals({1, 1, 1})) << "x's value on every axis";
    scale.enableFollowCurveX = false;
    // With the axes apart, y reads its own curve, 2 at the middle, and z has no curve and stands
    // at its offset.
    EXPECT_TRUE(scale.GetTrsScale(0.5f).Equals({1, 2, 0.25f}));

    Move move;
    move.enable = true;
    move.type = MoveType::TargetDistance;
    move.moveDistance = {10, 0, -4};
    move.moveAxesPow = {1, 1, 2};
    // 10 × 0.5 = 5 in x, and -4 × 0.5² = -1 in z: the sign stays with the distance, since the
    // power applies to the progress alone.
    EXPECT_TRUE(move.GetTrsMove(0.5f).Equals({5, 0, -1}));
    move.type = MoveType::Curve;
    move.curveX = &rising;
    move.curveZ = &falling;
    move.curveDisScale = {3, 5, 2};
    // 0.25 × 3 in x and 0.75 × 2 in z; y has a scale of 5 but no curve, so it stays at 0.
    EXPECT_TRUE(move.GetTrsMove(0.25f).Equals({0.75f, 0, 1.5f}));

    Rotation rotation;
    rotation.enable = true;
    rotation.type = ParticleRotationType::Curve;
    rotation.curveY = &rising;
    rotation.curveScale = {1, 360, 1};
    EXPECT_TRUE(rotation.GetTrsRotation(0.25f).Equals({0, 90, 0}));

    MulUV0ZWAnimation uv;
    EXPECT_TRUE(uv.GetUV(0.25f).Equals({}));
    uv.enable = true;
    uv.uvZCurve = &rising;
    uv.uvWCurve = &falling;
    // The two curves land in the first and second components of the result, in spite of their
    // names.
    ExpectNear(uv.GetUV(0.25f), {0.25f, 0.75f, 0, 0});
}

}  // namespace
}  // namespace skiff::test
