/*
 * Keeps a table of post-effect names and masks as the current asset, and uses it to switch bits in
 * a material's int property. The operations by name look the mask up in the current asset and pass
 * it to their overload by mask, which does the work on the material. The shader keyword follows
 * the resulting value, so both are changed together here.
 */
#include "gameplay/render_settings.h"

#include "host/base/format.h"
#include "host/base/log.h"

namespace skiff {
namespace {

constexpr std::string_view kPostEffectType = "_PostEffectType";
constexpr std::string_view kPostEffectKeyword = "ENABLE_POST_EFFECT";

// The id is looked up on the first call and kept, so no host call is made while static objects are
// still being initialised.
host::PropertyId PostEffectType() {
    static const host::PropertyId id = host::PropertyToId(kPostEffectType);
    return id;
}

// Guards the operations on materials: a null or destroyed material, or one whose shader lacks the
// property, is left alone without a log line.
bool HasPostEffects(const host::Material* material) {
    return material && !material->IsDestroyed() && material->HasInt(PostEffectType());
}

/// A count of keywords, then each one's mask and name.
Ref<host::Object> ReadKeywordAsset(host::AssetStream& stream, host::AssetBundle&) {
    std::vector<OptimizeShaderKeywordAsset::Keyword> keywords(stream.ReadCount());
    for (auto& keyword : keywords) {
        keyword.mask = stream.ReadInt();
        keyword.key = stream.ReadShortString();
    }
    return MakeRef<OptimizeShaderKeywordAsset>(std::move(keywords));
}

}  // namespace

const host::AssetType OptimizeShaderKeywordAsset::kAssetType{"optimizeshaderkeywordasset", ReadKeywordAsset};

OptimizeShaderKeywordAsset::OptimizeShaderKeywordAsset(std::vector<Keyword> table) : keywords(std::move(table)) {
    for (const Keyword& keyword : keywords) {
        // try_emplace keeps an entry that exists. With {1, "A"} and then {2, "A"}, "A" stays at 1,
        // while mask 2 still maps back to "A".
        key2IndexMap.try_emplace(keyword.key, keyword.mask);
        index2Keymap.try_emplace(keyword.mask, keyword.key);
    }
    // The static holds a reference of its own, so the asset stays alive until another one replaces
    // it or it is cleared.
    instance = Ref(this);
}

void OptimizeShaderKeywordAsset::FreeResources() {
    // A newer asset may already be current when an older one is freed; the comparison keeps the
    // older from dropping it.
    if (instance.Get() == this) instance = nullptr;
    keywords.clear();
    key2IndexMap.clear();
    index2Keymap.clear();
    Object::FreeResources();
}

bool OptimizeShaderKeywordAsset::TryGetMask(std::string_view key, int& mask) {
    // Set first, so that a failed lookup leaves 0 and not the caller's old value.
    mask = 0;
    if (instance) {
        if (const auto found = instance->key2IndexMap.find(key); found != instance->key2IndexMap.end()) {
            mask = found->second;
            return true;
        }
    }
    Log::Error("EnableKeyword Fail! Not Exist Key:{0}", key);
    return false;
}

void OptimizeShaderKeywordAsset::EnableKeyword(host::Material* material, std::string_view key, bool isSingle) {
    if (!instance) return;
    const auto found = instance->key2IndexMap.find(key);
    if (found == instance->key2IndexMap.end()) {
        Log::Error("EnableKeyword Fail! Not Exist Key:{0}", key);
        return;
    }
    EnableKeyword(material, found->second, isSingle);
}

void OptimizeShaderKeywordAsset::EnableKeyword(host::Material* material, int mask, bool isSingle) {
    if (!HasPostEffects(material)) return;
    // With bits 3 set and mask 4, single gives 4 and joined gives 3 | 4 = 7.
    const int value = isSingle ? mask : mask | material->GetInt(PostEffectType());
    material->SetInt(PostEffectType(), value);
    if (value > 0) material->EnableKeyword(kPostEffectKeyword);
}

void OptimizeShaderKeywordAsset::DisableKeyword(host::Material* material, std::string_view key) {
    if (!instance) return;
    const auto found = instance->key2IndexMap.find(key);
    if (found == instance->key2IndexMap.end()) {
        Log::Error("DisableKeyword Fail! Not Exist Key:{0}", key);
        return;
    }
    DisableKeyword(material, found->second);
}

void OptimizeShaderKeywordAsset::DisableKeyword(host::Material* material, int mask) {
    if (!HasPostEffects(material)) return;
    // Clearing mask 2 from 7 leaves 5, and the keyword stays on; clearing it from 2 leaves 0, and
    // the keyword goes off.
    const int value = material->GetInt(PostEffectType()) & ~mask;
    material->SetInt(PostEffectType(), value);
    if (value < 1) material->DisableKeyword(kPostEffectKeyword);
}

void OptimizeShaderKeywordAsset::DisablePostEffect(host::Material* material) {
    if (!HasPostEffects(material)) return;
    // The old value decides about the keyword, so it is read before the property is set to 0.
    if (material->GetInt(PostEffectType()) > 0) material->DisableKeyword(kPostEffectKeyword);
    material->SetInt(PostEffectType(), 0);
}

void OptimizeShaderKeywordAsset::ClearInstance() {
    // The static is emptied before Destroy runs, and the local reference keeps the object alive
    // until Destroy has returned.
    if (const Ref<OptimizeShaderKeywordAsset> current = std::exchange(instance, nullptr)) current->Destroy();
}

std::string OptimizeShaderKeywordAsset::GetKeyword(int mask) const {
    const auto found = index2Keymap.find(mask);
    return found == index2Keymap.end() ? std::string() : found->second;
}

int OptimizeShaderKeywordAsset::GetKeywordMask(std::string_view key) const {
    const auto found = key2IndexMap.find(key);
    return found == key2IndexMap.end() ? 0 : found->second;
}

}  // namespace skiff
