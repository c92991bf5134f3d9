#pragma once

#include <span>
#include <string>

namespace skiff::serve {

/// What the launch query tells a client.
struct LaunchSettings {
    std::string updateUrl;
    std::string backupUrl;
    std::string reportUrl;
    /// The content of version.txt. When it is empty the client asks for that file itself.
    std::string assetVersion;
    /// For the sample's scripts, which read it from the reply; the client itself does not.
    int gamePort = 0;
};

/// The reply, after the JSON merge patches in their order. Throws for a patch that is not JSON.
std::string MakeLaunchReply(const LaunchSettings& settings, std::span<const std::string> patches);

}  // namespace skiff::serve
