/*
 * Lets the components of a profile be read from an asset of type "volume", one after another by
 * name.
 */
#include "render/pipeline/post/volume_components.h"

namespace skiff {

const host::AssetType PostProfile::kAssetType{"volume", host::ReadFields<PostProfile>};

template <class Component>
void PostProfile::DescribeComponent(host::FieldArchive& archive, std::string_view name) {
    // The test comes first so that Get is not reached for an effect the archive leaves out. The
    // name has to match the archive's spelling.
    if (archive.Has(name)) archive.Field(name, Get<Component>());
}

void PostProfile::Describe(host::FieldArchive& archive) {
    DescribeComponent<Bloom>(archive, "Bloom");
    DescribeComponent<ColorAdjustments>(archive, "ColorAdjustments");
    DescribeComponent<ColorLookup>(archive, "ColorLookup");
    DescribeComponent<WhiteBalance>(archive, "WhiteBalance");
    DescribeComponent<Tonemapping>(archive, "Tonemapping");
    DescribeComponent<FXAA>(archive, "FXAA");
    DescribeComponent<DepthOfField>(archive, "DepthOfField");
    DescribeComponent<Distortion>(archive, "Distortion");
    DescribeComponent<AmbientOcclusion>(archive, "AmbientOcclusion");
}

}  // namespace skiff
