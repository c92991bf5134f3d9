#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "core/native_mems.h"
#include "host/base/ref.h"
#include "host/math/color.h"
#include "host/math/matrix.h"
#include "host/math/rect.h"
#include "render/objects/gl/gl_shader.h"

namespace skiff {

class RMaterial;
class RMesh;
class RTexture;

enum class RGLCommandType : int32_t {
    /// Both: where x, y, width and height lie in the int arena.
    glViewport,
    glScissor,
    /// Program id.
    glUseProgram,
    /// Location, value.
    glUniform1i,
    /// Location, number of vectors, where they lie in the vector arena.
    glUniform4fv,
    /// Location.
    glEnableVertexAttribArray,
    /// Where location, components, type, normalised, stride and offset lie in the int arena.
    glVertexAttribPointer,
    /// Target, buffer.
    glBindBuffer,
    /// The unit's GL constant.
    glActiveTexture,
    /// Target, texture.
    glBindTexture,
    /// Index count, and 1 when the indices have 32 bits.
    glDrawElements,
};

struct RGLCommand {
    RGLCommandType type;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;

    bool operator==(const RGLCommand&) const = default;
};

/// Records draws as GL commands, with their operands in native memory where the page can read them. It knows nothing of
/// targets, clears, blits, buffers or instancing: whoever wraps it drops those.
class RGLCommandBuffer {
public:
    /// Takes both operand arenas at their first size, which is enough for a frame of the boot and UI draws.
    RGLCommandBuffer();

    /// Forgets the commands and the globals, and keeps the memory.
    void Clear();

    // Globals record nothing. Later draws take them for the properties that their material lacks.
    void SetGlobalTexture(int nameID, RTexture* value);
    void SetGlobalInt(int nameID, int value) { globalIntDic[nameID] = value; }
    void SetGlobalVector(int nameID, const Vector4& value) { globalFloat4Dic[nameID] = value; }
    void SetGlobalColor(int nameID, const Color& value) { SetGlobalVector(nameID, value.ToVector4()); }
    void SetGlobalMatrix(int nameID, const Matrix4x4& matrix) { globalMatrixDic[nameID] = matrix; }
    void SetViewMatrix(const Matrix4x4& view);
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& proj);

    /// Only the size is used: viewport and scissor box start at the origin.
    void SetViewport(const Rect& pixelRect);
    /// Always draws the first sub-mesh with the whole program. A material of no GL shader is passed over.
    void DrawMesh(const RMesh& mesh, const Matrix4x4& matrix, const RMaterial& material);

    std::span<const RGLCommand> GetCommands() const { return cmdList; }

private:
    friend class RGLGraphics;

    /// Operands, front to back. Growth moves them, so commands hold positions.
    template <class T>
    class Arena {
    public:
        Arena();
        /// Returns the position of the first value.
        int Append(std::span<const T> values);
        const T* At(int index) const { return elements.data() + index; }
        void Clear() { position = 0; }

    private:
        NativeArray<T> elements;
        int position = 0;
    };

    void GenerateMaterialCmds(const RMaterial& material, const RGLShader& shader);
    void GenerateMeshCmds(const RMesh& mesh);
    void RecordVector(const RMaterial& material, const RGLShader::UniformItem& uniform);
    void RecordInt(const RMaterial& material, const RGLShader::UniformItem& uniform);
    void RecordSampler(const RMaterial& material, const RGLShader::UniformItem& uniform);
    void RecordMatrix(int location, const Matrix4x4& matrix);
    void RecordVectors(int location, std::span<const Vector4> vectors);

    std::vector<RGLCommand> cmdList;
    Arena<int32_t> intBuffer;
    Arena<Vector4> float4Buffer;
    std::unordered_map<int, int> globalIntDic;
    std::unordered_map<int, Vector4> globalFloat4Dic;
    std::unordered_map<int, Matrix4x4> globalMatrixDic;
    std::unordered_map<int, Ref<RTexture>> globalTextureDic;
};

class RGLGraphics {
public:
    /// Hands every command to the page, and leaves the buffer as it is.
    static void ExecuteCommandBuffer(const RGLCommandBuffer& commandBuffer);

private:
    static void ExecuteCommand(const RGLCommand& cmd, const RGLCommandBuffer& operands);
};

}  // namespace skiff
