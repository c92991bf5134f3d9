/*
 * Drops binds and global values that would repeat what was set last, and passes the rest to the
 * command buffer. Buffers are compared by serial, textures and values by property id, and a
 * material's arrays by material and pass; these records lie in one static state that outlasts the
 * frame. Global and batch buffers of type NoneBuffer have nothing to bind, so their cached rows
 * are set as single globals through the same filter. RBatchUploadContext remembers slice numbers
 * apart from that state, and each of the two classes forgets its own part in its OnGameStop.
 */
#include "render/batch/bind_context.h"

#include <optional>

#include "render/batch/batch_textures.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/global_buffers.h"
#include "render/batch/shaders.h"
#include "render/batch/texture_groups.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/shader_object.h"

namespace skiff {
namespace {

using enum BatchBufferType;

/// The globals below this are known to be zero until they are set.
constexpr int maxGlobalPropertyId = 4096;

// Remembers the buffer that was last bound in one role. Serials are handed out from 1, so the
// initial 0 matches no buffer, and a pooled GPU buffer that is reused under a new RBatchBuffer
// counts as new.
class BufferSlot {
public:
    /// False when that is what it holds already.
    bool Take(const RBatchBuffer& buffer, int rangeOffset, int rangeLength) {
        // Only RangeCBuffer binds a part of a buffer, so only there does a new range call for a
        // new bind. Rows 0 to 15 and then 16 to 31 of one buffer are bound twice as RangeCBuffer,
        // but once as CBuffer.
        const bool isRangeNew = buffer.bufferType == RangeCBuffer && (offset != rangeOffset || length != rangeLength);
        if (serial == buffer.serial && buffer.bufferType != NoneBuffer && !isRangeNew) return false;
        serial = buffer.serial;
        offset = rangeOffset;
        length = rangeLength;
        return true;
    }

    void Bind(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset, int rangeLength) {
        if (Take(buffer, rangeOffset, rangeLength)) buffer.BindBuffer(cmd, rangeOffset, rangeLength);
    }

private:
    int64_t serial = 0;
    int offset = 0;
    int length = 0;
};

/// The last value of each global of one type, by property id.
template <class T>
class LastValues {
public:
    explicit LastValues(const T& zero) : zero(zero) {}

    /// False when the global has that value already.
    bool Take(int id, const T& value) {
        if (id < 0) return false;
        if (id >= std::ssize(values)) values.resize(id + 1);
        std::optional<T>& last = values[id];
        // A global without a record is compared with zero only below maxGlobalPropertyId: a first
        // zero for id 50 is dropped, for id 5000 it is sent. A dropped zero leaves no record, so
        // ZeroOnHost passes over it.
        if (last ? *last == value : id < maxGlobalPropertyId && value == zero) return false;
        last = value;
        return true;
    }

    template <class Setter>
    void ZeroOnHost(Setter set) const {
        for (int id = 0; id < std::ssize(values); ++id) {
            if (values[id]) std::invoke(set, host::ShaderGlobals::Get(), id, zero);
        }
    }

private:
    T zero;
    std::vector<std::optional<T>> values;
};

struct State {
    BufferSlot global, batch, material, dynamic, textureIndex, other;
    /// By the property that each is bound under.
    std::vector<Ref<RTexture>> textures;
    const RBatchMaterial* lastBindBatchMaterail = nullptr;
    int lastBindPassIndex = -1;
    LastValues<Vector4> vectors{{}};
    LastValues<Matrix4x4> matrices{Matrix4x4::Zero()};
    LastValues<int> ints{0};
};
State state;

int lastBatchBufferTexIndex = -1;
int lastMaterialBufferTexIndex = -1;

void BindTexture(RBatchCommandBuffer& cmd, int id, RTexture* texture) {
    if (id >= std::ssize(state.textures)) state.textures.resize(id + 1);
    if (state.textures[id] == texture) return;
    state.textures[id] = texture;
    cmd.SetGlobalTexture(id, texture);
}

void BindArrayOf(RBatchCommandBuffer& cmd, int id, const RTexture2D* texture) {
    // A texture outside the arrays leaves the earlier array bound; for a material's textures the
    // shader learns of it from the slice kNoSlice.
    if (texture && texture->textureGroup) BindTexture(cmd, id, texture->textureGroup->texture2DArray.Get());
}

void BindBakedLight(RBatchCommandBuffer& cmd, int ownId, RTexture2D* texture) {
    // With buffers, ownId plays no part: lightmaps and shadow masks share one array property, and
    // the later bind is the one that holds.
    if (RBatchCore::batchBufferType != NoneBuffer)
        return BindArrayOf(cmd, RBatchCore::tex2DArray_LightmapNameID, texture);
    if (texture) BindTexture(cmd, ownId, texture);
}

/// False when there are no arrays to bind, or they were the last ones bound.
bool TakeMaterial(const RBatchMaterial& material, int passIndex) {
    if (RBatchCore::batchBufferType == NoneBuffer || !material.materialBatchTextures) return false;
    if (state.lastBindBatchMaterail == &material && state.lastBindPassIndex == passIndex) return false;
    state.lastBindBatchMaterail = &material;
    state.lastBindPassIndex = passIndex;
    return true;
}

void SetSlice(RBatchCommandBuffer& cmd, int id, int& last, int index) {
    // A negative index is ignored and not remembered, so 3, -1, 3 sends 3 once.
    if (index >= 0 && std::exchange(last, index) != index) cmd.SetGlobalInt(id, index);
}

}  // namespace

void RBatchBindContext::OnGameStop() {
    // The records tell which globals to zero, so this has to happen before the state is replaced.
    // Afterwards a first zero may be dropped again, because the host holds zeros.
    state.vectors.ZeroOnHost(&host::ShaderGlobals::SetVector);
    state.matrices.ZeroOnHost(&host::ShaderGlobals::SetMatrix);
    state.ints.ZeroOnHost(&host::ShaderGlobals::SetInt);
    state = {};
}

void RBatchBindContext::OnMonitorRender() {
    // TakeMaterial compares only address and pass, so without this a material that stays the last
    // one bound would keep its old arrays after its textures changed.
    state.lastBindBatchMaterail = nullptr;
    state.lastBindPassIndex = -1;
}

void RBatchBindContext::BindGlobalBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                         int rangeLength) {
    if (buffer.bufferType != NoneBuffer) return state.global.Bind(cmd, buffer, rangeOffset, rangeLength);
    const Vector4* row = buffer.GetCacheData().data() + rangeOffset;
    for (const auto& [id, isMatrix] : RBatchGlobalBuffers::GetProperties()) {
        if (isMatrix) {
            SetGlobalMatrix(cmd, id, Matrix4x4(row[0], row[1], row[2], row[3]).Transpose());
        } else {
            SetGlobalVector4(cmd, id, *row);
        }
        // A matrix takes four rows and a vector one: counted from rangeOffset, a vector, a matrix
        // and a vector read rows 0, 1 to 4, and 5.
        row += isMatrix ? 4 : 1;
    }
}

void RBatchBindContext::BindBatchBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                        int rangeLength) {
    if (buffer.bufferType == NoneBuffer) {
        // Each property's row counts from the start of a record. With rangeOffset 40, a property
        // at row 3 is read from cached row 43.
        for (const auto& [row, id] : RBatchShaders::GetBatchBufferPropertyIds())
            SetGlobalVector4(cmd, id, buffer.GetCacheData()[rangeOffset + row]);
        return;
    }
    state.batch.Bind(cmd, buffer, rangeOffset, rangeLength);
    // Buffers of this form can share one array, so the slice is what tells them apart for the
    // shader.
    if (buffer.bufferType == Texture) RBatchUploadContext::SetBatchBufferTexIndex(cmd, buffer.GetTextureIndex());
}

void RBatchBindContext::BindMaterialBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                           int rangeLength) {
    // A NoneBuffer gets through the slot each time, but its BindBuffer does nothing, so no
    // material values are set here.
    state.material.Bind(cmd, buffer, rangeOffset, rangeLength);
    if (buffer.bufferType == Texture) RBatchUploadContext::SetMaterialBufferTexIndex(cmd, buffer.GetTextureIndex());
}

void RBatchBindContext::BindMaterialDynamicBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                                  int rangeLength) {
    state.dynamic.Bind(cmd, buffer, rangeOffset, rangeLength);
}

void RBatchBindContext::BindMaterialTextureIndexBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer,
                                                       int rangeOffset, int rangeLength) {
    state.textureIndex.Bind(cmd, buffer, rangeOffset, rangeLength);
}

void RBatchBindContext::BindOtherBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                        int rangeLength) {
    // One slot serves the buffers that come this way, whatever their property. A, B and A again
    // are bound three times; since serials are unique, B cannot pass for A.
    state.other.Bind(cmd, buffer, rangeOffset, rangeLength);
}

void RBatchBindContext::BindLightmap(RBatchCommandBuffer& cmd, RTexture2D* texture) {
    BindBakedLight(cmd, RBatchCore::lightmapID, texture);
}

void RBatchBindContext::BindShadowMask(RBatchCommandBuffer& cmd, RTexture2D* texture) {
    BindBakedLight(cmd, RBatchCore::shadowMaskID, texture);
}

void RBatchBindContext::BindSpecCube0(RBatchCommandBuffer& cmd, RTexture* texture) {
    BindTexture(cmd, RBatchCore::specCube0ID, texture);
}

void RBatchBindContext::BindGpuSkinBoneTex(RBatchCommandBuffer& cmd, RTexture* texture) {
    BindTexture(cmd, RBatchCore::bontTexID, texture);
}

void RBatchBindContext::BindMaterialBatchTextures(RBatchCommandBuffer& cmd, const RBatchMaterial& material,
                                                  int passIndex) {
    if (!TakeMaterial(material, passIndex)) return;
    for (const RBatchMaterial::SampledArray& sampled : GetSampledArrays(material, passIndex))
        BindTexture(cmd, sampled.batchNameId, sampled.array);
}

std::span<const RBatchMaterial::SampledArray> RBatchBindContext::GetSampledArrays(const RBatchMaterial& material,
                                                                                  int passIndex) {
    // Pass and dynamic keywords help choose the shader program, and so which arrays are sampled;
    // hence one kept list for each pair of them.
    std::vector<RBatchMaterial::SampledArrays>& kept = material.sampledArrays;
    const int flag = material.dynamicKeywordFlag;
    auto entry = std::ranges::find_if(kept, [&](const RBatchMaterial::SampledArrays& each) {
        return each.passIndex == passIndex && each.dynamicKeywordFlag == flag;
    });
    if (entry == kept.end()) entry = kept.insert(kept.end(), {.passIndex = passIndex, .dynamicKeywordFlag = flag});
    const uint64_t version = RBatchTextures::GetArraysVersion();
    // The new version is stored before the list is rebuilt, so the next call under that version
    // returns the kept list, even an empty one. The span points into the material's list and is
    // good only until that list is worked out again.
    if (std::exchange(entry->arraysVersion, version) == version) return entry->arrays;

    entry->arrays.clear();
    ShaderMetaItem* meta = material.shader->GetShaderMetaItem();
    const ShaderMetas::ProgramItem* program =
        ShaderMetas::GetProgramItemInKeyword(meta, passIndex, material.keywordIndex, flag);
    for (const RBatchTextures::PropertyItem& property : material.materialBatchTextures->properties) {
        if (!ShaderMetas::IsNeedBindTexture(meta, program, property.batchNameId)) continue;
        const RTexture2D* texture = material.GetDrawnTexture(property.slotIndex);
        if (texture && texture->textureGroup)
            entry->arrays.push_back({property.batchNameId, texture->textureGroup->texture2DArray.Get()});
    }
    return entry->arrays;
}

void RBatchBindContext::BindMaterialBatchTexture(RBatchCommandBuffer& cmd, const RBatchMaterial& material,
                                                 int passIndex, int nameId) {
    if (!TakeMaterial(material, passIndex)) return;
    if (const RBatchTextures::PropertyItem* property = material.materialBatchTextures->Find(nameId))
        BindArrayOf(cmd, property->batchNameId, material.GetDrawnTexture(property->slotIndex));
}

void RBatchBindContext::SetBufferOffset(RBatchCommandBuffer& cmd, int x, int y, int z, int w) {
    // Row numbers travel as floats, which hold whole numbers exactly up to 16777216.
    cmd.SetDrawOffsets({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)});
}

void RBatchBindContext::SetGlobalVector4(RBatchCommandBuffer& cmd, int id, const Vector4& value) {
    if (state.vectors.Take(id, value)) cmd.SetGlobalVector(id, value);
}

void RBatchBindContext::SetGlobalMatrix(RBatchCommandBuffer& cmd, int id, const Matrix4x4& value) {
    if (state.matrices.Take(id, value)) cmd.SetGlobalMatrix(id, value);
}

void RBatchBindContext::SetGlobalInt(RBatchCommandBuffer& cmd, int id, int value) {
    if (state.ints.Take(id, value)) cmd.SetGlobalInt(id, value);
}

void RBatchUploadContext::OnGameStop() {
    // With -1 as the last slice, a first slice of 0 is sent too, unlike a first zero for a low id
    // through SetGlobalInt.
    lastBatchBufferTexIndex = lastMaterialBufferTexIndex = -1;
}

void RBatchUploadContext::SetBatchBufferTexIndex(RBatchCommandBuffer& cmd, int index) {
    SetSlice(cmd, RBatchCore::batchBufferTexIndexID, lastBatchBufferTexIndex, index);
}

void RBatchUploadContext::SetMaterialBufferTexIndex(RBatchCommandBuffer& cmd, int index) {
    SetSlice(cmd, RBatchCore::materialBufferTexIndexID, lastMaterialBufferTexIndex, index);
}

}  // namespace skiff
