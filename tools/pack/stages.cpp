#include "pack/stages.h"

#include "pack/animation/animations.h"
#include "pack/animation/gpu_skins.h"
#include "pack/animation/skeletons.h"
#include "pack/animation/timelines.h"
#include "pack/app/settings.h"
#include "pack/assets/stages.h"
#include "pack/gfx/host_assets.h"
#include "pack/loading/stages.h"
#include "pack/lua/scripts.h"
#include "pack/render/batch.h"
#include "pack/render/materials.h"
#include "pack/render/meshes.h"
#include "pack/render/pipeline.h"
#include "pack/scene/scenes.h"
#include "pack/text/fonts.h"
#include "pack/ui/ui_data.h"

namespace skiff::pack {
namespace {

using Stage = void (*)(Package&);

/// Everything that the packer does, in order. A stage may rely on what those above it left in Package::Shared.
constexpr Stage kStages[] = {
    PackTextAssets,

    // Shaders, textures, meshes and materials.
    PackHostGraphics,
    PackPictures,
    PackMeshes,
    PackMaterials,
    PackPipeline,
    PackAudioItems,
    // Bone textures and curve clips, which the templates' GPU-skin components name.
    PackGpuSkins,

    // UI clips, animator controllers, timelines and skeletons, which templates name.
    PackAnimations,
    PackTimelines,
    PackSkeletons,

    // Templates, UI data and the fonts that they name.
    PackUiData,
    PackHostTemplates,
    PackEmoji,
    PackArtFonts,
    PackSdfFonts,
    PackFonts,

    // Scene files and their index, after the materials and meshes that they name.
    PackScenes,
    // The texture arrays of the content and of the scenes' lightmaps.
    PackBatchTextureGroups,

    // Scripts and settings.
    PackScripts,
    PackAppSettings,

    PackAssetTables,
    PackLoadingSettings,

    // From here on no asset is added.
    PackBundles,
    PackLanguages,
    PackRelease,
};

}  // namespace

void RunStages(Package& package) {
    for (const Stage stage : kStages) stage(package);
}

}  // namespace skiff::pack
