/*
 * Reads the binary material database into flat tables that refer to each other by index. Read goes
 * through a list of parts, jumps to each part's offset and passes it to the reader for its kind,
 * so the parts may come in any order. Once all are in, CheckIndices goes over the references
 * between the tables, which lets GetBlock, GetTextureReferences and the material code index them
 * without further checks. Anything that adds a new index between tables should add its check
 * there.
 */
#include "render/objects/materials/material_table.h"

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/gfx/property_id.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

using Table = MaterialTable;

/// No item of the database is shorter than an empty string.
constexpr int kLeastItemSize = sizeof(int16_t);

// Suits parts made of a count followed by that many items, each read by `readItem` in stream
// order.
template <class Item>
std::vector<Item> ReadPool(MemStream& stream, Item (*readItem)(MemStream&)) {
    std::vector<Item> items(stream.ReadCount(kLeastItemSize));
    for (Item& item : items) item = readItem(stream);
    return items;
}

std::string ReadMaterialName(MemStream& stream) {
    return stream.ReadShortString();
}

Table::PropertyName ReadPropertyName(MemStream& stream) {
    // Keeps the name in two forms: the host's id, for setting values, and the string pool id,
    // which is passed on in texture references. Braced initialisers run from left to right, so
    // here and in the readers below the order of the fields is the order in the stream.
    return {.propertyId = host::PropertyToId(stream.ReadShortString()), .nameStrId = stream.ReadInt()};
}

Table::PropertyItem ReadProperty(MemStream& stream) {
    Table::PropertyItem property{.nameIndex = stream.ReadShort(), .type = stream.Read<Table::PropertyType>()};
    // A float stands in the item itself; any other type stores an index into `float4Pools`. The
    // field not read keeps its default.
    if (property.type == Table::PropertyType::Float) {
        property.value = stream.ReadFloat();
    } else {
        property.float4Index = stream.ReadInt();
    }
    return property;
}

void ReadPropertyBlocks(MemStream& stream, Table& table) {
    table.propertyBlockPools.resize(stream.ReadCount(kLeastItemSize));
    for (Table::PropertyBlockItem& block : table.propertyBlockPools) {
        // Blocks are ranges in one shared pool, and the start is taken before the block's items
        // are added. Counts of 3, 0 and 2 give {0, 3}, {3, 0} and {3, 2}.
        block = {static_cast<int>(table.propertiesPools.size()), stream.CheckCount(stream.ReadShort())};
        for (int i = 0; i < block.count; ++i) table.propertiesPools.push_back(ReadProperty(stream));
    }
}

Table::TextureItem ReadTexture(MemStream& stream) {
    return {.nameIndex = stream.ReadShort(), .guidStrId = stream.ReadInt(), .guidStrIdLod1 = stream.ReadInt()};
}

std::vector<std::string> ReadKeywords(MemStream& stream) {
    const std::string text = stream.ReadShortString();
    // A record without keywords gets an empty list, without relying on how Split treats empty
    // text.
    if (text.empty()) return {};
    const std::vector<std::string_view> keywords = Split(text, ' ');
    // Copies the pieces into strings, since the views point into the local `text`.
    return {keywords.begin(), keywords.end()};
}

Table::ShaderItem ReadShader(MemStream& stream) {
    return {.name = stream.ReadShortString(), .propertiePoolIndex = stream.ReadShort()};
}

Table::MaterialDataItem ReadRecord(MemStream& stream) {
    return {.shaderIndex = stream.ReadShort(),
            .propertiePoolIndex = stream.ReadShort(),
            .keywordIndex = stream.ReadShort(),
            .renderQueue = stream.ReadShort(),
            .isCanKeywordCombined = stream.ReadBool(),
            .textureIndices = stream.ReadArray<uint16_t>(stream.ReadByte())};
}

void ReadMiscMaterials(MemStream& stream, Table& table) {
    for (int left = stream.ReadCount(kLeastItemSize); left > 0; --left) {
        // Read in its own statement because the order in which call arguments are evaluated is not
        // fixed, and the name comes before the id in the stream.
        const std::string name(StringPool::GetString(stream.ReadInt()));
        // On a repeated name the first id stays, but the second is still read, which keeps the
        // stream in step. The ids are not checked later on; GetSharedMaterial answers null for one
        // outside the table.
        table.miscAbMaterials.try_emplace(name, stream.ReadInt());
    }
}

void ReadSubSection(MemStream& stream, Table::SerializeID type, Table& table) {
    switch (type) {
        using enum Table::SerializeID;
        case MaterialNamePool: table.materialNames = ReadPool(stream, ReadMaterialName); break;
        case PropertieNamePool: table.propertyNames = ReadPool(stream, ReadPropertyName); break;
        case Float4Pool: table.float4Pools = stream.ReadArray<Vector4>(stream.ReadInt()); break;
        case PropertiesPool: ReadPropertyBlocks(stream, table); break;
        case TexturesPool: table.texturePools = ReadPool(stream, ReadTexture); break;
        case KeywordsPool: table.keywordsPools = ReadPool(stream, ReadKeywords); break;
        case ShaderNamePool: table.shaders = ReadPool(stream, ReadShader); break;
        case MaterialData: table.matDatas = ReadPool(stream, ReadRecord); break;
        case MiscABMaterial: ReadMiscMaterials(stream, table); break;
        default: break;
    }
}

void CheckIndices(const Table& table) {
    const auto check = [](int index, const auto& pool, std::string_view what) {
        MemStream::CheckIndex(index, pool.size(), what);
    };
    for (const Table::PropertyItem& property : table.propertiesPools) {
        check(property.nameIndex, table.propertyNames, "property name");
        // Matches the types for which ApplyBlock reads `float4Pools`; a float has no index to
        // check.
        if (property.type != Table::PropertyType::Float && property.type <= Table::PropertyType::ScaleOffset) {
            check(property.float4Index, table.float4Pools, "property value");
        }
    }
    for (const Table::TextureItem& texture : table.texturePools) {
        check(texture.nameIndex, table.propertyNames, "texture property name");
    }
    for (const Table::ShaderItem& shader : table.shaders) {
        check(shader.propertiePoolIndex, table.propertyBlockPools, "shader defaults");
    }
    // Record 0 stands for no material and may hold indices that lead nowhere, so it is left out.
    // FindRecord refuses id 0 for the same reason.
    for (std::size_t id = 1; id < table.matDatas.size(); ++id) {
        const Table::MaterialDataItem& record = table.matDatas[id];
        check(record.shaderIndex, table.shaders, "shader");
        check(record.propertiePoolIndex, table.propertyBlockPools, "material values");
        check(record.keywordIndex, table.keywordsPools, "keyword set");
        for (const int index : record.textureIndices) check(index, table.texturePools, "texture");
    }
}

}  // namespace

MaterialTable MaterialTable::Read(MemStream& stream, bool withNames) {
    MaterialTable table;
    // Reads through a copy, so `stream` does not move and the same number is read again below as
    // the length of the section list.
    const int headCount = MemStream(stream).ReadInt();
    if (headCount != static_cast<int>(SerializeID::Max)) {
        Log::Error("[MaterialDatas] ReadDataInBuffer, Error!, headCount数量不对，{0}", headCount);
        // A different count of at least 1 is logged and reading goes on; below that the table
        // stays empty and no id is known.
        if (headCount < 1) return table;
    }
    // The sizes in the head table are not used: each part is read from its offset for as long as its own counts say.
    const std::vector<Section> sections = stream.ReadArray<Section>(stream.ReadInt());
    // Offsets count from the end of the section list: if it ends at 200, a part with offset 50
    // starts at 250. The sum is made in 64 bits, so it cannot overflow before it is checked.
    const int64_t tableEnd = stream.position;
    for (const Section& section : sections) {
        const auto type = static_cast<SerializeID>(section.type);
        // Where a part of another kind starts does not matter: it is not read.
        if (type < SerializeID::MaterialNamePool || type >= SerializeID::Max) continue;
        // Leaves `materialNames` empty, which the code that names materials tests for.
        if (type == SerializeID::MaterialNamePool && !withNames) continue;
        stream.position = static_cast<int>(MemStream::CheckIndex(
            tableEnd + section.offset, static_cast<size_t>(stream.GetLength()) + 1, "material database part"));
        ReadSubSection(stream, type, table);
    }
    CheckIndices(table);
    return table;
}

std::span<const MaterialTable::PropertyItem> MaterialTable::GetBlock(int blockIndex) const {
    const PropertyBlockItem& block = propertyBlockPools[blockIndex];
    // A view into `propertiesPools`, valid until the table is changed or replaced.
    return std::span(propertiesPools).subspan(block.index, block.count);
}

std::vector<MaterialTextureReference> MaterialTable::GetTextureReferences(const MaterialDataItem& record) const {
    std::vector<MaterialTextureReference> references;
    for (const int index : record.textureIndices) {
        const TextureItem& texture = texturePools[index];
        // Passes on string pool ids instead of host ids; MaterialPools turns them into a property
        // id and a path when it loads the textures.
        references.push_back({propertyNames[texture.nameIndex].nameStrId, texture.guidStrId, texture.guidStrIdLod1});
    }
    return references;
}

}  // namespace skiff
