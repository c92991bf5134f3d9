#pragma once

#include <memory>
#include <string_view>

#include "host/gfx/command_buffer.h"
#include "render/pipeline/buffer_action.h"

namespace skiff {

class BasePipelineContext;
class RComputeBuffer;
class RGLCommandBuffer;
class RMaterial;
class RMesh;
class RRenderTexture;
class RTexture;

/// What the batch renderer draws through. It records into a host command buffer or, while the GL command layer draws,
/// into one of that layer's; with neither, each call acts at once. A null target is the back buffer.
class RBatchCommandBuffer {
public:
    explicit RBatchCommandBuffer(std::unique_ptr<host::CommandBuffer> recording);
    /// Records on a buffer that the host's pool keeps.
    explicit RBatchCommandBuffer(host::CommandBuffer& pooled);
    ~RBatchCommandBuffer();
    /// One that records, unless direct drawing is on.
    static std::unique_ptr<RBatchCommandBuffer> Create(std::string_view name);

    host::CommandBuffer* GetHostCmd() const { return hostCmd; }
    void Clear();
    void Execute();

    void SetGlobalVector(int id, const Vector4& value);
    void SetGlobalColor(int id, const Color& value) { SetGlobalVector(id, value.ToVector4()); }
    void SetGlobalMatrix(int id, const Matrix4x4& value);
    void SetGlobalInt(int id, int value);
    void SetGlobalTexture(int id, RTexture* texture);
    void SetGlobalConstantBuffer(const RComputeBuffer& buffer, int id, int byteOffset, int byteSize);
    void SetGlobalBuffer(int id, const RComputeBuffer& buffer);
    void EnableShaderKeyword(std::string_view name) { SetKeyword(name, true); }
    void DisableShaderKeyword(std::string_view name) { SetKeyword(name, false); }
    void SetKeyword(std::string_view name, bool isEnabled);
    /// The first rows that the draws that follow read: of the records, the material, the dynamic values and the
    /// slices. The GL command layer's shaders take them as the global "BufferOffset".
    void SetDrawOffsets(const Vector4& offsets);

    void SetViewMatrix(const Matrix4x4& view);
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    void SetViewport(const Rect& pixelRect);

    /// Binds, and then clears what the colour action says. Without `depth`, the colour texture's own is used.
    void SetRenderTarget(RRenderTexture* color, const RenderBufferAction& colorAction, RRenderTexture* depth = nullptr,
                         const RenderBufferAction& depthAction = RenderBufferAction::DepthLoadStore());
    void ClearRenderTarget(ClearFlag flags, const Color& color);

    void Blit(RTexture* source, RRenderTexture* destination, RMaterial* material, int pass = -1);
    void DrawMesh(const RMesh& mesh, const Matrix4x4& matrix, const RMaterial& material, int subMesh = 0, int pass = 0);
    void DrawMeshInstancedProcedural(const RMesh& mesh, int subMesh, const RMaterial& material, int pass, int count,
                                     const host::PropertyBlock* block = nullptr);

private:
    /// Records on the host buffer, or else acts at once.
    template <class Record>
    void OnHost(Record record);

    std::unique_ptr<host::CommandBuffer> ownCmd;
    host::CommandBuffer* hostCmd = nullptr;
    std::unique_ptr<RGLCommandBuffer> rglCmd;
    /// Carries one command at a time in direct mode.
    host::CommandBuffer tempCmd;
};

/// While the batch pipeline draws, all passes share one buffer, which is executed once for each camera. Otherwise each
/// gets a pooled one.
class RBatchCommandBuffers {
public:
    static RBatchCommandBuffer& Get(std::string_view name);
    static void Release(RBatchCommandBuffer& buffer);
    // These two act on the shared buffer.
    static void ClearCommandBuffer();
    static void ExecuteCommandBuffer();
};

/// A command buffer for one step. As the scope ends it is handed to the context and given back.
class RBatchCommandScope {
public:
    RBatchCommandScope(BasePipelineContext& context, std::string_view name)
        : context(context), buffer(RBatchCommandBuffers::Get(name)) {}
    RBatchCommandScope(const RBatchCommandScope&) = delete;
    RBatchCommandScope& operator=(const RBatchCommandScope&) = delete;
    ~RBatchCommandScope();

    RBatchCommandBuffer* operator->() const { return &buffer; }
    RBatchCommandBuffer& operator*() const { return buffer; }

private:
    BasePipelineContext& context;
    RBatchCommandBuffer& buffer;
};

}  // namespace skiff
