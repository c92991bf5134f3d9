#pragma once

#include <memory>
#include <span>
#include <string>

#include "host/gfx/property_block.h"
#include "host/gfx/render_texture.h"
#include "host/math/rect.h"

namespace skiff::host {

class Material;
class Mesh;
class Shader;

/// Records operations of `Graphics`, where they are described, to be replayed in order any number of times. Values and
/// blocks are copied when they are recorded; materials, meshes, textures and buffers are held, and read when the
/// command runs. A command whose mesh or material is null or destroyed by then is skipped. Once a buffer has grown to
/// its frame's size, recording allocates nothing.
class CommandBuffer {
public:
    explicit CommandBuffer(std::string_view name = {});
    ~CommandBuffer();

    const std::string& GetName() const { return name; }
    void SetName(std::string_view value) { name = value; }
    int GetCommandCount() const;
    void Clear();

    void SetGlobalFloat(PropertyId id, float value);
    void SetGlobalInt(PropertyId id, int value) { SetGlobalFloat(id, static_cast<float>(value)); }
    void SetGlobalVector(PropertyId id, const Vector4& value);
    void SetGlobalColor(PropertyId id, const Color& value) { SetGlobalVector(id, value.ToVector4()); }
    void SetGlobalMatrix(PropertyId id, const Matrix4x4& value) { SetGlobalMatrixArray(id, {&value, 1}); }
    void SetGlobalVectorArray(PropertyId id, std::span<const Vector4> values);
    void SetGlobalMatrixArray(PropertyId id, std::span<const Matrix4x4> values);
    void SetGlobalTexture(PropertyId id, const RenderTargetId& texture);
    void SetGlobalBuffer(PropertyId id, GpuBuffer* buffer) { SetGlobalConstantBuffer(buffer, id, 0, 0); }
    void SetGlobalConstantBuffer(GpuBuffer* buffer, PropertyId id, int byteOffset, int byteSize);
    void SetKeyword(KeywordId keyword, bool isEnabled);
    /// The offsets of the draws that follow, which the buffer writes to the draw offset stream all at once as it runs.
    void SetDrawOffsets(const Vector4& offsets);
    void EnableShaderKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), true); }
    void DisableShaderKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), false); }

    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    void SetViewMatrix(const Matrix4x4& view);
    void SetProjectionMatrix(const Matrix4x4& projection);
    void SetInvertCulling(bool invert);
    void SetGlobalDepthBias(float units, float slope);
    void SetViewport(const Rect& pixelRect);
    void EnableScissorRect(const Rect& pixelRect);
    void DisableScissorRect();

    void SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth = {});
    void SetRenderTarget(const RenderTargetId& target, LoadAction, StoreAction) { SetRenderTarget(target); }
    void SetRenderTarget(const RenderTargetId& target, LoadAction, StoreAction, LoadAction, StoreAction) {
        SetRenderTarget(target);
    }
    void SetRenderTarget(const RenderTargetId& color, LoadAction, StoreAction, const RenderTargetId& depth, LoadAction,
                         StoreAction) {
        SetRenderTarget(color, depth);
    }
    void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth = 1);

    /// It is given back by `ReleaseTemporaryRT`, when the camera has been rendered or when the frame ends.
    void GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& descriptor,
                        FilterMode filter = FilterMode::Point);
    void ReleaseTemporaryRT(PropertyId id);

    void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh = 0, int pass = -1,
                  const PropertyBlock* block = nullptr);
    void DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int pass, int count,
                                     const PropertyBlock* block = nullptr);
    void Blit(const RenderTargetId& source, const RenderTargetId& destination, Material* material = nullptr,
              int pass = -1);

    /// Binds a sampler or an image for the later dispatches of this buffer.
    void SetComputeTextureParam(PropertyId id, const RenderTargetId& texture);
    void DispatchCompute(Shader* shader, int kernel, int groupsX, int groupsY, int groupsZ);

private:
    friend class Graphics;
    struct Recording;

    void Execute() const;

    std::string name;
    std::unique_ptr<Recording> recording;
};

/// Keeps command buffers, and the memory they have grown, between uses. It owns them all.
class CommandBufferPool {
public:
    /// An empty buffer with that label.
    static CommandBuffer* Get(std::string_view name = {});
    /// Clears the buffer; the caller must not use it again.
    static void Release(CommandBuffer* buffer);
};

}  // namespace skiff::host
