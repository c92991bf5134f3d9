/*
 * Builds a tree of up to four children per node over a mesh's triangles and finds the nearest hit
 * of a ray in it. `Build` copies the vertices, then reorders its triangle records so that each
 * leaf is one contiguous range of them. `Raycast` walks down from node 0 with a stack of its own
 * and drops boxes that lie beyond the best hit so far. Until a build succeeds there are no nodes
 * and rays miss.
 */
#include "world/physics/quad_bvh.h"

#include <algorithm>
#include <array>

namespace skiff::physics {
namespace {

/// The float nearest one third: a centroid is a product with it, not a division by 3.
constexpr float kOneThird = 0.33333334f;
constexpr int kInitialNodeCapacity = 1024;
/// A walk pops one node and pushes at most four, one level down, so it never holds more than this.
constexpr int kStackSize = 3 * RQuadBVHMesh::kMaxDepth + 4;

/// The float total order on one axis, a NaN below every number.
bool CentroidLess(float a, float b) {
    // `std::sort` needs a consistent order, which a plain `<` does not give once a NaN is among
    // the values; here NaNs are equal to each other and come first.
    if (std::isnan(a)) return !std::isnan(b);
    return !std::isnan(b) && a < b;
}

}  // namespace

bool RQuadBVHMesh::Build(std::span<const Vector3> meshVertices, std::span<const int> indices) {
    nodes.clear();
    triangles.clear();
    const std::size_t vertexCount = meshVertices.size();
    const std::size_t triangleCount = indices.size() / 3;
    // Indices are checked before any vertex is read, and a bad one leaves the tree empty. A
    // trailing partial triangle is ignored: 8 indices make 2 triangles and the last two are not
    // looked at.
    for (std::size_t i = 0; i < triangleCount * 3; ++i) {
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertexCount) return false;
    }
    vertices.assign(meshVertices.begin(), meshVertices.end());
    triangles.resize(triangleCount);
    for (std::size_t i = 0; i < triangleCount; ++i) {
        TriangleInfo& info = triangles[i];
        info.i0 = indices[3 * i];
        info.i1 = indices[3 * i + 1];
        info.i2 = indices[3 * i + 2];
        info.center = (vertices[info.i0] + vertices[info.i1] + vertices[info.i2]) * kOneThird;
    }
    nodes.reserve(kInitialNodeCapacity);
    // The root exists even for no triangles, as a leaf with a count of 0.
    nodes.emplace_back();
    BuildNode(0, 0, static_cast<int>(triangleCount), 0);
    return true;
}

AABB RQuadBVHMesh::BoundsOf(int start, int count) const {
    AABB bounds = AABB::CreateEmpty();
    for (const TriangleInfo& info : std::span(triangles).subspan(start, count)) {
        bounds.Encapsulate(vertices[info.i0]);
        bounds.Encapsulate(vertices[info.i1]);
        bounds.Encapsulate(vertices[info.i2]);
    }
    return bounds;
}

// Fills the node at `index`, which the caller has already added, and recurses into its parts. The
// depth limit wins over the leaf size, so a leaf at that depth may hold more than
// `kLeafTriangles`.
void RQuadBVHMesh::BuildNode(int index, int start, int count, int depth) {
    const AABB bounds = BoundsOf(start, count);
    if (count <= kLeafTriangles || depth >= kMaxDepth) {
        // The child entries of a leaf are 0, which is also the root's index, so a walk must ask
        // `IsLeaf` before it follows them.
        nodes[index] = {bounds, 0, {0, 0, 0, 0}, start, count};
        return;
    }
    const int axis = bounds.LongestAxis();
    const auto first = triangles.begin() + start;
    // Sorting moves triangles within this node's range only, so the ranges of finished siblings
    // stay valid.
    std::sort(first, first + count, [axis](const TriangleInfo& a, const TriangleInfo& b) {
        return CentroidLess(a.center[axis], b.center[axis]);
    });

    // Cut at the quartiles; with more than eight triangles all four parts hold some.
    std::array<int, 5> cuts = {start, start + count / 4, start + count / 2, start + (3 * count) / 4, start + count};
    // Ten triangles from 0 are cut at 0, 2, 5, 7 and 10, giving parts of 2, 3, 2 and 3.
    std::array<std::pair<int, int>, 4> ranges;
    int rangeCount = 0;
    for (int i = 0; i < 4; ++i) {
        if (cuts[i + 1] > cuts[i]) ranges[rangeCount++] = {cuts[i], cuts[i + 1] - cuts[i]};
    }
    if (rangeCount < 2) {
        ranges[0] = {start, count / 2};
        ranges[1] = {start + count / 2, count - count / 2};
        rangeCount = 2;
    }

    const int firstChild = static_cast<int>(nodes.size());
    // Growing the vector may move the nodes, so the reference is taken afterwards and not used
    // once the recursion, which grows it again, begins. The children sit side by side from
    // `firstChild`.
    nodes.resize(nodes.size() + rangeCount);
    Node& node = nodes[index];
    node.bounds = bounds;
    node.childCount = rangeCount;
    for (int i = 0; i < 4; ++i) node.child[i] = i < rangeCount ? firstChild + i : -1;
    node.triStart = 0;
    node.triCount = 0;
    for (int i = 0; i < rangeCount; ++i) BuildNode(firstChild + i, ranges[i].first, ranges[i].second, depth + 1);
}

bool RQuadBVHMesh::Raycast(Vector3 rayOrigin, Vector3 rayDir, float maxDistance, RayHit& hit) const {
    hit = {};
    if (nodes.empty() || !IsCastable(rayOrigin, rayDir, maxDistance)) return false;
    float best = AABB::kInfinity;
    int bestTriangle = -1;
    std::array<int, kStackSize> stack;
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes[stack[--top]];
        // The limit shrinks with each nearer hit: after one at 3, a box that the ray enters at 4
        // is skipped with all below it.
        if (!node.bounds.Intersect(rayOrigin, rayDir, std::min(best, maxDistance))) continue;
        if (!node.IsLeaf()) {
            // Pushed in order, so the last child is visited first.
            for (const int child : node.child) {
                if (child >= 0) stack[top++] = child;
            }
            continue;
        }
        for (int i = node.triStart; i < node.triStart + node.triCount; ++i) {
            const TriangleInfo& info = triangles[i];
            float t = 0;
            Vector3 point;
            if (!RayTriangle(rayOrigin, rayDir, vertices[info.i0], vertices[info.i1], vertices[info.i2], t, point))
                continue;
            // Strictly nearer, so of two hits at equal distance the first one met stays. A `t`
            // that is NaN fails these tests.
            if (t < best && t <= maxDistance && t >= 0) {
                hit = {point, t};
                best = t;
                bestTriangle = i;
            }
        }
    }
    return bestTriangle >= 0;
}

}  // namespace skiff::physics
