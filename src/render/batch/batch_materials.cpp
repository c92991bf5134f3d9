/*
 * Works out what the batch renderer needs from a material and keeps it, so that drawing rarely has
 * to read the material itself. Passes are looked up once for each shader and copied into the
 * record of each renderer's material by `SetMaterial`. Render state and texture changes are kept
 * beside a global change count, and are read again only when that count has moved. `Clear` resets
 * the whole record, so nothing kept for one material is used for the next.
 */
#include "render/batch/batch_materials.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/base/log.h"
#include "object/node.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_textures.h"
#include "render/batch/shaders.h"
#include "render/components/renderer.h"
#include "render/objects/culling_inputs.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// No shader can have the last pass, the toon edge with a post effect.
constexpr std::string_view passNames[] = {"RBatch_Forward",         "RBatch_ToonEdge",
                                          "RBatch_OcclusionXRay",   "RBatch_ShadowProjection",
                                          "RBatch_KeywordCombined", "RBatch_Forward_PostEffect"};

// Keyed by shader, so the first material that asks fills the entry for all others with the same
// shader.
std::unordered_map<Ref<RShader>, RBatchMaterials::PassIndexes> passNameIndexDic;
/// Filled as flags are asked for, and emptied with the pass indexes at a stop.
std::unordered_map<int, std::vector<std::string_view>> keywordFlagNamesDic;

/// Whether the materials count every change of the properties that the render state is read from.
bool WatchRenderStateProperties() {
    const int ids[] = {RBatchCore::srcBlendID, RBatchCore::dstBlendID, RBatchCore::zwriteID, RBatchCore::zTestID};
    // A single property that cannot be watched makes this false. `TakeRenderState` then leaves its
    // stamp at 0, and the state is read anew for each request instead of being kept.
    return std::ranges::all_of(ids, [](int id) { return host::Material::Watch(id); });
}

}  // namespace

void RBatchMaterials::OnGameStop() {
    passNameIndexDic.clear();
    keywordFlagNamesDic.clear();
}

const RBatchMaterials::PassIndexes& RBatchMaterials::GetPassNameIndexs(const RMaterial& material) {
    RShader* shader = material.GetShader();
    if (!shader) return kNoPasses;
    const auto [entry, isNew] = passNameIndexDic.try_emplace(shader, kNoPasses);
    // Entries of an unordered map stay in place as it grows, so the returned reference holds until
    // `OnGameStop` clears the map.
    PassIndexes& indexes = entry->second;
    if (!isNew) return indexes;
    // There are fewer names than slots; the slot past the names keeps the -1 copied from
    // `kNoPasses`.
    std::ranges::transform(passNames, indexes.begin(), [&](std::string_view name) { return material.FindPass(name); });
    if (shader->GetShaderMetaItem())
        ShaderMetas::TryCreateDrawPasss(shader->GetName(), passNames, std::span(indexes).first(std::size(passNames)));
    return indexes;
}

int RBatchMaterials::GetPassNameIndex(const RMaterial& material, PassNameId passNameId) {
    // As an unsigned number a negative id becomes huge, so the one comparison below rejects ids
    // beyond either end.
    const auto slot = static_cast<std::size_t>(passNameId);
    return slot < kNoPasses.size() ? GetPassNameIndexs(material)[slot] : -1;
}

std::string_view RBatchMaterials::GetKeywordName(int keywordID) {
    const bool isNamed = keywordID >= 0 && keywordID < std::ssize(ShaderMetas::kDynamicKeywords);
    return isNamed ? ShaderMetas::kDynamicKeywords[keywordID] : "";
}

std::span<const std::string_view> RBatchMaterials::GetKeywordFlagNames(int keywordFlag) {
    // An entry is made even if no bit matches, so flag 0 keeps an empty list. Flag 5 gives the
    // names at 0 and 2. A list is not touched after it is filled, so the returned span holds until
    // the stop.
    const auto [entry, isNew] = keywordFlagNamesDic.try_emplace(keywordFlag);
    if (isNew) {
        for (int bit = 0; bit < std::ssize(ShaderMetas::kDynamicKeywords); ++bit) {
            if (keywordFlag & (1 << bit)) entry->second.push_back(ShaderMetas::kDynamicKeywords[bit]);
        }
    }
    return entry->second;
}

void RBatchMaterial::TakeRenderState() const {
    // Runs once, at the first request and before any value is read, so a change made after the
    // reading moves the count.
    static const bool isCounted = WatchRenderStateProperties();
    const RMaterial& from = *material;
    renderState = {.renderQueue = from.GetRenderQueue(),
                   .cullMode = from.GetCullMode(),
                   .srcBlend = from.GetFloat(RBatchCore::srcBlendID),
                   .dstBlend = from.GetFloat(RBatchCore::dstBlendID),
                   .zWrite = from.GetFloat(RBatchCore::zwriteID),
                   .zTest = from.GetFloat(RBatchCore::zTestID)};
    // `HasMaterial` trusts a stamp to say that the material was alive when it was taken; one that is being destroyed
    // has moved the count already, and will not move it again.
    const bool isLive = material && !from.IsBeingDestroyed();
    renderStateChanges = isCounted && isLive ? host::Material::GetWatchedChanges() : 0;
}

bool RBatchMaterial::TakeTextureChange() {
    const uint32_t changes = RMaterial::GetTextureChanges();
    if (textureChangesSeen == changes) return false;
    // The count was read before the material is asked, so a change that arrives in between is
    // looked for again next time. The count is remembered after a yes too, since the material has
    // then forgotten its change.
    const bool hasChanged = material->TakeTextureChange();
    textureChangesSeen = changes;
    return hasChanged;
}

void RBatchMaterial::Clear() {
    // Every field that the culling reads of a renderer's material changes here, and only here or in `SetMaterial`.
    RCullingInputs::CountChange();
    // Another record may have taken the same material since and set the pointer to itself; that
    // link must stay.
    if (material && material->batchMaterial == this) material->batchMaterial = nullptr;
    *this = {};
}

void RBatchMaterial::SetMaterial(RMaterial* value, const RGUIRenderer* renderer, bool isForceUseBatchTexture) {
    // Compares the pointer even of a destroyed material. A plain comparison would see null there,
    // and setting null would return early and keep what was copied from the dead one.
    if (material.GetEvenIfDestroyed() == value) return;
    Clear();
    material = value;
    if (!material) return;
    material->batchMaterial = this;
    shader = material->GetShader();

    // Only a UI batch renderer may go on without a shared material. For any other, or with no
    // renderer given, the passes stay at -1 and no batch textures are prepared.
    if (const auto mapping = MaterialDatas::TryGetMappingSharedMaterial(value)) {
        sharedMaterial = mapping->sharedMaterial;
        sharedMaterialId = mapping->sharedMaterialId;
        keywordIndex = mapping->keywordIndex;
    } else if (!renderer || !renderer->batchData.isUIBatchRenderer) {
        return Report(
            "[RBatchMaterial] SetMaterial, 找不到匹配的共享材质球，可能导致渲染错误!!! {0}, material:{1}, shader:{2}",
            renderer);
    }
    if (!shader) return;
    passNameIndexs = RBatchMaterials::GetPassNameIndexs(*material);
    // A missing forward pass is reported but does not stop the setup; the boot UI shader is
    // expected to lack it.
    if (GetBatchForwardIndex() < 0 && shader->GetName() != RShaders::bootUIShaderName) {
        Report(
            "[RBatchMaterial] SetMaterial, 注意该材质球不支持Rbatch, 可能导致渲染错误!!! {0}, material:{1}, shader:{2}",
            renderer);
    }
    const RBatchShaderItem* layout = shader->GetBatchShaderItem();
    isUseBatchMaterial = layout && layout->isUseBatchMaterial;
    RBatchTextures::TryCreateMaterialBatchTextures(*this, isForceUseBatchTexture);
}

void RBatchMaterial::Report(std::string_view text, const RGUIRenderer* renderer) const {
    Log::Error(text, renderer && renderer->node ? renderer->node->GetDebugName() : "", material->GetName(),
               shader ? shader->GetName() : "");
}

void RBatchMaterial::SetKeyword(int keywordID, bool isEnabled) {
    const int bit = ShiftLeft(1, keywordID);
    // Returning when the bit already agrees is what lets the XOR below set or clear it: enabling
    // keyword 2 on flag 1 gives 5, and disabling keyword 0 then gives 4.
    if (!material || ((dynamicKeywordFlag & bit) != 0) == isEnabled) return;
    dynamicKeywordFlag ^= bit;
    const std::string_view name = RBatchMaterials::GetKeywordName(keywordID);
    isEnabled ? material->EnableKeyword(name) : material->DisableKeyword(name);
}

void RBatchMaterial::SetTexture(int nameId, RTexture2D* texture) {
    if (!material) return;
    if (material == sharedMaterial) return material->SetTexture(nameId, texture);
    // Comes before both branches, since removing an override changes the drawn texture as much as
    // adding one.
    RBatchTextures::OnArraysChanged();
    const RBatchTextures::PropertyItem* property =
        materialBatchTextures ? materialBatchTextures->Find(nameId) : nullptr;
    // An override needs the slot of its property, so without batch textures, or for a property
    // they lack, the call only removes.
    if (!IsAlive(texture) || !property) {
        std::erase_if(overrideBatchTextures, [&](const OverrideRTextureItem& item) { return item.nameId == nameId; });
        return;
    }
    // A property's override keeps its place in the list and takes the new texture.
    const auto found = std::ranges::find(overrideBatchTextures, nameId, &OverrideRTextureItem::nameId);
    if (found != overrideBatchTextures.end()) {
        found->texture = texture;
    } else {
        overrideBatchTextures.push_back({nameId, texture, property->slotIndex});
    }
}

RTexture2D* RBatchMaterial::GetOverrideRTexture(int nameId) const {
    const auto found = std::ranges::find(overrideBatchTextures, nameId, &OverrideRTextureItem::nameId);
    // Null also when the override's texture has been destroyed, so `GetDrawnTexture` falls back to
    // the shared material's.
    return found != overrideBatchTextures.end() ? found->texture.Get() : nullptr;
}

RTexture2D* RBatchMaterial::GetDrawnTexture(int slotIndex) const {
    // The batch textures must exist and the slot must be one of theirs; neither is checked here.
    const RBatchTextures::PropertyItem& property = materialBatchTextures->properties[slotIndex];
    RTexture2D* own = overrideBatchTextures.empty() ? nullptr : GetOverrideRTexture(property.nameId);
    return own ? own : property.texture.Get();
}

}  // namespace skiff
