#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace skiff {

/// Maps standard JSON onto lists and onto records that have a `from_json`. A heavy header: include it in sources only.
class JsonUtil {
public:
    /// None for the text "null". Throws a std::exception when the text is not JSON or does not fit a `T`.
    template <class T>
    static std::optional<T> FromJson(std::string_view json) {
        if (json == "null") return std::nullopt;
        return nlohmann::json::parse(json).get<T>();
    }
};

}  // namespace skiff
