/*
 * Gathers the rows of skinning matrices, state by state, and writes them out as one padded texture
 * record. Adding a state only appends, so a texel index once given stays valid. The size follows
 * from the texels held at the time of the call, so every state has to be added before the size or
 * the record is taken.
 */
#include "pack/animation/bone_texture.h"

#include <bit>

#include "assets/sprites/textures.h"
#include "host/base/numeric.h"
#include "host/gfx/formats.h"
#include "pack/byte_writer.h"
#include "pack/error.h"

namespace skiff::pack {
namespace {

/// What every device samples.
constexpr int kMaxWidth = 2048;
constexpr int kRowsPerBone = 3;

}  // namespace

int BoneTexture::AddState(std::span<const Matrix4x4> skins) {
    const int first = static_cast<int>(texels.size());
    for (const Matrix4x4& skin : skins) {
        for (int row = 0; row < kRowsPerBone; ++row) texels.push_back(skin.GetRow(row));
    }
    return first;
}

int BoneTexture::GetWidth() const {
    const int texelCount = std::max<int>(1, static_cast<int>(texels.size()));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(texelCount))));
    // 30 bones over 40 frames make 3600 texels: the root is 60, the width 64 and the height 57
    // rows.
    return std::min(kMaxWidth, static_cast<int>(std::bit_ceil(static_cast<unsigned>(side))));
}

int BoneTexture::GetHeight() const {
    const int width = GetWidth();
    return std::max<int>(1, (static_cast<int>(texels.size()) + width - 1) / width);
}

Bytes BoneTexture::WriteRecord(bool isHalf) const {
    const int width = GetWidth(), height = GetHeight();
    if (height > kMaxWidth) throw PackError({}, "the baked frames do not fit one bone texture");
    ByteWriter data;
    for (int i = 0; i < width * height; ++i) {
        // Default vectors fill the rest of the last row, since the record holds width × height
        // texels.
        const Vector4 texel = i < std::ssize(texels) ? texels[i] : Vector4();
        for (int channel = 0; channel < 4; ++channel)
            isHalf ? data.UShort(FloatToHalf(texel[channel])) : data.Float(texel[channel]);
    }
    const auto format = isHalf ? host::TextureFormat::RGBAHalf : host::TextureFormat::RGBAFloat;
    ByteWriter out;
    out.Int(data.Size()).Short(width).Short(height).Byte(ToUnderlying(format)).Byte(1);
    return out.Byte(ToUnderlying(TextureRecordFlags::Point)).Raw(data.View()).Take();
}

}  // namespace skiff::pack
