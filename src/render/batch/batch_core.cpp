/*
 * Settles the form in which the batch renderer's buffers reach the shaders, and derives from it
 * the feature switches, the bound property ids and the row alignment. `Initialize` stores the form
 * before it converts the ids, because the conversion and both queries work from `batchBufferType`.
 * `GetBufferType` then answers by comparing against the converted ids, so it is meaningful only
 * for ids taken from this run.
 */
#include "render/batch/batch_core.h"

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/math/vector.h"
#include "loading/cache/bundle_cache.h"
#include "render/batch/batch_engine.h"
#include "render/objects/materials/shader_metas.h"

namespace skiff {

using enum BatchBufferType;

void RBatchCore::Initialize(BatchBufferType bufferType) {
    isStripRenderer = RBatchEngine::isUseRBatchDraw;
    if (RBatchEngine::isUseRBatchDraw) isForceOffMeshLod = true;
    isUseGpuInstance = isUseDynamicBatch = RBatchEngine::isUseRBatchDraw && bufferType != NoneBuffer;
    if (bufferType == NoneBuffer) Log::Error("[RBatchCore] 注意!!!，当前使用了NoneBuffer，将导致DC大量增加!!! ");
    if (bufferType == RangeCBuffer) {
        // The device tells the alignment in bytes and the renderer counts in rows of 16, so 256
        // bytes become 16 rows.
        constBufferFloat4OffsetAlignment = SystemInfos::GetConstantBufferOffsetAlignment() / int{sizeof(Vector4)};
        if (constBufferFloat4OffsetAlignment == 0) {
            Log::Error("[RBatchCore] BigBug!!!，使用了RangeCBuffer，但是字节不对齐，将导致渲染错误! {0}",
                       constBufferFloat4OffsetAlignment);
        }
    }
    batchBufferType = bufferType;
    TryConvertToTextureBufferId();
    WebGLBundleCache::SetBatchBufferType(ToUnderlying(bufferType));
    ShaderMetas::SetKeptSet(bufferType == Texture || bufferType == StructBuffer ? ToUnderlying(bufferType) : 0);
}

void RBatchCore::TryConvertToTextureBufferId() {
    const bool areTextures = batchBufferType == Texture;
    globalBufferID = areTextures ? globalBufferTexID : host::PropertyToId("GlobalBuffer");
    // Ranged constant buffers still put the renderers' records in a texture, which is why
    // `GetBufferType` answers `Texture` for this id in that form.
    batchBufferID =
        areTextures || batchBufferType == RangeCBuffer ? batchBufferTexID : host::PropertyToId("BatchBuffer");
    materialBufferID = areTextures ? materialBufferTexID : host::PropertyToId("MaterialBuffer");
    materialDynamicBufferID = areTextures ? materialDynamicBufferTexID : host::PropertyToId("MaterialDynamicBuffer");
    textureIndexBufferID = areTextures ? textureIndexBufferTexID : host::PropertyToId("TextureIndexBuffer");
}

BatchBufferType RBatchCore::GetBufferType(int propertyId) {
    const bool isMaterialSide =
        propertyId == materialBufferID || propertyId == materialDynamicBufferID || propertyId == textureIndexBufferID;
    if (batchBufferType == RangeCBuffer) {
        if (propertyId == globalBufferID) return CBuffer;
        return isMaterialSide ? RangeCBuffer : Texture;
    }
    const bool isOwn = isMaterialSide || propertyId == globalBufferID || propertyId == batchBufferID;
    // With no buffers, a property outside the five families counts as a texture. In the remaining
    // forms it gets the run's own form.
    return batchBufferType == NoneBuffer && !isOwn ? Texture : batchBufferType;
}

int RBatchCore::CaclcCBufferAlignment(int float4Count) {
    const int alignment = constBufferFloat4OffsetAlignment;
    // An alignment of zero rows returns the count unchanged, which also keeps the division below
    // from dividing by zero.
    if (batchBufferType != RangeCBuffer || alignment <= 0) return float4Count;
    // With an alignment of 16, 13 rows become 28 / 16 * 16 = 16, and 17 rows become 32.
    return (float4Count + alignment - 1) / alignment * alignment;
}

}  // namespace skiff
