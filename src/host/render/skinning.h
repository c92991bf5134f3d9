#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/base/enum_names.h"
#include "host/math/matrix.h"

namespace skiff::host {

/// How many bones may move one vertex; the value is that number, and Auto takes every bone the mesh names.
SKIFF_ENUM(SkinQuality, int, Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4);

inline constexpr int kMaxBonesPerVertex = 4;

/// The upper three rows of an affine matrix, row by row: what skinning blends and applies.
struct SkinMatrix {
    static SkinMatrix From(const Matrix4x4& m);
    static constexpr SkinMatrix Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}; }

    bool operator==(const SkinMatrix&) const = default;

    std::array<float, 12> m{};
};

/// Each vertex's bones, strongest first, with weights that sum to 1; unused slots have weight 0 and bone 0. A vertex
/// whose weights are all zero, negative or NaN gets the palette's last entry, which is the identity, so it keeps its
/// bind shape.
struct SkinInfluences {
    std::vector<std::array<uint16_t, kMaxBonesPerVertex>> bones;
    std::vector<std::array<float, kMaxBonesPerVertex>> weights;
    /// Slots in use for every vertex.
    int bonesPerVertex = 0;
};

/// Picks and renormalises each vertex's strongest `quality` bones from the mesh's raw weights and indices. An index at
/// or past `paletteSize - 1` (the bones that the mesh has bind poses for) is sent to the identity entry.
void BuildSkinInfluences(std::span<const Vector4> rawWeights, std::span<const Vector4> rawIndices, SkinQuality quality,
                         int paletteSize, SkinInfluences& out);

/// Where the attributes of one skinned vertex lie in the output stream, in floats; -1 for one that the mesh lacks.
struct SkinnedLayout {
    int strideFloats = 0;
    int position = 0;
    int normal = -1;
    int tangent = -1;
};

/// The bind-shape attributes of every vertex, decoded once.
struct SkinBindShape {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
};

/// Writes the skinned vertices: each is moved by the weighted sum of its bones' palette matrices. Normals and tangents
/// are turned by the same sum and renormalised (a zero one stays zero).
void SkinVertices(const SkinBindShape& bind, const SkinInfluences& influences, std::span<const SkinMatrix> palette,
                  const SkinnedLayout& layout, std::span<float> out);

}  // namespace skiff::host
