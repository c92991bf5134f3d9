#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"

namespace skiff {

class MemStream;

/// The directory of all native-data bundles: what kind of records each holds, and where each asset's record begins.
class NativeDataBundles {
public:
    SKIFF_MEMBER_ENUM(AssetType, int, Unknown, Mesh, Texture, SpriteAtlas, GPUSkinAnimationClip, RAnimationClip,
                      SkeletonData, MiscBundle);

    struct Record {
        AssetType assetType = AssetType::Unknown;
        int offset = 0;
    };

    // The directory belongs to the asset version, not to a run of the game: a stop only marks the run as over.
    static void Initialize();
    static void OnGameStop();
    static bool IsInitialized();

    /// Also enters every bundle in the manifest.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// `record` takes the bundle's kind also when the bundle lacks the asset; an unknown bundle leaves it `Unknown`.
    static bool TryGetAssetBufferOffset(std::string_view abName, std::string_view assetName, Record& record);
    /// Appends, in directory order.
    static void GetAllAssetsName(std::string_view abName, std::vector<std::string>& names);
    static void TryChangeAssetBufferOffsetForLang(std::string_view abName, std::string_view assetName, int offset);
};

}  // namespace skiff
