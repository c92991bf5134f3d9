#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/native_mems.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

class MemStream;
class RBatchShaderItem;
class RMaterial;
class RShader;

/// The layout of every shader that the batch renderer can draw with, by shader name. A shader keeps the layout that it
/// has found, even past a stop.
class RBatchShaders {
public:
    using ShaderItem = RBatchShaderItem;

    /// So that the rows of one renderer always fit into one buffer, however they are aligned.
    static constexpr int kMaxProperties = 512;

    enum class PropertyType : int { Vector, Color, Float, HDRColor };

    struct PropertyItem {
        int nameId = 0;
        PropertyType type = PropertyType::Vector;
    };

    struct BatchTextureItem {
        int nameId = 0;
        /// The array that the shader samples in its place.
        int batchNameId = 0;
    };

    /// A uniform that stands for a row of the record when there are no buffers.
    struct RecordProperty {
        int row;
        int id;
    };

    /// Rows that the batch renderer and the scene gather before they send them to a buffer: a buffer's worth, zeros
    /// at the start, counted as the batch renderer's memory. They exist from `Initialize` to `OnGameStop`, and hold
    /// nothing from one call of their users to the next.
    static inline NativeArray<Vector4> tempBufferData;

    static void Initialize();
    static void OnGameStop();
    /// Ignored between a stop and the next start.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    static bool IsDataInitialized();

    /// Null for a shader without a layout.
    static std::shared_ptr<ShaderItem> GetShaderItem(std::string_view name);
    static bool IsUseBatch(const RMaterial* material);
    // Without a layout the counts are 0, the slot is -1, and no rows are written.
    static int GetShaderPropertyCount(const RShader* shader);
    static int GetShaderDynamicPropertyCount(const RShader* shader);
    static int GetShaderDynamicPropertySlotIndex(const RShader* shader, int propertyId);
    /// One row for each property. That of a property which the material lacks stays as it is.
    static void GetMaterialData(const RMaterial& material, const RShader* shader, std::span<Vector4> rows);
    static void GetMaterialDyanmicData(const RMaterial& material, const RShader* shader, std::span<Vector4> rows);
    /// Copies the queue, the layout's properties and the textures between materials of one shader; each keeps its own
    /// keywords.
    static void SyncMaterialData(const RMaterial& srcMaterial, RMaterial& destMaterial);

    /// The uniform that carries a dynamic property in the forms that have no buffer for those.
    static std::optional<int> TryGetDynamicPropertyID(int propertyId);
    static std::span<const RecordProperty> GetBatchBufferPropertyIds();
    /// From sRGB.
    static Vector4 ToActiveColorSpace(const Color& color);
};

class RBatchShaderItem {
public:
    /// -1 when the property is not dynamic.
    int FindDynamicSlot(int propertyId) const;

    std::string shaderName;
    /// The shader finds each instance's material rows, so one draw may mix materials.
    bool isUseBatchMaterial = false;
    /// It can tell the renderers of a combined mesh apart.
    bool isCanDynamicBatch = false;
    /// Each is a row of the material.
    std::vector<RBatchShaders::PropertyItem> propertys;
    /// Those that a renderer can have values of its own for, by slot.
    std::vector<RBatchShaders::PropertyItem> dynamicPropertys;
    /// By slot.
    std::vector<RBatchShaders::BatchTextureItem> batchTextures;
    /// Every texture property, once a material of the shader has been copied.
    std::optional<std::vector<int>> textureNameIds;
};

}  // namespace skiff
