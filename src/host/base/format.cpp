/*
 * Keeps fmt's run-time formatting in one non-template function, which takes the arguments of every
 * `Format` call type-erased.
 */
#include "host/base/format.h"

#include <fmt/format.h>

namespace skiff::detail {

std::string FormatArguments(std::string_view pattern, fmt::format_args arguments) {
    try {
        return fmt::vformat(pattern, arguments);
    } catch (const fmt::format_error&) {
        return std::string(pattern);
    }
}

}  // namespace skiff::detail
