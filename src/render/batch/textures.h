#pragma once

#include <span>
#include <vector>

#include "host/math/vector.h"
#include "render/batch/material.h"

namespace skiff {

/// For each shared material, the textures that its shader samples from arrays.
class RBatchTextures {
public:
    using MaterialBatchTextures = skiff::MaterialBatchTextures;

    /// The slice of a texture that lies in no array, which tells the shader to sample the material's own.
    static constexpr int kNoSlice = -1;

    struct PropertyItem {
        int nameId = 0;
        int batchNameId = 0;
        int slotIndex = 0;
        /// Null until the first update.
        Ref<RTexture2D> texture;
    };

    static void OnGameStop();
    /// Gives the batch material the entry of its shared material, if its shader has batch textures.
    static void TryCreateMaterialBatchTextures(RBatchMaterial& batchMaterial, bool isForceUseBatchTexture);
    /// Reads the material's textures again if they have changed, and answers whether they had.
    static bool UpdateSharedMaterialBatchTextures(RBatchMaterial& batchMaterial);
    static int GetTextureIndex(const RTexture2D* texture);
    /// One row for each slot, with the slice of the texture that the batch material draws with in x.
    static void CopyIndexToDestBuffer(const RBatchMaterial& batchMaterial, std::span<Vector4> rows);
};

struct MaterialBatchTextures {
    int GetPropertyCount() const { return static_cast<int>(properties.size()); }
    /// Null for a property that is not one of them.
    const RBatchTextures::PropertyItem* Find(int nameId) const;
    RTexture2D* GetTexture(int nameId) const;

    /// By slot.
    std::vector<RBatchTextures::PropertyItem> properties;
};

}  // namespace skiff
