/*
 * Pairs the values of an enum with the names in its declaration text, then turns numbers into
 * names and back. The constructor lends its entry list to the recorders while one callback runs;
 * they push values in order of construction, and the names are cut from the text afterwards by
 * position. The lookups read that finished table.
 */
#include "host/base/enum_names.h"

#include "host/base/text.h"

namespace skiff {
namespace {

thread_local std::vector<EnumInfo::Entry>* recording = nullptr;

}  // namespace

// An enumerator without a value follows the one before it: `A, B = 5, C` records 0, 5 and 6.
EnumRecorder::EnumRecorder() : EnumRecorder(recording->empty() ? 0 : recording->back().value + 1) {}

EnumRecorder::EnumRecorder(int64_t value) : value(value) {
    recording->push_back({{}, value});
}

EnumInfo::EnumInfo(std::string_view typeName, std::string_view declaration, bool isFlags, void (*recordValues)())
    : typeName(typeName), isFlags(isFlags) {
    recording = &entries;
    recordValues();
    recording = nullptr;

    // Names meet values by position, so an initialiser must hold no comma of its own.
    const std::vector<std::string_view> enumerators = Split(declaration, ',');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = Trim(enumerators[i].substr(0, enumerators[i].find('=')));
    }
}

std::string_view EnumInfo::FindName(int64_t value) const {
    for (const Entry& entry : entries) {
        if (entry.value == value) return entry.name;
    }
    return {};
}

std::string EnumInfo::ToText(int64_t value) const {
    if (const std::string_view name = FindName(value); !name.empty()) return std::string(name);

    std::string names;
    int64_t unnamed = value;
    for (const Entry& entry : entries) {
        // Zero would match any value, so it is left to `FindName`. With A = 1 and B = 2, 3 gives
        // "A, B", while 5 leaves 4 unnamed and gives "5".
        if (!isFlags || entry.value == 0 || (unnamed & entry.value) != entry.value) continue;
        names.append(names.empty() ? "" : ", ").append(entry.name);
        unnamed &= ~entry.value;
    }
    return names.empty() || unnamed != 0 ? std::to_string(value) : names;
}

std::optional<int64_t> EnumInfo::Parse(std::string_view text) const {
    // Splits at the first separator and recurses on the rest; one unknown part fails the whole
    // text.
    if (const std::size_t separator = text.find_first_of(",|"); isFlags && separator != text.npos) {
        const std::optional<int64_t> first = Parse(text.substr(0, separator));
        const std::optional<int64_t> rest = first ? Parse(text.substr(separator + 1)) : std::nullopt;
        return rest ? std::optional(*first | *rest) : std::nullopt;
    }
    text = Trim(text);
    for (const Entry& entry : entries) {
        if (entry.name == text) return entry.value;
    }
    return std::nullopt;
}

}  // namespace skiff
