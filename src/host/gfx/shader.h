#pragma once

#include <memory>

#include "host/gfx/property_block.h"
#include "host/gfx/shader_source.h"
#include "host/scene/object.h"

namespace skiff::host {

class Program;

/// Passes of GLSL with their properties and keywords; a compute shader is one whose passes are kernels. A variant is
/// compiled when it is first used. One that does not compile is logged once, with file and line, and draws as the error
/// shader. The object's name is the one that the file declares.
class Shader final : public NamedObject {
public:
    static const AssetType kAssetType;
    static constexpr std::string_view kErrorShaderName = "Hidden/InternalErrorShader";

    explicit Shader(ShaderSource source);
    ~Shader() override;

    /// From text without includes. Throws GraphicsError when the directives are wrong.
    static Ref<Shader> FromText(std::string_view text, std::string_view fileName = "shader");
    /// Draws everything magenta.
    static Shader& GetErrorShader();
    /// The newest living shader of that name, or null.
    static Shader* Find(std::string_view shaderName);

    const ShaderSource& GetSource() const { return source; }
    int GetRenderQueue() const { return source.renderQueue; }
    int GetPassCount() const { return static_cast<int>(source.passes.size()); }
    /// By name, whatever the case of its letters; -1 when there is none.
    int FindPass(std::string_view passName) const;
    int FindKernel(std::string_view kernelName) const { return FindPass(kernelName); }
    /// The keyword's bit in a material's mask; 0 for one that the shader does not declare.
    uint64_t GetKeywordBit(KeywordId keyword) const;

    /// The pass compiled for these keywords and the global ones; null when it does not compile.
    Program* GetProgram(int pass, uint64_t keywordMask);
    /// The textures that stand in for those that a material leaves unset.
    const PropertyBlock& GetDefaultTextures() const { return defaultTextures; }

private:
    struct Variant {
        uint64_t keywordMask;
        std::unique_ptr<Program> program;
    };

    void FreeResources() override;

    ShaderSource source;
    PropertyBlock defaultTextures;
    std::vector<std::vector<Variant>> variantsByPass;
    uint64_t globalKeywordMask = 0;
    uint64_t globalKeywordVersion = 0;
};

}  // namespace skiff::host
