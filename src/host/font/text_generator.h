#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/font/text_settings.h"

namespace skiff::host {

class TextLayout;

struct TextVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv;
};

struct TextLine {
    /// The index of its first character.
    int start = 0;
    /// Down to the top of the next line, so `leading` is part of it.
    int height = 0;
    float top = 0;
    float leading = 0;
};

struct TextCharacter {
    /// The left edge, at the top of the line: where a caret before the character goes.
    Vector2 cursor;
    float width = 0;
    /// The index of its quad, or -1 if it has none.
    int quad = -1;
};

/// Lays a text out as quads, and keeps the result. The origin is the pivot, y is up, and indices count UTF-16 units.
///
/// Tabs, line feeds, matched tags (b, i, size, color, material) and truncated lines get no quad. Every other unit gets
/// exactly one; it is empty for a space, a control character or the second half of a surrogate pair. Lines wrap after
/// spaces, around Chinese characters, and inside a word that is too long. Any bytes are safe, and once the glyphs are
/// in the atlas and the buffers have grown, nothing is allocated.
class TextGenerator {
public:
    /// Does next to nothing when the text, the settings and the font's atlas are what they were. Without a font it
    /// leaves no lines and gives false. `Font::OnTextureRebuilt` may fire, and its listeners may use this generator.
    bool Populate(std::string_view text, const TextSettings& settings);
    bool Populate(std::u16string_view text, const TextSettings& settings);
    /// Makes the next `Populate` do its work, and lets go of the font. The last layout stays readable.
    void Invalidate();
    /// Gives back the room that the quads do not fill, for a user that keeps this layout for long.
    void TrimVertices() {
        if (result) result->vertices.shrink_to_fit();
    }
    /// Gives back all the memory of the layout, for a generator that is put aside for long: the next `Populate` lays
    /// the text out again, and until then there is nothing to read.
    void DropLayout();

    // These measure at `fontSize`, whatever best fit would choose, and touch neither a layout nor the atlas.
    /// The widest line, unwrapped.
    static float GetPreferredWidth(std::string_view text, const TextSettings& settings);
    /// All lines, wrapped as the settings say.
    static float GetPreferredHeight(std::string_view text, const TextSettings& settings);

    // Without a layout these are empty, and the numbers 0.
    /// Four to a quad: top-left, top-right, bottom-right, bottom-left, of one rectangle and one colour.
    std::span<const TextVertex> GetVertices() const { return result ? result->vertices : kNone.vertices; }
    /// An empty text has one, and so has the end of a text after its last line feed.
    std::span<const TextLine> GetLines() const { return result ? result->lines : kNone.lines; }
    /// One for each unit, and one for the end. Truncated ones stand at the end of the last line.
    std::span<const TextCharacter> GetCharacters() const { return result ? result->characters : kNone.characters; }
    /// The units before the first truncated line, whether or not they have a quad.
    int GetVisibleCharacterCount() const { return result ? result->visibleCount : 0; }
    /// The rectangle that the text was laid out in.
    const Rect& GetExtents() const { return result ? result->extents : kNone.extents; }
    /// What best fit chose, or else the size asked for.
    int GetUsedFontSize() const { return result ? result->usedFontSize : 0; }

private:
    /// `bytes` is UTF-8, or the memory of a UTF-16 text.
    bool PopulateBytes(std::string_view bytes, bool isUtf16, const TextSettings& settings, bool mayMakeRoom = true);
    struct Result;
    static void Emit(const TextLayout& layout, const TextSettings& settings, Result& out);
    static Vector2 Measure(std::string_view text, const TextSettings& settings, bool wraps);

    /// A layout, and what it was made from.
    struct Result {
        std::string bytes;
        bool isUtf16 = false;
        TextSettings settings;
        uint32_t atlasVersion = 0;

        std::vector<TextVertex> vertices;
        std::vector<TextLine> lines;
        std::vector<TextCharacter> characters;
        Rect extents;
        int visibleCount = 0;
        int usedFontSize = 0;
    };
    static const Result kNone;

    /// Apart, and only once there is a layout, so that a generator without one is small: labels that change often
    /// leave thousands of shared generators waiting, most of which have given their layouts back.
    std::unique_ptr<Result> result;
};

inline const TextGenerator::Result TextGenerator::kNone{};

}  // namespace skiff::host
