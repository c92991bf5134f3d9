/*
 * Stands between the renderer and OpenGL ES, and issues a call where the wanted state differs from
 * the remembered one. Binds pass through Change, which compares with `known`, stores the new value
 * and counts it. Deletions and Forget clear the matching parts of `known`, since a stale entry
 * would suppress a call that GL needs. They also raise version counters, by which code outside
 * learns that what it cached may no longer hold. Render states arrive as arrays of numbers and are
 * translated through tables, one group of neighbouring fields at a time. Draw offsets go through a
 * buffer that is filled from front to back and then replaced with a new store.
 */
#include "host/gfx/gl/context.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/base/numeric.h"
#include "host/base/process.h"
#include "host/gfx/mesh.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

// Indexed by the number in the render state, so the order is fixed: 4 gives GL_LEQUAL, while both
// 0 and 8 give GL_ALWAYS. The first entry of each of these tables is also what Pick falls back to.
constexpr GLenum kCompareFunctions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
constexpr GLenum kCullFaces[] = {GL_NONE, GL_FRONT, GL_BACK};
// For example, 5 and 10 give GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the usual pair for
// transparency.
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};

/// Reads a render state as GL values. Its numbers may come from scripts: one out of range gives the table's first.
struct StateReader {
    using enum RenderState::Field;

    int Int(RenderState::Field field) const { return ToInt32(state.values[field]); }
    GLenum Pick(RenderState::Field field, std::span<const GLenum> table) const {
        // The cast to an unsigned type turns a negative number into a huge one, so the single
        // comparison below catches both ends: -1 and 99 both pick entry 0.
        const auto index = static_cast<std::size_t>(Int(field));
        return table[index < table.size() ? index : 0];
    }

    // Refers to the caller's state without owning it, so a reader must not outlive that state.
    const RenderState& state;
};

void SetEnabled(GLenum capability, bool isEnabled) {
    isEnabled ? glEnable(capability) : glDisable(capability);
}

void ApplyCulling(StateReader s) {
    const GLenum face = s.Pick(s.kCull, kCullFaces);
    SetEnabled(GL_CULL_FACE, face != GL_NONE);
    // GL_NONE is not a face that glCullFace accepts; it is expressed by turning culling off above.
    if (face != GL_NONE) glCullFace(face);
}

void ApplyDepth(StateReader s) {
    // GL_DEPTH_TEST stays enabled from SetFixedState on, because disabling it would stop depth
    // writes too. A state that wants no test asks for GL_ALWAYS instead.
    glDepthMask(s.Int(s.kZWrite) != 0);
    glDepthFunc(s.Pick(s.kZTest, kCompareFunctions));
}

void ApplyOffset(StateReader s) {
    const float factor = s.state.values[s.kOffsetFactor], units = s.state.values[s.kOffsetUnits];
    SetEnabled(GL_POLYGON_OFFSET_FILL, factor != 0 || units != 0);
    glPolygonOffset(factor, units);
}

void ApplyBlending(StateReader s) {
    const GLenum source = s.Pick(s.kSrcBlend, kBlendFactors), destination = s.Pick(s.kDstBlend, kBlendFactors);
    const GLenum sourceAlpha = s.Pick(s.kSrcBlendAlpha, kBlendFactors),
                 destinationAlpha = s.Pick(s.kDstBlendAlpha, kBlendFactors);
    const GLenum operation = s.Pick(s.kBlendOp, kBlendOps);
    // Source times one plus destination times zero is just the source, so blending can be off. The
    // early return leaves old factors in GL, which does no harm: a state that blends differs from
    // this one within the group, so it sets them anew.
    const bool replaces = source == GL_ONE && sourceAlpha == GL_ONE && destination == GL_ZERO &&
                          destinationAlpha == GL_ZERO && operation == GL_FUNC_ADD;
    SetEnabled(GL_BLEND, !replaces);
    if (replaces) return;
    glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
    glBlendEquation(operation);
}

void ApplyColorMask(StateReader s) {
    const auto writes = [mask = s.Int(s.kColorMask)](ColorWriteMask channel) {
        return (mask & ToUnderlying(channel)) != 0;
    };
    using enum ColorWriteMask;
    glColorMask(writes(Red), writes(Green), writes(Blue), writes(Alpha));
}

bool IsStencilIdle(StateReader s) {
    // The operation for a failed stencil test is left out on purpose: under GL_ALWAYS the test
    // cannot fail, so that operation never runs. ApplyStencil and TouchesDepthOrStencil share this
    // answer and so agree on when stencil matters.
    return s.Int(s.kStencilComp) == ToUnderlying(CompareFunction::Disabled) ||
           (s.Pick(s.kStencilComp, kCompareFunctions) == GL_ALWAYS && s.Pick(s.kStencilPass, kStencilOps) == GL_KEEP &&
            s.Pick(s.kStencilZFail, kStencilOps) == GL_KEEP);
}

void ApplyStencil(StateReader s) {
    const GLenum function = s.Pick(s.kStencilComp, kCompareFunctions);
    const GLenum pass = s.Pick(s.kStencilPass, kStencilOps), depthFail = s.Pick(s.kStencilZFail, kStencilOps);
    const bool isIdle = IsStencilIdle(s);
    SetEnabled(GL_STENCIL_TEST, !isIdle);
    // The write mask also holds for clearing.
    glStencilMask(s.Int(s.kStencilWriteMask));
    if (isIdle) return;
    glStencilFunc(function, s.Int(s.kStencilRef), s.Int(s.kStencilReadMask));
    // GL takes the operations in the order stencil fail, depth fail, pass.
    glStencilOp(s.Pick(s.kStencilFail, kStencilOps), depthFail, pass);
}

/// Neighbouring fields that reach GL together.
struct StateGroup {
    // Both ends are inclusive and index RenderState::values, so a group's fields must stay next to
    // each other in the enum.
    RenderState::Field first, last;
    void (*apply)(StateReader);
};
// SetRenderState skips a group whose range is unchanged. A field that an apply function reads must
// therefore lie in its own group's range, or a change to that field alone would not reach GL.
constexpr StateGroup kStateGroups[] = {
    {RenderState::kCull, RenderState::kCull, ApplyCulling},
    {RenderState::kZWrite, RenderState::kZTest, ApplyDepth},
    {RenderState::kOffsetFactor, RenderState::kOffsetUnits, ApplyOffset},
    {RenderState::kSrcBlend, RenderState::kBlendOp, ApplyBlending},
    {RenderState::kColorMask, RenderState::kColorMask, ApplyColorMask},
    {RenderState::kStencilRef, RenderState::kStencilZFail, ApplyStencil},
};

std::string GetText(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString gives null when it fails, and a std::string must not be built from null.
    return text ? reinterpret_cast<const char*>(text) : "";
}

int GetInteger(GLenum name) {
    // A query that fails writes nothing, so the answer is then 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

GlContext& GlContext::Make() {
    return *new GlContext;
}

bool GlContext::Open() {
    // A failed attempt leaves isOpen false, so the next IsOpen tries again.
    if (!Window::IsOpen()) return false;
    isOpen = true;
    // Once the window closes, IsOpen goes back to asking for one, and without it the Create
    // functions give 0. The handler removes itself so that opening again registers one handler,
    // not a second.
    Window::OnClosing().Add(this, [this] {
        isOpen = false;
        Window::OnClosing().Remove(this);
    });
    ReadCaps();
    SetFixedState();
    return true;
}

const GraphicsCaps& GlContext::GetCaps() {
    // Called for its effect: the first call with a window reads the caps. Without one, they stay
    // as they were.
    IsOpen();
    return caps;
}

void GlContext::ReadCaps() {
    // Names are searched for with a space after them, so that GL_EXT_texture_compression_s3tc is
    // not found inside GL_EXT_texture_compression_s3tc_srgb. The space added here lets the last
    // name in the list match too.
    const std::string extensions = GetText(GL_EXTENSIONS) + ' ';
    const auto has = [&](const std::string& name) { return extensions.find(name + ' ') != std::string::npos; };
    const int minorVersion = GetInteger(GL_MINOR_VERSION);

    caps.deviceName = GetText(GL_RENDERER);
    caps.deviceVendor = GetText(GL_VENDOR);
    caps.deviceVersion = GetText(GL_VERSION);
    caps.maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxTextureArraySlices = GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS);
    // A failed query would leave 0, which is no usable alignment.
    caps.constantBufferOffsetAlignment = std::max(1, GetInteger(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT));
    // The minor version is read as that of OpenGL ES 3, where compute shaders came with 3.1. The
    // work group limits below are queried only then, as older contexts do not know those names.
    caps.supportsComputeShaders = minorVersion >= 1;
    if (caps.supportsComputeShaders) {
        for (GLuint axis = 0; axis < std::size(caps.maxComputeGroupSize); ++axis) {
            glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis, &caps.maxComputeGroupSize[axis]);
        }
        caps.maxComputeGroupInvocations = GetInteger(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
    }
    // Image copies and rendering to float formats are core from ES 3.2 on; before that, float
    // targets need the extension.
    caps.supportsTextureCopy = minorVersion >= 2;
    caps.supportsFloatTargets = minorVersion >= 2 || has("GL_EXT_color_buffer_float");
    caps.supportsFloatFiltering = has("GL_OES_texture_float_linear");
    caps.supportsDxt = has("GL_EXT_texture_compression_s3tc");
    caps.supportsBc7 = has("GL_EXT_texture_compression_bptc");
    caps.supportsAstc = has("GL_KHR_texture_compression_astc_ldr");
    caps.supportsAstcHdr = has("GL_KHR_texture_compression_astc_hdr");
    if (has("GL_EXT_base_instance")) {
        drawElementsBaseInstance =
            reinterpret_cast<DrawElementsBaseInstance>(Window::GetGlFunction("glDrawElementsInstancedBaseInstanceEXT"));
    }
    // Follows the function pointer rather than the extension's name, so a driver that lists the
    // extension but yields no function counts as lacking it. DrawElementsFrom calls the pointer
    // unchecked and relies on this.
    caps.supportsBaseInstance = drawElementsBaseInstance != nullptr;
}

// `known` does not track these settings, so they are set when the context opens and again after
// Forget.
void GlContext::SetFixedState() {
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    // Rows are packed without padding. With GL's default of 4, a row of three RGB8 pixels, 9
    // bytes, would be taken as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // What a shader reads of an attribute that the mesh lacks; the others are (0, 0, 0, 1).
    glVertexAttrib4f(ToUnderlying(VertexAttribute::Color), 1, 1, 1, 1);
    glVertexAttribI4ui(ToUnderlying(VertexAttribute::BlendIndices), 0, 0, 0, 0);
}

void GlContext::EndFrame() {
    // A frame that compiled something restarts the count. If frame 10 is the last to compile,
    // frames 11 to 310 raise it to 300 and the release comes at the end of frame 310.
    if (counters.programsCompiled != compiledByLastFrame) {
        compiledByLastFrame = counters.programsCompiled;
        idleCompilerFrames = 0;
        isCompilerHeld = true;
        return;
    }
    // Once released, the count stands still until another compile, so each burst of compiles leads
    // to one release.
    if (!isCompilerHeld || ++idleCompilerFrames < kCompilerIdleFrames) return;
    glReleaseShaderCompiler();
    // The driver's compiler state is megabytes of our heap, which freeing alone leaves resident.
    host::GiveBackFreeHeapPages();
    isCompilerHeld = false;
    ++counters.compilerReleases;
}

void GlContext::Forget() {
    // With nothing remembered, the next call of each kind reaches GL whatever it asks for. The
    // cached framebuffers and the offset stream are kept, since they are objects and not state.
    known = {};
    ++bindingVersion;
    ++forgetCount;
    ++targetVersion;
    if (IsOpen()) SetFixedState();
}

GLuint GlContext::CreateTexture(GLenum target) {
    if (!IsOpen()) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    ++counters.textures;
    // A generated name becomes a texture of a given target at its first bind, so this bind also
    // settles the kind.
    EditTexture(target, name);
    return name;
}

GLuint GlContext::CreateBuffer() {
    if (!IsOpen()) return 0;
    GLuint name = 0;
    glGenBuffers(1, &name);
    ++counters.buffers;
    EditBuffer(name);
    return name;
}

GLuint GlContext::CreateVertexArray() {
    if (!IsOpen()) return 0;
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    ++counters.vertexArrays;
    return name;
}

// GL hands a deleted name out again, so whatever remembers it is forgotten too.
void GlContext::DeleteTexture(GLuint& name) {
    // Counted with or without a name: the texture may be one that a program found, and is going away.
    ++deletionCount;
    if (name == 0) return;
    ++bindingVersion;
    ++targetVersion;
    // Cached framebuffers that draw into the texture go with it: otherwise a later texture given
    // the same name would find a framebuffer made for the old one. Deleting a bound framebuffer
    // makes GL fall back to the window's, so the remembered attachments are dropped as well.
    std::erase_if(framebuffers, [&](const Framebuffer& framebuffer) {
        if (framebuffer.attachments.color != name && framebuffer.attachments.depth != name) return false;
        glDeleteFramebuffers(1, &framebuffer.name);
        --counters.framebuffers;
        known.attachments.reset();
        return true;
    });
    // GL unbinds a deleted texture from the current context's units. An entry left here would make
    // a bind of a new texture with the same name look redundant.
    for (auto& bound : known.textures) {
        if (bound && bound->name == name) bound.reset();
    }
    glDeleteTextures(1, &name);
    --counters.textures;
    name = 0;
}

void GlContext::DeleteBuffer(GLuint& name) {
    ++deletionCount;
    if (name == 0) return;
    ++bindingVersion;
    // All block bindings are forgotten without looking for the name, which costs at most some
    // repeated binds.
    known.uniformBlocks = {};
    known.storageBlocks = {};
    known.arrayBuffer.reset();
    glDeleteBuffers(1, &name);
    --counters.buffers;
    name = 0;
}

void GlContext::DeleteVertexArray(GLuint& name) {
    if (name == 0) return;
    known.vertexArray.reset();
    glDeleteVertexArrays(1, &name);
    --counters.vertexArrays;
    name = 0;
}

void GlContext::DeleteProgram(GLuint& name) {
    if (name == 0) return;
    // GL keeps a deleted program alive while it is in use. Switching to 0 first frees it at once
    // and takes its name out of `known`.
    if (known.program == name) UseProgram(0);
    glDeleteProgram(name);
    --counters.programs;
    name = 0;
}

void GlContext::AllowDrawOffsetStream(bool isAllowed) {
    // An actual change raises the layout version, so that vertex arrays get their offsets input
    // described anew, and the generation, so that places handed out earlier are not reused.
    if (std::exchange(isDrawOffsetStreamAllowed, isAllowed) == isAllowed) return;
    ++drawOffsets.layoutVersion;
    drawOffsets.ForgetRuns();
}

int GlContext::AppendDrawOffsets(std::span<const Vector4> offsets) {
    // A frame of a large scene issues about a thousand draws, which this holds several times over.
    constexpr int kInitialCapacity = 4096;
    DrawOffsetStream& stream = drawOffsets;
    const auto count = static_cast<int>(offsets.size());
    // Works on whatever is bound to GL_ARRAY_BUFFER, so the stream's buffer must be bound first:
    // CreateBuffer does that in one case below, EditBuffer in the other.
    const auto renew = [&] {
        // A new store, so that the draws that still read the old one need not be waited for.
        glBufferData(GL_ARRAY_BUFFER, stream.capacity * static_cast<int>(sizeof(Vector4)), nullptr, GL_DYNAMIC_DRAW);
        stream.cursor = 0;
        stream.ForgetRuns();
    };
    if (stream.buffer == 0 || count > stream.capacity) {
        DeleteBuffer(stream.buffer);
        // Capacities are powers of two from 4096 up: 10 offsets give 4096, 5000 give 8192. The
        // buffer gets a new name here, hence the raised layout version.
        stream.capacity = std::max(kInitialCapacity, static_cast<int>(std::bit_ceil(static_cast<unsigned>(count))));
        stream.contents.resize(static_cast<std::size_t>(stream.capacity));
        stream.buffer = CreateBuffer();
        ++stream.layoutVersion;
        renew();
    }
    // An empty call still makes the buffer, which is what DescribeDrawOffsets uses it for.
    if (count == 0) return stream.cursor;
    // Draws only read the stream, so a run that holds these offsets serves every draw that asks for them.
    const std::size_t bytes = offsets.size_bytes();
    // runCount goes on counting past the four slots, so it is capped here. Places found this way
    // are still good, because renew resets the count together with the store.
    for (int i = 0; i < std::min(stream.runCount, DrawOffsetStream::kKeptRuns); ++i) {
        const DrawOffsetStream::Run& run = stream.runs[static_cast<std::size_t>(i)];
        if (run.count == count &&
            std::memcmp(&stream.contents[static_cast<std::size_t>(run.place)], offsets.data(), bytes) == 0)
            return run.place;
    }
    EditBuffer(stream.buffer);
    // Checked after the search, since a run that is found needs no room. With capacity 4096 and
    // cursor 4090, 10 offsets do not fit: the last 6 places stay empty and the run starts at 0 of
    // a new store.
    if (stream.cursor + count > stream.capacity) renew();
    const int place = stream.cursor;
    glBufferSubData(GL_ARRAY_BUFFER, place * static_cast<int>(sizeof(Vector4)), static_cast<GLsizeiptr>(bytes),
                    offsets.data());
    counters.bufferBytes += static_cast<int64_t>(bytes);
    // The copy in memory is what later calls compare with, so GL's buffer need not be read back.
    std::ranges::copy(offsets, stream.contents.begin() + place);
    // The slots are used in a circle: the fifth run, with runCount at 4, replaces the one in slot
    // 0.
    stream.runs[static_cast<std::size_t>(stream.runCount++ % DrawOffsetStream::kKeptRuns)] = {place, count};
    stream.cursor += count;
    return place;
}

void GlContext::DescribeDrawOffsets() {
    constexpr GLuint kLocation = kDrawOffsetsLocation;
    if (!UsesDrawOffsetStream()) return glDisableVertexAttribArray(kLocation);
    // The attribute pointer needs a buffer to refer to, even before the first offsets are written.
    if (drawOffsets.buffer == 0) AppendDrawOffsets({});
    // Every instance of a draw reads the draw's own offsets, at its base instance.
    constexpr GLuint kOneEntryForAllInstances = 1u << 30;
    // glVertexAttribPointer records the buffer bound at that moment, so this has to come first.
    EditBuffer(drawOffsets.buffer);
    glEnableVertexAttribArray(kLocation);
    glVertexAttribPointer(kLocation, 4, GL_FLOAT, GL_FALSE, sizeof(Vector4), nullptr);
    // The entry read is the instance number divided by the divisor, plus the base instance. With
    // base instance 12, instance 5 gives 0 + 12, and so does each instance below 2^30. A divisor
    // of 0 would advance per vertex instead.
    glVertexAttribDivisor(kLocation, kOneEntryForAllInstances);
}

void GlContext::SetConstantDrawOffsets(const Vector4& offsets) {
    // A constant attribute value belongs to the context and not to the vertex array, so one
    // remembered value serves them all.
    if (Change(known.constantDrawOffsets, offsets)) glVertexAttrib4fv(kDrawOffsetsLocation, &offsets.x);
}

void GlContext::DrawElementsFrom(GLenum topology, GLsizei count, GLenum indexType, const void* indices,
                                 GLsizei instances, GLuint baseInstance) const {
    drawElementsBaseInstance(topology, count, indexType, indices, instances, baseInstance);
}

void GlContext::SelectUnit(int unit) {
    if (Change(known.activeUnit, unit)) glActiveTexture(GL_TEXTURE0 + unit);
}

void GlContext::EditTexture(GLenum target, GLuint name) {
    // BindTexture returns early, without selecting the unit, when the texture is already bound
    // there. Without this line, the edits that follow could then land on whichever unit a draw
    // used last.
    SelectUnit(kSamplerUnits);
    BindTexture(kSamplerUnits, target, name);
}

void GlContext::BindTexture(int unit, GLenum target, GLuint name) {
    if (!Change(known.textures[unit], {target, name})) return;
    ++bindingVersion;
    SelectUnit(unit);
    glBindTexture(target, name);
}

void GlContext::EditBuffer(GLuint name) {
    if (Change(known.arrayBuffer, name)) glBindBuffer(GL_ARRAY_BUFFER, name);
}

void GlContext::BindBufferRange(GLenum target, int binding, GLuint name, int offset, int size) {
    // Uniform and storage blocks have separate sets of binding points. Offset and size are
    // compared too, so another range of the same buffer is bound anew.
    auto& bound = target == GL_UNIFORM_BUFFER ? known.uniformBlocks : known.storageBlocks;
    if (!Change(bound[binding], {name, offset, size})) return;
    ++bindingVersion;
    glBindBufferRange(target, binding, name, offset, size);
}

GLuint GlContext::GetZeroBuffer(int size) {
    // The buffer only grows: after a request for 256 bytes, one for 64 gets the same buffer.
    // Growing keeps the name, so bindings made earlier still refer to it.
    if (size <= zeroBufferSize) return zeroBuffer;
    if (zeroBuffer == 0) zeroBuffer = CreateBuffer();
    zeroBufferSize = size;
    EditBuffer(zeroBuffer);
    glBufferData(GL_ARRAY_BUFFER, size, Bytes(size).data(), GL_STATIC_DRAW);
    return zeroBuffer;
}

void GlContext::BindVertexArray(GLuint name) {
    if (Change(known.vertexArray, name)) glBindVertexArray(name);
}

void GlContext::UseProgram(GLuint name) {
    if (Change(known.program, name)) glUseProgram(name);
}

GLuint GlContext::GetFramebuffer(const Attachments& attachments) {
    // No attachments at all means the window's own framebuffer, which GL names 0.
    if (attachments == Attachments{}) return 0;
    const auto found = std::ranges::find(framebuffers, attachments, &Framebuffer::attachments);
    if (found != framebuffers.end()) return found->name;

    GLuint name = 0;
    glGenFramebuffers(1, &name);
    ++counters.framebuffers;
    // This bind bypasses `known`, so callers have to put things right: BindFramebuffer binds the
    // result right after, and CopyFramebuffer drops the remembered attachments.
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, attachments.color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachments.hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                           GL_TEXTURE_2D, attachments.depth, 0);
    framebuffers.push_back({attachments, name});
    return name;
}

void GlContext::BindFramebuffer(const Attachments& attachments) {
    if (!Change(known.attachments, attachments)) return;
    ++targetVersion;
    glBindFramebuffer(GL_FRAMEBUFFER, GetFramebuffer(attachments));
}

void GlContext::CopyFramebuffer(const Attachments& from, const Attachments& to, int width, int height) {
    // Both names are fetched before either is bound, because making a framebuffer binds it for
    // reading and drawing alike and would undo a binding set earlier.
    const GLuint source = GetFramebuffer(from), destination = GetFramebuffer(to);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    // Reading and drawing now use different framebuffers, which one set of attachments cannot
    // describe, so the next BindFramebuffer must reach GL.
    known.attachments.reset();
    ++targetVersion;
    // The scissor clips blits too. It stays off afterwards, so a draw that wants one has to set it
    // again.
    SetScissor(std::nullopt);
    // A source with colour 0 and depth 7 copies depth, while an entirely empty one is the window
    // and copies colour. GL_NEAREST is the one filter that GL allows for depth.
    const bool isColor = from.color != 0 || from == Attachments{};
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, isColor ? GL_COLOR_BUFFER_BIT : GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
}

void GlContext::SetViewport(const PixelRect& rect) {
    if (!Change(known.viewport, rect)) return;
    ++targetVersion;
    glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GlContext::SetScissor(const std::optional<PixelRect>& rect) {
    // The remembered value is an optional inside an optional: outer empty means unknown, inner
    // empty means off. After Forget, turning the scissor off therefore still reaches GL.
    if (!Change(known.scissor, rect)) return;
    ++targetVersion;
    SetEnabled(GL_SCISSOR_TEST, rect.has_value());
    if (rect) glScissor(rect->x, rect->y, rect->width, rect->height);
}

bool GlContext::TouchesDepthOrStencil(const RenderState& state) {
    const StateReader s{state};
    // Reads the test through the same table as ApplyDepth, so a number out of range counts as
    // GL_ALWAYS here too.
    return s.Int(s.kZWrite) != 0 || s.Pick(s.kZTest, kCompareFunctions) != GL_ALWAYS || !IsStencilIdle(s);
}

void GlContext::SetRenderState(const RenderState& state, uint64_t identity) {
    if (identity != 0 && known.renderStateIdentity == identity) return;
    // Stored before the comparisons, since GL holds this state at the end whichever way the method
    // returns.
    known.renderStateIdentity = identity;
    // Most draws ask for the bits that the last one did; values that only compare equal are told apart below.
    if (known.renderState &&
        std::memcmp(known.renderState->values.data(), state.values.data(), sizeof state.values) == 0)
        return;
    // Catches what the byte comparison misses, such as -0.0 against 0.0, which differ in bits but
    // mean the same to GL.
    if (known.renderState && known.renderState->values == state.values) return;
    // With no remembered state, each group is applied. Otherwise a change to the stencil reference
    // alone runs ApplyStencil and skips the rest.
    for (const StateGroup& group : kStateGroups) {
        const float* values = state.values.data();
        if (known.renderState &&
            std::equal(values + group.first, values + group.last + 1, &known.renderState->values[group.first]))
            continue;
        group.apply({state});
        ++counters.stateChanges;
    }
    // Stored after the loop, because the groups are compared with the previous state.
    known.renderState = state;
}

}  // namespace skiff::host
