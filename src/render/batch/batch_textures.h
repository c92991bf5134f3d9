#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/math/vector.h"
#include "render/batch/batch_materials.h"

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

    /// Moves whenever the array that a batch material finds for one of its textures may have changed: a shared
    /// material's textures read again, a renderer's own texture set, a texture handed to a group or destroyed, the
    /// shader table kept or its draw passes named. What is worked out from those holds while this stands.
    static uint64_t GetArraysVersion() { return arraysVersion; }
    static void OnArraysChanged() { ++arraysVersion; }

private:
    static inline uint64_t arraysVersion = 1;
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
