#pragma once

#include <span>
#include <vector>

#include "world/physics/shapes.h"

namespace skiff::physics {

/// A four-way bounding-volume hierarchy over one triangle mesh, for rays in the mesh's local space. Built once from a
/// mesh and never refitted: a mesh whose vertices change needs a new build.
///
/// It owns copies of the mesh's vertices and its triangles, so that a mesh destroyed under it leaves nothing
/// dangling. Node 0 is the root; a node's children take consecutive slots. Every index in `triangles` is below the
/// vertex count: `Build` refuses indices that are not.
class RQuadBVHMesh {
public:
    /// Ranges of at most this many triangles are leaves.
    static constexpr int kLeafTriangles = 8;
    /// A guard that meshes of any realistic size never reach.
    static constexpr int kMaxDepth = 32;

    struct TriangleInfo {
        int i0 = 0, i1 = 0, i2 = 0;
        Vector3 center;
    };

    struct Node {
        bool IsLeaf() const { return childCount == 0; }

        AABB bounds = AABB::CreateEmpty();
        int childCount = 0;
        /// -1 for an absent child of an inner node; 0 in a leaf.
        int child[4] = {0, 0, 0, 0};
        /// The leaf's range of `triangles`; 0 and 0 in an inner node.
        int triStart = 0;
        int triCount = 0;
    };

    /// A trailing one or two indices are ignored. False, leaving the hierarchy empty, when an index lies outside the
    /// vertices. The vertices are copied; building again reuses the memory of the last build.
    bool Build(std::span<const Vector3> vertices, std::span<const int> indices);

    /// The nearest triangle hit within `maxDistance`, in lengths of `rayDir`.
    bool Raycast(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, RayHit& hit) const;

    std::span<const Node> GetNodes() const { return nodes; }
    std::span<const TriangleInfo> GetTriangles() const { return triangles; }
    std::span<const Vector3> GetVertices() const { return vertices; }

private:
    void BuildNode(int index, int start, int count, int depth);
    AABB BoundsOf(int start, int count) const;

    std::vector<Node> nodes;
    std::vector<TriangleInfo> triangles;
    std::vector<Vector3> vertices;
};

}  // namespace skiff::physics
