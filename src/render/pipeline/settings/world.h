/*
 * Collects tuning data for clusters, levels of detail and terrain, with `ClusterSetting`,
 * `LodSetting` and `TerrainSetting` as the roots. These three carry an `isDirty` flag, and after
 * an edit their `MarkDirty` raises it; nothing here lowers it. For clusters that call also adjusts
 * the early depth sizes, so setting the flag by hand is not the same. Patches and details have no
 * flag of their own and are covered by the terrain's.
 */
#pragma once

#include <algorithm>

#include "render/pipeline/settings/settings.h"

// Settings for cluster culling, levels of detail and terrain. The asset carries them for the game's own modules; the
// pipeline reads none of them.
namespace skiff {

struct ClusterSetting {
    // Two pairs of distance and size, one near and one far. `ClusterSetting::MarkDirty` fills it
    // by position, so the order of these members matters.
    struct SizeSetting {
        float nearDistance = 200;
        float nearSize = 25;
        float farDistance = 1000;
        float farSize = 50;

        SKIFF_FIELDS(nearDistance, nearSize, farDistance, farSize);
    };
    struct CullingSizeSetting {
        bool useSizeCulling = false;
        SizeSetting sizeSetting;

        SKIFF_FIELDS(useSizeCulling, sizeSetting);
    };
    struct EarlyZSetting {
        bool useEarlyZ = false;
        bool includeAlphaTest = false;
        bool useSizeCulling = false;
        SizeSetting sizeSetting;

        SKIFF_FIELDS(useEarlyZ, includeAlphaTest, useSizeCulling, sizeSetting);
    };

    /// Also keeps the early depth pass from drawing what the size culling has dropped.
    void MarkDirty() {
        isDirty = true;
        // With either size test off there is nothing to match, and the early sizes stay as they
        // were set.
        if (!cullingSize.useSizeCulling || !earlyZ.useSizeCulling) return;
        const SizeSetting& culled = cullingSize.sizeSetting;
        SizeSetting& early = earlyZ.sizeSetting;
        // Sizes can be compared only at equal distances, so the distances are copied and the
        // larger size wins. A culled near size of 25 raises an early one of 10 to 25, but leaves
        // one of 40 alone. The old early sizes are read before the assignment replaces them.
        early = {culled.nearDistance, std::max(culled.nearSize, early.nearSize), culled.farDistance,
                 std::max(culled.farSize, early.farSize)};
    }

    bool useCluster = false;
    Ref<host::Shader> cullingShader;
    bool useTriangleCulling = false;
    Ref<host::Shader> triangleCullingShader;
    CullingSizeSetting cullingSize;
    EarlyZSetting earlyZ;
    bool isDirty = false;

    // `isDirty` is listed as well, so it is described along with the real settings.
    SKIFF_FIELDS(useCluster, cullingShader, useTriangleCulling, triangleCullingShader, cullingSize, earlyZ, isDirty);
};

/// Takes a module out of the frame, to measure what it costs.
struct AnalyzeSwitch {
    // False leaves the module in, so a default setting measures nothing.
    bool off = false;

    SKIFF_FIELDS(off);
};

// Holds separate values for the CPU and GPU paths. Some names occur in both, such as
// `screenSizeMulFactor` and `minDistance`, so a change meant for both paths has to be made twice.
struct LodSetting {
    struct LoadSetting {
        int loadMeshPerFrame = 5;
        int asyncLoadThreadCount = 5;
        int cacheTime = 120;

        SKIFF_FIELDS(loadMeshPerFrame, asyncLoadThreadCount, cacheTime);
    };
    struct CpuCullingSetting {
        // The factors start at 1 and the offset below at 0, the values that change nothing when
        // multiplied or added.
        float screenSizeMulFactor = 1;
        float cullMulFactor = 1;
        int levelOffset = 0;
        int jobDelayFrame = 0;
        int updateSceneObjPerFrame = 50;
        float minDistance = 25;

        SKIFF_FIELDS(screenSizeMulFactor, cullMulFactor, levelOffset, jobDelayFrame, updateSceneObjPerFrame,
                     minDistance);
    };
    struct GpuCullingSetting {
        Ref<host::Shader> cullingShader;
        float screenSizeMulFactor = 1;
        float cullMulFactor = 1;
        float shaderMidLodDistance = 100;
        float shaderMidLodScreenSizeMulFactor = 1;
        float shadowCasterScreenSizeMulFactor = 1;
        int budgetPerFrame = 10000;
        float minDistance = 25;

        SKIFF_FIELDS(cullingShader, screenSizeMulFactor, cullMulFactor, shaderMidLodDistance,
                     shaderMidLodScreenSizeMulFactor, shadowCasterScreenSizeMulFactor, budgetPerFrame, minDistance);
    };

    // Raises the flag and adjusts no values, unlike the cluster version.
    void MarkDirty() { isDirty = true; }

    LoadSetting loadSetting;
    CpuCullingSetting cpuCullingSetting;
    GpuCullingSetting gpuCullingSetting;
    AnalyzeSwitch analyze;
    bool useGPUDriven = true;
    bool isDirty = false;

    SKIFF_FIELDS(loadSetting, cpuCullingSetting, gpuCullingSetting, analyze, useGPUDriven, isDirty);
};

struct PatchSetting {
    struct PatchMeshLod {
        int level = 0;
        float cameraDistance = 0;
        float height = 0;

        SKIFF_FIELDS(level, cameraDistance, height);
    };
    // Has a switch more than `AnalyzeSwitch`, which is why patches do not use that type.
    struct PatchAnalyze {
        bool off = false;
        bool useBakeInfoInEdit = false;

        SKIFF_FIELDS(off, useBakeInfoInEdit);
    };

    Ref<host::Shader> shader;
    Ref<host::Shader> cullingShader;
    bool useMeshLod = false;
    // Starts empty, and nothing here sorts the entries or checks that a level occurs once.
    std::vector<PatchMeshLod> patchMeshLods;
    bool useShaderLod = false;
    bool useBakeInfoInMobile = false;
    PatchAnalyze analyze;
    bool useGPUDriven = true;
    bool usePreZPass = false;

    SKIFF_FIELDS(shader, cullingShader, useMeshLod, patchMeshLods, useShaderLod, useBakeInfoInMobile, analyze,
                 useGPUDriven, usePreZPass);
};

struct DetailSetting {
    // One starting range for the three level-of-detail structs below. Changing it moves the
    // defaults of all three, but not a range that has been set explicitly.
    static constexpr MinMaxFloat kLodDistance{200, 300};

    struct DetailDensityCulling {
        bool useDensityCulling = false;
        // Both pairs run from the smaller number to the larger, 32 to 256 and 0.2 to 1.
        MinMaxFloat distance{32, 256};
        MinMaxFloat density{0.2f, 1};
        float mulDensity = 1;
        int tileSize = 4;

        SKIFF_FIELDS(useDensityCulling, distance, density, mulDensity, tileSize);
    };
    struct SizeCulling {
        bool useSizeCulling = false;
        float cullingNear = 100;
        float screenSizeCulling = 0.01f;

        SKIFF_FIELDS(useSizeCulling, cullingNear, screenSizeCulling);
    };
    struct MeshLod {
        bool useMeshLod = false;
        MinMaxFloat cameraDistance = kLodDistance;

        SKIFF_FIELDS(useMeshLod, cameraDistance);
    };
    struct ShaderLod {
        bool useShaderLod = false;
        MinMaxFloat cameraDistance = kLodDistance;

        SKIFF_FIELDS(useShaderLod, cameraDistance);
    };
    struct DetailLod {
        bool useLod = false;
        MinMaxFloat cameraDistance = kLodDistance;

        SKIFF_FIELDS(useLod, cameraDistance);
    };
    // Shares the density and size structs with `CpuSetting`, but holds its own copies, so the two
    // can be tuned apart.
    struct GpuSetting {
        Ref<host::Shader> cullingShader;
        int maxCount = 65535;
        DetailDensityCulling densityCulling;
        SizeCulling sizeCulling;
        DetailLod detailLod;

        SKIFF_FIELDS(cullingShader, maxCount, densityCulling, sizeCulling, detailLod);
    };
    // Keeps mesh and shader levels as separate switches, where the GPU side has a single
    // `DetailLod`.
    struct CpuSetting {
        DetailDensityCulling densityCulling;
        SizeCulling sizeCulling;
        MeshLod meshLod;
        ShaderLod shaderLod;
        int maxStrideCost = 0;
        bool isSync = false;

        SKIFF_FIELDS(densityCulling, sizeCulling, meshLod, shaderLod, maxStrideCost, isSync);
    };

    GpuSetting gpuSetting;
    CpuSetting cpuSetting;
    // Covers details alone; the patches have a switch of their own in `PatchSetting`.
    AnalyzeSwitch analyze;
    bool useGPUDriven = true;
    int gpuDrivenThresholdCount = 0;
    int instaningThresoldCount = 32;
    bool usePreZPass = false;

    SKIFF_FIELDS(gpuSetting, cpuSetting, analyze, useGPUDriven, gpuDrivenThresholdCount, instaningThresoldCount,
                 usePreZPass);
};

struct TerrainSetting {
    // Call it after a change to `patch` or `detail` too, as this is the one flag for the whole
    // terrain.
    void MarkDirty() { isDirty = true; }

    PatchSetting patch;
    DetailSetting detail;
    bool isDirty = false;

    SKIFF_FIELDS(patch, detail, isDirty);
};

}  // namespace skiff
