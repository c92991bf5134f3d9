/*
 * Packs what the client needs built in: the settings as lines of text, the version if game.json
 * gives one, and the packaged files along with a list of them.
 */
#include "pack/app/settings.h"

#include <stdexcept>

#include "app/client.h"
#include "host/base/format.h"
#include "pack/package.h"
#include "platform/plat_setting.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kTextType = "text";

std::string WriteSettings(const Source& settings) {
    std::string lines;
    for (const Source& setting : settings.Members()) {
        const std::string value = !setting.IsBool() ? setting.String() : setting.Bool() ? "true" : "false";
        const std::string assignment = Format("{0}={1}", setting.Key(), value);
        try {
            // Tried on a temporary object purely for its check, so that a refused assignment is
            // reported against the setting it came from.
            WebGLPlatSetting().Assign(assignment);
        } catch (const std::invalid_argument& error) {
            setting.Fail(error.what());
        }
        lines += assignment + '\n';
    }
    return lines;
}

void CopyPackagedFiles(Package& package) {
    constexpr std::string_view kFolder = "packaged";
    std::string list;
    for (const std::string& path : package.content.List(kFolder)) {
        package.AddFile("builtin/" + path, package.content.ReadBytes(path));
        // Listed relative to the folder: "packaged/a/b.txt" becomes "a/b.txt".
        list += path.substr(kFolder.size() + 1) + '\n';
    }
    // With nothing to copy, no list is added either.
    if (!list.empty()) package.AddFile("builtin/packaged/file_list.txt", ToBytes(list));
}

}  // namespace

void PackAppSettings(Package& package) {
    package.AddBuiltin(WebGLPlatSetting::kResourceName, kTextType, ToBytes(WriteSettings(package.game["settings"])));
    if (const Source version = package.game["version"]) {
        package.AddBuiltin(Client::kVersionResource, kTextType, ToBytes(version.String()));
    }
    CopyPackagedFiles(package);
}

}  // namespace skiff::pack
