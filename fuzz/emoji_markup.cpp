// Emoji markup, as chat from another player brings it, read against an emoji table. The input is the table, a 0 byte,
// then the text; without a 0 byte it is the text alone, read against the table of the last input that had one.

#include <algorithm>

#include "fuzz/harness.h"
#include "host/base/bytes.h"
#include "ui/text/emoji/emoji_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    const std::string_view input = AsText(fuzz::Input(data, size));
    const size_t end = input.find('\0');
    if (end != std::string_view::npos) RGUIEmojiTextUtil::BuildEmojiLookUp(input.substr(0, end));
    EmojiTextSetting setting;
    setting.bigEmojiScale = 2;
    setting.longEmojiScale = 1.5f;
    setting.layout.fontSize = 24;
    setting.layout.richText = true;
    RGUIEmojiTextUtil::ParseText(end == std::string_view::npos ? input : input.substr(end + 1), setting);
    return 0;
}
