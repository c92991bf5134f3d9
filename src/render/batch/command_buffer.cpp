/*
 * Routes each drawing command to one of three destinations, settled when a buffer is constructed:
 * a GL layer buffer, a recording host buffer, or, with neither, a temporary host buffer that is
 * executed on the spot. Setters and draws try the GL buffer first and otherwise go through
 * `OnHost`, which chooses between recording and acting at once. Passes obtain buffers from a
 * file-wide state that holds one shared buffer and a free list of pooled ones. A scope ties this
 * together: it gets a buffer, lets the step record, hands it to the context and then releases it.
 */
#include "render/batch/command_buffer.h"

#include "host/gfx/graphics.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/objects/compute_buffer.h"
#include "render/objects/converter.h"
#include "render/objects/gl/gl_command_buffer.h"
#include "render/objects/gl/gl_engine.h"
#include "render/pipeline/base_context.h"

namespace skiff {
namespace {

using host::CommandBuffer;

struct State {
    std::unique_ptr<RBatchCommandBuffer> globalCmd;
    // Owns the pooled wrappers. Each sits behind its own pointer, so references given out by `Get`
    // and the pointers in `pool` stay valid as this vector grows.
    std::vector<std::unique_ptr<RBatchCommandBuffer>> pooled;
    /// Those of `pooled` that are free.
    std::vector<RBatchCommandBuffer*> pool;
};
State state;

host::RenderTargetId ToTarget(const RTexture* texture) {
    return RObjectConverter::ConverToHost(texture);
}

}  // namespace

// A null `recording` outside GL mode leaves `hostCmd` null too, and that is what marks direct mode
// for `OnHost`. In GL mode `recording` is dropped unused.
RBatchCommandBuffer::RBatchCommandBuffer(std::unique_ptr<CommandBuffer> recording) {
    if (RGLEngine::isUseRGLDraw) {
        rglCmd = std::make_unique<RGLCommandBuffer>();
    } else {
        ownCmd = std::move(recording);
        hostCmd = ownCmd.get();
    }
}

RBatchCommandBuffer::RBatchCommandBuffer(CommandBuffer& pooled) {
    if (RGLEngine::isUseRGLDraw) {
        rglCmd = std::make_unique<RGLCommandBuffer>();
    } else {
        hostCmd = &pooled;
    }
}

// Defined here because the header only forward-declares `RGLCommandBuffer`, and destroying the
// `unique_ptr` to it needs the complete type.
RBatchCommandBuffer::~RBatchCommandBuffer() = default;

std::unique_ptr<RBatchCommandBuffer> RBatchCommandBuffer::Create(std::string_view name) {
    return std::make_unique<RBatchCommandBuffer>(RBatchCore::isUseDirectDraw ? nullptr
                                                                             : std::make_unique<CommandBuffer>(name));
}

template <class Record>
void RBatchCommandBuffer::OnHost(Record record) {
    // `record` runs before this returns in either branch, so the callers' lambdas may capture
    // their arguments by reference.
    if (hostCmd) return record(*hostCmd);
    record(tempCmd);
    host::Graphics::ExecuteCommandBuffer(tempCmd);
    // Without this, the next direct call would execute this command again along with its own.
    tempCmd.Clear();
}

void RBatchCommandBuffer::Clear() {
    if (hostCmd) hostCmd->Clear();
    if (rglCmd) rglCmd->Clear();
}

void RBatchCommandBuffer::Execute() {
    if (hostCmd) host::Graphics::ExecuteCommandBuffer(*hostCmd);
    if (rglCmd) RGLGraphics::ExecuteCommandBuffer(*rglCmd);
}

void RBatchCommandBuffer::SetGlobalVector(int id, const Vector4& value) {
    // The GL check has to come first: `hostCmd` is null in GL mode, so `OnHost` would execute the
    // command on the host at once instead of recording it in `rglCmd`.
    if (rglCmd) return rglCmd->SetGlobalVector(id, value);
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalVector(id, value); });
}

void RBatchCommandBuffer::SetDrawOffsets(const Vector4& offsets) {
    if (rglCmd) return rglCmd->SetGlobalVector(RBatchCore::bufferOffsetID, offsets);
    OnHost([&](CommandBuffer& cmd) { cmd.SetDrawOffsets(offsets); });
}

void RBatchCommandBuffer::SetGlobalMatrix(int id, const Matrix4x4& value) {
    if (rglCmd) return rglCmd->SetGlobalMatrix(id, value);
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalMatrix(id, value); });
}

void RBatchCommandBuffer::SetGlobalInt(int id, int value) {
    if (rglCmd) return rglCmd->SetGlobalInt(id, value);
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalInt(id, value); });
}

void RBatchCommandBuffer::SetGlobalTexture(int id, RTexture* texture) {
    if (rglCmd) return rglCmd->SetGlobalTexture(id, texture);
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalTexture(id, ToTarget(texture)); });
}

void RBatchCommandBuffer::SetGlobalConstantBuffer(const RComputeBuffer& buffer, int id, int byteOffset, int byteSize) {
    if (rglCmd) return;
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalConstantBuffer(buffer.GetHostBuffer(), id, byteOffset, byteSize); });
}

// Has no GL branch. In GL mode the binding goes through `tempCmd` and takes effect on the host
// immediately, not in sequence with what `rglCmd` has recorded. `SetKeyword` behaves the same way.
void RBatchCommandBuffer::SetGlobalBuffer(int id, const RComputeBuffer& buffer) {
    OnHost([&](CommandBuffer& cmd) { cmd.SetGlobalBuffer(id, buffer.GetHostBuffer()); });
}

void RBatchCommandBuffer::SetKeyword(std::string_view name, bool isEnabled) {
    OnHost([&](CommandBuffer& cmd) { cmd.SetKeyword(host::PropertyToId(name), isEnabled); });
}

void RBatchCommandBuffer::SetViewMatrix(const Matrix4x4& view) {
    if (rglCmd) return rglCmd->SetViewMatrix(view);
    // Acting at once it sets the view matrix alone; the view-projection stays as it was last set.
    if (!hostCmd) return SetGlobalMatrix(RBatchCore::matrixVID, view);
    hostCmd->SetViewMatrix(view);
}

void RBatchCommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    if (rglCmd) return rglCmd->SetViewProjectionMatrices(view, projection);
    OnHost([&](CommandBuffer& cmd) { cmd.SetViewProjectionMatrices(view, projection); });
}

void RBatchCommandBuffer::SetViewport(const Rect& pixelRect) {
    if (rglCmd) return rglCmd->SetViewport(pixelRect);
    OnHost([&](CommandBuffer& cmd) { cmd.SetViewport(pixelRect); });
}

void RBatchCommandBuffer::SetRenderTarget(RRenderTexture* color, const RenderBufferAction& colorAction,
                                          RRenderTexture* depth, const RenderBufferAction& depthAction) {
    if (rglCmd) return;
    OnHost([&](CommandBuffer& cmd) {
        cmd.SetRenderTarget(ToTarget(color), colorAction.GetLoadAction(), colorAction.GetStoreAction(), ToTarget(depth),
                            depthAction.GetLoadAction(), depthAction.GetStoreAction());
    });
    // Must follow the binding, since the clear applies to the bound target. Only the colour
    // action's flags count, for depth as well: with `ClearFlag::Depth` there, depth is cleared and
    // colour is kept, whatever `depthAction` says about clearing.
    ClearRenderTarget(colorAction.clearFlag, colorAction.clearColor);
}

void RBatchCommandBuffer::ClearRenderTarget(ClearFlag flags, const Color& color) {
    if (rglCmd || flags == ClearFlag::None) return;
    OnHost([&](CommandBuffer& cmd) {
        cmd.ClearRenderTarget(HasAny(flags, ClearFlag::Depth), HasAny(flags, ClearFlag::Color), color);
    });
}

void RBatchCommandBuffer::Blit(RTexture* source, RRenderTexture* destination, RMaterial* material, int pass) {
    if (rglCmd) return;
    OnHost([&](CommandBuffer& cmd) {
        cmd.Blit(ToTarget(source), ToTarget(destination), RObjectConverter::ConverToHost(material), pass);
    });
}

void RBatchCommandBuffer::DrawMesh(const RMesh& mesh, const Matrix4x4& matrix, const RMaterial& material, int subMesh,
                                   int pass) {
    // The GL layer receives neither `subMesh` nor `pass`; they matter only on the host path.
    if (rglCmd) return rglCmd->DrawMesh(mesh, matrix, material);
    OnHost([&](CommandBuffer& cmd) {
        cmd.DrawMesh(mesh.GetHostMesh(), matrix, material.GetHostMaterial(), subMesh, pass);
    });
}

void RBatchCommandBuffer::DrawMeshInstancedProcedural(const RMesh& mesh, int subMesh, const RMaterial& material,
                                                      int pass, int count, const host::PropertyBlock* block) {
    if (rglCmd) return;
    OnHost([&](CommandBuffer& cmd) {
        cmd.DrawMeshInstancedProcedural(mesh.GetHostMesh(), subMesh, material.GetHostMaterial(), pass, count, block);
    });
}

RBatchCommandBuffer& RBatchCommandBuffers::Get(std::string_view name) {
    if (RBatchEngine::isUseRBatchDraw) {
        // The shared buffer is made on first use under a fixed name, so `name` has no effect while
        // the batch pipeline draws.
        if (!state.globalCmd) state.globalCmd = RBatchCommandBuffer::Create("RBatch");
        return *state.globalCmd;
    }
    if (state.pool.empty())
        return *state.pooled.emplace_back(std::make_unique<RBatchCommandBuffer>(*host::CommandBufferPool::Get(name)));
    // The last buffer released is the first reused: after releasing A and then B, the next call
    // returns B. A reused buffer was set up with the name of its first request, not with `name`.
    RBatchCommandBuffer& buffer = *state.pool.back();
    state.pool.pop_back();
    return buffer;
}

void RBatchCommandBuffers::Release(RBatchCommandBuffer& buffer) {
    // The shared buffer keeps its commands, because other passes record into it as well; it is
    // emptied through `ClearCommandBuffer`.
    if (&buffer == state.globalCmd.get()) return;
    buffer.Clear();
    // Call once for each `Get`. A second release would list the buffer twice, and two later
    // callers would then record into the same one.
    state.pool.push_back(&buffer);
}

void RBatchCommandBuffers::ClearCommandBuffer() {
    if (state.globalCmd) state.globalCmd->Clear();
}

void RBatchCommandBuffers::ExecuteCommandBuffer() {
    if (state.globalCmd) state.globalCmd->Execute();
}

RBatchCommandScope::~RBatchCommandScope() {
    // The context has to take the commands before the release, which clears a pooled buffer and
    // makes it available to the next `Get`.
    context.ExecuteCommandBuffer(buffer);
    RBatchCommandBuffers::Release(buffer);
}

}  // namespace skiff
