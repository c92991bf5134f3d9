#pragma once

#include <optional>
#include <string_view>

namespace skiff {

/// The fixed keys of the enum types that scripts see. A value's id, under which a state keeps the one Lua value that
/// stands for it, is its type's key plus the value.
class EnumSettings {
public:
    static constexpr int EnumValueInterval = 10000;

    /// `typeName` is the enum's path in Lua; modules in front of it do not count.
    static std::optional<int> FindKey(std::string_view typeName);
    static void ReportMissingKey(std::string_view typeName);
};

}  // namespace skiff
