/*
 * Flattens draws into a list of small commands, and later replays them as one page call each. A
 * draw selects its program, resolves that program's uniforms from the material and the globals,
 * binds the mesh, sets the object's matrix and then issues the draw call. Operands that don't fit
 * into a command's three ints are copied into the int or vector arena, and the command keeps their
 * position. Globals are looked up during recording, so they have to be set before the draws that
 * need them. `Clear` empties the list and rewinds the arenas together, so a recording must be
 * replayed before it.
 */
#include "render/objects/gl/gl_command_buffer.h"

#include <array>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/gfx/graphics.h"
#include "render/objects/gl/enums.h"
#include "render/objects/gl/formats.h"
#include "render/objects/gl/js_cmd.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

using enum RGLCommandType;
using UniformItem = RGLShader::UniformItem;

// Counted in elements, not bytes: the int arena starts at 4 KiB and the vector arena at 16 KiB.
constexpr int kLeastArenaLength = 1024;
constexpr int kMatrixColumns = 4;

// The positions are fixed here rather than asked of the program, so a shader has to declare these
// inputs at the same locations. Attributes without a location are not bound.
std::optional<int> GetAttributeLocation(host::VertexAttribute attribute) {
    switch (attribute) {
        case host::VertexAttribute::Position: return 0;
        case host::VertexAttribute::Color: return 1;
        case host::VertexAttribute::TexCoord0: return 2;
        default: return std::nullopt;
    }
}

template <class Map>
const typename Map::mapped_type* FindGlobal(const Map& globals, int id) {
    const auto found = globals.find(id);
    return found == globals.end() ? nullptr : &found->second;
}

void LogUniform(std::string_view message, const RMaterial& material, const UniformItem& uniform) {
    Log::Error(message, material.GetName(), uniform.name, uniform.type, uniform.arraySize);
}

template <class T>
NativeArray<T> MakeArenaBlock(int length) {
    return NativeMems::CreateNativeArray<T>(length, Allocator::Persistent, NativeArrayOptions::ClearMemory,
                                            NativeMems::MemTag::Unknown);
}

}  // namespace

template <class T>
RGLCommandBuffer::Arena<T>::Arena() : elements(MakeArenaBlock<T>(kLeastArenaLength)) {}

// A recording longer than the first size grows its arena rather than writing past it.
template <class T>
int RGLCommandBuffer::Arena<T>::Append(std::span<const T> values) {
    // With 1020 elements in use, six more end at 1026, so the block is replaced by one of 2052.
    // Doubling keeps repeated small appends from copying the arena each time. `values` must not
    // point into this arena, since growth replaces the block they would be read from.
    const int end = position + static_cast<int>(values.size());
    if (end > elements.Length()) {
        auto grown = MakeArenaBlock<T>(std::max(kLeastArenaLength, 2 * end));
        std::copy_n(elements.begin(), position, grown.begin());
        elements = std::move(grown);
    }
    std::copy(values.begin(), values.end(), elements.begin() + position);
    // Moves the end forward and returns the old one, which is where the new values begin.
    return std::exchange(position, end);
}

RGLCommandBuffer::RGLCommandBuffer() = default;

// The globals go too, so each new recording has to set its view, matrices and textures again.
void RGLCommandBuffer::Clear() {
    cmdList.clear();
    intBuffer.Clear();
    float4Buffer.Clear();
    globalIntDic.clear();
    globalFloat4Dic.clear();
    globalMatrixDic.clear();
    globalTextureDic.clear();
}

void RGLCommandBuffer::SetGlobalTexture(int nameID, RTexture* value) {
    globalTextureDic[nameID] = value;
}

void RGLCommandBuffer::SetViewMatrix(const Matrix4x4& view) {
    SetGlobalMatrix(host::BuiltinIds::Get().matrixV, view);
}

void RGLCommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& proj) {
    SetViewMatrix(view);
    // The view is applied first and the projection second. `SetViewMatrix` on its own leaves this
    // product as it was, so a changed view needs this method if shaders read the combined matrix.
    SetGlobalMatrix(host::BuiltinIds::Get().matrixVP, host::Graphics::GetGpuProjectionMatrix(proj, false) * view);
}

void RGLCommandBuffer::SetViewport(const Rect& pixelRect) {
    // Both commands refer to the same four ints, so viewport and scissor box can't drift apart.
    const int box = intBuffer.Append(std::array{0, 0, ToInt32(pixelRect.width), ToInt32(pixelRect.height)});
    cmdList.push_back({glViewport, box});
    cmdList.push_back({glScissor, box});
}

// The program has to come first, because GL applies uniform calls to the program in use, and the
// index buffer must be bound before the draw reads it. Values are copied as they are now, so
// changing the material or a global afterwards does not alter a recorded draw.
void RGLCommandBuffer::DrawMesh(const RMesh& mesh, const Matrix4x4& matrix, const RMaterial& material) {
    const RGLShader* shader = material.GetShader() ? material.GetShader()->GetRGLShader() : nullptr;
    if (!shader) return;
    GenerateMaterialCmds(material, *shader);
    GenerateMeshCmds(mesh);
    RecordMatrix(shader->objectToWorldLocation, matrix);
    cmdList.push_back({glDrawElements, mesh.GetHostMesh()->GetIndexCount(0),
                       mesh.GetIndexFormat() == host::IndexFormat::UInt32, mesh.GetNativeIndexBufferOffset()});
}

void RGLCommandBuffer::GenerateMaterialCmds(const RMaterial& material, const RGLShader& shader) {
    cmdList.push_back({glUseProgram, shader.programId});
    for (const UniformItem& uniform : shader.uniforms) {
        if (uniform.type == RGLEnum::GL_FLOAT_VEC4 && uniform.arraySize == 1) {
            RecordVector(material, uniform);
        } else if (uniform.type == RGLEnum::GL_FLOAT_VEC4 && uniform.arraySize == kMatrixColumns) {
            // Matrices come from the globals alone, and a missing one is passed over without a
            // log. The object's own matrix is normally such a case: `DrawMesh` writes it after
            // this loop, and so also wins over a global of that name.
            if (const Matrix4x4* matrix = FindGlobal(globalMatrixDic, uniform.nameId)) {
                RecordMatrix(uniform.location, *matrix);
            }
        } else if (uniform.type == RGLEnum::GL_INT) {
            RecordInt(material, uniform);
        } else if (uniform.type == RGLEnum::GL_SAMPLER_2D) {
            RecordSampler(material, uniform);
        } else {
            LogUniform("[RGLCommandBuffer] GenerateMaterialCmds，不支持的类型，可能导致渲染错误: {0}, {1}, {2}, {3}",
                       material, uniform);
        }
    }
}

// The material's colour goes before its vector, and both before the global. When none is found
// nothing is recorded, and the program keeps the value that an earlier draw gave it.
void RGLCommandBuffer::RecordVector(const RMaterial& material, const UniformItem& uniform) {
    Vector4 value;
    if (material.HasColor(uniform.nameId)) {
        value = material.GetColor(uniform.nameId).ToVector4();
    } else if (material.HasVector(uniform.nameId)) {
        value = material.GetVector(uniform.nameId);
    } else if (const Vector4* global = FindGlobal(globalFloat4Dic, uniform.nameId)) {
        value = *global;
    } else {
        return LogUniform(
            "[RGLCommandBuffer] GenerateMaterialCmds，找不到对应的属性，可能导致渲染错误: {0}, {1}, {2}, {3}", material,
            uniform);
    }
    RecordVectors(uniform.location, {&value, 1});
}

void RGLCommandBuffer::RecordInt(const RMaterial& material, const UniformItem& uniform) {
    if (material.HasInt(uniform.nameId)) {
        cmdList.push_back({glUniform1i, uniform.location, material.GetInt(uniform.nameId)});
    } else if (const int* global = FindGlobal(globalIntDic, uniform.nameId)) {
        cmdList.push_back({glUniform1i, uniform.location, *global});
    }
}

void RGLCommandBuffer::RecordSampler(const RMaterial& material, const UniformItem& uniform) {
    const RTexture* texture = nullptr;
    // A texture property of the material hides the global even when its value is null.
    if (material.HasTexture(uniform.nameId)) {
        texture = material.GetTexture(uniform.nameId);
    } else if (const Ref<RTexture>* global = FindGlobal(globalTextureDic, uniform.nameId)) {
        texture = global->Get();
    } else {
        return;
    }
    // The unit has to be selected before the bind, which acts on the active unit. The sampler
    // itself takes the bare index: for unit 1 this command holds 0x84C1 and the last one 1.
    // Without a texture the bind is left out, and the unit keeps what it had.
    cmdList.push_back({glActiveTexture, RGLEnum::GL_TEXTURE0 + uniform.textureUnit});
    if (texture) {
        cmdList.push_back({glBindTexture, RGLEnum::GL_TEXTURE_2D, static_cast<int>(texture->GetNativeTexturePtr())});
    }
    cmdList.push_back({glUniform1i, uniform.location, uniform.textureUnit});
}

void RGLCommandBuffer::RecordMatrix(int location, const Matrix4x4& matrix) {
    // The cast compiles only while a matrix is exactly four vectors in size. It goes up as one
    // uniform array of four, matching how shaders declare matrices.
    RecordVectors(location, std::bit_cast<std::array<Vector4, kMatrixColumns>>(matrix));
}

void RGLCommandBuffer::RecordVectors(int location, std::span<const Vector4> vectors) {
    cmdList.push_back({glUniform4fv, location, static_cast<int>(vectors.size()), float4Buffer.Append(vectors)});
}

void RGLCommandBuffer::GenerateMeshCmds(const RMesh& mesh) {
    // `glVertexAttribPointer` ties an attribute to the array buffer bound at that moment, so this
    // bind must precede the loop.
    cmdList.push_back({glBindBuffer, RGLEnum::GL_ARRAY_BUFFER, static_cast<int>(mesh.GetNativeVertexBufferPtr(0))});
    const int stride = RGLCore::GetVertexAttributeSize(mesh.GetVertexAttributes());
    int offset = 0;
    for (const auto& [attribute, format, dimension, stream] : mesh.GetVertexAttributes()) {
        // Other streams live in buffers of their own and take no room in this one, so they must
        // not move `offset`.
        if (stream != 0) continue;
        if (const std::optional<int> location = GetAttributeLocation(attribute)) {
            const std::array pointer{
                *location, dimension, RGLCore::GetWebglType(format), int{RGLCore::IsNormalized(format)},
                stride,    offset};
            cmdList.push_back({glEnableVertexAttribArray, *location});
            cmdList.push_back({glVertexAttribPointer, intBuffer.Append(pointer)});
        }
        // Attributes without a location still occupy bytes. With a Float32 position and normal of
        // three components each before the colour, the normal is skipped but the colour starts at
        // 24, not 12.
        offset += dimension * RGLCore::GetFormatSize(format);
    }
    cmdList.push_back(
        {glBindBuffer, RGLEnum::GL_ELEMENT_ARRAY_BUFFER, static_cast<int>(mesh.GetNativeIndexBufferPtr())});
}

// The buffer is only read, so the same recording can be executed more than once.
void RGLGraphics::ExecuteCommandBuffer(const RGLCommandBuffer& commandBuffer) {
    Log::Error("[RGLGraphics] ExecuteCommandBuffer: {0}", commandBuffer.cmdList.size());
    for (const RGLCommand& cmd : commandBuffer.cmdList) ExecuteCommand(cmd, commandBuffer);
}

void RGLGraphics::ExecuteCommand(const RGLCommand& cmd, const RGLCommandBuffer& operands) {
    RGLJsCmd& page = RGLJsCmd::Get();
    // Treats `param1` as a position in the int arena, which holds for viewport, scissor and
    // attribute pointer alone. In the other commands it is a plain value.
    const auto operand = [&](int index) { return *operands.intBuffer.At(cmd.param1 + index); };
    switch (cmd.type) {
        case glViewport: return page.RGL_glViewport(operand(0), operand(1), operand(2), operand(3));
        case glScissor: return page.RGL_glScissor(operand(0), operand(1), operand(2), operand(3));
        case glUseProgram: return page.RGL_glUseProgram(cmd.param1);
        case glUniform1i: return page.RGL_glUniform1i(cmd.param1, cmd.param2);
        case glUniform4fv:
            // The page gets the address of the first float and reads four per vector from there.
            // It leads straight into the arena, so it is good only until the arena next grows or
            // is rewritten.
            return page.RGL_glUniform4fv(cmd.param1, cmd.param2, &operands.float4Buffer.At(cmd.param3)->x);
        case glEnableVertexAttribArray: return page.RGL_glEnableVertexAttribArray(cmd.param1);
        case glVertexAttribPointer:
            return page.RGL_glVertexAttribPointer(operand(0), operand(1), operand(2), operand(3), operand(4),
                                                  operand(5));
        case glBindBuffer: return page.RGL_glBindBuffer(cmd.param1, cmd.param2);
        case glActiveTexture: return page.RGL_glActiveTexture(cmd.param1);
        case glBindTexture: return page.RGL_glBindTexture(cmd.param1, cmd.param2);
        case glDrawElements:
            return page.RGL_glDrawElements(RGLEnum::GL_TRIANGLES, cmd.param1,
                                           cmd.param2 ? RGLEnum::GL_UNSIGNED_INT : RGLEnum::GL_UNSIGNED_SHORT,
                                           cmd.param3);
    }
}

}  // namespace skiff
