// The assets inside a bundle file of the host's asset store, each loaded as the type that its table gives: shaders,
// pictures, fonts, clips, avatars, animator controllers, timelines, prefabs and the setting types. Templates and the
// layers' setting types are loaded by their type, as their pools and layers load them; templates get the components
// and state behaviours that the client registers.
//
// The input is the bundle's body, which the harness puts behind the mark and checksum that a bundle file begins with,
// so that damaged assets get past the check (the harness host_bundle reads whole files).

#include <lzma.h>

#include "assets/host_prefab_pools.h"
#include "fuzz/harness.h"
#include "gameplay/host_types.h"
#include "gameplay/render_settings.h"
#include "host/bundle/asset_bundle.h"
#include "loading/languages/language_loading_setting.h"
#include "pack/byte_writer.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/post/volume_components.h"
#include "scene/draw/brush_plants.h"
#include "scene/draw/scene_draw.h"
#include "world/effects/particles/gpu_particle.h"

namespace skiff::fuzz {
namespace {

/// The types that only a load that names its type reads: templates, and the setting types of the layers.
const host::AssetType* const kNamedTypes[] = {
    &kPrefabType,
    &PostProfile::kAssetType,
    &QelRenderPipelineAsset::kAssetType,
    &PlantsBrushData::kAssetType,
    &ShaderWarmupSetting::kAssetType,
    &OptimizeShaderKeywordAsset::kAssetType,
    &LanguageLoadingSetting::kAssetType,
};

}  // namespace
}  // namespace skiff::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    static const bool isRegistered = [] {
        RSceneDraw::Register();
        RegisterParticleHostComponents();
        RegisterGameplayHostTypes();
        return true;
    }();
    (void)isRegistered;
    const ByteSpan body = fuzz::Input(data, size);
    Bytes file = pack::ByteWriter().Raw("SKB1").ULong(lzma_crc64(data, size, 0)).Blob(body).Take();
    const Ref<host::AssetBundle> bundle = host::AssetBundle::LoadFromBytes(std::move(file));
    if (!bundle) return 0;
    bundle->LoadAllAssets();
    for (const host::AssetType* type : fuzz::kNamedTypes) bundle->LoadAllAssets(type);
    bundle->Unload(true);
    return 0;
}
