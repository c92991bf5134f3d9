/*
 * Limits an input field twice: while typing, to a count of twice `maxCharacters`, and when editing
 * ends, by the summed weight of its units, cutting at the first that does not fit.
 */
#include "ui/widgets/input/limit_char.h"

#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

// In hundredths, so that the sum is exact.
constexpr int kAsciiWeight = 65;
constexpr int kFullWeight = 100;

}  // namespace

void RGUITextInputLimitChar::ReadInPool(int index) {
    settings = RGUITextInputLimitCharComDataPool::GetItem(*this, index);
}

void RGUITextInputLimitChar::OnAwakeInNodeTree() {
    auto* textInput = GetCom<RGUIInputField>();
    if (!textInput) return;
    textInput->SetCharacterLimit(2 * settings.maxCharacters);
    textInput->onEndEdit.Add<&RGUITextInputLimitChar::OnEditEnd>(this);
}

void RGUITextInputLimitChar::TrimContent() {
    auto* textInput = GetCom<RGUIInputField>();
    if (!textInput) return;
    const std::u16string_view text = textInput->GetUtf16Text();
    // A limit of 6 gives 600: nine ASCII units take 585 and a tenth would need 650. Using up the
    // room exactly still fits.
    int room = settings.maxCharacters * kFullWeight;
    int kept = 0;
    for (char16_t unit : text) {
        room -= unit < 0x80 ? kAsciiWeight : kFullWeight;
        if (room < 0) break;
        ++kept;
    }
    // The cut may split a surrogate pair, whose first half is then dropped too.
    textInput->SetText(text.substr(0, ToCharacterBoundary(text, kept)));
}

}  // namespace skiff
