/*
 * Parses JSON text into a tree and hands out light cursors over it that check each value's kind as
 * it is read and report failures with the file and field path. All cursors from one parse share a
 * single document, which records the fields read and the names asked for. Absent or null values
 * give an empty cursor rather than an error; the error comes when a typed read such as Int or
 * String needs a value. RejectUnreadFields relies on those records, so it belongs after all other
 * reading.
 */
#include "pack/source.h"

#include "pack/error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace skiff::pack {
namespace {

using Json = nlohmann::ordered_json;

// The pointer must be non-null and point to a Json value, as the cast checks neither; callers test
// the node first.
const Json& AsJson(const void* node) {
    return *static_cast<const Json*>(node);
}

/// Edits (insertions, deletions, changes) from one name to the other, letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the edit table is kept: before pass i, row[j] is the distance from the first i -
    // 1 letters of a to the first j of b. The diagonal saves the upper-left cell before it is
    // overwritten. "colr" to "color" gives 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = std::exchange(row[0], i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool isSame = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                std::tolower(static_cast<unsigned char>(b[j - 1]));
            diagonal = std::exchange(row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (isSame ? 0 : 1)}));
        }
    }
    return row[b.size()];
}

/// Whether `written` is near enough to `meant` to be taken for a slip of the keyboard: a short name takes fewer edits.
bool IsLikelyMisspelling(std::string_view written, std::string_view meant) {
    constexpr std::size_t kMostEdits = 2;
    // The limit is half the written length, capped at 2: one letter allows no edits beyond case,
    // "size" allows two.
    return EditDistance(written, meant) <= std::min(kMostEdits, written.size() / 2);
}

/// Names the field that was most likely meant, or those that the reader knows here.
std::string UnknownFieldReason(std::string_view name, const std::vector<std::string>& asked) {
    constexpr std::size_t kMostListed = 12;
    if (const std::string nearest = NearestName(name, asked); !nearest.empty())
        return fmt::format("is not a known field; did you mean \"{}\"?", nearest);
    if (asked.empty() || asked.size() > kMostListed) return "is not a known field";
    return fmt::format("is not a known field; those read here are {}", fmt::join(asked, ", "));
}

}  // namespace

std::string NearestName(std::string_view written, std::span<const std::string> known) {
    // On a tie the earliest known name wins; an empty list yields end(), which must be tested
    // before dereferencing.
    const auto nearest =
        std::ranges::min_element(known, {}, [&](const std::string& name) { return EditDistance(written, name); });
    return nearest != known.end() && IsLikelyMisspelling(written, *nearest) ? *nearest : std::string();
}

struct Source::Document {
    std::string file;
    Json root;
    // Keyed by the address of the value in the tree, so the tree must not change once parsing is
    // done.
    std::unordered_set<const void*> readFields;
    /// By object, the names that were asked of it, there or not: what a misspelt field was meant to be.
    std::unordered_map<const void*, std::vector<std::string>> askedNames;
};

Source Source::Parse(std::string_view file, std::string_view text) {
    Source source;
    source.document = std::make_shared<Document>();
    source.document->file = file;
    try {
        source.document->root = Json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
    } catch (const Json::exception& error) {
        // The library's own code for the error stands first, in brackets.
        const std::string_view message = error.what();
        throw PackError(file, message.substr(message.find("] ") + 2));
    }
    // The root lives in the shared document, so this pointer stays valid while any cursor holds
    // that document.
    source.node = &source.document->root;
    return source;
}

Source Source::Child(const void* child, std::string_view name) const {
    Source result;
    result.document = document;
    // An explicit null is treated like an absent value.
    result.node = child && !AsJson(child).is_null() ? child : nullptr;
    result.field = field.empty() ? std::string(name) : fmt::format("{}.{}", field, name);
    result.key = name;
    return result;
}

Source Source::operator[](std::string_view name) const {
    // Lookups chain through absent objects, and the path keeps growing: with "a" absent,
    // ["a"]["b"] is an empty cursor whose field is "a.b".
    if (!node) return Child(nullptr, name);
    Expect(IsObject(), "an object");
    // Recorded before the lookup, so that names that turn out to be absent can still be suggested
    // for a misspelt field.
    std::vector<std::string>& asked = document->askedNames[node];
    if (std::ranges::find(asked, name) == asked.end()) asked.emplace_back(name);
    const auto found = AsJson(node).find(std::string(name));
    if (found == AsJson(node).end()) {
        Source missing = Child(nullptr, name);
        // Only a name absent from an existing object gets a holder, which MisspellingHint searches
        // for a similar name.
        missing.holder = node;
        return missing;
    }
    document->readFields.insert(&*found);
    return Child(&*found, name);
}

std::vector<Source> Source::Items() const {
    std::vector<Source> items;
    if (!node) return items;
    Expect(IsArray(), "an array");
    for (const Json& element : AsJson(node)) {
        Source item = Child(&element, {});
        // Replaces the path made by Child, which would end in a dot: the third item of "points"
        // becomes "points[2]".
        item.field = fmt::format("{}[{}]", field, items.size());
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Source> Source::Members() const {
    std::vector<Source> members;
    if (!node) return members;
    Expect(IsObject(), "an object");
    for (const auto& [name, value] : AsJson(node).get_ref<const Json::object_t&>()) {
        // Listing the members counts as reading each of them, but not the fields nested inside
        // them.
        document->readFields.insert(&value);
        members.push_back(Child(&value, name));
    }
    return members;
}

bool Source::IsObject() const {
    return node && AsJson(node).is_object();
}
bool Source::IsArray() const {
    return node && AsJson(node).is_array();
}
bool Source::IsString() const {
    return node && AsJson(node).is_string();
}
bool Source::IsNumber() const {
    return node && AsJson(node).is_number();
}
bool Source::IsBool() const {
    return node && AsJson(node).is_boolean();
}

bool Source::Bool() const {
    Expect(IsBool(), "true or false");
    return AsJson(node).get<bool>();
}

int Source::Int() const {
    return IntIn(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int Source::IntIn(int least, int most) const {
    Expect(IsNumber(), "a whole number");
    // Reading as double accepts 3.0 as 3 and rejects 3.5. It holds every int exactly, and the
    // range is checked before the cast, which is undefined for values that don't fit.
    const double value = AsJson(node).get<double>();
    Expect(value == std::trunc(value), "a whole number");
    if (value < least || value > most) Fail(fmt::format("must be from {} to {}", least, most));
    return static_cast<int>(value);
}

float Source::Float() const {
    Expect(IsNumber(), "a number");
    const double value = AsJson(node).get<double>();
    if (std::abs(value) > std::numeric_limits<float>::max()) Fail("is too large");
    return static_cast<float>(value);
}

std::string Source::String() const {
    Expect(IsString(), "a text");
    return AsJson(node).get<std::string>();
}

void Source::ReadFloats(std::span<float> values) const {
    // The array test must come first, since it also guards against a null node.
    Expect(IsArray() && AsJson(node).size() == values.size(), fmt::format("an array of {} numbers", values.size()));
    std::ranges::transform(Items(), values.begin(), [](const Source& item) { return item.Float(); });
}

std::array<float, 4> Source::Rgba() const {
    constexpr std::string_view kForms = R"("#rrggbb", "#rrggbbaa" or an array of 3 or 4 numbers)";
    // Alpha stays 1 when only three channels are given.
    std::array<float, 4> color{1, 1, 1, 1};
    if (IsString()) {
        const std::string text = String();
        Expect(text.starts_with('#') && (text.size() == 7 || text.size() == 9), kForms);
        // Integer division gives the channel count: 7 / 2 is 3 and 9 / 2 is 4.
        for (std::size_t channel = 0; channel < text.size() / 2; ++channel) {
            const char* digits = text.data() + 1 + channel * 2;
            std::uint8_t value = 0;
            // Both digits must be consumed; "1g" stops after one and is refused. "80" becomes 128
            // / 255, about 0.502, while array numbers are stored unscaled.
            Expect(std::from_chars(digits, digits + 2, value, 16).ptr == digits + 2, kForms);
            color[channel] = static_cast<float>(value) / 255;
        }
    } else {
        const std::size_t count = IsArray() ? AsJson(node).size() : 0;
        Expect(count == 3 || count == 4, kForms);
        ReadFloats(std::span(color).first(count));
    }
    return color;
}

int Source::Choice(std::span<const std::string_view> names) const {
    const auto found = std::ranges::find(names, String());
    if (found == names.end()) Fail(fmt::format("must be one of {}", fmt::join(names, ", ")));
    // The result is the position in `names`, so reordering that list changes what callers receive.
    return static_cast<int>(found - names.begin());
}

// Walks the whole tree below this node and throws at the first field that no cursor has read.
// Array items are not tracked themselves, only the fields of objects within them.
void Source::RejectUnreadFields() const {
    if (IsArray()) {
        for (const Source& item : Items()) item.RejectUnreadFields();
    } else if (IsObject()) {
        for (const auto& [name, value] : AsJson(node).get_ref<const Json::object_t&>()) {
            const Source member = Child(&value, name);
            if (!document->readFields.contains(&value))
                member.Fail(UnknownFieldReason(name, document->askedNames[node]));
            member.RejectUnreadFields();
        }
    }
}

// Returns only if the check holds, so callers can use the node straight afterwards.
void Source::Expect(bool isRightKind, std::string_view kind) const {
    if (isRightKind) return;
    if (node) Fail(fmt::format("must be {}", kind));
    Fail(fmt::format("is missing; it must be {}{}", kind, MisspellingHint()));
}

// Can run midway through reading, so "unread" means not read so far; the first similar name in
// file order is offered.
std::string Source::MisspellingHint() const {
    if (!holder || !AsJson(holder).is_object()) return {};
    for (const auto& [name, value] : AsJson(holder).get_ref<const Json::object_t&>()) {
        if (!document->readFields.contains(&value) && IsLikelyMisspelling(name, key))
            return fmt::format("; is \"{}\" a misspelling of it?", name);
    }
    return {};
}

void Source::Fail(std::string_view reason) const {
    throw PackError(File(), field, reason);
}

const std::string& Source::File() const {
    // Gives a cursor without a document a string that outlives the call, as the result is a
    // reference.
    static const std::string none;
    return document ? document->file : none;
}

}  // namespace skiff::pack
