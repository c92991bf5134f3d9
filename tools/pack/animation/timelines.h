#pragma once

namespace skiff::pack {

class Package;

/// Packs each "<name>.timeline.json" under "assets/" into a host timeline of its folder's bundle. Tracks are given
/// as a tree: a group lists its `children`, every other track its `clips`.
void PackTimelines(Package& package);

}  // namespace skiff::pack
