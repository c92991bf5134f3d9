#pragma once

namespace skiff::pack {

class Package;

/// What ships with the client, from game.json: the platform settings ("settings") and the application's version
/// ("version"). Also copies the files of "packaged/", with their list.
void PackAppSettings(Package& package);

}  // namespace skiff::pack
