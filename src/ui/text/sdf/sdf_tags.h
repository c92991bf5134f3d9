#pragma once

#include <optional>
#include <string_view>

#include "core/containers/text_processing_stack.h"
#include "host/font/font.h"
#include "host/math/color.h"

namespace skiff {

/// What the tags before a character say. Without a colour or a size, the text's own holds.
struct SdfTagStyle {
    host::FontStyle style = host::FontStyle::Normal;
    std::optional<Color32> color;
    std::optional<float> size;
};

/// Follows the rich-text tags of a distance-field text: b, i, color and size. Unlike the generator's, they need not
/// come in pairs.
class SdfTagReader {
public:
    /// `text` starts at a '<'. Applies the tag there and gives its length, or 0 if it is none.
    int ValidateHtmlTag(std::u16string_view text);
    SdfTagStyle GetStyle() const;

private:
    /// A value that nested tags replace and restore.
    template <class T>
    struct Nested {
        static constexpr int kDeepest = 16;

        bool Push(std::optional<T> value);
        bool Pop();

        std::optional<T> current;
        /// Made by the first tag, as most texts have none.
        RGUISdfTextProcessingStack<std::optional<T>> stack;
    };

    int bold = 0;
    int italic = 0;
    Nested<Color32> color;
    Nested<float> size;
};

}  // namespace skiff
