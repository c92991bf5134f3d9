/*
 * Finds asset types from two sources: a fixed list of the host's own, and those added at run time
 * by `RegisterAssetType`.
 */
#include <algorithm>
#include <vector>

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
    &Cubemap::kAssetType,
};

// Both are kept as pointers, so a registered type must live as long as lookups are made.
struct RegisteredType {
    const AssetType* type;
    const std::type_info* native;
};

// A static within the function is built on first use, so it is ready even for a registration that
// runs while other globals are still being set up.
std::vector<RegisteredType>& Registered() {
    static std::vector<RegisteredType> types;
    return types;
}

}  // namespace

const AssetType* FindAssetType(std::string_view name) {
    // The fixed list is searched first, so a registered type with the same name as one in it is
    // not found by name.
    for (const AssetType* type : kAssetTypes)
        if (type->name == name) return type;
    for (const RegisteredType& registered : Registered())
        if (registered.type->name == name) return registered.type;
    return nullptr;
}

const AssetType* FindAssetType(const std::type_info& native) {
    for (const RegisteredType& registered : Registered())
        if (*registered.native == native) return registered.type;
    return nullptr;
}

void RegisterAssetType(const AssetType& type, const std::type_info& native) {
    // Types are told apart by address, not by name. Registering one again keeps the first entry,
    // including its `native`.
    if (std::ranges::none_of(Registered(), [&](const RegisteredType& known) { return known.type == &type; }))
        Registered().push_back({&type, &native});
}

}  // namespace skiff::host
