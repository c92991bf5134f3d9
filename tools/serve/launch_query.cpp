/*
 * Builds the JSON reply to the launch query: defaults from the settings first, then the patches,
 * then a pass that removes empty objects.
 */
#include "serve/launch_query.h"

#include <nlohmann/json.hpp>

namespace skiff::serve {
namespace {

using Json = nlohmann::json;

/// The client's reader rejects "{}".
void DropEmptyObjects(Json& value) {
    if (!value.is_structured()) return;
    for (auto child = value.begin(); child != value.end();) {
        // Children go first, so {"a": {"b": {}}} loses "b" and then the emptied "a". Empty arrays
        // stay.
        DropEmptyObjects(*child);
        child = child->is_object() && child->empty() ? value.erase(child) : std::next(child);
    }
}

}  // namespace

std::string MakeLaunchReply(const LaunchSettings& settings, std::span<const std::string> patches) {
    Json reply;
    reply["ret"] = "ok";

    Json& parameters = reply["param_list"];
    parameters["update_url"] = settings.updateUrl;
    parameters["update_url2"] = settings.backupUrl;
    parameters["report_url"] = settings.reportUrl;
    parameters["client_ip"] = "127.0.0.1";
    parameters["game_host"] = "127.0.0.1";
    parameters["game_port"] = settings.gamePort;
    parameters["agent_id"] = "dev";
    parameters["switch_list"] = {{"update_package", false}, {"newui_audit_version", false}};

    reply["version_info"]["assets_info"]["version"] = settings.assetVersion;

    // A later patch wins over an earlier one, and a null removes its key. That can empty an
    // object, so the pruning comes afterwards.
    for (const std::string& patch : patches) reply.merge_patch(Json::parse(patch));
    DropEmptyObjects(reply);
    // Invalid UTF-8 is replaced rather than thrown on.
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace skiff::serve
