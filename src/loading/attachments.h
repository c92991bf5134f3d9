#pragma once

#include <optional>
#include <string>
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

/// The guid id of a timeline clip that is named by its bundle and asset instead.
constexpr int kAttachedByName = -1;

/// An asset that a template refers to. The names are texts of the string pool.
struct AttachedAsset {
    int guidStrId = 0;
    std::string_view bundleName;
    std::string_view assetName;
    /// None for a track's clip of a kind that is not loaded ahead of need, whose track's kind `trackType` names.
    std::optional<PreloadType> type;
    std::string trackType;
};

/// What the attachment components of a template's root refer to, as often as they do: the textures of its materials,
/// its meshes, then its timeline and the clips of the timeline's tracks.
std::vector<AttachedAsset> GetAttachedAssets(host::GameObject& prefab);

}  // namespace skiff
