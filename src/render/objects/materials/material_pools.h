#pragma once

#include <span>

#include "loading/load_types.h"
#include "render/objects/materials/material_table.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

class RMaterial;

/// How the textures of a material are to be loaded.
struct TextureRequest {
    LoadPriority loadPriority = LoadPriority::Normal;
    /// Take the reduced textures, where there are any.
    bool isUseLod = false;
    MemoryTag memoryTag = MemoryTag::Default;
};

/// Loads the textures of shared materials through the texture pool, for as long as a material has users. They appear
/// together, on the material and its clones, once the last has arrived; if one fails, none does.
class MaterialPools {
public:
    static void Initialize();
    /// Call once in each load pass, before the texture pool's step.
    static void Update();
    /// Gives nothing back: the texture pool is emptied by its own stop.
    static void OnGameStop();

    /// Adds a user. The first one decides what is loaded and how; above `High`, textures that are at hand are set at
    /// once.
    static void TryGetMatAssets(RMaterial* material, std::span<const MaterialTextureReference> references,
                                const TextureRequest& request);
    /// The last user's release gives the textures back. They stay set on the material.
    static void ReleaseMatAssets(const RMaterial* material);
    static void TryChangeLoadPriority(const RMaterial* material, LoadPriority loadPriority);

    /// True too of a material that has no users.
    static bool IsMatAssetLoaded(const RMaterial* material);
    static bool IsMatAssetFaild(const RMaterial* material);
};

}  // namespace skiff
