/*
 * Packs sprites into as many atlas pages as they need and writes them as one record.
 * WriteAtlasRecord sorts the sprites by height and hands them to LayOut, which refills a growing
 * page until all fit or the size limit is reached; what is left over goes to the next page. Each
 * page is written as its plain sprites, its sliced sprites and then its drawn texture. Pages hold
 * pointers to the caller's sprites, which must outlive the packing.
 */
#include "pack/assets/atlas.h"

#include <algorithm>

#include "host/base/format.h"

namespace skiff::pack {
namespace {

/// Each sprite is ringed by copies of its edge texels, so that filtering never reaches a neighbour.
constexpr int kMargin = 1;
constexpr int kSmallestPage = 4;

// The position is that of the sprite's own first texel, inside its margin.
struct Placement {
    const AtlasSprite* sprite;
    int x;
    int y;
};

struct Page {
    int width = kSmallestPage;
    int height = kSmallestPage;
    std::vector<Placement> placements;
    std::vector<const AtlasSprite*> leftOver;
};

/// Fills the page in shelves. The sprites come tallest first.
void Fill(Page& page, std::span<const AtlasSprite* const> sprites) {
    struct Shelf {
        int x, y;
    };
    std::vector<Shelf> shelves;
    int top = 0;
    page.placements.clear();
    page.leftOver.clear();
    for (const AtlasSprite* sprite : sprites) {
        const int width = sprite->image.width + 2 * kMargin;
        const int height = sprite->image.height + 2 * kMargin;
        // Only the width is checked: with the tallest sprites first, whatever opened a shelf is at
        // least as high as all that follow.
        auto shelf = std::ranges::find_if(shelves, [&](const Shelf& open) { return open.x + width <= page.width; });
        if (shelf == shelves.end()) {
            if (width > page.width || top + height > page.height) {
                page.leftOver.push_back(sprite);
                continue;
            }
            // The new shelf starts at the old top, and top moves up by the height of this first
            // sprite.
            shelf = shelves.insert(shelf, {0, std::exchange(top, top + height)});
        }
        page.placements.push_back({sprite, shelf->x + kMargin, shelf->y + kMargin});
        shelf->x += width;
    }
}

/// The smallest page that takes them all, or else the largest that is allowed.
Page LayOut(std::span<const AtlasSprite* const> sprites, int maxSize) {
    Page page;
    // Each try starts afresh, as Fill clears the page. Width grows first, then height catches up:
    // 4 by 4, 8 by 4, 8 by 8, 16 by 8. Height reaches the limit last, so it alone ends the growth.
    for (Fill(page, sprites); !page.leftOver.empty() && page.height < maxSize; Fill(page, sprites)) {
        int& side = page.width == page.height ? page.width : page.height;
        side = std::min(2 * side, maxSize);
    }
    // Every page returned holds at least one sprite, without which the caller's loop would never
    // end.
    if (page.placements.empty())
        throw PackError(sprites.front()->path, Format("does not fit on an atlas page of {0} by {0}", maxSize));
    return page;
}

host::Image Draw(const Page& page) {
    host::Image result(page.width, page.height);
    for (const auto& [sprite, left, bottom] : page.placements) {
        const host::Image& image = sprite->image;
        // Runs one texel past each edge and clamps the reading: for a height of 10, y goes from -1
        // to 10 and reads rows 0 to 9.
        for (int y = -kMargin; y < image.height + kMargin; ++y) {
            for (int x = -kMargin; x < image.width + kMargin; ++x) {
                result.SetPixel(left + x, bottom + y,
                                image.GetPixel(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1)));
            }
        }
    }
    return result;
}

// Called once for each value of isSliced, so every sprite of the page lands in exactly one of two
// lists, each with its own count. Only sliced entries carry their border.
void WriteEntries(ByteWriter& out, Package& package, const Page& page, bool isSliced) {
    const auto isListed = [&](const Placement& placement) {
        return (placement.sprite->border != Border{}) == isSliced;
    };
    out.Short(std::ranges::count_if(page.placements, isListed));
    for (const Placement& placement : page.placements) {
        if (!isListed(placement)) continue;
        const AtlasSprite& sprite = *placement.sprite;
        out.Int(package.StringId(sprite.name))
            .Short(placement.x)
            .Short(placement.y)
            .Short(sprite.image.width)
            .Short(sprite.image.height);
        if (!isSliced) continue;
        for (const int side : sprite.border) out.Short(side);
    }
}

}  // namespace

Bytes WriteAtlasRecord(Package& package, std::span<const AtlasSprite> sprites, const Sampling& sampling, int maxSize) {
    std::vector<const AtlasSprite*> waiting;
    for (const AtlasSprite& sprite : sprites) waiting.push_back(&sprite);
    // Fill relies on this order. Left-over sprites keep it, so later pages need no new sort.
    std::ranges::stable_sort(waiting, std::greater(), [](const AtlasSprite* sprite) { return sprite->image.height; });

    ByteWriter pages;
    int pageCount = 0;
    for (; !waiting.empty(); ++pageCount) {
        const Page page = LayOut(waiting, maxSize);
        WriteEntries(pages, package, page, false);
        WriteEntries(pages, package, page, true);
        pages.Blob(WriteTextureRecord(Draw(page), sampling));
        waiting = page.leftOver;
    }
    // The page count comes first but is known only after the loop, hence the separate buffer for
    // the pages.
    return ByteWriter().Byte(pageCount).Short(std::ssize(sprites)).Raw(pages.View()).Take();
}

}  // namespace skiff::pack
