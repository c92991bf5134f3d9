#include "host/font/glyph_atlas.h"

#include <algorithm>
#include <array>

namespace skiff::host {
namespace {

constexpr int kFirstSize = 256;
/// Clear texels around each picture, so that filtering does not reach its neighbours.
constexpr int kBorder = 1;
/// Shelf heights are multiples of this, so that glyphs of nearly one height share a shelf.
constexpr int kShelfStep = 4;
constexpr int kSolidSize = 2;

}  // namespace

GlyphAtlas::GlyphAtlas() : size(kFirstSize), texture(MakeRef<Texture2D>(size, size, TextureFormat::Alpha8)) {
    texture->SetName("Font Atlas");
    texture->SetWrapMode(TextureWrapMode::Clamp);
    Clear();
}

GlyphAtlas::~GlyphAtlas() {
    texture->Destroy();
}

void GlyphAtlas::Clear() {
    constexpr std::array<uint8_t, kSolidSize* kSolidSize> kSolid = {255, 255, 255, 255};
    shelves.clear();
    Allocate(kSolidSize, kSolidSize);
    if (texture) texture->UploadRegion(0, 0, kSolidSize, kSolidSize, kSolid);
}

std::optional<Vector2Int> GlyphAtlas::Add(const uint8_t* rows, int width, int height, int pitch) {
    const int cellWidth = width + 2 * kBorder;
    const int cellHeight = height + 2 * kBorder;
    std::optional<Vector2Int> cell = Allocate(cellWidth, cellHeight);
    while (!cell && size < kLargestSize) {
        Grow();
        cell = Allocate(cellWidth, cellHeight);
    }
    if (!cell) return std::nullopt;

    scratch.assign(static_cast<std::size_t>(cellWidth) * cellHeight, 0);
    for (int row = 0; row < height; ++row) {
        std::copy_n(rows + (height - 1 - row) * pitch, width, &scratch[(row + kBorder) * cellWidth + kBorder]);
    }
    if (texture) texture->UploadRegion(cell->x, cell->y, cellWidth, cellHeight, scratch);
    return Vector2Int{cell->x + kBorder, cell->y + kBorder};
}

std::optional<Vector2Int> GlyphAtlas::Allocate(int width, int height) {
    const int shelfHeight = (height + kShelfStep - 1) / kShelfStep * kShelfStep;
    auto shelf = std::ranges::find_if(shelves, [&](const Shelf& candidate) {
        return candidate.height == shelfHeight && candidate.usedWidth + width <= size;
    });
    if (shelf == shelves.end()) {
        const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
        if (top + shelfHeight > size || width > size) return std::nullopt;
        shelf = shelves.insert(shelf, {top, shelfHeight});
    }
    return Vector2Int{std::exchange(shelf->usedWidth, shelf->usedWidth + width), shelf->y};
}

void GlyphAtlas::Grow() {
    const int oldSize = std::exchange(size, size * 2);
    if (!texture) return;
    const std::span<const uint8_t> texels = texture->GetRawTextureData();
    const Bytes kept(texels.begin(), texels.end());
    texture->Reinitialize(size, size);
    texture->UploadRegion(0, 0, oldSize, oldSize, kept);
}

}  // namespace skiff::host
