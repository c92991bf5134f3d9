#pragma once

#include <cmath>

#include "host/gfx/image.h"
#include "host/math/rect.h"

namespace skiff::pack {

/// A square picture of equal cells, counted row by row from the lower left. Glyphs and emoji are all of about one size.
class CellAtlas {
public:
    CellAtlas(int cellCount, int cellSize)
        : columns(std::max(CeilToInt(std::sqrt(cellCount)), 1)), cellSize(cellSize), image(GetSize(), GetSize()) {}

    int GetSize() const { return columns * cellSize; }
    Vector2Int GetCorner(int cell) const { return {cell % columns * cellSize, cell / columns * cellSize}; }

    /// Copies `width` columns of a picture, from `left` on, into a cell. Gives their uv.
    Rect Put(int cell, const host::Image& picture, int left, int width) {
        const Vector2Int corner = GetCorner(cell);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < width; ++x) image.SetPixel(corner.x + x, corner.y + y, picture.GetPixel(left + x, y));
        }
        const auto size = static_cast<float>(GetSize());
        return {corner.ToVector2() / size, Vector2Int{width, picture.height}.ToVector2() / size};
    }

    const int columns;
    const int cellSize;
    host::Image image;
};

}  // namespace skiff::pack
