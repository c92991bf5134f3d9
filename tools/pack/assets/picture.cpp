/*
 * Decodes pictures, reads their settings, shrinks them and writes them as texture records.
 * ShrinkBy serves both to make smaller copies and to build mip levels, with Average giving each
 * new texel. Flat textures and cubemaps end in the same WriteRecord, so they share one header and
 * differ in the order of rows, the size given and the flags.
 */
#include "pack/assets/picture.h"

#include <algorithm>

namespace skiff::pack {
namespace {

using Flags = TextureRecordFlags;

// The length is that of all texels together, over every mip level or face, while the width and
// height are those of the first level or of one face.
Bytes WriteRecord(ByteSpan texels, int width, int height, int mipCount, Flags flags) {
    ByteWriter out;
    out.Int(std::ssize(texels)).Short(width).Short(height).Byte(ToUnderlying(host::TextureFormat::RGBA32));
    return out.Byte(mipCount).Byte(ToUnderlying(flags)).Raw(texels).Take();
}

// Takes the block from left and bottom up to but not including right and top; it must hold at
// least one texel, or the divisions fail. One opaque red texel among three transparent black ones
// weighs 256 against 1 each: red is 65280 / 259, rounded to 252, and alpha is 255 / 4, rounded to
// 64.
Color32 Average(const host::Image& image, int left, int bottom, int right, int top) {
    // One more than the alpha, so that a wholly transparent block keeps its colour.
    int64_t red = 0, green = 0, blue = 0, weights = 0;
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            const Color32 texel = image.GetPixel(x, y);
            const int weight = texel.a + 1;
            red += texel.r * weight;
            green += texel.g * weight;
            blue += texel.b * weight;
            weights += weight;
        }
    }
    const int64_t count = static_cast<int64_t>(right - left) * (top - bottom);
    // Adding half the divisor rounds to the nearest value instead of down.
    const auto mean = [](int64_t sum, int64_t total) { return static_cast<uint8_t>((sum + total / 2) / total); };
    // Each weight is one more than its alpha, so taking the count away leaves the sum of the
    // alphas.
    return {mean(red, weights), mean(green, weights), mean(blue, weights), mean(weights - count, count)};
}

}  // namespace

Sampling Sampling::Read(const Source& settings) {
    Sampling sampling;
    sampling.hasMipmaps = settings["mipmaps"].Bool(false);
    // The flags start out as sRGB, so this setting clears one where the others add.
    if (settings["linear"].Bool(false)) sampling.flags &= ~Flags::SRGB;
    if (settings["filter"].Choice({"Bilinear", "Point"}, 0) == 1) sampling.flags |= Flags::Point;
    if (settings["wrap"].Choice({"Clamp", "Repeat"}, 0) == 1) sampling.flags |= Flags::Repeat;
    return sampling;
}

host::Image ReadPicture(const Package& package, std::string_view path) {
    std::optional<host::Image> image = host::DecodeImage(package.content.ReadBytes(path));
    if (!image) throw PackError(path, "is not a PNG or JPEG picture");
    return std::move(*image);
}

Border ReadBorder(const Source& settings, const host::Image& image) {
    const Source source = settings["border"];
    if (!source) return {};
    const std::vector<Source> sides = source.Items();
    Border border{};
    if (sides.size() != border.size()) source.Fail("must be left, bottom, right and top");
    // The upper limit also keeps the sums below from overflowing an int.
    std::ranges::transform(sides, border.begin(), [](const Source& side) { return side.IntIn(0, INT16_MAX); });
    if (border[0] + border[2] > image.width || border[1] + border[3] > image.height)
        source.Fail("is larger than the picture");
    return border;
}

host::Image ShrinkBy(const host::Image& image, int divisor) {
    if (divisor == 1) return image;
    // A picture smaller than the divisor still keeps one texel each way.
    const int width = std::max(image.width / divisor, 1);
    const int height = std::max(image.height / divisor, 1);
    host::Image result(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Bounds are scaled, not stepped by the divisor, so no texel is left out: a width of 5
            // halved gives 2 columns, from texels 0 to 2 and 2 to 5. As the result is never larger
            // than the picture, no block is empty.
            result.SetPixel(x, y,
                            Average(image, x * image.width / width, y * image.height / height,
                                    (x + 1) * image.width / width, (y + 1) * image.height / height));
        }
    }
    return result;
}

Bytes WriteTextureRecord(const host::Image& image, const Sampling& sampling) {
    const int mipCount = sampling.hasMipmaps ? host::GetFullMipCount(image.width, image.height) : 1;
    ByteWriter texels;
    host::Image level = image;
    for (int index = 0; index < mipCount; ++index) {
        // Each level is made from the one before it, and they are stored from the largest down.
        if (index > 0) level = ShrinkBy(level, 2);
        texels.Raw(level.rgba);
    }
    return WriteRecord(texels.View(), image.width, image.height, mipCount, sampling.flags);
}

Bytes WriteCubemapRecord(const host::Image& column, const Sampling& sampling) {
    // An image's rows run upwards, while a cube face's run down from its top.
    const std::size_t rowSize = column.rgba.size() / column.height;
    ByteWriter faces;
    // Starts with the last row, which is the top of the column, so the first face comes first and
    // each face runs downwards.
    for (int y = column.height - 1; y >= 0; --y) faces.Raw(ByteSpan(column.rgba).subspan(y * rowSize, rowSize));
    // The width is given twice because the size is that of one square face, not of the column.
    return WriteRecord(faces.View(), column.width, column.width, 1, sampling.flags | Flags::Cubemap);
}

}  // namespace skiff::pack
