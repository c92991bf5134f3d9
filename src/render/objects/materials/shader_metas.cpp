/*
 * Reads sets of shader descriptions from a stream, keeps one set by shader name, and answers which
 * program a pass runs for given keywords, which textures that program samples and which texture a
 * property defaults to. The set is picked while reading, so SetKeptSet has to come before
 * ReadDataInBuffer. TryCreateDrawPasss must run before program lookups, which find passes by the
 * host's index. Lookup tables are filled on demand with pointers into the item's own vectors, so
 * these must not change once an item is in use.
 */
#include "render/objects/materials/shader_metas.h"

#include <algorithm>

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "loading/string_pool.h"
#include "render/batch/batch_materials.h"
#include "render/batch/batch_textures.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using PassItem = ShaderMetas::PassItem;
using ProgramItem = ShaderMetas::ProgramItem;
using PropertyItem = ShaderMetas::PropertyItem;
using ShaderSet = StringMap<std::shared_ptr<ShaderMetaItem>>;

// Keyword index 12 with dynamic flag 3 gives the key 120003; flags from 0 to 9999 keep the keys of
// different indices apart.
constexpr int kKeywordIndexFactor = 10000;

struct State {
    ShaderSet shaderDic;
    int keptSet = 0;
};

State state;

/// A count, then that many items. Every item of this section starts with an int32.
template <class Item>
std::vector<Item> ReadList(MemStream& stream, Item (*readItem)(MemStream&)) {
    std::vector<Item> items;
    for (int left = stream.ReadCount(sizeof(int32_t)); left > 0; --left) items.push_back(readItem(stream));
    return items;
}

std::string ReadName(MemStream& stream) {
    return std::string(StringPool::GetString(stream.ReadInt()));
}

int ReadPropertyId(MemStream& stream) {
    return RShader::PropertyToID(ReadName(stream));
}

RTexture2D* GetNamedTexture(std::string_view name) {
    if (name == "black") return RTextures::GetBatchBlackTexture();
    if (name == "red" || name == "grey") return RTextures::GetBatchRedTexture();
    return RTextures::GetBatchWhiteTexture();
}

// A property carries all five fields whatever its type, so they are read before the type is looked
// at; otherwise the next property would start at the wrong place. A type not listed below keeps
// the texture type with a null texture.
PropertyItem ReadProperty(MemStream& stream) {
    PropertyItem property{.name = ReadName(stream)};
    property.id = RShader::PropertyToID(property.name);
    const std::string typeText = ReadName(stream);
    const std::string defaultText = ReadName(stream);
    const float number = stream.ReadFloat();
    const Vector4 vector = stream.ReadFloat4();

    if (typeText == "2D") {
        property.textureValue = GetNamedTexture(defaultText);
    } else if (typeText == "Float" || typeText == "Range") {
        property.type = PropertyItem::PropertyType::Float;
        property.floatValue = number;
    } else if (typeText == "Vector") {
        property.type = PropertyItem::PropertyType::Vector;
        property.vectorValue = vector;
    } else if (typeText == "Color") {
        property.type = PropertyItem::PropertyType::Color;
        property.colorValue = Color(vector);
    }
    return property;
}

ProgramItem ReadProgram(MemStream& stream) {
    // Braced initializers are evaluated from left to right, so the member order here and in the
    // two readers below must match the stream.
    return {.keywords = ReadList(stream, ReadName), .texturePropertyIds = ReadList(stream, ReadPropertyId)};
}

PassItem ReadPass(MemStream& stream) {
    return {.name = ReadName(stream), .programs = ReadList(stream, ReadProgram)};
}

ShaderMetaItem ReadShader(MemStream& stream) {
    return {.name = ReadName(stream), .propertys = ReadList(stream, ReadProperty), .passs = ReadList(stream, ReadPass)};
}

ShaderSet ReadShaderMetas(MemStream& stream) {
    ShaderSet set;
    for (ShaderMetaItem& shader : ReadList(stream, ReadShader)) {
        const auto item = std::make_shared<ShaderMetaItem>(std::move(shader));
        // The first shader of a name wins. The item has reached its final place before a lookup
        // table points into it.
        set.try_emplace(item->name, item);
    }
    return set;
}

/// Every set is read, since the next list follows them, and the one at the kept position is put in use as soon as it
/// has been read. The GL layer's list reports each of its sets.
void ReadSets(MemStream& stream, bool isGlList) {
    const int count = stream.ReadCount(sizeof(int32_t));
    for (int position = 0; position < count; ++position) {
        ShaderSet set = ReadShaderMetas(stream);
        const std::size_t shaderCount = set.size();
        // A position past the last set leaves the current table as it was. When the GL list is
        // read too, its set at this position replaces the one from the first list.
        if (position == state.keptSet) {
            state.shaderDic = std::move(set);
            // A shader that found no item before may find one now, and with it which textures its programs sample.
            RBatchTextures::OnArraysChanged();
        }
        if (isGlList) {
            Log::Error("[ShaderMetas] ReadShaderMetasV2, Succ!, Version:{0}, Count : {1}", position + 1, shaderCount);
        }
    }
}

// The program table and the search both build their keys here, so the two always join alike.
std::string JoinKeywords(std::span<const std::string> keywords) {
    std::string joined;
    for (const std::string& keyword : keywords) joined.append(joined.empty() ? "" : " ").append(keyword);
    return joined;
}

void BuildKeywordLookups(PassItem& pass) {
    for (const ProgramItem& program : pass.programs) {
        pass.vaildKeyworNameSet.insert(program.keywords.begin(), program.keywords.end());
        pass.keywordNamesProgramDic.try_emplace(JoinKeywords(program.keywords), &program);
    }
}

const ProgramItem* FindProgram(const ShaderMetaItem& shader, PassItem& pass, int keywordIndex, int dynamicFlag) {
    const std::vector<std::string>* materialKeywords = MaterialDatas::TryGetKeywordsInPool(keywordIndex);
    if (!materialKeywords) {
        Log::Error("[ShaderMetas] GetProgramItemInKeyword失败, BigBug!!！keywordIndex无效, {0}, {1}, {2}", shader.name,
                   pass.name, keywordIndex);
        return nullptr;
    }
    if (pass.keywordNamesProgramDic.empty()) BuildKeywordLookups(pass);

    // A keyword named twice, by the material or by it and a dynamic bit, stays twice, and so finds no program.
    std::vector<std::string> keywords;
    // If the pass knows A and C, the material names C and B, and a dynamic bit adds A, then B is
    // dropped and the sorted rest gives the key "A C". Unsorted it would be "C A", which matches
    // no program whose keywords ascend.
    for (const std::string& keyword : *materialKeywords) {
        if (pass.vaildKeyworNameSet.contains(keyword)) keywords.push_back(keyword);
    }
    for (const std::string_view keyword : RBatchMaterials::GetKeywordFlagNames(dynamicFlag)) {
        if (pass.vaildKeyworNameSet.contains(keyword)) keywords.emplace_back(keyword);
    }
    std::ranges::sort(keywords);

    const std::string joined = JoinKeywords(keywords);
    const auto found = pass.keywordNamesProgramDic.find(joined);
    if (found != pass.keywordNamesProgramDic.end()) return found->second;
    Log::Error("[ShaderMetas] GetProgramItemInKeyword失败！找不到对应组合的Keyword, {0}, {1}, {2}", shader.name,
               pass.name, joined);
    return nullptr;
}

}  // namespace

void ShaderMetas::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    stream.position = offset;
    ReadSets(stream, false);
    // The GL list begins where the first one ended, so it relies on the stream position that the
    // first call left.
    if (RGLEngine::isUseRGLDraw) ReadSets(stream, true);
}

void ShaderMetas::SetKeptSet(int position) {
    state.keptSet = position;
}

std::shared_ptr<ShaderMetaItem> ShaderMetas::GetShaderMetaItem(std::string_view shaderName) {
    const auto found = state.shaderDic.find(shaderName);
    return found == state.shaderDic.end() ? nullptr : found->second;
}

void ShaderMetas::TryCreateDrawPasss(std::string_view shaderName, std::span<const std::string_view> passNames,
                                     std::span<const int> passIndices) {
    const std::shared_ptr<ShaderMetaItem> item = GetShaderMetaItem(shaderName);
    if (!item) return;
    RBatchTextures::OnArraysChanged();
    // Starts again from nulls, so passes named by an earlier call but not by this one are dropped.
    item->drawPasss.assign(kMaxDrawPasses, nullptr);
    for (std::size_t i = 0; i < passNames.size(); ++i) {
        if (passIndices[i] < 0 || passIndices[i] >= kMaxDrawPasses) continue;
        // The search does not stop at a match, so of several passes with the same name the last is
        // used.
        for (PassItem& pass : item->passs) {
            if (pass.name == passNames[i]) item->drawPasss[passIndices[i]] = &pass;
        }
    }
}

const ProgramItem* ShaderMetas::GetProgramItemInKeyword(ShaderMetaItem* item, int passIndex, int keywordIndex,
                                                        int dynamicKeywordFlag) {
    // Until TryCreateDrawPasss has run, drawPasss is empty and each index is out of range.
    if (!item || passIndex < 0 || passIndex >= std::ssize(item->drawPasss)) return nullptr;
    PassItem* pass = item->drawPasss[passIndex];
    if (!pass) return nullptr;

    const int64_t key = WrapAdd(WrapMul(keywordIndex, kKeywordIndexFactor), dynamicKeywordFlag);
    // The flag is needed beside the key: 0 is a real key, for keyword index 0 without dynamic
    // bits, and null is a real result.
    if (pass->hasLastProgram && pass->lastProgramKey == key) return pass->lastProgram;
    // The entry is made before the search and stays null on a miss, so a failed combination is
    // neither searched for nor logged again. FindProgram must not add to programDic, since growth
    // could invalidate the iterator held here.
    const auto [entry, isNew] = pass->programDic.try_emplace(key);
    if (isNew) entry->second = FindProgram(*item, *pass, keywordIndex, dynamicKeywordFlag);
    pass->hasLastProgram = true;
    pass->lastProgramKey = key;
    pass->lastProgram = entry->second;
    return entry->second;
}

RTexture2D* ShaderMetas::GetDefaultTexture(const ShaderMetaItem* item, int propertyId) {
    if (!item) return RTextures::GetBatchWhiteTexture();
    if (item->propertyDic.empty()) {
        for (const PropertyItem& property : item->propertys) item->propertyDic.try_emplace(property.id, &property);
    }
    const auto found = item->propertyDic.find(propertyId);
    // A property that is found gives its own texture even if that is null; white stands in only
    // for ids that the shader does not have.
    return found != item->propertyDic.end() ? found->second->textureValue.Get() : RTextures::GetBatchWhiteTexture();
}

bool ShaderMetas::IsNeedBindTexture(const ShaderMetaItem* item, const ProgramItem* program, int propertyId) {
    // An empty texture list counts as unknown, not as a program without textures.
    if (!item || !program || program->texturePropertyIds.empty()) return true;
    return std::ranges::find(program->texturePropertyIds, propertyId) != program->texturePropertyIds.end();
}

}  // namespace skiff
