#pragma once

#include <string>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff::host {

/// How a model's skeleton is laid out: which transform each path that clips name stands for on this model. One
/// avatar is shared by every animator of the model, and swapping it rebinds the animator, so one set of clips can
/// drive models whose hierarchies differ. A path the avatar does not list is taken as it is.
class Avatar final : public NamedObject {
public:
    static const AssetType kAssetType;

    struct Bone {
        /// The path as clips name it.
        std::string name;
        /// The path below the animator on this model.
        std::string path;

        template <class Archive>
        void Transfer(Archive& archive) {
            archive(name, path);
        }
    };

    Avatar() = default;
    Avatar(std::string_view name, std::vector<Bone> bones) : NamedObject(name), bones(std::move(bones)) {}

    std::string_view Resolve(std::string_view path) const;
    std::span<const Bone> GetBones() const { return bones; }
    /// False once destroyed.
    bool IsValid() const { return !IsDestroyed(); }

    Bytes Serialize() const;

private:
    void FreeResources() override { bones = {}; }

    std::vector<Bone> bones;
};

}  // namespace skiff::host
