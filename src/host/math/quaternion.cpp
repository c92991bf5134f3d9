/*
 * Builds, blends, applies and takes apart rotations, handing the arithmetic to glm through ToGlm
 * and FromGlm. Degrees at the interface become radians on the way in. Directions are normalised
 * first, and one too short to normalise leads to the identity. LookRotation falls back on
 * FromToRotation, and Slerp ends in Normalized.
 */
#include "host/math/quaternion.h"

#include <algorithm>

#include "host/math/glm_bridge.h"

namespace skiff {
namespace {

/// Degrees in [0, 360). Rounding noise just below zero reads as zero, not as a full turn.
float ToPositiveDegrees(double radians) {
    // An angle of -0.00005 reads as 0, while -90 becomes 270.
    constexpr double kNoiseDegrees = 1e-4;
    const double degrees = glm::degrees(radians);
    return static_cast<float>(degrees < -kNoiseDegrees ? degrees + 360 : degrees > 0 ? degrees : 0);
}

}  // namespace

Quaternion Quaternion::Euler(Vector3 angles) {
    return AngleAxis(angles.y, Vector3::Up()) * AngleAxis(angles.x, Vector3::Right()) *
           AngleAxis(angles.z, Vector3::Forward());
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
    axis = skiff::Normalized(axis);
    return axis.Equals({}) ? Identity() : FromGlm(glm::angleAxis(angle * kDeg2Rad, ToGlm(axis)));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    forward = skiff::Normalized(forward);
    if (forward.Equals({})) return Identity();
    const Vector3 right = skiff::Normalized(Cross(up, forward));
    // With `up` along `forward` there is no sideways axis, so the plain turn from z stands in.
    if (right.Equals({})) return FromToRotation(Vector3::Forward(), forward);
    // The columns are where x, y and z end up. The middle one is the cross of two perpendicular
    // unit vectors, so it needs no normalising.
    return FromGlm(glm::quat_cast(glm::mat3(ToGlm(right), ToGlm(Cross(forward, right)), ToGlm(forward))));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    from = skiff::Normalized(from);
    to = skiff::Normalized(to);
    return from.Equals({}) || to.Equals({}) ? Identity() : FromGlm(glm::quat(ToGlm(from), ToGlm(to)));
}

Quaternion Quaternion::Slerp(Quaternion from, Quaternion to, float t) {
    return FromGlm(glm::slerp(ToGlm(from), ToGlm(to), t)).Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value; the minimum keeps rounding from
    // taking acos out of its domain. A dot product of 0.7071 gives 2 * 45 = 90 degrees.
    return 2 * std::acos(std::min(std::abs(Dot(a.ToVector4(), b.ToVector4())), 1.0f)) * kRad2Deg;
}

Vector3 Quaternion::GetEulerAngles() const {
    constexpr double kGimbalLockCosine = 1e-5;
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(w, x, y, z)));
    // Not negative, so the pitch lies within -90 to 90 before it is wrapped: -30 comes out as 330.
    const double pitchCosine = std::hypot(m[2][0], m[2][2]);
    const float pitch = ToPositiveDegrees(std::atan2(-m[2][1], pitchCosine));

    // Looking straight up or down, yaw and roll turn about the same axis: yaw takes all of it.
    if (pitchCosine < kGimbalLockCosine) return {pitch, ToPositiveDegrees(std::atan2(-m[0][2], m[0][0])), 0};
    return {pitch, ToPositiveDegrees(std::atan2(m[2][0], m[2][2])), ToPositiveDegrees(std::atan2(m[0][1], m[1][1]))};
}

Quaternion Quaternion::Normalized() const {
    const float length = Magnitude(ToVector4());
    return length > kLeastDirectionLength ? Quaternion(ToVector4() / length) : Identity();
}

Quaternion Quaternion::operator*(Quaternion q) const {
    return FromGlm(ToGlm(*this) * ToGlm(q));
}

Vector3 Quaternion::operator*(Vector3 v) const {
    return FromGlm(ToGlm(*this) * ToGlm(v));
}

std::string ToText(Quaternion q) {
    return ToText(q.ToVector4());
}

}  // namespace skiff
