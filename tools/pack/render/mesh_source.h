#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "host/gfx/mesh.h"
#include "pack/source.h"

namespace skiff::pack {

/// A triangle mesh as its source file gives it. Every attribute has a value for each vertex, and every index names one.
struct MeshSource {
    std::map<host::VertexAttribute, std::vector<Vector4>> attributes;
    std::vector<int> indices;
    std::vector<Matrix4x4> bindposes;

    const std::vector<Vector4>& GetPositions() const { return attributes.at(host::VertexAttribute::Position); }
};

/// Reads the geometry of a mesh file, and leaves its settings unread.
MeshSource ReadJsonMesh(const Source& mesh);
/// Reads positions, vertex colours, texture coordinates, normals and faces, and mirrors x, since OBJ space is
/// right-handed.
MeshSource ReadObjMesh(std::string_view text, std::string_view fileName);

}  // namespace skiff::pack
