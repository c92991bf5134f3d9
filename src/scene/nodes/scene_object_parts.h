#pragma once

namespace skiff {

/// Puts the makers of the scene-object parts (meshes, materials, culling, effects, reflection probes) into their
/// slots, before the scene holders make their scenes.
void RegisterSceneObjectParts();

}  // namespace skiff
