#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "pack/byte_writer.h"
#include "pack/render/mesh_source.h"
#include "render/objects/vertex_layout.h"

namespace skiff::pack {

class Package;

struct MeshSettings {
    VertexFormatType format = VertexFormatType::AllHalf;
    /// The client keeps a copy that it can read.
    bool readable = false;
    /// 32-bit indices even where 16 bits would do.
    bool wideIndices = false;
};

/// Throws PackError for a mesh that no layout of that format can hold.
Bytes WriteMeshRecord(const MeshSource& mesh, const MeshSettings& settings, int meshIndex);

/// One material's share of a mesh of several, which is a mesh of its own: each draws with its own material.
struct MeshPart {
    /// "<bundle>/<asset>".
    std::string mesh;
    /// The material that the source file gives it, "" for none.
    std::string material;
};

/// By "<bundle>/<asset>" of the first part, every part of each mesh of several materials, in their order.
struct MeshParts {
    std::map<std::string, std::vector<MeshPart>, std::less<>> byMesh;
};

/// The parts of a mesh named as "<bundle>/<asset>", or null for a mesh of one material.
const std::vector<MeshPart>* FindMeshParts(Package& package, std::string_view reference);

/// Packs the OBJ and JSON meshes under "assets/", and the table of their levels of detail.
void PackMeshes(Package& package);

/// The guids of the three levels of detail of the mesh "<bundle>/<asset>"; 0 for a level that it lacks.
std::array<int, 3> MeshLevelGuids(Package& package, const Source& reference);

}  // namespace skiff::pack
