#pragma once

#include <string>

#include "core/json/json.h"
#include "host/base/text.h"

// Reading the launch query's reply, in which any member may be missing.
namespace skiff {

inline std::string TextOf(const JsonElement* value) {
    return value ? value->ToString() : std::string();
}

/// The server writes "\/", and the JSON reader leaves escapes as they are.
inline std::string UrlOf(const JsonElement* value) {
    return ReplaceAll(TextOf(value), "\\", "");
}

/// None unless the switch is there and is a boolean.
inline std::optional<bool> SwitchOf(const JsonObject& reply, std::string_view name) {
    const auto* value = dynamic_cast<const JsonBoolean*>(reply.GetValue("param_list", "switch_list", name));
    return value ? std::optional(value->Value) : std::nullopt;
}

}  // namespace skiff
