#include "host/gfx/command_buffer.h"

#include <algorithm>
#include <array>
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

    std::vector<Vector4> rows;
    /// What `SetDrawOffsets` was given, and where the run put it in the stream (-1 when it did not).
    std::vector<Vector4> drawOffsets;
    int drawOffsetsPlace = -1;
    uint64_t drawOffsetsGeneration = 0;
    std::vector<PropertyBlock> blocks;
    int blockCount = 0;
    /// Gathered while commands run, for the dispatches that follow.
    PropertyBlock computeParams;

    /// The draws, in runs that one command each plays: a run ends where `runEnds` says.
    std::vector<Graphics::RecordedDraw> draws;
    std::vector<int> runEnds;
    std::vector<Matrix4x4> matrices;
    std::vector<Graphics::RecordedGlobal> globals;
};

/// The meshes, materials, textures and buffers that a recording names, each held once. Draws mostly take turns among a
/// few of them, which a small table of those held last finds without a look at the object's count.
class HeldObjects {
public:
    void Hold(RefCounted* object) {
        if (!object) return;
        const RefCounted*& slot = recent[(reinterpret_cast<std::uintptr_t>(object) >> kAlignmentBits) % kRecent];
        if (slot == object) return;
        slot = object;
        held.emplace_back(object);
    }
    void Clear() {
        held.clear();
        recent.fill(nullptr);
    }

private:
    static constexpr int kAlignmentBits = 4;
    static constexpr std::size_t kRecent = 64;

    std::vector<Ref<RefCounted>> held;
    std::array<const RefCounted*, kRecent> recent{};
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
        ++callCount;
        // Offsets that no draw took stand for whatever follows.
        if (pendingOffsets >= 0) {
            commands.emplace_back([index = std::exchange(pendingOffsets, -1)](Operands& o) { UseOffsets(o, index); });
        }
        commands.emplace_back(std::move(function));
    }

    static void UseOffsets(const Operands& o, int index) {
        const int first = o.drawOffsetsPlace;
        Graphics::UseDrawOffsets(o.drawOffsets[index], first < 0 ? -1 : first + index, o.drawOffsetsGeneration);
    }

    void AddDraw(Mesh* mesh, Material* material, int subMesh, int pass, int instanceCount, int matrix,
                 const PropertyBlock* block) {
        held.Hold(mesh);
        held.Hold(material);
        AddToRun({mesh, material, subMesh, pass, instanceCount, matrix, operands.Add(block), -1, -1});
    }

    /// A global set between draws goes with them, as a record that draws nothing.
    void AddGlobal(const Graphics::RecordedGlobal& global) {
        held.Hold(global.texture);
        held.Hold(global.buffer);
        const auto index = static_cast<int>(operands.globals.size());
        operands.globals.push_back(global);
        AddToRun({nullptr, nullptr, 0, -1, 0, -1, -1, -1, index});
    }

    /// A record joins the run that the last command plays, or starts one. It takes the offsets set before it.
    void AddToRun(Graphics::RecordedDraw record) {
        ++callCount;
        record.offsets = std::exchange(pendingOffsets, -1);
        operands.draws.push_back(record);
        const auto end = static_cast<int>(operands.draws.size());
        if (openRun == std::ssize(commands) - 1 && openRun >= 0) {
            operands.runEnds.back() = end;
            return;
        }
        const auto run = static_cast<int>(operands.runEnds.size());
        operands.runEnds.push_back(end);
        openRun = static_cast<int>(commands.size());
        commands.emplace_back([run, first = end - 1](Operands& o) {
            const std::span<const Graphics::RecordedDraw> draws(o.draws.data() + first,
                                                                o.draws.data() + o.runEnds[run]);
            const std::span<const PropertyBlock> blocks(o.blocks.data(), static_cast<std::size_t>(o.blockCount));
            Graphics::DrawRecorded(
                draws, {o.matrices, blocks, o.drawOffsets, o.globals, o.drawOffsetsPlace, o.drawOffsetsGeneration});
        });
    }

    /// Its index in `matrices`: a matrix equal to the last one recorded shares its place.
    int AddMatrix(const Matrix4x4& matrix) {
        std::vector<Matrix4x4>& matrices = operands.matrices;
        if (matrices.empty() || std::memcmp(&matrices.back(), &matrix, sizeof matrix) != 0) matrices.push_back(matrix);
        return static_cast<int>(matrices.size()) - 1;
    }

    void SetGlobalRows(PropertyId id, ByteSpan bytes) {
        const std::size_t first = operands.rows.size(), count = bytes.size() / sizeof(Vector4);
        operands.rows.resize(first + count);
        if (count != 0) std::memcpy(static_cast<void*>(&operands.rows[first]), bytes.data(), bytes.size());
        Add([=](Operands& o) { ShaderGlobals::Get().SetVectorArray(id, std::span(o.rows).subspan(first, count)); });
    }

    std::vector<Command> commands;
    Operands operands;
    HeldObjects held;
    /// The calls recorded, a draw's offsets and the draw being two.
    int callCount = 0;
    /// The offsets set last, while no draw or other command has followed them; -1 when there are none.
    int pendingOffsets = -1;
    /// The command that plays the draws recorded last; -1 when there is none.
    int openRun = -1;
};

CommandBuffer::CommandBuffer(std::string_view name) : name(name), recording(std::make_unique<Recording>()) {}

CommandBuffer::~CommandBuffer() = default;

int CommandBuffer::GetCommandCount() const {
    return recording->callCount;
}

void CommandBuffer::Clear() {
    Operands& operands = recording->operands;
    recording->commands.clear();
    recording->held.Clear();
    recording->callCount = 0;
    recording->pendingOffsets = recording->openRun = -1;
    operands.rows.clear();
    operands.drawOffsets.clear();
    operands.draws.clear();
    operands.runEnds.clear();
    operands.matrices.clear();
    operands.globals.clear();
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
    if (recording->pendingOffsets >= 0) Recording::UseOffsets(operands, recording->pendingOffsets);
    recording->operands.computeParams.Clear();
}

// Globals that change neither keywords nor targets go with the draws, so that they do not cut a run of draws.
void CommandBuffer::SetGlobalFloat(PropertyId id, float value) {
    recording->AddGlobal({Graphics::RecordedGlobal::Kind::Float, id, {value, 0, 0, 0}, nullptr, nullptr, 0, 0});
}

void CommandBuffer::SetGlobalVector(PropertyId id, const Vector4& value) {
    recording->AddGlobal({Graphics::RecordedGlobal::Kind::Vector, id, value, nullptr, nullptr, 0, 0});
}

void CommandBuffer::SetGlobalVectorArray(PropertyId id, std::span<const Vector4> values) {
    recording->SetGlobalRows(id, BytesOf(values));
}

void CommandBuffer::SetGlobalMatrixArray(PropertyId id, std::span<const Matrix4x4> values) {
    recording->SetGlobalRows(id, BytesOf(values));
}

void CommandBuffer::SetGlobalTexture(PropertyId id, const RenderTargetId& texture) {
    const RenderTargetId::Kind kind = texture.GetKind();
    if (kind == RenderTargetId::Kind::None || kind == RenderTargetId::Kind::Texture) {
        return recording->AddGlobal(
            {Graphics::RecordedGlobal::Kind::Texture, id, {}, texture.GetTextureEvenIfDestroyed(), nullptr, 0, 0});
    }
    // What a temporary or the camera's target stands for is known only as the buffer runs.
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetTexture(id, Graphics::Resolve(texture)); });
}

void CommandBuffer::SetGlobalConstantBuffer(GpuBuffer* buffer, PropertyId id, int byteOffset, int byteSize) {
    recording->AddGlobal(
        {Graphics::RecordedGlobal::Kind::ConstantBuffer, id, {}, nullptr, buffer, byteOffset, byteSize});
}

void CommandBuffer::SetKeyword(KeywordId keyword, bool isEnabled) {
    recording->Add([=](Operands&) { ShaderGlobals::Get().SetKeyword(keyword, isEnabled); });
}

void CommandBuffer::SetDrawOffsets(const Vector4& offsets) {
    std::vector<Vector4>& recorded = recording->operands.drawOffsets;
    const auto index = static_cast<int>(recorded.size());
    recorded.push_back(offsets);
    // They go with the draw that follows, unless something else comes first. Offsets set over them before either
    // would never be seen.
    ++recording->callCount;
    recording->pendingOffsets = index;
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
    recording->AddDraw(mesh, material, subMesh, pass, 0, recording->AddMatrix(matrix), block);
}

void CommandBuffer::DrawMeshInstancedProcedural(Mesh* mesh, int subMesh, Material* material, int pass, int count,
                                                const PropertyBlock* block) {
    // No instances draw nothing, and only the offsets before it are set.
    if (count <= 0) mesh = nullptr;
    recording->AddDraw(mesh, material, subMesh, pass, std::max(count, 0), -1, block);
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
