#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/base/ref.h"
#include "render/objects/materials/material_table.h"

namespace skiff {

class RGUIAssetBundle;
class RMaterial;

/// The material database. Content names a material by its id, 0 being none; all who ask for an id share one material,
/// counted by reference. The database owns every material that it hands out: give them back, never destroy them.
/// Released ones are reset and used again for any id of the same shader. Textures come through `MaterialPools`.
class MaterialDatas {
public:
    struct Mapping {
        RMaterial* sharedMaterial = nullptr;
        int sharedMaterialId = 0;
        int keywordIndex = 0;
    };

    /// The tables survive a stop.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Binds the tables to the shaders of the bundle. Until then no material is handed out.
    static void Initialize(RGUIAssetBundle& shaderBundle);
    /// Recycles one released material.
    static void Update();
    /// Destroys every material that the database made.
    static void OnGameStop();

    /// Takes a reference, or as many as asked for at once; null for an id that names no material.
    static RMaterial* GetSharedMaterial(int materialId, int references = 1);
    /// Gives back a reference, or as many as asked for at once, as that many calls would.
    static void ReleaseSharedMaterial(int materialId, int references = 1);
    /// By lower-case file name, as "blit.mat". Takes a reference; an unknown name is logged.
    static RMaterial* GetMiscSharedMaterial(std::string_view assetName);
    static RMaterial* GetErrorShaderMaterial();

    /// A private material with the record's values and the source's textures; it holds a reference on the source.
    /// A clone is answered as it is, and a material from elsewhere with null.
    static RMaterial* GetClonedMaterial(RMaterial* sharedMaterial);
    static void ReleaseClonedMaterial(RMaterial* clone);
    /// One clone for each material and keyword, with that keyword on. It lasts until the game stops.
    static RMaterial* GetSharedKeywordClonedMaterial(int materialId, std::string_view keyword);
    static RMaterial* GetSharedKeywordClonedMaterial(RMaterial* sharedMaterial, std::string_view keyword);
    static bool IsCloneMaterial(const RMaterial* material);
    /// Valid until a clone is made or released.
    static std::span<const Ref<RMaterial>> TryGetClonedMaterials(const RMaterial* sharedMaterial);
    /// The shared material in use that has this material's id.
    static std::optional<Mapping> TryGetMappingSharedMaterial(const RMaterial* material);

    /// Valid until the game stops.
    static std::span<const MaterialTextureReference> GetSharedMaterialAttachTextures(int materialId);
    /// Null for an index outside the pool.
    static const std::vector<std::string>* TryGetKeywordsInPool(int keywordIndex);
    static bool IsCanKeywordCombined(int materialId);

    static int GetMaterialDataCount();
    /// Shared materials and clones that are handed out.
    static int GetUsingMaterialCount();
    static int GetMaterialPoolCount();
};

}  // namespace skiff
