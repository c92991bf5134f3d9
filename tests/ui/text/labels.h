#pragma once

#include <algorithm>

#include "support/game/ui.h"
#include "ui/text/text_graphic.h"

namespace skiff::test {

/// How many pixels of a picture are close to a colour.
inline int CountNear(const host::Image& picture, Color32 color) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Color32 pixel = picture.GetPixel(x, y);
            count +=
                std::max({std::abs(pixel.r - color.r), std::abs(pixel.g - color.g), std::abs(pixel.b - color.b)}) < 60;
        }
    }
    return count;
}

/// In the text's own space.
inline Vector2 CenterOfQuad(RGUIText* text, int quad) {
    const Vector4 sum =
        text->graphicMesh->GetVertex(quad * 4).position + text->graphicMesh->GetVertex(quad * 4 + 2).position;
    return {sum.x / 2, sum.y / 2};
}

/// A row of squares, as a PNG file.
inline std::string MakeStrip(std::initializer_list<Color32> colors) {
    constexpr int kSide = 16;
    host::Image image(kSide * static_cast<int>(colors.size()), kSide);
    for (int i = 0; i < image.width * kSide; ++i)
        image.SetPixel(i / kSide, i % kSide, colors.begin()[i / kSide / kSide]);
    const Bytes png = host::EncodePng(image);
    return {png.begin(), png.end()};
}

}  // namespace skiff::test
