#pragma once

#include <functional>
#include <vector>

#include "core/containers/small_list.h"
#include "host/base/shared_function.h"
#include "host/loop/routine.h"
#include "object/data/data_pool.h"
#include "ui/widgets/layout/layout_group.h"

namespace skiff {

class RGUIDirectionLayoutGroup;
class RGUILayoutElement;
class RGUIRectTransform;
class RGUIRecyclingScroller;
class RGUIRecyclingScrollerCellView;
class RGUIScrollRect;

/// The source of a scroller's cells.
class IRGUIRecyclingScrollerDelegate {
public:
    virtual int GetNumberOfCells(RGUIRecyclingScroller& scroller) = 0;
    /// Along the scroll axis, without spacing.
    virtual float GetCellViewSize(RGUIRecyclingScroller& scroller, int dataIndex) = 0;
    /// Gets the view from the scroller's own `GetCellView`. Null leaves the cell out.
    virtual RGUIRecyclingScrollerCellView* GetCellView(RGUIRecyclingScroller& scroller, int dataIndex,
                                                       int cellIndex) = 0;

protected:
    ~IRGUIRecyclingScrollerDelegate() = default;
};

/// Makes the scroll rect of its node a list of any length, of which only the cells in view exist. It builds its own
/// content, a layout group that stacks a padder, the shown cells and another padder. Without a scroll rect it is inert.
///
/// A scroll position is the distance from the content's start, its top or left, to the view's leading edge. A looping
/// list shows its data three times in a row and jumps silently between the copies, so a cell index is not a data index.
///
/// A reload or a refresh waits for the next update while the scroller is not visible, or is itself asking for cells.
class RGUIRecyclingScroller final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RecyclingScroller;
    using CellView = RGUIRecyclingScrollerCellView;
    using Action = std::function<void()>;

    SKIFF_MEMBER_ENUM(ScrollDirectionEnum, int, Vertical, Horizontal);
    /// A cell's leading or trailing edge.
    SKIFF_MEMBER_ENUM(CellViewPositionEnum, int, Before, After);
    SKIFF_MEMBER_ENUM(ScrollbarVisibilityEnum, int, OnlyIfNeeded, Always, Never);
    SKIFF_MEMBER_ENUM(TweenType, int, immediate, linear, spring, easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic,
                      easeOutCubic, easeInOutCubic, easeInQuart, easeOutQuart, easeInOutQuart, easeInQuint,
                      easeOutQuint, easeInOutQuint, easeInSine, easeOutSine, easeInOutSine, easeInExpo, easeOutExpo,
                      easeInOutExpo, easeInCirc, easeOutCirc, easeInOutCirc, easeInBounce, easeOutBounce,
                      easeInOutBounce, easeInBack, easeOutBack, easeInOutBack, easeInElastic, easeOutElastic,
                      easeInOutElastic);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIRecyclingScrollerDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("scrollDirection", scrollDirection, ScrollDirectionEnum::Vertical);
            f.Bool("loop", loop, false);
            f.Enum("scrollbarVisibility", scrollbarVisibility, ScrollbarVisibilityEnum::OnlyIfNeeded);
            f.Bool("snapping", snapping, false);
            f.Bool("snapUseCellSpacing", snapUseCellSpacing, false);
            f.Enum("snapTweenType", snapTweenType, TweenType::easeOutQuad);
            f.Enum("textAnchor", textAnchor, TextAnchor::UpperLeft);
            f.Bool("snapJumpToCenter", snapJumpToCenter, false);
            f.Bool("isNeedCallSnap", isNeedCallSnap, false);
            f.Bool("isValueChanging", isValueChanging, false);
            f.Float("spacing", spacing);
            f.Float("snapVelocityThreshold", snapVelocityThreshold, 100);
            f.Float("snapWatchOffset", snapWatchOffset);
            f.Float("snapJumpToOffset", snapJumpToOffset);
            f.Float("snapCellCenterOffset", snapCellCenterOffset);
            f.Float("snapTweenTime", snapTweenTime, 0.2f);
            f.Float("pivot", pivot);
            f.Float("calcSnapTime", calcSnapTime);
            f.Float("limitCallSanpTime", limitCallSanpTime, 0.2f);
            f.Float4Id("padding", paddingVecId, {}, fields::Width::Int);
        }

        ScrollDirectionEnum scrollDirection = ScrollDirectionEnum::Vertical;
        bool loop = false;
        /// Stored only: the scroll rect shows and hides its scrollbars.
        ScrollbarVisibilityEnum scrollbarVisibility = ScrollbarVisibilityEnum::OnlyIfNeeded;
        bool snapping = false;
        bool snapUseCellSpacing = false;
        TweenType snapTweenType = TweenType::immediate;
        TextAnchor textAnchor{};
        /// Snaps by the cell nearest the centre instead of by `snapWatchOffset`.
        bool snapJumpToCenter = false;
        bool isNeedCallSnap = false;
        bool isValueChanging = false;
        /// The container keeps the spacing and the pivot that it woke with.
        float spacing = 0;
        float snapVelocityThreshold = 0;
        // The share of the view at which the cell is sought, and to which that share of the cell is brought.
        float snapWatchOffset = 0;
        float snapJumpToOffset = 0;
        float snapCellCenterOffset = 0;
        float snapTweenTime = 0;
        float pivot = 0;
        // How long the list has rested, and must have before a pending snap runs.
        float calcSnapTime = 0;
        float limitCallSanpTime = 0;
        int paddingVecId = 0;
    };

    struct Hooks {
        SharedFunction<void(CellView&)> cellViewVisibilityChanged;
        SharedFunction<void(CellView&)> cellViewWillRecycle;
        SharedFunction<void(RGUIRecyclingScroller&, Vector2 normalizedPosition, float scrollPosition)> scrollerScrolled;
        SharedFunction<void(RGUIRecyclingScroller&, int cellIndex, int dataIndex, CellView*)> scrollerSnapped;
        SharedFunction<void(RGUIRecyclingScroller&, bool isScrolling)> scrollerScrollingChanged;
        SharedFunction<void(RGUIRecyclingScroller&, bool isTweening)> scrollerTweeningChanged;
        /// The shown range, each time it was rebuilt and all its cells exist.
        SharedFunction<void(RGUIRecyclingScroller&, int startIndex, int endIndex)> scrollerEndScrolled;
        /// The data index that a centre snap goes to, plus 1.
        SharedFunction<void(RGUIRecyclingScroller&, int jumpIndex)> snapJumpToCenterScrolled;
    };

    /// How far a tween has come when the share `time` of it has passed.
    static float EvaluateTween(TweenType type, float time);

    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void Release() override;

    /// The delegate must outlive its use, as a component of the same node does.
    void SetDelegate(IRGUIRecyclingScrollerDelegate* value) { _delegate = value; }
    /// For the delegate: the view that has been recycled longest, whatever its template, or else a new one.
    CellView* GetCellView(host::GameObject* cellPrefab);

    /// Asks for all sizes again, refreshes the cells, and goes to this share of the scroll range.
    void ReloadData(float scrollPositionFactor);
    /// Refills the shown cells, or reloads if there are none.
    void RefreshActiveCellViews();
    /// Reloads where the list stands, or unless the factor is -1, at that share. `recycleCells` has no effect.
    void RefreshAndReloadActiveCellViews(bool recycleCells, float scrollPositionFactor = -1);
    void SetRefreshOnlyIfEnabled(bool value) { state.refreshOnlyIfEnabled = value; }

    ScrollDirectionEnum GetScrollDirection() const { return settings.scrollDirection; }
    int GetAxis() const { return settings.scrollDirection == ScrollDirectionEnum::Horizontal ? 0 : 1; }
    RGUIScrollRect* GetScrollRect() const;
    int GetNumberOfCells();
    int GetStartDataIndex() { return ToDataIndex(state._activeCellViewsStartIndex); }
    int GetEndDataIndex() { return ToDataIndex(state._activeCellViewsEndIndex); }
    /// The view's length, and how far the content can travel.
    float GetScrollRectSize() const;
    float GetScrollSize() const;

    float GetScrollPosition() const { return state._scrollPosition; }
    /// Clamped to the last cell's leading edge.
    void SetScrollPosition(float value);
    float GetLinearVelocity() const;
    void SetLinearVelocity(float value);
    /// A position exactly on a cell's end belongs to that cell.
    int GetCellViewIndexAtPosition(float position) const;
    float GetScrollPositionForCellViewIndex(int cellViewIndex, CellViewPositionEnum insertPosition);
    float GetScrollPositionForDataIndex(int dataIndex, CellViewPositionEnum insertPosition);

    /// Brings the share `cellOffset` of a cell to the share `scrollerOffset` of the view, unless every item is shown
    /// already. `isLimitPos` keeps the end of the content from leaving the view. A jump that is under way goes on too.
    void JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing, TweenType tweenType,
                         float tweenTime, Action jumpComplete, bool isLimitPos);
    /// Moves even when every item is shown.
    void JumpToDataIndexForce(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing,
                              TweenType tweenType, float tweenTime, Action jumpComplete);
    void Snap();

    struct InspectorInfo : Item {
        RectOffset padding;
    };
    /// A copy of what the inspector shows: the record's values, with the padding that its vector id names.
    void GetInspectorInfo(InspectorInfo& info) const {
        static_cast<Item&>(info) = settings;
        info.padding = *padding;
    }

    Item settings;
    /// Shared with the container's layout group, until it is replaced.
    /// Never null: a scroller without a record has no padding.
    std::shared_ptr<RectOffset> padding = std::make_shared<RectOffset>();
    Hooks hooks;

private:
    class CallingOut;
    enum class ListPositionEnum { First, Last };

    bool IsBuilt() const;
    void BuildContainer();
    bool MustDefer();
    int ToDataIndex(int cellIndex);
    float GetLeadPadding() const;

    // Cells, in recycling_scroller_cells.cpp.
    void _Resize(bool keepPosition, bool isReloadData);
    float _AddCellViewSizes();
    void _DuplicateCellViewSizes(int numberOfTimes, int cellCount);
    void _CalculateCellViewOffsets();
    std::pair<int, int> _CalculateCurrentActiveCellRange() const;
    void _ResetVisibleCellViews(bool isReloadData);
    void RecycleCellsOutside(int start, int end);
    void AddMissingCells(int start, int end);
    void _AddCellView(int cellIndex, ListPositionEnum listPosition);
    void FillCell(CellView& cellView);
    void SetMinLength(RGUILayoutElement& element, float length) const;
    void _SetPadders();
    void TrySendEndScrolledEvent();

    // Movement, in recycling_scroller_movement.cpp.
    void _ScrollRect_OnValueChanged(Vector2 val);
    void _RefreshActive();
    void UpdateScrollRectPosition(float factor);
    float ClampToCells(float position);
    float CalculateJumpTarget(int dataIndex, float scrollerOffset, float cellOffset, bool useSpacing);
    void StartTween(TweenType type, float time, float end, Action complete);
    Routine TweenPosition(TweenType type, float time, float start, float end, Action complete);
    void StopTweens();
    int FindCellNearestCenter();
    void SnapJumpComplete();

    struct State {
        float _scrollPosition = 0;
        int _activeCellViewsStartIndex = 0;
        int _activeCellViewsEndIndex = 0;
        bool _refreshActive = false;
        bool waitSendEndScrolledEvent = false;
        bool isScrolling = false;
        bool isTweening = false;
        /// Counts up, despite its name.
        float _tweenTimeLeft = 0;
        Vector2 lastScrollRectVelocity;

        // The middle copy of a looping list, and the positions beyond which it jumps back into it.
        int _loopFirstCellIndex = 0;
        int _loopLastCellIndex = 0;
        float _loopFirstScrollPosition = 0;
        float _loopLastScrollPosition = 0;
        float _loopFirstJumpTrigger = 0;
        float _loopLastJumpTrigger = 0;
        float _lastScrollRectSize = 0;
        bool _lastLoop = false;

        int _snapCellViewIndex = 0;
        int _snapDataIndex = 0;
        bool _snapJumping = false;
        bool _snapInertia = false;

        bool refreshOnlyIfEnabled = true;
        bool isCallingOut = false;
        bool isIgnoreRefreshInNotVisibility = false;
        bool cacheIsNeedUpdateScrollRectPosition = false;
        float cacheScrollPositionFactor = 0;
    };

    State state;
    IRGUIRecyclingScrollerDelegate* _delegate = nullptr;
    Handle<RGUIScrollRect> _scrollRect;
    Handle<RGUIRectTransform> _container;
    Handle<RGUIDirectionLayoutGroup> _layoutGroup;
    Handle<RGUILayoutElement> _firstPadder;
    Handle<RGUILayoutElement> _lastPadder;

    /// Each size but the first includes the gap before its cell, and each offset is the end of its cell.
    RGUISmallList<float> _cellViewSizeArray;
    RGUISmallList<float> _cellViewOffsetArray;
    /// By cell index.
    RGUISmallList<Handle<CellView>> _activeCellViews;
    RGUISmallList<Handle<CellView>> _recycledCellViews;
    std::vector<RoutineId> tweenCoroutines;
};
using RGUIRecyclingScrollerComDataPool = ComDataPool<RGUIRecyclingScroller::Item>;

/// Marks a stretch in which scripts are called while the cell lists are in use.
class RGUIRecyclingScroller::CallingOut {
public:
    explicit CallingOut(RGUIRecyclingScroller& scroller)
        : flag(scroller.state.isCallingOut), was(std::exchange(flag, true)) {}
    ~CallingOut() { flag = was; }

private:
    bool& flag;
    const bool was;
};

}  // namespace skiff
