/*
 * Builds, takes apart and inverts 4x4 matrices. General inverses, projections and rotation axes
 * come from GLM through the bridge, while affine inverses use the lane code. Matrices act on
 * column vectors, so in a product the right-hand one applies first.
 */
#include "host/math/matrix.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>

#include "host/math/glm_bridge.h"
#include "host/math/lanes.h"

namespace skiff {

namespace {

Matrix4x4 FromColumns(const FourLanes& columns) {
    Matrix4x4 m;
    for (int column = 0; column < 4; ++column) StoreLanes(columns[column], &m.columns[column]);
    return m;
}

[[gnu::always_inline]] inline Matrix4x4 MakeTRS(const Vector3& position, const Quaternion& rotation,
                                                const Vector3& scale) {
    // Nearly all of a user interface is upright.
    if (rotation.Equals({})) {
        // Without a rotation the axes are just the scale on the diagonal, which saves the
        // conversion through GLM.
        return {{scale.x, 0, 0, 0}, {0, scale.y, 0, 0}, {0, 0, scale.z, 0}, Vector4(position, 1)};
    }
    // Scaling each rotated axis, that is, each column, applies the scale before the rotation.
    const glm::mat3 axes = glm::mat3_cast(ToGlm(rotation));
    return {Vector4(FromGlm(axes[0]) * scale.x), Vector4(FromGlm(axes[1]) * scale.y),
            Vector4(FromGlm(axes[2]) * scale.z), Vector4(position, 1)};
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    return MakeTRS(position, rotation, scale);
}

void Matrix4x4::StoreTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale, Matrix4x4& out) {
    out = MakeTRS(position, rotation, scale);
}

Matrix4x4 Matrix4x4::View(Vector3 position, Quaternion rotation) {
    // Undoes the pose in reverse: the position goes first, then the rotation, and last z flips.
    // For a pose at the origin without rotation, (0, 0, 5) lands at (0, 0, -5).
    return Scale({1, 1, -1}) * Rotate(rotation.Inverse()) * Translate(-position);
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    return FromGlm(glm::orthoRH_NO(left, right, bottom, top, nearPlane, farPlane));
}

Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    // Half the height of the view at the near plane: 90 degrees and a near plane of 0.5 give 0.5.
    const float top = std::tan(fieldOfView * kDeg2Rad / 2) * nearPlane;
    return FromGlm(glm::frustumRH_NO(-top * aspect, top * aspect, -top, top, nearPlane, farPlane));
}

Quaternion Matrix4x4::GetRotation() const {
    // Reads only the y and z axes, so mirroring never shows here; `GetLossyScale` puts it on x to
    // match.
    return Quaternion::LookRotation(Normalized(columns[2].XYZ()), Normalized(columns[1].XYZ()));
}

Vector3 Matrix4x4::GetLossyScale() const {
    const Vector3 x = columns[0].XYZ(), y = columns[1].XYZ(), z = columns[2].XYZ();
    // The triple product is negative when the axes mirror. A scale of (2, 3, -4) comes back as
    // (-2, 3, 4).
    return {Magnitude(x) * Sign(Dot(x, Cross(y, z))), Magnitude(y), Magnitude(z)};
}

float Matrix4x4::GetDeterminant() const {
    return glm::determinant(ToGlm(*this));
}

Matrix4x4 Matrix4x4::Inverse() const {
    // `isnormal` turns down zero, subnormal, infinite and NaN determinants alike.
    return std::isnormal(GetDeterminant()) ? FromGlm(glm::inverse(ToGlm(*this))) : Zero();
}

Matrix4x4 Matrix4x4::InverseAffine() const {
    FourLanes rows;
    if (!TryGetInverseAffineRows(*this, rows)) return Zero();
    // The rows have to be transposed into columns. `skiff::` is needed because the member
    // `Transpose` hides the free function.
    return FromColumns(skiff::Transpose(rows[0], rows[1], rows[2], rows[3]));
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& m) const {
    return {*this * m.columns[0], *this * m.columns[1], *this * m.columns[2], *this * m.columns[3]};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const {
    const Vector4 projected = *this * Vector4(point, 1);
    return projected.XYZ() / projected.w;
}

bool Matrix4x4::Equals(const Matrix4x4& m) const {
    return std::ranges::equal(columns, m.columns, &Vector4::Equals);
}

}  // namespace skiff
