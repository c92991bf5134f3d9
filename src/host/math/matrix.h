#pragma once

#include "host/math/quaternion.h"
#include "host/math/vector.h"

namespace skiff {

/// Column-major, for column vectors: the 16 floats go to GL as they lie. The identity unless given.
struct Matrix4x4 {
    constexpr Matrix4x4() = default;
    constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3) : columns{c0, c1, c2, c3} {}

    static constexpr Matrix4x4 Identity() { return {}; }
    static constexpr Matrix4x4 Zero() { return {{}, {}, {}, {}}; }
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    /// The same, written over `out`, which is none of the three: for a transform that keeps its matrix beside its pose.
    static void StoreTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale, Matrix4x4& out);
    static Matrix4x4 Translate(Vector3 offset) { return TRS(offset, {}, Vector3::One()); }
    static Matrix4x4 Rotate(Quaternion rotation) { return TRS({}, rotation, Vector3::One()); }
    static Matrix4x4 Scale(Vector3 scale) { return TRS({}, {}, scale); }
    /// The view matrix of a pose. View space looks down -z.
    static Matrix4x4 View(Vector3 position, Quaternion rotation);
    // Projections from view space to GL's clip space. The field of view is vertical, in degrees.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    static Matrix4x4 Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane);

    constexpr float& operator()(int row, int column) { return columns[column][row]; }
    constexpr float operator()(int row, int column) const { return columns[column][row]; }
    constexpr Vector4 GetColumn(int column) const { return columns[column]; }
    constexpr void SetColumn(int column, Vector4 value) { columns[column] = value; }
    constexpr Vector4 GetRow(int row) const {
        return {columns[0][row], columns[1][row], columns[2][row], columns[3][row]};
    }
    constexpr void SetRow(int row, Vector4 value) {
        for (int column = 0; column < 4; ++column) columns[column][row] = value[column];
    }
    const float* GetData() const { return &columns[0].x; }

    constexpr Vector3 GetPosition() const { return columns[3].XYZ(); }
    Quaternion GetRotation() const;
    /// The lengths of the axes, with x negative when the matrix mirrors.
    Vector3 GetLossyScale() const;
    float GetDeterminant() const;
    /// All zeros when there is no inverse.
    Matrix4x4 Inverse() const;
    /// The same, and much quicker, for a matrix whose last row is (0, 0, 0, 1).
    Matrix4x4 InverseAffine() const;
    Matrix4x4 Transpose() const { return {GetRow(0), GetRow(1), GetRow(2), GetRow(3)}; }

    Matrix4x4 operator*(const Matrix4x4& m) const;
    constexpr Vector4 operator*(Vector4 v) const {
        return columns[0] * v.x + columns[1] * v.y + columns[2] * v.z + columns[3] * v.w;
    }
    /// With the perspective divide.
    Vector3 MultiplyPoint(Vector3 point) const;
    constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
        return (columns[0] * p.x + columns[1] * p.y + columns[2] * p.z + columns[3]).XYZ();
    }
    constexpr Vector3 MultiplyVector(Vector3 v) const {
        return (columns[0] * v.x + columns[1] * v.y + columns[2] * v.z).XYZ();
    }

    /// Column by column, allowing for rounding; `Equals` is exact.
    bool operator==(const Matrix4x4& m) const = default;
    bool Equals(const Matrix4x4& m) const;

    Vector4 columns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

}  // namespace skiff
