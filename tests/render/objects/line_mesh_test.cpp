#include "render/components/line_mesh.h"

#include <gmock/gmock.h>

#include "support/math_matchers.h"

namespace skiff::test {
namespace {

/// For a camera at the origin.
LineMeshBuilder Build(const LineSettings& line) {
    const Matrix4x4 view = Matrix4x4::View({}, {});
    LineMeshBuilder builder;
    builder.Build(line, view, view.Inverse());
    return builder;
}

const std::vector<Vector3> kSquare{{0, 0, 50}, {4, 0, 50}, {4, 2, 50}, {0, 2, 50}};

TEST(LineMesh, CornersCapsAndLoopsHaveTheirVertices) {
    const std::vector<Vector3> two(kSquare.begin(), kSquare.begin() + 2), three(kSquare.begin(), kSquare.begin() + 3);
    const std::pair<LineSettings, std::size_t> cases[] = {
        {{.positions = two}, 4},
        {{.positions = three, .numCornerVertices = 2}, 10},
        {{.positions = three, .numCornerVertices = 2, .numCapVertices = 1}, 22},
        {{.positions = kSquare, .loop = true}, 8},
        {{.positions = kSquare, .loop = true, .numCornerVertices = 2}, 20},
        {{.positions = two, .loop = true}, 0},
        {{.positions = {{0, 0, 5}}}, 0},
        {{.positions = {{0, 0, 5}, {0.005f, 0, 5}}}, 0},
        {{.positions = {{0, 0, 5}, {kInfinity, 0, 5}}}, 0},
    };
    for (const auto& [line, vertexCount] : cases) {
        const LineMeshBuilder mesh = Build(line);
        EXPECT_EQ(mesh.GetVertices().size(), vertexCount);
        EXPECT_EQ(mesh.GetIndices().size(), vertexCount == 0 ? 0 : 3 * (vertexCount - 2));
    }
}

TEST(LineMesh, MitresMeetAtTheCornerAndAClosedLineLeavesOutItsLastPoint) {
    const LineMeshBuilder open = Build({.positions = kSquare, .alignment = LineAlignment::Local});
    EXPECT_LT(Distance(open.GetVertices()[3].position.XYZ(), Vector3(3.5f, 0.5f, 50)), 1e-2f);
    EXPECT_LT(Distance(open.GetVertices()[2].position.XYZ(), Vector3(4.5f, -0.5f, 50)), 1e-2f);

    const LineMeshBuilder closed = Build({.positions = kSquare, .loop = true, .widthMultiplier = 0.01f});
    for (const LineMeshBuilder::Vertex& vertex : closed.GetVertices())
        EXPECT_GT(Distance(vertex.position.XYZ(), kSquare[3]), 1);
}

TEST(LineMesh, ASharpMitreIsCutToThreeWidthsAsRadiusTimesItsShare) {
    // In camera space, with normals (0, 1) and then along (-6, -40): the mitre meets far out, and is cut back to 3.
    // The corner lies at the origin, so that its vertices keep every bit of the mitre.
    LineMeshBuilder mesh;
    mesh.Build({.positions = {{-10, 0, -50}, {0, 0, -50}, {-40, 6, -50}}, .alignment = LineAlignment::Local},
               Matrix4x4::Identity(), Matrix4x4::Identity());
    const Vector2 a(0, -1), b = -Normalized(Vector2(-6, -40));
    // The first edge is level, so the edges meet at its height; they are far from parallel, so nothing fades.
    const float slopeB = -b.x / b.y;
    const Vector2 mitre((b.y - b.x * slopeB - a.y) / -slopeB, a.y);
    const float length = Magnitude(mitre);
    const Vector2 cut(3 * mitre.x / length, 3 * mitre.y / length);
    const auto vertices = mesh.GetVertices();
    ASSERT_EQ(vertices.size(), 6);
    EXPECT_EQ(vertices[2].position.x, cut.x / 2);
    EXPECT_EQ(vertices[2].position.y, cut.y / 2);
}

TEST(LineMesh, ASmoothCornerTurnsByEqualStepsAddedUp) {
    // A right angle laid out in camera space, where the segments' normals are exactly up and then left.
    constexpr int kSteps = 7;
    LineMeshBuilder mesh;
    mesh.Build({.positions = {{0, 0, -50}, {4, 0, -50}, {4, 2, -50}},
                .numCornerVertices = kSteps,
                .alignment = LineAlignment::Local},
               Matrix4x4::Identity(), Matrix4x4::Identity());
    const auto vertices = mesh.GetVertices();
    ASSERT_EQ(vertices.size(), 2 * (kSteps + 3));
    const Vector2 pivot = vertices[3].position.XY();
    const float radius = vertices[2].position.y - pivot.y;
    ASSERT_EQ(std::abs(radius), 1);

    // The second normal is (-1, -0), whose angle is -pi: the turn comes round through 2 pi.
    const float turn = std::atan2(-0.0f, -1.0f) - std::atan2(1.0f, 0.0f) + 2 * kPi;
    float angle = 0;
    for (int step = 0; step <= kSteps; ++step, angle += turn / kSteps) {
        const Vector2 edge = pivot + Vector2(-std::sin(angle), std::cos(angle)) * radius;
        // Coordinate by coordinate, since vectors compare equal within a tolerance.
        EXPECT_EQ(vertices[2 + 2 * step].position.x, edge.x) << step;
        EXPECT_EQ(vertices[2 + 2 * step].position.y, edge.y) << step;
        EXPECT_EQ(vertices[3 + 2 * step].position.XY(), pivot) << step;
    }
}

TEST(LineMesh, WidthColourAndTextureFollowTheLine) {
    const std::pair<LineTextureMode, std::array<float, 4>> modes[] = {
        {LineTextureMode::Stretch, {0, 0.4f, 0.6f, 1}},
        {LineTextureMode::Tile, {0, 4, 6, 10}},
        {LineTextureMode::DistributePerSegment, {0, 1 / 3.0f, 2 / 3.0f, 1}},
        {LineTextureMode::RepeatPerSegment, {0, 1, 2, 3}},
    };
    for (const auto& [mode, expected] : modes) {
        const LineMeshBuilder mesh = Build({.positions = kSquare, .textureMode = mode});
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(mesh.GetVertices()[2 * i].uv.x, expected[i]) << EnumName(mode);
    }

    const LineMeshBuilder mesh = Build({.positions = kSquare,
                                        .widthCurve = AnimationCurve::Linear(0, 1, 1, 3),
                                        .widthMultiplier = 0.5f,
                                        .colorGradient = {{{Color(0.5f, 0.3f, 2), 0}}}});
    const auto vertices = mesh.GetVertices();
    EXPECT_NEAR(Distance(vertices[0].position, vertices[1].position), 0.5f, 1e-4f);
    EXPECT_NEAR(Distance(vertices[6].position, vertices[7].position), 1.5f, 1e-4f);
    EXPECT_EQ(vertices[0].color, Color32(128, 76, 255).ToColor());
}

}  // namespace
}  // namespace skiff::test
