#include "render/pipeline/pipeline_asset.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/bundle/field_archive.h"

namespace skiff::test {
namespace {

/// A stored record written out by hand, field by field, as the client reads it: little-endian numbers, one byte for a
/// bool, an int16 length before a string, an int32 count before a list, and an asset by its name.
class StoredBytes {
public:
    StoredBytes& Bool(bool value) {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    StoredBytes& Int(int32_t value) { return Raw(static_cast<uint32_t>(value), 4); }
    StoredBytes& Float(float value) { return Raw(std::bit_cast<uint32_t>(value), 4); }
    StoredBytes& String(std::string_view text) {
        Raw(static_cast<uint32_t>(text.size()), 2);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    StoredBytes& Count(int32_t count) { return Int(count); }
    /// An asset field that names none.
    StoredBytes& NoAsset(int fields = 1) {
        for (int i = 0; i < fields; ++i) String("");
        return *this;
    }
    StoredBytes& Range(float min, float max) { return Float(min).Float(max); }

    std::vector<uint8_t> bytes;

private:
    StoredBytes& Raw(uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
};

/// Every stored field of the pipeline asset in its order, each with a value of its own, none of them its default.
std::vector<uint8_t> LayOutPipelineAsset() {
    StoredBytes out;
    // The built-in resources: materials, feature materials, post shaders, built-in shaders, terrain shaders, then the
    // rendering-layer names.
    out.NoAsset(5).NoAsset(4).NoAsset(6).NoAsset(7).NoAsset(1).Count(2).String("sea").String("sky");
    // The project's resources are given, the features profile is not.
    out.Bool(true).Count(1).String("deck").Bool(false);
    // The feature switches.
    out.Int(2).Count(1).Bool(true).String("fog");
    // Terrain: the patch settings, with one mesh level.
    out.NoAsset(2).Bool(true).Count(1).Int(3).Float(40).Float(2.5f).Bool(true).Bool(false).Bool(true).Bool(false);
    out.Bool(false).Bool(true);
    // Terrain details: the GPU setting, then the CPU setting.
    out.NoAsset().Int(4096);
    out.Bool(true).Range(10, 20).Range(0.3f, 0.9f).Float(1.5f).Int(6);
    out.Bool(true).Float(110).Float(0.02f);
    out.Bool(true).Range(210, 310);
    out.Bool(false).Range(11, 21).Range(0.4f, 0.8f).Float(2.5f).Int(7);
    out.Bool(false).Float(120).Float(0.03f);
    out.Bool(true).Range(220, 320);
    out.Bool(false).Range(230, 330);
    out.Int(9).Bool(true);
    out.Bool(true).Bool(false).Int(5).Int(33).Bool(true);
    out.Bool(true);  // the terrain's dirty mark
    // Cluster culling.
    out.Bool(true).NoAsset().Bool(false).NoAsset();
    out.Bool(true).Float(201).Float(26).Float(1001).Float(51);
    out.Bool(true).Bool(false).Bool(true).Float(202).Float(27).Float(1002).Float(52);
    out.Bool(true);  // the cluster's dirty mark
    // Culling: the depth pyramid, the size culling, the frustum.
    out.Bool(true).Bool(false).NoAsset(2).Int(2).Int(7);
    out.Bool(true).Float(5).Float(0.04f).Bool(false);
    // The modules: the note, the asset mask names, the bounds culling.
    out.String("modules note").Count(2).String("Default").String("UI").Bool(false).Int(9000);
    // The effects, with one culling item and one quality level of detail.
    out.Bool(true).Int(8000).Bool(true).Bool(false).Bool(true);
    out.Count(1).Int(4).Float(31).Float(0.2f);
    out.Count(1).Int(2).Float(15).Int(3);
    // The web effects, the scene object bounds culling, the actors, the dynamic resolution.
    out.Int(1).Int(101).Int(1001).Bool(true).Int(4).Int(21).Float(0.9f).Bool(true);
    out.Bool(false).Int(7000);
    out.Bool(true).Bool(false).Float(1.25f).Float(12).Int(1).Int(900);
    out.Bool(true).Bool(false).Float(0.6f).Float(0.02f).Float(0.2f);
    // Levels of detail: loading, CPU culling, GPU culling, the switch, GPU driving and the dirty mark.
    out.Int(6).Int(4).Int(121);
    out.Float(1.1f).Float(1.2f).Int(1).Int(2).Int(51).Float(26);
    out.NoAsset().Float(1.3f).Float(1.4f).Float(101).Float(1.5f).Float(1.6f).Int(10001).Float(27);
    out.Bool(true).Bool(false).Bool(true);
    // The optimisations: the note, the switches, the early depth pass, the sorting.
    out.String("optimise note").Bool(true).Bool(false).Bool(true).Bool(false);
    out.Bool(true).Int(2).Int(4);
    // The GPU-driven flags and the depth map.
    out.Int(1).Int(2);
    // Shadows.
    out.Bool(true).Bool(false).Int(5).Float(2).Float(3).Float(80).Int(1).Int(1).Float(4).Float(11).Float(24);
    out.Bool(true).NoAsset().Float(0.6f);
    // Post-processing.
    out.Int(3).Int(32).Int(50).Int(9).Int(6).Int(24);
    // Quality.
    out.Int(3).Bool(true).Int(2).Int(4).Int(200).Int(1).Bool(true).Int(90).Int(80).Int(70).Int(16).Int(24);
    // Profiling.
    out.Int(2).Int(99).Range(999, 99999).Range(7, 511);
    // The render features, then the bloom's head start.
    out.Count(0).Float(0.25f);
    return out.bytes;
}

template <class T>
auto Stored(const T& record) {
    return record.StoredFields();
}

// A pipeline asset laid out by hand, field by field, lands in the members of the same names: a field that the reader
// skips, adds or takes in another order moves every field after it or leaves bytes over.
TEST(PipelineAssetBytes, EachStoredFieldLandsInItsMember) {
    const std::vector<uint8_t> bytes = LayOutPipelineAsset();
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    host::AssetStream stream(bytes);
    ASSERT_NO_THROW(host::ReadFields(stream, [&](host::FieldArchive& archive) { asset->Describe(archive); }));

    EXPECT_THAT(asset->builtinResources.renderingLayerMaskNames, testing::ElementsAre("sea", "sky"));
    ASSERT_TRUE(asset->userResources);
    EXPECT_THAT(asset->userResources->renderingLayerMaskNames, testing::ElementsAre("deck"));
    EXPECT_FALSE(asset->srpFeaturesSetting);
    EXPECT_EQ(asset->featuresSetting.qualityLevel, SRPQualityLevel::Normal);
    EXPECT_TRUE(asset->featuresSetting.IsQualityEnable("fog"));

    const PatchSetting& patch = asset->terrainSetting.patch;
    EXPECT_EQ(std::tuple(patch.useMeshLod, patch.useShaderLod, patch.useBakeInfoInMobile, patch.useGPUDriven,
                         patch.usePreZPass),
              std::tuple(true, true, false, false, true));
    ASSERT_EQ(patch.patchMeshLods.size(), 1u);
    EXPECT_EQ(Stored(patch.patchMeshLods[0]), std::tuple(3, 40.0f, 2.5f));
    EXPECT_EQ(Stored(patch.analyze), std::tuple(true, false));
    const DetailSetting& detail = asset->terrainSetting.detail;
    const DetailSetting::GpuSetting& gpu = detail.gpuSetting;
    EXPECT_EQ(gpu.maxCount, 4096);
    const auto density = [](const DetailSetting::DetailDensityCulling& c) {
        return std::tuple(c.useDensityCulling, c.distance.min, c.distance.max, c.density.min, c.density.max,
                          c.mulDensity, c.tileSize);
    };
    EXPECT_EQ(density(gpu.densityCulling), std::tuple(true, 10.0f, 20.0f, 0.3f, 0.9f, 1.5f, 6));
    EXPECT_EQ(Stored(gpu.sizeCulling), std::tuple(true, 110.0f, 0.02f));
    EXPECT_EQ(std::tuple(gpu.detailLod.useLod, gpu.detailLod.cameraDistance.min, gpu.detailLod.cameraDistance.max),
              std::tuple(true, 210.0f, 310.0f));
    const DetailSetting::CpuSetting& cpu = detail.cpuSetting;
    EXPECT_EQ(density(cpu.densityCulling), std::tuple(false, 11.0f, 21.0f, 0.4f, 0.8f, 2.5f, 7));
    EXPECT_EQ(Stored(cpu.sizeCulling), std::tuple(false, 120.0f, 0.03f));
    EXPECT_EQ(std::tuple(cpu.meshLod.useMeshLod, cpu.meshLod.cameraDistance.min, cpu.meshLod.cameraDistance.max),
              std::tuple(true, 220.0f, 320.0f));
    EXPECT_EQ(
        std::tuple(cpu.shaderLod.useShaderLod, cpu.shaderLod.cameraDistance.min, cpu.shaderLod.cameraDistance.max),
        std::tuple(false, 230.0f, 330.0f));
    EXPECT_EQ(std::tuple(cpu.maxStrideCost, cpu.isSync), std::tuple(9, true));
    EXPECT_EQ(std::tuple(detail.analyze.off, detail.useGPUDriven, detail.gpuDrivenThresholdCount,
                         detail.instaningThresoldCount, detail.usePreZPass),
              std::tuple(true, false, 5, 33, true));
    EXPECT_TRUE(asset->terrainSetting.isDirty);

    const ClusterSetting& cluster = asset->clusterSetting;
    EXPECT_EQ(std::tuple(cluster.useCluster, cluster.useTriangleCulling, cluster.cullingSize.useSizeCulling),
              std::tuple(true, false, true));
    EXPECT_EQ(Stored(cluster.cullingSize.sizeSetting), std::tuple(201.0f, 26.0f, 1001.0f, 51.0f));
    EXPECT_EQ(std::tuple(cluster.earlyZ.useEarlyZ, cluster.earlyZ.includeAlphaTest, cluster.earlyZ.useSizeCulling),
              std::tuple(true, false, true));
    EXPECT_EQ(Stored(cluster.earlyZ.sizeSetting), std::tuple(202.0f, 27.0f, 1002.0f, 52.0f));
    EXPECT_TRUE(cluster.isDirty);

    const CullingSetting& culling = asset->cullingSetting;
    EXPECT_EQ(
        std::tuple(culling.hiz.useHiz, culling.hiz.isGPUDriven, culling.hiz.hizResolution, culling.hiz.maxMipmapCount),
        std::tuple(true, false, HizSetting::HizResolution::SIZE_256_128, 7));
    EXPECT_EQ(Stored(culling.sizeCulling), std::tuple(true, 5.0f, 0.04f));
    EXPECT_FALSE(culling.useFrustum);

    const ModulesSetting& modules = asset->modulesSetting;
    EXPECT_EQ(modules.desc, "modules note");
    EXPECT_THAT(modules.assetMaskNames, testing::ElementsAre("Default", "UI"));
    EXPECT_EQ(Stored(modules.boundsCPUCulling), std::tuple(false, 9000));
    const EffectSetting& effect = modules.effect;
    EXPECT_EQ(
        std::tuple(effect.isDirty, effect.budgetPerFrame, effect.useOrder, effect.useCulling, effect.useQualityLod),
        std::tuple(true, 8000, true, false, true));
    ASSERT_EQ(effect.cullings.size(), 1u);
    EXPECT_EQ(Stored(effect.cullings[0]), std::tuple(AssetMaskFlag::Scene, 31.0f, 0.2f));
    ASSERT_EQ(effect.qualityLods.size(), 1u);
    EXPECT_EQ(Stored(effect.qualityLods[0]), std::tuple(AssetMaskFlag::UI, 15.0f, SRPQualityLevel::Low));
    EXPECT_EQ(Stored(modules.webGLEffect), std::tuple(1, 101, 1001, true, 4, 21, 0.9f, true));
    EXPECT_EQ(Stored(modules.sceneObjBoundsCullingSetting), std::tuple(false, 7000));
    EXPECT_EQ(Stored(modules.actorSetting),
              std::tuple(true, false, 1.25f, 12.0f, ActorSetting::ActorLodFlag::Low, 900));
    EXPECT_EQ(Stored(modules.dynamicResoluction), std::tuple(true, false, 0.6f, 0.02f, 0.2f));

    const LodSetting& lod = asset->lodSetting;
    EXPECT_EQ(Stored(lod.loadSetting), std::tuple(6, 4, 121));
    EXPECT_EQ(Stored(lod.cpuCullingSetting), std::tuple(1.1f, 1.2f, 1, 2, 51, 26.0f));
    const LodSetting::GpuCullingSetting& gpuCulling = lod.gpuCullingSetting;
    EXPECT_EQ(std::tuple(gpuCulling.screenSizeMulFactor, gpuCulling.cullMulFactor, gpuCulling.shaderMidLodDistance,
                         gpuCulling.shaderMidLodScreenSizeMulFactor, gpuCulling.shadowCasterScreenSizeMulFactor,
                         gpuCulling.budgetPerFrame, gpuCulling.minDistance),
              std::tuple(1.3f, 1.4f, 101.0f, 1.5f, 1.6f, 10001, 27.0f));
    EXPECT_EQ(std::tuple(lod.analyze.off, lod.useGPUDriven, lod.isDirty), std::tuple(true, false, true));

    const PipelineOptimizeSetting& optimize = asset->optimizeSetting;
    EXPECT_EQ(optimize.desc, "optimise note");
    EXPECT_EQ(std::tuple(optimize.useRenderBuffAction, optimize.useForwardMidLod), std::tuple(true, false));
    EXPECT_EQ(Stored(optimize.preZSetting), std::tuple(true, false));
    EXPECT_EQ(Stored(optimize.sortSettting),
              std::tuple(true, host::SortingCriteria::RenderQueue, host::SortingCriteria::BackToFront));

    EXPECT_EQ(asset->gpuDrivenFlag, GPUDrivenFlag::GenDepthMap);
    EXPECT_EQ(asset->depthmap, DepthMapOption::DelayBlit);
    const PipelineShadowSetting& shadow = asset->shadow;
    EXPECT_EQ(std::tuple(shadow.isSupportShadow, shadow.isSupportSoftShadow, shadow.renderingLayerMask,
                         shadow.shadowDepthBias, shadow.shadowNormalBias, shadow.shadowDistance,
                         shadow.shadowmapResolution, shadow.shadowCascades, shadow.csSplit1, shadow.csSplit2,
                         shadow.csSplit3, shadow.useScreenShadow, shadow.screenShadowIntensity),
              std::tuple(true, false, RenderingLayerMask::Default | RenderingLayerMask::ShadowCaster, 2.0f, 3.0f, 80.0f,
                         ShadowmapResolution::Resolution1024, ShadowCascadesOption::TwoCascades, 4.0f, 11.0f, 24.0f,
                         true, 0.6f));
    EXPECT_EQ(Stored(asset->postProcessing),
              std::tuple(PostProcessingFlag::Bloom | PostProcessingFlag::DepthOfField, PostProcessingFlag::FXAA,
                         RtDimensionSize::Percent50, ColorRtForamt::DefaultHDR, 6, 24));
    EXPECT_EQ(Stored(asset->quality),
              std::tuple(SRPQualityLevel::Low, true, ColorRtForamt::ARGBHalf, ColorRtForamt::RGB565, ShaderQuality::Mid,
                         PipelineQualitySetting::MasterTextureLimit::HalfRes, true, RtDimensionSize::Percent90,
                         RtDimensionSize::Percent80, RtDimensionSize::Percent70, DepthBit::Depth16,
                         DepthBit::DepthStencil24));
    const PipelineAnalyzeSetting& analyze = asset->analyzeSetting;
    EXPECT_EQ(std::tuple(analyze.profillingLevel, analyze.luaMemorySetting.runCount,
                         analyze.luaMemorySetting.precisionRange.min, analyze.luaMemorySetting.precisionRange.max,
                         analyze.luaMemorySetting.memoryRange.min, analyze.luaMemorySetting.memoryRange.max),
              std::tuple(2, 99, 999.0f, 99999.0f, 7.0f, 511.0f));
    EXPECT_TRUE(asset->renderFeatures.empty());
    EXPECT_EQ(asset->resetFrameTime, 0.25f);
}

// One byte short or one over fails the read rather than leaving a field at a guess.
TEST(PipelineAssetBytes, ABlobOfAnotherLengthFailsTheRead) {
    std::vector<uint8_t> bytes = LayOutPipelineAsset();
    for (const int change : {-1, 1}) {
        std::vector<uint8_t> changed = bytes;
        change < 0 ? changed.pop_back() : changed.push_back(0);
        const auto asset = MakeRef<QelRenderPipelineAsset>();
        host::AssetStream stream(changed);
        EXPECT_THROW(host::ReadFields(stream, [&](host::FieldArchive& archive) { asset->Describe(archive); }),
                     host::DamagedAsset)
            << change;
    }
}

}  // namespace
}  // namespace skiff::test
