#include "host/font/bitmap_font.h"

#include <algorithm>
#include <unordered_map>

#include "host/font/glyph_source.h"

namespace skiff::host {
namespace {

constexpr std::string_view kMagic = "SKBF";
/// No length in a sound font comes near this many pixels.
constexpr int kLargestLength = 8192;

// The file is the magic, a header and the characters, as they lie in memory.
struct Header {
    int32_t fontSize, lineHeight, ascent;
    uint32_t count;
};
static_assert(sizeof(Header) == 16 && sizeof(BitmapFont::Character) == 40);

bool IsSound(const Rect& rect) {
    return std::ranges::all_of(std::initializer_list<float>{rect.x, rect.y, rect.width, rect.height},
                               [](float value) { return std::abs(value) <= kLargestLength; });
}

bool IsLength(int value) {
    return value >= 0 && value <= kLargestLength;
}

class BitmapGlyphs final : public GlyphSource {
public:
    explicit BitmapGlyphs(const BitmapFont& font)
        : size(font.fontSize), metrics{font.ascent, font.lineHeight - font.ascent} {
        for (const BitmapFont::Character& character : font.characters) {
            glyphs[character.code] = {character.advance, {character.bounds, character.uv}};
        }
    }

    int GetOwnSize() const override { return size; }
    bool Has(char32_t code) override { return glyphs.contains(code); }
    int GetAdvance(char32_t code, int, FontStyle) override { return Look(code).advance; }
    LineMetrics GetLineMetrics(int) const override { return metrics; }
    const GlyphPicture* GetPicture(char32_t code, int, FontStyle) override { return &Look(code).picture; }

private:
    struct Glyph {
        int advance = 0;
        GlyphPicture picture;
    };

    const Glyph& Look(char32_t code) const {
        const auto found = glyphs.find(code);
        return found != glyphs.end() ? found->second : missing;
    }

    int size;
    LineMetrics metrics;
    std::unordered_map<char32_t, Glyph> glyphs;
    Glyph missing;
};

}  // namespace

bool BitmapFont::IsBitmapFont(ByteSpan file) {
    return AsText(file).starts_with(kMagic);
}

BitmapFont BitmapFont::Read(ByteSpan file) {
    const auto require = [](bool holds) {
        if (!holds) throw DamagedAsset("not a sound bitmap font");
    };
    require(IsBitmapFont(file));
    AssetStream stream(file.subspan(kMagic.size()));
    const auto header = stream.Read<Header>();
    require(header.fontSize > 0 && IsLength(header.fontSize) && IsLength(header.lineHeight) && IsLength(header.ascent));

    BitmapFont font = {header.fontSize, header.lineHeight, header.ascent, {}};
    for (uint32_t i = 0; i < header.count; ++i) {
        const Character& character = font.characters.emplace_back(stream.Read<Character>());
        require(IsLength(character.advance) && IsSound(character.bounds) && IsSound(character.uv));
    }
    return font;
}

Bytes BitmapFont::Write() const {
    const Header header = {fontSize, lineHeight, ascent, static_cast<uint32_t>(characters.size())};
    Bytes file(kMagic.begin(), kMagic.end());
    for (const auto part : {std::as_bytes(std::span(&header, 1)), std::as_bytes(std::span(characters))}) {
        for (const std::byte byte : part) file.push_back(static_cast<uint8_t>(byte));
    }
    return file;
}

std::unique_ptr<GlyphSource> OpenBitmapGlyphs(ByteSpan file) {
    return std::make_unique<BitmapGlyphs>(BitmapFont::Read(file));
}

}  // namespace skiff::host
