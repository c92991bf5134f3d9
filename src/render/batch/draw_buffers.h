#pragma once

#include <span>

#include "host/math/color.h"

namespace skiff {

class RBatchBuffer;
class RGUIRenderer;
struct Matrix4x4;
struct RBatchRendererData;

/// Lays out in buffers all that the shaders read of one camera's renderers. Records, dynamic values and slices lie in
/// draw order, so an instance finds its own by counting from the draw's first. A shared material's rows are written
/// once and kept: later changes to the material do not show, and differences between renderers are dynamic values.
class RBatchDrawBuffers {
public:
    static void Initialize();
    static void OnGameStop();

    static void StartUpdateBatch();
    /// Call in draw order. It tells `data` where its rows are. Its record is written from `pose`, which must stay until
    /// `StopUpdateBatch`, or else from its transform.
    static void UpdateBatch(RBatchRendererData& data, const Matrix4x4* pose = nullptr);
    /// Uploads them.
    static void StopUpdateBatch();

    // The buffers that hold a renderer's rows, which must exist.
    static const RBatchBuffer& GetBatchBuffer(const RBatchRendererData& data);
    static const RBatchBuffer& GetMaterialBuffer(const RBatchRendererData& data);
    static const RBatchBuffer& GetMaterialDynamicBuffer(const RBatchRendererData& data);
    static const RBatchBuffer& GetMaterialTextureIndexBuffer(const RBatchRendererData& data);
    /// By the shader's dynamic slots.
    static std::span<const Vector4> GetDynamicRows(const RBatchRendererData& data);

    // A renderer's own values for its shader's dynamic properties. These do nothing unless the batch pipeline draws.
    static void SetPropertyBlockVector(RGUIRenderer& renderer, int id, const Vector4& value);
    static void SetPropertyBlockColor(RGUIRenderer& renderer, int id, const Color& value);
    static void SetPropertyBlockFloat(RGUIRenderer& renderer, int id, float value);
    static void SetPropertyBlockInt(RGUIRenderer& renderer, int id, int value);
    static void RemovePropertyBlock(RGUIRenderer& renderer, int id);
    static void ClearPropertyBlock(RGUIRenderer& renderer);
};

}  // namespace skiff
