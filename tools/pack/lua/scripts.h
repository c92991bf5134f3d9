#pragma once

namespace skiff::pack {

class Package;

/// Compiles "lua/<bundle>/…" into the five Lua bundles, and writes their list and the rename table.
void PackScripts(Package& package);

}  // namespace skiff::pack
