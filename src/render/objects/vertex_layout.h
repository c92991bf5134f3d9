#pragma once

#include <array>

#include "host/base/enum_names.h"
#include "host/gfx/mesh.h"

// How the vertices of a mesh record are stored. The packer writes by the same description that the client reads by.
namespace skiff {

/// What a vertex holds beside its position.
SKIFF_FLAGS(VertexAttributeFlag, int, UV0 = 1, UV1 = 2, UV2 = 4, Normal = 8, Tangent = 16, Color = 32, Bone = 64);

/// `Particle` and `DynamicBatch` choose their family only when they stand alone.
SKIFF_FLAGS(VertexFormatType, int, None = 0, AllHalf = 1, Normal8 = 2, Particle = 4, Color8 = 8, DynamicBatch = 16);

SKIFF_ENUM(MeshVertexStructType, int, None, MeshVertex_POS, MeshVertex_POS_NORMAL_UV0, MeshVertex_POS_COLOR_UV0_BONE,
           MeshVertex_POS_NORMAL_UV0_BONE, MeshVertex_POS_NORMAL_COLOR_UV0_BONE, MeshVertex_POS_NORMAL_UV0_UV1,
           MeshVertex_POS_NORMAL_UV0_UV1_BONE, MeshVertex_POS_NORMAL_TANGENT_UV0,
           MeshVertex_POS_NORMAL_TANGENT_UV0_BONE, MeshVertex_POS_NORMAL_TANGENT_UV0_UV1,
           MeshVertex_POS_NORMAL_TANGENT_UV0_UV1_UV2, MeshVertex_POS_NORMAL_TANGENT_UV0_UV1_BONE,
           MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_BONE,
           MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_UV1, MeshVertex_POS_NORMAL_TANGENT_COLOR_UV0_UV1_BONE,
           MeshVertex_POS_NORMAL_COLOR_UV0, MeshVertex_POS_NORMAL_COLOR_UV0_UV1, MeshVertex_POS_COLOR,
           MeshVertex_POS_COLOR_UV0, MeshVertex_POS_COLOR_UV0_UV1, MeshVertex_POS_UV0, MeshVertex_POS_UV0_BONE,
           MeshVertex_POS_UV0_UV1, MeshVertex_POS_UV0_UV1_BONE, MeshVertex_POS_NORMAL, MeshVertex_POS_NORMAL_TANGENT,
           Max);

enum class VertexFamily {
    /// One stream of half floats, with 8-bit normals, tangents or colours on request.
    Common,
    /// Float geometry, half-float colour and texture coordinates, and bone weights, each in a stream of its own.
    Bone,
    /// One stream of floats, for the particle simulation to read.
    Particle,
    /// The same with a fourth position component, where mesh combining puts the instance.
    DynamicBatch,
};

VertexFamily GetVertexFamily(VertexAttributeFlag attributes, VertexFormatType format);
/// `None` for a combination of attributes that records cannot hold.
MeshVertexStructType FindVertexStructType(VertexAttributeFlag attributes);
/// The two families that the CPU reads know only a few kinds of vertex.
bool IsStoredBy(VertexFamily family, MeshVertexStructType type);

/// The attributes of a record's vertices in their stored order. The streams follow each other without gaps.
class VertexLayout {
public:
    VertexLayout(VertexAttributeFlag attributes, VertexFormatType format);

    /// The layout of a family, and for the common family of its two 8-bit switches, for a flag value: built when
    /// first asked for, then the same one for every record, for as long as the process lives.
    static const VertexLayout& Get(VertexAttributeFlag attributes, VertexFormatType format);

    std::span<const host::VertexAttributeDescriptor> GetAttributes() const { return {descriptors.data(), count}; }
    /// 0 for a stream that is not used.
    int GetStride(int stream) const { return strides[stream]; }

private:
    static constexpr int kMaxAttributes = 9;

    void Add(const host::VertexAttributeDescriptor& descriptor);

    std::array<host::VertexAttributeDescriptor, kMaxAttributes> descriptors;
    std::size_t count = 0;
    std::array<int, host::Mesh::kMaxStreams> strides{};
};

}  // namespace skiff
