/*
 * Holds a shader's property values together with keyword bits and a render queue, and keeps them
 * fitting when the shader or the values are replaced. A keyword bit is a position in one shader's
 * keyword list, so a mask is carried to another shader by keyword and not by bit. After such a
 * replacement, missing properties are filled with the shader's defaults. Changes that can alter
 * how a material draws also raise a count shared by all materials.
 */
#include "host/gfx/material.h"

#include <algorithm>
#include <span>

#include "host/gfx/graphics.h"

namespace skiff::host {
namespace {

const Vector4 kUnscaled{1, 1, 0, 0};

}  // namespace

Material::Material(Shader* shader) : shader(shader) {
    if (shader) SetName(shader->GetName());
    AddMissingDefaults();
}

bool Material::Watch(PropertyId id) {
    const auto watched = std::span(watchedIds).first(watchedCount);
    // A property watched already succeeds without taking another slot, even when all slots are in
    // use.
    if (std::ranges::find(watched, id) != watched.end()) return true;
    if (watchedCount == kMaxWatched) return false;
    watchedIds[watchedCount++] = id;
    return true;
}

void Material::FreeResources() {
    CountWatchedChange();
    shader = nullptr;
    properties = {};
}

Ref<Material> Material::Clone() const {
    auto clone = MakeRef<Material>(nullptr);
    clone->SetName(GetName());
    // The shader must be in place before the copy, which looks up keyword bits and defaults in it.
    clone->shader = shader;
    clone->CopyPropertiesFrom(*this);
    return clone;
}

void Material::AddMissingDefaults() {
    if (!shader) return;
    for (const ShaderProperty& property : shader->GetSource().properties) {
        // Values that are already set win over defaults, so this can run again after each change
        // of shader.
        if (HasProperty(property.id)) continue;
        if (property.type == ShaderPropertyType::Float) {
            SetFloat(property.id, property.value.x);
        } else if (property.type != ShaderPropertyType::Texture) {
            SetVector(property.id, property.value);
        } else {
            SetTexture(property.id, nullptr);
            // Writes back a scale and offset that were set before the texture was, or the unscaled
            // value if there are none.
            SetVector(GetScaleOffsetId(property.id), GetScaleOffset(property.id));
        }
    }
}

// Takes the mask by value because `keywordMask` is zeroed before the old bits are read. If the old
// list is A, B, C and the mask is binary 101, A and C are set again; a shader that declares only C
// ends with mask 1.
void Material::CopyKeywords(const Shader* from, uint64_t mask) {
    keywordMask = 0;
    if (!from) return;
    const std::vector<KeywordId>& keywords = from->GetSource().keywords;
    for (std::size_t bit = 0; bit < keywords.size(); ++bit) {
        if (mask >> bit & 1) SetKeyword(keywords[bit], true);
    }
}

void Material::SetShader(Shader* value) {
    if (value == GetShader()) return;
    CountWatchedChange();
    // The reference keeps the old shader's keyword list alive until the bits have been translated,
    // even if that shader was destroyed.
    const Ref<Shader> previous = std::exchange(shader, value);
    CopyKeywords(previous.GetEvenIfDestroyed(), keywordMask);
    renderQueue = -1;
    AddMissingDefaults();
}

void Material::CopyPropertiesFrom(const Material& source) {
    CountWatchedChange();
    properties = source.properties;
    CopyKeywords(source.GetShader(), source.keywordMask);
    renderQueue = source.renderQueue;
    AddMissingDefaults();
}

void Material::CopyMatchingPropertiesFrom(const Material& source) {
    for (const PropertyId id : properties.GetIds()) {
        // The ids are this material's own, so `Find(id)` has a value to compare. A property whose
        // kind differs, such as a float against a vector, keeps its value.
        const PropertyValue* value = source.Find(id);
        if (value && value->kind == Find(id)->kind) Edit(id) = *value;
    }
}

Vector4 Material::GetScaleOffset(PropertyId texture) const {
    const PropertyId id = GetScaleOffsetId(texture);
    return HasVector(id) ? GetVector(id) : kUnscaled;
}

Vector2 Material::GetTextureScale(PropertyId texture) const {
    const Vector4 value = GetScaleOffset(texture);
    return {value.x, value.y};
}

Vector2 Material::GetTextureOffset(PropertyId texture) const {
    const Vector4 value = GetScaleOffset(texture);
    return {value.z, value.w};
}

void Material::SetTextureScale(PropertyId texture, const Vector2& scale) {
    // Scale and offset share one vector, scale in x and y, offset in z and w, so setting one must
    // read the other first. Scale (2, 2) on an untouched texture stores (2, 2, 0, 0).
    const Vector2 offset = GetTextureOffset(texture);
    SetVector(GetScaleOffsetId(texture), {scale.x, scale.y, offset.x, offset.y});
}

void Material::SetTextureOffset(PropertyId texture, const Vector2& offset) {
    const Vector2 scale = GetTextureScale(texture);
    SetVector(GetScaleOffsetId(texture), {scale.x, scale.y, offset.x, offset.y});
}

std::vector<PropertyId> Material::GetTexturePropertyIds() const {
    std::vector<PropertyId> ids;
    for (const PropertyId id : properties.GetIds()) {
        if (HasTexture(id)) ids.push_back(id);
    }
    return ids;
}

int Material::GetRenderQueue() const {
    // Zero is a queue of its own; only negative values defer to the shader.
    if (renderQueue >= 0) return renderQueue;
    return shader ? shader->GetRenderQueue() : RenderQueue::kGeometry;
}

void Material::SetKeyword(KeywordId keyword, bool isEnabled) {
    // Without a shader the bit is 0, and both branches below leave the mask as it is.
    const uint64_t bit = shader ? shader->GetKeywordBit(keyword) : 0;
    keywordMask = isEnabled ? keywordMask | bit : keywordMask & ~bit;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return shader && (keywordMask & shader->GetKeywordBit(PropertyToId(keyword))) != 0;
}

std::vector<std::string> Material::GetShaderKeywords() const {
    std::vector<std::string> enabled;
    if (!shader) return enabled;
    for (const KeywordId keyword : shader->GetSource().keywords) {
        if (keywordMask & shader->GetKeywordBit(keyword)) enabled.push_back(GetPropertyName(keyword));
    }
    return enabled;
}

void Material::SetShaderKeywords(std::span<const std::string> keywords) {
    keywordMask = 0;
    for (const std::string& keyword : keywords) EnableKeyword(keyword);
}

bool Material::SetPass(int pass) {
    // The pass is handed on before the program is looked up, so a false result does not mean that
    // the earlier choice still stands.
    Graphics::SetImmediatePass(*this, pass);
    return shader && shader->GetProgram(pass, keywordMask);
}

}  // namespace skiff::host
