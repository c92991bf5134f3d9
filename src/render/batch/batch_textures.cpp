/*
 * Keeps one entry of batch textures for a shared material, in a table indexed by material id, and
 * turns its textures into slice numbers for the shader. An entry is created with its slots laid
 * out but no textures; UpdateSharedMaterialBatchTextures fills them from the material, and
 * CopyIndexToDestBuffer writes out the slices of the textures drawn with. Clearing the table and
 * reading textures again both call OnArraysChanged, so that RBatchBindContext works out its kept
 * arrays again.
 */
#include "render/batch/batch_textures.h"

#include <algorithm>

#include "render/batch/batch_engine.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// By material id.
std::vector<std::shared_ptr<MaterialBatchTextures>> allMaterialBatchTextures;

}  // namespace

const RBatchTextures::PropertyItem* MaterialBatchTextures::Find(int nameId) const {
    const auto found = std::ranges::find(properties, nameId, &RBatchTextures::PropertyItem::nameId);
    return found != properties.end() ? &*found : nullptr;
}

RTexture2D* MaterialBatchTextures::GetTexture(int nameId) const {
    const RBatchTextures::PropertyItem* property = Find(nameId);
    return property ? property->texture.Get() : nullptr;
}

void RBatchTextures::OnGameStop() {
    allMaterialBatchTextures.clear();
    OnArraysChanged();
}

void RBatchTextures::TryCreateMaterialBatchTextures(RBatchMaterial& batchMaterial, bool isForceUseBatchTexture) {
    if ((!RBatchEngine::isUseRBatchDraw && !isForceUseBatchTexture) || batchMaterial.materialBatchTextures) return;
    const int id = batchMaterial.sharedMaterialId, materialCount = MaterialDatas::GetMaterialDataCount();
    const RBatchShaderItem* layout = batchMaterial.shader ? batchMaterial.shader->GetBatchShaderItem() : nullptr;
    // Ids of 0 and below are refused, so element 0 of the table stays empty.
    if (id <= 0 || id >= materialCount || !layout || layout->batchTextures.empty()) return;

    if (std::ssize(allMaterialBatchTextures) < materialCount) allMaterialBatchTextures.resize(materialCount);
    std::shared_ptr<MaterialBatchTextures>& entry = allMaterialBatchTextures[id];
    if (!entry) {
        entry = std::make_shared<MaterialBatchTextures>();
        // A slot is numbered by the entry's length before the push, so the third pair of the
        // layout gets slot 2.
        for (const auto& [nameId, batchNameId] : layout->batchTextures)
            entry->properties.push_back({nameId, batchNameId, entry->GetPropertyCount(), nullptr});
    }
    batchMaterial.materialBatchTextures = entry;
}

bool RBatchTextures::UpdateSharedMaterialBatchTextures(RBatchMaterial& batchMaterial) {
    if (!batchMaterial.materialBatchTextures || !batchMaterial.HasMaterial()) return false;
    RMaterial& material = *batchMaterial.material;
    std::vector<PropertyItem>& properties = batchMaterial.materialBatchTextures->properties;
    // A texture that is unloaded does not tell its materials.
    const bool areAllAlive =
        std::ranges::all_of(properties, [](const PropertyItem& item) { return bool(item.texture); });
    // TakeTextureChange stands first so that it is called even when a texture that is gone already
    // forces the reading.
    if (!batchMaterial.TakeTextureChange() && areAllAlive) return false;

    OnArraysChanged();
    for (PropertyItem& property : properties) {
        // A texture of another type casts to null and gives way to the shader's default, just as a
        // missing one does.
        property.texture = dynamic_cast<RTexture2D*>(material.GetTexture(property.nameId));
        if (!property.texture)
            property.texture =
                ShaderMetas::GetDefaultTexture(batchMaterial.shader->GetShaderMetaItem(), property.nameId);
    }
    return true;
}

int RBatchTextures::GetTextureIndex(const RTexture2D* texture) {
    return texture && texture->textureGroup ? texture->textureIndex : kNoSlice;
}

void RBatchTextures::CopyIndexToDestBuffer(const RBatchMaterial& batchMaterial, std::span<Vector4> rows) {
    // The caller provides at least one row per slot. With slot 2 in slice 5, rows[2] becomes {5,
    // 0, 0, 0}; a texture in no array gives -1 in x.
    for (int slot = 0; slot < batchMaterial.materialBatchTextures->GetPropertyCount(); ++slot)
        rows[slot] = {static_cast<float>(GetTextureIndex(batchMaterial.GetDrawnTexture(slot))), 0, 0, 0};
}

}  // namespace skiff
