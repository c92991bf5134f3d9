#pragma once

#include <string>

#include "host/math/vector.h"

namespace skiff {

/// A rotation; the identity unless given. Angles are degrees. Euler angles apply z, then x, then y.
struct Quaternion {
    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr explicit Quaternion(Vector4 v) : x(v.x), y(v.y), z(v.z), w(v.w) {}

    static constexpr Quaternion Identity() { return {}; }
    static Quaternion Euler(Vector3 angles);
    static Quaternion Euler(float x, float y, float z) { return Euler({x, y, z}); }
    static Quaternion AngleAxis(float angle, Vector3 axis);
    /// Turns z onto `forward` with y as near `up` as may be. The identity when `forward` has no direction.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    /// Along the shorter arc. `t` is not clamped.
    static Quaternion Slerp(Quaternion from, Quaternion to, float t);
    static float Angle(Quaternion a, Quaternion b);

    /// Each from 0 up to, but not including, 360.
    Vector3 GetEulerAngles() const;
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    /// The identity when there is nothing to normalise.
    Quaternion Normalized() const;
    constexpr Vector4 ToVector4() const { return {x, y, z, w}; }

    /// Applies `q` first.
    Quaternion operator*(Quaternion q) const;
    Vector3 operator*(Vector3 v) const;
    /// Allows for rounding; `Equals` is exact.
    constexpr bool operator==(const Quaternion& q) const { return Dot(ToVector4(), q.ToVector4()) > 0.999999f; }
    constexpr bool Equals(Quaternion q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }

    float x = 0, y = 0, z = 0, w = 1;
};

std::string ToText(Quaternion q);

}  // namespace skiff
