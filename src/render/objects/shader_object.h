#pragma once

#include <memory>

#include "host/gfx/property_id.h"
#include "render/objects/render_object.h"

namespace skiff {

namespace host {
class Shader;
}
class RBatchShaderItem;
class RGLShader;
class RPropertySheet;
class ShaderMetaItem;

/// A host shader, which stays its bundle's, or a program of the GL command layer with its default values.
class RShader final : public RObject {
public:
    /// A GL shader from vertex and pixel source. It has no shader id, and is not registered.
    RShader(std::string_view shaderName, std::string_view vs, std::string_view ps);
    /// For `RShaders`, which keeps one wrapper for each host shader.
    static Ref<RShader> InternalCreateInHostShader(host::Shader& hostShader);

    static int PropertyToID(std::string_view name) { return host::PropertyToId(name); }

    /// Counts from 1 in each run of the game.
    int GetShaderId() const { return shaderId; }
    host::Shader* GetHostShader() const;
    RGLShader* GetRGLShader() const { return rglShader.get(); }
    /// Null for a host shader.
    const RPropertySheet* GetPropertySheet() const { return propertySheet.get(); }

    /// Null while the init config lists no shader of this name.
    ShaderMetaItem* GetShaderMetaItem() const;
    /// Null while the batch renderer has no layout of this name.
    RBatchShaderItem* GetBatchShaderItem() const;
    bool IsCanDynamicBatch() const;
    /// Also true of a shader that has no metadata or no pass, since the batch renderer cannot draw with it either.
    bool IsErrorShader() const;
    bool IsHiddenInternalInternalErrorShader() const { return isHiddenInternalInternalErrorShader; }

private:
    friend class RShaders;

    explicit RShader(host::Shader& hostShader);
    ~RShader() override;

    void CreatePropertySheet();
    void OnDestroy() override;
    host::Object* GetHostObject() const override;

    int shaderId = 0;
    Ref<host::Shader> shader;
    std::unique_ptr<RGLShader> rglShader;
    std::unique_ptr<RPropertySheet> propertySheet;
    mutable std::shared_ptr<ShaderMetaItem> m_shaderMetaItem;
    mutable std::shared_ptr<RBatchShaderItem> m_batchShaderItem;
    bool isHiddenInternalInternalErrorShader = false;
    bool isErrorShader = false;
};

/// The wrappers of host shaders, by host shader and by name.
class RShaders {
public:
    static constexpr std::string_view bootUIShaderName = "REngine/BootUI";
    static constexpr std::string_view hiddenInternalErrorShaderName = "Hidden/InternalErrorShader";
    static constexpr std::string_view errorShaderName = "Qel/Builtin/ErrorShader";

    /// Forgets every shader but the error shader.
    static void OnGameStop();

    static RShader* GetOrCreateRShader(host::Shader* hostShader);
    /// Registers a wrapper under its name, in place of any earlier one of that name, and under its host shader, where
    /// a second wrapper of one host shader is refused with an error.
    static void OnCreateRShader(RShader& shader);
    /// Takes the wrapper off its host shader's entry, which it leaves to a successor of a later run.
    static void OnDestroyRShader(RShader& shader);
    /// The shader of that name that was wrapped last. A missing name is logged, once.
    static Ref<RShader> Find(std::string_view shaderName);

    /// Call once the shaders of the shader bundle are wrapped.
    static void InitializeBuiltinShaders();
    /// Null until `InitializeBuiltinShaders` has found it.
    static RShader* GetErrorShader();
};

}  // namespace skiff
