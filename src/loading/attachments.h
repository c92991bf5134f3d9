#pragma once

#include <string_view>
#include <vector>

#include "host/base/enum_names.h"

namespace skiff {
namespace host {
class GameObject;
}

/// The kinds of asset that are loaded ahead of need.
SKIFF_ENUM(PreloadType, int, Texture, Mesh, SpriteAtlas, GPUSkinAnimationClip, RAnimationClip, GameObject,
           AnimationClip, PlayableAsset);

/// An asset that a template refers to. The names are texts of the string pool.
struct AttachedAsset {
    int guidStrId = 0;
    std::string_view bundleName;
    std::string_view assetName;
    PreloadType type{};
};

/// What the attachment components of a template's root refer to, as often as they do: textures, then meshes.
std::vector<AttachedAsset> GetAttachedAssets(host::GameObject& prefab);

}  // namespace skiff
