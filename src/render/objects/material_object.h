#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/gfx/render_state.h"
#include "host/math/color.h"
#include "host/math/vector.h"
#include "render/objects/shader_object.h"

namespace skiff {

namespace host {
class Material;
}
class RBatchMaterial;
class RTexture;

/// A shader with values. They lie in a host material or, for a GL shader, in a property sheet that falls back on the
/// shader's defaults. Without either, as after `Destroy`, reads give defaults and writes do nothing. The queue,
/// keywords and passes exist on a host material only.
class RMaterial final : public RObject {
public:
    /// A missing shader is logged and replaced by the error shader.
    explicit RMaterial(RShader* shader);
    /// A clone with the same shader and material id. It starts with the values of a host material, but not of a sheet.
    explicit RMaterial(const RMaterial* source);
    /// For `RMaterials`, which keeps one wrapper for each host material.
    static Ref<RMaterial> InternalCreateInHostMaterial(host::Material& hostMaterial);

    host::Material* GetHostMaterial() const;
    RShader* GetShader() const { return m_shader.Get(); }
    void SetShader(RShader* shader);

    bool HasFloat(int id) const;
    bool HasInt(int id) const;
    bool HasColor(int id) const;
    bool HasVector(int id) const;
    bool HasTexture(int id) const;

    float GetFloat(int id) const;
    int GetInt(int id) const;
    Color GetColor(int id) const;
    Vector4 GetVector(int id) const;
    /// Of a host material's textures, only 2D ones are answered.
    RTexture* GetTexture(int id) const;
    /// Unlike `GetTexture`, this never answers a GL shader's default.
    RTexture* GetMainTexture() const;
    Vector2 GetTextureScale(int id) const;
    Vector2 GetTextureOffset(int id) const;
    std::vector<int> GetTexturePropertyNameIDs() const;

    void SetFloat(int id, float value);
    void SetInt(int id, int value);
    void SetColor(int id, const Color& value);
    void SetVector(int id, const Vector4& value);
    void SetTexture(int id, RTexture* texture);
    void SetMainTexture(RTexture* texture);
    void SetTextureScale(int id, const Vector2& scale);
    void SetTextureOffset(int id, const Vector2& offset);
    /// Does nothing unless both have a host material.
    void CopyMatchingPropertiesFromMaterial(const RMaterial* source);

    int GetRenderQueue() const;
    void SetRenderQueue(int queue);
    std::vector<std::string> GetShaderKeywords() const;
    void SetShaderKeywords(std::span<const std::string> keywords);
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    /// -1 when the shader has no such pass.
    int FindPass(std::string_view passName) const;

    /// Equal for two materials that hold the same values, as a clone does until either is changed; 0, never equal to
    /// another's, without a host material.
    uint64_t GetPropertyVersion() const;

    /// Read from "_CullMode" once, and then remembered; `Back` without that property.
    host::CullMode GetCullMode() const;
    void SetCullMode(host::CullMode mode);

    /// Prepares the material for another user. Its values, shader and id stay.
    void ClearMaterialData();

    /// Its record in the material database, or 0.
    int materialId = 0;
    bool isCloned = false;

private:
    /// Every later write goes through `MarkTextureChanged` or `TakeTextureChange`.
    bool isTextureDirty = true;

public:
    /// Whether a texture changed since the batch renderer last asked, which it then forgets. A new material has
    /// changed.
    bool TakeTextureChange() { return std::exchange(isTextureDirty, false); }
    /// Moved whenever a material comes to have a texture change to tell, so that one who found a material without one
    /// knows that it still has none while the count stands where it stood. Never 0.
    static uint32_t GetTextureChanges() { return textureChanges; }

    /// The batch material that took this one last.
    RBatchMaterial* batchMaterial = nullptr;

private:
    RMaterial();
    ~RMaterial() override;

    void Register();
    void MarkTextureChanged();
    void OnDestroy() override;
    host::Object* GetHostObject() const override;
    const RPropertySheet* GetShaderSheet() const;
    /// The value in this material's sheet, or else in its shader's; null when neither has it.
    template <class Values>
    auto* FindInSheets(Values RPropertySheet::*values, int id) const;
    /// Whether a sheet-backed material has the property: only a shader with default values tells which properties
    /// it has, so without one the answer is no, whatever this material's own sheet holds.
    template <class Values>
    bool HasInSheets(Values RPropertySheet::*values, int id) const;

    static inline uint32_t textureChanges = 1;

    Ref<host::Material> material;
    std::unique_ptr<RPropertySheet> propertySheet;
    Ref<RShader> m_shader;
    mutable std::optional<host::CullMode> m_cullMode;
};

/// The materials of a game run by their host material, and those that the pipelines draw their own passes with.
class RMaterials {
public:
    static void Initialize();
    static void OnGameStop();

    /// Null for null, and between two runs of a game.
    static RMaterial* GetOrCreateRMaterial(host::Material* hostMaterial);

    /// Takes the materials below, and the UI's default ones, from the material database. One that it lacks stays null.
    static void InitializeBuiltinMaterials();
    static bool IsBuilitinMaterialInitialized();

    static inline Ref<RMaterial> bloomPostMaterial;
    static inline Ref<RMaterial> colorLutPostMaterial;
    static inline Ref<RMaterial> uberPostMaterial;
    static inline Ref<RMaterial> blitMaterial;
    static inline Ref<RMaterial> finalBlitMaterial;
    static inline Ref<RMaterial> featureBlurMaterial;
    static inline Ref<RMaterial> copyDepthMaterial;
};

}  // namespace skiff
