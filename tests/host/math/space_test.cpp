/*
 * Checks rotations, matrices and frustum culling against values worked out by hand and against
 * slow reference versions written here. ExactSlerp gives the arcs that RotationArc and
 * SlerpByFraction must meet within a tolerance, whereas PlainTRS and PlainInverseAffine have to be
 * matched bit for bit through IsSameMatrix. The random tests seed their generator with a constant,
 * so that a failure can be repeated.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <limits>
#include <random>

#include "host/math/geometry.h"
#include "host/math/rotation_arc.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

TEST(Quaternion, FollowsTheLeftHandedZxyConvention) {
    EXPECT_THAT(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), IsNear(Vector3::Right()));
    EXPECT_THAT(Quaternion::Euler(90, 0, 0) * Vector3::Up(), IsNear(Vector3::Forward()));
    // Z turns first, then X, then Y: right goes to up, up to forward, and forward back to right.
    // In the order Y, X, Z it would end at left instead.
    EXPECT_THAT(Quaternion::Euler(90, 90, 90) * Vector3::Right(), IsNear(Vector3::Right()));
    EXPECT_THAT(Quaternion::LookRotation({1, -1, 0}).GetEulerAngles(), IsNear(Vector3(45, 90, 0)));
    // The direction is parallel to the world's up, so the cross product of the two is zero and
    // gives no right axis to build on.
    EXPECT_THAT(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), IsNear(Vector3::Up()));
    // Opposite directions leave the axis of the half turn open, and the differing lengths must not
    // matter.
    EXPECT_THAT(Quaternion::FromToRotation({2, 0, 0}, {-1, 0, 0}) * Vector3::Right(), IsNear(-Vector3::Right()));
}

TEST(Quaternion, EulerAnglesReadBackFromZeroToAFullTurn) {
    // At a pitch of 90 or -90 degrees, yaw and roll turn about the same line, so that just their
    // combination can be read back. It is reported as yaw with a roll of 0: 50 - 20 = 30 looking
    // down, 50 + 20 = 70 looking up.
    const std::pair<Vector3, Vector3> cases[] = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, -20, -30}, {350, 340, 330}}, {{0, 360, 0}, {0, 0, 0}},
        {{90, 50, 20}, {90, 30, 0}},  {{-90, 50, 20}, {270, 70, 0}},      {{0, 0, 180}, {0, 0, 180}},
    };
    for (const auto& [given, read] : cases) EXPECT_THAT(Quaternion::Euler(given).GetEulerAngles(), IsNear(read, 0.05f));
}

/// The slerp of two unit rotations along the shorter arc, worked out in double precision.
Vector4 ExactSlerp(Vector4 from, Vector4 to, double t) {
    double cosAngle = 0;
    for (int c = 0; c < 4; ++c) cosAngle += double{from[c]} * to[c];
    // A quaternion and its negative are the same rotation, so a negative dot product flips `to`
    // and picks the shorter arc. The result keeps the sign of `from`, which matters because the
    // test compares component by component.
    const double side = cosAngle < 0 ? -1 : 1;
    // Rounding can lift the cosine of two equal rotations just above 1, where acos would return
    // NaN.
    const double angle = std::acos(std::min(std::abs(cosAngle), 1.0));
    Vector4 exact;
    for (int c = 0; c < 4; ++c) {
        // As the angle nears zero the sines vanish together and the quotient would become 0 / 0,
        // so a straight line stands in for the arc.
        exact[c] = static_cast<float>(angle < 1e-12
                                          ? from[c] + t * (side * to[c] - from[c])
                                          : (std::sin((1 - t) * angle) * from[c] + std::sin(t * angle) * side * to[c]) /
                                                std::sin(angle));
    }
    return exact;
}

TEST(RotationArc, StaysWithinAFewUnitsOfTheLastPlaceOfTheExactArcAndOfUnitLength) {
    // Wide turns up to the right angle of two opposite rotations, turns either side of 45 degrees, where the slerp by
    // a fraction changes its method, the neighbouring frames of a clip, and arcs so short that they are taken as
    // lines; then either way round.
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> along(0, 1);
    // The spread scales the random step that is added to `from`: at 4 the step dominates, at 1e-4
    // the two rotations nearly coincide. Six spreads against a period of twelve let each spread
    // meet `to` with either sign.
    const float spreads[] = {4, 1.2f, 0.8f, 0.3f, 0.02f, 1e-4f};
    struct Worst {
        float offArc = 0, offUnit = 0;
        void Take(Vector4 fast, Vector4 exact) {
            for (int c = 0; c < 4; ++c) offArc = std::max(offArc, std::abs(fast[c] - exact[c]));
            offUnit = std::max(offUnit, std::abs(Magnitude(fast) - 1));
        }
    } arcs, fractions;
    for (int k = 0; k < 60000; ++k) {
        const Vector4 from = Normalized(Vector4(normal(random), normal(random), normal(random), normal(random)));
        const Vector4 step(normal(random), normal(random), normal(random), normal(random));
        Vector4 to = Normalized(from + step * spreads[k % 6]);
        if (k % 12 >= 6) to = -to;
        const RotationArc arc{Quaternion(from), Quaternion(to)};
        for (const float t : {0.0f, along(random), along(random), 0.5f, 0.999995f, 1.0f}) {
            const Vector4 exact = ExactSlerp(from, to, t);
            arcs.Take(arc.At(t).ToVector4(), exact);
            fractions.Take(SlerpByFraction(t)(Quaternion(from), Quaternion(to)).ToVector4(), exact);
        }
    }
    for (const Worst& worst : {arcs, fractions}) {
        EXPECT_LT(worst.offArc, 5e-7f);
        EXPECT_LT(worst.offUnit, 5e-7f);
    }
    const Quaternion still = Quaternion::Euler(0, 0, 0), turned = Quaternion::Euler(0, 170, 0);
    EXPECT_TRUE(SlerpByFraction(-0.5f)(still, turned).Equals(SlerpByFraction(0)(still, turned))) << "t is clamped";
    // The angle between two quaternions is half the turn between their rotations. The 170 degree
    // turn is therefore an arc of 85 degrees and the 60 degree turn below an arc of 30, one on
    // each side of the 45 where the method changes.
    EXPECT_TRUE(SlerpByFraction(0.5f)(still, turned) == Quaternion::Euler(0, 85, 0));
    EXPECT_TRUE(SlerpByFraction(0.5f)(still, Quaternion::Euler(0, 60, 0)) == Quaternion::Euler(0, 30, 0));

    const RotationArc wide{Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 170, 0)};
    EXPECT_FALSE(wide.isLinear);
    EXPECT_TRUE(wide.At(-0.5f).Equals(wide.At(0))) << "t is clamped";
    EXPECT_TRUE(wide.At(1.5f).Equals(wide.At(1)));
    EXPECT_TRUE(wide.At(0.5f) == Quaternion::Euler(0, 85, 0));
    // The rotations are about 1e-5 degrees apart, and the cosine of so small an angle rounds to 1
    // in a float.
    EXPECT_TRUE(RotationArc(Quaternion::Euler(5, 5, 5), Quaternion::Euler(5, 5, 5.00001f)).isLinear);
}

TEST(Matrix, ComposesDecomposesAndInverts) {
    const Quaternion rotation = Quaternion::Euler(10, 70, 200);
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, rotation, {-2, 3, 4});
    const Vector3 point(5, 6, 7);
    EXPECT_THAT(m.MultiplyPoint3x4(point), IsNear(Vector3(1, 2, 3) + rotation * Vector3(-10, 18, 28)));
    // A matrix shows that an odd number of axes is mirrored but not which, so the negative scale
    // has to sit on x to be read back as it was given.
    EXPECT_THAT(m.GetLossyScale(), IsNear(Vector3(-2, 3, 4)));
    EXPECT_LT(Quaternion::Angle(m.GetRotation(), rotation), 0.1f);
    EXPECT_THAT((m.Inverse() * m).MultiplyPoint(point), IsNear(point));
    EXPECT_THAT((m.InverseAffine() * m).MultiplyPoint(point), IsNear(point));
    // A scale of 0 on y makes the determinant 0, and the answer is then the zero matrix rather
    // than infinities.
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).InverseAffine().Equals(Matrix4x4::Zero()));
}

/// The pose matrix and its inverse one float at a time, by the textbook formulas, which the lanes must round as.
Matrix4x4 PlainTRS(Vector3 p, Quaternion q, Vector3 s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const Vector3 x(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy));
    const Vector3 y(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx));
    const Vector3 z(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy));
    // The scaled axes carry w = 0 and the position w = 1. Nothing normalises the quaternion, so
    // one of another length distorts the axes, and TRS has to distort them alike.
    return {Vector4(x * s.x), Vector4(y * s.y), Vector4(z * s.z), Vector4(p, 1)};
}

Matrix4x4 PlainInverseAffine(const Matrix4x4& m) {
    const Vector3 x = m.columns[0].XYZ(), y = m.columns[1].XYZ(), z = m.columns[2].XYZ();
    const float determinant = Dot(x, Cross(y, z));
    // Besides zero this turns away subnormal, infinite and NaN determinants, whose reciprocal may
    // overflow or carry no meaning.
    if (!std::isnormal(determinant)) return Matrix4x4::Zero();
    const float scale = 1 / determinant;
    const Vector3 a = Cross(y, z) * scale, b = Cross(z, x) * scale, c = Cross(x, y) * scale;
    const Vector3 p = m.GetPosition();
    // The vectors a, b and c are the rows of the inverse, hence the gathering of their x, y and z
    // parts into columns. The last column undoes the translation after the axes have been undone.
    return {{a.x, b.x, c.x, 0}, {a.y, b.y, c.y, 0}, {a.z, b.z, c.z, 0}, {-Dot(a, p), -Dot(b, p), -Dot(c, p), 1}};
}

/// Bit for bit, zeros keeping their signs; any NaN matches any NaN.
testing::AssertionResult IsSameMatrix(const Matrix4x4& actual, const Matrix4x4& expected) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            const float a = actual(row, column), e = expected(row, column);
            if (std::isnan(a) && std::isnan(e)) continue;
            if (std::memcmp(&a, &e, sizeof(float)) != 0) {
                return testing::AssertionFailure()
                       << "row " << row << ", column " << column << ": " << a << " against " << e;
            }
        }
    }
    return testing::AssertionSuccess();
}

TEST(Matrix, PosesAndTheirInversesRoundAsTheFormulasOfOneFloatAtATime) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1), magnitude(0.001f, 1000), offset(-1000, 1000);
    std::bernoulli_distribution isNegative(0.3), isUnit(0.8);
    const auto check = [](Vector3 position, Quaternion rotation, Vector3 scale) {
        const Matrix4x4 pose = Matrix4x4::TRS(position, rotation, scale);
        // With an identity rotation the formulas multiply zeros by the scale, so that a scale of
        // -2 leaves -0 off the diagonal. Such a pose is not held to those signs, but its inverse
        // is still checked below, starting from the pose as TRS built it.
        if (!rotation.Equals({})) {
            EXPECT_TRUE(IsSameMatrix(pose, PlainTRS(position, rotation, scale))) << rotation;
        }
        EXPECT_TRUE(IsSameMatrix(pose.InverseAffine(), PlainInverseAffine(pose))) << rotation << ", " << scale;
    };
    for (int pose = 0; pose < 2000; ++pose) {
        // Mostly unit rotations, as poses have, and some of any length, which the formulas take as they are.
        Vector4 q(unit(random), unit(random), unit(random), unit(random));
        if (isUnit(random)) q = Normalized(q);
        Vector3 scale(magnitude(random), magnitude(random), magnitude(random));
        for (int axis = 0; axis < 3; ++axis) scale[axis] *= isNegative(random) ? -1 : 1;
        check({offset(random), offset(random), offset(random)}, Quaternion(q.x, q.y, q.z, q.w), scale);
    }

    // Scales without an inverse, signed zeros, values that are not finite, and the upright shortcut.
    const float infinity = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Quaternion turned = Quaternion::Euler(30, 40, 50);
    // Scales of 1e-30 and 1e-10 give a determinant near 1e-40, which is subnormal, and products of
    // 1e20 with itself leave the range of a float. The rotation with w = -1 turns nothing, yet its
    // components differ from the identity's.
    const std::pair<Quaternion, Vector3> cases[] = {
        {turned, {0, 2, 3}},
        {turned, {0, 0, 0}},
        {turned, {-0.0f, -1, 1}},
        {turned, {1e-30f, 1e-10f, 1}},
        {turned, {1e20f, 1e20f, 1e20f}},
        {turned, {infinity, 1, 1}},
        {turned, {nan, 1, 1}},
        {{0, 0, 0, -1}, {-1, 2, -3}},
        {{0, 0, 0, 0}, {1, 1, 1}},
        {{0, -0.0f, 0, 1}, {-2, 1, 1}},
        {{}, {-2, 0, 4}},
        {Quaternion::Euler(0, 180, 0), {-1, -1, -1}},
    };
    for (const auto& [rotation, scale] : cases) check({4, -5, 6}, rotation, scale);
    check({nan, 0, infinity}, turned, {1, 2, 3});
}

TEST(Frustum, ACameraSeesWhatIsAheadOfIt) {
    // The camera stands 10 behind the origin with a field of view of 90 degrees, so at z = 0 it
    // sees 10 to each side. The point (10, 5, 0) thus lands on the right edge, half-way up from
    // the centre.
    const Matrix4x4 viewProjection =
        Matrix4x4::Perspective(90, 1, 1, 100) * Matrix4x4::View({0, 0, -10}, Quaternion::Identity());
    EXPECT_THAT(viewProjection.MultiplyPoint({10, 5, 0}).XY(), IsNear(Vector2(1, 0.5f)));

    // At x = 11 the centre is outside the view but the box still reaches in; at 13 it no longer
    // does. The last two lie behind the camera and at a distance of 102, past the far plane at
    // 100.
    const std::pair<Vector3, bool> cases[] = {
        {{0, 0, 0}, true}, {{11, 0, 0}, true}, {{13, 0, 0}, false}, {{0, 0, -12}, false}, {{0, 0, 92}, false}};
    for (const auto& [center, isSeen] : cases) {
        EXPECT_EQ(TestPlanesBounds(CalculateFrustum(viewProjection), {center, Vector3::One()}), isSeen) << center;
    }
}

}  // namespace
}  // namespace skiff
