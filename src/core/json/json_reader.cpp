/*
 * Parses JSON text by recursive descent over a UTF-16 copy, in one pass without backing up.
 * ReadRoot picks array or object, and ReadElement chooses by the first unit and calls ReadArray or
 * ReadObject again for nested values. They share one index: each reader of a value is entered with
 * its first unit already taken and leaves the index just past its end. A rejected text ends in an
 * exception, and the unique_ptrs free the partial tree on the way out.
 */
#include <algorithm>
#include <charconv>
#include <span>

#include "core/json/json.h"
#include "host/base/format.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

// Both ends are inclusive.
struct UnitRange {
    char16_t first;
    char16_t last;
};

constexpr UnitRange kBlanks[] = {{0x09, 0x0D},     {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},
                                 {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                                 {0x205F, 0x205F}, {0x3000, 0x3000}};

// Only the first range makes a valid number. The others, the numerals likely to be typed by mistake, join the run so
// that it is rejected as a number rather than as a stray character.
constexpr UnitRange kNumerals[] = {{u'0', u'9'},     {0xB2, 0xB3},     {0xB9, 0xB9},     {0xBC, 0xBE},
                                   {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x0E50, 0x0E59},
                                   {0x2150, 0x2182}, {0x2460, 0x249B}, {0x3007, 0x3007}, {0x3021, 0x3029},
                                   {0xFF10, 0xFF19}};

constexpr UnitRange kHexDigits[] = {{u'0', u'9'}, {u'a', u'f'}, {u'A', u'F'}};
constexpr int kUnicodeEscapeDigits = 4;

bool IsIn(std::span<const UnitRange> ranges, char16_t unit) {
    return std::ranges::any_of(ranges, [unit](UnitRange range) { return unit >= range.first && unit <= range.last; });
}

class JsonReader {
public:
    // Converted up front, so that the index can serve directly as the position in an exception.
    explicit JsonReader(std::string_view utf8) : text(ToUtf16(utf8)) {}

    std::unique_ptr<JsonElement> ReadRoot() { return TakeAfterBlanks() == u'[' ? ReadArray(1) : ReadObject(1); }

private:
    [[noreturn]] static void Reject(const std::string& message, size_t position) {
        throw JsonAnalysisException(message, static_cast<int>(position));
    }
    // Needs a unit taken before, since Take has moved the index past the culprit. In {x the x
    // stands at 1 while the index is 2.
    [[noreturn]] void RejectTaken(const std::string& message) const { Reject(message, index - 1); }
    [[noreturn]] void RejectUnrecognised() const { RejectTaken(Format("不能识别的字符“{0}”！", GetTaken())); }

    std::string GetText(size_t start, size_t end) const {
        return ToUtf8(std::u16string_view(text).substr(start, end - start));
    }
    std::string GetTaken() const { return GetText(index - 1, index); }

    // Reads of the text go through this check, so running out, even among blanks, throws instead
    // of reading past the end.
    char16_t Peek() const {
        if (index >= text.size()) Reject("the JSON text ends early", index);
        return text[index];
    }

    char16_t Take() {
        const char16_t unit = Peek();
        ++index;
        return unit;
    }

    // Leaves the unit it returns in place, so ReadArray can look for a closing bracket without
    // losing the start of an element.
    char16_t PeekAfterBlanks() {
        while (IsIn(kBlanks, Peek())) ++index;
        return Peek();
    }

    char16_t TakeAfterBlanks() {
        PeekAfterBlanks();
        return Take();
    }

    /// Takes what follows a value: true for a comma, false for `closer`.
    bool TakeSeparator(char16_t closer) {
        const char16_t unit = TakeAfterBlanks();
        // A closer of the wrong kind is rejected too, such as } after an array element.
        if (unit != u',' && unit != closer) RejectUnrecognised();
        return unit == u',';
    }

    void CheckDepth(int depth) const {
        if (depth > JsonConvert::kMaxDepth) RejectTaken("the JSON text is nested too deeply");
    }

    // The depth is that of the enclosing container; scalars add nothing to it.
    std::unique_ptr<JsonElement> ReadElement(int depth) {
        const char16_t first = TakeAfterBlanks();
        switch (first) {
            case u'"': return std::make_unique<JsonString>(ReadString());
            case u'[': return ReadArray(depth + 1);
            case u'{': return ReadObject(depth + 1);
            case u't':
            case u'f':
                // The first letter is taken already, so only the rest is matched. In truex the x
                // is left for TakeSeparator to reject.
                ReadLiteral(first == u't' ? u"rue" : u"alse", "读取布尔值出错！");
                return std::make_unique<JsonBoolean>(first == u't');
            case u'n': ReadLiteral(u"ull", "读取null出错！"); return std::make_unique<JsonNull>();
            default:
                // A number starts with a minus sign or an ASCII digit, so +1 and .5 are rejected.
                if (first == u'-' || (first >= u'0' && first <= u'9'))
                    return std::make_unique<JsonNumber>(ReadNumber());
                RejectTaken(Format("未知Element“{0}”应该为【[、{{、\"、true、false、null】", GetTaken()));
        }
    }

    std::unique_ptr<JsonElement> ReadArray(int depth) {
        CheckDepth(depth);
        auto array = std::make_unique<JsonArray>();
        // Looking for the bracket before each element admits [] and [1,], while [,] fails in
        // ReadElement.
        while (PeekAfterBlanks() != u']') {
            array->Add(ReadElement(depth));
            if (!TakeSeparator(u']')) return array;
        }
        // The bracket was only peeked at. The return inside the loop needs no such step, because
        // TakeSeparator took it.
        Take();
        return array;
    }

    std::unique_ptr<JsonElement> ReadObject(int depth) {
        CheckDepth(depth);
        auto object = std::make_unique<JsonObject>();
        // The body demands a key before it looks for a closer, so a comma before } is rejected as
        // well as an empty object.
        do {
            if (TakeAfterBlanks() != u'"') RejectTaken(Format("不能识别的字符“{0}”！应为“\"”", GetTaken()));
            const std::string key = ReadString();
            if (object->ContainsKey(key)) Reject("已经添加键值：“" + key + "”", index);
            if (TakeAfterBlanks() != u':') RejectUnrecognised();
            object->Set(key, ReadElement(depth));
        } while (TakeSeparator(u'}'));
        return object;
    }

    void ReadLiteral(std::u16string_view rest, const char* failure) {
        for (const char16_t expected : rest) {
            if (Take() != expected) RejectTaken(failure);
        }
    }

    // Returns the raw slice between the quotes. Escapes are followed only to find the right end:
    // in a\"b the inner quote is passed over by SkipEscape.
    std::string ReadString() {
        const size_t start = index;
        for (char16_t unit = Take(); unit != u'"'; unit = Take()) {
            // Other control characters, such as a tab, are let through.
            if (unit == u'\n' || unit == u'\r') RejectTaken("传入的JSON字符串内容中不允许有换行！");
            if (unit == u'\\') SkipEscape();
        }
        return GetText(start, index - 1);
    }

    void SkipEscape() {
        // Gives a text that ends in a backslash its own message, at the backslash; Take would
        // throw the general one.
        if (index == text.size()) RejectTaken("未知的结尾！");
        // Any other single unit passes after the backslash, so \q is accepted.
        if (Take() != u'u') return;
        for (int i = 0; i < kUnicodeEscapeDigits; ++i) {
            if (!IsIn(kHexDigits, Take())) RejectTaken("不是有效的Unicode字符！");
        }
    }

    double ReadNumber() {
        // The digit or minus sign that ReadElement took belongs to the number.
        const size_t start = index - 1;
        while (Peek() == u'.' || IsIn(kNumerals, Peek())) ++index;

        const std::string run = GetText(start, index);
        const char* const runEnd = run.data() + run.size();
        double value = 0;
        const auto [end, error] = std::from_chars(run.data(), runEnd, value, std::chars_format::fixed);
        // The whole run must convert: 1.2.3 stops at the second dot, and a lone minus sign fails.
        // In 1e5 the run is just 1, and TakeSeparator then rejects the e. The position reported is
        // the end of the run.
        if (error != std::errc() || end != runEnd) Reject("不能识别的数字类型！", index);
        return value;
    }

    const std::u16string text;
    // The next unit to read, never above text.size().
    size_t index = 0;
};

}  // namespace

std::unique_ptr<JsonElement> JsonConvert::AnalysisJson(std::string_view text) {
    // Strings are copied out of the reader, so the tree outlives both it and the text.
    return JsonReader(text).ReadRoot();
}

}  // namespace skiff
