/*
 * Translates between Lua values and byte strings under a format string. Packing, unpacking and
 * measuring share one loop: a Layout is stepped with Next, which applies settings such as byte
 * order on the way to the next field, then padding is worked out from the offset reached so far,
 * and then the field is handled. A setting holds from where it stands in the format, so a Layout
 * serves a single pass, and its byte order and alignment are right only for the field that Next
 * has just returned.
 */
#include "host/lua/struct_module.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/lua/runtime.h"

namespace skiff::lua {
namespace {

constexpr std::size_t kMaxIntegerSize = 8;
// Bounds the counts written in a format and also the lengths that 'c0' takes from the data.
constexpr std::size_t kMaxCount = 1 << 30;

struct Field {
    // IsNumber compares against Float, so the number kinds must stay first.
    enum class Kind { Signed, Unsigned, Float, Padding, Chars, Terminated };
    Kind kind;
    /// Zero for a string whose length the format does not give.
    std::size_t size;

    bool IsNumber() const { return kind <= Kind::Float; }
};

/// Walks a format, keeping the byte order and the alignment that it has set so far.
class Layout {
public:
    explicit Layout(std::string_view format) : rest(format) {}

    // Settings yield no field, so one call may consume several letters. An empty result means that
    // the format is finished.
    std::optional<Field> Next() {
        while (!rest.empty()) {
            const char letter = rest.front();
            rest.remove_prefix(1);
            if (!ApplySetting(letter)) return FieldOf(letter);
        }
        return std::nullopt;
    }

    // A 4-byte number at offset 5 with maxAlignment 4 gets (4 - 1) % 4 = 3 bytes; at offset 8 the
    // outer modulo turns 4 into 0. While maxAlignment is 1, nothing is padded.
    std::size_t PaddingBefore(const Field& field, std::size_t offset) const {
        if (!field.IsNumber()) return 0;
        const std::size_t unit = std::min(field.size, maxAlignment);
        return (unit - offset % unit) % unit;
    }

    // Only the low `size` bytes are kept: 0x12C written as one byte becomes 0x2C.
    void AppendBits(std::string& out, std::uint64_t bits, std::size_t size) const {
        for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(bits >> ShiftOf(i, size));
    }

    std::uint64_t BitsOf(std::string_view bytes) const {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bits |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << ShiftOf(i, bytes.size());
        }
        return bits;
    }

private:
    // Big-endian order puts the highest byte first: of two bytes, byte 0 is shifted by 8 and byte
    // 1 by 0. AppendBits and BitsOf both use this, so they mirror each other.
    std::size_t ShiftOf(std::size_t byte, std::size_t size) const { return 8 * (bigEndian ? size - 1 - byte : byte); }

    bool ApplySetting(char letter) {
        if (letter == '<' || letter == '>' || letter == '=') {
            bigEndian = letter == '>';
        } else if (letter == '!') {
            maxAlignment = Count(kMaxIntegerSize);
            // Zero has no single bit either, so "!0" is refused here and PaddingBefore cannot
            // divide by zero.
            if (!std::has_single_bit(maxAlignment)) throw Error("alignment is not a power of 2");
        } else if (letter != ' ') {
            return false;
        }
        return true;
    }

    Field FieldOf(char letter) {
        using enum Field::Kind;
        switch (letter) {
            case 'b': return {Signed, 1};
            case 'B': return {Unsigned, 1};
            case 'h': return {Signed, 2};
            case 'H': return {Unsigned, 2};
            case 'i': return {Signed, IntegerSize()};
            case 'I': return {Unsigned, IntegerSize()};
            case 'l': return {Signed, 8};
            case 'L':
            case 'T': return {Unsigned, 8};
            case 'f': return {Float, sizeof(float)};
            case 'd': return {Float, sizeof(double)};
            case 'x': return {Padding, 1};
            // A bare 'c' is one byte, while "c0" gives size 0, which Pack and Unpack treat as a
            // length that comes from elsewhere.
            case 'c': return {Chars, Count(1)};
            case 's': return {Terminated, 0};
            default: throw Error(std::string("invalid format option '") + letter + "'");
        }
    }

    std::size_t IntegerSize() {
        const std::size_t size = Count(sizeof(std::int32_t));
        if (size < 1 || size > kMaxIntegerSize) throw Error("an integer has 1 to 8 bytes");
        return size;
    }

    std::size_t Count(std::size_t fallback) {
        const auto atDigit = [this] { return !rest.empty() && rest[0] >= '0' && rest[0] <= '9'; };
        if (!atDigit()) return fallback;
        std::size_t count = 0;
        for (; atDigit(); rest.remove_prefix(1)) {
            // The limit is tested after each digit, so a long run of digits ends in an error
            // instead of wrapping round.
            count = count * 10 + (rest[0] - '0');
            if (count > kMaxCount) throw Error("count in format is too large");
        }
        return count;
    }

    std::string_view rest;
    bool bigEndian = false;
    std::size_t maxAlignment = 1;
};

std::uint64_t NumberBits(lua_State* L, int index, const Field& field) {
    if (field.kind != Field::Kind::Float) return detail::ReadInteger64(L, index);
    const double value = detail::ReadNumber(L, index);
    // Narrowed to a float before its bits are taken, since half of a double's bits would not make
    // a float.
    return field.size == sizeof(float) ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                       : std::bit_cast<std::uint64_t>(value);
}

void PushNumber(lua_State* L, std::uint64_t bits, const Field& field) {
    if (field.kind == Field::Kind::Unsigned) {
        detail::PushUnsigned64(L, bits);
    } else if (field.kind == Field::Kind::Signed) {
        // Moves the field's sign bit to the top, and the signed shift back copies it down: the
        // single byte 0xFF is shifted by 56 both ways and becomes -1.
        const std::size_t unused = 8 * (kMaxIntegerSize - field.size);
        detail::PushSigned64(L, static_cast<std::int64_t>(bits << unused) >> unused);
    } else if (field.size == sizeof(float)) {
        detail::PushNumber(L, std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    } else {
        detail::PushNumber(L, std::bit_cast<double>(bits));
    }
}

int Pack(lua_State* L) {
    Layout layout(detail::ReadString(L, 1));
    std::string out;
    // Argument 1 is the format. Padding letters use up no argument, so this moves on only for
    // numbers and strings.
    int argument = 2;
    while (const auto field = layout.Next()) {
        out.append(layout.PaddingBefore(*field, out.size()), '\0');
        if (field->IsNumber()) {
            layout.AppendBits(out, NumberBits(L, argument++, *field), field->size);
        } else if (field->kind == Field::Kind::Padding) {
            out += '\0';
        } else {
            const std::string_view text = detail::ReadString(L, argument++);
            if (text.size() < field->size) throw Error("string too short");
            // Size 0, from 's' or "c0", takes the whole text; otherwise what exceeds the size is
            // cut off.
            out += field->size ? text.substr(0, field->size) : text;
            if (field->kind == Field::Kind::Terminated) out += '\0';
        }
    }
    detail::PushString(L, out);
    return 1;
}

/// "c0" takes its length from the value before it, which is then no result of its own.
std::size_t TakeLength(lua_State* L, int results) {
    // With no result yet, the top of the stack would be one of the caller's arguments.
    if (results == 0 || lua_type(L, -1) != LUA_TNUMBER) throw Error("'c0' needs a previous size");
    const double length = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Written as a negated range so that NaN is refused as well.
    if (!(length >= 0 && length <= kMaxCount)) throw Error("data string too short");
    return static_cast<std::size_t>(length);
}

int Unpack(lua_State* L) {
    Layout layout(detail::ReadString(L, 1));
    const std::string_view data = detail::ReadString(L, 2);
    const int start = lua_isnoneornil(L, 3) ? 1 : detail::ReadInt(L, 3);
    if (start < 1) throw Error("offset must be 1 or greater");
    // What lies above this level is a result, which is how results are counted for "c0" and for
    // the return.
    const int arguments = lua_gettop(L);

    std::size_t offset = start - 1;
    const auto take = [&](std::size_t size) {
        // The first test keeps the subtraction from wrapping when the start lies past the end of
        // the data.
        if (offset > data.size() || size > data.size() - offset) {
            throw Error("data string too short");
        }
        offset += size;
        return data.substr(offset - size, size);
    };
    while (const auto field = layout.Next()) {
        // A field leaves at most one value, but a format may have more fields than the slots Lua
        // grants a C function by default.
        luaL_checkstack(L, LUA_MINSTACK, "too many results");
        // Alignment counts from the start of the data, not from the start argument: "!4i4" with
        // start 2 begins at offset 1, skips 3 bytes and reads at offset 4.
        take(layout.PaddingBefore(*field, offset));
        if (field->IsNumber()) {
            PushNumber(L, layout.BitsOf(take(field->size)), *field);
        } else if (field->kind == Field::Kind::Padding) {
            take(1);
        } else if (field->kind == Field::Kind::Chars) {
            // Counted before TakeLength pops. "Bc0" on the bytes 3, 'a', 'b', 'c' first pushes 3,
            // then replaces it with "abc", and the call returns "abc" and 5.
            const int results = lua_gettop(L) - arguments;
            detail::PushString(L, take(field->size ? field->size : TakeLength(L, results)));
        } else {
            const std::size_t end = data.find('\0', offset);
            if (end == std::string_view::npos) throw Error("unfinished string in data");
            detail::PushString(L, take(end - offset));
            take(1);
        }
    }
    // The position after the last byte read, counted from 1, so a script can pass it as the start
    // of its next call.
    lua_pushnumber(L, static_cast<double>(offset + 1));
    return lua_gettop(L) - arguments;
}

int Size(lua_State* L) {
    Layout layout(detail::ReadString(L, 1));
    std::size_t size = 0;
    while (const auto field = layout.Next()) {
        if (field->size == 0) throw Error("'s' and 'c0' have no fixed size");
        // "!4bi4" gives 1 + 3 + 4 = 8, but "!4i4b" gives 5, as no padding follows the last field.
        size += layout.PaddingBefore(*field, size) + field->size;
    }
    lua_pushnumber(L, static_cast<double>(size));
    return 1;
}

}  // namespace

int OpenStruct(lua_State* L) {
    static constexpr luaL_Reg kFunctions[] = {
        {"pack", Guarded<Pack>}, {"unpack", Guarded<Unpack>}, {"size", Guarded<Size>}, {}};
    luaL_register(L, "struct", kFunctions);
    return 1;
}

}  // namespace skiff::lua
