#pragma once

#include <array>
#include <string>

#include "host/gfx/property_block.h"
#include "host/gfx/shader.h"

namespace skiff::host {

/// A shader with values for its properties. It has the properties that the shader declares, starting at their defaults,
/// and any others that were set on it. With no shader, or a destroyed one, it draws as the error shader.
class Material final : public NamedObject, public PropertyAccess<Material> {
public:
    static const AssetType kAssetType;

    explicit Material(Shader* shader);

    /// A new material with the same name, shader, values, keywords and queue.
    Ref<Material> Clone() const;

    Shader* GetShader() const { return shader.Get(); }
    /// Values stay, and so do the keywords that the new shader declares. The queue becomes the shader's.
    void SetShader(Shader* value);

    /// Takes over all values, the keywords and the queue, and keeps its own shader.
    void CopyPropertiesFrom(const Material& source);
    /// Takes over the values of the properties that both have.
    void CopyMatchingPropertiesFrom(const Material& source);

    Texture* GetMainTexture() const { return GetTexture(BuiltinIds::Get().mainTex); }
    void SetMainTexture(Texture* texture) { SetTexture(BuiltinIds::Get().mainTex, texture); }
    Vector2 GetTextureScale(PropertyId texture) const;
    void SetTextureScale(PropertyId texture, const Vector2& scale);
    Vector2 GetTextureOffset(PropertyId texture) const;
    void SetTextureOffset(PropertyId texture, const Vector2& offset);
    std::vector<PropertyId> GetTexturePropertyIds() const;

    int GetRenderQueue() const;
    /// A negative value gives the shader's queue back.
    void SetRenderQueue(int queue) {
        if (queue != renderQueue) CountWatchedChange();
        renderQueue = queue;
    }

    /// A keyword that the shader does not declare stays disabled.
    void SetKeyword(KeywordId keyword, bool isEnabled);
    void EnableKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), true); }
    void DisableKeyword(std::string_view keyword) { SetKeyword(PropertyToId(keyword), false); }
    bool IsKeywordEnabled(std::string_view keyword) const;
    std::vector<std::string> GetShaderKeywords() const;
    void SetShaderKeywords(std::span<const std::string> keywords);
    uint64_t GetKeywordMask() const { return keywordMask; }

    int GetPassCount() const { return shader ? shader->GetPassCount() : 0; }
    /// -1 when the shader has no such pass.
    int FindPass(std::string_view passName) const { return shader ? shader->FindPass(passName) : -1; }
    /// Compiles the pass for the present keywords, at once, and chooses it for `Graphics::DrawMeshNow`. False when
    /// there is no such pass or it does not compile.
    bool SetPass(int pass);

    /// Two materials of one version hold the same values, as a clone does until either is changed.
    uint64_t GetPropertyVersion() const { return properties.GetVersion(); }
    const PropertyValue* Find(PropertyId id) const { return properties.Find(id); }
    PropertyValue& Edit(PropertyId id) {
        CountChangeOf(id);
        return properties.Edit(id);
    }
    void SetUnlessSame(PropertyId id, PropertyValue::Kind kind, const Vector4& vector, Texture* texture) {
        CountChangeOf(id);
        properties.SetUnlessSame(id, kind, vector, texture);
    }

    /// A count, over all materials, of the changes that can alter how a material draws rather than what it draws
    /// with: of a queue, a shader, a material's whole set of values, and of the properties given to `Watch`. One who
    /// keeps answers taken from many materials, as the batch renderer does for every renderer, knows them current
    /// while the count stands, without visiting the materials. It never stands at 0.
    static uint64_t GetWatchedChanges() { return watchedChanges; }
    /// Up to `kMaxWatched` properties; more are refused, and false tells the caller not to rely on the count.
    static bool Watch(PropertyId id);
    /// For a change made beside the materials, such as a wrapper's own copy of a value.
    static void CountWatchedChange() { ++watchedChanges; }
    static void CountChangeOf(PropertyId id) {
        for (int i = 0; i < watchedCount; ++i) {
            if (watchedIds[i] == id) return CountWatchedChange();
        }
    }
    static constexpr int kMaxWatched = 8;

private:
    void FreeResources() override;
    Vector4 GetScaleOffset(PropertyId texture) const;
    void AddMissingDefaults();
    void CopyKeywords(const Shader* from, uint64_t mask);

    static inline uint64_t watchedChanges = 1;
    static inline std::array<PropertyId, kMaxWatched> watchedIds{};
    static inline int watchedCount = 0;

    Ref<Shader> shader;
    PropertyBlock properties;
    uint64_t keywordMask = 0;
    int renderQueue = -1;
};

}  // namespace skiff::host
