#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skiff {

class BasePipelineContext;
class RGUISRPEffect;

/// What `RGUIEffects::OnGameStop` resets.
struct RGUIEffectsState {
    bool isInitialized = false;
    std::unordered_set<RGUISRPEffect*> effectSet;
    std::vector<RGUISRPEffect*> activeEffectList;
    /// By the asset name of the effect's template.
    std::unordered_map<std::string, int> offsetOrderDic;
    int curOrderOffset = 0;
    bool isDynamicSimulationSpeedOff = false;
};

/// The registry of scene effects, from the object engine's start to its stop: the registered and the enabled ones,
/// the sorting-order offset that each effect template was given when its first instance was enabled outside the UI,
/// and the switch that runs every effect at speed 1. A stop resets all of it.
class RGUIEffects {
public:
    /// Offsets run from here and wrap back to it at `kMaxOrderOffset`.
    static constexpr int kMinOrderOffset = -30000;
    static constexpr int kMaxOrderOffset = 30000;

    static void Initialize();
    static void OnGameStop();

    /// Also raises the effect's sorting orders by its template's offset.
    static void AddEffect(RGUISRPEffect* effect);
    static void RemoveEffect(RGUISRPEffect* effect);
    static void OnEffectEnable(RGUISRPEffect* effect);
    static void OnEffectDisable(RGUISRPEffect* effect);
    static void OnEffectDestroy(RGUISRPEffect* effect);
    static void TryUpateRendererOrder(RGUISRPEffect* sRPEffect);

    static void SetIsDynamicSimulationSpeedOff(bool value) { state.isDynamicSimulationSpeedOff = value; }
    static bool GetIsDynamicSimulationSpeedOff() { return state.isDynamicSimulationSpeedOff; }

    // The per-camera steps, which have nothing to do.
    static void CameraRenderBegin(BasePipelineContext& pipelineContext);
    static void UpdateScreenSizeCulling(BasePipelineContext& pipelineContext);

    static bool IsInitialized() { return state.isInitialized; }
    static bool Contains(const RGUISRPEffect* effect) {
        return state.effectSet.contains(const_cast<RGUISRPEffect*>(effect));
    }
    static const std::vector<RGUISRPEffect*>& GetActiveEffects() { return state.activeEffectList; }
    static int GetCurOrderOffset() { return state.curOrderOffset; }
    /// For tests of the wrap.
    static void SetCurOrderOffset(int value) { state.curOrderOffset = value; }

private:
    static inline RGUIEffectsState state;
};

}  // namespace skiff
