#pragma once

#include <map>
#include <string>
#include <string_view>

#include "pack/byte_writer.h"

namespace skiff::pack {

class Package;
class Source;

/// What the controllers need to know of a UI clip, by "<bundle>/<name>": its end time, as the client computes it, and
/// its host form, which goes into the bundle of each controller that plays it.
struct PackedClips {
    std::map<std::string, float, std::less<>> lengths;
    std::map<std::string, Bytes, std::less<>> hostClips;
};

/// The record of the UI clip `name`, from `<name>.json`. Its end time goes into `length`.
Bytes WriteUiClipRecord(Package& package, const Source& clip, std::string_view name, float& length);

/// Packs the UI clips under "assets/" into native-data bundles, and the animator controllers beside them into the init
/// config's animator section, a group for each bundle.
void PackAnimations(Package& package);

}  // namespace skiff::pack
