#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff {

class RGUIAssetBundle;

/// The shader variants that the game will need, in the order in which to compile them.
class ShaderWarmupSetting final : public host::NamedObject {
public:
    struct VariantItem {
        std::string shaderName;
        // The warm-up reads neither of these two.
        int id = 0;
        int roleLevel = 0;
        int passType = 0;
        /// With single spaces between them.
        std::string keywords;
    };

    static constexpr std::string_view kAssetTypeName = "shaderwarmup";
    static const host::AssetType kAssetType;

    std::vector<VariantItem> shaderVariants;
};

/// Compiles shader variants ahead of their first draw, a few in each frame, while the player waits at the login.
class ShaderWarmup {
public:
    struct PassType {
        int number;
        std::string_view batchPass;
        /// Empty where only the batch pipeline has such a pass.
        std::string_view forwardPass;
    };

    /// Any other number means the first.
    static constexpr PassType kPassTypes[] = {
        {0, "RBatch_Forward", "Forward"},
        {2, "RBatch_OcclusionXRay", "RBatch_OcclusionXRay"},
        {3, "RBatch_ShadowProjection", "RBatch_ShadowProjection"},
        {5, "RBatch_Forward_PostEffect", ""},
    };
    static constexpr std::string_view kDefaultAssetName = "shaderwarmup.asset";

    /// The settings survive `Clear`. The name counts from the next `Initialize`.
    static void SetWarmupInfo(std::string_view warmupAssetName, float timeBudgetInFrame, int countBudgetInFrame);
    /// With an unchanged asset version the last run compiled these variants already: nothing is queued, and the
    /// warm-up is complete at once.
    static void Initialize(RGUIAssetBundle& shaderBundle);
    static void Clear();

    static void StartWarmup(float delay);
    /// A later start goes on with the variants that are left.
    static void StopWarmup();
    /// Call once a frame, when rendering is done.
    static void Update();

    /// From 0 to 1; 1 once complete, also when the warm-up was skipped and the count is still the last run's.
    static float GetWarmupCompletePercent();
    /// Variants warmed so far, and variants that the last `Initialize` queued.
    static int GetWarmupCompleteCount();
    static int GetTotalVaintCount();
    /// If the warm-up is complete already, both are called at once.
    static void RegisterWarmupPercentCallback(std::function<void(float)> onUpdate, std::function<void()> onComplete);
};

}  // namespace skiff
