#pragma once

#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvasGroup;

/// Says how a newly made view appears: at once, hidden until other code shows it, or fading in from when it wakes.
/// It works through the node's canvas group, which it adds if need be.
class RGUIAsyncCreatePolicy final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AsyncCreatePolicy;
    SKIFF_MEMBER_ENUM(CreateSpeedType, int, Normal, SpeedX2, SpeedX3);
    SKIFF_MEMBER_ENUM(ApperaType, int, Normal, AlphaHide, FadeIn);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIAsyncCreatePolicyDataPool";
        /// For a fade that the record gives no positive time.
        static constexpr float kDefaultFadeInTime = 0.5f;
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("createSpeedType", createSpeedType, CreateSpeedType::Normal);
            f.Enum("appearType", apperType, ApperaType::Normal);
            f.Float("fadeInTime", fadeInTime, kDefaultFadeInTime);
            if (!(fadeInTime > 0)) fadeInTime = kDefaultFadeInTime;
        }

        /// Stored only: the flags of a template's root decide how fast it is made.
        CreateSpeedType createSpeedType = CreateSpeedType::Normal;
        ApperaType apperType = ApperaType::Normal;
        float fadeInTime = 0;
    };

    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnUpdate() override;
    void OnDestroyInNodeTree() override;
    void Release() override;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
    Handle<RGUICanvasGroup> canvasGroup;
    float appearTime = 0;
};
using RGUIAsyncCreatePolicyDataPool = ComDataPool<RGUIAsyncCreatePolicy::Item>;

}  // namespace skiff
