#pragma once

#include <span>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/matrix.h"

namespace skiff::pack {

/// The texels of one baked bone texture. A state's frame f of bone b fills three texels, the rows of the 3×4 matrix
/// that takes a bind-pose vertex into model space, at texel P + 3 (f × boneCount + b) + row, where P is the state's
/// first texel; texel i lies at (i mod width, i div width).
class BoneTexture {
public:
    explicit BoneTexture(int boneCount) : boneCount(boneCount) {}

    /// Appends a state: `skins[f × boneCount + b]`. Gives its first texel.
    int AddState(std::span<const Matrix4x4> skins);
    /// Power-of-two wide, as few rows as the texels need.
    int GetWidth() const;
    int GetHeight() const;
    const std::vector<Vector4>& GetTexels() const { return texels; }
    /// A native texture record, point-sampled and without mipmaps: `RGBAFloat`, or `RGBAHalf` for the simple form.
    Bytes WriteRecord(bool isHalf) const;

private:
    int boneCount;
    std::vector<Vector4> texels;
};

}  // namespace skiff::pack
