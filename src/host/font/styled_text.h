#pragma once

#include <string_view>
#include <vector>

#include "host/font/text_settings.h"

namespace skiff::host {

struct GlyphPicture;

/// The kinds up to `Blank` get a quad. A `Blank` has no width: a control character, or the rest of a surrogate pair.
enum class UnitKind : uint8_t { Glyph, Space, Blank, Tab, LineFeed, Markup };

/// One UTF-16 unit with what the tags around it say, and what layout has found out about it.
struct TextUnit {
    bool HasQuad() const { return kind <= UnitKind::Blank; }

    char32_t code = 0;
    Color32 color;
    /// From a size tag, or else 0.
    uint16_t tagSize = 0;
    FontStyle style = FontStyle::Normal;
    UnitKind kind = UnitKind::Glyph;

    uint16_t size = 0;
    uint16_t pictureSize = 0;
    int advance = 0;
    const GlyphPicture* picture = nullptr;
};

/// Replaces `units` by one for each unit of the text, in time linear in its length. With rich text, a closing tag pairs
/// with the nearest open tag of its name. A pair whose value cannot be read is hidden and changes nothing.
void StyleText(std::u16string_view text, const TextSettings& settings, std::vector<TextUnit>& units);
/// The same for a text of ASCII bytes, each of them a unit.
void StyleText(std::string_view ascii, const TextSettings& settings, std::vector<TextUnit>& units);

}  // namespace skiff::host
