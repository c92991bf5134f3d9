/*
 * Turns PNG and JPEG bytes into RGBA pixels and back into PNG. Decoding first checks the
 * signature, the chunk lengths of a PNG and the size in the header, and only then lets the decoder
 * unpack pixels. Rows are turned over on the way in and again on the way out, since files start at
 * the top and images here at the bottom.
 */
#include "host/gfx/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/base/files.h"
#include "host/base/numeric.h"

namespace skiff::host {
namespace {

constexpr int kChannels = 4;
constexpr int kMaxSize = 16384;
/// What the best deflate stream makes of one bit a pixel. A header that claims more is wrong.
constexpr int64_t kMaxPixelsPerByte = 1032 * 8;

/// Files have their top row first.
Bytes FlipRows(const uint8_t* pixels, int width, int height) {
    const std::size_t rowSize = static_cast<std::size_t>(width) * kChannels;
    Bytes flipped(rowSize * height);
    // With a height of 3, output rows 0, 1 and 2 come from input rows 2, 1 and 0, so a second call
    // restores the order.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + rowSize * (height - 1 - y), rowSize, flipped.data() + rowSize * y);
    return flipped;
}

/// The decoder allocates what a chunk says that it holds before it looks whether the file is that long.
bool AreChunksInside(ByteSpan png) {
    constexpr std::size_t kSignatureSize = 8;
    constexpr std::size_t kLengthSize = 4;
    constexpr std::size_t kHeaderSize = 8;
    constexpr std::size_t kChecksumSize = 4;
    for (std::size_t at = kSignatureSize; at + kHeaderSize <= png.size();) {
        if (AsText(png.subspan(at + kLengthSize)).starts_with("IEND")) return true;
        std::size_t length = 0;
        // The length is big-endian: bytes 0, 0, 1, 2 give 258.
        for (const uint8_t byte : png.subspan(at, kLengthSize)) length = length << 8 | byte;
        // A length that reaches past the end ends the loop before IEND is found, and the file is
        // refused.
        at += kHeaderSize + length + kChecksumSize;
    }
    return false;
}

/// The decoder knows more formats, some without a signature; none of them is let near outside data.
bool IsPngOrJpeg(ByteSpan file) {
    return (AsText(file).starts_with("\x89PNG") && AreChunksInside(file)) || AsText(file).starts_with("\xFF\xD8");
}

}  // namespace

Image::Image(int width, int height)
    : width(width), height(height), rgba(static_cast<std::size_t>(width) * height * kChannels) {}

Color32 Image::GetPixel(int x, int y) const {
    // Pixel (1, 2) of a picture 4 wide starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * kChannels];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void Image::SetPixel(int x, int y, Color32 color) {
    std::memcpy(&rgba[(static_cast<std::size_t>(y) * width + x) * kChannels], &color, kChannels);
}

std::optional<Image> DecodeImage(ByteSpan file) {
    if (!IsPngOrJpeg(file) || std::ssize(file) > kIntMax) return std::nullopt;
    const auto size = static_cast<int>(file.size());
    Image image;
    int channels = 0;
    if (!stbi_info_from_memory(file.data(), size, &image.width, &image.height, &channels)) return std::nullopt;
    if (std::max(image.width, image.height) > kMaxSize) return std::nullopt;
    // The division of labour with the check above: a 100-byte file may claim 825,600 pixels at
    // most, so 1000 by 1000 is refused although each side is within the limit.
    if (int64_t{image.width} * image.height > size * kMaxPixelsPerByte) return std::nullopt;

    // Asking for four channels makes the decoder expand grey and RGB files, whatever count it
    // reports in `channels`.
    const std::unique_ptr<uint8_t, void (*)(void*)> pixels(
        stbi_load_from_memory(file.data(), size, &image.width, &image.height, &channels, kChannels), stbi_image_free);
    if (!pixels) return std::nullopt;
    image.rgba = FlipRows(pixels.get(), image.width, image.height);
    return image;
}

Bytes EncodePng(const Image& image) {
    Bytes file;
    if (image.rgba.empty()) return file;
    // The writer takes a plain function pointer, so the lambda captures nothing and gets the
    // output through `target`.
    const auto append = [](void* target, void* data, int size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Bytes*>(target)->insert(static_cast<Bytes*>(target)->end(), bytes, bytes + size);
    };
    stbi_write_png_to_func(append, &file, image.width, image.height, kChannels,
                           FlipRows(image.rgba.data(), image.width, image.height).data(), 0);
    return file;
}

bool SavePng(const Image& image, const std::string& path) {
    // An empty picture encodes to no bytes, which counts as failure here and leaves the path
    // untouched.
    const Bytes file = EncodePng(image);
    return !file.empty() && WriteFile(path, file);
}

}  // namespace skiff::host
