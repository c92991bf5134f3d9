#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Declares an `enum class` that knows its names, for messages, source files and Lua. No comma after the last one.
///
///     SKIFF_ENUM(LoadResult, int, Succ, NotExists, Cancel = 5);
///
/// The FLAGS forms add the bit operators and print as "A, B". Inside a class, use the MEMBER forms.
#define SKIFF_ENUM(Name, Underlying, ...) SKIFF_NAMED_ENUM(inline, std::false_type, Name, Underlying, __VA_ARGS__)
#define SKIFF_FLAGS(Name, Underlying, ...) SKIFF_NAMED_ENUM(inline, std::true_type, Name, Underlying, __VA_ARGS__)
#define SKIFF_MEMBER_ENUM(Name, Underlying, ...) \
    SKIFF_NAMED_ENUM(friend, std::false_type, Name, Underlying, __VA_ARGS__)
#define SKIFF_MEMBER_FLAGS(Name, Underlying, ...) \
    SKIFF_NAMED_ENUM(friend, std::true_type, Name, Underlying, __VA_ARGS__)

// The enumerator list is read a second time as a declaration of variables, whose constructors record the values.
#define SKIFF_NAMED_ENUM(linkage, IsFlags, Name, Underlying, ...)                                        \
    enum class Name : Underlying;                                                                        \
    [[maybe_unused]] linkage IsFlags EnumIsFlags(Name) {                                                 \
        return {};                                                                                       \
    }                                                                                                    \
    [[maybe_unused]] linkage const ::skiff::EnumInfo& DescribeEnum(Name) {                               \
        static const ::skiff::EnumInfo info(#Name, #__VA_ARGS__, IsFlags::value,                         \
                                            [] { [[maybe_unused]] ::skiff::EnumRecorder __VA_ARGS__; }); \
        return info;                                                                                     \
    }                                                                                                    \
    enum class Name : Underlying { __VA_ARGS__ }

namespace skiff {

/// The names and values of one enum, in the order they were declared.
class EnumInfo {
public:
    struct Entry {
        std::string_view name;
        int64_t value;
    };

    EnumInfo(std::string_view typeName, std::string_view declaration, bool isFlags, void (*recordValues)());

    std::string_view GetTypeName() const { return typeName; }
    std::span<const Entry> GetEntries() const { return entries; }
    bool IsFlags() const { return isFlags; }
    /// The first name with exactly this value, or the empty text.
    std::string_view FindName(int64_t value) const;
    /// The name, for flags the names joined by ", ", and otherwise the number.
    std::string ToText(int64_t value) const;
    /// A name, or for flags several with "," or "|" between them. Case matters.
    std::optional<int64_t> Parse(std::string_view text) const;

private:
    std::string_view typeName;
    std::vector<Entry> entries;
    bool isFlags;
};

/// Stands in for one enumerator while an `EnumInfo` is made.
class EnumRecorder {
public:
    EnumRecorder();
    EnumRecorder(int64_t value);
    EnumRecorder(const EnumRecorder& other) : EnumRecorder(other.value) {}
    operator int64_t() const { return value; }

private:
    int64_t value;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E value) {
    DescribeEnum(value);
};

template <class E>
concept FlagsEnum = std::is_enum_v<E> && decltype(EnumIsFlags(E()))::value;

template <class E>
constexpr std::underlying_type_t<E> ToUnderlying(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

template <NamedEnum E>
const EnumInfo& GetEnumInfo() {
    return DescribeEnum(E());
}

template <NamedEnum E>
std::string EnumName(E value) {
    return DescribeEnum(value).ToText(static_cast<int64_t>(value));
}

template <NamedEnum E>
std::optional<E> ParseEnum(std::string_view text) {
    const std::optional<int64_t> value = GetEnumInfo<E>().Parse(text);
    return value ? std::optional(static_cast<E>(*value)) : std::nullopt;
}

/// The enumerator with this number, if there is one: the check for a value from a file or a script.
template <NamedEnum E>
std::optional<E> EnumFromNumber(int64_t number) {
    return GetEnumInfo<E>().FindName(number).empty() ? std::nullopt : std::optional(static_cast<E>(number));
}

template <FlagsEnum E>
constexpr E operator|(E a, E b) {
    return static_cast<E>(ToUnderlying(a) | ToUnderlying(b));
}

template <FlagsEnum E>
constexpr E operator&(E a, E b) {
    return static_cast<E>(ToUnderlying(a) & ToUnderlying(b));
}

template <FlagsEnum E>
constexpr E operator~(E a) {
    return static_cast<E>(~ToUnderlying(a));
}

template <FlagsEnum E>
constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}

template <FlagsEnum E>
constexpr E& operator&=(E& a, E b) {
    return a = a & b;
}

/// Whether any bit of `flags` is set in `value`.
template <FlagsEnum E>
constexpr bool HasAny(E value, E flags) {
    return (ToUnderlying(value) & ToUnderlying(flags)) != 0;
}

}  // namespace skiff
