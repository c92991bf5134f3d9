/*
 * Bakes the default font into signed distance field atlases, one for common and one for rare
 * characters in each language of the game. A Baker holds the FreeType face of one language and
 * turns a character into metrics and a field. BakeFont bakes a whole set first, to learn the cell
 * size, then lays out the fields and appends the font's description. PackSdfFonts joins the
 * descriptions into one section and adds the atlases as textures.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include "host/base/text.h"
#include "host/base/unicode.h"
#include "pack/assets/picture.h"
#include "pack/text/cell_atlas.h"
#include "pack/text/fonts.h"
#include "ui/text/emoji/emoji_markup.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff::pack {
namespace {

constexpr int kFormatVersion = 1;
// A pixel of the atlas has four bytes, and each can belong to a different glyph.
constexpr int kChannels = 4;
/// How far FreeType's fields reach beyond the ink, in texels.
constexpr int kSpread = 8;
/// The client samples only this much of that.
constexpr int kPadding = 4;
constexpr int kDefaultPointSize = 36;
constexpr int kLeastPointSize = 8;
constexpr int kMostPointSize = 128;
/// FreeType counts in 64ths of a pixel.
constexpr float kSubpixels = 64;

using Characters = std::set<char16_t>;

// One character, ready to be placed. The metrics measure the ink alone, while width and height
// include kPadding on each side; these two are 0 and the field is empty if there is nothing to
// draw.
struct BakedGlyph {
    char16_t code = 0;
    RGUIGlyph::Metrics metrics;
    // Of the field with its padding. Its rows run upwards.
    int width = 0;
    int height = 0;
    Bytes field;
};

class Baker {
public:
    Baker(Bytes fontFile, int pointSize) : file(std::move(fontFile)), pointSize(pointSize) {
        FT_Library started = nullptr;
        const bool hasStarted = FT_Init_FreeType(&started) == 0;
        // Taken over before the checks, so that the library is freed if the constructor throws.
        library.reset(started);
        if (!hasStarted || FT_New_Memory_Face(started, file.data(), std::ssize(file), 0, &face) ||
            FT_Set_Pixel_Sizes(face, 0, pointSize))
            throw PackError("game.json", "sdfFont", "the default font has no outlines");
    }

    /// None for a character that the font lacks.
    std::optional<BakedGlyph> Bake(char16_t code) const {
        if (!FT_Get_Char_Index(face, code) ||
            FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return std::nullopt;
        // The face has a single slot, which the next load overwrites, so the results are copied
        // out of it. A blank such as a space returns early with only its advance.
        const FT_GlyphSlot slot = face->glyph;
        BakedGlyph glyph;
        glyph.code = code;
        glyph.metrics.horizontalAdvance = static_cast<float>(slot->advance.x) / kSubpixels;
        // From the bitmap, which is quicker than from the outline and does not mind overlapping strokes.
        if (slot->bitmap.width == 0 || FT_Render_Glyph(slot, FT_RENDER_MODE_SDF)) return glyph;

        // Trims the field from FreeType's spread to the client's padding. Ink 20 wide gives a
        // bitmap of 36; cutting 4 from each side leaves 28, and the metrics below get 28 - 8 = 20
        // again.
        constexpr int kCut = kSpread - kPadding;
        glyph.width = static_cast<int>(slot->bitmap.width) - 2 * kCut;
        glyph.height = static_cast<int>(slot->bitmap.rows) - 2 * kCut;
        // FreeType's rows run downwards, the atlas's upwards, so the last row that is kept goes
        // first.
        for (int row = kCut + glyph.height - 1; row >= kCut; --row) {
            const uint8_t* start = slot->bitmap.buffer + row * slot->bitmap.pitch + kCut;
            glyph.field.insert(glyph.field.end(), start, start + glyph.width);
        }
        glyph.metrics.width = static_cast<float>(glyph.width - 2 * kPadding);
        glyph.metrics.height = static_cast<float>(glyph.height - 2 * kPadding);
        // Rendering the field moved the bitmap's corner out by the spread. This moves it back to
        // the ink: a left of -7 becomes 1, a top of 34 becomes 26.
        glyph.metrics.horizontalBearingX = static_cast<float>(slot->bitmap_left + kSpread);
        glyph.metrics.horizontalBearingY = static_cast<float>(slot->bitmap_top - kSpread);
        return glyph;
    }

    /// With those values that the client's layout reads.
    RGUISdfFont::FaceInfo GetFaceInfo() const {
        // Turns font units into pixels: at 36 pixels and 1000 units per em, an ascender of 880
        // becomes 31.68.
        const float scale = static_cast<float>(pointSize) / face->units_per_EM;
        const std::optional<BakedGlyph> space = Bake(u' ');
        return {.pointSize = pointSize,
                .scale = 1,
                .lineHeight = face->height * scale,
                .ascentLine = face->ascender * scale,
                .descentLine = face->descender * scale,
                .tabWidth = space ? space->metrics.horizontalAdvance : 0};
    }

private:
    // FreeType reads from this memory without copying it. It is declared before `library` so that
    // it is destroyed after the face.
    Bytes file;
    int pointSize;
    /// Owns the face.
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> library{nullptr, FT_Done_FreeType};
    FT_Face face = nullptr;
};

// Gives the struct as it lies in memory, so the order, types and padding of its fields are part of
// the written format. The span points into `value` and must be used while that lives.
template <class Plain>
ByteSpan BytesOfStruct(const Plain& value) {
    return BytesOf(std::span(&value, 1));
}

/// Appends the description, and gives the atlas. Four glyphs share a cell, one in each channel.
host::Image BakeFont(const Baker& baker, const Characters& characters, ByteWriter& out) {
    std::vector<BakedGlyph> glyphs;
    // The least size keeps the atlas from being empty when no glyph has a field.
    int cellSize = 2 * kPadding;
    for (const char16_t code : characters) {
        if (std::optional<BakedGlyph> glyph = baker.Bake(code)) {
            cellSize = std::max({cellSize, glyph->width, glyph->height});
            glyphs.push_back(std::move(*glyph));
        }
    }
    const int count = static_cast<int>(glyphs.size());
    // Rounds up, so that 9 glyphs take (9 + 3) / 4 = 3 cells.
    CellAtlas atlas((count + kChannels - 1) / kChannels, cellSize);
    constexpr float kScaleRatio = 1;
    constexpr int kReserved = 0;
    out.Byte(kFormatVersion).Int(atlas.GetSize()).Int(atlas.GetSize()).Int(kPadding).Float(kPadding).Float(kScaleRatio);
    out.Raw(BytesOfStruct(baker.GetFaceInfo())).Short(count);

    for (int index = 0; index < count; ++index) {
        const BakedGlyph& glyph = glyphs[index];
        // Glyph 6 goes to cell 1, channel 2. A glyph without a field uses up its place too, which
        // keeps the index and the place in step.
        const Vector2Int corner = atlas.GetCorner(index / kChannels);
        const int channel = index % kChannels;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x)
                atlas.image.rgba[((corner.y + y) * atlas.GetSize() + corner.x + x) * kChannels + channel] =
                    glyph.field[y * glyph.width + x];
        }
        out.UInt(glyph.code).UInt(kReserved).Raw(BytesOfStruct(glyph.metrics));
        // Points at the ink, inside the padding, to match the width and height that follow.
        out.Int(corner.x + kPadding).Int(corner.y + kPadding);
        out.Int(ToInt32(glyph.metrics.width)).Int(ToInt32(glyph.metrics.height)).Int(channel);
    }
    // A member of a local is not moved on return by itself; without this the whole image would be
    // copied.
    return std::move(atlas.image);
}

// The set drops repeats and sorts by code, so the order of the text does not affect the atlas.
Characters ReadCharacters(const Source& text) {
    const std::u16string units = ToUtf16(text.String(""));
    return {units.begin(), units.end()};
}

}  // namespace

void PackSdfFonts(Package& package) {
    const Source settings = package.game["sdfFont"];
    if (!settings) return;
    const int pointSize = settings["pointSize"].IntIn(kLeastPointSize, kMostPointSize, kDefaultPointSize);
    Characters common = ReadCharacters(settings["characters"]);
    // Printable ASCII and the emoji placeholder are baked whatever the settings say, so only the
    // rare set can be empty.
    for (char16_t code = u' '; code <= u'~'; ++code) common.insert(code);
    common.insert(RGUIEmojiTextUtil::emojiChar);
    const Characters rare = ReadCharacters(settings["rareCharacters"]);
    settings.RejectUnreadFields();

    constexpr std::string_view kFont = FontNames::kDefaultFont;
    // Kept apart because the count, known only after the loop, is written before them.
    ByteWriter descriptions;
    int count = 0;
    for (const FontNames& language : ListFontLanguages(package)) {
        const Baker baker(ReadFontFile(package, kFont, language), pointSize);
        for (const FontType type : {FontType::SdfText, FontType::SdfTextRare}) {
            const Characters& characters = type == FontType::SdfText ? common : rare;
            if (characters.empty()) continue;
            ++count;
            // The name's id must be written before BakeFont runs, as that appends the description
            // to the same writer.
            descriptions.Int(
                package.StringId(ReplaceAll(language.GetLangFontName(kFont, type), FontNames::kExtension, "")));
            package.AddNativeAsset(
                language.GetAbName(kFont, type), language.GetSdfFontAssetName(kFont, type), NativeType::Texture,
                WriteTextureRecord(BakeFont(baker, characters, descriptions), {TextureRecordFlags::None}));
        }
    }
    package.SetSection(Section::SdfFont, ByteWriter().Int(count).Raw(descriptions.View()).Take());
}

}  // namespace skiff::pack
