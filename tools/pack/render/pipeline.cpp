/*
 * Builds the render pipeline asset from the game's settings and a defaults file and moves its
 * bundle from the hosted ones to the built-in ones, then turns each volume source into a profile
 * asset. The batch settings are taken from the finished asset, and the volume settings from the
 * map of profiles once it is filled.
 */
#include "pack/render/pipeline.h"

#include "host/base/format.h"
#include "pack/assets/field_assets.h"
#include "pack/render/batch.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/post/volume_components.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kDefaultsFile = "builtin/pipeline.json";
constexpr std::string_view kVolumeSuffix = ".volume.json";

}  // namespace

void PackPipeline(Package& package) {
    // The asset and its shaders are gathered like any bundle, which then ships with the client and not on the CDN.
    constexpr std::string_view kName = QelRenderPipelineAsset::kResourceName;
    const std::string bundle = ToLower(kName);
    const auto asset = AddFieldAsset<QelRenderPipelineAsset>(
        package, bundle, kName, {package.game["pipeline"], package.content.ReadOptionalJson(kDefaultsFile)});
    package.builtins.insert(package.hostBundles.extract(bundle));

    PackBatchPipelineSettings(package, *asset);

    std::map<std::string, Ref<PostProfile>> profiles;
    for (const AssetFile& file : package.content.Assets(kVolumeSuffix)) {
        // With the 12 characters of the suffix cut off, "night.volume.json" becomes "night.asset".
        const std::string name = file.name.substr(0, file.name.size() - kVolumeSuffix.size()) + ".asset";
        profiles.emplace(name,
                         AddFieldAsset<PostProfile>(package, file.bundle, name, {package.content.ReadJson(file.path)}));
    }
    PackBatchVolumeSettings(package, profiles);
}

}  // namespace skiff::pack
