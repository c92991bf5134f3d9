/*
 * Keeps an avatar as its name and a list of path pairs, stored and read through one record type.
 */
#include "host/animation/avatar.h"

#include "host/animation/asset_archive.h"

namespace skiff::host {
namespace {

using AvatarRecord = NamedRecord<std::vector<Avatar::Bone>>;

}  // namespace

const AssetType Avatar::kAssetType{"avatar", [](AssetStream& stream, AssetBundle&) -> Ref<Object> {
                                       AvatarRecord record = ReadRecord<AvatarRecord>(stream);
                                       return MakeRef<Avatar>(record.name, std::move(record.data));
                                   }};

// Takes the first match in list order. The view points into a bone or back into the argument, so
// it must not outlive either.
std::string_view Avatar::Resolve(std::string_view path) const {
    for (const Bone& bone : bones)
        if (bone.name == path) return bone.path;
    return path;
}

Bytes Avatar::Serialize() const {
    return WriteRecord(AvatarRecord{GetName(), bones});
}

}  // namespace skiff::host
