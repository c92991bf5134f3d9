/*
 * Checks how raw per-vertex weights become influences, and how those influences blend positions,
 * normals and tangents. BuildSkinInfluences comes first in a test, because SkinVertices reads the
 * influences it fills together with a palette of matrices. The bone count it is given is the
 * palette's size, so the closing identity is counted in. Results come back as one flat float
 * buffer, cut up by stride and offsets.
 */
#include "host/render/skinning.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "support/math_matchers.h"

namespace skiff::host {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// Two bones with their bind poses, and the identity that ends every palette.
std::vector<SkinMatrix> MakePalette(const Matrix4x4& bone0, const Matrix4x4& bone1) {
    return {SkinMatrix::From(bone0), SkinMatrix::From(bone1), SkinMatrix::Identity()};
}

std::vector<Vector3> Skin(const std::vector<Vector3>& positions, const SkinInfluences& influences,
                          std::span<const SkinMatrix> palette) {
    SkinBindShape bind{.positions = positions};
    std::vector<float> out(positions.size() * 3);
    SkinVertices(bind, influences, palette, {.strideFloats = 3}, out);
    std::vector<Vector3> result;
    for (std::size_t v = 0; v < positions.size(); ++v) result.emplace_back(out[v * 3], out[v * 3 + 1], out[v * 3 + 2]);
    return result;
}

TEST(Skinning, TheQualityKeepsTheStrongestBonesAndRenormalisesThem) {
    const std::vector<Vector4> weights = {{0.1f, 0.2f, 0.3f, 0.4f}};
    const std::vector<Vector4> indices = {{0, 1, 2, 3}};
    struct Case {
        SkinQuality quality;
        std::vector<uint16_t> bones;
        std::vector<float> weights;
    };
    // Bones come out strongest first, the reverse of the input here. Bone2 keeps 0.4 and 0.3,
    // which sum to 0.7, so each is divided by 0.7; the four weights already sum to 1 and stay as
    // they are.
    const Case cases[] = {
        {SkinQuality::Bone1, {3}, {1}},
        {SkinQuality::Bone2, {3, 2}, {0.4f / 0.7f, 0.3f / 0.7f}},
        {SkinQuality::Bone4, {3, 2, 1, 0}, {0.4f, 0.3f, 0.2f, 0.1f}},
        {SkinQuality::Auto, {3, 2, 1, 0}, {0.4f, 0.3f, 0.2f, 0.1f}},
    };
    for (const Case& each : cases) {
        SkinInfluences influences;
        BuildSkinInfluences(weights, indices, each.quality, 5, influences);
        ASSERT_EQ(influences.bonesPerVertex, static_cast<int>(each.bones.size())) << ToUnderlying(each.quality);
        for (std::size_t k = 0; k < each.bones.size(); ++k) {
            EXPECT_EQ(influences.bones[0][k], each.bones[k]) << ToUnderlying(each.quality) << " slot " << k;
            EXPECT_NEAR(influences.weights[0][k], each.weights[k], 1e-6f)
                << ToUnderlying(each.quality) << " slot " << k;
        }
    }
}

TEST(Skinning, BadWeightsAndUnknownBonesKeepTheBindShape) {
    // Palette of two bind-posed bones and the identity: index 2 and beyond are no bone.
    const std::vector<Vector4> weights = {{kNaN, 0, 0, 0}, {0, 0, 0, 0},          {-1, 0, 0, 0},
                                          {1, 0, 0, 0},    {0.5f, kNaN, 0.5f, 0}, {1, 0, 0, 0}};
    // Vertices 0 to 2 have no usable weight, 3 names a bone past the palette and 5 has a NaN for
    // an index. Vertex 4 averages (1, 12, 3) from bone 1 with the unmoved (1, 2, 3), which gives
    // (1, 7, 3).
    const std::vector<Vector4> indices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
                                          {7, 0, 0, 0}, {1, 0, 2, 0}, {kNaN, 0, 0, 0}};
    SkinInfluences influences;
    BuildSkinInfluences(weights, indices, SkinQuality::Auto, 3, influences);
    const auto palette = MakePalette(Matrix4x4::Translate({10, 0, 0}), Matrix4x4::Translate({0, 10, 0}));
    const std::vector<Vector3> bind(6, Vector3{1, 2, 3});
    const std::vector<Vector3> skinned = Skin(bind, influences, palette);
    for (const int kept : {0, 1, 2, 3, 5}) EXPECT_THAT(skinned[kept], test::IsNear(bind[kept])) << "vertex " << kept;
    // Half on bone 1, half on no bone (the identity), and the NaN weight dropped.
    EXPECT_THAT(skinned[4], test::IsNear(Vector3{1, 7, 3}));
    // A NaN or an infinity in one coordinate carries into the sum, so one test covers all three.
    for (const Vector3& p : skinned) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

TEST(Skinning, BlendedBonesBendAVertexBetweenThemAndTurnItsNormal) {
    const Matrix4x4 turned = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 90));
    SkinInfluences influences;
    BuildSkinInfluences(std::vector<Vector4>{{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}},
                        std::vector<Vector4>{{0, 1, 0, 0}, {1, 0, 0, 0}}, SkinQuality::Bone2, 3, influences);
    const auto palette = MakePalette(Matrix4x4::Identity(), turned);

    SkinBindShape bind{.positions = {{1, 0, 0}, {1, 0, 0}},
                       .normals = {{1, 0, 0}, {1, 0, 0}},
                       .tangents = {{0, 1, 0, -1}, {0, 1, 0, -1}}};
    // Ten floats hold position, normal and a four-float tangent, so the second vertex starts at 10
    // and its tangent's w is at 10 + 6 + 3 = 19.
    const SkinnedLayout layout{.strideFloats = 10, .position = 0, .normal = 3, .tangent = 6};
    std::vector<float> out(20);
    SkinVertices(bind, influences, palette, layout, out);
    const Vector3 turnedOnce = turned.MultiplyPoint3x4({1, 0, 0});
    EXPECT_THAT(Vector3(out[0], out[1], out[2]), test::IsNear((Vector3{1, 0, 0} + turnedOnce) * 0.5f));
    // Two unit normals a quarter turn apart average to a length of about 0.707, so a blend left as
    // it is would fail here.
    EXPECT_NEAR(std::hypot(out[3], out[4], out[5]), 1, 1e-5f) << "the blended normal is renormalised";
    EXPECT_THAT(Vector3(out[10], out[11], out[12]), test::IsNear(turnedOnce));
    EXPECT_THAT(Vector3(out[13], out[14], out[15]), test::IsNear(turnedOnce));
    EXPECT_EQ(out[19], -1) << "the tangent keeps its handedness";
}

}  // namespace
}  // namespace skiff::host
