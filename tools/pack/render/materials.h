#pragma once

#include "pack/source.h"

namespace skiff::pack {

class Package;

/// Packs the shader bundle with its warm-up list, the shader metadata and the material database.
void PackMaterials(Package& package);

/// The id of the material that a text such as "hero/skin.mat" names; 0 when the text is missing.
int MaterialId(Package& package, const Source& reference);

}  // namespace skiff::pack
