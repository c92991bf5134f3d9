#pragma once

#include <string_view>

/// The stored keys through which the loader and a host page share the start-up. A mini-game page may send the launch
/// query and fetch the first containers itself while the engine is still starting; it writes all of these but the
/// first.
namespace skiff::startup_keys {

constexpr std::string_view kEngineQueries = "CS_START_REQUIRE_QUERY_FLAG_KEY";
constexpr std::string_view kPageQueries = "JS_START_REQUIRE_QUERY_FLAG_KEY";
constexpr std::string_view kPageReply = "PRELOAD_QUERY_DATA_CACHE_KEY";
constexpr std::string_view kPagePreloads = "PRELOAD_ASSET_START_FLAG_KEY";
constexpr std::string_view kInitCfgPreloaded = "PRELOAD_INIT_CFG_END_FLAG_KEY";
constexpr std::string_view kLoginLuaPreloaded = "PRELOAD_LUA_LOGIN_END_FLAG_KEY";
constexpr std::string_view kInitResPreloaded = "PRELOAD_INIT_RES_END_FLAG_KEY";

constexpr std::string_view kAll[] = {kEngineQueries,    kPageQueries,       kPageReply,       kPagePreloads,
                                     kInitCfgPreloaded, kLoginLuaPreloaded, kInitResPreloaded};

}  // namespace skiff::startup_keys
