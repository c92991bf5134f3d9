#pragma once

#include <array>
#include <functional>

#include "host/base/event.h"
#include "host/input/handlers.h"
#include "host/math/geometry.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Tween;
}

class RGUIRectTransform;
class RGUIScrollbar;

/// Moves one content rect inside a viewport: by dragging, with inertia and elastic edges, and in step with up to two
/// scrollbars. Every list drives one.
///
/// A normalized position of 0 shows the content's left or bottom edge and 1 the opposite one; beyond is overscroll.
/// However the content was moved, listeners hear of it once, in the next late step.
class RGUIScrollRect final : public RGUICom,
                             public host::InitializePotentialDragHandler,
                             public host::BeginDragHandler,
                             public host::DragHandler,
                             public host::EndDragHandler {
public:
    static constexpr ComType kComType = ComType::ScrollRect;
    SKIFF_MEMBER_ENUM(MovementType, int, Unrestricted, Elastic, Clamped);
    /// Expanding needs the viewport and the scrollbars to be children of this node.
    SKIFF_MEMBER_ENUM(ScrollbarVisibility, int, Permanent, AutoHide, AutoHideAndExpandViewport);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIScrollRectComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("content", contentLinkId);
            f.Bool("horizontal", horizontal, true);
            f.Bool("vertical", vertical, true);
            f.Enum("movementType", movementType, MovementType::Elastic);
            f.Float("elasticity", elasticity, 0.1f);
            f.Bool("inertia", inertia, true);
            f.Float("decelerationRate", decelerationRate, 0.135f);
            f.Float("scrollSensitivity", scrollSensitivity, 1);
            f.Link("viewport", viewPortLinkId);
            f.Link("horizontalScrollbar", horizontalScrollbarLinkId);
            f.Link("verticalScrollbar", verticalScrollbarLinkId);
            f.Enum("horizontalScrollbarVisibility", horizontalScrollbarVisibility, ScrollbarVisibility::Permanent);
            f.Enum("verticalScrollbarVisibility", verticalScrollbarVisibility, ScrollbarVisibility::Permanent);
            f.Bool("disableBatchOptimize", disableBatchOptimize, false);
            f.NonZero("disableClipRectOptimize", disableClipRectOptimize, false);
        }

        int contentLinkId = -1;
        bool horizontal = false;
        bool vertical = false;
        MovementType movementType = MovementType::Unrestricted;
        /// The smoothing time of the spring-back, in seconds.
        float elasticity = 0;
        bool inertia = false;
        /// The share of its speed that gliding content keeps after a second.
        float decelerationRate = 0;
        /// Stored only: the wheel does not move a scroll rect.
        float scrollSensitivity = 0;
        int viewPortLinkId = -1;
        int horizontalScrollbarLinkId = -1;
        int verticalScrollbarLinkId = -1;
        ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
        ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
        bool disableBatchOptimize = false;
        bool disableClipRectOptimize = false;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;
    void OnControlLayout() override;
    void Release() override;
    bool IsActiveAndEnabled() const override { return RGUICom::IsActiveAndEnabled() && m_Content; }

    void OnInitializePotentialDrag(host::PointerEvent& event) override;
    void OnBeginDrag(host::PointerEvent& event) override;
    void OnDrag(host::PointerEvent& event) override;
    void OnEndDrag(host::PointerEvent& event) override;

    void SetContent(RGUIRectTransform* content);
    RGUIRectTransform* GetContent() const;
    RGUINode* GetContentNode() const;
    /// Null unless one is linked; the node's own rect is the view then.
    RGUIRectTransform* GetViewPort() const;

    bool GetHorizontal() const { return settings.horizontal; }
    bool GetVertical() const { return settings.vertical; }
    void SetHorizontal(bool value) {
        settings.horizontal = value;
        UpdateOptimizeClipRect();
    }
    void SetVertical(bool value) {
        settings.vertical = value;
        UpdateOptimizeClipRect();
    }
    void SetMovementType(MovementType type) { settings.movementType = type; }
    bool GettInertia() const { return settings.inertia; }
    void SetInertia(bool value) { settings.inertia = value; }
    /// Units a second.
    Vector2 GetVelocity() const { return m_Velocity; }
    void SetVelocity(Vector2 value) { m_Velocity = value; }
    /// Whether a rect mask on this node need clip only along the one axis that scrolls. Settled when the scroll rect is
    /// enabled and when an axis is switched, so a scroll rect that has yet to be enabled leaves its mask clipping both.
    bool IsOptimizeClipRect() const { return optimizeClipRect; }

    // Axis 0 is horizontal. Values are not clamped, and one that is not finite moves nothing.
    float GetNormalizedPosition(int axis);
    void SetNormalizedPosition(float value, int axis);
    Vector2 GetNormalizedPosition() { return {GetNormalizedPosition(0), GetNormalizedPosition(1)}; }
    void SetNormalizedPosition(Vector2 value);
    float GetHorizontalNormalizedPosition() { return GetNormalizedPosition(0); }
    float GetVerticalNormalizedPosition() { return GetNormalizedPosition(1); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    // Tweens of the normalized position, which die with the component.
    host::Tween* DoPosition(int axis, float from, float to, float duration, std::function<void()> complete);
    host::Tween* DoHorizontalPosition(float from, float to, float duration, std::function<void()> complete) {
        return DoPosition(0, from, to, duration, std::move(complete));
    }
    host::Tween* DoVerticalPosition(float from, float to, float duration, std::function<void()> complete) {
        return DoPosition(1, from, to, duration, std::move(complete));
    }
    /// As those, but the completion is told which tween ended, so that a caller that keeps several can drop that one.
    host::Tween* DoPositionAction(int axis, float from, float to, float duration,
                                  std::function<void(host::Tween*)> complete);
    host::Tween* DoHorizontalPositionAction(float from, float to, float duration,
                                            std::function<void(host::Tween*)> complete) {
        return DoPositionAction(0, from, to, duration, std::move(complete));
    }
    host::Tween* DoVerticalPositionAction(float from, float to, float duration,
                                          std::function<void(host::Tween*)> complete) {
        return DoPositionAction(1, from, to, duration, std::move(complete));
    }

    void UpdateBounds();
    /// By the bounds as they were last updated.
    bool IsScrollingNeeded(int axis) const;

    /// Given both normalized positions.
    Event<Vector2> valueChangedEvent;
    /// Lets the canvas interleave the content's children, so that like items share batches. Read by `SetContent`.
    bool enableItemSortOptimize = true;

    struct InspectorInfo : Item {
        RGUIRectTransform* contentNode = nullptr;
    };
    /// A copy of what the inspector shows: the record's values and the content.
    void GetInspectorInfo(InspectorInfo& info) const {
        static_cast<Item&>(info) = settings;
        info.contentNode = GetContent();
    }

private:
    bool CanScroll(int axis) const { return axis == 0 ? settings.horizontal : settings.vertical; }
    void UpdateOptimizeClipRect() {
        optimizeClipRect = !settings.disableClipRectOptimize && settings.horizontal != settings.vertical;
    }
    ScrollbarVisibility GetScrollbarVisibility(int axis) const;
    RGUIRectTransform* GetViewRect() const;
    /// Takes both boxes as they are, without growing the content's to the view's.
    void MeasureBounds();
    void AdjustBounds();

    Vector2 CalculateOffset(Vector2 delta) const;
    static float RubberDelta(float overStretching, float viewSize);
    void SetContentAnchoredPosition(Vector2 position);
    /// Springs back or glides for one frame, and gives the offset that the scrollbars show.
    Vector2 Settle(Vector2 offset, float deltaTime);
    void UpdatePrevData();

    void UpdateCachedData();
    void SetLayoutHorizontal();
    void SetLayoutVertical();
    void ShrinkViewForScrollbar(int axis, bool rebuildContent);
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();

    struct Bar {
        Handle<RGUIScrollbar> scrollbar;
        /// Whether the viewport takes the bar's room while it is hidden.
        bool isExpanding = false;
        float thickness = 0;
    };

    Item settings;
    bool optimizeClipRect = false;
    Handle<RGUIRectTransform> m_Content;
    Handle<RGUIRectTransform> m_Viewport;
    /// Horizontal, then vertical.
    std::array<Bar, 2> bars;

    // In the view's own space.
    Bounds m_ViewBounds;
    Bounds m_ContentBounds;
    Bounds m_PrevViewBounds;
    Bounds m_PrevContentBounds;
    Vector2 m_PrevPosition;
    Vector2 m_Velocity;
    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    bool m_Dragging = false;
    bool isUpdatingScrollbar = false;

    /// The content's world corners, one array for every scroll rect: bounds are taken several times a frame.
    static inline std::array<Vector3, 4> m_Corners;
};
using RGUIScrollRectComDataPool = ComDataPool<RGUIScrollRect::Item>;

}  // namespace skiff
