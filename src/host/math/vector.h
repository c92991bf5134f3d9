/*
 * Supplies the float vectors of two, three and four components, and the arithmetic on them. The
 * members do the work by component, while the free templates build on Dot, SqrMagnitude and
 * Magnitude and serve the three float types alike. Vectors are passed by value, and the compound
 * assignments are written in terms of the member operators, so a change to those carries over.
 * Lengths are guarded where a direction is needed; plain division is not.
 */
#pragma once

#include <cmath>
#include <string>

#include "host/base/numeric.h"

// Space is left-handed: x right, y up, z forward.
//
// `==` on these vectors allows for rounding: it holds within a squared distance of 1e-10. `Equals` is exact.
// An index past the last component gives the last component.
namespace skiff {

// Compared with a squared distance, so it stands for about 1e-5 in length. Such equality does not
// carry over: 0 equals 0.8e-5 and that equals 1.6e-5, yet 0 does not equal 1.6e-5. Do not use it
// for hashing or sorting.
constexpr float kVectorEqualSqrDistance = 9.99999944e-11f;
/// A vector no longer than this has no direction, and normalises to zero.
constexpr float kLeastDirectionLength = 1e-5f;

struct Vector2 {
    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    static constexpr Vector2 Zero() { return {}; }
    static constexpr Vector2 One() { return {1, 1}; }

    // Returns a reference into the vector, through which Min writes its result. A negative index
    // also gives the last component.
    constexpr float& operator[](int axis) { return axis == 0 ? x : y; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : y; }
    constexpr bool Equals(Vector2 v) const { return x == v.x && y == v.y; }

    constexpr Vector2 operator+(Vector2 v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(Vector2 v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2 operator*(Vector2 v) const { return {x * v.x, y * v.y}; }
    constexpr Vector2 operator/(Vector2 v) const { return {x / v.x, y / v.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Divides without a check, so the caller keeps `s` from zero, as Normalized does.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }

    float x = 0, y = 0;
};

struct Vector3 {
    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    // Explicit, so that a flat vector is not given a depth of 0 unnoticed.
    constexpr explicit Vector3(Vector2 v, float z = 0) : x(v.x), y(v.y), z(z) {}

    static constexpr Vector3 Zero() { return {}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }

    constexpr Vector2 XY() const { return {x, y}; }
    constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr bool Equals(Vector3 v) const { return x == v.x && y == v.y && z == v.z; }

    constexpr Vector3 operator+(Vector3 v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(Vector3 v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 operator*(Vector3 v) const { return {x * v.x, y * v.y, z * v.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }

    float x = 0, y = 0, z = 0;
};

struct Vector4 {
    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr explicit Vector4(Vector3 v, float w = 0) : x(v.x), y(v.y), z(v.z), w(w) {}
    constexpr explicit Vector4(Vector2 v, float z = 0, float w = 0) : x(v.x), y(v.y), z(z), w(w) {}

    static constexpr Vector4 Zero() { return {}; }
    static constexpr Vector4 One() { return {1, 1, 1, 1}; }

    constexpr Vector2 XY() const { return {x, y}; }
    constexpr Vector3 XYZ() const { return {x, y, z}; }
    constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : axis == 2 ? z : w; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : axis == 2 ? z : w; }
    constexpr bool Equals(Vector4 v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

    constexpr Vector4 operator+(Vector4 v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4 operator-(Vector4 v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vector4 operator*(Vector4 v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }

    float x = 0, y = 0, z = 0, w = 0;
};

// Whole-number coordinates, compared exactly. The type is not a FloatVector, so the templates
// below do not take it; call ToVector2 first, which is exact up to 16777216 in size.
struct Vector2Int {
    constexpr bool operator==(const Vector2Int&) const = default;
    constexpr Vector2 ToVector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    int x = 0, y = 0;
};

constexpr float Dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}

constexpr float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr float Dot(Vector4 a, Vector4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The order matters, as swapping the arguments flips the sign. Cross(Up, Forward) is 1 * 1 - 0 * 0
// = 1 along x, which is Right.
constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Keeps the templates, above all the free operators, from matching types other than these three.
template <class V>
concept FloatVector = std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4>;

// Spares the square root; compare it with a squared limit.
template <FloatVector V>
constexpr float SqrMagnitude(V v) {
    return Dot(v, v);
}

template <FloatVector V>
float Magnitude(V v) {
    return std::sqrt(Dot(v, v));
}

template <FloatVector V>
float Distance(V a, V b) {
    return Magnitude(a - b);
}

template <FloatVector V>
V Normalized(V v) {
    const float length = Magnitude(v);
    // (3, 4) has length 5 and becomes (0.6, 0.8). A NaN length fails the test too and gives zero.
    return length > kLeastDirectionLength ? v / length : V();
}

template <FloatVector V>
V ClampMagnitude(V v, float maxLength) {
    // Comparing squares leaves the square root to vectors that do get shortened: (3, 4) held to
    // 2.5 becomes (1.5, 2). `maxLength` should be zero or more, since squaring loses its sign. A
    // zero vector is returned as it is, before any division by its length.
    return SqrMagnitude(v) > maxLength * maxLength ? v / Magnitude(v) * maxLength : v;
}

template <FloatVector V>
V MoveTowards(V current, V target, float maxStep) {
    const float distance = Distance(current, target);
    // The target itself is returned once it is within reach, so repeated steps end exactly on it:
    // from 0 to 10 by 4 goes 4, 8, 10. The test for zero comes first because a negative `maxStep`
    // would otherwise divide by it; such a step moves away from the target.
    return distance == 0 || distance <= maxStep ? target : current + (target - current) / distance * maxStep;
}

/// The unsigned angle between two directions, in degrees.
template <FloatVector V>
float Angle(V a, V b) {
    // The product of both lengths by a single square root.
    const float lengths = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
    // A pair with almost no length gives 0 rather than a division by zero. The clamp is needed
    // because rounding can take the cosine of parallel vectors just past 1, where acos gives NaN.
    return lengths < 1e-15f ? 0 : std::acos(Clamp(Dot(a, b) / lengths, -1.0f, 1.0f)) * kRad2Deg;
}

// Component by component.
template <FloatVector V>
constexpr V Min(V a, V b) {
    // The number of components comes from the size of the type, so a vector may hold nothing but
    // its floats. `a` is a copy and collects the result.
    for (int i = 0; i < static_cast<int>(sizeof(V) / sizeof(float)); ++i) a[i] = b[i] < a[i] ? b[i] : a[i];
    return a;
}

template <FloatVector V>
constexpr V Max(V a, V b) {
    // The smaller of the negated values is the larger one negated: for 2 and 5, the lesser of -2
    // and -5 is -5, which gives 5.
    return -Min(-a, -b);
}

template <FloatVector V>
constexpr V Abs(V v) {
    // For -3 this is the larger of -3 and 3.
    return Max(v, -v);
}

constexpr bool operator==(Vector2 a, Vector2 b) {
    return SqrMagnitude(a - b) < kVectorEqualSqrDistance;
}

constexpr bool operator==(Vector3 a, Vector3 b) {
    return SqrMagnitude(a - b) < kVectorEqualSqrDistance;
}

constexpr bool operator==(Vector4 a, Vector4 b) {
    return SqrMagnitude(a - b) < kVectorEqualSqrDistance;
}

// Lets the number stand on the left as well.
template <FloatVector V>
constexpr V operator*(float s, V v) {
    return v * s;
}

template <FloatVector V>
constexpr V& operator+=(V& a, V b) {
    return a = a + b;
}

template <FloatVector V>
constexpr V& operator-=(V& a, V b) {
    return a = a - b;
}

template <FloatVector V>
constexpr V& operator*=(V& a, float s) {
    return a = a * s;
}

template <FloatVector V>
constexpr V& operator/=(V& a, float s) {
    return a = a / s;
}

std::string ToText(Vector2 v);
std::string ToText(Vector3 v);
std::string ToText(Vector4 v);

}  // namespace skiff
