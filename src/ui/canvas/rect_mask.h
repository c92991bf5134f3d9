#pragma once

#include <optional>
#include <vector>

#include "host/math/rect.h"
#include "object/data/data_pool.h"
#include "object/node.h"

namespace skiff {

class RGUIScrollRect;

struct RectMask2DItem {
    static constexpr std::string_view kPoolName = "RGUIRectMask2DComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Float4Id("padding", paddingingVecId, {}, fields::Width::Int);
    }

    int paddingingVecId = 0;
};
using RGUIRectMask2DComDataPool = ComDataPool<RectMask2DItem>;

/// Clips the nodes below it, and their pointer hits, to its padded rect and to those of the rect masks above. It needs
/// no stencil, and so cannot follow a rotation. A mask that is switched off leaves its last rectangle in force.
class RGUIRectMask2D final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RectMask2D;

    /// The upright box around a node's rect, in world space.
    static Rect GeNodetRootCanvasRect(RGUINode* node);

    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnRender() override;
    void OnPostWillRenderCanvases() override { PerformClipping(); }
    void Release() override;
    bool IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) override;

    /// Works the clip rectangle out and, if it has changed, hands it to the subtree.
    void PerformClipping();
    // In world space.
    const Rect& GetClipRect() const { return clipRect; }
    Rect GetCanvasRect() const;
    Vector4 GetPadding() const;

    /// Left, bottom, right and top, in the node's own units.
    Vector4 padding;

private:
    /// None when nothing is left.
    std::optional<Rect> FindCullAndClipWorldRect() const;
    Rect GetPaddedRect() const;
    /// The one axis to clip on, when the node's scroll rect asks for that.
    std::optional<int> GetScrollAxis() const;

    /// The masks above this one.
    std::vector<Handle<RGUIRectMask2D>> clippers;
    bool needRecalcClipRects = true;
    bool validRect = false;
    Rect clipRect = RGUINode::kNoClipRect;
    /// The scroll rect that the node had when it awoke.
    Handle<RGUIScrollRect> scrollRect;
};

}  // namespace skiff
