/*
 * Reads shader layouts from a binary stream into a table by shader name, and uses a shader's
 * layout to turn a material's properties into rows of four floats or to copy them onto another
 * material. `Initialize` has to come before `ReadDataInBuffer`, which otherwise returns without
 * reading. Apart from `GetShaderItem`, the queries ask the shader for its layout and not the
 * table, so clearing the table at a stop takes nothing from a shader that already holds one. The
 * position of a property in its list is also its row or slot, so the order of the records must be
 * kept.
 */
#include "render/batch/shaders.h"

#include <algorithm>

#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/gfx/graphics.h"
#include "host/gfx/material.h"
#include "loading/string_pool.h"
#include "render/batch/buffer.h"
#include "render/objects/material_object.h"

namespace skiff {
namespace {

using host::PropertyToId;
using PropertyItem = RBatchShaders::PropertyItem;
using PropertyType = RBatchShaders::PropertyType;

/// A name, two flags and three counts.
constexpr int kLeastRecordSize = 18;

struct State {
    bool isInitialize = false;
    // Off from a stop until the next finished read. `IsUseBatch` refuses materials in that time,
    // even when their shader still holds a layout.
    bool isDataInitialized = false;
    // Shared ownership, because `GetShaderItem` hands the layouts out and a holder may outlive the
    // clearing of this table.
    StringMap<std::shared_ptr<RBatchShaderItem>> nameShaderDic;
    /// Every dynamic property name of every record read since the start, repeated shaders included.
    StringSet alldynamicPropertyNameSet;
    /// By property id, 0 for none. It outlasts a stop.
    std::vector<int> materialDynamicBufferPropertyIDs;
    /// The record's uniforms are resolved at the first read of the layouts, and outlast a stop.
    bool hasBatchBufferPropertyIds = false;
};
State state;

std::string_view ReadName(MemStream& stream) {
    return StringPool::GetString(stream.ReadInt(), true);
}

// 512 passes and 513 throws. The exception leaves `ReadDataInBuffer` before the uniform table is
// rebuilt and before the data counts as initialized, though the shaders read earlier are already
// in the table.
int ReadPropertyCount(MemStream& stream) {
    const int count = stream.ReadCount(sizeof(int32_t));
    if (count > RBatchShaders::kMaxProperties) throw ReadError(Format("a shader has {0} properties", count));
    return count;
}

// The stream gives only a name here. The type comes from the shader's ordinary property of the
// same id, and a dynamic property without such a counterpart is taken for a Vector.
PropertyItem ReadDynamicProperty(MemStream& stream, std::span<const PropertyItem> properties) {
    const std::string_view name = ReadName(stream);
    state.alldynamicPropertyNameSet.emplace(name);
    const int id = PropertyToId(name);

    const auto found = std::ranges::find(properties, id, &PropertyItem::nameId);
    return {id, found != properties.end() ? found->type : PropertyType::Vector};
}

std::shared_ptr<RBatchShaderItem> ReadShader(MemStream& stream) {
    const auto item = std::make_shared<RBatchShaderItem>();
    item->shaderName = ReadName(stream);
    item->isUseBatchMaterial = stream.ReadBool();
    item->isCanDynamicBatch = stream.ReadBool();
    // Braces evaluate their items from left to right, so the name is read before the type. As
    // plain function arguments the two reads would have no fixed order.
    for (int left = ReadPropertyCount(stream); left > 0; --left)
        item->propertys.push_back({PropertyToId(ReadName(stream)), stream.Read<PropertyType>()});
    // Has to follow the loop above, as the types are looked up in `propertys`.
    for (int left = ReadPropertyCount(stream); left > 0; --left)
        item->dynamicPropertys.push_back(ReadDynamicProperty(stream, item->propertys));
    // A texture called `_MainTex` is paired with the array property `rbatch_MainTex`.
    for (int left = ReadPropertyCount(stream); left > 0; --left) {
        const std::string_view name = ReadName(stream);
        item->batchTextures.push_back({PropertyToId(name), PropertyToId(Format("rbatch{0}", name))});
    }
    return item;
}

/// Made afresh from the names of this run: after a stop, one that is no longer dynamic has no "_Dynamic" global.
std::vector<int> MakeDynamicBufferPropertyIDs(const StringSet& names) {
    // Starting from 0 leaves one entry even without names. The table is indexed by property id, so
    // its length follows the largest id and not the number of names: ids 7 and 12 make 13 entries,
    // 11 of them 0.
    int largest = 0;
    for (const std::string& name : names) largest = std::max(largest, PropertyToId(name));
    std::vector<int> uniformIds(largest + 1);
    for (const std::string& name : names) uniformIds[PropertyToId(name)] = PropertyToId(Format("_Dynamic{0}", name));
    return uniformIds;
}

// Takes null as well, so callers need one test for both a missing shader and a shader without a
// layout.
RBatchShaderItem* LayoutOf(const RShader* shader) {
    return shader ? shader->GetBatchShaderItem() : nullptr;
}

// Row i belongs to property i, and `rows` must be at least as long as `properties`, which is not
// checked here. A row is left alone when the material has no value of the listed type.
void WriteRows(const RMaterial& material, std::span<const PropertyItem> properties, std::span<Vector4> rows) {
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const auto [id, type] = properties[i];
        if (type == PropertyType::Vector && material.HasVector(id)) {
            rows[i] = material.GetVector(id);
        } else if (type == PropertyType::Color && material.HasColor(id)) {
            // Only a plain color is converted. An HDR color goes out below just as the material
            // holds it.
            rows[i] = RBatchShaders::ToActiveColorSpace(material.GetColor(id));
        } else if (type == PropertyType::Float && material.HasFloat(id)) {
            rows[i] = {material.GetFloat(id), 0, 0, 0};
        } else if (type == PropertyType::HDRColor && material.HasColor(id)) {
            rows[i] = material.GetColor(id).ToVector4();
        }
    }
}

// Colors are copied without conversion, since both ends are materials. The color space matters
// only for rows, in `WriteRows`.
void CopyProperty(const RMaterial& from, RMaterial& to, PropertyItem property) {
    const int id = property.nameId;
    switch (property.type) {
        case PropertyType::Vector: return to.SetVector(id, from.GetVector(id));
        case PropertyType::Float: return to.SetFloat(id, from.GetFloat(id));
        case PropertyType::Color:
        case PropertyType::HDRColor: return to.SetColor(id, from.GetColor(id));
    }
}

std::string_view NameOf(const RShader* shader) {
    return shader ? std::string_view(shader->GetName()) : "";
}

}  // namespace

// The slot is the position in the list, which is also the row that `GetMaterialDyanmicData` writes
// for that property.
int RBatchShaderItem::FindDynamicSlot(int propertyId) const {
    const auto found = std::ranges::find(dynamicPropertys, propertyId, &PropertyItem::nameId);
    return found != dynamicPropertys.end() ? static_cast<int>(found - dynamicPropertys.begin()) : -1;
}

void RBatchShaders::Initialize() {
    state.isInitialize = true;
    // The test keeps a repeated call from allocating a second buffer over the first.
    if (!tempBufferData.IsCreated()) tempBufferData = MakeBatchRows();
}

// Leaves the table of dynamic uniforms alone, so `TryGetDynamicPropertyID` answers from the ended
// run until the next read replaces it.
void RBatchShaders::OnGameStop() {
    state.isInitialize = state.isDataInitialized = false;
    state.nameShaderDic.clear();
    state.alldynamicPropertyNameSet.clear();
    NativeMems::DisposeNativeArray(tempBufferData);
}

void RBatchShaders::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    if (!state.isInitialize) return;
    stream.position = offset;
    for (int left = stream.ReadCount(kLeastRecordSize); left > 0; --left) {
        // Read in full even when the name is already known, because only reading a record moves
        // the stream on to the next one.
        const std::shared_ptr<ShaderItem> item = ReadShader(stream);
        // The first layout of a name stands until the stop, as the shaders that found it keep it.
        state.nameShaderDic.try_emplace(item->shaderName, item);
    }
    // Built from the names of every read since the start, so a second read adds to the uniforms of
    // the first.
    state.materialDynamicBufferPropertyIDs = MakeDynamicBufferPropertyIDs(state.alldynamicPropertyNameSet);
    state.hasBatchBufferPropertyIds = true;
    state.isDataInitialized = true;
}

bool RBatchShaders::IsDataInitialized() {
    return state.isDataInitialized;
}

std::shared_ptr<RBatchShaderItem> RBatchShaders::GetShaderItem(std::string_view name) {
    const auto found = state.nameShaderDic.find(name);
    return found != state.nameShaderDic.end() ? found->second : nullptr;
}

bool RBatchShaders::IsUseBatch(const RMaterial* material) {
    // `IsAlive` has to come first, as the material is dereferenced at the end.
    return IsAlive(material) && state.isDataInitialized && LayoutOf(material->GetShader());
}

int RBatchShaders::GetShaderPropertyCount(const RShader* shader) {
    const ShaderItem* layout = LayoutOf(shader);
    return layout ? static_cast<int>(layout->propertys.size()) : 0;
}

int RBatchShaders::GetShaderDynamicPropertyCount(const RShader* shader) {
    const ShaderItem* layout = LayoutOf(shader);
    return layout ? static_cast<int>(layout->dynamicPropertys.size()) : 0;
}

int RBatchShaders::GetShaderDynamicPropertySlotIndex(const RShader* shader, int propertyId) {
    const ShaderItem* layout = LayoutOf(shader);
    return layout ? layout->FindDynamicSlot(propertyId) : -1;
}

void RBatchShaders::GetMaterialData(const RMaterial& material, const RShader* shader, std::span<Vector4> rows) {
    if (const ShaderItem* layout = LayoutOf(shader)) WriteRows(material, layout->propertys, rows);
}

void RBatchShaders::GetMaterialDyanmicData(const RMaterial& material, const RShader* shader, std::span<Vector4> rows) {
    if (const ShaderItem* layout = LayoutOf(shader)) WriteRows(material, layout->dynamicPropertys, rows);
}

void RBatchShaders::SyncMaterialData(const RMaterial& srcMaterial, RMaterial& destMaterial) {
    const RShader *shader = srcMaterial.GetShader(), *destShader = destMaterial.GetShader();
    if (shader != destShader) {
        return Log::Error("[RBatchShaders] SyncMaterialData, BigBug!!! Shader不一致，无法同步: {0}, {1}, {2}, {3}, {4}",
                          srcMaterial.GetName(), NameOf(shader), NameOf(destShader), shader ? shader->GetShaderId() : 0,
                          destShader ? destShader->GetShaderId() : 0);
    }
    // Not const, because the texture ids are stored in it below. Two null shaders pass the
    // comparison above and end here without a layout.
    ShaderItem* layout = LayoutOf(shader);
    if (!layout) {
        if (!SystemInfos::s_isInsideNetWork) return;
        return Log::Error("[RBatchShaders] SyncMaterialData, 该Shader不支持RBatch，无法同步: {0}, {1}, {2}",
                          srcMaterial.GetName(), NameOf(shader), NameOf(destShader));
    }
    destMaterial.SetRenderQueue(srcMaterial.GetRenderQueue());
    for (const PropertyItem& property : layout->propertys) CopyProperty(srcMaterial, destMaterial, property);
    // Asked of the first material that is copied and then reused for the others with this layout.
    if (!layout->textureNameIds) layout->textureNameIds = srcMaterial.GetTexturePropertyNameIDs();
    for (const int id : *layout->textureNameIds) destMaterial.SetTexture(id, srcMaterial.GetTexture(id));
}

// An id gives nothing when it is negative, past the table or marked 0. With 13 entries, 12 is the
// last id that is looked up.
std::optional<int> RBatchShaders::TryGetDynamicPropertyID(int propertyId) {
    const std::vector<int>& uniformIds = state.materialDynamicBufferPropertyIDs;
    if (propertyId < 0 || propertyId >= std::ssize(uniformIds) || uniformIds[propertyId] == 0) return std::nullopt;
    return uniformIds[propertyId];
}

std::span<const RBatchShaders::RecordProperty> RBatchShaders::GetBatchBufferPropertyIds() {
    // Until then, one empty pair for each row of the record.
    static const RecordProperty unread[13] = {};
    if (!state.hasBatchBufferPropertyIds) return unread;
    // Built once, at the first call after a read, so the names are not resolved before then. Rows
    // 8 and 9 are each listed twice, for two different uniforms, so a row number is no unique key
    // here.
    static const RecordProperty properties[] = {
        {8, PropertyToId("custom_LightmapST")}, {9, PropertyToId("batchBufferParam9")},
        {8, PropertyToId("batchBufferParam8")}, {9, PropertyToId("gpuSkinInfo1")},
        {10, PropertyToId("gpuSkinInfo2")},     {11, PropertyToId("gpuSkinInfo3")},
        {12, PropertyToId("gpuSkinInfo4")},
    };
    return properties;
}

Vector4 RBatchShaders::ToActiveColorSpace(const Color& color) {
    return (host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear ? color.Linear() : color).ToVector4();
}

}  // namespace skiff
