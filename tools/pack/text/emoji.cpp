/*
 * Packs strips of square emoji frames into one atlas, beside a second texture that tells how many
 * frames an emoji has and a text table that tells where it begins. The strips are all read first,
 * since the atlas needs the total of frames and the largest side. The frames of an emoji take
 * consecutive cells, so its first cell and its frame count are enough to find the rest.
 */
#include "host/base/format.h"
#include "pack/assets/picture.h"
#include "pack/text/cell_atlas.h"
#include "pack/text/fonts.h"
#include "ui/text/emoji/emoji_markup.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/glyph_marks.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kFolder = "emoji";
constexpr std::string_view kSuffix = ".png";
// The count is stored in one 8-bit colour channel.
constexpr int kMaxFrames = 255;

struct Emoji {
    std::string name;
    /// Square frames, from left to right.
    host::Image strip;
    int frameCount = 0;
    EmojiKind kind{};
    int cells = 0;
};

Emoji ReadEmoji(const Package& package, const std::string& path) {
    const Source settings = package.content.ReadOptionalJson(path + ".json");
    Emoji emoji{.name = path.substr(kFolder.size() + 1, path.size() - kFolder.size() - 1 - kSuffix.size()),
                .strip = ReadPicture(package, path),
                .kind = settings["kind"].Enum(EmojiKind::Normal),
                .cells = settings["cells"].IntIn(1, RGUIEmojiTextUtil::kMaxEmojiCells, 1)};
    settings.RejectUnreadFields();
    // A strip of 96 by 32 has 3 frames. One of 16 by 32 gives 0, but its remainder of 16 has it
    // rejected below.
    emoji.frameCount = emoji.strip.width / emoji.strip.height;
    if (emoji.strip.width % emoji.strip.height != 0 || emoji.frameCount > kMaxFrames)
        throw PackError(path, Format("must be a row of 1 to {0} square frames", kMaxFrames));
    return emoji;
}

/// Gives the rows of the table.
std::string PackAtlas(Package& package, const std::vector<Emoji>& all) {
    int cellCount = 0;
    int cellSize = 0;
    for (const Emoji& emoji : all) {
        cellCount += emoji.frameCount;
        cellSize = std::max(cellSize, emoji.strip.height);
    }
    CellAtlas atlas(cellCount, cellSize);
    // One pixel for each atlas cell, set only at an emoji's first cell. It is packed with the
    // Point flag, as a blend of two counts would be a wrong count.
    host::Image frameCounts(atlas.columns, atlas.columns);
    std::string rows;
    int cell = 0;
    for (const Emoji& emoji : all) {
        const int side = emoji.strip.height;
        const Rect uv = atlas.Put(cell, emoji.strip, 0, side);
        for (int frame = 1; frame < emoji.frameCount; ++frame) atlas.Put(cell + frame, emoji.strip, frame * side, side);
        frameCounts.SetPixel(cell % atlas.columns, cell / atlas.columns,
                             {static_cast<uint8_t>(emoji.frameCount), 0, 0});
        // The uv is that of the first frame, and the table's Y is not the plain atlas coordinate:
        // the emoji mark is added to it.
        rows += Format("{0}\t{1}\t{2}\t{3}\t{4}\t{5}\t{6}\t{7}\n", cell, emoji.name, emoji.cells, uv.x,
                       uv.y + GlyphMark::kEmoji, uv.width, uv.height, ToUnderlying(emoji.kind));
        // After an emoji of 3 frames in cells 0 to 2, the next starts at 3; with 2 columns, its
        // count lies at pixel (1, 1).
        cell += emoji.frameCount;
    }
    package.AddNativeAsset(RGUIEmojiTexts::kAtlasBundle, RGUIEmojiTexts::kPictures, NativeType::Texture,
                           WriteTextureRecord(atlas.image, {}));
    package.AddNativeAsset(RGUIEmojiTexts::kAtlasBundle, RGUIEmojiTexts::kFrameCounts, NativeType::Texture,
                           WriteTextureRecord(frameCounts, {TextureRecordFlags::Point}));
    return rows;
}

}  // namespace

void PackEmoji(Package& package) {
    std::vector<Emoji> all;
    for (const std::string& path : package.content.List(kFolder, kSuffix)) all.push_back(ReadEmoji(package, path));
    // Even an empty table is needed: without one, links and underlines are not read either.
    std::string table = "Cell\tName\tCount\tX\tY\tWidth\tHeight\tKind\n";
    if (!all.empty()) table += PackAtlas(package, all);
    package.AddMiscRecord(RGUIEmojiTexts::kTableRecord, ByteWriter().LongString(table).View());
}

}  // namespace skiff::pack
