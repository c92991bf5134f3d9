#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/font/text_settings.h"

namespace skiff {

/// Which of a text's scales applies to an emoji. A long one takes several cells, which stay on one line.
SKIFF_FLAGS(EmojiKind, int, Normal = 1, Big = 2, Long = 4, IgnoreScale = 8);

/// A row of the emoji table. The rectangle is in the emoji shader's units, from its lower left corner.
struct EmojiInfo {
    float x = 0, y = 0, size_x = 0, size_y = 0;
    int emojiCount = 0;
    EmojiKind advanced{};
};

/// What the markup says of one UTF-16 unit of the render text.
struct CharInfo {
    std::optional<EmojiInfo> emoji;
    /// It is the first cell of its emoji.
    bool startsEmoji = false;
    /// -1 in a link that gives no index.
    std::optional<int> buttonIndex;
    /// Counts the text's underline spans.
    std::optional<int> lineIndex;
    bool isFlash = false;
};

struct EmojiTextSetting {
    float emojiScale = 1;
    float bigEmojiScale = 1;
    float longEmojiScale = 1;
    /// As the text is laid out when it is as wide as it may get.
    host::TextSettings layout;
};

/// A parsed emoji text. Each text keeps its own, and parses into it again, so that a warm parse allocates nothing.
struct EmojiMarkup {
    /// With a placeholder for each emoji cell, no-break spaces, and only those tags that the layout reads.
    std::string renderText;
    /// One for each UTF-16 unit of that, or none at all if there is nothing to say.
    std::vector<CharInfo> characters;
    bool hasEmoji = false;
    bool hasUnderLine = false;

    /// Keeps the storage.
    void Clear();
};

/// Reads "[name]" as an emoji ("[!name]" shows the brackets), and the spans <button><index>…</button>, <line>…</line>
/// and <flash>…</flash>. Other tags are passed on where they are closed in order; a tag that is never closed, or that
/// a closing tag passes over, shows as written, as does a closing tag that finds none open.
class RGUIEmojiTextUtil {
public:
    /// A character that fills its square, in whose quad the emoji is drawn.
    static constexpr char16_t emojiChar = 0x6CE2;
    static constexpr int kMaxEmojiCells = 64;

    /// Replaces the table. A line that cannot be read is logged and left out.
    static void BuildEmojiLookUp(std::string_view emojiContent);
    /// Replaces what `markup` held. Until there is a table, the content stays as it is.
    static void ParseText(std::string_view content, const EmojiTextSetting& setting, EmojiMarkup& markup);
    static EmojiMarkup ParseText(std::string_view content, const EmojiTextSetting& setting);
};

}  // namespace skiff
