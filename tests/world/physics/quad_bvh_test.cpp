/*
 * Tests the four-way triangle tree in two ways: small meshes pin the exact shape of the nodes, and
 * a large random sheet compares the tree's rays with a brute-force search over the same triangles.
 * Both searches must agree on whether a ray hits and on the exact distance. The random numbers
 * come from a seeded generator, so a failing ray number can be reproduced.
 */
#include "world/physics/quad_bvh.h"

#include <gmock/gmock.h>

namespace skiff::physics {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

/// The same numbers on every run.
struct Numbers {
    explicit Numbers(uint32_t seed) : x(seed) {}
    float Range(float min, float max) {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. The low 8 bits are
        // then dropped: the 24 that remain fit a float exactly and give a fraction from 0 to just
        // under 1.
        x = 1664525u * x + 1013904223u;
        return min + (max - min) * static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
    }
    uint32_t x;
};

/// Triangles in a row along x, one unit apart, each in the plane z = 0.
void MakeRow(int count, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    for (int i = 0; i < count; ++i) {
        // Read before the insert, so the indices stay right when the mesh already has vertices.
        const int first = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {{float(i), 0, 0}, {i + 0.9f, 0, 0}, {float(i), 0.9f, 0}});
        indices.insert(indices.end(), {first, first + 1, first + 2});
    }
}

TEST(QuadBvh, NineTrianglesSplitIntoFourChildrenOfTwoTwoTwoAndThree) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    MakeRow(9, vertices, indices);
    RQuadBVHMesh bvh;
    ASSERT_TRUE(bvh.Build(vertices, indices));
    const auto nodes = bvh.GetNodes();
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].childCount, 4);
    EXPECT_THAT(nodes[0].child, testing::ElementsAre(1, 2, 3, 4));
    std::vector<int> counts;
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(nodes[i].IsLeaf());
        counts.push_back(nodes[i].triCount);
    }
    // Nine over four children is two each, and the last child takes the remainder as well. Eight
    // triangles would stay in a single leaf, as the next test shows.
    EXPECT_THAT(counts, testing::ElementsAre(2, 2, 2, 3));
    // Sorted along x, the split's axis.
    EXPECT_FLOAT_EQ(bvh.GetTriangles()[8].center.x, (8 + 8 + 8.9f) * 0.33333334f);
}

TEST(QuadBvh, SmallEmptyAndDamagedMeshes) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    MakeRow(8, vertices, indices);
    // Two loose indices after the eighth triangle do not make a ninth: 26 / 3 is 8.
    indices.insert(indices.end(), {0, 1});
    RQuadBVHMesh bvh;
    ASSERT_TRUE(bvh.Build(vertices, indices));
    ASSERT_EQ(bvh.GetNodes().size(), 1u);
    EXPECT_TRUE(bvh.GetNodes()[0].IsLeaf());
    EXPECT_EQ(bvh.GetNodes()[0].triCount, 8);

    // No triangles is a valid mesh, unlike a bad index. It builds one node whose bounds are inside
    // out, with the minimum at infinity.
    ASSERT_TRUE(bvh.Build({}, {}));
    ASSERT_EQ(bvh.GetNodes().size(), 1u);
    EXPECT_EQ(bvh.GetNodes()[0].bounds.min.x, kInf);
    RayHit hit;
    // No component of this direction is zero, the kind of ray an empty box's slab test lets
    // through, so the tree must also cope with a node that holds no triangles.
    EXPECT_FALSE(bvh.Raycast({0, 0, -1}, {0.1f, 0.1f, 1}, kInf, hit));

    // The row has 24 vertices, numbered 0 to 23, so 24 is the first index out of range. It sits in
    // the last corner of the eighth triangle, not among the loose indices.
    indices[23] = 24;
    EXPECT_FALSE(bvh.Build(vertices, indices));
    indices[23] = -1;
    EXPECT_FALSE(bvh.Build(vertices, indices));
    EXPECT_TRUE(bvh.GetNodes().empty());
    // This ray would cross the first triangle, so the miss shows that a failed build leaves
    // nothing of the earlier mesh to hit.
    EXPECT_FALSE(bvh.Raycast({0.2f, 0.2f, -1}, {0, 0, 1}, kInf, hit));
}

#ifdef __OPTIMIZE__
constexpr int kRayCount = 10000;
#else
// The brute force takes a minute for 10,000 rays under the sanitizers.
constexpr int kRayCount = 2000;
#endif

/// A bumpy sheet of `side` × `side` quads, two triangles each, over x and z from 0 to `side`.
void MakeSheet(int side, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    Numbers random(7);
    for (int z = 0; z <= side; ++z) {
        for (int x = 0; x <= side; ++x) vertices.push_back({float(x), random.Range(-2.0f, 2.0f), float(z)});
    }
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            // A row holds side + 1 vertices, so a + side + 1 is the vertex one step further in z.
            // For side 159 that makes 2 × 159 × 159 = 50,562 triangles.
            const int a = z * (side + 1) + x;
            indices.insert(indices.end(), {a, a + side + 1, a + 1, a + 1, a + side + 1, a + side + 2});
        }
    }
}

TEST(QuadBvh, EveryHitThroughFiftyThousandTrianglesIsTheNearestOfAll) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    MakeSheet(159, vertices, indices);
    ASSERT_GE(indices.size() / 3, 50000u);
    RQuadBVHMesh bvh;
    ASSERT_TRUE(bvh.Build(vertices, indices));

    Numbers random(11);
    int hits = 0;
    for (int ray = 0; ray < kRayCount; ++ray) {
        // Braces evaluate their items from left to right, which keeps the draws in the same order
        // on every compiler.
        const Vector3 origin{random.Range(-20.0f, 180.0f), random.Range(-10.0f, 10.0f), random.Range(-20.0f, 180.0f)};
        const Vector3 target{random.Range(0.0f, 159.0f), random.Range(-2.0f, 2.0f), random.Range(0.0f, 159.0f)};
        const Vector3 dir = Normalized(target - origin);
        // About one ray in five gets a limited reach, so that hits beyond the maximum distance are
        // tested too.
        const float maxDistance = random.Range(0.0f, 1.0f) < 0.2f ? random.Range(0.0f, 60.0f) : kInf;

        // Infinity stands for no hit. It stays untouched unless a triangle is hit within reach,
        // and is compared as such below.
        float best = kInf;
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            float t = 0;
            Vector3 point;
            if (RayTriangle(origin, dir, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], t,
                            point) &&
                t <= maxDistance)
                best = std::min(best, t);
        }
        RayHit hit;
        const bool isHit = bvh.Raycast(origin, dir, maxDistance, hit);
        ASSERT_EQ(isHit, best != kInf) << "ray " << ray;
        if (!isHit) continue;
        ++hits;
        // Equal to the last bit, with no tolerance: the tree has to reach the same distance as
        // RayTriangle does here, not merely a close one.
        ASSERT_EQ(hit.distance, best) << "ray " << ray;
    }
    // Guards the test itself: if most rays missed, agreement would prove little about finding the
    // nearest triangle.
    EXPECT_GT(hits, kRayCount / 2);
}

}  // namespace
}  // namespace skiff::physics
