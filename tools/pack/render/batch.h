#pragma once

#include <map>
#include <optional>

#include "host/base/ref.h"
#include "pack/gfx/host_assets.h"
#include "pack/render/material_source.h"
#include "render/batch/batch_types.h"
#include "render/batch/shaders.h"

namespace skiff {
class PostProfile;
class QelRenderPipelineAsset;
}  // namespace skiff

/// What the batch renderer needs of the content.
namespace skiff::pack {

/// Where a shader finds its values among the rows.
struct BatchLayout {
    std::string shaderName;
    std::vector<std::pair<std::string, RBatchShaders::PropertyType>> properties;
    std::vector<std::string> dynamicProperties;
    std::vector<std::string> textures;
};

/// Gives a shader that takes its inputs from "include/inputs.glsl" a batch twin of each pass that the batch pipeline
/// draws. Any other is left alone, and has no layout.
std::optional<BatchLayout> PrepareForBatching(ShaderFile& shader);
/// The lines that go before its text in the bundle of one buffer form.
std::string GetFormDirectives(const BatchLayout& layout, BatchBufferType form);

/// The layouts, and which textures may lie in arrays.
void PackBatchTables(Package& package, std::span<const BatchLayout> layouts,
                     std::span<const host::ShaderSource> shaders, std::span<const MaterialSource> materials);
/// Puts these textures into one array of their own, in this order of slices, unless an array of the same textures in
/// the same order is there already: they then share it. A texture lies in one array only, so when some of them are
/// in another array, nothing is added and that array's name is returned. Stages up to the scenes' may add groups to
/// those of the content's settings.
std::optional<std::string> AddTextureGroup(Package& package, std::string name, std::vector<int> guids);
/// Writes the groups, and which textures may lie in arrays.
void PackBatchTextureGroups(Package& package);
/// Every kind of device and quality level starts from the pipeline asset's values.
void PackBatchPipelineSettings(Package& package, const QelRenderPipelineAsset& asset);
void PackBatchVolumeSettings(Package& package, const std::map<std::string, Ref<PostProfile>>& profiles);

}  // namespace skiff::pack
