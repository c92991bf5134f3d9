#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Sizes its node to what the node's components ask for. A layout group on the same node must come before it, or it
/// takes that group's sizes of the pass before.
class RGUIContentSizeFitter final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ContentSizeFitter;
    SKIFF_MEMBER_ENUM(FitMode, int, Unconstrained, MinSize, PreferredSize);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIContentSizeFitterComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            // A mode byte past the last fits to the preferred size, as the fitting does for any mode but the first two.
            f.EnumOrLast("horizontalFit", horizontalFit, FitMode::Unconstrained);
            f.EnumOrLast("verticalFit", verticalFit, FitMode::Unconstrained);
        }

        FitMode horizontalFit = FitMode::Unconstrained;
        FitMode verticalFit = FitMode::Unconstrained;
    };

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override { SetDirty(); }
    void OnDisableInNodeTree() override;
    void OnCalcLayout() override;
    void Release() override { settings = {}; }

    void SetDirty();
    void HandleSelfFittingAlongAxis(int axis);
    FitMode GetHorizontalFit() const { return settings.horizontalFit; }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
};
using RGUIContentSizeFitterComDataPool = ComDataPool<RGUIContentSizeFitter::Item>;

}  // namespace skiff
