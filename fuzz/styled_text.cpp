// A text as chat from another player brings it, UTF-16 with rich-text tags, styled as a label shows it.

#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "host/font/styled_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    host::TextSettings settings;
    settings.fontSize = 24;
    settings.richText = true;
    std::vector<host::TextUnit> units;
    host::StyleText(text, settings, units);
    return 0;
}
