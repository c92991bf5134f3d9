#pragma once

#include <span>

#include "host/math/matrix.h"
#include "render/batch/batch_materials.h"

namespace skiff {

class RBatchBuffer;
class RBatchCommandBuffer;
class RTexture;
class RTexture2D;

/// Stands between drawing code and its command buffer, and drops the binds that would change nothing. It remembers from
/// frame to frame, so a global that is set through it must never be set in any other way. Ranges count rows.
class RBatchBindContext {
public:
    /// Forgets everything, and zeroes the values that it gave the host, since it starts out assuming zeros.
    static void OnGameStop();
    /// Has the next material's textures looked at again.
    static void OnMonitorRender();

    static void BindGlobalBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                 int rangeLength);
    static void BindBatchBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset, int rangeLength);
    static void BindMaterialBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                   int rangeLength);
    static void BindMaterialDynamicBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                          int rangeLength);
    static void BindMaterialTextureIndexBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset,
                                               int rangeLength);
    static void BindOtherBuffer(RBatchCommandBuffer& cmd, const RBatchBuffer& buffer, int rangeOffset, int rangeLength);

    // Without buffers these bind the texture, and otherwise the array that it lies in.
    static void BindLightmap(RBatchCommandBuffer& cmd, RTexture2D* texture);
    static void BindShadowMask(RBatchCommandBuffer& cmd, RTexture2D* texture);

    static void BindSpecCube0(RBatchCommandBuffer& cmd, RTexture* texture);
    static void BindGpuSkinBoneTex(RBatchCommandBuffer& cmd, RTexture* texture);
    /// The arrays that the pass samples.
    static void BindMaterialBatchTextures(RBatchCommandBuffer& cmd, const RBatchMaterial& material, int passIndex);
    static void BindMaterialBatchTexture(RBatchCommandBuffer& cmd, const RBatchMaterial& material, int passIndex,
                                         int nameId);

    /// The first rows of a draw's records, material, dynamic values and slices, which its vertex stage reads as
    /// `BufferOffset`. It is set every time; where the device has base instances it costs the draw no state change.
    static void SetBufferOffset(RBatchCommandBuffer& cmd, int x, int y, int z, int w);
    static void SetGlobalVector4(RBatchCommandBuffer& cmd, int id, const Vector4& value);
    static void SetGlobalMatrix(RBatchCommandBuffer& cmd, int id, const Matrix4x4& value);
    static void SetGlobalInt(RBatchCommandBuffer& cmd, int id, int value);

private:
    /// The arrays that `BindMaterialBatchTextures` binds, worked out again only once something that they come from
    /// has changed.
    static std::span<const RBatchMaterial::SampledArray> GetSampledArrays(const RBatchMaterial& material,
                                                                          int passIndex);
};

/// Tells the shaders which slice of a texture array holds the bound buffer, whenever that changes.
class RBatchUploadContext {
public:
    static void OnGameStop();
    static void SetBatchBufferTexIndex(RBatchCommandBuffer& cmd, int index);
    static void SetMaterialBufferTexIndex(RBatchCommandBuffer& cmd, int index);
};

}  // namespace skiff
