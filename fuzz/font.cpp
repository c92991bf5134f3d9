// A font asset's bytes, read apart from the bundle that brings it (the game's fonts are several megabytes, far longer
// than an input should be): a TrueType or OpenType file, a collection or a bitmap font. Its glyphs are then drawn into
// the atlas and a text with every style is laid out with it, as a label would.

#include <stdexcept>

#include "fuzz/harness.h"
#include "host/font/font.h"
#include "host/font/text_generator.h"

namespace skiff::fuzz {
namespace {

constexpr char32_t kCharacters[] = {U'A', U'B', U'C', U' ', U'\u4f60', U'\U0001f600', 0, 0x10ffff};
constexpr int kSizes[] = {0, 1, 13, 64, 300};
constexpr std::u16string_view kText = u"AB C\tABC\n\u4f60<b>A</b> <i>B<size=90>C</size></i> \xd83d\xde00 ABCABCABCABC";

void Use(const Ref<host::Font>& font) {
    for (const char32_t character : kCharacters) {
        font->HasCharacter(character);
        for (const int size : kSizes) {
            font->RequestGlyph(character, size, host::FontStyle::Normal);
            font->RequestGlyph(character, size, host::FontStyle::BoldAndItalic);
        }
    }
    host::TextSettings settings;
    settings.font = font;
    settings.richText = true;
    settings.extents = {120, 60};
    host::TextGenerator generator;
    for (const int size : kSizes) {
        settings.fontSize = size;
        generator.Populate(kText, settings);
    }
    settings.bestFit = true;
    settings.minSize = 1;
    settings.maxSize = 200;
    generator.Populate(kText, settings);
}

}  // namespace
}  // namespace skiff::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    Ref<host::Font> font;
    try {
        font = MakeRef<host::Font>("fuzz", fuzz::Input(data, size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    fuzz::Use(font);
    font->Destroy();
    return 0;
}
