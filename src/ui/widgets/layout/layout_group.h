#pragma once

#include <array>
#include <memory>
#include <vector>

#include "host/font/text_settings.h"
#include "object/data/data_pool.h"

namespace skiff {

class RGUIRectTransform;
using host::TextAnchor;

/// A padding in whole units.
struct RectOffset {
    /// From left, right, top and bottom, truncated.
    static RectOffset From(Vector4 sides);

    /// The left or top side.
    float GetLeading(int axis) const { return static_cast<float>(axis == 0 ? left : top); }
    float GetTrailing(int axis) const { return static_cast<float>(axis == 0 ? right : bottom); }
    float GetSum(int axis) const { return GetLeading(axis) + GetTrailing(axis); }

    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

/// Base of the components that arrange their node's children. The calculate pass gathers the children and works out
/// the group's own sizes, from the leaves up; the control pass places the children, from the root down.
///
/// Axis 0 is horizontal, and positions count from the top left corner. No setter marks the layout changed.
/// An override of `Release` must call the one here.
class RGUILayoutGroup : public RGUICom {
public:
    void Release() override;
    /// Gathers, then calculates the horizontal axis and the vertical one.
    void OnCalcLayout() override;
    /// Horizontal, then vertical.
    void OnControlLayout() override;
    LayoutSize GetLayoutElementSize(int axis) override { return totals[axis != 0]; }

    // As of the last calculate pass.
    float GetTotalMinSize(int axis) const { return totals[axis].minSize; }
    float GetTotalPreferredSize(int axis) const { return totals[axis].preferredSize; }
    float GetTotalFlexibleSize(int axis) const { return totals[axis].flexibleSize; }
    float GetPreferredWidth() const { return GetTotalPreferredSize(0); }
    float GetPreferredHeight() const { return GetTotalPreferredSize(1); }

    const RectOffset& GetPadding() const;
    /// The record itself, which a script may keep and change.
    std::shared_ptr<RectOffset> SharePadding();
    /// Null is no padding.
    void SetPadding(std::shared_ptr<RectOffset> value) { padding = std::move(value); }
    TextAnchor GetChildAlignment() const { return childAlignment; }
    void SetChildAlignment(TextAnchor value) { childAlignment = value; }

protected:
    /// Fills `childNods`. It stays empty while the group is not active and enabled.
    virtual void CalcLayoutElementNodes();
    virtual void CalcLayoutInputHorizontal() {}
    virtual void CalcLayoutInputVertical() {}
    virtual void SetLayoutHorizontal() {}
    virtual void SetLayoutVertical() {}

    /// Takes out of `childNods` those that have left the node since they were gathered.
    void DropFormerChildren();
    /// Zero on a node without a rect.
    Vector2 GetRectSize() const;
    /// 0, 0.5 or 1.
    float GetAlignmentOnAxis(int axis) const;
    /// Lies before the padding when aligned content overflows.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
        totals[axis] = {totalMin, totalPreferred, totalFlexible};
    }

    /// Places and sizes a child, whose size fitter then has the last word.
    static void SetChildAlongAxisWithScale(RGUINode* child, int axis, float pos, float size, float scaleFactor);
    static void SetChildAlongAxis(RGUINode* child, int axis, float pos, float size) {
        SetChildAlongAxisWithScale(child, axis, pos, size, 1);
    }
    /// Places it at the size that it has.
    static void SetChildAlongAxisWithScale(RGUIRectTransform* rect, int axis, float pos, float scaleFactor);
    static void AnchorToTopLeft(RGUIRectTransform& rect);

    /// In sibling order. Each has a rect transform.
    std::vector<Handle<RGUINode>> childNods;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

private:
    std::shared_ptr<RectOffset> padding;
    std::array<LayoutSize, 2> totals;
};

}  // namespace skiff
