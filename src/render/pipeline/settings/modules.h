/*
 * Groups tuning values into nested plain structs, with `ModulesSetting` as the root and the
 * defaults in the member initialisers. The structs name their fields a second time in
 * `SKIFF_FIELDS`, so a new member has to be added there as well. Changes are signalled through the
 * `isDirty` flags of the effect and actor groups, which `ModulesSetting::MarkDirty` raises and
 * nothing here lowers.
 */
#pragma once

#include "host/bundle/field_archive.h"
#include "render/pipeline/types.h"

// Settings of the modules that look after performance and hold no game logic.
namespace skiff {

// One bit per kind, so that a mask can combine them: UI with Scene is 6.
SKIFF_FLAGS(AssetMaskFlag, int, Default = 1, UI = 2, Scene = 4, SoftParticle = 8);

struct BoundsCullingSetting {
    bool useBoundsCpuCulling = true;
    int budgetPerFrame = 10000;

    SKIFF_FIELDS(useBoundsCpuCulling, budgetPerFrame);
};

// The two lists start empty and their switches start off, so turning a switch on brings no
// thresholds until items are added.
struct EffectSetting {
    struct CullingItem {
        AssetMaskFlag assetMask = AssetMaskFlag::Default;
        float cullingNear = 30;
        // Ten times the 0.01 that `CullingSetting::SizeSetting` starts with.
        float screenSizeCulling = 0.1f;

        SKIFF_FIELDS(assetMask, cullingNear, screenSizeCulling);
    };
    struct QualityLodItem {
        AssetMaskFlag assetMask = AssetMaskFlag::Default;
        float distance = 0;
        SRPQualityLevel QualityLevel = SRPQualityLevel::Perfect;

        SKIFF_FIELDS(assetMask, distance, QualityLevel);
    };

    bool isDirty = false;
    int budgetPerFrame = 10000;
    bool useOrder = false;
    bool useCulling = false;
    bool useQualityLod = false;
    std::vector<CullingItem> cullings;
    std::vector<QualityLodItem> qualityLods;

    SKIFF_FIELDS(isDirty, budgetPerFrame, useOrder, useCulling, useQualityLod, cullings, qualityLods);
};

struct WebGLEffectSetting {
    /// Added to the quality level of every effect.
    int qualityLodBias = 0;
    int maxLoopParticleCount = 100;
    int maxParticleCount = 1000;
    bool useParticleAvageSizeCulling = false;
    int avageSizeCountLimit = 3;
    int avageSizeCalceSizeLimit = 20;
    float avageSizePercent = 1;
    bool useDynaimcSimulationSpeed = false;

    SKIFF_FIELDS(qualityLodBias, maxLoopParticleCount, maxParticleCount, useParticleAvageSizeCulling,
                 avageSizeCountLimit, avageSizeCalceSizeLimit, avageSizePercent, useDynaimcSimulationSpeed);
};

struct SceneObjBoundsCullingSetting {
    bool useBoundsCulling = true;
    int budgetPerFrame = 10000;

    SKIFF_FIELDS(useBoundsCulling, budgetPerFrame);
};

struct ActorSetting {
    // Auto comes first and so has the value 0.
    SKIFF_MEMBER_ENUM(ActorLodFlag, int, Auto, Low);

    bool isDirty = false;
    bool useActorLod = true;
    float screenSizeFactor = 1;
    float minDistance = 10;
    ActorLodFlag flag = ActorLodFlag::Auto;
    int budgetPerFrame = 1000;

    SKIFF_FIELDS(isDirty, useActorLod, screenSizeFactor, minDistance, flag, budgetPerFrame);
};

struct DynamicResoluctionSetting {
    bool useDynaimcResoluction = false;
    bool useAutoScaleInCameraMove = false;
    float autoScaleMin = 0.7f;
    float autoScaleSpeed = 0.01f;
    // By default ten times `autoScaleSpeed`, 0.1 against 0.01.
    float autoResumeSpeed = 0.1f;

    SKIFF_FIELDS(useDynaimcResoluction, useAutoScaleInCameraMove, autoScaleMin, autoScaleSpeed, autoResumeSpeed);
};

struct ModulesSetting {
    // Reaches the two groups that have a flag. A change to one of the other groups leaves no mark
    // of its own.
    void MarkDirty() { effect.isDirty = actorSetting.isDirty = true; }

    // The text says that these are common modules for the project teams, concerned with
    // performance or with checking resources.
    std::string desc = "放置各项目组的通用功能模块设置，这些模块一般不处理业务逻辑, 只对性能优化或资源检测负责";
    std::vector<std::string> assetMaskNames;
    BoundsCullingSetting boundsCPUCulling;
    EffectSetting effect;
    WebGLEffectSetting webGLEffect;
    SceneObjBoundsCullingSetting sceneObjBoundsCullingSetting;
    ActorSetting actorSetting;
    DynamicResoluctionSetting dynamicResoluction;

    SKIFF_FIELDS(desc, assetMaskNames, boundsCPUCulling, effect, webGLEffect, sceneObjBoundsCullingSetting,
                 actorSetting, dynamicResoluction);
};

}  // namespace skiff
