#pragma once

#include <optional>
#include <vector>

#include "host/base/bytes.h"
#include "host/gfx/texture.h"

namespace skiff::host {

/// A square alpha-only texture filled in shelves, which doubles until it reaches its largest size. What is in it keeps
/// its texel position as it grows. The corner at uv (0, 0) is solid, for rules and other plain quads.
class GlyphAtlas {
public:
    static constexpr int kLargestSize = 2048;

    GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    ~GlyphAtlas();

    /// Stores a picture whose rows run from the top, `pitch` bytes apart, and gives its bottom-left texel.
    std::optional<Vector2Int> Add(const uint8_t* rows, int width, int height, int pitch);
    /// Forgets the pictures and keeps the size.
    void Clear();

    int GetSize() const { return size; }
    Texture2D* GetTexture() const { return texture.Get(); }

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int usedWidth = 0;
    };

    std::optional<Vector2Int> Allocate(int width, int height);
    void Grow();

    int size;
    Ref<Texture2D> texture;
    std::vector<Shelf> shelves;
    Bytes scratch;
};

}  // namespace skiff::host
