#include <ft2build.h>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <stdexcept>
#include <unordered_map>

#include "host/font/glyph_atlas.h"
#include "host/font/glyph_source.h"

namespace skiff::host {
namespace {

constexpr int kDefaultSize = 16;
constexpr int kSubpixels = 64;
/// Bold strokes are thicker by the size over this.
constexpr int kBoldDivisor = 24;
/// A shear of about twelve degrees, in 16.16.
constexpr FT_Matrix kItalicShear = {0x10000, 0x3600, 0, 0x10000};
/// No sound glyph, advance or line is this many times the font's size.
constexpr int kMostEms = 4;

constexpr char32_t kCodeCount = 0x110000;
constexpr char32_t kPageSize = 256;
/// Slots of the table of pictures asked for lately; a power of two.
constexpr std::size_t kRecentPictures = 256;

FT_Library GetLibrary() {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot start");
    return library;
}

/// Unhinted, so advances scale evenly and a text can be measured at any size without drawing a glyph.
class OutlineGlyphs final : public GlyphSource {
public:
    OutlineGlyphs(ByteSpan bytes, FontFileShare share)
        : file(bytes), share(std::move(share)), pages(kCodeCount / kPageSize) {
        if (!this->share.owner) {
            fileCopy.assign(bytes.begin(), bytes.end());
            file = fileCopy;
        }
        // FreeType reads the file where it is, tables such as the glyphs' places included, which it would copy from
        // a stream.
        FT_Face opened = nullptr;
        if (FT_New_Memory_Face(GetLibrary(), file.data(), static_cast<FT_Long>(file.size()), 0, &opened) == 0)
            face.reset(opened);
        GiveBackFilePages();
        if (!face || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) throw std::runtime_error("not a usable font");
        ascent = ToEms(face->ascender);
        descent = ToEms(-face->descender);
    }

    int GetOwnSize() const override { return kDefaultSize; }
    bool Has(char32_t code) override { return Look(code).index != 0; }

    int GetAdvance(char32_t code, int size, FontStyle style) override {
        const int boldness = HasAny(style, FontStyle::Bold) ? (size + kBoldDivisor / 2) / kBoldDivisor : 0;
        return ToPixels(Look(code).advance, size) + boldness;
    }

    LineMetrics GetLineMetrics(int size) const override { return {ToPixels(ascent, size), ToPixels(descent, size)}; }

    const GlyphPicture* GetPicture(char32_t code, int size, FontStyle style) override {
        // Labels redraw the same few glyphs over and over, so most asks end in this table, before the character
        // lookup and the map. No key is 0, since no size is.
        const uint64_t recentKey = uint64_t{code} << 24 | size << 8 | ToUnderlying(style);
        RecentPicture& slot = recent[(code * kRecentSpread + static_cast<uint32_t>(size)) % kRecentPictures];
        if (slot.key == recentKey) return slot.picture;

        const uint32_t index = Look(code).index;
        const uint64_t key = uint64_t{index} << 24 | size << 8 | ToUnderlying(style);
        auto found = pictures.find(key);
        if (found == pictures.end()) {
            GlyphPicture picture;
            const bool isDrawn = Draw(index, size, style);
            GiveBackFilePages();
            if (isDrawn && !Store(picture)) return nullptr;
            found = pictures.emplace(key, picture).first;
        }
        // The map's elements stay where they are until it is emptied, which empties this table too.
        slot = {recentKey, &found->second};
        return slot.picture;
    }

    Vector2 GetUvScale() const override { return Vector2::One() / static_cast<float>(atlas.GetSize()); }
    Texture* GetAtlas() const override { return atlas.GetTexture(); }

    void EmptyAtlas() override {
        atlas.Clear();
        pictures.clear();
        recent.fill({});
        ++version;
    }

private:
    struct Character {
        uint32_t index = 0;
        /// In ems; negative until the character is first looked up.
        float advance = -1;
    };
    using Page = std::array<Character, kPageSize>;

    struct RecentPicture {
        /// The character, not its glyph index, with the size and style.
        uint64_t key = 0;
        const GlyphPicture* picture = nullptr;
    };
    /// Odd, so that neighbouring characters at one size fall in different slots.
    static constexpr uint32_t kRecentSpread = 37;

    struct CloseFace {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };

    /// A mapped file's pages come back as FreeType reads them, and a face reads only here and there, for a character
    /// or a glyph met for the first time: they go as soon as it is done.
    void GiveBackFilePages() const {
        if (share.mapping) share.mapping->Evict(file);
    }

    static int ToPixels(float ems, int size) { return static_cast<int>(ems * static_cast<float>(size) + 0.5f); }
    float ToEms(FT_Long units) const {
        return Clamp<float>(static_cast<float>(units) / face->units_per_EM, 0, kMostEms);
    }

    const Character& Look(char32_t code) {
        if (code >= kCodeCount) code = kCodeCount - 1;
        std::unique_ptr<Page>& page = pages[code / kPageSize];
        if (!page) page = std::make_unique<Page>();
        Character& character = (*page)[code % kPageSize];
        if (character.advance < 0) {
            FT_Fixed units = 0;
            character.index = FT_Get_Char_Index(face.get(), code);
            FT_Get_Advance(face.get(), character.index, FT_LOAD_NO_SCALE, &units);
            GiveBackFilePages();
            character.advance = ToEms(units);
        }
        return character;
    }

    /// Leaves the picture in the face's glyph slot. False for a glyph without ink, or a damaged one.
    bool Draw(uint32_t index, int size, FontStyle style) {
        if (size != drawnSize && FT_Set_Pixel_Sizes(face.get(), 0, size) != 0) return false;
        drawnSize = size;
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;

        FT_Outline& outline = face->glyph->outline;
        if (HasAny(style, FontStyle::Bold)) FT_Outline_EmboldenXY(&outline, size * kSubpixels / kBoldDivisor, 0);
        if (HasAny(style, FontStyle::Italic)) FT_Outline_Transform(&outline, &kItalicShear);
        FT_BBox box;
        FT_Outline_Get_CBox(&outline, &box);
        if (std::max(box.xMax - box.xMin, box.yMax - box.yMin) > size * kSubpixels * kMostEms) return false;

        const FT_Bitmap& bitmap = face->glyph->bitmap;
        return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 && bitmap.width > 0 && bitmap.rows > 0;
    }

    bool Store(GlyphPicture& picture) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const Vector2Int size = {static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)};
        const int atlasSize = atlas.GetSize();
        const std::optional<Vector2Int> place = atlas.Add(bitmap.buffer, size.x, size.y, bitmap.pitch);
        if (atlas.GetSize() != atlasSize) ++version;
        if (!place) return false;

        const Vector2Int corner = {face->glyph->bitmap_left, face->glyph->bitmap_top - size.y};
        picture = {{corner.ToVector2(), size.ToVector2()}, {place->ToVector2(), size.ToVector2()}};
        return true;
    }

    ByteSpan GetFile() const override { return file; }

    // The face reads from these as long as it lives: the file, in a copy or a share.
    ByteSpan file;
    FontFileShare share;
    Bytes fileCopy;
    std::unique_ptr<FT_FaceRec, CloseFace> face;
    int drawnSize = 0;
    // The face's, in ems.
    float ascent = 0;
    float descent = 0;
    std::vector<std::unique_ptr<Page>> pages;
    GlyphAtlas atlas;
    std::unordered_map<uint64_t, GlyphPicture> pictures;
    std::array<RecentPicture, kRecentPictures> recent{};
};

}  // namespace

std::unique_ptr<GlyphSource> OpenOutlineGlyphs(ByteSpan file, FontFileShare share) {
    return std::make_unique<OutlineGlyphs>(file, std::move(share));
}

}  // namespace skiff::host
