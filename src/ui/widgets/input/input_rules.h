#pragma once

#include <string>
#include <string_view>

#include "host/base/enum_names.h"

namespace skiff {

SKIFF_ENUM(CharacterValidation, int, None, Integer, Decimal, Alphanumeric, Name, EmailAddress);

/// What to insert for `ch` at `position` of `text`, or 0 to drop it. `caret` and `selection` are the two ends of the
/// field's selection: a number's sign depends on them.
char16_t ValidateCharacter(CharacterValidation rule, std::u16string_view text, int position, char16_t ch, int caret,
                           int selection);

/// `index` within the text, and moved back if it is between the halves of a surrogate pair.
int ToCharacterBoundary(std::u16string_view text, int index);

}  // namespace skiff
