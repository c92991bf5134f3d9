#pragma once

#include <string>

#include "pack/source.h"

namespace skiff::pack {

class Package;

/// A template whose mesh attachment gives a renderer a mesh of several materials, as a template of one renderer for
/// each material. The renderer that it names draws the first part; each other part gets a node of its own below it,
/// "<renderer>.<i>", with a copy of the renderer's components (a skinned one's bones named from there), its part of the
/// mesh, and the i-th of the materials that the material attachment lists for it as `"materials": [...]`, one for
/// each part in order. The GPU-skin renderers, actor renders and effects that name the renderer name the new nodes
/// too; an actor render's entry gives its materials of each quality as "pbrMaterials" and "uiMaterials", one for each
/// part. A template without such a mesh is read as it stands.
Source ReadWithPartRenderers(Package& package, const std::string& path);

}  // namespace skiff::pack
