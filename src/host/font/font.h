#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/base/bytes.h"
#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/base/files.h"
#include "host/bundle/asset_type.h"
#include "host/math/rect.h"
#include "host/scene/object.h"

namespace skiff::host {

class GlyphSource;
class Material;
class Texture;

SKIFF_FLAGS(FontStyle, uint8_t, Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3);

/// One character of a font at one size, in pixels.
struct GlyphInfo {
    int advance = 0;
    /// The ink, from the pen's place on the baseline, y up.
    Rect bounds;
    Rect uv;
};

/// An asset that text is drawn with. A dynamic font draws TrueType glyphs of any size into an alpha-only atlas of its
/// own as they are needed. A static one is a table of pictures of one size and style, on a texture that it is given.
/// A font file that is not copied: `owner` keeps it alive, and `mapping`, if the file is mapped, is the mapping that it
/// lies in.
struct FontFileShare {
    std::shared_ptr<const void> owner;
    const MappedFile* mapping = nullptr;
};

class Font final : public NamedObject {
public:
    /// "font". The stored bytes are the file that the constructor takes.
    static const AssetType kAssetType;

    /// From a TrueType or OpenType file (the first face of a collection), or the bytes of a `BitmapFont`.
    /// Throws std::runtime_error for anything else. A share of the file spares a copy of it.
    Font(std::string_view name, ByteSpan file, FontFileShare share = {});
    ~Font() override;

    bool IsDynamic() const { return isDynamic; }
    /// The size of a static font's pictures; for a dynamic one, that of a text which asks for size 0.
    int GetFontSize() const;
    bool HasCharacter(char32_t character) const;
    /// The TrueType or OpenType file of a dynamic font, for those who draw its glyphs themselves; empty otherwise.
    ByteSpan GetFileData() const;
    /// None for a character that the font lacks. It may rebuild the atlas.
    std::optional<GlyphInfo> RequestGlyph(char32_t character, int size, FontStyle style = FontStyle::Normal);

    /// What the glyphs' uv refer to: a dynamic font's atlas, which stays the same object as it grows, or else the main
    /// texture of the material. Null if there is none.
    Texture* GetTexture() const;
    /// Null until one is set.
    Material* GetMaterial() const;
    void SetMaterial(Material* value);

    /// Empties a dynamic font's atlas, as it does by itself when it is full at its largest size.
    void RebuildAtlas();
    /// Says that every quad made so far with this font has the wrong uv. It comes before the layout that caused it
    /// has made any quad, and never from within itself. Listeners are expected to lay their texts out again.
    static Event<Font&>& OnTextureRebuilt();

private:
    friend class TextGenerator;

    void FreeResources() override;
    /// Empties a full atlas and gives true, unless listeners are refilling it just now.
    bool MakeRoom();
    /// Whether `AnnounceRebuild` would call the listeners at once.
    bool MustAnnounce() const;
    /// Tells the listeners if the atlas has changed since they last heard; while they are being called, afterwards.
    void AnnounceRebuild();

    std::unique_ptr<GlyphSource> glyphs;
    Ref<Material> material;
    bool isDynamic = false;
    uint32_t announcedVersion = 0;
};

}  // namespace skiff::host
