/*
 * Builds a bitmap font from each JSON description in its folder and gathers the pictures of all of
 * them into one shared texture. This takes two passes: the first reads the pictures and finds
 * their number and largest side, which the atlas needs before it can place any, and the second
 * puts each picture in a cell and gives its character the uv. A font's table is written only after
 * that.
 */
#include "host/base/unicode.h"
#include "host/font/bitmap_font.h"
#include "host/font/text_settings.h"
#include "pack/assets/picture.h"
#include "pack/text/cell_atlas.h"
#include "pack/text/fonts.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kFolder = "fonts";
constexpr std::string_view kSuffix = ".font.json";
/// Keeps filtering from reaching the next picture.
constexpr int kGutter = 2;
constexpr int kLargestSize = host::TextSettings::kMaxFontSize;

struct ArtFont {
    std::string name;
    host::BitmapFont table;
    /// One for each character of the table.
    std::vector<host::Image> pictures;
};

ArtFont ReadArtFont(const Package& package, const std::string& path) {
    const Source source = package.content.ReadJson(path);
    ArtFont font;
    // "fonts/score.font.json" has 21 characters; without the folder, the slash and the suffix, 21
    // - 5 - 1 - 10 leaves the 5 of "score".
    font.name = path.substr(kFolder.size() + 1, path.size() - kFolder.size() - 1 - kSuffix.size());
    font.table.fontSize = font.table.lineHeight = font.table.ascent = source["size"].IntIn(1, kLargestSize);
    const int spacing = source["spacing"].IntIn(-kLargestSize, kLargestSize, 0);
    for (const Source& character : source["characters"].Members()) {
        // Counted in UTF-16 units, so a character that needs a surrogate pair is refused too.
        const std::u16string key = ToUtf16(character.Key());
        if (key.size() != 1) character.Fail("must be named by one character");
        const host::Image& picture = font.pictures.emplace_back(ReadPicture(package, character.String()));
        const Rect bounds(Vector2(), Vector2Int{picture.width, picture.height}.ToVector2());
        // The uv stays empty until PackArtFonts places the picture that has the same index. The
        // advance stops at 0: a width of 10 with a spacing of -12 does not step back.
        font.table.characters.push_back({key[0], std::max(picture.width + spacing, 0), bounds, {}});
    }
    source.RejectUnreadFields();
    return font;
}

}  // namespace

void PackArtFonts(Package& package) {
    std::vector<ArtFont> fonts;
    int cellCount = 0;
    int cellSize = 0;
    for (const std::string& path : package.content.List(kFolder, kSuffix)) {
        for (const host::Image& picture : fonts.emplace_back(ReadArtFont(package, path)).pictures) {
            ++cellCount;
            cellSize = std::max({cellSize, picture.width, picture.height});
        }
    }
    if (fonts.empty()) return;

    CellAtlas atlas(cellCount, cellSize + kGutter);
    int cell = 0;
    for (ArtFont& font : fonts) {
        for (std::size_t i = 0; i < font.pictures.size(); ++i)
            font.table.characters[i].uv = atlas.Put(cell++, font.pictures[i], 0, font.pictures[i].width);
        package.AddHostAsset(FontNames::kArtBundle, font.name, host::Font::kAssetType.name, font.table.Write());
    }
    package.AddNativeAsset(FontNames::kArtTextureBundle, FontNames::kArtTexture, NativeType::Texture,
                           WriteTextureRecord(atlas.image, {}));
}

}  // namespace skiff::pack
