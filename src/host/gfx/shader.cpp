/*
 * Turns parsed shader sources into objects that are found by name and compile their passes on
 * demand. A shader joins a process-wide list as it is built and leaves it in FreeResources, so
 * Find sees the living ones. GetProgram joins a material's keywords with the global ones, cuts
 * them down to what the pass declares and looks for that variant before it compiles one.
 */
#include "host/gfx/shader.h"

#include <algorithm>

#include "host/base/text.h"
#include "host/gfx/gl/context.h"
#include "host/gfx/gl/program.h"
#include "host/gfx/material.h"

namespace skiff::host {
namespace {

constexpr std::string_view kErrorShaderText = R"(
@shader "Hidden/InternalErrorShader"
@pass Error
@vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
@fragment
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

/// Never destroyed, since statics may let go of shaders as the process ends.
std::vector<Shader*>& GetLivingShaders() {
    static auto& shaders = *new std::vector<Shader*>;
    return shaders;
}

}  // namespace

// Members are initialised in the order of their declaration, source first, so the passes are
// counted in source: parsed has been moved from by then.
Shader::Shader(ShaderSource parsed) : source(std::move(parsed)), variantsByPass(source.passes.size()) {
    SetName(source.name);
    for (const ShaderProperty& property : source.properties) {
        if (Texture* texture = Texture2D::GetBuiltin(property.defaultTexture))
            defaultTextures.SetTexture(property.id, texture);
    }
    GetLivingShaders().push_back(this);
}

Shader::~Shader() = default;

void Shader::FreeResources() {
    // Its materials draw as the error shader from now on, in the default queue.
    Material::CountWatchedChange();
    std::erase(GetLivingShaders(), this);
    // With no passes left here, GetProgram's range check gives null for every pass.
    variantsByPass.clear();
    defaultTextures.Clear();
}

Ref<Shader> Shader::FromText(std::string_view text, std::string_view fileName) {
    return MakeRef<Shader>(ParseShader(text, fileName));
}

Shader& Shader::GetErrorShader() {
    static Ref<Shader> shader;
    if (!shader) shader = FromText(kErrorShaderText);
    return *shader;
}

Shader* Shader::Find(std::string_view shaderName) {
    if (shaderName == kErrorShaderName) return &GetErrorShader();
    const std::vector<Shader*>& shaders = GetLivingShaders();
    const auto found = std::find_if(shaders.rbegin(), shaders.rend(),
                                    [&](const Shader* shader) { return shader->source.name == shaderName; });
    return found != shaders.rend() ? *found : nullptr;
}

int Shader::FindPass(std::string_view passName) const {
    for (int pass = 0; pass < GetPassCount(); ++pass) {
        if (EqualsIgnoreCase(source.passes[pass].name, passName)) return pass;
    }
    return -1;
}

uint64_t Shader::GetKeywordBit(KeywordId keyword) const {
    const auto found = std::ranges::find(source.keywords, keyword);
    return found != source.keywords.end() ? uint64_t{1} << (found - source.keywords.begin()) : 0;
}

Program* Shader::GetProgram(int pass, uint64_t keywordMask) {
    if (pass < 0 || pass >= std::ssize(variantsByPass) || !GlContext::Get().IsOpen()) return nullptr;
    const ShaderGlobals& globals = ShaderGlobals::Get();
    // A global keyword's bit depends on this shader's own keyword list, so each shader keeps its
    // own mask and rebuilds it only when the globals' version differs.
    if (globalKeywordVersion != globals.GetKeywordVersion()) {
        globalKeywordVersion = globals.GetKeywordVersion();
        globalKeywordMask = 0;
        for (const KeywordId keyword : globals.GetKeywords()) globalKeywordMask |= GetKeywordBit(keyword);
    }

    // With a material mask of 0b101, a global mask of 0b010 and a pass that declares 0b011, the
    // variant is 0b011. Without the cut, keywords that the pass ignores would compile equal
    // programs again.
    keywordMask = (keywordMask | globalKeywordMask) & source.passes[pass].keywordMask;
    std::vector<Variant>& variants = variantsByPass[pass];
    const auto found = std::ranges::find(variants, keywordMask, &Variant::keywordMask);
    if (found != variants.end()) return found->program.get();
    // A null result is stored too, so a variant that fails is not compiled again at the next draw.
    variants.push_back({keywordMask, Program::Compile(source, source.passes[pass], keywordMask)});
    return variants.back().program.get();
}

}  // namespace skiff::host
