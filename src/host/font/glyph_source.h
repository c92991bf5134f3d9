#pragma once

#include <array>
#include <memory>

#include "host/font/bitmap_font.h"
#include "host/font/font.h"
#include "host/math/vector.h"

namespace skiff::host {

/// A glyph's picture at the size it was drawn. Empty bounds mean that it has no ink.
struct GlyphPicture {
    Rect bounds;
    /// Multiplied by `GlyphSource::GetUvScale`, this is its uv, however the atlas grows meanwhile.
    Rect place;
};

struct LineMetrics {
    int ascent = 0;
    int descent = 0;
};

/// What layout needs of a font. Only `GetPicture` touches the atlas. Sizes are pixels, from 1 to the largest font size.
class GlyphSource {
public:
    /// Larger glyphs are drawn at this size and stretched.
    static constexpr int kLargestPicture = 128;
    /// When there is too much to draw, pictures shrink by halves down to this size.
    static constexpr int kCoarsestPicture = 8;

    virtual ~GlyphSource() = default;

    virtual int GetOwnSize() const = 0;
    virtual bool Has(char32_t code) = 0;
    virtual int GetAdvance(char32_t code, int size, FontStyle style) = 0;
    virtual LineMetrics GetLineMetrics(int size) const = 0;
    /// Null when the atlas has no room. The picture is good until the atlas is emptied.
    virtual const GlyphPicture* GetPicture(char32_t code, int size, FontStyle style) = 0;

    /// The outline file that the glyphs come from; empty for pictures.
    virtual ByteSpan GetFile() const { return {}; }
    virtual Vector2 GetUvScale() const { return Vector2::One(); }
    virtual Texture* GetAtlas() const { return nullptr; }
    virtual void EmptyAtlas() {}

    /// Codes below this have small tables of what `GetAdvance` and `GetPicture` answered, at the last few sizes and
    /// styles: labels ask for the same few glyphs over and over.
    static constexpr char32_t kTabled = 128;
    /// Those tables, for a walk over many units of mostly one size and style: an entry is -1, or null, until it is
    /// asked for. A table stays good until the next call of either of these two, and a picture table is for one
    /// `version`.
    int* GetAdvanceTable(int size, FontStyle style) { return FindAdvances(size, style); }
    const GlyphPicture** GetPictureTable(int size, FontStyle style) { return FindPictures(size, style); }

    /// Counts the times that uv given out before became wrong.
    uint32_t version = 0;
    /// No picture is asked for above this size, so that the texts in use fit the atlas together.
    int pictureLimit = kLargestPicture;
    /// The atlas ran out of room while the texts in use were being put back into it.
    bool isCrowded = false;

private:
    static constexpr std::size_t kTables = 4;

    template <class Entry>
    struct Table {
        /// The size, style and, for pictures, version, with a bit that no empty table has.
        uint64_t key = 0;
        std::array<Entry, kTabled> entries;
    };
    template <class Entry>
    struct Tables {
        std::array<Table<Entry>, kTables> tables{};
        std::size_t last = 0;
        std::size_t next = 0;

        Entry* Find(uint64_t key, Entry empty) {
            if (tables[last].key == key) return tables[last].entries.data();
            for (last = 0; last < kTables; ++last) {
                if (tables[last].key == key) return tables[last].entries.data();
            }
            // The oldest made gives way.
            last = std::exchange(next, (next + 1) % kTables);
            tables[last].key = key;
            tables[last].entries.fill(empty);
            return tables[last].entries.data();
        }
    };

    static uint64_t KeyOf(int size, FontStyle style, uint32_t version) {
        return uint64_t{1} << 63 | uint64_t{version} << 24 | static_cast<uint64_t>(size) << 8 | ToUnderlying(style);
    }
    int* FindAdvances(int size, FontStyle style) { return advances.Find(KeyOf(size, style, 0), -1); }
    const GlyphPicture** FindPictures(int size, FontStyle style) {
        return pictures.Find(KeyOf(size, style, version), nullptr);
    }

    Tables<int> advances;
    Tables<const GlyphPicture*> pictures;
};

// Both throw std::runtime_error for a file that they cannot use. The outlines are read from a shared file where it is,
// and else from a copy.
std::unique_ptr<GlyphSource> OpenOutlineGlyphs(ByteSpan file, FontFileShare share = {});
std::unique_ptr<GlyphSource> OpenBitmapGlyphs(ByteSpan file);

inline Rect ScaleRect(const Rect& rect, Vector2 scale) {
    return {rect.GetMin() * scale, rect.GetSize() * scale};
}

}  // namespace skiff::host
