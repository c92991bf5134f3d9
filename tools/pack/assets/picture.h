#pragma once

#include <array>

#include "assets/sprites/textures.h"
#include "host/gfx/image.h"
#include "pack/package.h"

namespace skiff::pack {

/// Left, bottom, right and top, in texels.
using Border = std::array<int, 4>;

/// How a picture is sampled, from the settings beside it.
struct Sampling {
    static Sampling Read(const Source& settings);

    TextureRecordFlags flags = TextureRecordFlags::SRGB;
    bool hasMipmaps = false;
};

host::Image ReadPicture(const Package& package, std::string_view path);
/// The "border" of a picture's settings, which must fit into it.
Border ReadBorder(const Source& settings, const host::Image& image);

/// Averages blocks of texels of `divisor` by `divisor`, so that transparent ones lend no colour.
host::Image ShrinkBy(const host::Image& image, int divisor);

Bytes WriteTextureRecord(const host::Image& image, const Sampling& sampling);
/// The picture is a column of six square faces: from the top +x, -x, +y, -y, +z and -z.
Bytes WriteCubemapRecord(const host::Image& column, const Sampling& sampling);

}  // namespace skiff::pack
