#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/math/color.h"
#include "host/math/vector.h"
#include "host/skeletal/skeleton.h"

namespace skiff::host::skeletal {

/// How meshes are made. Tint black, normals and tangents are taken for the shaders that want them, and not made.
struct MeshSettings {
    bool useClipping = true;
    /// Colours premultiplied by their alpha, for premultiplied textures.
    bool pmaVertexColors = true;
    bool tintBlack = false;
    bool calculateTangents = false;
    bool addNormals = false;
    /// Each attachment in the draw order stands this much further along z than the one before.
    float zSpacing = 0;
};

/// What a skeleton draws this frame, in draw order: its attachments and how big the mesh of them is. Two
/// instructions with equal geometry give meshes that differ only in their vertices' values, so triangles made for
/// one serve the other.
struct MeshInstruction {
    struct Part {
        int slot = 0;
        const AttachmentData* attachment = nullptr;
    };

    std::vector<Part> parts;
    int vertexCount = 0;
    int triangleCount = 0;
    bool hasActiveClipping = false;

    void Clear();
    /// Built from the skeleton's draw order, with the slots that show nothing left out.
    void Build(const Skeleton& skeleton);
    bool HasEqualGeometry(const MeshInstruction& other) const;
};

/// A mesh for one submesh, with 32-bit colours and bounds; the arrays keep their memory between frames.
struct SkeletonMesh {
    std::vector<Vector3> positions;
    std::vector<Color32> colors;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    Vector3 boundsMin, boundsMax;

    int GetVertexCount() const { return static_cast<int>(positions.size()); }
    bool HasBounds() const { return !positions.empty(); }
    void Clear();
};

/// Two meshes used in turn, so that the one drawn last frame is left alone while the next is written. Each keeps
/// the instruction it was last made from.
class DoubleBufferedMesh {
public:
    struct Buffer {
        SkeletonMesh mesh;
        MeshInstruction instruction;
    };

    /// Alternates between the two.
    Buffer& GetNext();
    void Clear();

private:
    std::array<Buffer, 2> buffers;
    int next = 0;
};

/// Makes a skeleton's mesh: positions in skeleton space (times `scale`), colours, UVs and triangles, with slots
/// clipped by the convex polygons of clipping attachments when the settings ask for it. Keeps its scratch space, so
/// that a warm frame allocates nothing.
class MeshGenerator {
public:
    MeshSettings settings;

    /// Writes the mesh of `instruction` into `mesh`. `scale` multiplies positions, for a canvas's pixels per unit.
    void Generate(const Skeleton& skeleton, const MeshInstruction& instruction, SkeletonMesh& mesh, float scale = 1);

private:
    void AddPart(const Skeleton& skeleton, const MeshInstruction::Part& part, int drawIndex, SkeletonMesh& mesh,
                 float scale);
    void ClipTriangles(SkeletonMesh& mesh, int firstVertex, int firstIndex);

    std::vector<float> world;
    std::vector<Vector2> clipPolygon;
    int clipEndSlot = -1;
    // Scratch of clipping.
    std::vector<Vector3> inPositions, outPositions;
    std::vector<Vector2> inUvs, outUvs;
    std::vector<Vector3> keptPositions;
    std::vector<Vector2> keptUvs;
    std::vector<int> keptTriangles;
};

}  // namespace skiff::host::skeletal
