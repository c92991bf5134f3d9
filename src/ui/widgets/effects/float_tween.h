#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Swings its node about the place where it woke, and overwrites any other move. All float tweens follow one shared
/// tween, so they swing in step.
class RGUIFloatTween final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::FloatTween;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIFloatTweenComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("distance", distance, 10);
            f.Bool("horizontal", is_hor, false);
        }

        /// To either side.
        float distance = 10;
        /// Along x instead of y.
        bool is_hor = false;
    };

    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    void SetDistance(float value) { settings.distance = value; }
    void SetIsHorizontal(bool value) { settings.is_hor = value; }

    struct InspectorInfo {
        float distance = 0;
        bool isHor = false;
        Vector3 originalPos;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {settings.distance, settings.is_hor, originalPos}; }

private:
    void LeaveSwing();

    Item settings;
    Vector3 originalPos;
    /// Whether this one is counted among the users of the shared tween.
    bool isSwinging = false;
};
using RGUIFloatTweenComDataPool = ComDataPool<RGUIFloatTween::Item>;

}  // namespace skiff
