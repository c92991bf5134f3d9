#pragma once

#include <array>
#include <vector>

#include "host/math/matrix.h"
#include "render/batch/stage.h"
#include "render/objects/mesh.h"
#include "world/animation/gpuskin/anim_controller.h"

namespace skiff::test {

/// A bar of two bones standing on the origin, four units tall, and two baked states of eight frames each: in the
/// first the bar slides right while its upper bone bends left, in the second it slides left while the upper bone
/// bends right. Vertices below 1.5 follow the lower bone, those above 2.5 the upper one; at 2 both count half, and at
/// 2.5 the upper counts 0.7, so the one-bone modes differ from the two-bone mode there and nowhere else.
struct SkinnedBar {
    static constexpr int kBoneCount = 2;
    static constexpr int kFrameCount = 8;
    static constexpr int kRows = 9;
    static constexpr float kRowStep = 0.5f;

    struct Vertex {
        Vector3 position, normal;
        std::array<float, 2> weights;
        std::array<uint32_t, 2> bones;
    };

    SkinnedBar();

    /// The skin matrix of a bone at a frame of a state, as baked.
    static Matrix4x4 Pose(int state, int frame, int bone);
    /// The records of the bone texture: RGBAFloat, or RGBAHalf.
    Bytes WriteTexture(bool isHalf) const;
    Ref<RMesh> MakeSkinnedMesh() const;
    /// The same bar skinned on the processor, from the texels as the shader reads them, at `clock` on the GPU-skin
    /// clock with `info` as the four skin vectors.
    Ref<RMesh> MakeCpuSkinnedMesh(GPUSkinAnimMode mode, const std::array<Vector4, 4>& info, float clock,
                                  bool isHalf) const;

    /// The bar's triangles over vertices of `layout`.
    Ref<RMesh> MakeMesh(std::span<const host::VertexAttributeDescriptor> layout, std::span<const float> data) const;

    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    /// The first texels of the two states.
    std::array<int, 2> firstTexels{};
    int textureWidth = 0;
};

}  // namespace skiff::test
