#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/ref.h"
#include "host/base/text.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

class MemStream;
class RTexture2D;
class ShaderMetaItem;

/// What every shader of the content holds: its properties with their defaults, and for each pass the program of each
/// keyword combination with the textures that it samples. The table is replaced at every start; a shader that still
/// holds an old item keeps it alive.
class ShaderMetas {
public:
    using ShaderMetaItem = skiff::ShaderMetaItem;

    static constexpr int kMaxDrawPasses = 32;
    /// The keywords that GPU skinning switches on a renderer, by their bit in a dynamic keyword flag.
    static constexpr std::string_view kDynamicKeywords[] = {"ENABLE_SKIN_GPU_SIMPLE", "ENABLE_SKIN_GPU_ONE_RUNTIME",
                                                            "ENABLE_SKIN_GPU_SIMPLE_LERP"};

    struct PropertyItem {
        enum class PropertyType { Texture2D, Float, Vector, Color };

        std::string name;
        int id = 0;
        PropertyType type = PropertyType::Texture2D;
        Ref<RTexture2D> textureValue;
        float floatValue = 0;
        Vector4 vectorValue{};
        Color colorValue{};
    };

    struct ProgramItem {
        /// In ascending order, or the program is never found.
        std::vector<std::string> keywords;
        std::vector<int> texturePropertyIds;
    };

    struct PassItem {
        std::string name;
        std::vector<ProgramItem> programs;
        // Made at the first lookup: every keyword that a program names, and each program under its keywords joined by
        // single spaces, the first of those that join alike.
        StringSet vaildKeyworNameSet;
        StringMap<const ProgramItem*> keywordNamesProgramDic;
        /// Every lookup so far, the misses too.
        std::unordered_map<int64_t, const ProgramItem*> programDic;
        /// The last of them: the materials that a scene draws in turn mostly share their keywords.
        int64_t lastProgramKey = 0;
        const ProgramItem* lastProgram = nullptr;
        bool hasLastProgram = false;
    };

    /// Keeps one of the section's sets of shaders: the first, unless `SetKeptSet` chose another.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Counts from 0. The batch renderer's buffer form decides it.
    static void SetKeptSet(int position);

    /// Null for an unknown shader.
    static std::shared_ptr<ShaderMetaItem> GetShaderMetaItem(std::string_view shaderName);
    /// Says which pass index the host gives each named pass of a shader; negative where it has no such pass.
    static void TryCreateDrawPasss(std::string_view shaderName, std::span<const std::string_view> passNames,
                                   std::span<const int> passIndices);
    /// The program that a draw pass runs for a keyword set of the material database and the dynamic keywords. Keywords
    /// that the pass does not know are ignored. Null, and logged once, when no program has the combination.
    static const ProgramItem* GetProgramItemInKeyword(ShaderMetaItem* item, int passIndex, int keywordIndex,
                                                      int dynamicKeywordFlag);
    /// White for an unknown shader or property, and null for a property that is not a texture.
    static RTexture2D* GetDefaultTexture(const ShaderMetaItem* item, int propertyId);
    /// True also when that is not known.
    static bool IsNeedBindTexture(const ShaderMetaItem* item, const ProgramItem* program, int propertyId);
};

class ShaderMetaItem {
public:
    std::string name;
    std::vector<ShaderMetas::PropertyItem> propertys;
    std::vector<ShaderMetas::PassItem> passs;
    /// By the host's pass index; empty until `TryCreateDrawPasss`.
    std::vector<ShaderMetas::PassItem*> drawPasss;
    /// The first property of each host property id; made at the first default texture asked for.
    mutable std::unordered_map<int, const ShaderMetas::PropertyItem*> propertyDic;
};

}  // namespace skiff
