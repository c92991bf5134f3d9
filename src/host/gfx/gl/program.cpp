/*
 * Turns a shader pass into a linked GL program and, before a draw, brings GL up to date with the
 * values its sources hold. Compile joins the code pieces, builds the stages and lists the
 * uniforms, textures and blocks that GL reports after linking. Use numbers these as one run of
 * slots, uniforms first, then textures, then blocks, and compares version stamps with the previous
 * draw's to skip slots that cannot have changed. That skipping relies on the counts kept by
 * GlContext, so bindings must go through it. ResolveState works apart from this, caching a pass's
 * render state by material version.
 */
#include "host/gfx/gl/program.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "host/base/log.h"
#include "host/base/text.h"
#include "host/gfx/gl/context.h"
#include "host/gfx/gl/format_table.h"

namespace skiff::host {
namespace {

// Room for a name as GL reports it, terminator included; GL cuts a longer one to fit.
constexpr int kMaxNameLength = 256;
constexpr int kMaxLogLength = 4096;
constexpr int kMatrixRows = 4;
// Sources of this GLSL version or later are refused on devices without compute shaders, and their
// programs are searched for storage blocks.
constexpr int kStorageVersion = 310;

// Put into both kinds of program. GLSL ES gives the fragment stage no default float precision, and
// array and shadow samplers have none in either stage. Using highp throughout also keeps a uniform
// that both stages declare at one precision, without which the program would not link.
constexpr std::string_view kPrelude = R"(
precision highp float;
precision highp int;
precision highp sampler2D;
precision highp sampler2DArray;
precision highp sampler2DShadow;
precision highp samplerCube;
uniform mat4 _ObjectToWorld, _WorldToObject, _MatrixV, glstate_matrix_projection, _MatrixVP;
#define _MatrixP glstate_matrix_projection
)";

// One GL stage with the text that goes ahead of the shader's own code. The member pointer lets a
// single loop in Build pick the matching code out of whichever pass it is given.
struct Stage {
    GLenum type;
    std::string_view prelude;
    /// Null for a kernel, whose code is all common.
    ShaderCode ShaderPass::*code;
};

// Fixed locations let one vertex layout serve different programs. The location of aDrawOffsets has
// to equal GlContext::kDrawOffsetsLocation, which Compile tests for. VARYING turns one declaration
// in the common code into an output of the vertex stage and an input of the fragment stage.
constexpr Stage kDrawStages[] = {
    {GL_VERTEX_SHADER, R"(
#define VERTEX 1
#define VARYING out
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aTexCoord0;
layout(location = 5) in vec4 aTexCoord1;
layout(location = 6) in vec4 aTexCoord2;
layout(location = 7) in vec4 aTexCoord3;
layout(location = 8) in vec4 aTexCoord4;
layout(location = 9) in vec4 aTexCoord5;
layout(location = 10) in vec4 aTexCoord6;
layout(location = 11) in vec4 aTexCoord7;
layout(location = 12) in vec4 aBlendWeight;
layout(location = 13) in uvec4 aBlendIndices;
layout(location = 14) in vec4 aDrawOffsets;
)",
     &ShaderPass::vertex},
    {GL_FRAGMENT_SHADER, "#define FRAGMENT 1\n#define VARYING in\nout vec4 fragColor;\n", &ShaderPass::fragment},
};
constexpr Stage kKernelStages[] = {{GL_COMPUTE_SHADER, "#define COMPUTE 1\nprecision highp image2D;\n", nullptr}};

/// Drivers start a message with its place, as in "0:14(3): error" or "ERROR: 0:14:". This puts the file there.
std::string NameFiles(std::string_view log, const ShaderSource& source) {
    // The string number, which is 0 because AttachStage passes its code as a single string. In
    // "ERROR: 0:14: bad" the match is at "0:14", the number read is 14, and the text left over is
    // ": bad".
    constexpr std::string_view kPlace = "0:";
    std::string named;
    for (std::string_view line : Split(Trim(log), '\n')) {
        named += '\n';
        if (const std::size_t place = line.find(kPlace); place != std::string_view::npos) {
            std::size_t number = 0;
            const auto [end, error] =
                std::from_chars(line.data() + place + kPlace.size(), line.data() + line.size(), number);
            const std::size_t file = number / ShaderSource::kLinesPerFile;
            if (error == std::errc() && file < source.files.size()) {
                named += Format("{0}:{1}", source.files[file], number % ShaderSource::kLinesPerFile);
                // Drops the place along with whatever stood before it, such as "ERROR: ", since
                // the file name has taken its position.
                line.remove_prefix(end - line.data());
            }
        }
        named += line;
    }
    return named;
}

/// Gives the compiler's complaints, or nothing when the stage is now part of the program.
std::optional<std::string> AttachStage(GLuint program, GLenum type, const std::string& code) {
    // The shader object is deleted here whether or not it compiled. While it is attached GL merely
    // marks it, so it lives on until DetachStages lets it go; one that failed was not attached and
    // goes at once.
    const GLuint shader = glCreateShader(type);
    const char* text = code.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint isCompiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &isCompiled);
    char log[kMaxLogLength] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (isCompiled) glAttachShader(program, shader);
    glDeleteShader(shader);
    return isCompiled ? std::nullopt : std::optional<std::string>(log);
}

int GetProgramValue(GLuint program, GLenum name) {
    GLint value = 0;
    glGetProgramiv(program, name, &value);
    return value;
}

/// A linked program keeps its own code, and the driver frees a deleted stage's only once it is detached.
void DetachStages(GLuint program) {
    // The vertex and fragment stages of a draw pass; a kernel has one. GL writes no more names
    // than this, and count tells how many there were.
    constexpr int kMostStages = 2;
    GLuint stages[kMostStages];
    GLsizei count = 0;
    glGetAttachedShaders(program, kMostStages, &count, stages);
    for (GLsizei i = 0; i < count; ++i) glDetachShader(program, stages[i]);
}

// Gives the complaints, or nothing on success. A failure may leave a first stage attached to an
// unlinked program; nothing is undone here, as Compile then drops the Program that owns the name.
std::optional<std::string> Build(GLuint program, const ShaderSource& source, const ShaderPass& pass,
                                 const std::string& keywordDefines) {
    if (source.glslVersion >= kStorageVersion && !Graphics::GetCaps().supportsComputeShaders)
        return "it needs OpenGL ES 3.1";
    for (const Stage& stage : pass.isKernel ? std::span<const Stage>(kKernelStages) : kDrawStages) {
        // GLSL ES wants the version ahead of everything else. Keyword defines precede the pass's
        // own defines so that those can test them, and the stage prelude precedes the common code
        // so that this can ask for VERTEX, FRAGMENT or COMPUTE.
        const std::string code = Format(
            "#version {0} es\n{1}{2}{3}{4}{5}{6}", source.glslVersion, keywordDefines, source.GetCode(pass.defines),
            kPrelude, stage.prelude, source.GetCode(pass.common), stage.code ? source.GetCode(pass.*stage.code) : "");
        if (auto complaints = AttachStage(program, stage.type, code)) return complaints;
    }
    glLinkProgram(program);
    // Done before the link status is read, so that the stages are let go whether or not linking
    // worked.
    DetachStages(program);
    if (GetProgramValue(program, GL_LINK_STATUS)) return std::nullopt;
    char log[kMaxLogLength] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    return log;
}

// Gives nothing for a type outside this list, which AddUniform takes to mean a plain value rather
// than a texture.
std::optional<TextureDimension> GetSamplerDimension(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW: return TextureDimension::Flat;
        case GL_SAMPLER_2D_ARRAY: return TextureDimension::Array;
        case GL_SAMPLER_CUBE: return TextureDimension::Cube;
        default: return std::nullopt;
    }
}

/// The leading `width` components of each row, side by side.
template <class T>
const T* Pack(std::span<const Vector4> rows, int width) {
    // One buffer for each T, reused between calls, so the pointer holds only until the next Pack
    // of that type. SendRows hands it straight to GL, which copies the values before returning.
    static std::vector<T> packed;
    packed.clear();
    for (const Vector4& row : rows) {
        const float parts[] = {row.x, row.y, row.z, row.w};
        for (const float part : std::span(parts).first(width)) {
            // Unsigned values pass through a signed integer first, so -1 arrives as 4294967295,
            // where casting a negative float directly to unsigned would be undefined.
            packed.push_back(std::is_integral_v<T> ? static_cast<T>(ToInt32(part)) : static_cast<T>(part));
        }
    }
    return packed.data();
}

// Needs at least one row, since it takes the address of the first; Send returns early when there
// is none. It also relies on Vector4 being four adjacent floats. Types not listed are not sent.
void SendRows(GLint location, GLenum type, std::span<const Vector4> rows) {
    const auto count = static_cast<GLsizei>(rows.size());
    switch (type) {
        case GL_FLOAT_VEC4: return glUniform4fv(location, count, &rows[0].x);
        // Four rows make one matrix, so 8 rows are a count of 2. Without transposing, GL reads
        // each Vector4 as a column.
        case GL_FLOAT_MAT4: return glUniformMatrix4fv(location, count / kMatrixRows, GL_FALSE, &rows[0].x);
        case GL_FLOAT: return glUniform1fv(location, count, Pack<GLfloat>(rows, 1));
        case GL_FLOAT_VEC2: return glUniform2fv(location, count, Pack<GLfloat>(rows, 2));
        case GL_FLOAT_VEC3: return glUniform3fv(location, count, Pack<GLfloat>(rows, 3));
        case GL_BOOL:
        case GL_INT: return glUniform1iv(location, count, Pack<GLint>(rows, 1));
        case GL_INT_VEC2: return glUniform2iv(location, count, Pack<GLint>(rows, 2));
        case GL_INT_VEC3: return glUniform3iv(location, count, Pack<GLint>(rows, 3));
        case GL_INT_VEC4: return glUniform4iv(location, count, Pack<GLint>(rows, 4));
        case GL_UNSIGNED_INT: return glUniform1uiv(location, count, Pack<GLuint>(rows, 1));
        default: return;
    }
}

}  // namespace

Texture* PropertySources::FindTexture(PropertyId id) const {
    Stamp unused;
    return FindTexture(id, unused);
}

// Looks in the property block, the material, the shader's defaults and the globals, in that order.
// A source that holds the id without a live texture does not end the search.
Texture* PropertySources::FindTexture(PropertyId id, Stamp& stamp) const {
    // Null too for a value of another kind, or a texture that has been destroyed.
    const auto textureIn = [](const PropertyValue* value) __attribute__((always_inline)) {
        return value && value->kind == PropertyValue::Kind::Texture ? value->texture.Get() : nullptr;
    };
    const PropertyValue* blockValue = block ? block->Find(id) : nullptr;
    const PropertyValue* materialValue = material ? material->Find(id) : nullptr;
    // Records the version of each source that holds the id, or 0 for a block or material that does
    // not. A material edit that leaves this id unheld thus keeps the stamp equal. The global's
    // part is taken even when an earlier source wins.
    stamp = {blockValue ? block->GetVersion() : 0, materialValue ? material->GetPropertyVersion() : 0,
             globals.GetStamp(id)};
    Texture* texture = textureIn(blockValue);
    if (!texture) texture = textureIn(materialValue);
    if (!texture) texture = shader.GetDefaultTextures().GetTexture(id);
    return texture ? texture : globals.GetTexture(id);
}

std::unique_ptr<Program> Program::Compile(const ShaderSource& source, const ShaderPass& pass, uint64_t keywordMask) {
    std::string keywords, keywordDefines;
    // Bit n of the mask stands for keywords[n]: a mask of 5 turns on the first and third. The
    // names are gathered twice, as defines for the compiler and as a plain list for the error
    // message.
    for (std::size_t bit = 0; bit < source.keywords.size(); ++bit) {
        if ((keywordMask >> bit & 1) == 0) continue;
        keywords += ' ' + GetPropertyName(source.keywords[bit]);
        keywordDefines += Format("#define {0} 1\n", GetPropertyName(source.keywords[bit]));
    }

    // The Program owns the name from here on, so returning null below also disposes of it through
    // the destructor.
    auto program = std::make_unique<Program>(glCreateProgram());
    ++GlContext::Get().counters.programsCompiled;
    if (const auto complaints = Build(program->name, source, pass, keywordDefines)) {
        Log::Error("[Shader] {0}, pass {1}{2} does not compile:{3}", source.name, pass.name, keywords,
                   NameFiles(*complaints, source));
        return nullptr;
    }
    // AddUniform sets sampler units with glUniform1i, which acts on the program in use, so this
    // has to come before FindUniforms. It follows a successful link because GL refuses to use an
    // unlinked program.
    GlContext::Get().UseProgram(program->name);
    // GL answers -1 when the vertex code does not read the attribute, which makes this false.
    program->readsDrawOffsets = glGetAttribLocation(program->name, "aDrawOffsets") == GlContext::kDrawOffsetsLocation;
    program->FindUniforms();
    program->FindUniformBlocks();
    if (source.glslVersion >= kStorageVersion) program->FindStorageBlocks();
    // Comes after FindUniforms, since it numbers slots by the finished uniform and texture lists.
    program->FindEveryDrawSlots();
    return program;
}

// Takes ownership of the GL name. Starting from the current forget count keeps the first Use from
// treating the uniforms as forgotten.
Program::Program(GLuint name) : name(name), uniformsKnownAt(GlContext::Get().GetForgetCount()) {
    ++GlContext::Get().counters.programs;
}

Program::~Program() {
    GlContext::Get().DeleteProgram(name);
}

void Program::FindUniforms() {
    for (int i = 0, total = GetProgramValue(name, GL_ACTIVE_UNIFORMS); i < total; ++i) {
        char text[kMaxNameLength] = "";
        GLint count = 0;
        GLenum type = GL_NONE;
        glGetActiveUniform(name, i, sizeof text, nullptr, &count, &type, text);
        // Members of blocks have no location.
        const GLint location = glGetUniformLocation(name, text);
        if (location < 0) continue;
        const std::string_view uniformName = text;
        // GL reports an array by its first element, so "_Colors[0]" is registered as "_Colors",
        // with count giving its elements.
        AddUniform(uniformName.ends_with("[0]") ? uniformName.substr(0, uniformName.rfind('[')) : uniformName, location,
                   type, count);
    }
}

void Program::AddUniform(std::string_view uniformName, GLint location, GLenum type, int count) {
    constexpr std::string_view kTexelSizeSuffix = "_TexelSize";
    PropertyId id = PropertyToId(uniformName);
    if (type == GL_IMAGE_2D) {
        GLint unit = 0;
        // OpenGL ES does not let a program set an image's unit, which comes from the shader's
        // layout qualifier, so it is read back instead.
        glGetUniformiv(name, location, &unit);
        textures.push_back({id, unit, TextureDimension::Flat, true});
        return;
    }
    if (const std::optional<TextureDimension> dimension = GetSamplerDimension(type)) {
        // A sampler's unit equals its index in the list. Images take an index too, so the sampler
        // after one image and one sampler gets unit 2.
        const auto unit = static_cast<int>(textures.size());
        if (unit >= GlContext::kSamplerUnits) return;
        glUniform1i(location, unit);
        textures.push_back({id, unit, *dimension, false});
        return;
    }

    auto origin = Uniform::Origin::Property;
    if (id == BuiltinIds::Get().objectToWorld) origin = Uniform::Origin::ObjectToWorld;
    if (id == BuiltinIds::Get().worldToObject) origin = Uniform::Origin::WorldToObject;
    if (uniformName.ends_with("_ST")) origin = Uniform::Origin::ScaleOffset;
    if (uniformName.ends_with(kTexelSizeSuffix)) {
        origin = Uniform::Origin::TexelSize;
        // Looked up by the texture itself: "_MainTex_TexelSize" is stored with the id of
        // "_MainTex". A "_ST" uniform keeps its own id, as its value is a property in its own
        // right.
        id = PropertyToId(uniformName.substr(0, uniformName.size() - kTexelSizeSuffix.size()));
    }
    const int rowsPerElement = type == GL_FLOAT_MAT4 ? kMatrixRows : 1;
    // The rows mirror what GL holds and set the most that Send will pass on: an array of 3
    // matrices gets 12 rows, a single float gets 1.
    uniforms.push_back({id, origin, location, type, rowsPerElement, std::vector<Vector4>(count * rowsPerElement)});
}

void Program::FindUniformBlocks() {
    // The block's index doubles as its binding point, so blocks past the last binding are left
    // out.
    for (int i = 0, total = std::min(GetProgramValue(name, GL_ACTIVE_UNIFORM_BLOCKS), GlContext::kBufferBindings);
         i < total; ++i) {
        char text[kMaxNameLength] = "";
        GLint size = 0;
        glGetActiveUniformBlockName(name, i, sizeof text, nullptr, text);
        glGetActiveUniformBlockiv(name, i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        glUniformBlockBinding(name, i, i);
        blocks.push_back({PropertyToId(text), GL_UNIFORM_BUFFER, i, size});
    }
}

// OpenGL ES leaves the binding of a storage block to the shader's own layout qualifier.
void Program::FindStorageBlocks() {
    GLint total = 0;
    glGetProgramInterfaceiv(name, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &total);
    for (int i = 0; i < total; ++i) {
        constexpr GLenum kQueries[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
        char text[kMaxNameLength] = "";
        // Filled in the order of kQueries: the binding first, then the block's size in bytes.
        GLint answers[2] = {};
        glGetProgramResourceName(name, GL_SHADER_STORAGE_BLOCK, i, sizeof text, nullptr, text);
        glGetProgramResourceiv(name, GL_SHADER_STORAGE_BLOCK, i, 2, kQueries, 2, nullptr, answers);
        if (answers[0] < GlContext::kBufferBindings)
            blocks.push_back({PropertyToId(text), GL_SHADER_STORAGE_BUFFER, answers[0], answers[1]});
    }
}

// Marks the slots that a draw must visit even when no stamp has moved: uniforms that depend on the
// object or a texture, or that have their own default, and images. With 3 uniforms of which the
// second is _ObjectToWorld, and an image as the second texture, bits 1 and 4 are set. Slots past
// kMaskedSlots have no bit, and Use does without masks for such a program.
void Program::FindEveryDrawSlots() {
    everyDrawSlots = 0;
    for (std::size_t slot = 0; slot < std::min(uniforms.size(), kMaskedSlots); ++slot) {
        if (uniforms[slot].origin != Uniform::Origin::Property) everyDrawSlots |= SlotMask{1} << slot;
    }
    for (std::size_t i = 0; i < textures.size() && uniforms.size() + i < kMaskedSlots; ++i) {
        if (textures[i].isImage) everyDrawSlots |= SlotMask{1} << (uniforms.size() + i);
    }
}

const Program::HeldSlots& Program::GetHeldSlots(const Shader& shader, const Material* material,
                                                uint64_t deletionCount) {
    static const HeldSlots kNothingHeld;
    const uint64_t version = material ? material->GetPropertyVersion() : 0;
    // An empty material holds nothing, and versions are handed out in turn, so neighbours land apart.
    if (version == 0) return kNothingHeld;
    // Each version has one place, and a newcomer overwrites whoever was there. The deletion count
    // is part of the match because the entry keeps plain texture pointers, which a deletion may
    // have left dangling.
    HeldSlots& entry = heldSlots[version % kHeldSlotEntries];
    if (entry.materialVersion == version && entry.deletionCount == deletionCount) return entry;
    entry = {version, 0, deletionCount};
    // Walks the slots in the order Use numbers them; a change to one order needs the same change
    // to the other. The caller has checked that the slots fit the mask.
    SlotMask bit = 1;
    const auto note = [&](PropertyId id) {
        if (material->Find(id)) entry.mask |= bit;
        bit <<= 1;
    };
    for (const Uniform& uniform : uniforms) note(uniform.id);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        note(textures[i].id);
        if (i >= kKeptTextures || textures[i].isImage || !material->Find(textures[i].id)) continue;
        // As `FindTexture` goes: one that the material holds but gives no texture finds the shader's default.
        Texture* texture = material->GetTexture(textures[i].id);
        entry.textures[i] = texture ? texture : shader.GetDefaultTextures().GetTexture(textures[i].id);
    }
    for (const Block& block : blocks) note(block.id);
    return entry;
}

void Program::Use(const PropertySources& sources, const Matrix4x4& objectToWorld) {
    GlContext& context = GlContext::Get();
    context.UseProgram(name);
    // Whoever made GL forget its state may have sent this program's uniforms themselves.
    const bool isForgotten = uniformsKnownAt != context.GetForgetCount();
    if (isForgotten) {
        uniformsKnownAt = context.GetForgetCount();
        // An impossible stamp and no known rows make both checks fail, the one on stamps in Update
        // and the one on contents in Send, so the values are sent afresh.
        for (Uniform& uniform : uniforms) {
            uniform.sent = kUnseen;
            uniform.knownRows = 0;
        }
    }
    const ShaderGlobals& globals = sources.globals;
    const std::size_t slotCount = uniforms.size() + textures.size() + blocks.size();
    // A property block may override slots the masks know nothing of, and isKept does not compare
    // the block's part of a stamp, so a draw with one goes the long way round.
    const bool isMasked = !sources.block && slotCount <= kMaskedSlots;
    const HeldSlots* held =
        isMasked ? &GetHeldSlots(sources.shader, sources.material, context.GetDeletionCount()) : nullptr;
    const Seen now{sources.material ? sources.material->GetPropertyVersion() : 0,
                   held ? held->mask : 0,
                   context.GetBindingVersion(),
                   context.GetDeletionCount(),
                   context.masterTextureLimit,
                   globals.GetVersion()};
    // A deletion may have taken a texture or a buffer that was found, which is then looked past.
    const bool isComparable = isMasked && seen && seen->deletionCount == now.deletionCount;
    const bool isBound =
        isComparable && seen->bindingVersion == now.bindingVersion && seen->textureLimit == now.textureLimit;
    // Slots whose material part of the stamp is as it was, since the materials hold the same values or neither holds
    // the slot's.
    const SlotMask sameMaterialPart = !isComparable                                  ? 0
                                      : seen->materialVersion == now.materialVersion ? ~SlotMask{0}
                                                                                     : ~(seen->held | now.held);
    // Every slot found its global's stamp at the last draw, so while no global was set since, each still has it.
    const bool isGlobalPartKept = isComparable && !isForgotten && seen->globalsVersion == now.globalsVersion;
    // The global's part is then all that can differ from what the slot found last.
    const auto isKept = [&](std::size_t slot, PropertyId id, const Stamp& found) __attribute__((always_inline)) {
        // Suppose the last material held slots 0 and 2 and this one, of another version, holds 1
        // and 2. Slots 0 to 2 are then looked up again, while slot 3, held by neither, is kept if
        // its global has not changed.
        return slot < kMaskedSlots && (sameMaterialPart >> slot & 1) != 0 &&
               (isGlobalPartKept || globals.GetStamp(id) == found.global);
    };
    // Brings one slot up to date. With 3 uniforms and 2 textures, slot 4 is textures[1] and slot 5
    // is blocks[0].
    const auto visit = [&](std::size_t slot) __attribute__((always_inline)) {
        if (slot < uniforms.size()) {
            Uniform& uniform = uniforms[slot];
            if (!isKept(slot, uniform.id, uniform.sent) || uniform.origin != Uniform::Origin::Property)
                Update(uniform, sources, objectToWorld);
            return;
        }
        if (slot < uniforms.size() + textures.size()) {
            TextureSlot& texture = textures[slot - uniforms.size()];
            // The lookup can be skipped, but the unit may have been given another texture since,
            // so the remembered one is bound again unless the bindings are unchanged.
            if (isKept(slot, texture.id, texture.found)) {
                // An image binding is not kept track of.
                if (!isBound || texture.isImage) Bind(texture, texture.texture);
                return;
            }
            // Materials that take turns mostly hold the same texture, often the shader's default: while GL's bindings
            // are as the last draw left them, that one is bound there already.
            const std::size_t index = slot - uniforms.size();
            Texture* found = held && index < kKeptTextures ? held->textures[index] : nullptr;
            if (found) {
                // The stamp that FindTexture would have given: no block takes part here, the
                // material holds the slot, and the global's stamp is recorded although an earlier
                // source won.
                texture.found = {0, now.materialVersion, globals.GetStamp(texture.id)};
            } else {
                found = sources.FindTexture(texture.id, texture.found);
            }
            // The exchange stands first so that the slot remembers its new texture even when
            // another condition would have decided the matter.
            if (std::exchange(texture.texture, found) != found || !isBound || texture.isImage) Bind(texture, found);
            return;
        }
        Block& block = blocks[slot - uniforms.size() - textures.size()];
        if (isKept(slot, block.id, block.found)) {
            if (!isBound) Bind(block, block.range);
            return;
        }
        Stamp stamp;
        const PropertyValue* value = sources.Find(block.id, stamp);
        // An equal stamp means the same sources with the same versions, so the range worked out
        // before still applies. Bind checks again that its buffer is alive.
        if (stamp != block.found) {
            block.found = stamp;
            const bool isBuffer = value && value->kind == PropertyValue::Kind::Buffer;
            block.range =
                isBuffer ? Range{value->buffer.GetEvenIfDestroyed(), value->byteOffset, value->byteSize} : Range{};
        }
        Bind(block, block.range);
    };

    if (isGlobalPartKept && isBound) {
        // A kept slot then holds in GL what it found: only those that either material holds, and those given anew at
        // every draw, have anything to do. A scene's draws take turns among materials that hold few of them.
        const SlotMask all = slotCount == kMaskedSlots ? ~SlotMask{0} : (SlotMask{1} << slotCount) - 1;
        // Visits the set bits from the lowest up, clearing one each round: a pending value of
        // binary 10010 visits slots 1 and 4. The full-width case above is set apart because
        // shifting by the mask's whole width is undefined.
        for (SlotMask pending = (~sameMaterialPart & all) | everyDrawSlots; pending != 0; pending &= pending - 1)
            visit(static_cast<std::size_t>(std::countr_zero(pending)));
    } else {
        for (std::size_t slot = 0; slot < slotCount; ++slot) visit(slot);
    }
    // After a draw with a property block, slots may hold the block's values. Forgetting what was
    // seen stops the next draw from taking them for kept ones.
    if (!isMasked) return seen.reset();
    seen = now;
    // What this draw bound is what the next finds bound.
    seen->bindingVersion = context.GetBindingVersion();
}

// Starts from the pass's fixed state and overrides the fields that name a property with the x of
// its value, where a source has one. A result outside the cache has identity 0, which no listed
// state gets.
Program::ResolvedState Program::ResolveState(const ShaderPass& pass, const PropertySources& sources) {
    const auto& properties = pass.stateProperties;
    const auto resolve = [&] {
        RenderState state = pass.state;
        for (const auto& [field, id] : properties) {
            if (const PropertyValue* value = sources.Find(id)) state.values[field] = value->vector.x;
        }
        return state;
    };
    if (sources.block || properties.size() > RenderState::kFieldCount) return {unlistedState = resolve(), 0};

    // Has to run before an entry is looked at, since it moves the count that tells whether the
    // entry is still current.
    NoteStateGlobals(pass, sources.globals);
    const uint64_t materialVersion = sources.material ? sources.material->GetPropertyVersion() : 0;
    // One entry is enough while a single material version draws with the program. The table is
    // made when a second version turns up after that entry has been filled.
    if (!resolvedStates && firstResolvedState.globalChanges != 0 &&
        firstResolvedState.materialVersion != materialVersion)
        resolvedStates = std::make_unique<std::array<ResolvedEntry, kResolvedStateEntries>>();
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    // Multiplicative hashing: the top kResolvedStateBits bits of the product pick the entry, which
    // spreads versions handed out in sequence over the table. Different versions can share an
    // entry, hence the comparison that follows.
    ResolvedEntry& entry = resolvedStates
                               ? (*resolvedStates)[materialVersion * kGoldenRatio >> (64 - kResolvedStateBits)]
                               : firstResolvedState;
    if (entry.globalChanges != stateGlobalChanges || entry.materialVersion != materialVersion)
        entry = {materialVersion, stateGlobalChanges, KeepResolvedValue(resolve())};
    // Taken after KeepResolvedValue has run, since that may clear the list or make it grow and so
    // move its elements.
    const ResolvedValue& value = resolvedValues[entry.valueIndex];
    return {value.state, value.identity};
}

void Program::NoteStateGlobals(const ShaderPass& pass, const ShaderGlobals& globals) {
    // While no global was set since the last look, none of the stamps can differ.
    if (std::exchange(stateGlobalsCheckedAt, globals.GetVersion()) == globals.GetVersion()) return;
    bool isChanged = false;
    for (std::size_t i = 0; i < pass.stateProperties.size(); ++i) {
        const uint64_t stamp = globals.GetStamp(pass.stateProperties[i].second);
        // The stamp is stored even once a change has been found, because |= does not stop early.
        // Otherwise the remaining ones would count as changes at the next look. However many
        // differ, the count goes up by one.
        isChanged |= std::exchange(stateGlobalStamps[i], stamp) != stamp;
    }
    stateGlobalChanges += isChanged;
}

// Gives the index of an equal state, adding it if there is none, so that materials resolving to
// the same state share one identity. The comparison is byte by byte.
std::size_t Program::KeepResolvedValue(const RenderState& state) {
    const auto isSame = [&](const ResolvedValue& kept) {
        return std::memcmp(kept.state.values.data(), state.values.data(), sizeof state.values) == 0;
    };
    const auto found = std::ranges::find_if(resolvedValues, isSame);
    if (found != resolvedValues.end()) return found - resolvedValues.begin();
    if (resolvedValues.size() == kMaxResolvedValues) {
        // The entries that name the list's states are no longer current.
        resolvedValues.clear();
        // Outdates the cached entries, whose indices would otherwise point at whatever fills the
        // emptied list. Identities carry on from the last one, so a state listed again gets a new
        // one.
        ++stateGlobalChanges;
    }
    // Handed out in turn to every program's states, so that no two different ones ever share an identity.
    static uint64_t lastIdentity = 0;
    resolvedValues.push_back({state, ++lastIdentity});
    return resolvedValues.size() - 1;
}

void Program::Update(Uniform& uniform, const PropertySources& sources, const Matrix4x4& objectToWorld) {
    using enum Uniform::Origin;
    // Matrices and texel sizes carry no stamp of their own; Send's comparison with the last rows
    // is what avoids repeated GL calls for them.
    if (uniform.origin == ObjectToWorld) return Send(uniform, &objectToWorld, kMatrixRows);
    if (uniform.origin == WorldToObject) {
        const Matrix4x4 inverse = objectToWorld.InverseAffine();
        return Send(uniform, &inverse, kMatrixRows);
    }
    if (uniform.origin == TexelSize) {
        const Texture* texture = sources.FindTexture(uniform.id);
        const auto width = static_cast<float>(texture ? texture->GetWidth() : 1),
                   height = static_cast<float>(texture ? texture->GetHeight() : 1);
        // A texture of 256 by 128 gives 1/256, 1/128, 256, 128. Without a texture the size counts
        // as 1 by 1, which also avoids dividing by zero.
        const Vector4 size{1 / width, 1 / height, width, height};
        return Send(uniform, &size, 1);
    }

    // GL keeps what was sent from the same values.
    Stamp stamp;
    const PropertyValue* value = sources.Find(uniform.id, stamp);
    if (std::exchange(uniform.sent, stamp) == stamp) return;
    if (value && value->kind == PropertyValue::Kind::Rows) return Send(uniform, value->rows.data(), value->rows.size());
    if (value) return Send(uniform, &value->vector, 1);
    static const Vector4 zeros[kMatrixRows] = {};
    static const Vector4 unscaled{1, 1, 0, 0};
    // With no value in any source, a scale and offset becomes scale 1, offset 0, and anything else
    // zero. Send trims the four zero rows to what the uniform can take.
    uniform.origin == ScaleOffset ? Send(uniform, &unscaled, 1) : Send(uniform, zeros, kMatrixRows);
}

void Program::Send(Uniform& uniform, const void* rows, std::size_t rowCount) {
    // Cuts to whole elements, then to the uniform's size: 6 rows for a matrix array become 4, and
    // a lone vector given to a matrix becomes 0 and is not sent.
    rowCount = std::min(rowCount - rowCount % uniform.rowsPerElement, uniform.rows.size());
    if (rowCount == 0) return;
    if (rowCount <= uniform.knownRows && std::memcmp(uniform.rows.data(), rows, rowCount * sizeof(Vector4)) == 0)
        return;
    std::memcpy(static_cast<void*>(uniform.rows.data()), rows, rowCount * sizeof(Vector4));
    // Rows beyond a shorter send stay as GL had them, so the known count does not shrink: after 8
    // rows, sending 3 leaves 8 known.
    uniform.knownRows = std::max(uniform.knownRows, rowCount);
    SendRows(uniform.location, uniform.type, std::span(uniform.rows).first(rowCount));
    ++GlContext::Get().counters.stateChanges;
}

void Program::Bind(const TextureSlot& slot, Texture* texture) {
    if (!slot.isImage) {
        // With nothing bound, GL samples opaque black.
        const GLuint textureName =
            texture && texture->GetDimension() == slot.dimension ? texture->PrepareForSampling() : 0;
        return GlContext::Get().BindTexture(slot.unit, GetGlTarget(slot.dimension), textureName);
    }
    constexpr GLenum kImageFormats[] = {GL_R32F, GL_RGBA8, GL_RGBA16F, GL_RGBA32F};
    auto* target = dynamic_cast<RenderTexture*>(texture);
    const GlColorTargetFormat* format =
        target && target->GetDescriptor().enableRandomWrite ? FindGlFormat(target->GetColorFormat()) : nullptr;
    // An image needs a render texture made for random writes, in one of the listed formats.
    // Failing that, name 0 is bound, with GL_R32F because GL wants a valid image format even then.
    const bool isWritable = format && std::ranges::count(kImageFormats, format->internalFormat) != 0;
    glBindImageTexture(slot.unit, isWritable ? target->GetNativeId() : 0, 0, GL_FALSE, 0, GL_READ_WRITE,
                       isWritable ? format->internalFormat : GL_R32F);
}

void Program::Bind(const Block& block, const Range& range) {
    GlContext& context = GlContext::Get();
    const GpuBuffer* buffer = IsAlive(range.buffer) ? range.buffer : nullptr;
    const int offset = range.byteOffset;
    if (!buffer || offset < 0 || offset >= buffer->GetByteSize() ||
        (offset != 0 && offset % context.GetCaps().constantBufferOffsetAlignment != 0)) {
        // A missing or destroyed buffer, or an offset that is out of range or misaligned, is
        // replaced by zeros, so the shader reads defined values. At least one byte is asked for,
        // as GL rejects an empty range.
        const int size = std::max(block.byteSize, 1);
        return context.BindBufferRange(block.target, block.binding, context.GetZeroBuffer(size), 0, size);
    }
    // A range shorter than its block is undefined in GL, so it is widened as far as the buffer allows.
    const int rest = buffer->GetByteSize() - offset;
    // In a buffer of 1024 bytes, offset 256 leaves 768. A range of 64 for a block of 200 is
    // widened to 200, and a range size of 0 takes the whole 768.
    const int size = range.byteSize > 0 ? std::min(std::max(range.byteSize, block.byteSize), rest) : rest;
    context.BindBufferRange(block.target, block.binding, buffer->GetNativeId(), offset, size);
}

}  // namespace skiff::host
