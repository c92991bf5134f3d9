#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>

#include "host/base/enum_names.h"

namespace skiff {
namespace detail {

std::string FormatArguments(std::string_view pattern, fmt::format_args arguments);

template <class T>
auto Printable(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return std::string_view(value ? "True" : "False");
    } else if constexpr (NamedEnum<T>) {
        return EnumName(value);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<int64_t>(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return value;
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        const char* text = value;
        return std::string_view(text ? text : "");
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string_view(value);
    } else {
        return ToText(value);
    }
}

}  // namespace detail

/// Fills in "{0}", "{1:.2f}" or "{}". Booleans print as True and False, enums by name, floats in their shortest form
/// that reads back the same, and any other type through a `ToText` function beside it.
/// A pattern that does not fit its arguments is given back as it is: a message must never be what fails.
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return detail::FormatArguments(pattern, fmt::make_format_args(detail::Printable(args)...));
}

}  // namespace skiff
