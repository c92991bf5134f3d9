/*
 * Checks how particles are born: where a shape places a start and which way it sends it, how a
 * rate curve is read, and how bursts fire and bound the number alive. Shape tests go through
 * ShapeFixture, which sets up a unit shape, initialises it on the first emission and lets
 * ShapEmitter write into one reused particle. Random values come from repeatable sequences read by
 * a cursor, so expected positions and draw counts depend on where the cursor starts. Burst tests
 * step a BurstEmitData frame by frame, while the most alive at once is worked out from a lifetime
 * alone.
 */
#include <cmath>

#include "world/effects/particles/emission.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_setting.h"
#include "world/effects/particles/random_source.h"
#include "world/effects/particles/shape.h"

namespace skiff::test {
namespace {

// The tolerance applies to each component on its own, not to the distance between the points; 0
// asks for exact equality.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A shape of unit size at the origin, drawing on the setting's fixed cursor.
struct ShapeFixture {
    explicit ShapeFixture(ShapeType type, ShapeMode mode = ShapeMode::Random) {
        shape.shape = type;
        shape.shapeMode = mode;
        shape.emitterRadius = 1;
        shape.radiusThickness = 1;
        shape.arc = 360;
        shape.speed = 1;
        shape.length = 1;
        shape.scale = Vector3::One();
        // With this on, draws advance the setting's fixedPosEmitterRandomIndex and leave the
        // shared cursor alone, so a birth does not depend on what ran before.
        shape.enableFixdEmitter = true;
    }

    // Init waits for the first call so that a test can still change the shape after construction.
    // It derives the matrix, angles and counters, so later changes to their inputs go unseen. The
    // returned reference is to the same particle each time, and the next call overwrites it.
    SubParticleData& Emit(const Matrix4x4& emitter = Matrix4x4::Identity()) {
        if (!initialised) shape.Init();
        initialised = true;
        ShapEmitter::SetEmitterData(setting, particle, shape, emitter);
        return particle;
    }

    MulParticleSetting setting;
    MulParticleShape shape;
    SubParticleData particle;
    bool initialised = false;
};

TEST(ParticleShape, SpreadAndArcQuantiseThePositions) {
    struct Case {
        float spread;
        int32_t positions;
    };
    // The count is 1 / spread, kept between 1 and 36: 0.25 gives 4 positions, 0.01 would give 100
    // and is cut to 36, and 3 still gives 1. With an arc of 90, four positions lie 22.5 degrees
    // apart.
    const Case cases[] = {{0, 36}, {1.0f / 36, 36}, {0.01f, 36}, {0.25f, 4}, {0.1f, 10}, {1, 1}, {3, 1}};
    for (const Case& c : cases) {
        MulParticleShape shape;
        shape.spread = c.spread;
        shape.arc = 90;
        shape.Init();
        EXPECT_EQ(shape.loopOrPingpongCounter, c.positions) << c.spread;
        EXPECT_EQ(shape.deltaAngle, 90.0f / static_cast<float>(c.positions)) << c.spread;
    }
    MulParticleShape shape;
    shape.Init();
    // Init lifts a spread or arc of 0 to 0.001. Position 35 is the last of 36, so its angle stops
    // one step short of the whole arc.
    EXPECT_EQ(shape.spread, 0.001f);
    EXPECT_EQ(shape.arc, 0.001f);
    EXPECT_EQ(shape.GetBetaRad(35), 0.001f / 36 * 35 * kDeg2Rad);

    MulParticleShape cone;
    cone.shape = ShapeType::Cone;
    cone.emitterRadius = 2;
    cone.emitterAngle = 45;
    cone.radiusThickness = 0.25f;
    cone.length = 3;
    cone.Init();
    // Thickness 0.25 keeps the outer quarter: radii from 1.5 to 2 and angles from 33.75 to 45
    // degrees. At 45 degrees a length of 3 widens the top by 3, to 5, and half way through the
    // band is 0.875 of that, 4.375.
    EXPECT_EQ(cone.thicknessStart, 1.5f);
    EXPECT_EQ(cone.thicknessEdge, 0.5f);
    EXPECT_EQ(cone.thicknessAngleMin, 33.75f);
    EXPECT_EQ(cone.thicknessAngleDetla, 11.25f);
    EXPECT_NEAR(cone.coneTopEXRadius, 3, 1e-5f);
    EXPECT_NEAR(cone.GetConeRadiusDistance(0.5f, 1), 4.375f, 1e-5f);
}

TEST(ParticleShape, AFreshShapeIsZeroUntilItsInitYetItsArcNeverDividesByZero) {
    MulParticleShape shape;
    EXPECT_EQ(shape.pingpongDir, 0);
    EXPECT_EQ(shape.shapeMatrix, Matrix4x4::Zero());
    // Before Init the shape counts one position, not none, so the loop's integer result stays 0
    // even at a speed of 2.5.
    EXPECT_EQ(shape.loopOrPingpongCounter, 1);
    shape.speed = 2.5f;
    EXPECT_EQ(shape.GetBetaRamdomLoop(), 0);
    EXPECT_EQ(shape.GetEdge(7), 0);

    shape.position = {1, 2, 3};
    shape.scale = Vector3::One();
    shape.Init();
    EXPECT_EQ(shape.pingpongDir, 1);
    EXPECT_EQ(shape.shapeMatrix.MultiplyPoint3x4({}), Vector3(1, 2, 3));
    shape.Clear();
    EXPECT_EQ(shape.pingpongDir, 0);
    EXPECT_EQ(shape.shapeMatrix, Matrix4x4::Zero());
}

TEST(ParticleShape, LoopAndPingpongWalkTheArc) {
    MulParticleShape loop;
    loop.shapeMode = ShapeMode::Loop;
    loop.speed = 1;
    loop.Init();
    std::vector<int32_t> visited;
    for (int i = 0; i < 38; ++i) visited.push_back(loop.GetBetaRamdomLoop());
    // The step is taken before the position is returned: the first call gives 1, and 0 comes at
    // the 36th.
    for (int i = 0; i < 38; ++i) EXPECT_EQ(visited[i], (i + 1) % 36) << i;

    MulParticleShape pingpong;
    pingpong.speed = 1.5f;
    pingpong.Init();
    visited.clear();
    for (int i = 0; i < 50; ++i) visited.push_back(pingpong.GetBetaRanomPingpong());
    // Out to 36, which is position 0, back down to 0 and out again.
    EXPECT_EQ(visited[0], 1);
    // The walk moves 1.5 a call and returns the whole part. Call 23 is at 34.5 and gives 34; call
    // 24 reaches 36, reads as 0 and turns back; call 48 reaches 0 and turns again.
    EXPECT_EQ(visited[22], 34);
    EXPECT_EQ(visited[23], 0);
    EXPECT_EQ(visited[24], 34);
    EXPECT_EQ(visited[46], 1);
    EXPECT_EQ(visited[47], 0);
    EXPECT_EQ(visited[48], 1);
    EXPECT_EQ(pingpong.pingpongDir, 1);

    pingpong.Reset();
    EXPECT_EQ(pingpong.GetBetaRanomPingpong(), 1);
}

TEST(ParticleShape, EachShapeDrawsInItsOwnOrder) {
    // A looping or pingpong arc takes its position from the counter and saves one draw: the sphere
    // goes from 2 to 1, the cone from 3 to 2. A box shell draws a face and two coordinates in
    // either mode. The counts matter because one extra draw shifts every later birth that reads
    // the same cursor.
    struct Case {
        const char* name;
        ShapeType type;
        ShapeMode mode;
        EmitFrom from;
        float randomizePosition;
        int32_t draws;
    };
    const Case cases[] = {
        {"sphere", ShapeType::Sphere, ShapeMode::Random, EmitFrom::Volume, 0, 2},
        {"looping sphere", ShapeType::Sphere, ShapeMode::Loop, EmitFrom::Volume, 0, 1},
        {"hemisphere", ShapeType::HemiSphere, ShapeMode::Random, EmitFrom::Volume, 0, 2},
        {"circle", ShapeType::Circle, ShapeMode::Random, EmitFrom::Volume, 0, 2},
        {"cone", ShapeType::Cone, ShapeMode::Random, EmitFrom::Volume, 0, 3},
        {"looping cone", ShapeType::Cone, ShapeMode::Pingpong, EmitFrom::Volume, 0, 2},
        {"edge", ShapeType::Edge, ShapeMode::Random, EmitFrom::Volume, 0, 1},
        {"looping edge", ShapeType::Edge, ShapeMode::Loop, EmitFrom::Volume, 0, 0},
        {"box volume", ShapeType::Box, ShapeMode::Random, EmitFrom::Volume, 0, 4},
        {"jittered box volume", ShapeType::Box, ShapeMode::Random, EmitFrom::Volume, 0.5f, 5},
        {"box shell", ShapeType::Box, ShapeMode::Loop, EmitFrom::Shell, 0, 3},
        {"box edge", ShapeType::Box, ShapeMode::Loop, EmitFrom::Edge, 0.5f, 4},
        {"unknown shape", static_cast<ShapeType>(9), ShapeMode::Random, EmitFrom::Volume, 0, 2},
    };
    for (const Case& c : cases) {
        ShapeFixture fixture(c.type, c.mode);
        fixture.shape.emitFrom = c.from;
        fixture.shape.randomizePosition = c.randomizePosition;
        GPUParticleCore::SetRandomNumberIndex(0);
        fixture.Emit();
        EXPECT_EQ(fixture.setting.fixedPosEmitterRandomIndex, c.draws) << c.name;
        // The shared cursor was set to 0 above and must still be there, since the draws belong to
        // the setting's own cursor.
        EXPECT_EQ(GPUParticleCore::GetRandomNumberIndex(), 0) << c.name;
        EXPECT_NEAR(Magnitude(fixture.particle.velocity), 1, 1e-5f) << c.name;
    }
}

TEST(ParticleShape, RandomArcPicksOneOfThePositions) {
    // The first integer draw is 162, position 18 of 36: half way round.
    ShapeFixture circle(ShapeType::Circle);
    circle.shape.radiusThickness = 0;
    const SubParticleData& particle = circle.Emit();
    ExpectNear(particle.startPosition, {-1, 0, 0});
    ExpectNear(particle.velocity, {-1, 0, 0});

    ShapeFixture sphere(ShapeType::Sphere);
    sphere.setting.fixedPosEmitterRandomIndex = 0;
    sphere.Emit();
    // r is the second even step, 2/512: the polar angle and the radius both come from it.
    const float theta = 2.0f / 512 * 180 * kDeg2Rad;
    // The half-way arc position tilts the direction towards negative x, and a polar angle of about
    // 0.7 degrees leaves it almost straight up.
    ExpectNear(sphere.particle.velocity, {-std::sin(theta), std::cos(theta), 0});
    ExpectNear(sphere.particle.startPosition, sphere.particle.velocity * (2.0f / 512));

    for (ShapeMode mode : {ShapeMode::Random, ShapeMode::Loop}) {
        ShapeFixture quarter(ShapeType::Circle, mode);
        // Four positions lie at quarter turns, so each start must sit on the x or z axis however
        // the arc is walked.
        quarter.shape.spread = 0.25f;
        quarter.shape.radiusThickness = 0;
        quarter.shape.randomLinearRange = 0.5f;
        for (int i = 0; i < 200; ++i) {
            const Vector3 at = quarter.Emit().startPosition;
            const bool onAxis = (std::abs(std::abs(at.x) - 1) < 1e-5f && std::abs(at.z) < 1e-5f) ||
                                (std::abs(std::abs(at.z) - 1) < 1e-5f && std::abs(at.x) < 1e-5f);
            EXPECT_TRUE(onAxis) << at.x << " " << at.z;
        }
    }
}

TEST(ParticleShape, RadiusThicknessChoosesRimOrDisc) {
    ShapeFixture rim(ShapeType::Circle);
    rim.shape.radiusThickness = 0;
    rim.shape.emitterRadius = 2;
    ShapeFixture disc(ShapeType::Circle);
    disc.shape.emitterRadius = 2;
    // Thickness 0 leaves just the rim, whereas the fixture's 1 opens the full disc. Tracking the
    // nearest start shows that the disc is filled close to its centre and not only in a band near
    // the edge.
    float nearest = 2;
    for (int i = 0; i < 300; ++i) {
        EXPECT_NEAR(Magnitude(rim.Emit().startPosition), 2, 1e-5f);
        EXPECT_EQ(rim.particle.startPosition.y, 0);
        const float distance = Magnitude(disc.Emit().startPosition);
        EXPECT_LE(distance, 2 + 1e-5f);
        nearest = std::min(nearest, distance);
    }
    EXPECT_LT(nearest, 0.1f);

    ShapeFixture hemisphere(ShapeType::HemiSphere);
    hemisphere.shape.randomLinearRange = 1;
    for (int i = 0; i < 300; ++i) EXPECT_GE(hemisphere.Emit().startPosition.y, -1e-6f);
}

TEST(ParticleShape, ConeOfNoAngleEmitsAlongItsAxis) {
    ShapeFixture cone(ShapeType::Cone);
    cone.shape.emitterAngle = 0;
    cone.shape.length = 4;
    for (int i = 0; i < 50; ++i) {
        const SubParticleData& particle = cone.Emit();
        // With no angle the starts do not spread over the base, although emitterRadius is 1; they
        // differ only in height, up to the length 4.
        EXPECT_EQ(particle.startPosition.x, 0);
        EXPECT_EQ(particle.startPosition.z, 0);
        EXPECT_GE(particle.startPosition.y, 0);
        EXPECT_LE(particle.startPosition.y, 4);
        ExpectNear(particle.velocity, {0, 1, 0});
    }

    // A wide cone: starts further out lean further out, and each start is within the cone's radius at its height.
    ShapeFixture wide(ShapeType::Cone);
    wide.shape.emitterAngle = 45;
    for (int i = 0; i < 100; ++i) {
        const SubParticleData& particle = wide.Emit();
        const float out = std::hypot(particle.startPosition.x, particle.startPosition.z);
        // The side of a 45 degree cone moves out by as much as it rises, so a start 0.5 up may be
        // at most 1.5 from the axis. The direction in turn leans no more than 45 degrees.
        EXPECT_LE(out, 1 + particle.startPosition.y + 1e-5f);
        EXPECT_GE(particle.velocity.y, std::cos(45 * kDeg2Rad) - 1e-5f);
    }
}

TEST(ParticleShape, EdgeAndTheMatricesPlaceTheStart) {
    ShapeFixture edge(ShapeType::Edge, ShapeMode::Loop);
    edge.shape.emitterRadius = 2;
    edge.shape.spread = 0.25f;
    std::vector<float> starts;
    for (int i = 0; i < 4; ++i) {
        starts.push_back(edge.Emit().startPosition.x);
        EXPECT_TRUE(edge.particle.velocity.Equals({0, 0, 1}));
    }
    // The edge is 2 long in all, from -1 to 1, with four positions 0.5 apart. Looping steps first,
    // so it begins at position 1, -1 + 0.5 = -0.5, and comes to -1 last; the far end 1 is not a
    // position.
    EXPECT_EQ(starts, (std::vector<float>{-0.5f, 0, 0.5f, -1}));

    // Scaled by 2, turned a quarter about y, raised by 1, then carried 10 along x by the emitter.
    ShapeFixture placed(ShapeType::Edge, ShapeMode::Loop);
    placed.shape.spread = 0.25f;
    placed.shape.emitterRadius = 2;
    placed.shape.scale = {2, 2, 2};
    placed.shape.rotation = {0, 90, 0};
    placed.shape.position = {0, 1, 0};
    placed.Emit(Matrix4x4::Translate({10, 0, 0}));
    // The first start is -0.5 on x: scaled to -1, turned to z = 1, raised to (0, 1, 1) and carried
    // to (10, 1, 1). The direction turns with it but ignores the offsets, and the scale of 2
    // leaves its length at 1.
    ExpectNear(placed.particle.startPosition, {10, 1, 1});
    ExpectNear(placed.particle.velocity, {1, 0, 0});
}

TEST(ParticleShape, BoxStartsOnItsFacesAndEdges) {
    // From cursor 3 the integer draw is 5, face 5 (z = −0.5), and the next two floats give the point on it.
    ShapeFixture shell(ShapeType::Box);
    shell.shape.emitFrom = EmitFrom::Shell;
    shell.setting.fixedPosEmitterRandomIndex = 3;
    shell.Emit();
    // Each draw loses 0.5 because the box is centred on the origin. The tolerance of 0 ties the
    // result to these exact values of the sequence.
    ExpectNear(shell.particle.startPosition, {0.652868f - 0.5f, 0.889402f - 0.5f, -0.5f}, 0);
    EXPECT_TRUE(shell.particle.velocity.Equals({0, 1, 0}));

    ShapeFixture edges(ShapeType::Box);
    edges.shape.emitFrom = EmitFrom::Edge;
    ShapeFixture volume(ShapeType::Box);
    for (int i = 0; i < 300; ++i) {
        const Vector3 at = edges.Emit().startPosition;
        int onFaces = 0;
        // On an edge of the box two coordinates lie on faces, and on a corner all three do, hence
        // at least 2.
        for (int axis = 0; axis < 3; ++axis) onFaces += std::abs(at[axis]) == 0.5f;
        EXPECT_GE(onFaces, 2) << at.x << " " << at.y << " " << at.z;
        const Vector3 inside = volume.Emit().startPosition;
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(inside[axis]), 0.5f);
    }
}

TEST(ParticleShape, ABoxVolumesJitterMovesItsPointAlongTheAxisOfTheDrawnFace) {
    // Faces 0 and 1 lie across y, 2 and 3 across x, 4 and 5 across z.
    constexpr int kAxisOfFace[6] = {1, 1, 0, 0, 2, 2};
    bool isFaceSeen[6] = {};
    for (int32_t cursor = 0; cursor < 200; ++cursor) {
        int32_t drawn = cursor;
        // Repeats the emission's first draw on a copy of the cursor, since the call advances its
        // argument, to learn which face the shape is about to pick.
        const int32_t face = GPUParticleCore::GetRandomNumbInt(true, drawn) % 6;
        ShapeFixture plain(ShapeType::Box);
        ShapeFixture jittered(ShapeType::Box);
        jittered.shape.randomizePosition = 0.5f;
        plain.setting.fixedPosEmitterRandomIndex = jittered.setting.fixedPosEmitterRandomIndex = cursor;
        const Vector3 from = plain.Emit().startPosition;
        const Vector3 to = jittered.Emit().startPosition;
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == kAxisOfFace[face]) continue;
            // Exact equality also demands that the jitter's extra draw comes after the point's
            // own; taken earlier, it would shift the other coordinates.
            EXPECT_EQ(to[axis], from[axis]) << "face " << face << ", axis " << axis;
        }
        const float jitter = to[kAxisOfFace[face]] - from[kAxisOfFace[face]];
        EXPECT_LE(std::abs(jitter), 0.5f + 1e-6f) << "face " << face;
        isFaceSeen[face] = isFaceSeen[face] || jitter != 0;
    }
    for (int face = 0; face < 6; ++face) EXPECT_TRUE(isFaceSeen[face]) << "face " << face;
}

TEST(ParticleShape, BoxDirectionsCanBeRandomOrSpherized) {
    ShapeFixture random(ShapeType::Box);
    random.shape.randomizeDirection = 1;
    random.shape.randomLinearRange = 1;
    ShapeFixture spherized(ShapeType::Box);
    spherized.shape.emitFrom = EmitFrom::Shell;
    spherized.shape.spherizeDirection = 1;
    // On an emitter this small the point's own length, left in, would bring the direction below the least length
    // that normalising takes whole, and the particle would start slower.
    const Matrix4x4 tiny = Matrix4x4::Scale(Vector3::One() * 0.005f);
    for (int i = 0; i < 300; ++i) {
        const Vector3 direction = random.Emit().velocity;
        EXPECT_EQ(direction.z, 0);
        EXPECT_GE(direction.x, -1e-6f);
        for (const Matrix4x4& emitter : {Matrix4x4::Identity(), tiny}) {
            // A uniform scale keeps directions, so the expected one can be taken from the placed
            // start itself on both emitters.
            const SubParticleData& particle = spherized.Emit(emitter);
            ExpectNear(particle.velocity, Normalized(particle.startPosition));
        }
    }
}

TEST(ParticleShape, FixedCursorReplaysTheSameBirths) {
    const auto cone = [] {
        auto fixture = std::make_unique<ShapeFixture>(ShapeType::Cone);
        fixture->shape.emitterAngle = 30;
        fixture->shape.randomLinearRange = 0.3f;
        fixture->setting.fixedPosEmitterRandomIndex = 40;
        return fixture;
    };
    const auto first = cone();
    const auto second = cone();
    std::vector<Vector3> starts;
    for (int i = 0; i < 20; ++i) starts.push_back(first->Emit().startPosition);
    // Moves the shared sequence between the two runs; the second must still match, because it
    // reads from its own cursor at 40.
    GPUParticleCore::GetRandomNumb();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(second->Emit().startPosition.Equals(starts[i])) << i;
    EXPECT_FALSE(starts[0].Equals(starts[1]));
}

TEST(ParticleDirections, NormaliseAndPitchYaw) {
    Vector3 zero;
    ShapEmitter::Normalize(zero);
    EXPECT_TRUE(zero.Equals({}));
    Vector3 v{3, 0, 4};
    ShapEmitter::Normalize(v);
    EXPECT_TRUE(v.Equals({0.6f, 0, 0.8f}));
    Vector3 move, start;
    // Pitch is measured from +y and yaw turns from x towards z. A pitch of 90 degrees is thus
    // level, while a pitch of 0 points straight up whatever the yaw. The start is the move without
    // its y, so there it falls to zero.
    ShapEmitter::GetDirMoveAndStartPosByPtchYaw(kPi / 2, 0, move, start);
    ExpectNear(move, {1, 0, 0});
    ExpectNear(start, {1, 0, 0});
    ShapEmitter::GetDirMoveAndStartPosByPtchYaw(0, 1, move, start);
    EXPECT_TRUE(move.Equals({0, 1, 0}));
    EXPECT_TRUE(start.Equals({}));
    ShapEmitter::GetMoveDirWithoutYByPtchYaw(kPi / 2, move);
    ExpectNear(move, {0, 0, 1});
}

TEST(ParticleRate, ModesOfTheRateCurve) {
    RateOverTime rate;
    rate.minMaxCurveValue.minMaxValue = {2, 4};
    rate.rateOverTime_Lerp = 0.5f;
    EXPECT_EQ(rate.GetRate(0.3f), 2);
    rate.minMaxCurveValue.mode = ParticleCurveMode::TwoConstants;
    EXPECT_EQ(rate.GetRate(0.3f), 4);
    rate.minMaxCurveValue.mode = ParticleCurveMode::Curve;
    // A segment holds two lines, each as a start and a slope. At 0.25 the lower one gives 1 + 0.25
    // * 2 = 1.5. At 0.5 the two give 2 and 20, and the lerp of 0.5 lands half way, at 11.
    rate.minMaxCurveValue.curveValueMinMAX = {{1, 2, 10, 20}};
    EXPECT_EQ(rate.GetRate(0.25f), 1.5f);
    rate.minMaxCurveValue.mode = ParticleCurveMode::TwoCurves;
    EXPECT_EQ(rate.GetRate(0.5f), 11);
    rate.minMaxCurveValue.mode = static_cast<ParticleCurveMode>(4);
    EXPECT_EQ(rate.GetRate(0.5f), 0.001f);

    GPUParticleCore::SetRandomNumberIndex(0);
    rate.SetStartData();
    // The lerp is drawn from the shared cursor, so this value holds only because the cursor was
    // set to 0 first.
    EXPECT_EQ(rate.rateOverTime_Lerp, 0.882854f);

    // A record may name the curve without the highest rate, so a pooled rate comes back as made, not with the highest
    // rate and the curve of the system that used it last.
    RateOverTime* pooled = MulParticleMeshDataPool::GetRateOverTime();
    pooled->maxValue = 30;
    pooled->minMaxCurveValue.mode = ParticleCurveMode::TwoConstants;
    pooled->minMaxCurveValue.minMaxValue = {2, 4};
    MulParticleMeshDataPool::Release(pooled);
    RateOverTime* again = MulParticleMeshDataPool::GetRateOverTime();
    // Getting the very same object back makes the checks below meaningful, as a new one would hold
    // the defaults anyway.
    EXPECT_EQ(again, pooled);
    EXPECT_EQ(again->maxValue, 0);
    EXPECT_EQ(again->minMaxCurveValue.mode, ParticleCurveMode::Constant);
    EXPECT_EQ(again->GetRate(0.5f), 0);
    MulParticleMeshDataPool::Release(again);
}

std::vector<int32_t> Fire(BurstEmitData& state, float deltaTime, int frames) {
    std::vector<int32_t> fired;
    for (int i = 0; i < frames; ++i) fired.push_back(state.EmitCount(deltaTime));
    return fired;
}

TEST(ParticleBursts, CyclesFireAfterTheDelay) {
    BurstData delayed;
    delayed.delayTime = 0.5f;
    BurstEmitData state(delayed);
    state.Clear();
    // The frames end at 0.2, 0.4 and 0.6, so the third is the first past the delay of 0.5. Each
    // frame spans two intervals of 0.1 but still fires one cycle of 5.
    EXPECT_EQ(Fire(state, 0.2f, 6), (std::vector<int32_t>{0, 0, 5, 5, 5, 5}));

    BurstData three;
    three.isLoop = false;
    three.cyclesCount = 3;
    three.emitCount = 2;
    BurstEmitData counted(three);
    counted.Clear();
    EXPECT_EQ(Fire(counted, 0.1f, 5), (std::vector<int32_t>{2, 2, 2, 0, 0}));
    // Clear starts the cycles over; without it the spent state would go on returning 0.
    counted.Clear();
    EXPECT_EQ(Fire(counted, 0.1f, 5), (std::vector<int32_t>{2, 2, 2, 0, 0}));
    EXPECT_EQ(counted.BurstDataEmitCount(), 2);

    // A long frame fires one cycle and carries the rest of its time.
    BurstEmitData slow(delayed);
    slow.Clear();
    EXPECT_EQ(slow.EmitCount(1), 5);
    // The frame of 1 pays the delay of 0.5 and leaves 0.5. The next call adds no time, yet 0.5
    // covers another interval, so it fires and pays 0.1.
    EXPECT_NEAR(slow.PassTime(), 0.5f, 1e-6f);
    EXPECT_EQ(slow.EmitCount(0), 5);
    EXPECT_NEAR(slow.PassTime(), 0.4f, 1e-6f);
}

TEST(ParticleBursts, MostAliveAtOnce) {
    BurstData looping;
    BurstData three;
    three.isLoop = false;
    three.cyclesCount = 3;
    BurstData many = three;
    many.cyclesCount = 20;
    // A margin of 0.001 is taken off the interval: 1 / 0.099 is about 10.1, rounded up to 11
    // cycles of 5. A finite burst is held to its own cycles, 3 giving 15, while 20 cycles are cut
    // to the same 11.
    EXPECT_EQ(looping.CalcMaxCount(1), 55);
    EXPECT_EQ(three.CalcMaxCount(1), 15);
    EXPECT_EQ(many.CalcMaxCount(1), 55);
    // 0.99 / 0.099 is 10 in float, where a double quotient lies just above and would round up to 11 cycles.
    EXPECT_EQ(looping.CalcMaxCount(0.99f), 50);

    MulBursts bursts;
    EXPECT_EQ(bursts.GetMaxCount(1), 0);
    bursts.burstDatas = {looping, three};
    EXPECT_EQ(bursts.GetMaxCount(1), 70);
    bursts.Clear();
    EXPECT_TRUE(bursts.burstDatas.empty());
}

TEST(ParticleBursts, WildEntriesKeepTheCapacityWithinItsCap) {
    struct Case {
        const char* name;
        float interval;
        int32_t emitCount;
        int32_t cyclesCount;
        float lifeTime;
        int32_t expected;
    };
    // The default burst loops, so a cyclesCount of 1 does not limit these cases: 1 / 0.001 gives
    // 1000 cycles of 5. A negative count, a negative life and a life that is not a number give 0,
    // and a huge count stops at kMaxParticleCapacity.
    const Case cases[] = {
        // An interval of the margin itself would divide by zero; one at or below it fires at most once a margin.
        {"interval of the margin", 0.001f, 5, 1, 1, 5000},
        {"interval 0", 0, 5, 1, 1, 5000},
        {"negative interval", -1, 5, 1, 1, 5000},
        {"negative count", 0.1f, -5, 1, 1, 0},
        {"huge count", 0.1f, kIntMax, 1, 1, kMaxParticleCapacity},
        {"life not a number", 0.1f, 5, 1, std::nanf(""), 0},
        {"negative life", 0.1f, 5, 1, -3, 0},
    };
    for (const Case& c : cases) {
        BurstData burst;
        burst.interval = c.interval;
        burst.emitCount = c.emitCount;
        burst.cyclesCount = c.cyclesCount;
        EXPECT_EQ(burst.CalcMaxCount(c.lifeTime), c.expected) << c.name;
    }
    BurstData negative;
    negative.emitCount = -5;
    BurstEmitData state(negative);
    state.Clear();
    EXPECT_EQ(state.EmitCount(0.2f), 0) << "a negative count emits nothing";

    // The capacity of the stand system: 11 from the rate, 110 more from a looping burst.
    MulParticleSetting setting;
    setting.rateOverTime = 5;
    MulBursts bursts;
    bursts.burstDatas.resize(1);
    // The rate gives 5 * 2.1 = 10.5, rounded up to 11; 2.1 / 0.099 is about 21.2, so 22 cycles of
    // 5 make 110.
    EXPECT_EQ(setting.MaxParticleCount(2.1f) + bursts.GetMaxCount(2.1f), 121);
}

}  // namespace
}  // namespace skiff::test
