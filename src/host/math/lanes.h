#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "host/math/matrix.h"

namespace skiff {

/// Four floats in one register. Each operation on them rounds lane by lane as the same one on floats does, so a
/// formula taken a few lanes at a time, each lane summing and multiplying in the order that the scalar formula does,
/// gives its results to the bit.
using Lanes = float __attribute__((vector_size(16)));
using FourLanes = std::array<Lanes, 4>;

inline Lanes LoadLanes(const Vector4& value) {
    Lanes lanes;
    std::memcpy(&lanes, &value, sizeof(lanes));
    return lanes;
}

inline Vector4* StoreLanes(Lanes lanes, Vector4* row) {
    std::memcpy(static_cast<void*>(row), &lanes, sizeof(lanes));
    return row + 1;
}

/// `matrix.MultiplyPoint3x4(point)`, each coordinate a lane: the same products, summed in the same order.
inline Vector3 MultiplyPoint3x4(const Matrix4x4& matrix, Vector3 point) {
    const Lanes moved = LoadLanes(matrix.columns[0]) * point.x + LoadLanes(matrix.columns[1]) * point.y +
                        LoadLanes(matrix.columns[2]) * point.z + LoadLanes(matrix.columns[3]);
    return {moved[0], moved[1], moved[2]};
}

/// Lanes 0 and 1 of `a` and `b` interleaved, and lanes 2 and 3.
inline Lanes InterleaveLow(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}
inline Lanes InterleaveHigh(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}
/// The low halves of `a` and `b`, and the high halves.
inline Lanes JoinLow(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}
inline Lanes JoinHigh(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 2, 3, 6, 7);
}

/// The rows of four columns.
inline FourLanes Transpose(Lanes a, Lanes b, Lanes c, Lanes d) {
    const Lanes abLow = InterleaveLow(a, b), cdLow = InterleaveLow(c, d);
    const Lanes abHigh = InterleaveHigh(a, b), cdHigh = InterleaveHigh(c, d);
    return {JoinLow(abLow, cdLow), JoinHigh(abLow, cdLow), JoinLow(abHigh, cdHigh), JoinHigh(abHigh, cdHigh)};
}

/// Of lanes 0 to 2, as `Cross` of two `Vector3`s; lane 3 is that of neither.
inline Lanes Cross(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, a, 1, 2, 0, 3) * __builtin_shufflevector(b, b, 2, 0, 1, 3) -
           __builtin_shufflevector(a, a, 2, 0, 1, 3) * __builtin_shufflevector(b, b, 1, 2, 0, 3);
}

/// Of x, y and z, summed in the order that `Dot` sums them.
inline float Dot(Lanes a, Lanes b) {
    const Lanes product = a * b;
    return product[0] + product[1] + product[2];
}

/// The rows of `Matrix4x4::InverseAffine` of `matrix`, worked out where they go: the transposed inverse's rows are the
/// scaled cross products of the axes, each with its share of the position, which the three take side by side, each
/// summing its products in the order that `Dot` does. False, with `rows` untouched, when there is no inverse.
inline bool TryGetInverseAffineRows(const Matrix4x4& matrix, FourLanes& rows) {
    const Lanes x = LoadLanes(matrix.columns[0]), y = LoadLanes(matrix.columns[1]), z = LoadLanes(matrix.columns[2]);
    const Lanes yz = Cross(y, z);
    const float determinant = Dot(x, yz);
    if (!std::isnormal(determinant)) return false;
    const float scale = 1 / determinant;
    const Lanes a = yz * scale, b = Cross(z, x) * scale, c = Cross(x, y) * scale;
    const Lanes p = LoadLanes(matrix.columns[3]);
    const Lanes pa = a * p, pb = b * p, pc = c * p;
    // Lane i of each of these holds coordinate i of the products of a, b and c.
    const Lanes abLow = InterleaveLow(pa, pb), abHigh = InterleaveHigh(pa, pb);
    const Lanes cLow = InterleaveLow(pc, Lanes{}), cHigh = InterleaveHigh(pc, Lanes{});
    const Lanes shares = -(JoinLow(abLow, cLow) + JoinHigh(abLow, cLow) + JoinLow(abHigh, cHigh));
    // Each axis keeps x, y and z and takes its share as w.
    rows = {__builtin_shufflevector(a, shares, 0, 1, 2, 4), __builtin_shufflevector(b, shares, 0, 1, 2, 5),
            __builtin_shufflevector(c, shares, 0, 1, 2, 6), Lanes{0, 0, 0, 1}};
    return true;
}

/// Writes a column-major matrix's four rows, that is, its transpose, each straight from its register: a loop over them
/// would pass them through the stack. Gives the float4 after them.
[[gnu::always_inline]] inline Vector4* StoreRows(const Matrix4x4& matrix, Vector4* rows) {
    const auto [first, second, third, fourth] = Transpose(LoadLanes(matrix.columns[0]), LoadLanes(matrix.columns[1]),
                                                          LoadLanes(matrix.columns[2]), LoadLanes(matrix.columns[3]));
    StoreLanes(first, rows);
    StoreLanes(second, rows + 1);
    StoreLanes(third, rows + 2);
    return StoreLanes(fourth, rows + 3);
}

/// Writes the rows of `Matrix4x4::InverseAffine` of `matrix` where they go, without the matrix: zeros when there is no
/// inverse, as the inverse is then the zero matrix. Gives the float4 after them.
[[gnu::always_inline]] inline Vector4* StoreInverseAffineRows(const Matrix4x4& matrix, Vector4* rows) {
    FourLanes inverse{};
    TryGetInverseAffineRows(matrix, inverse);
    StoreLanes(inverse[0], rows);
    StoreLanes(inverse[1], rows + 1);
    StoreLanes(inverse[2], rows + 2);
    return StoreLanes(inverse[3], rows + 3);
}

/// One coordinate of three axes or positions of four matrices, a register each.
struct FourVectors {
    Lanes x, y, z;
};

inline FourVectors operator*(const FourVectors& a, Lanes b) {
    return {a.x * b, a.y * b, a.z * b};
}

/// Lane by lane as `Cross` and `Dot` work out each component.
inline FourVectors Cross(const FourVectors& a, const FourVectors& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Lanes Dot(const FourVectors& a, const FourVectors& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// `StoreInverseAffineRows` of four matrices at once, one matrix to a lane: each lane does what it does, in the same
/// order, so the rows are the same.
inline void StoreFourInverseAffineRows(std::span<const Matrix4x4* const, 4> matrices,
                                       std::span<Vector4* const, 4> rows) {
    const auto column = [&](int index) {
        const FourLanes lanes =
            Transpose(LoadLanes(matrices[0]->columns[index]), LoadLanes(matrices[1]->columns[index]),
                      LoadLanes(matrices[2]->columns[index]), LoadLanes(matrices[3]->columns[index]));
        return FourVectors{lanes[0], lanes[1], lanes[2]};
    };
    const FourVectors x = column(0), y = column(1), z = column(2), p = column(3);
    const FourVectors yz = Cross(y, z);
    const Lanes determinant = Dot(x, yz);
    const Lanes scale = Lanes{1, 1, 1, 1} / determinant;
    const FourVectors a = yz * scale, b = Cross(z, x) * scale, c = Cross(x, y) * scale;
    // Row k of each is that row of matrix k's inverse.
    const FourLanes rowsA = Transpose(a.x, a.y, a.z, -Dot(a, p));
    const FourLanes rowsB = Transpose(b.x, b.y, b.z, -Dot(b, p));
    const FourLanes rowsC = Transpose(c.x, c.y, c.z, -Dot(c, p));
    for (std::size_t i = 0; i < 4; ++i) {
        const bool isInvertible = std::isnormal(determinant[i]);
        StoreLanes(isInvertible ? rowsA[i] : Lanes{}, rows[i]);
        StoreLanes(isInvertible ? rowsB[i] : Lanes{}, rows[i] + 1);
        StoreLanes(isInvertible ? rowsC[i] : Lanes{}, rows[i] + 2);
        StoreLanes(isInvertible ? Lanes{0, 0, 0, 1} : Lanes{}, rows[i] + 3);
    }
}

}  // namespace skiff
