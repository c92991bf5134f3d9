#pragma once

#include "host/scene/component.h"
#include "render/pipeline/bounds_cullings.h"
#include "render/pipeline/settings/modules.h"

namespace skiff {

/// The name by which templates and scripts know an effect. The node tree's effect component does the work; this one
/// gives every question a neutral answer.
class SRPEffect : public host::Behaviour, public IBoundsCullingObserver {
public:
    SKIFF_MEMBER_FLAGS(CullingFlag, int, ScreenSize = 1, QualityLod = 2, ParticleAvageSize = 4);

    static inline int totalParticleSystemCount = 0;
    static inline int totalActParticleSystemCount = 0;

    int OnCullingInvoke(bool /*active*/, int /*param*/) override { return 0; }
    bool IsActive() override { return false; }

    virtual AssetMaskFlag GetAssetMask() const { return AssetMaskFlag::Default; }
    virtual int GetOverdraw() const { return 0; }
    // These give the work that they took.
    virtual int UpdateRendererOrder(int /*startOrder*/) { return 0; }
    virtual int TryDisableScreenSizeCulling(bool /*isResetRender*/) { return 0; }
    virtual int SetQualityLevel(int /*qualityLevel*/) { return 0; }
    virtual int TryCalcBounds(const EffectSetting&) { return 0; }
    virtual int TryEnableScreenSizeCulling(const EffectSetting&) { return 0; }
    virtual int UpdateQualityLod(const EffectSetting&, Vector3 /*cameraPos*/, int /*qualityLevel*/) { return 0; }

    AssetMaskFlag assetMask = AssetMaskFlag::Default;
    CullingFlag cullingFlag = CullingFlag::ScreenSize | CullingFlag::QualityLod | CullingFlag::ParticleAvageSize;
    float cullingNear = 0;
    float screenSizeCulling = 0;
    int overdraw = 0;
    int actParticleSystemCount = 0;
};

}  // namespace skiff
