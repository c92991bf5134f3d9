#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/base/text.h"
#include "host/math/vector.h"

namespace skiff {

class MemStream;

/// One texture of a material, by ids of the string pool.
struct MaterialTextureReference {
    /// The name of the texture property.
    int nameId = 0;
    int assetGuidStrId = 0;
    /// The reduced texture; below 1 when there is none.
    int assetGuidStrIdLod1 = 0;
};

/// The material database as the init config stores it. Once `Read` has returned, every index in it is in range.
struct MaterialTable {
    enum class SerializeID {
        MaterialNamePool,
        PropertieNamePool,
        Float4Pool,
        PropertiesPool,
        TexturesPool,
        KeywordsPool,
        ShaderNamePool,
        MaterialData,
        MiscABMaterial,
        Max,
    };
    enum class PropertyType : uint8_t { Float, Color, Vector, ScaleOffset };

    struct PropertyName {
        int propertyId = 0;
        int nameStrId = 0;
    };
    struct PropertyItem {
        int16_t nameIndex = 0;
        PropertyType type = PropertyType::Float;
        float value = 0;
        int32_t float4Index = 0;
    };
    struct PropertyBlockItem {
        int index = 0;
        int count = 0;
    };
    struct TextureItem {
        int16_t nameIndex = 0;
        int guidStrId = 0;
        int guidStrIdLod1 = 0;
    };
    struct ShaderItem {
        std::string name;
        /// The block of its default values.
        int16_t propertiePoolIndex = 0;
    };
    struct MaterialDataItem {
        int16_t shaderIndex = 0;
        int16_t propertiePoolIndex = 0;
        int16_t keywordIndex = 0;
        int16_t renderQueue = 0;
        bool isCanKeywordCombined = false;
        std::vector<uint16_t> textureIndices;
    };

    /// Reads from the stream's position. Throws ReadError.
    static MaterialTable Read(MemStream& stream, bool withNames);

    std::span<const PropertyItem> GetBlock(int blockIndex) const;
    std::vector<MaterialTextureReference> GetTextureReferences(const MaterialDataItem& record) const;

    /// By material id; for debugging only.
    std::vector<std::string> materialNames;
    std::vector<PropertyName> propertyNames;
    std::vector<Vector4> float4Pools;
    std::vector<PropertyItem> propertiesPools;
    std::vector<PropertyBlockItem> propertyBlockPools;
    std::vector<TextureItem> texturePools;
    std::vector<std::vector<std::string>> keywordsPools;
    std::vector<ShaderItem> shaders;
    /// By material id. The first record stands for no material, and what it holds means nothing.
    std::vector<MaterialDataItem> matDatas;
    StringMap<int> miscAbMaterials;
};

}  // namespace skiff
