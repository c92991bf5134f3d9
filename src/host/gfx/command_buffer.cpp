#include "host/gfx/command_buffer.h"

#include <algorithm>
#include <cstring>

#include "host/gfx/gl/context.h"
#include "host/gfx/graphics.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"

namespace skiff::host {
namespace {

constexpr int kNoBlock = -1;

/// What does not fit into a command: arrays and property blocks, kept with their memory from one recording to the next.
struct Operands {
    int Add(const PropertyBlock* block) {
        if (!block || block->IsEmpty()) return kNoBlock;
        if (blockCount == std::ssize(blocks)) blocks.emplace_back();
        blocks[blockCount] = *block;
        return blockCount++;
    }
    const PropertyBlock* GetBlock(int index) const { return index == kNoBlock ? nullptr : &blocks[index]; }

    std::vector<Vector4> rows;
    /// What `SetDrawOffsets` was given, and where the run put it in the stream (-1 when it did not).
    std::vector<Vector4> drawOffsets;
    int drawOffsetsPlace = -1;
    uint64_t drawOffsetsGeneration = 0;
    std::vector<PropertyBlock> blocks;
    int blockCount = 0;
    /// Gathered while commands run, for the dispatches that follow.
    PropertyBlock computeParams;
};

/// A recorded call: any function object that takes the operands and is small enough to be kept in place.
class Command {
public:
    template <class Function>
    explicit Command(Function function) : table(&kTable<Function>) {
        static_assert(sizeof(Function) <= sizeof storage && alignof(Function) <= alignof(void*));
        new (storage) Function(std::move(function));
    }
    Command(Command&& other) noexcept : table(other.table) { table->move(other.storage, storage); }
    Command& operator=(Command&&) = delete;
    ~Command() { table->destroy(storage); }

    void Run(Operands& operands) const { table->run(storage, operands); }

private:
    struct Table {
        void (*run)(const void* self, Operands& operands);
        void (*move)(void* from, void* to);
        void (*destroy)(void* self);
    };
    template <class Function>
    static constexpr Table kTable{
        [](const void* self, Operands& operands) { (*static_cast<const Function*>(self))(operands); },
        [](void* from, void* to) { new (to) Function(std::move(*static_cast<Function*>(from))); },
        [](void* self) { static_cast<Function*>(self)->~Function(); },
    };

    const Table* table;
    alignas(void*) std::byte storage[2 * sizeof(Matrix4x4)];
};

std::vector<std::unique_ptr<CommandBuffer>> pooledBuffers;
std::vector<CommandBuffer*> freeBuffers;

}  // namespace

struct CommandBuffer::Recording {
    template <class Function>
    void Add(Function function) {
        commands.emplace_back(std::move(function));
    }

    void SetGlobalRows(PropertyId id, ByteSpan bytes) {
        const std::size_t first = operands.rows.size(), count = bytes.size() / sizeof(Vector4);
        operands.rows.resize(first + count);
        if (count != 0) std::memcpy(static_cast<void*>(&operands.rows[first]), bytes.data(), bytes.size());
        Add([=](Operands& o) { ShaderGlobals::Get().SetVectorArray(id, std::span(o.rows).subspan(first, count)); });
    }

    std::vector<Command> commands;
    Operands operands;
};

CommandBuffer::CommandBuffer(std::string_view name) : name(name), recording(std::make_unique<Recording>()) {}

CommandBuffer::~CommandBuffer() = default;

int CommandBuffer::GetCommandCount() const {
    return static_cast<int>(recording->commands.size());
}

void CommandBuffer::Clear() {
    Operands& operands = recording->operands;
    recording->commands.clear();
    operands.rows.clear();
    operands.drawOffsets.clear();
    for (; operands.blockCount > 0; --operands.blockCount) operands.blocks[operands.blockCount - 1].Clear();
}

void CommandBuffer::Execute() const {
    Operands& operands = recording->operands;
    GlContext& context = GlContext::Get();
    operands.drawOffsetsPlace = -1;
    if (!operands.drawOffsets.empty() && context.UsesDrawOffsetStream()) {
        operands.drawOffsetsPlace = context.AppendDrawOffsets(operands.drawOffsets);
        operands.drawOffsetsGeneration = context.GetDrawOffsetsGeneration();
    }
    for (const Command& command : recording->commands) command.Run(operands);
    recording->operands.computeParams.Clear();
}

void CommandBuffer::SetGlobalFloat(PropertyId id, float value) {
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetFloat(id, value); });
}

void CommandBuffer::SetGlobalVector(PropertyId id, const Vector4& value) {
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetVector(id, value); });
}

void CommandBuffer::SetGlobalVectorArray(PropertyId id, std::span<const Vector4> values) {
    recording->SetGlobalRows(id, BytesOf(values));
}

void CommandBuffer::SetGlobalMatrixArray(PropertyId id, std::span<const Matrix4x4> values) {
    recording->SetGlobalRows(id, BytesOf(values));
}

void CommandBuffer::SetGlobalTexture(PropertyId id, const RenderTargetId& texture) {
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetTexture(id, Graphics::Resolve(texture)); });
}

void CommandBuffer::SetGlobalConstantBuffer(GpuBuffer* buffer, PropertyId id, int byteOffset, int byteSize) {
    recording->Add([=, held = Ref(buffer)](Operands&) {
        ShaderGlobals::Get().SetConstantBuffer(id, held.Get(), byteOffset, byteSize);
    });
}

void CommandBuffer::SetKeyword(KeywordId keyword, bool isEnabled) {
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetKeyword(keyword, isEnabled); });
}

void CommandBuffer::SetDrawOffsets(const Vector4& offsets) {
    std::vector<Vector4>& recorded = recording->operands.drawOffsets;
    const auto index = static_cast<int>(recorded.size());
    recorded.push_back(offsets);
    recording->Add([index](Operands& o) {
        const int first = o.drawOffsetsPlace;
        Graphics::UseDrawOffsets(o.drawOffsets[index], first < 0 ? -1 : first + index, o.drawOffsetsGeneration);
    });
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    recording->Add([=](Operands&) { Graphics::SetViewProjectionMatrices(view, projection); });
}

void CommandBuffer::SetViewMatrix(const Matrix4x4& view) {
    recording->Add([=](Operands&) { Graphics::SetViewMatrix(view); });
}

void CommandBuffer::SetProjectionMatrix(const Matrix4x4& projection) {
    recording->Add([=](Operands&) { Graphics::SetProjectionMatrix(projection); });
}

void CommandBuffer::SetInvertCulling(bool invert) {
    recording->Add([=](Operands&) { Graphics::SetInvertCulling(invert); });
}

void CommandBuffer::SetGlobalDepthBias(float units, float slope) {
    recording->Add([=](Operands&) { Graphics::SetGlobalDepthBias(units, slope); });
}

void CommandBuffer::SetViewport(const Rect& pixelRect) {
    recording->Add([=](Operands&) { Graphics::SetViewport(pixelRect); });
}

void CommandBuffer::EnableScissorRect(const Rect& pixelRect) {
    recording->Add([=](Operands&) { Graphics::EnableScissor(pixelRect); });
}

void CommandBuffer::DisableScissorRect() {
    recording->Add([](Operands&) { Graphics::DisableScissor(); });
}

void CommandBuffer::SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth) {
    recording->Add([=](Operands&) { Graphics::SetRenderTarget(color, depth); });
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth) {
    recording->Add([=](Operands&) { Graphics::Clear(clearDepth, clearColor, color, depth); });
}

void CommandBuffer::GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    recording->Add([=](Operands&) { Graphics::GetTemporaryRT(id, descriptor, filter); });
}

void CommandBuffer::ReleaseTemporaryRT(PropertyId id) {
    recording->Add([=](Operands&) { Graphics::ReleaseTemporaryRT(id); });
}

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int subMesh, int pass,
                             const PropertyBlock* block) {
    recording->Add(
        [=, mesh = Ref(mesh), material = Ref(material), block = recording->operands.Add(block)](Operands& o) {
            if (mesh && material) Graphics::DrawMesh(*mesh, matrix, *material, subMesh, pass, o.GetBlock(block));
        });
}

void CommandBuffer::DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int pass, int count,
                                                const PropertyBlock* block) {
    recording->Add(
        [=, mesh = Ref(mesh), material = Ref(material), block = recording->operands.Add(block)](Operands& o) {
            if (mesh && material)
                Graphics::DrawMeshInstancedProcedural(*mesh, subMesh, *material, pass, count, o.GetBlock(block));
        });
}

void CommandBuffer::Blit(const RenderTargetId& source, const RenderTargetId& destination, Material* material,
                         int pass) {
    recording->Add(
        [=, material = Ref(material)](Operands&) { Graphics::Blit(source, destination, material.Get(), pass); });
}

void CommandBuffer::SetComputeTextureParam(PropertyId id, const RenderTargetId& texture) {
    recording->Add([=](Operands& o) { o.computeParams.SetTexture(id, Graphics::Resolve(texture)); });
}

void CommandBuffer::DispatchCompute(Shader* shader, int kernel, int groupsX, int groupsY, int groupsZ) {
    recording->Add([=, shader = Ref(shader)](Operands& o) {
        if (shader) Graphics::DispatchCompute(*shader, kernel, groupsX, groupsY, groupsZ, &o.computeParams);
    });
}

CommandBuffer* CommandBufferPool::Get(std::string_view name) {
    if (freeBuffers.empty()) return pooledBuffers.emplace_back(std::make_unique<CommandBuffer>(name)).get();
    CommandBuffer* buffer = freeBuffers.back();
    freeBuffers.pop_back();
    buffer->SetName(name);
    return buffer;
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
    if (!buffer || std::ranges::count(freeBuffers, buffer) != 0) return;
    buffer->Clear();
    freeBuffers.push_back(buffer);
}

}  // namespace skiff::host
