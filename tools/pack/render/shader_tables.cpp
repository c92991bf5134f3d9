/*
 * Writes two binary tables from the shaders and the materials that use them: the metadata set,
 * with each shader's properties, passes and programs, and the warm-up list, with the variants to
 * prepare. Both start from the keyword sets that a shader's materials ask for. A material points
 * at its shader by index, so the shaders must come in the order that those indices refer to. The
 * metadata narrows the sets pass by pass, while the warm-up list keeps them whole.
 */
#include "pack/render/shader_tables.h"

#include <algorithm>

#include "pack/package.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/materials/shader_warmup.h"

namespace skiff::pack {
namespace {

using host::ShaderPass;
using host::ShaderPropertyType;
using host::ShaderSource;

// Equal sets from different materials collapse into one, and a material without keywords counts as
// the empty set. A shader that no material uses gives no sets.
std::set<KeywordSet> GetKeywordSets(int shaderIndex, std::span<const MaterialSource> materials) {
    std::set<KeywordSet> sets;
    for (const MaterialSource& material : materials) {
        if (material.shaderIndex == shaderIndex) sets.insert(material.keywords);
    }
    return sets;
}

// A keyword's position in the shader's list is its bit in the pass's mask: the third keyword is
// tested with mask >> 2 & 1. A keyword that the shader does not list is turned away before the
// shift.
bool HasVariantsFor(const ShaderSource& shader, const ShaderPass& pass, std::string_view keyword) {
    const auto found = std::ranges::find(shader.keywords, host::PropertyToId(keyword));
    return found != shader.keywords.end() && (pass.keywordMask >> (found - shader.keywords.begin()) & 1);
}

// Starts with the empty set, so even an unused shader has a program for each pass. Keywords
// without variants in the pass are dropped, which merges sets: with {A, B} and {A} used and only A
// known here, {} and {A} remain. A dynamic keyword D of the pass then doubles them to {}, {A}, {D}
// and {A, D}.
std::set<KeywordSet> GetPrograms(const ShaderSource& shader, const ShaderPass& pass, const std::set<KeywordSet>& used) {
    std::set<KeywordSet> programs{{}};
    for (KeywordSet keywords : used) {
        std::erase_if(keywords, [&](const std::string& keyword) { return !HasVariantsFor(shader, pass, keyword); });
        programs.insert(keywords);
    }
    for (const std::string_view keyword : ShaderMetas::kDynamicKeywords) {
        if (!HasVariantsFor(shader, pass, keyword)) continue;
        // Loops over a copy, as the body adds to programs.
        for (KeywordSet keywords : std::set(programs)) {
            keywords.emplace(keyword);
            programs.insert(keywords);
        }
    }
    return programs;
}

/// Without compiling, a texture counts as sampled if the pass's code names it anywhere.
std::set<std::string> GetSampledTextures(const ShaderSource& shader, const ShaderPass& pass) {
    std::string code;
    for (const host::ShaderCode* section : {&pass.defines, &pass.common, &pass.vertex, &pass.fragment})
        code += shader.GetCode(*section);
    std::set<std::string> names;
    for (const host::ShaderProperty& property : shader.properties) {
        if (property.type != ShaderPropertyType::Texture || code.find(property.name) == code.npos) continue;
        names.insert(property.name);
        // A batch pass may sample the array that stands in for it.
        if (pass.name.starts_with("RBatch_")) names.insert("rbatch" + property.name);
    }
    return names;
}

void WriteNames(Package& package, ByteWriter& out, const std::set<std::string>& names) {
    out.Int(std::ssize(names));
    for (const std::string& name : names) out.Int(package.StringId(name));
}

void WriteShaderMeta(Package& package, ByteWriter& out, const ShaderSource& shader, const std::set<KeywordSet>& used) {
    out.Int(package.StringId(shader.name)).Int(std::ssize(shader.properties));
    for (const host::ShaderProperty& property : shader.properties) {
        const std::string type = property.type == ShaderPropertyType::Texture ? "2D" : EnumName(property.type);
        out.Int(package.StringId(property.name))
            .Int(package.StringId(type))
            .Int(package.StringId(property.defaultTexture));
        out.Float(property.value.x).Raw(BytesOf(std::array{property.value}));
    }
    out.Int(std::ssize(shader.passes));
    for (const ShaderPass& pass : shader.passes) {
        const std::set<KeywordSet> programs = GetPrograms(shader, pass, used);
        const std::set<std::string> textures = GetSampledTextures(shader, pass);
        out.Int(package.StringId(pass.name)).Int(std::ssize(programs));
        for (const KeywordSet& keywords : programs) {
            WriteNames(package, out, keywords);
            // The textures are found for the pass as a whole, so each of its programs repeats the
            // same list.
            WriteNames(package, out, textures);
        }
    }
}

std::vector<int> GetWarmupPassTypes(const ShaderSource& shader) {
    std::vector<int> types;
    for (const ShaderWarmup::PassType& type : ShaderWarmup::kPassTypes) {
        const auto isOfType = [&](const ShaderPass& pass) {
            return pass.name == type.batchPass || pass.name == type.forwardPass;
        };
        if (std::ranges::any_of(shader.passes, isOfType)) types.push_back(type.number);
    }
    return types;
}

}  // namespace

Bytes WriteShaderMetaSet(Package& package, std::span<const ShaderSource> shaders,
                         std::span<const MaterialSource> materials) {
    ByteWriter out;
    out.Int(std::ssize(shaders));
    for (int i = 0; i < std::ssize(shaders); ++i)
        WriteShaderMeta(package, out, shaders[i], GetKeywordSets(i, materials));
    return out.Take();
}

Bytes WriteWarmupList(std::span<const ShaderSource> shaders, std::span<const MaterialSource> materials) {
    ByteWriter out;
    out.Int(0);
    int count = 0;
    for (int i = 0; i < std::ssize(shaders); ++i) {
        for (const KeywordSet& keywords : GetKeywordSets(i, materials)) {
            for (const int passType : GetWarmupPassTypes(shaders[i])) {
                // A variant's id is its number in the list, and its role level is 0.
                out.ShortString(shaders[i].name).Int(++count).Int(0).Int(passType).ShortString(JoinKeywords(keywords));
            }
        }
    }
    // The count is known only after the loops, so it replaces the 0 written at the start.
    out.PatchInt(0, count);
    return out.Take();
}

}  // namespace skiff::pack
