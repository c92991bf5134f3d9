/*
 * Implements the JSON tree: each node type compares, hashes and prints itself, and containers do
 * so by calling their children, so these walks recurse as deep as the tree. Equals and GetHashCode
 * are kept in step, so that equal trees hash alike. A lookup along a path gives null at the first
 * step that is not there, while an array position out of range throws.
 */
#include "core/json/json.h"

#include <algorithm>
#include <cmath>

#include "host/base/format.h"

namespace skiff {
namespace {

size_t HashText(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

// One step of a path lookup. A null element gives null again, which lets the longer GetValue
// overloads chain without checks of their own.
const JsonElement* GetMember(const JsonElement* element, std::string_view key) {
    const JsonObject* object = element ? element->As<JsonObject>() : nullptr;
    return object ? object->GetValue(key) : nullptr;
}

// The limit is exclusive. Insert passes Count() + 1, so with 3 elements index 3 appends there but
// throws in the other callers.
int CheckIndex(int index, int limit) {
    if (index < 0 || index >= limit) throw std::out_of_range(Format("JSON array index {0} is out of range", index));
    return index;
}

}  // namespace

bool JsonNull::Equals(const JsonElement& other) const {
    return other.As<JsonNull>() != nullptr;
}
size_t JsonNull::GetHashCode() const {
    return HashText("null");
}
std::string JsonNull::ToString() const {
    return "null";
}

bool JsonBoolean::Equals(const JsonElement& other) const {
    const auto* boolean = other.As<JsonBoolean>();
    return boolean && boolean->Value == Value;
}
size_t JsonBoolean::GetHashCode() const {
    return std::hash<bool>()(Value);
}
std::string JsonBoolean::ToString() const {
    return Value ? "true" : "false";
}

bool JsonNumber::Equals(const JsonElement& other) const {
    const auto* number = other.As<JsonNumber>();
    // NaN equals NaN here, unlike with ==, so that a number always equals itself.
    return number && (number->Value == Value || (std::isnan(number->Value) && std::isnan(Value)));
}
size_t JsonNumber::GetHashCode() const {
    // NaN has many bit patterns. They all count as equal, so they must share one hash.
    return std::isnan(Value) ? 0 : std::hash<double>()(Value);
}
std::string JsonNumber::ToString() const {
    // Keeps at most 15 significant digits: the sum of 0.1 and 0.2 prints as 0.3. From 1E+15 up the
    // text has an exponent, which AnalysisJson does not read back.
    return Format("{0:.15G}", Value);
}

bool JsonString::Equals(const JsonElement& other) const {
    // Compares identity, not text, so IndexOf and Remove find a string only when they are given
    // the very node in the array.
    return this == &other;
}
size_t JsonString::GetHashCode() const {
    // Hashes the address to match Equals, so the value is of no use outside this process.
    return std::hash<const void*>()(this);
}
std::string JsonString::ToString() const {
    return Value;
}

const JsonElement* JsonArray::operator[](int index) const {
    return begin()[CheckIndex(index, Count())].get();
}

int JsonArray::IndexOf(const JsonElement& item) const {
    const auto found = std::ranges::find_if(elements, [&](const auto& element) { return element->Equals(item); });
    return found == end() ? -1 : static_cast<int>(found - begin());
}

void JsonArray::Set(int index, std::unique_ptr<JsonElement> item) {
    elements.begin()[CheckIndex(index, Count())] = std::move(item);
}

void JsonArray::Insert(int index, std::unique_ptr<JsonElement> item) {
    elements.insert(begin() + CheckIndex(index, Count() + 1), std::move(item));
}

void JsonArray::RemoveAt(int index) {
    elements.erase(begin() + CheckIndex(index, Count()));
}

bool JsonArray::Remove(const JsonElement& item) {
    // Only the first equal element goes. The item may be that very element, so it must not be
    // touched after RemoveAt.
    const int index = IndexOf(item);
    if (index >= 0) RemoveAt(index);
    return index >= 0;
}

bool JsonArray::Equals(const JsonElement& other) const {
    const auto* array = other.As<JsonArray>();
    return array &&
           std::ranges::equal(elements, array->elements, [](const auto& a, const auto& b) { return a->Equals(*b); });
}

size_t JsonArray::GetHashCode() const {
    // XOR makes equal elements cancel out: [1,1] hashes to 0, like an empty array. Equals tells
    // such arrays apart.
    size_t hash = 0;
    for (const auto& element : elements) hash ^= element->GetHashCode();
    return hash;
}

std::string JsonArray::ToString() const {
    std::string text = "[";
    std::string_view separator;
    // The exchange hands out the empty separator once and a comma from the second element on.
    for (const auto& element : elements) text.append(std::exchange(separator, ",")).append(element->ToString());
    return text + ']';
}

const JsonElement* JsonObject::GetValue(std::string_view key1) const {
    const auto* value = members.Find(key1);
    return value ? value->get() : nullptr;
}

const JsonElement* JsonObject::GetValue(std::string_view key1, std::string_view key2) const {
    return GetMember(GetValue(key1), key2);
}

const JsonElement* JsonObject::GetValue(std::string_view key1, std::string_view key2, std::string_view key3) const {
    return GetMember(GetValue(key1, key2), key3);
}

const JsonArray* JsonObject::GetArrayValue(std::string_view key1, std::string_view key2) const {
    // The cast passes null through, so a missing path and a value of another type look the same to
    // the caller.
    return dynamic_cast<const JsonArray*>(GetValue(key1, key2));
}

void JsonObject::Add(std::string_view key, std::unique_ptr<JsonElement> value) {
    // Checked first because Set would replace the old value without notice.
    if (ContainsKey(key)) throw std::invalid_argument(Format("the JSON object has the key {0} already", key));
    Set(key, std::move(value));
}

void JsonObject::Set(std::string_view key, std::unique_ptr<JsonElement> value) {
    members[key] = std::move(value);
}

bool JsonObject::Remove(std::string_view key) {
    return members.erase(key) > 0;
}

void JsonObject::Clear() {
    members.clear();
}

bool JsonObject::Equals(const JsonElement& other) const {
    const auto* object = other.As<JsonObject>();
    // Keys are unique, so with equal counts it is enough to find each of our keys on the other
    // side. Order does not matter.
    if (!object || object->Count() != Count()) return false;
    for (const auto& [key, value] : members) {
        const JsonElement* theirs = object->GetValue(key);
        if (!theirs || !value->Equals(*theirs)) return false;
    }
    return true;
}

size_t JsonObject::GetHashCode() const {
    size_t hash = 0;
    // XOR keeps the hash free of member order, as Equals demands.
    for (const auto& [key, value] : members) hash ^= HashText(key) ^ value->GetHashCode();
    return hash;
}

std::string JsonObject::ToString() const {
    std::string text = "{";
    std::string_view separator;
    for (const auto& [key, value] : members) {
        // Strings print without quotes of their own, so the object adds them: a member a holding x
        // prints as "a":"x", while the same string inside an array stays bare.
        const std::string_view quote = value->As<JsonString>() ? "\"" : "";
        text += Format("{0}\"{1}\":{2}{3}{2}", std::exchange(separator, ","), key, quote, value->ToString());
    }
    return text + '}';
}

}  // namespace skiff
