#pragma once

#include <vector>

#include "object/data/data_pool.h"
#include "render/pipeline/bounds_cullings.h"
#include "render/pipeline/settings/modules.h"
#include "render/pipeline/types.h"

namespace skiff {

class RGUIMaterialAttach;
class RGUIRenderer;

struct SRPEffectItem {
    struct RenderCullingItem {
        int16_t rendererLinkId = -1;
        /// Only kept.
        float size = 0;
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("renderer", rendererLinkId);
            f.Float("size", size);
        }
    };

    static constexpr std::string_view kPoolName = "RGUISRPEffectComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Byte("assetMask", assetMask, ToUnderlying(AssetMaskFlag::Default));
        f.Byte("cullingFlag", cullingFlag, 1);
        f.Float("cullingNear", cullingNear);
        f.Float("screenSizeCulling", screenSizeCulling);
        f.List("renderers", cullingRendererList, fields::Width::Byte);
        // Authored for the profiler after the culling items; records made before it end without it.
        f.TrailingInt("overdraw", overdraw);
    }

    uint8_t assetMask = ToUnderlying(AssetMaskFlag::Default);
    uint8_t cullingFlag = 1;
    float cullingNear = 0;
    float screenSizeCulling = 0;
    std::vector<RenderCullingItem> cullingRendererList;
    /// How many times over its pixels the effect is authored to draw, for the profiler's figures.
    int overdraw = 0;
};
using RGUISRPEffectComDataPool = ComDataPool<SRPEffectItem>;

/// The root of an effect template. It lists the effect's renderers and decides, renderer by renderer, whether each
/// draws: a renderer draws only while it passes every criterion in force, of the quality level (the pipeline's level
/// plus its bias, against the quality bits of the renderer's rendering layer mask), screen size, quality LOD, particle
/// size and a forced switch-off. It also keeps a renderer hidden until its material is ready, slows the effect's
/// particles while no main camera looks, and registers the effect with `RGUIEffects`.
///
/// Renderers are held by `Handle`, so one released before the effect simply drops out of every step.
class RGUISRPEffect final : public RGUICom, public IBoundsCullingObserver {
public:
    static constexpr ComType kComType = ComType::SRPEffect;

    SKIFF_MEMBER_FLAGS(CullingFlag, int, ScreenSize = 1, QualityLod = 2, ParticleAvageSize = 4);
    /// The criteria, one bit each.
    SKIFF_MEMBER_FLAGS(CalcRenderingFlag, int, Quality = 1, ScreenSize = 2, QualityLod = 4, ForceRenderingOff = 8,
                       ParticleSize = 16);
    SKIFF_MEMBER_ENUM(MaterialActiveState, int, None, EnableAndLoading, EnableAndLoaded, Failed, Disable);
    SKIFF_MEMBER_ENUM(ActiveState, int, None, Enable, Disable);

    struct RenderCullingItem {
        int16_t rendererLinkId = -1;
        Handle<RGUIRenderer> renderer;
        float size = 0;
    };

    /// What one applied renderer, and one skipped item, count against the bounds culling's budget.
    static constexpr int kRendererWork = 10;
    static constexpr int kSkippedWork = 1;
    /// The speed of a scene effect's particles while no main camera looks.
    static constexpr float kUnwatchedSimulationSpeed = 0.1f;
    static constexpr int kMaxQualityLevel = ToUnderlying(SRPQualityLevel::Low);

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    int OnCullingInvoke(bool active, int param) override { return SetRendererCullingState(param, active); }
    bool IsActive() override { return activeState == ActiveState::Enable; }

    // These give the work that they took.
    int SetQualityLevel(int qualityLevel);
    /// Negative goes back to the level computed at the first enable. Levels above 3 count as 3.
    void SetOverrideQualityLevel(int overrideQualityLevel);
    /// Negative goes back to the criteria in force; 0 shows every renderer.
    void SetOverrideCalcRenderingFlag(int overrideCalcRenderingFlag);
    /// On a disabled effect only the bit is stored.
    void SetForceRendereringOff(bool forceRendereringOff);
    /// While an effect is attached to a UI model, every renderer shows at every level.
    void DisableOptimizeInUI();
    void ResumeOptimizeInUI();
    void SetAssetMaskFlag(AssetMaskFlag assetMaskFlag) { assetMask = assetMaskFlag; }
    AssetMaskFlag GetAssetMask() const { return assetMask; }
    int GetOverdraw() const { return overdraw; }

    void TryCreateRenderingFlags();
    int UpdateRendererActive(int rendererIndex, RGUIRenderer* renderer);
    int CalcRenderersQualityActive(int qualityLevel, CalcRenderingFlag renderingFlag);
    bool CalcIsRendererActive(int rendererIndex) const;
    void SetRenderActive(int rendererIndex, RGUIRenderer* renderer, bool active, bool forceStopParticleSystem);
    int SetRendererCullingState(int rendererIndex, bool active);
    int TryDisableScreenSizeCulling(bool isResetRender);
    void TrySetAllMaterialRenderingOff();
    void UpdateSimulationSpeed();
    void UpdateMaterialStates();
    /// Raises every renderer's sorting order by `startOrder`, once per pooled life. Gives how many it raised.
    int UpdateRendererOrder(int startOrder);

    std::span<const RenderCullingItem> GetCullingRendererList() const { return cullingRendererList; }
    /// Its slot in the registry's list of enabled effects, or -1.
    int effectsActiveSlotIndex = -1;

    struct InspectorInfo {
        AssetMaskFlag assetMask;
        CullingFlag cullingFlag;
        float cullingNear;
        float screenSizeCulling;
        std::span<const RenderCullingItem> cullingRendererList;
        std::span<const MaterialActiveState> materialActiveStates;
        std::span<const int> renderingFlags;
    };
    InspectorInfo GetInspectorInfo() const;

    // Read back by tests and the inspector.
    ActiveState GetActiveState() const { return activeState; }
    int GetQualityLevel() const { return qualityLevel; }
    int GetOverrideQualityLevel() const { return overrideQualityLevel; }
    CalcRenderingFlag GetUsingCalcRenderingFlag() const { return usingCalcRenderingFlag; }
    float GetSimulationSpeed() const { return simulationSpeed; }
    bool HasRenderingFlags() const { return hasRenderingFlags; }

private:
    /// The criteria in force: the override when there is one.
    CalcRenderingFlag GetCalcFlags() const;
    /// The linked renderers, nulls included, as the material property blocks take them.
    std::vector<RGUIRenderer*> GetRenderers() const;

    AssetMaskFlag assetMask = AssetMaskFlag::Default;
    CullingFlag cullingFlag = CullingFlag::ScreenSize;
    float cullingNear = 0;
    float screenSizeCulling = 0;
    std::vector<RenderCullingItem> cullingRendererList;
    int overdraw = 0;
    /// Renderers whose bounds this effect gave the bounds culling. Nothing adds to it yet.
    std::vector<Handle<RGUIRenderer>> boundCullingList;
    ActiveState activeState = ActiveState::None;
    bool isRenderOrdered = false;
    int qualityLevel = ToUnderlying(SRPQualityLevel::Perfect);
    int overrideQualityLevel = -1;
    // Per culling item, made by the first change of criteria.
    bool hasRenderingFlags = false;
    std::vector<int> renderingFlags;
    std::vector<bool> rendereringActives;
    CalcRenderingFlag usingCalcRenderingFlag{};
    int overrideCalcRenderingFlag = -1;
    std::vector<MaterialActiveState> materialActiveStates;
    bool isNeedUpdateMatActState = true;
    Handle<RGUIMaterialAttach> materialAttach;
    bool isUsingInUI = false;
    /// 0 while the dynamic simulation speed is not used.
    float simulationSpeed = 0;
};

}  // namespace skiff
