#include <gmock/gmock.h>

#include "host/math/geometry.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

TEST(Quaternion, FollowsTheLeftHandedZxyConvention) {
    EXPECT_THAT(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), IsNear(Vector3::Right()));
    EXPECT_THAT(Quaternion::Euler(90, 0, 0) * Vector3::Up(), IsNear(Vector3::Forward()));
    EXPECT_THAT(Quaternion::Euler(90, 90, 90) * Vector3::Right(), IsNear(Vector3::Right()));
    EXPECT_THAT(Quaternion::LookRotation({1, -1, 0}).GetEulerAngles(), IsNear(Vector3(45, 90, 0)));
    EXPECT_THAT(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), IsNear(Vector3::Up()));
    EXPECT_THAT(Quaternion::FromToRotation({2, 0, 0}, {-1, 0, 0}) * Vector3::Right(), IsNear(-Vector3::Right()));
}

TEST(Quaternion, EulerAnglesReadBackFromZeroToAFullTurn) {
    const std::pair<Vector3, Vector3> cases[] = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, -20, -30}, {350, 340, 330}}, {{0, 360, 0}, {0, 0, 0}},
        {{90, 50, 20}, {90, 30, 0}},  {{-90, 50, 20}, {270, 70, 0}},      {{0, 0, 180}, {0, 0, 180}},
    };
    for (const auto& [given, read] : cases) EXPECT_THAT(Quaternion::Euler(given).GetEulerAngles(), IsNear(read, 0.05f));
}

TEST(Quaternion, AnArcMeasuredOnceGivesEverySlerpToTheBit) {
    // Neighbours a frame apart, a wide turn, the long way round (which flips), and one so near that it is a line.
    const std::pair<Quaternion, Quaternion> pairs[] = {
        {Quaternion::Euler(10, 20, 30), Quaternion::Euler(12, 21, 29)},
        {Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 170, 0)},
        {Quaternion::Euler(0, 10, 0), Quaternion(-Quaternion::Euler(0, 40, 0).ToVector4())},
        {Quaternion::Euler(5, 5, 5), Quaternion::Euler(5, 5, 5.00001f)},
    };
    for (const auto& [from, to] : pairs) {
        const SlerpArc arc(from, to);
        for (const float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.73f, 0.999995f, 1.0f}) {
            EXPECT_TRUE(arc.At(t).Equals(Quaternion::Slerp(from, to, t)))
                << ToText(from) << " to " << ToText(to) << " at " << t;
        }
    }
    EXPECT_FALSE(SlerpArc(Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 170, 0)).isLinear);
    EXPECT_TRUE(SlerpArc(Quaternion::Euler(5, 5, 5), Quaternion::Euler(5, 5, 5.00001f)).isLinear);
}

TEST(Matrix, ComposesDecomposesAndInverts) {
    const Quaternion rotation = Quaternion::Euler(10, 70, 200);
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, rotation, {-2, 3, 4});
    const Vector3 point(5, 6, 7);
    EXPECT_THAT(m.MultiplyPoint3x4(point), IsNear(Vector3(1, 2, 3) + rotation * Vector3(-10, 18, 28)));
    EXPECT_THAT(m.GetLossyScale(), IsNear(Vector3(-2, 3, 4)));
    EXPECT_LT(Quaternion::Angle(m.GetRotation(), rotation), 0.1f);
    EXPECT_THAT((m.Inverse() * m).MultiplyPoint(point), IsNear(point));
    EXPECT_THAT((m.InverseAffine() * m).MultiplyPoint(point), IsNear(point));
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).InverseAffine().Equals(Matrix4x4::Zero()));
}

TEST(Frustum, ACameraSeesWhatIsAheadOfIt) {
    const Matrix4x4 viewProjection =
        Matrix4x4::Perspective(90, 1, 1, 100) * Matrix4x4::View({0, 0, -10}, Quaternion::Identity());
    EXPECT_THAT(viewProjection.MultiplyPoint({10, 5, 0}).XY(), IsNear(Vector2(1, 0.5f)));

    const std::pair<Vector3, bool> cases[] = {
        {{0, 0, 0}, true}, {{11, 0, 0}, true}, {{13, 0, 0}, false}, {{0, 0, -12}, false}, {{0, 0, 92}, false}};
    for (const auto& [center, isSeen] : cases) {
        EXPECT_EQ(TestPlanesBounds(CalculateFrustum(viewProjection), {center, Vector3::One()}), isSeen) << center;
    }
}

}  // namespace
}  // namespace skiff
