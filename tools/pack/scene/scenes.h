#pragma once

#include "pack/package.h"

namespace skiff::pack {

/// Packs every "scenes/<name>.scene.json" as the scene file "scenes/map/<name>", and the two init-config sections
/// that index them: the scenes by name (14) and their walk grids by scene id (15).
void PackScenes(Package& package);

}  // namespace skiff::pack
