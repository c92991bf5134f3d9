#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/bytes.h"
#include "host/math/color.h"

namespace skiff::host {

/// A picture in CPU memory: 8-bit RGBA, with rows from the bottom up as textures have them.
struct Image {
    int width = 0;
    int height = 0;
    Bytes rgba;

    Image() = default;
    /// Transparent black.
    Image(int width, int height);

    /// The point must be inside the picture.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 color);
};

/// Reads a PNG or JPEG file; nothing when it is damaged, or larger than any texture.
std::optional<Image> DecodeImage(ByteSpan file);
Bytes EncodePng(const Image& image);
bool SavePng(const Image& image, const std::string& path);

}  // namespace skiff::host
