/*
 * Works out the world-space rectangle that a mask leaves visible and hands it down the node tree.
 * An enabled mask is registered with the runners, and `OnRender` is a second way in; both lead to
 * `PerformClipping`. That intersects the mask's padded rect with those of the enabled masks above
 * it, and walks the subtree only when the result has changed or the node's own copy no longer
 * matches. The list of outer masks is kept between runs and rebuilt once the node's parent path
 * has changed.
 */
#include "ui/canvas/rect_mask.h"

#include "object/runners.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/canvas/render_manager.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

/// None unless it has an area.
std::optional<Rect> RectBetween(Vector2 min, Vector2 max) {
    // Strict on both axes: rects that merely touch, such as x from 0 to 100 and from 100 to 200,
    // give 100 for both min.x and max.x, and so none.
    return min.x < max.x && min.y < max.y ? std::optional(Rect(min, max - min)) : std::nullopt;
}

std::optional<Rect> Intersect(const Rect& a, const Rect& b) {
    return RectBetween(Max(a.GetMin(), b.GetMin()), Min(a.GetMax(), b.GetMax()));
}

std::array<Vector3, 4> GetWorldCorners(const RGUINode& node) {
    // Without a rect transform the corners stay zero, which makes an empty rect at the world
    // origin.
    std::array<Vector3, 4> corners{};
    if (node.rectTransform) node.rectTransform->GetWorldCorners(corners);
    return corners;
}

/// Gives the rectangle to a chain of siblings and all below them. Under a further mask it narrows.
void SetNodeClipRect(RGUINode* visitNode, bool validRect, const Rect& clipRect) {
    for (; visitNode; visitNode = visitNode->nextBrother) {
        // This passes over the node's whole subtree too, but its later siblings are still visited.
        if (visitNode->IsInValid()) continue;
        visitNode->SetClipRect(true, validRect, clipRect);
        const RGUIRectMask2D* inner = visitNode->GetCom<RGUIRectMask2D>();
        const std::optional<Rect> narrowed = inner ? Intersect(clipRect, inner->GetClipRect()) : std::nullopt;
        SetNodeClipRect(visitNode->firstChild, validRect, narrowed.value_or(clipRect));
    }
}

}  // namespace

Rect RGUIRectMask2D::GeNodetRootCanvasRect(RGUINode* node) {
    const std::array<Vector3, 4> corners = GetWorldCorners(*node);
    Vector2 min = corners[0].XY(), max = min;
    for (const Vector3& corner : corners) {
        min = Min(min, corner.XY());
        max = Max(max, corner.XY());
    }
    return {min, max - min};
}

void RGUIRectMask2D::ReadInPool(int index) {
    padding = rguiData->float4Pool[RGUIRectMask2DComDataPool::GetItem(*this, index).paddingingVecId];
}

void RGUIRectMask2D::Release() {
    clippers.clear();
    needRecalcClipRects = true;
    validRect = false;
    clipRect = RGUINode::kNoClipRect;
    padding = {};
    scrollRect = nullptr;
}

void RGUIRectMask2D::OnAwakeInNodeTree() {
    scrollRect = GetCom<RGUIScrollRect>();
}

void RGUIRectMask2D::OnEnableInNodeTree() {
    RGUIRunners::AddPostRenderCanvasesUpdate(this);
}

void RGUIRectMask2D::OnDisableInNodeTree() {
    RGUIRunners::RemovePostRenderCanvasesUpdate(this);
}

void RGUIRectMask2D::OnRender() {
    // The mark is kept while the mask is switched off, so the list is rebuilt on the next run of
    // `PerformClipping`.
    if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange)) needRecalcClipRects = true;
    if (IsActiveAndEnabled()) PerformClipping();
}

bool RGUIRectMask2D::IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) {
    return RGUIRectTransformUtility::RectangleContainsScreenPoint(node->rectTransform, screenPoint, eventCamera,
                                                                  padding);
}

Rect RGUIRectMask2D::GetCanvasRect() const {
    const std::array<Vector3, 4> corners = GetWorldCorners(*node);
    // Corners 0 and 2 are opposite ones. A mirrored node gives a negative size here, which
    // `PerformClipping` evens out before its overlap test.
    return {corners[0].XY(), corners[2].XY() - corners[0].XY()};
}

Vector4 RGUIRectMask2D::GetPadding() const {
    return padding * RGUIRenderManager::canvasScale;
}

Rect RGUIRectMask2D::GetPaddedRect() const {
    const Rect rect = IsActiveAndEnabled() ? GetCanvasRect() : Rect();
    const Vector4 inset = GetPadding();
    // A rect from (0, 0) to (100, 50) with an inset of (10, 5, 20, 5) becomes one from (10, 5) to
    // (80, 45).
    return Rect::MinMax(rect.x + inset.x, rect.y + inset.y, rect.GetXMax() - inset.z, rect.GetYMax() - inset.w);
}

std::optional<int> RGUIRectMask2D::GetScrollAxis() const {
    if (!scrollRect || !scrollRect->IsOptimizeClipRect()) return std::nullopt;
    return scrollRect->GetHorizontal() ? 0 : 1;
}

std::optional<Rect> RGUIRectMask2D::FindCullAndClipWorldRect() const {
    const Rect own = GetPaddedRect();
    Vector2 min = own.GetMin(), max = own.GetMax();
    if (const std::optional<int> axis = GetScrollAxis()) {
        // Lists that lie side by side then have the same rectangle, and can share batches.
        const int across = 1 - *axis;
        // For a vertical list the axis is 1, so x is opened to the full range; the outer masks
        // below can still narrow it.
        min[across] = RGUINode::kNoClipRect.GetMin()[across];
        max[across] = RGUINode::kNoClipRect.GetMax()[across];
    }
    for (const Handle<RGUIRectMask2D>& outer : clippers) {
        if (!outer || !outer->IsActiveAndEnabled()) continue;
        const Rect rect = outer->GetPaddedRect();
        min = Max(min, rect.GetMin());
        max = Min(max, rect.GetMax());
    }
    return RectBetween(min, max);
}

void RGUIRectMask2D::PerformClipping() {
    if (std::exchange(needRecalcClipRects, false)) {
        clippers.clear();
        // Starts at this mask's own node and collects the masks above it, nearest first, without
        // adding this one.
        for (RGUICom* outer = this; (outer = outer->node->GetComInParentNodes(kComType, false, false));) {
            clippers.emplace_back(static_cast<RGUIRectMask2D*>(outer));
        }
    }

    std::optional<Rect> found = FindCullAndClipWorldRect();
    const Rect own = GetCanvasRect();
    const Vector2 ownMin = Min(own.GetMin(), own.GetMax());
    // With the cross axis open, an outer mask can leave a range that lies beside this one: own x
    // from 0 to 100, the outer from 200 to 300. Nothing of this mask shows then, so the result is
    // dropped.
    if (found && !found->Overlaps({ownMin, Abs(own.GetSize())})) found.reset();

    const Rect rect = found.value_or(Rect());
    // An outer mask, or a move, may have handed the subtree another rectangle; the node's own copy shows that.
    const bool isInForce = node->HasFlag(RGUINodeFlag::UseRectMas2DClipRect) && node->clipRect == rect;
    if (isInForce && validRect == found.has_value() && clipRect == rect) return;
    validRect = found.has_value();
    clipRect = rect;
    node->KeepClipRect(true, validRect, clipRect);
    SetNodeClipRect(node->firstChild, validRect, clipRect);
}

}  // namespace skiff
