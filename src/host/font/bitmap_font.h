#pragma once

#include <cstdint>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/rect.h"

namespace skiff::host {

/// The stored form of a static font, in pixels. Its texture is stored apart.
struct BitmapFont {
    struct Character {
        char32_t code = 0;
        int32_t advance = 0;
        /// The picture, from the pen's place on the baseline, y up.
        Rect bounds;
        /// From the texture's bottom-left corner, 0 to 1.
        Rect uv;
    };

    static bool IsBitmapFont(ByteSpan file);
    /// Throws std::runtime_error for a damaged file.
    static BitmapFont Read(ByteSpan file);
    Bytes Write() const;

    int32_t fontSize = 0;
    int32_t lineHeight = 0;
    /// From the top of a line to its baseline.
    int32_t ascent = 0;
    std::vector<Character> characters;
};

}  // namespace skiff::host
