/*
 * Decides, one UTF-16 unit at a time, what typed input becomes: a rule keeps the unit, changes its
 * case, or drops it by returning 0. `ValidateCharacter` picks the rule and the helpers above it do
 * the work, looking at the text as it stands before the insertion and keeping no state between
 * calls. `ToCharacterBoundary` is separate: it serves code that cuts text by units.
 */
#include "ui/widgets/input/input_rules.h"

#include <algorithm>
#include <locale>
#include <stdexcept>

#include "host/base/unicode.h"

namespace skiff {
namespace {

/// Letters and cases of every script, whatever the player's locale is.
const std::ctype<wchar_t>& Letters() {
    // Built once. A system without the "C.UTF-8" locale makes the constructor throw, and the
    // classic locale then knows ASCII letters only. The facet returned below belongs to this
    // locale, so the locale has to stay alive: hence the static.
    static const std::locale unicode = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(unicode);
}

/// Letters such as "Dž" that begin a word in a digraph are neither upper nor lower case, though the C library may
/// count them as either.
bool IsTitleCase(char16_t ch) {
    return ch == 0x01C5 || ch == 0x01C8 || ch == 0x01CB || ch == 0x01F2 || (ch >= 0x1F88 && ch <= 0x1F8F) ||
           (ch >= 0x1F98 && ch <= 0x1F9F) || (ch >= 0x1FA8 && ch <= 0x1FAF) || ch == 0x1FBC || ch == 0x1FCC ||
           ch == 0x1FFC;
}

// Title-case letters fail for both masks, so `Upper` and `Lower` hand them back unchanged.
bool IsCase(std::ctype_base::mask letterCase, char16_t ch) {
    return !IsTitleCase(ch) && Letters().is(letterCase, ch);
}

char16_t Upper(char16_t ch) {
    return IsCase(std::ctype_base::lower, ch) ? static_cast<char16_t>(Letters().toupper(ch)) : ch;
}

char16_t Lower(char16_t ch) {
    return IsCase(std::ctype_base::upper, ch) ? static_cast<char16_t>(Letters().tolower(ch)) : ch;
}

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

bool IsAlphanumeric(char16_t ch) {
    return IsDigit(ch) || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

bool Has(std::u16string_view text, char16_t ch) {
    return text.find(ch) != text.npos;
}

/// 0 outside the text.
char16_t At(std::u16string_view text, int index) {
    return index >= 0 && index < std::ssize(text) ? text[index] : 0;
}

bool FitsNumber(bool isDecimal, std::u16string_view text, int position, char16_t ch, int caret, int selection) {
    // The selection may have been dragged either way, so either end at 0 counts. With "-5" wholly
    // selected, a typed 7 replaces the dash and passes; with a bare caret at 0 it would land
    // before the sign and is refused.
    const bool isAtStart = caret == 0 || selection == 0;
    const bool isDashSelected = isAtStart && caret != selection;
    if (position == 0 && text.starts_with(u'-') && !isDashSelected) return false;
    if (ch == u'-') return position == 0 || isAtStart;
    if (ch == u'.' || ch == u',') return isDecimal && !Has(text, u'.') && !Has(text, u',');
    return IsDigit(ch);
}

char16_t FitToName(std::u16string_view text, int position, char16_t ch) {
    const auto isBreak = [](char16_t unit) { return unit == u' ' || unit == u'\''; };
    const char16_t before = At(text, position - 1);
    if (Letters().is(std::ctype_base::alpha, ch)) {
        // Typing "anna o'Neil" gives "Anna O'Neil": the first letter and one after a space go up,
        // one after an apostrophe stays as typed, and the others go down.
        if (position == 0 || before == u' ') return Upper(ch);
        return before == u'\'' ? ch : Lower(ch);
    }
    // A space or apostrophe may not touch another on either side. Beyond that, a space cannot come
    // first, and the text holds one apostrophe at most.
    if (!isBreak(ch) || isBreak(before) || isBreak(At(text, position))) return 0;
    return (ch == u' ' ? position > 0 : !Has(text, ch)) ? ch : 0;
}

bool FitsEmailAddress(std::u16string_view text, int position, char16_t ch) {
    if (ch == u'@') return !Has(text, ch);
    if (ch == u'.') {
        // Must come first: `clamp` below needs at least one unit to clamp to.
        if (text.empty()) return true;
        const auto isDot = [&](int index) { return text[std::clamp<int>(index, 0, text.size() - 1)] == u'.'; };
        return !isDot(position) && !isDot(position + 1);
    }
    return IsAlphanumeric(ch) || Has(u"!#$%&'*+-/=?^_`{|}~", ch);
}

}  // namespace

char16_t ValidateCharacter(CharacterValidation rule, std::u16string_view text, int position, char16_t ch, int caret,
                           int selection) {
    using enum CharacterValidation;
    switch (rule) {
        case None: return ch;
        case Integer:
        case Decimal: return FitsNumber(rule == Decimal, text, position, ch, caret, selection) ? ch : 0;
        case Alphanumeric: return IsAlphanumeric(ch) ? ch : 0;
        case Name: return FitToName(text, position, ch);
        case EmailAddress: return FitsEmailAddress(text, position, ch) ? ch : 0;
    }
    // Reached only by a value outside the enum, which drops all input.
    return 0;
}

int ToCharacterBoundary(std::u16string_view text, int index) {
    index = std::clamp<int>(index, 0, text.size());
    // In a text of one letter and one surrogate pair, 2 falls between the halves and becomes 1,
    // while 3, the end, stays. `At` gives 0 outside the text, so neither end needs its own check.
    return IsLowSurrogate(At(text, index)) && IsHighSurrogate(At(text, index - 1)) ? index - 1 : index;
}

}  // namespace skiff
