/*
 * Builds a two-bone bar and skins it in plain C++, so that a picture skinned by the shader can be
 * compared with one worked out here. Pose is the single source of matrices: the constructor uses
 * it to find where each baked state starts, and WriteTexture to bake the texture record.
 * MakeSkinnedMesh leaves weights and bones in the vertices for the shader, while
 * MakeCpuSkinnedMesh applies them itself and stores finished positions. Both end in MakeMesh with
 * the same indices.
 */
#include "world/animation/gpuskin/skin_stage.h"

#include <cmath>

#include "host/base/numeric.h"
#include "pack/animation/bone_texture.h"

namespace skiff::test {
namespace {

constexpr float kJoint = 2;

/// As the shader wraps frames.
int WrapFrame(int frame, int frameCount, bool isLooping) {
    // Must come first: the looping branch divides by the count, and the clamp needs an upper bound
    // of at least 0.
    if (frameCount < 1) return 0;
    // With 8 frames, frame 8 wraps to 0 and frame 9 to 1.
    if (isLooping) return frame - frameCount * (frame / frameCount);
    return std::clamp(frame, 0, frameCount - 1);
}

struct Frames {
    int first, next;
    float between;
};

// Counts and flags are floats because they come out of the skin vectors. At 5.5 frame times past
// the start and speed 1, step is 5, so first is 5, next is 6 and between is 0.5.
Frames GetFrames(float clock, float start, float speed, float frameCount, float isLooping) {
    constexpr float kStep = GPUSkinAnimationClip::ANIM_FRAME_TIME;
    const float passTime = (clock - start) * speed;
    const float step = std::floor(passTime / kStep);
    const int count = static_cast<int>(frameCount);
    const int frame = static_cast<int>(step);
    // Each frame is wrapped on its own: past frame 7 of 8, a loop blends 7 into 0, while a held
    // state blends 7 with itself.
    return {WrapFrame(frame, count, isLooping > 0.5f), WrapFrame(frame + 1, count, isLooping > 0.5f),
            std::clamp((passTime - step * kStep) / kStep, 0.0f, 1.0f)};
}

Matrix4x4 Scaled(const Matrix4x4& m, float factor) {
    Matrix4x4 result = m;
    for (Vector4& column : result.columns) column = column * factor;
    return result;
}

Matrix4x4 Sum(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 result = a;
    for (int i = 0; i < 4; ++i) result.columns[i] = a.columns[i] + b.columns[i];
    return result;
}

}  // namespace

SkinnedBar::SkinnedBar() {
    pack::BoneTexture texture(kBoneCount);
    for (int state = 0; state < 2; ++state) {
        std::vector<Matrix4x4> skins;
        for (int frame = 0; frame < kFrameCount; ++frame) {
            for (int bone = 0; bone < kBoneCount; ++bone) skins.push_back(Pose(state, frame, bone));
        }
        firstTexels[state] = texture.AddState(skins);
    }
    textureWidth = texture.GetWidth();

    for (int row = 0; row < kRows; ++row) {
        const float y = static_cast<float>(row) * kRowStep;
        Vertex vertex{.normal = {0, 0, -1}};
        // The limits lie midway between rows, which are 0.5 apart, so the two mixed cases catch
        // one row each, at 2 and 2.5.
        if (y < 1.75f) {
            vertex.weights = {1, 0}, vertex.bones = {0, 1};
        } else if (y < 2.25f) {
            vertex.weights = {0.5f, 0.5f}, vertex.bones = {0, 1};
        } else if (y < 2.75f) {
            // The heavier bone comes first, because the one-bone modes use bones[0] alone.
            vertex.weights = {0.7f, 0.3f}, vertex.bones = {1, 0};
        } else {
            vertex.weights = {1, 0}, vertex.bones = {1, 0};
        }
        for (const float x : {-0.5f, 0.5f}) {
            vertex.position = {x, y, 0};
            vertices.push_back(vertex);
        }
        // The first row has none beneath it to join; the other eight add two triangles each, 48
        // indices in all.
        if (row == 0) continue;
        // Index of the row's left vertex: row 1 has base 2 and gives the triangles 0, 2, 1 and 1,
        // 2, 3.
        const auto base = static_cast<uint16_t>(2 * row);
        // Clockwise as the camera, looking along +z, sees them.
        for (const int corner : {-2, 0, -1, -1, 0, 1}) indices.push_back(static_cast<uint16_t>(base + corner));
    }
}

Matrix4x4 SkinnedBar::Pose(int state, int frame, int bone) {
    const float f = static_cast<float>(frame);
    const Matrix4x4 slide = Matrix4x4::Translate({state == 0 ? 0.15f * f : -0.1f * f, 0, 0});
    if (bone == 0) return slide;
    const float degrees = state == 0 ? 12 * f : -15 * f;
    // Read from the right: the joint is moved to the origin, the bone turned, moved back and then
    // slid. State 0 at frame 5 turns by 60 degrees and slides by 0.75.
    return slide * Matrix4x4::Translate({0, kJoint, 0}) * Matrix4x4::Rotate(Quaternion::Euler(0, 0, degrees)) *
           Matrix4x4::Translate({0, -kJoint, 0});
}

Bytes SkinnedBar::WriteTexture(bool isHalf) const {
    pack::BoneTexture texture(kBoneCount);
    // The same order as in the constructor, so that firstTexels and textureWidth hold for this
    // record too.
    for (int state = 0; state < 2; ++state) {
        std::vector<Matrix4x4> skins;
        for (int frame = 0; frame < kFrameCount; ++frame) {
            for (int bone = 0; bone < kBoneCount; ++bone) skins.push_back(Pose(state, frame, bone));
        }
        texture.AddState(skins);
    }
    return texture.WriteRecord(isHalf);
}

Ref<RMesh> SkinnedBar::MakeMesh(std::span<const host::VertexAttributeDescriptor> layout,
                                std::span<const float> data) const {
    const auto mesh = MakeRef<RMesh>();
    mesh->SetVertexBufferParams(static_cast<int>(vertices.size()), layout);
    mesh->SetVertexBufferData(data);
    mesh->SetIndexBufferParams(static_cast<int>(indices.size()), host::IndexFormat::UInt16);
    mesh->SetIndexBufferData(indices);
    mesh->SetSubMesh(0, {.indexCount = static_cast<int>(indices.size())});
    mesh->SetBounds({{0, 2, 0}, {3, 3, 1}});
    return mesh;
}

Ref<RMesh> SkinnedBar::MakeSkinnedMesh() const {
    using enum host::VertexAttribute;
    using host::VertexFormat;
    const host::VertexAttributeDescriptor layout[] = {{Position, {}, 4},
                                                      {Normal, {}, 3},
                                                      {TexCoord0, {}, 2},
                                                      {BlendWeight, {}, 4},
                                                      {BlendIndices, VertexFormat::UInt32, 4}};
    std::vector<float> data;
    for (const Vertex& v : vertices) {
        data.insert(data.end(), {v.position.x, v.position.y, v.position.z, 1, v.normal.x, v.normal.y, v.normal.z, 0, 0,
                                 v.weights[0], v.weights[1], 0, 0});
        // The layout declares UInt32, so the bits are carried over unchanged; converting bone 1 to
        // 1.0f would store a different pattern.
        for (const uint32_t bone : {v.bones[0], v.bones[1], 0u, 0u}) data.push_back(std::bit_cast<float>(bone));
    }
    return MakeMesh(layout, data);
}

Ref<RMesh> SkinnedBar::MakeCpuSkinnedMesh(GPUSkinAnimMode mode, const std::array<Vector4, 4>& info, float clock,
                                          bool isHalf) const {
    const bool isOneBone = mode != GPUSkinAnimMode::TwoBone;
    const bool isTwoFrames = mode != GPUSkinAnimMode::Simple;
    // Rounding comes before any blending, as a half texture holds texels that are already rounded.
    const auto rounded = [&](Matrix4x4 m) {
        if (!isHalf) return m;
        for (Vector4& column : m.columns) {
            for (int i = 0; i < 4; ++i) column[i] = HalfToFloat(FloatToHalf(column[i]));
        }
        return m;
    };
    const auto boneAt = [&](int state, const Frames& frames, int bone) {
        const Matrix4x4 first = rounded(Pose(state, frames.first, bone));
        if (!isTwoFrames) return first;
        return Sum(Scaled(first, 1 - frames.between), Scaled(rounded(Pose(state, frames.next, bone)), frames.between));
    };
    const auto stateMatrix = [&](int state, const Frames& frames, const Vertex& v) {
        if (isOneBone) return boneAt(state, frames, static_cast<int>(v.bones[0]));
        // The weights are divided by their sum; the lower limit avoids a division by zero for a
        // vertex without weights.
        const float sum = std::max(v.weights[0] + v.weights[1], 1e-6f);
        return Sum(Scaled(boneAt(state, frames, static_cast<int>(v.bones[0])), v.weights[0] / sum),
                   Scaled(boneAt(state, frames, static_cast<int>(v.bones[1])), v.weights[1] / sum));
    };
    // Only the first texel tells the states apart here.
    const auto stateOf = [&](float firstTexel) { return static_cast<int>(firstTexel) == firstTexels[1] ? 1 : 0; };
    // The first state reads its start, speed and loop flag from x parts and its frame count from
    // info[1].y; the second uses the y parts and info[1].w.
    const Frames a = GetFrames(clock, info[0].x, info[3].x, info[1].y, info[2].x);
    const Frames b = GetFrames(clock, info[0].y, info[3].y, info[1].w, info[2].y);
    const float fade = info[1].z;

    using enum host::VertexAttribute;
    const host::VertexAttributeDescriptor layout[] = {{Position, {}, 4}, {Normal, {}, 3}, {TexCoord0, {}, 2}};
    std::vector<float> data;
    for (const Vertex& v : vertices) {
        Matrix4x4 skin = stateMatrix(stateOf(info[0].z), a, v);
        // A fade of 0.35 takes 0.65 of the first state and 0.35 of the second. At 0 the second
        // state adds nothing, whatever its entries hold.
        if (fade > 0) skin = Sum(Scaled(skin, 1 - fade), Scaled(stateMatrix(stateOf(info[0].w), b, v), fade));
        const Vector3 p = skin.MultiplyPoint3x4(v.position);
        const Vector3 n = skin.MultiplyVector(v.normal);
        data.insert(data.end(), {p.x, p.y, p.z, 1, n.x, n.y, n.z, 0, 0});
    }
    return MakeMesh(layout, data);
}

}  // namespace skiff::test
