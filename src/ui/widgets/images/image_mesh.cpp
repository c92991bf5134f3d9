#include "ui/widgets/images/image_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assets/sprites/sprite.h"
#include "host/base/numeric.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using Type = RGUIImage::Type;
using FillMethod = RGUIImage::FillMethod;

constexpr int kQuadVertices = 4;
constexpr int kMaxTiles = RGUIImage::kMaxTiledVertices / kQuadVertices;
constexpr float kEmptyFill = 0.001f;
constexpr float kWholeFill = 0.999f;

/// A stretch of one axis, in the rect and in the texture.
struct Band {
    Band Part(float from, float to) const {
        return {LerpUnclamped(min, max, from), LerpUnclamped(min, max, to), LerpUnclamped(uvMin, uvMax, from),
                LerpUnclamped(uvMin, uvMax, to)};
    }
    bool IsEmpty() const { return min == max && uvMin == uvMax; }

    float min, max, uvMin, uvMax;
};

void WriteCell(RGUIGraphicMesh& mesh, const Band& x, const Band& y, const Color& color) {
    mesh.WriteQuad({x.min, y.min}, {x.max, y.max}, color, {x.uvMin, y.uvMin}, {x.uvMax, y.uvMax});
}

bool HasBorder(const RGUISprite& sprite) {
    return sprite.border.x != 0 || sprite.border.y != 0 || sprite.border.z != 0 || sprite.border.w != 0;
}

// Simple and sliced

Rect PreserveSpriteAspectRatio(Rect rect, Vector2 spriteSize, Vector2 pivot) {
    const float ratio = spriteSize.x / spriteSize.y;
    if (ratio > rect.width / rect.height) {
        const float height = rect.width * (1 / ratio);
        return {rect.x, rect.y + (rect.height - height) * pivot.y, rect.width, height};
    }
    const float width = rect.height * ratio;
    return {rect.x + (rect.width - width) * pivot.x, rect.y, width, rect.height};
}

/// Where the whole sprite goes, by axis. Sprites are never trimmed, so there is no padding to leave out.
std::array<Band, 2> GetDrawingDimensions(const ImageMesh& image) {
    Rect rect = image.rect;
    const Vector4 uv = image.sprite ? image.sprite->GetOuterUV() : RGUISprite::kWholeUV;
    if (image.sprite && image.shape.preserveAspect && image.sprite->width > 0 && image.sprite->height > 0)
        rect = PreserveSpriteAspectRatio(rect, image.sprite->GetSize(), image.pivot);
    return {{{rect.x, rect.GetXMax(), uv.x, uv.z}, {rect.y, rect.GetYMax(), uv.y, uv.w}}};
}

/// The two borders of an axis, shrunk in proportion when the rect has no room for both.
std::pair<float, float> GetAdjustedBorders(const ImageMesh& image, int axis) {
    const float low = image.sprite->border[axis];
    const float high = image.sprite->border[axis + 2];
    const float size = image.rect.GetSize()[axis];
    const float scale = low + high != 0 && size < low + high ? size / (low + high) : 1;
    return {low * scale, high * scale};
}

struct Slices {
    Band low, middle, high;
};

Slices Slice(const ImageMesh& image, int axis) {
    const auto [low, high] = GetAdjustedBorders(image, axis);
    const Vector4 outer = image.sprite->GetOuterUV();
    const Vector4 inner = image.sprite->GetInnerUV();
    const float min = image.rect.GetMin()[axis];
    const float max = image.rect.GetMax()[axis];
    return {{min, min + low, outer[axis], inner[axis]},
            {min + low, max - high, inner[axis], inner[axis + 2]},
            {max - high, max, inner[axis + 2], outer[axis + 2]}};
}

void UpdateSlicedMesh(const ImageMesh& image, RGUIGraphicMesh& mesh) {
    const Slices columns = Slice(image, 0);
    const Slices rows = Slice(image, 1);
    for (const Band& x : {columns.low, columns.middle, columns.high}) {
        for (const Band& y : {rows.low, rows.middle, rows.high}) {
            if (!x.IsEmpty() && !y.IsEmpty()) WriteCell(mesh, x, y, image.color);
        }
    }
}

// Tiled

/// The image with its rect moved to the origin: tiles are laid out from the rect's corner, and moved to the rect as
/// they are written.
ImageMesh AtOrigin(const ImageMesh& image) {
    ImageMesh local = image;
    local.rect.x = 0;
    local.rect.y = 0;
    return local;
}

/// The slices of one axis from the rect's corner, with the middle one repeated.
struct Tiling : Slices {
    Tiling(const ImageMesh& image, int axis) : Slices(Slice(AtOrigin(image), axis)) {
        tileSize = image.sprite->GetSize()[axis] - image.sprite->border[axis] - image.sprite->border[axis + 2];
        if (tileSize <= 0) tileSize = GetLength();
        const float repeats = GetRepeats();
        count = repeats > 0 ? ToInt32(std::min<double>(std::ceil(repeats), kIntMax)) : 0;
    }

    float GetLength() const { return middle.max - middle.min; }
    float GetRepeats() const { return tileSize != 0 ? GetLength() / tileSize : 0; }
    void StretchTo(int tiles) {
        count = tiles;
        tileSize = GetLength() / static_cast<float>(tiles);
    }
    /// The last one is cut off, not squeezed.
    Band GetTile(int index) const {
        Band tile{middle.min + static_cast<float>(index) * tileSize,
                  middle.min + static_cast<float>(index + 1) * tileSize, middle.uvMin, middle.uvMax};
        if (tile.max > middle.max) {
            tile.uvMax = tile.uvMin + (tile.uvMax - tile.uvMin) * (middle.max - tile.min) / (tile.max - tile.min);
            tile.max = middle.max;
        }
        return tile;
    }

    float tileSize;
    int count;
};

/// The texture's own wrapping can do the tiling.
bool IsRepeating(const RGUISprite& sprite) {
    return !HasBorder(sprite) && sprite.texture && sprite.texture->GetWrapMode() == host::TextureWrapMode::Repeat;
}

/// `frame` is what the borders add to the count of each axis.
double CountCells(const Tiling& x, const Tiling& y, double frame) {
    return (x.count + frame) * (y.count + frame);
}

void EnlargeTiles(Tiling& x, Tiling& y, int frame) {
    const double ratio = (static_cast<double>(x.count) + frame) / (static_cast<double>(y.count) + frame);
    const double across = std::sqrt(kMaxTiles / ratio);
    // However narrow the rect, each axis keeps one tile, and the other pays for that.
    x.StretchTo(Clamp(FloorToInt(across - frame), 1, kMaxTiles / (1 + frame) - frame));
    y.StretchTo(Clamp(FloorToInt(across * ratio - frame), 1, kMaxTiles / (x.count + frame) - frame));
}

/// Writes a cell laid out from the rect's corner where the rect is.
struct TiledWriter {
    void operator()(const Band& x, const Band& y) const {
        mesh.WriteQuad(Vector2(x.min, y.min) + origin, Vector2(x.max, y.max) + origin, color, {x.uvMin, y.uvMin},
                       {x.uvMax, y.uvMax});
    }

    RGUIGraphicMesh& mesh;
    Vector2 origin;
    const Color& color;
};

void WriteTiledFrame(const Tiling& x, const Tiling& y, const TiledWriter& write) {
    for (int row = 0; row < y.count; ++row) {
        for (const Band& side : {x.low, x.high}) write(side, y.GetTile(row));
    }
    for (int column = 0; column < x.count; ++column) {
        for (const Band& side : {y.low, y.high}) write(x.GetTile(column), side);
    }
    for (const Band& edge : {y.low, y.high}) {
        for (const Band& side : {x.low, x.high}) write(side, edge);
    }
}

bool UpdateTiledMesh(const ImageMesh& image, RGUIGraphicMesh& mesh) {
    Tiling x(image, 0);
    Tiling y(image, 1);
    const TiledWriter write{mesh, image.rect.GetMin(), image.color};
    if (IsRepeating(*image.sprite)) {
        for (Tiling* axis : {&x, &y}) {
            axis->middle.uvMin *= axis->GetRepeats();
            axis->middle.uvMax *= axis->GetRepeats();
        }
        write(x.middle, y.middle);
        return true;
    }

    const int frame = HasBorder(*image.sprite) ? 2 : 0;
    const bool fits = CountCells(x, y, frame) <= kMaxTiles;
    if (!fits) EnlargeTiles(x, y, frame);
    for (int row = 0; x.count > 0 && row < y.count; ++row) {
        for (int column = 0; column < x.count; ++column) write(x.GetTile(column), y.GetTile(row));
    }
    if (frame > 0) WriteTiledFrame(x, y, write);
    return fits;
}

// Filled

/// Clockwise from the lower left.
using Corners = std::array<Vector3, 4>;

Corners CornersOf(float xMin, float yMin, float xMax, float yMax) {
    return {{{xMin, yMin, 0}, {xMin, yMax, 0}, {xMax, yMax, 0}, {xMax, yMin, 0}}};
}

/// Pulls the points in to the ray that leaves `corner` in `direction`, a cosine and a sine.
void RadialCut(Corners& points, Vector2 direction, bool invert, int corner) {
    const Vector3 origin = points[corner];
    Vector3& opposite = points[(corner + 2) % 4];
    // The part that stays lies along the horizontal edge at the corner or, inverted, along the vertical one.
    // The far end of the other edge moves onto the ray.
    const int along = invert ? 1 : 0;
    const int across = 1 - along;
    Vector3& moved = points[(corner + ((corner % 2 == 1) == invert ? 1 : 3)) % 4];

    const Vector2 reach = direction / std::max(direction.x, direction.y);
    if (direction[along] > direction[across])
        moved[across] = opposite[across] = Lerp(origin[across], opposite[across], reach[across]);
    moved[along] = Lerp(origin[along], opposite[along], reach[along]);
}

/// Writes the share `fill` of a quarter turn around one corner of a cell.
void WriteRadialCell(const ImageMesh& image, RGUIGraphicMesh& mesh, const Band& x, const Band& y, float fill,
                     int corner) {
    if (fill < kEmptyFill) return;
    Corners xy = CornersOf(x.min, y.min, x.max, y.max);
    Corners uv = CornersOf(x.uvMin, y.uvMin, x.uvMax, y.uvMax);
    const bool invert = image.shape.fillClockwise != (corner % 2 == 1);
    if (invert || fill <= kWholeFill) {
        const float angle = (invert ? 1 - Clamp01(fill) : Clamp01(fill)) * (kPi / 2);
        const Vector2 direction(std::cos(angle), std::sin(angle));
        RadialCut(xy, direction, invert, corner);
        RadialCut(uv, direction, invert, corner);
    }
    mesh.WriteQuad(xy, image.color, uv);
}

Band Half(const Band& band, bool isLow) {
    return isLow ? band.Part(0, 0.5f) : band.Part(0.5f, 1);
}

void UpdateFilledMesh(const ImageMesh& image, RGUIGraphicMesh& mesh) {
    const float fill = image.shape.fillAmount;
    const int origin = image.shape.fillOrigin;
    if (!(fill >= kEmptyFill)) return;
    const auto [x, y] = GetDrawingDimensions(image);
    if (fill >= 1) return WriteCell(mesh, x, y, image.color);

    // From the far edge the share is measured back from that edge, which stays exactly where it is.
    const auto filled = [&](const Band& band) {
        return origin == 1 ? Band{band.max - (band.max - band.min) * fill, band.max,
                                  band.uvMax - (band.uvMax - band.uvMin) * fill, band.uvMax}
                           : band.Part(0, fill);
    };
    const auto shareOf = [&](int place, int quarters) {
        const int before = image.shape.fillClockwise ? place : quarters - 1 - place;
        return Clamp01(fill * static_cast<float>(quarters) - static_cast<float>(before));
    };
    switch (image.shape.fillMethod) {
        case FillMethod::Horizontal: return WriteCell(mesh, filled(x), y, image.color);
        case FillMethod::Vertical: return WriteCell(mesh, x, filled(y), image.color);
        case FillMethod::Radial90: return WriteRadialCell(image, mesh, x, y, fill, origin);
        case FillMethod::Radial180:
            for (const int side : {0, 1}) {
                const bool isLeftOrTop = side == (origin > 1 ? 1 : 0);
                const bool isSideBySide = origin % 2 == 0;
                WriteRadialCell(image, mesh, isSideBySide ? Half(x, isLeftOrTop) : x,
                                isSideBySide ? y : Half(y, !isLeftOrTop), shareOf(side, 2), (side + origin + 3) % 4);
            }
            return;
        case FillMethod::Radial360:
            for (const int quarter : {0, 1, 2, 3}) {
                WriteRadialCell(image, mesh, Half(x, quarter < 2), Half(y, quarter == 0 || quarter == 3),
                                shareOf((quarter + origin) % 4, 4), (quarter + 2) % 4);
            }
            return;
    }
}

/// The type whose geometry the image has.
Type GetDrawnType(const ImageMesh& image) {
    const bool isPlain = !image.sprite || (image.shape.type == Type::Sliced && !HasBorder(*image.sprite));
    return isPlain ? Type::Simple : image.shape.type;
}

}  // namespace

int ImageMesh::CalcVertexCount() const {
    // Room for what the type can write, also while there is no sprite yet and the plain rectangle stands in for it.
    switch (shape.type) {
        case Type::Sliced: return sprite && !HasBorder(*sprite) ? kQuadVertices : 9 * kQuadVertices;
        case Type::Filled: return 4 * kQuadVertices;
        case Type::Tiled: {
            // Counted as tiles also where the texture's own repeat draws them in one quad.
            // Without a sprite, tiles of a hundred units square and no border.
            const auto countTiles = [](float length) { return std::ceil(static_cast<double>(length) / 100); };
            const double cells = sprite ? CountCells({*this, 0}, {*this, 1}, 2)
                                        : (countTiles(rect.width) + 2) * (countTiles(rect.height) + 2);
            return cells > 0 ? ToInt32(std::min<double>(cells, kMaxTiles)) * kQuadVertices : 0;
        }
        default: return kQuadVertices;
    }
}

bool ImageMesh::UpdateMeshData(RGUIGraphicMesh& mesh) const {
    switch (GetDrawnType(*this)) {
        case Type::Simple: {
            const auto [x, y] = GetDrawingDimensions(*this);
            WriteCell(mesh, x, y, color);
            break;
        }
        case Type::Sliced: UpdateSlicedMesh(*this, mesh); break;
        case Type::Tiled: return UpdateTiledMesh(*this, mesh);
        case Type::Filled: UpdateFilledMesh(*this, mesh); break;
    }
    return true;
}

}  // namespace skiff
