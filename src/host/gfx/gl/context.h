#pragma once

#include <GLES3/gl32.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "host/gfx/graphics.h"
#include "host/gfx/render_state.h"

namespace skiff::host {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const PixelRect&) const = default;
};

/// The textures that a framebuffer draws into, by GL name; 0 for none.
struct Attachments {
    GLuint color = 0;
    GLuint depth = 0;
    bool hasStencil = false;

    bool operator==(const Attachments&) const = default;
};

/// The window's GL context as this folder sees it. It remembers what GL was last told and drops calls that would change
/// nothing, so every binding and deletion must pass through it.
class GlContext {
public:
    /// One unit more is kept for editing textures, which may happen between the binds of a draw.
    static constexpr int kSamplerUnits = 31;
    static constexpr int kBufferBindings = 24;
    /// The vertex input `aDrawOffsets`, through which a draw hands its shader the first rows that it reads.
    static constexpr int kDrawOffsetsLocation = 14;

    /// Never destroyed, since statics may free their GL objects as the process ends. Every bind asks for it, so it is
    /// found in place, and made out of line so that asking stays small enough to be taken into every caller.
    static GlContext& Get() {
        static GlContext& context = Make();
        return context;
    }

    /// Whether there is a context. The first time there is, it is set up.
    bool IsOpen() { return isOpen || Open(); }
    const GraphicsCaps& GetCaps();
    /// Assumes nothing about GL's state any more.
    void Forget();

    /// These give 0 without a context. A new texture or buffer is left bound for editing.
    GLuint CreateTexture(GLenum target);
    GLuint CreateBuffer();
    GLuint CreateVertexArray();
    /// These take 0 too, and leave the name 0.
    void DeleteTexture(GLuint& name);
    void DeleteBuffer(GLuint& name);
    void DeleteVertexArray(GLuint& name);
    void DeleteProgram(GLuint& name);

    void EditTexture(GLenum target, GLuint name);
    void BindTexture(int unit, GLenum target, GLuint name);
    /// Binds to `GL_ARRAY_BUFFER`, through which buffers of every kind are written.
    void EditBuffer(GLuint name);
    /// `target` is that of uniform or of storage blocks.
    void BindBufferRange(GLenum target, int binding, GLuint name, int offset, int size);
    /// At least `size` bytes of zeros, for a block that was given no buffer.
    GLuint GetZeroBuffer(int size);
    void BindVertexArray(GLuint name);
    void UseProgram(GLuint name);

    void BindFramebuffer(const Attachments& attachments);
    /// Copies the colour, or without one the depth, between targets of one size. No attachments at all is the window,
    /// whose colour is copied.
    void CopyFramebuffer(const Attachments& from, const Attachments& to, int width, int height);
    void SetViewport(const PixelRect& rect);
    void SetScissor(const std::optional<PixelRect>& rect);
    /// A state with an identity other than 0 is the one that was set with that identity before, whenever it was: while
    /// it is what GL has, it is not compared again.
    void SetRenderState(const RenderState& state, uint64_t identity = 0);
    /// Whether a draw in that state tests or writes depth or stencil, and so needs the target's depth buffer.
    static bool TouchesDepthOrStencil(const RenderState& state);

    /// Changes whenever a sampler unit or a block binding may have come to hold something else, or what a bound
    /// texture samples may have: a program that finds it as its last draw left it need not bind again.
    uint64_t GetBindingVersion() const { return bindingVersion; }
    /// Changes whenever a texture or a buffer is deleted, which may be one that a program found.
    uint64_t GetDeletionCount() const { return deletionCount; }
    /// Changes whenever the framebuffer, the viewport or the scissor that GL draws with may have.
    uint64_t GetTargetVersion() const { return targetVersion; }
    /// Changes whenever GL's state is forgotten, after which a program no longer knows what its uniforms hold.
    uint64_t GetForgetCount() const { return forgetCount; }
    /// For a texture whose sampling changes at its next bind.
    void OnSamplingChanged() { ++bindingVersion; }

    /// Whether draws read their offsets from the offset stream at their base instance. Otherwise each draw sets them
    /// as the constant value of the input, which costs a state change wherever they differ.
    bool UsesDrawOffsetStream() { return IsOpen() && caps.supportsBaseInstance && isDrawOffsetStreamAllowed; }
    void AllowDrawOffsetStream(bool isAllowed);
    /// Writes offsets to the stream and gives the place of the first. Places are handed out in turn until the stream
    /// is full, and then again from the start: the generation changes whenever places written before may hold
    /// something else. Offsets that one of the last runs written since then holds already are not written again.
    int AppendDrawOffsets(std::span<const Vector4> offsets);
    uint64_t GetDrawOffsetsGeneration() const { return drawOffsets.generation; }
    /// Changes whenever a vertex array must point its offsets input anew.
    uint64_t GetDrawOffsetsLayoutVersion() const { return drawOffsets.layoutVersion; }
    /// Points the bound vertex array's offsets input at the stream, or leaves it to the constant value.
    void DescribeDrawOffsets();
    /// The constant value of the offsets input, for draws that do not read the stream.
    void SetConstantDrawOffsets(const Vector4& offsets);
    /// `glDrawElementsInstanced` that starts the instanced inputs at `baseInstance`; only while the stream is used.
    void DrawElementsFrom(GLenum topology, GLsizei count, GLenum indexType, const void* indices, GLsizei instances,
                          GLuint baseInstance) const;

    /// Called once a frame. The driver keeps its compiler's state, several MB of built-in functions, from the first
    /// compile on, and builds it again at the next compile once told to let it go (about 2 ms): it is let go once
    /// `kCompilerIdleFrames` frames have compiled nothing, so that a burst of compiles pays for it once. The heap's
    /// pages that this leaves free go back to the system then (1 to 2 ms), since freed memory stays resident
    /// otherwise.
    void EndFrame();

    /// Five seconds at 60 frames a second, so that the compiles of a game's loading pay for the compiler once.
    static constexpr int kCompilerIdleFrames = 300;

    GraphicsCounters counters;
    int masterTextureLimit = 0;

private:
    [[gnu::cold, gnu::noinline]] static GlContext& Make();

    struct BoundTexture {
        GLenum target;
        GLuint name;
        bool operator==(const BoundTexture&) const = default;
    };
    struct BoundRange {
        GLuint name;
        int offset, size;
        bool operator==(const BoundRange&) const = default;
    };
    struct Framebuffer {
        Attachments attachments;
        GLuint name;
    };
    /// An empty value is one that is not known.
    struct Known {
        std::array<std::optional<BoundTexture>, kSamplerUnits + 1> textures;
        std::array<std::optional<BoundRange>, kBufferBindings> uniformBlocks, storageBlocks;
        std::optional<int> activeUnit;
        std::optional<GLuint> arrayBuffer, vertexArray, program;
        std::optional<Attachments> attachments;
        std::optional<PixelRect> viewport;
        std::optional<std::optional<PixelRect>> scissor;
        std::optional<RenderState> renderState;
        /// That of `renderState`, or 0.
        uint64_t renderStateIdentity = 0;
        std::optional<Vector4> constantDrawOffsets;
    };
    /// One buffer of float4 offsets that draws index by their base instance, orphaned whenever it is filled.
    struct DrawOffsetStream {
        /// A frame's command buffers mostly hand over what they handed the frame before, where only the camera moved:
        /// that many of the last runs are looked for before a run is written.
        static constexpr int kKeptRuns = 4;
        struct Run {
            int place = 0, count = 0;
        };

        /// Forgets the runs, whose places may hold something else from now on.
        void ForgetRuns() {
            runCount = 0;
            ++generation;
        }

        GLuint buffer = 0;
        int capacity = 0;
        int cursor = 0;
        uint64_t generation = 1;
        uint64_t layoutVersion = 1;
        /// What the buffer holds up to `cursor`, as it was written.
        std::vector<Vector4> contents;
        /// The last runs written in this generation, the one written as the `n`th at `runs[n % kKeptRuns]`.
        std::array<Run, kKeptRuns> runs{};
        int runCount = 0;
    };
    using DrawElementsBaseInstance = void(GL_APIENTRY*)(GLenum, GLsizei, GLenum, const void*, GLsizei, GLuint);

    bool Open();
    void ReadCaps();
    void SetFixedState();
    void SelectUnit(int unit);
    GLuint GetFramebuffer(const Attachments& attachments);

    /// Remembers the value, and answers whether GL has to be told.
    template <class T>
    bool Change(std::optional<T>& remembered, const T& value) {
        if (remembered.has_value() && *remembered == value) return false;
        remembered.emplace(value);
        ++counters.stateChanges;
        return true;
    }

    bool isOpen = false;
    GraphicsCaps caps;
    Known known;
    std::vector<Framebuffer> framebuffers;
    DrawOffsetStream drawOffsets;
    DrawElementsBaseInstance drawElementsBaseInstance = nullptr;
    bool isDrawOffsetStreamAllowed = true;
    GLuint zeroBuffer = 0;
    int zeroBufferSize = 0;
    uint64_t bindingVersion = 0;
    uint64_t deletionCount = 0;
    uint64_t forgetCount = 0;
    uint64_t targetVersion = 0;
    /// `counters.programsCompiled` as the last frame ended, and the frames since one compiled.
    int64_t compiledByLastFrame = 0;
    int idleCompilerFrames = 0;
    bool isCompilerHeld = false;
};

}  // namespace skiff::host
