/*
 * Turns requests to draw, clear, blit, dispatch and read back into GL calls, working from one
 * shared `state`. Setting a target, viewport or scissor only records it; `BindTarget` tells GL
 * once something is about to be drawn. A draw then reaches `DrawPass`, which finds the program,
 * places the offsets, binds the mesh, hands over the values and applies the render state, in that
 * order. `SetRenderTarget` drops an earlier viewport and scissor, so those are set after it.
 * `Present` ends the frame, resetting the targets and releasing the named temporaries.
 */
#include "host/gfx/graphics.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/gfx/command_buffer.h"
#include "host/gfx/gl/context.h"
#include "host/gfx/gl/program.h"
#include "host/gfx/gpu_buffer.h"
#include "host/gfx/mesh.h"
#include "host/gfx/shader_source.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

constexpr int kBackBufferDepthBits = 24;
// Indexed by the underlying value of a submesh's topology, so the order here must follow that
// enum.
constexpr GLenum kTopologies[] = {GL_TRIANGLES, GL_LINES, GL_LINE_STRIP, GL_POINTS};
constexpr Matrix4x4 kIdentity = Matrix4x4::Identity();

constexpr std::string_view kCopyShaderText = R"(
@shader "Hidden/Copy"
#include "gfx/fullscreen_pass.glsl"
@pass Copy
@fragment
void main() { fragColor = texture(_MainTex, uv); }
)";

/// Where drawing goes. An empty reference is the back buffer, or the colour target's own depth; a destroyed one
/// swallows the draws.
struct Target {
    Ref<RenderTexture> color;
    Ref<RenderTexture> depth;
    /// All of the target when there is none.
    std::optional<PixelRect> viewport;
    std::optional<PixelRect> scissor;
};

/// What a draw last bound, and the context's target version just after.
struct BoundTarget {
    RenderTexture* color = nullptr;
    RenderTexture* depth = nullptr;
    std::optional<PixelRect> viewport;
    std::optional<PixelRect> scissor;
    uint64_t version = 0;
    // The viewport that `BindTarget` gave for this binding, given again while the binding holds.
    PixelRect result;
    /// The texture whose depth buffer the target lacks until a draw needs it.
    RenderTexture* deferredDepth = nullptr;
};

// An id has at most one entry, because `GetTemporaryRT` releases the earlier texture of that id
// before it adds a new one.
struct NamedTemporary {
    PropertyId id;
    Ref<RenderTexture> texture;
};

/// The offsets that draws hand their shaders, and where in the offset stream they lie; -1 when they are not there.
struct DrawOffsets {
    Vector4 value;
    int place = -1;
    // The stream generation that `place` belongs to. Once the stream has moved to another, the
    // place means nothing and the offsets are written again.
    uint64_t generation = 0;
};

struct State {
    Ref<RenderTexture> backBuffer;
    /// The size that the back buffer was made for.
    Vector2Int screenSize;
    /// Whether the back buffer holds its own copy of each frame, rather than leaving it to the window where it can.
    bool isFrameKept = false;
    Target target;
    // What a `CameraTarget` id stands for. Its viewport is copied into `target` when that id is
    // set as the colour target, so a later change here does not reach the target in use.
    Target cameraTarget;
    BoundTarget boundTarget;
    std::vector<NamedTemporary> temporaries;

    DrawOffsets drawOffsets;
    bool isCullingInverted = false;
    float depthBiasUnits = 0;
    float depthBiasSlope = 0;
    Ref<Material> immediateMaterial;
    int immediatePass = 0;

    Ref<Mesh> blitQuad;
    Ref<Material> copyMaterial;
    PropertyBlock blitBlock;
    std::function<void(const DrawRecord&)> drawObserver;
    std::function<void(const CommandBuffer&)> commandBufferObserver;
};
State state;

// Position and size are rounded separately, and only the size is kept from going below 0: a width
// of -3 becomes 0, while an x of -3 stays.
PixelRect ToPixels(const Rect& rect) {
    return {RoundToInt(rect.x), RoundToInt(rect.y), std::max(RoundToInt(rect.width), 0),
            std::max(RoundToInt(rect.height), 0)};
}

RenderTexture* ResolveTarget(const RenderTargetId& id) {
    // A destroyed target must stay the target, or its draws would land on the back buffer.
    Texture* texture =
        id.GetKind() == RenderTargetId::Kind::Texture ? id.GetTextureEvenIfDestroyed() : Graphics::Resolve(id);
    // A texture that is not a render texture gives null here, just as no texture does, and a null
    // colour target means the back buffer.
    return dynamic_cast<RenderTexture*>(texture);
}

Attachments GetAttachments(RenderTexture& color, RenderTexture& depth) {
    // The window's surface takes no depth buffer of another texture.
    if (color.IsOnWindow() && &depth != &color) color.Create();
    // Asked again because `Create` may just have taken the colour target off the window. Empty
    // attachments stand for the window's own surface.
    if (color.IsOnWindow()) return {};
    const uint32_t depthName = depth.GetMadeDepthId();
    // Stencil is claimed only along with a depth buffer that exists, so a target whose depth is
    // still deferred is bound with neither.
    return {color.HasColor() ? color.GetNativeId() : 0, depthName, depthName != 0 && depth.HasStencil()};
}

Attachments GetAttachments(RenderTexture& texture) {
    return GetAttachments(texture, texture);
}

/// Tells GL of the target, only now that something is to be drawn. Gives the viewport, or nothing if there is nowhere
/// to draw.
std::optional<PixelRect> BindTarget() {
    GlContext& context = GlContext::Get();
    if (!context.IsOpen()) return std::nullopt;
    RenderTexture& color = Graphics::GetActiveTarget();
    if (color.IsDestroyed()) return std::nullopt;
    // Draws that follow one another into one target find GL as the first left it. A back buffer made again for a new
    // window size is another object, and the old one's deletion changes the version.
    BoundTarget& bound = state.boundTarget;
    const Target& target = state.target;
    // The version covers bindings made elsewhere, such as by a copy or a read, and the other
    // fields cover changes to the recorded target. All of them must match before the GL calls can
    // be left out.
    if (bound.version == context.GetTargetVersion() && bound.color == &color &&
        bound.depth == target.depth.GetEvenIfDestroyed() && bound.viewport == target.viewport &&
        bound.scissor == target.scissor)
        return bound.result;
    const PixelRect viewport = target.viewport.value_or(PixelRect{0, 0, color.GetWidth(), color.GetHeight()});
    RenderTexture& depth = target.depth ? *target.depth : color;
    context.BindFramebuffer(GetAttachments(color, depth));
    context.SetViewport(viewport);
    context.SetScissor(target.scissor);
    // Recorded after the calls above so that the version includes the changes they made; one taken
    // earlier would make the next draw bind again.
    bound = {&color,
             target.depth.GetEvenIfDestroyed(),
             target.viewport,
             target.scissor,
             context.GetTargetVersion(),
             viewport,
             depth.IsDepthDeferred() ? &depth : nullptr};
    return viewport;
}

/// Gives the bound target the depth buffer that a draw or clear is about to need, cleared as the target's last clear
/// of it asked.
void MakeBoundDepth() {
    GlContext& context = GlContext::Get();
    BoundTarget& bound = state.boundTarget;
    // Both callers check that there is a deferred depth before they come here. Clearing the field
    // as it is read means the buffer is made once for this binding.
    RenderTexture& depth = *std::exchange(bound.deferredDepth, nullptr);
    depth.GetNativeDepthId();
    context.BindFramebuffer(GetAttachments(*bound.color, depth));
    // `glClear` obeys the scissor and the write masks, so both are reset for a clear of the whole
    // buffer. Only the scissor is put back: both callers set a render state of their own right
    // afterwards.
    if (const std::optional<float> value = depth.TakeDeferredDepthClear()) {
        context.SetScissor(std::nullopt);
        context.SetRenderState({});
        glClearDepthf(*value);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        context.SetScissor(bound.scissor);
    }
    // Binding the framebuffer again has moved the version on. Without this the next `BindTarget`
    // would take the target for a foreign one and bind it once more.
    bound.version = context.GetTargetVersion();
}

void ApplyRenderState(Program& program, const ShaderPass& pass, const PropertySources& sources) {
    const auto [resolved, identity] = program.ResolveState(pass, sources);
    // Must come before the state is set, since a deferred clear leaves the default render state
    // behind.
    if (state.boundTarget.deferredDepth && GlContext::TouchesDepthOrStencil(resolved)) MakeBoundDepth();
    // Draws mostly take turns among a few states, which their identities tell apart without comparing them.
    if (!state.isCullingInverted && state.depthBiasSlope == 0 && state.depthBiasUnits == 0)
        return GlContext::Get().SetRenderState(resolved, identity);
    // Works on a copy, because the resolved state belongs to the program and serves later draws
    // too. It is then set without the identity, which stands for the values before these changes.
    RenderState renderState = resolved;
    auto& values = renderState.values;
    constexpr float kFront = ToUnderlying(CullMode::Front), kBack = ToUnderlying(CullMode::Back);
    float& cull = values[RenderState::kCull];
    // Only front and back trade places; a pass that culls neither side stays as it is.
    if (state.isCullingInverted && (cull == kFront || cull == kBack)) cull = cull == kFront ? kBack : kFront;
    // The global bias adds to what the pass asks for: offset units of 1 in the pass and a bias of
    // 2 units give 3.
    values[RenderState::kOffsetFactor] += state.depthBiasSlope;
    values[RenderState::kOffsetUnits] += state.depthBiasUnits;
    GlContext::Get().SetRenderState(renderState);
}

// Holds references only, so it must not outlive the call that it is built for. `block` may be
// null, and an `instanceCount` of 0 asks for a plain draw rather than an instanced one.
struct Draw {
    Mesh& mesh;
    int subMesh;
    const Matrix4x4& matrix;
    const Material& material;
    const PropertyBlock* block;
    int instanceCount;
};

/// Where in the stream the draw finds its offsets, written there now if they are not; -1 when it takes them as the
/// input's constant value.
int PlaceDrawOffsets() {
    GlContext& context = GlContext::Get();
    DrawOffsets& offsets = state.drawOffsets;
    if (!context.UsesDrawOffsetStream()) {
        context.SetConstantDrawOffsets(offsets.value);
        return -1;
    }
    // Draws that share one set of offsets share one place in the stream. It is written again only
    // after `SetDrawOffsets` has reset the place to -1 or the stream has begun another generation.
    if (offsets.place < 0 || offsets.generation != context.GetDrawOffsetsGeneration()) {
        offsets.place = context.AppendDrawOffsets({&offsets.value, 1});
        // Read after the append, so that it is the generation in which the new place lies.
        offsets.generation = context.GetDrawOffsetsGeneration();
    }
    return offsets.place;
}

/// The program of a pass for a material's keywords, as the draw before found it. Between the draws of a run no global
/// keyword changes, so the same shader, pass and keywords find the same program.
struct ProgramChoice {
    const Shader* shader = nullptr;
    int pass = 0;
    uint64_t keywordMask = 0;
    Program* program = nullptr;

    // A null result is remembered as well, so a variant that gave no program is not asked for
    // again while the key stays the same. The first call always looks up, since `shader` starts
    // null.
    Program* Find(Shader& of, int index, uint64_t mask) {
        if (&of != shader || index != pass || mask != keywordMask)
            *this = {&of, index, mask, of.GetProgram(index, mask)};
        return program;
    }
};

void DrawPass(const Draw& draw, Shader& shader, int pass, ProgramChoice& choice) {
    const ShaderPass& source = shader.GetSource().passes[pass];
    // A kernel cannot draw, so it is treated like a variant without a program: pass 0 of the error
    // shader is drawn instead. If the error shader has no program either, nothing is drawn, which
    // keeps the recursion one level deep.
    Program* program = source.isKernel ? nullptr : choice.Find(shader, pass, draw.material.GetKeywordMask());
    if (!program) {
        if (&shader != &Shader::GetErrorShader()) DrawPass(draw, Shader::GetErrorShader(), 0, choice);
        return;
    }
    // Before the mesh is bound, since a stream that had to grow is pointed at anew as it is.
    const int offsetsPlace = program->ReadsDrawOffsets() ? PlaceDrawOffsets() : -1;
    const SubMeshDescriptor* range = draw.mesh.BindForDraw(draw.subMesh);
    if (!range) return;

    const PropertySources sources{shader, &draw.material, draw.block};
    program->Use(sources, draw.matrix);
    // Readying a texture to be sampled may bind another target, as the first read of the window's picture does.
    if (state.boundTarget.version != GlContext::Get().GetTargetVersion() && !BindTarget()) return;
    // Follows the check above because it looks at the deferred depth of the bound target, which
    // binding again may have replaced.
    ApplyRenderState(*program, source, sources);

    const bool isNarrow = draw.mesh.GetIndexFormat() == IndexFormat::UInt16;
    // The remainder keeps an unexpected value inside the table: 4 would wrap to 0 and draw
    // triangles.
    const GLenum topology = kTopologies[ToUnderlying(range->topology) % std::size(kTopologies)];
    const GLenum indexType = isNarrow ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // A byte offset into the bound index buffer, passed in the pointer argument as GL expects. An
    // `indexStart` of 6 adds 12 bytes with 16-bit indices and 24 with 32-bit ones.
    const auto* offset = reinterpret_cast<const void*>(
        draw.mesh.GetNativeIndexBufferOffset() + range->indexStart * (isNarrow ? sizeof(uint16_t) : sizeof(uint32_t)));
    GraphicsCounters& counters = GlContext::Get().counters;
    if (offsetsPlace >= 0) {
        GlContext::Get().DrawElementsFrom(topology, range->indexCount, indexType, offset,
                                          std::max(draw.instanceCount, 1), static_cast<GLuint>(offsetsPlace));
        // A plain draw also goes out as one instance on this path, since its count of 0 is raised
        // to 1, but it is not counted as instanced.
        if (draw.instanceCount > 0) {
            ++counters.instancedDraws;
            counters.instances += draw.instanceCount;
        }
    } else if (draw.instanceCount == 0) {
        glDrawElements(topology, range->indexCount, indexType, offset);
    } else {
        glDrawElementsInstanced(topology, range->indexCount, indexType, offset, draw.instanceCount);
        ++counters.instancedDraws;
        counters.instances += draw.instanceCount;
    }
    ++counters.draws;
    // Instances do not multiply this: 6 indices drawn 100 times add 6. `draws` likewise counts one
    // for each pass that is drawn.
    counters.indicesDrawn += range->indexCount;
    if (state.drawObserver)
        state.drawObserver({&draw.mesh, &draw.material, pass, range->indexCount, draw.instanceCount});
}

void SetRecordedGlobal(const Graphics::RecordedGlobal& global) {
    using enum Graphics::RecordedGlobal::Kind;
    ShaderGlobals& globals = ShaderGlobals::Get();
    switch (global.kind) {
        case Float: return globals.SetFloat(global.id, global.value.x);
        case Vector: return globals.SetVector(global.id, global.value);
        // A texture destroyed since it was recorded clears the global instead of leaving it at its
        // earlier value; buffers are treated the same way.
        case Texture: return globals.SetTexture(global.id, IsAlive(global.texture) ? global.texture : nullptr);
        case ConstantBuffer:
            return globals.SetConstantBuffer(global.id, IsAlive(global.buffer) ? global.buffer : nullptr,
                                             global.byteOffset, global.byteSize);
    }
}

/// Draws into the target that is bound already.
void DrawPassesBound(const Draw& draw, int pass, ProgramChoice& choice) {
    // A negative `pass` draws each pass in order, and one past the end draws nothing. A material
    // without a shader is drawn with the error shader, whatever pass was asked for.
    Shader* shader = draw.material.GetShader();
    if (!shader) return DrawPass(draw, Shader::GetErrorShader(), 0, choice);
    if (pass >= shader->GetPassCount()) return;
    if (pass >= 0) return DrawPass(draw, *shader, pass, choice);
    for (int each = 0; each < shader->GetPassCount(); ++each) DrawPass(draw, *shader, each, choice);
}

void DrawPasses(const Draw& draw, int pass) {
    if (!BindTarget()) return;
    ProgramChoice choice;
    DrawPassesBound(draw, pass, choice);
}

Mesh& GetBlitQuad() {
    if (!state.blitQuad) state.blitQuad = Graphics::MakeFullscreenQuad();
    return *state.blitQuad;
}

// Finds no file for any name, so the copy shader's include cannot be answered through this
// callback.
std::optional<std::string> NoIncludeFiles(std::string_view) {
    return std::nullopt;
}

Material& GetCopyMaterial() {
    if (!state.copyMaterial)
        state.copyMaterial =
            MakeRef<Material>(Shader::FromText(ExpandIncludes(kCopyShaderText, "copy", NoIncludeFiles)).Get());
    return *state.copyMaterial;
}

/// A temporary with the same contents, since GL cannot sample what it draws into.
Ref<RenderTexture> Duplicate(RenderTexture& texture) {
    // The caller hands the copy back through `ReleaseTemporary`. Filter and wrap modes are set
    // apart from the descriptor, so that sampling the copy gives what sampling the original would.
    Ref<RenderTexture> copy = RenderTexture::GetTemporary(texture.GetDescriptor());
    copy->SetFilterMode(texture.GetFilterMode());
    copy->SetWrapMode(texture.GetWrapMode());
    GlContext::Get().CopyFramebuffer(GetAttachments(texture), GetAttachments(*copy), texture.GetWidth(),
                                     texture.GetHeight());
    return copy;
}

}  // namespace

const GraphicsCaps& Graphics::GetCaps() {
    return GlContext::Get().GetCaps();
}

const GraphicsCounters& Graphics::GetCounters() {
    return GlContext::Get().counters;
}

int Graphics::GetMasterTextureLimit() {
    return GlContext::Get().masterTextureLimit;
}

void Graphics::SetMasterTextureLimit(int levels) {
    GlContext::Get().masterTextureLimit = std::max(levels, 0);
}

RenderTexture& Graphics::GetBackBuffer() {
    const Vector2Int size = Window::GetSize();
    // A change of window size replaces the back buffer, so a reference from an earlier call should
    // not be kept across frames.
    if (!state.backBuffer || state.screenSize != size) {
        state.backBuffer = MakeRef<RenderTexture>(
            RenderTextureDescriptor{size.x, size.y, RenderTextureFormat::Default, kBackBufferDepthBits});
        state.backBuffer->SetName("BackBuffer");
        state.screenSize = size;
        // Until a frame needs the texture itself, the window's surface holds what is drawn.
        if (!state.isFrameKept && GlContext::Get().IsOpen() && size == Window::GetSurfaceSize())
            state.backBuffer->DrawIntoWindow();
    }
    return *state.backBuffer;
}

RenderTexture& Graphics::GetActiveTarget() {
    // A destroyed target is still given here, and not the back buffer in its place, so that
    // `BindTarget` can see it and refuse to draw.
    RenderTexture* color = state.target.color.GetEvenIfDestroyed();
    return color ? *color : GetBackBuffer();
}

Texture* Graphics::Resolve(const RenderTargetId& id) {
    switch (id.GetKind()) {
        case RenderTargetId::Kind::Temporary: {
            const auto found = std::ranges::find(state.temporaries, id.GetTemporaryId(), &NamedTemporary::id);
            // An id that no temporary was made for gives null.
            return found != state.temporaries.end() ? found->texture.Get() : nullptr;
        }
        case RenderTargetId::Kind::CameraTarget:
            return state.cameraTarget.color ? state.cameraTarget.color.Get() : &GetBackBuffer();
        case RenderTargetId::Kind::CurrentActive: return &GetActiveTarget();
        default: return id.GetTexture();
    }
}

void Graphics::SetRenderTarget(const RenderTargetId& color, const RenderTargetId& depth) {
    const bool isCameraTarget = color.GetKind() == RenderTargetId::Kind::CameraTarget;
    // The viewport comes from the camera only when the colour is the camera's target. Otherwise it
    // is left empty, which means the whole texture, and the scissor is always dropped.
    state.target = {ResolveTarget(color), ResolveTarget(depth),
                    isCameraTarget ? state.cameraTarget.viewport : std::nullopt, std::nullopt};
}

void Graphics::SetCameraTarget(RenderTexture* target, const Rect& pixelRect) {
    state.cameraTarget.color = target;
    state.cameraTarget.viewport = ToPixels(pixelRect);
}

void Graphics::SetViewport(const Rect& pixelRect) {
    state.target.viewport = ToPixels(pixelRect);
}

void Graphics::EnableScissor(const Rect& pixelRect) {
    state.target.scissor = ToPixels(pixelRect);
}

void Graphics::DisableScissor() {
    state.target.scissor.reset();
}

void Graphics::Clear(bool clearDepth, bool clearColor, const Color& color, float depth) {
    const std::optional<PixelRect> viewport = clearDepth || clearColor ? BindTarget() : std::nullopt;
    if (!viewport) return;
    GlContext& context = GlContext::Get();
    if (RenderTexture* deferred = clearDepth ? state.boundTarget.deferredDepth : nullptr) {
        const PixelRect region = state.target.scissor.value_or(*viewport);
        // Only a clear that covers the whole depth buffer can be put off, since a single value is
        // all that is remembered. On an 800 by 600 target a region of 800 by 600 at the origin is
        // deferred, while one of 400 by 600 has the buffer made at once.
        const bool isWhole = region.x <= 0 && region.y <= 0 && region.x + region.width >= deferred->GetWidth() &&
                             region.y + region.height >= deferred->GetHeight();
        if (!isWhole) {
            MakeBoundDepth();
        } else {
            deferred->DeferDepthClear(depth);
            // The depth is dealt with for now, but a colour clear asked for in the same call still
            // goes on below.
            clearDepth = false;
            if (!clearColor) return;
        }
    }
    // `glClear` ignores the viewport, so the viewport is applied as a scissor to keep the clear
    // inside it. A scissor that is set already takes precedence.
    if (!state.target.scissor && state.target.viewport) context.SetScissor(viewport);
    context.SetRenderState({});
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepthf(depth);
    glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0) | (clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
}

void Graphics::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    const BuiltinIds& ids = BuiltinIds::Get();
    ShaderGlobals& globals = ShaderGlobals::Get();
    // All three are set together so that the product matches its factors. The view stands on the
    // right and is thus applied first; the two setters below come through here to keep that true.
    globals.SetMatrix(ids.matrixV, view);
    globals.SetMatrix(ids.matrixP, projection);
    globals.SetMatrix(ids.matrixVP, projection * view);
}

void Graphics::SetViewMatrix(const Matrix4x4& view) {
    SetViewProjectionMatrices(view, ShaderGlobals::Get().GetMatrix(BuiltinIds::Get().matrixP));
}

void Graphics::SetProjectionMatrix(const Matrix4x4& projection) {
    SetViewProjectionMatrices(ShaderGlobals::Get().GetMatrix(BuiltinIds::Get().matrixV), projection);
}

bool Graphics::GetInvertCulling() {
    return state.isCullingInverted;
}

void Graphics::SetInvertCulling(bool invert) {
    state.isCullingInverted = invert;
}

void Graphics::SetGlobalDepthBias(float units, float slope) {
    state.depthBiasUnits = units;
    state.depthBiasSlope = slope;
}

void Graphics::SetDrawOffsets(const Vector4& offsets) {
    // Leaves the place at -1, so the next draw that reads offsets from the stream writes these
    // there first.
    state.drawOffsets = {offsets};
}

void Graphics::UseDrawOffsets(const Vector4& offsets, int place, uint64_t generation) {
    // For offsets that already lie in the stream at `place`. If the stream has left `generation`
    // by the time of the draw, `PlaceDrawOffsets` writes the value anew.
    state.drawOffsets = {offsets, place, generation};
}

void Graphics::AllowDrawOffsetStream(bool isAllowed) {
    GlContext::Get().AllowDrawOffsetStream(isAllowed);
}

void Graphics::DrawMesh(Mesh& mesh, const Matrix4x4& matrix, Material& material, int subMesh, int pass,
                        const PropertyBlock* block) {
    DrawPasses({mesh, subMesh, matrix, material, block, 0}, pass);
}

void Graphics::DrawMeshInstancedProcedural(Mesh& mesh, int subMesh, Material& material, int pass, int count,
                                           const PropertyBlock* block) {
    // A count of 0 must stop here, because further on it would mean a plain draw. The temporary
    // identity matrix lives until this full expression ends, which is as long as the draw refers
    // to it.
    if (count > 0) DrawPasses({mesh, subMesh, Matrix4x4::Identity(), material, block, count}, pass);
}

void Graphics::DrawRecorded(std::span<const RecordedDraw> draws, const RecordedOperands& operands) {
    GlContext& context = GlContext::Get();
    // Draws change neither the target nor the window, so the target is bound again only where a draw has made GL
    // bind another (as preparing a texture to be sampled may).
    std::optional<PixelRect> viewport;
    uint64_t boundVersion = 0;
    ProgramChoice choice;
    for (const RecordedDraw& draw : draws) {
        if (draw.offsets >= 0) {
            // The recorded offsets lie together in the stream: with the first at place 40, entry 3
            // is at 43. When they were not put there, -1 has the draw write its own.
            const int place = operands.offsetsPlace < 0 ? -1 : operands.offsetsPlace + draw.offsets;
            UseDrawOffsets(operands.offsets[draw.offsets], place, operands.offsetsGeneration);
        }
        if (draw.global >= 0) SetRecordedGlobal(operands.globals[draw.global]);
        // Offsets and globals are applied before this check, so a draw that is skipped still
        // leaves them set for the draws after it.
        if (!IsAlive(draw.mesh) || !IsAlive(draw.material)) continue;
        if (!viewport || boundVersion != context.GetTargetVersion()) {
            viewport = BindTarget();
            boundVersion = context.GetTargetVersion();
            // Goes on rather than ending the loop, so that the globals of the remaining draws are
            // still set.
            if (!viewport) continue;
        }
        // A negative index stands for the default: the identity matrix here, and no block below.
        const Matrix4x4& matrix = draw.matrix < 0 ? kIdentity : operands.matrices[draw.matrix];
        const PropertyBlock* block = draw.block < 0 ? nullptr : &operands.blocks[draw.block];
        DrawPassesBound({*draw.mesh, draw.subMesh, matrix, *draw.material, block, draw.instanceCount}, draw.pass,
                        choice);
    }
}

void Graphics::SetImmediatePass(Material& material, int pass) {
    state.immediateMaterial = &material;
    state.immediatePass = pass;
}

void Graphics::DrawMeshNow(Mesh& mesh, const Matrix4x4& matrix, int subMesh) {
    if (!state.immediateMaterial) return;
    for (int each = 0; each < mesh.GetSubMeshCount(); ++each) {
        // A negative `subMesh` draws them all, and a number past the last one draws none.
        if (subMesh < 0 || subMesh == each) DrawMesh(mesh, matrix, *state.immediateMaterial, each, state.immediatePass);
    }
}

Ref<Mesh> Graphics::MakeFullscreenQuad() {
    const Vector3 corners[] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    const Vector2 uvs[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // The two triangles share the edge between corners 1 and 2 and wind the same way, so culling
    // treats them alike.
    const int indices[] = {0, 1, 2, 2, 1, 3};
    const Ref<Mesh> quad = MakeRef<Mesh>();
    quad->SetVertices(corners);
    quad->SetUVs(0, uvs);
    quad->SetIndices(indices);
    return quad;
}

void Graphics::Blit(const RenderTargetId& source, const RenderTargetId& destination, Material* material, int pass) {
    if (!GlContext::Get().IsOpen()) return;
    // Resolved before the target changes, since a source of `CurrentActive` would otherwise name
    // the destination.
    Texture* picture = Resolve(source);
    SetRenderTarget(destination);
    const Ref<RenderTexture> duplicate =
        picture == &GetActiveTarget() && IsAlive(picture) ? Duplicate(GetActiveTarget()) : nullptr;

    const BuiltinIds& ids = BuiltinIds::Get();
    PropertyBlock& block = state.blitBlock;
    block.SetTexture(ids.mainTex, duplicate ? duplicate.Get() : picture);
    // Set in the block, which is searched before the globals, so the camera's matrices stay
    // untouched for the draws that follow.
    for (const PropertyId matrix : {ids.matrixV, ids.matrixP, ids.matrixVP})
        block.SetMatrix(matrix, Matrix4x4::Identity());
    const bool wasInverted = std::exchange(state.isCullingInverted, false);
    DrawMesh(GetBlitQuad(), Matrix4x4::Identity(), material ? *material : GetCopyMaterial(), 0, material ? pass : 0,
             &block);
    state.isCullingInverted = wasInverted;
    // The block is kept between blits, so it lets go of the picture here. The destination, in
    // contrast, remains the render target after the blit.
    block.SetTexture(ids.mainTex, nullptr);
    RenderTexture::ReleaseTemporary(duplicate.Get());
}

void Graphics::DispatchCompute(Shader& shader, int kernel, int groupsX, int groupsY, int groupsZ,
                               const PropertyBlock* block) {
    // What every device allows along one axis.
    constexpr int kMaxGroups = 65535;
    if (std::min({groupsX, groupsY, groupsZ}) < 1 || std::max({groupsX, groupsY, groupsZ}) > kMaxGroups) return;
    Program* program = shader.GetProgram(kernel, 0);
    // Unlike a draw, a dispatch has no error shader to fall back on and does nothing.
    if (!program || !shader.GetSource().passes[kernel].isKernel) return;
    program->Use({shader, nullptr, block}, Matrix4x4::Identity());
    glDispatchCompute(groupsX, groupsY, groupsZ);
    // Makes what the kernel wrote visible to whatever comes next, be it a draw, another dispatch
    // or a read.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    ++GlContext::Get().counters.dispatches;
}

void Graphics::ExecuteCommandBuffer(const CommandBuffer& commands) {
    if (state.commandBufferObserver) state.commandBufferObserver(commands);
    commands.Execute();
}

void Graphics::GetTemporaryRT(PropertyId id, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    ReleaseTemporaryRT(id);
    const Ref<RenderTexture> texture = RenderTexture::GetTemporary(descriptor);
    texture->SetName(GetPropertyName(id));
    texture->SetFilterMode(filter);
    state.temporaries.push_back({id, texture});
    // Shaders find the temporary under the same id that names it as a target.
    ShaderGlobals::Get().SetTexture(id, texture.Get());
}

void Graphics::ReleaseTemporaryRT(PropertyId id) {
    const auto found = std::ranges::find(state.temporaries, id, &NamedTemporary::id);
    if (found == state.temporaries.end()) return;
    ShaderGlobals& globals = ShaderGlobals::Get();
    // The global is cleared only while it still holds this texture; another that was set under the
    // id since then is left alone.
    if (globals.GetTexture(id) == found->texture.Get()) globals.SetTexture(id, nullptr);
    RenderTexture::ReleaseTemporary(found->texture.Get());
    state.temporaries.erase(found);
}

void Graphics::ReleaseAllTemporaryRTs() {
    while (!state.temporaries.empty()) ReleaseTemporaryRT(state.temporaries.back().id);
}

void Graphics::Present() {
    // The targets and temporaries are let go even when the context is closed, so these steps come
    // before the check.
    state.target = {};
    state.cameraTarget = {};
    ReleaseAllTemporaryRTs();
    RenderTexture::AgeTemporaries();
    if (!GlContext::Get().IsOpen()) return;
    GlContext::Get().EndFrame();
    if (!Window::IsOnScreen()) return glFlush();
    RenderTexture& backBuffer = GetBackBuffer();
    // The frame was drawn straight into the window's surface, so there is nothing to copy.
    if (backBuffer.IsOnWindow()) return;
    GlContext::Get().CopyFramebuffer(GetAttachments(backBuffer), {}, backBuffer.GetWidth(), backBuffer.GetHeight());
}

Image Graphics::ReadPixels(RenderTexture* target) {
    RenderTexture& source = target ? *target : GetBackBuffer();
    Image image(source.GetWidth(), source.GetHeight());
    if (!source.Create()) return image;

    // GL reads bytes only from a target that holds bytes.
    Ref<RenderTexture> converted;
    if (source.GetColorFormat() != RenderTextureFormat::Default) {
        // `Blit` sets its destination as the render target, so the caller's target, viewport and
        // scissor are saved and put back around it.
        const Target previous = state.target;
        converted = MakeRef<RenderTexture>(RenderTextureDescriptor{image.width, image.height});
        Blit(&source, converted);
        state.target = previous;
    }
    GlContext::Get().BindFramebuffer(GetAttachments(converted ? *converted : source));
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

void Graphics::KeepFrames() {
    state.isFrameKept = true;
    // The flag alone affects only back buffers made later, so the present one is given its own
    // texture here.
    if (GlContext::Get().IsOpen()) GetBackBuffer().Create();
}

bool Graphics::SaveScreenshot(const std::string& path) {
    if (!GlContext::Get().IsOpen()) return false;
    Image image = ReadPixels();
    // Makes the picture opaque, whatever alpha the draws left: with four bytes to a pixel, this
    // sets bytes 3, 7, 11 and so on.
    for (std::size_t alpha = 3; alpha < image.rgba.size(); alpha += sizeof(Color32)) image.rgba[alpha] = UINT8_MAX;
    return SavePng(image, path);
}

void Graphics::ResetState() {
    GlContext& context = GlContext::Get();
    // Forgetting first makes the calls below reach GL even where the records say that nothing
    // changed. Forgetting again at the end has later draws send their state anew.
    context.Forget();
    if (!BindTarget()) return;
    context.BindVertexArray(0);
    context.SetRenderState({});
    context.Forget();
}

std::string Graphics::TakeErrors() {
    // A lost context raises errors without end.
    constexpr int kMaxErrors = 16;
    std::string errors;
    for (int i = 0; i < kMaxErrors && GlContext::Get().IsOpen(); ++i) {
        // Each call takes one recorded error and clears it, so the loop runs until none is left;
        // code 0x0502 adds "GL error 0x0502 " to the text.
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        errors += Format("GL error {0:#06x} ", error);
    }
    return errors;
}

void Graphics::SetDrawObserver(std::function<void(const DrawRecord&)> observer) {
    // Replaces the earlier observer, and an empty function turns observing off.
    state.drawObserver = std::move(observer);
}

void Graphics::SetCommandBufferObserver(std::function<void(const CommandBuffer&)> observer) {
    state.commandBufferObserver = std::move(observer);
}

}  // namespace skiff::host
