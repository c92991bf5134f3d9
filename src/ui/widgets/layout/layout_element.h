/*
 * Holds a node's own layout sizes, read from a pool record and then changeable through setters.
 * Layout code reads them by axis through `GetLayoutElementSize`, while groups ask `IsIgnoreLayout`
 * when they gather children. The setters go through `Store`, which reports a real change on the
 * node.
 */
#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// A negative size is not set.
struct LayoutElementItem {
    static constexpr std::string_view kPoolName = "RGUILayoutElementComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("ignoreLayout", ignoreLayout, false);
        // These -1s match the members' initial values; a 0 would count as a size that is set.
        f.Float("minWidth", minSize.x, -1);
        f.Float("minHeight", minSize.y, -1);
        f.Float("preferredWidth", preferredSize.x, -1);
        f.Float("preferredHeight", preferredSize.y, -1);
        f.Float("flexibleWidth", flexibleSize.x, -1);
        f.Float("flexibleHeight", flexibleSize.y, -1);
    }

    // When true, a layout group passes over this node while gathering, even if the node is active.
    bool ignoreLayout = false;
    Vector2 minSize{-1, -1};
    Vector2 preferredSize{-1, -1};
    Vector2 flexibleSize{-1, -1};
};
using RGUILayoutElementComDataPool = ComDataPool<LayoutElementItem>;

/// States a node's layout sizes outright, above what its graphics, texts and groups ask for.
class RGUILayoutElement final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::LayoutElement;

    void ReadInPool(int index) override { sizes = RGUILayoutElementComDataPool::GetItem(*this, index); }
    // Back to the initial values, with nothing ignored and the sizes at -1. It bypasses `Store`,
    // so it reports no layout change.
    void Release() override { sizes = {}; }
    LayoutSize GetLayoutElementSize(int axis) override;
    int GetLayoutPriority() const override { return 1; }

    /// Holds even while the component is disabled.
    bool IsIgnoreLayout() const { return sizes.ignoreLayout; }

    // The getters give the stored number as it is, so an unset size reads as -1.
    float GetMinWidth() const { return sizes.minSize.x; }
    float GetMinHeight() const { return sizes.minSize.y; }
    float GetPreferredWidth() const { return sizes.preferredSize.x; }
    float GetPreferredHeight() const { return sizes.preferredSize.y; }
    float GetFlexibleWidth() const { return sizes.flexibleSize.x; }
    float GetFlexibleHeight() const { return sizes.flexibleSize.y; }

    using InspectorInfo = LayoutElementItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = sizes; }

    // A new value marks the layout changed.
    void SetMinWidth(float value) { Store(sizes.minSize.x, value); }
    void SetMinHeight(float value) { Store(sizes.minSize.y, value); }
    void SetPreferredWidth(float value) { Store(sizes.preferredSize.x, value); }
    void SetPreferredHeight(float value) { Store(sizes.preferredSize.y, value); }
    void SetFlexibleWidth(float value) { Store(sizes.flexibleSize.x, value); }
    void SetFlexibleHeight(float value) { Store(sizes.flexibleSize.y, value); }

private:
    // Takes a reference into `sizes`, so that one method serves the six setters.
    void Store(float& size, float value);

    LayoutElementItem sizes;
};

}  // namespace skiff
