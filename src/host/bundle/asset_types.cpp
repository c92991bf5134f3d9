#include "host/animation/avatar.h"
#include "host/animation/controller.h"
#include "host/bundle/asset_type.h"
#include "host/bundle/audio_assets.h"
#include "host/bundle/text_asset.h"
#include "host/font/font.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/timeline/timeline_asset.h"

namespace skiff::host {
namespace {

/// The types that a load by name alone can give.
constexpr const AssetType* kAssetTypes[] = {
    &TextAsset::kAssetType,     &Shader::kAssetType,        &Material::kAssetType,      &Texture2D::kAssetType,
    &Font::kAssetType,          &AnimationClip::kAssetType, &Avatar::kAssetType,        &AnimatorController::kAssetType,
    &TimelineAsset::kAssetType, &kAudioClipAssetType,       &kAudioMixerGroupAssetType, &Mesh::kAssetType,
};

}  // namespace

const AssetType* FindAssetType(std::string_view name) {
    for (const AssetType* type : kAssetTypes)
        if (type->name == name) return type;
    return nullptr;
}

}  // namespace skiff::host
