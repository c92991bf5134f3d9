#pragma once

#include <functional>
#include <vector>

#include "host/base/shared_function.h"
#include "host/input/handlers.h"
#include "object/com.h"

namespace skiff {

class RGUIRectTransform;
class RGUIScrollRect;

/// Base of lists that keep only the cells of the visible window alive. It sits on the node of a scroll rect with a
/// content, and does nothing without them. The subclass gives the geometry, and the owner's callbacks give the cells.
///
/// Requests only set flags; the next update or late update does the work.
class RGUIListView : public RGUICom, public host::BeginDragHandler, public host::EndDragHandler {
public:
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void Release() override;

    void OnBeginDrag(host::PointerEvent&) override { draging = true; }
    void OnEndDrag(host::PointerEvent&) override { draging = false; }

    /// Counts the cells again and makes all of them anew, then calls back.
    void Reload(std::function<void()> callback);
    /// `offset` is in content units. `speed` is in normalized units a second and moves only horizontally; 0 or less
    /// jumps at once.
    void JumpToIndex(int index, float offset, float speed);
    bool IsJumping() const { return jumpIndex >= 0; }

    RGUIScrollRect* GetScrollRect() const;
    RGUIRectTransform* GetScrollContent() const;
    /// The viewport, or without one the node's own rect.
    RGUIRectTransform* GetScrollView() const;

    SharedFunction<host::GameObject*(int index)> GetCellDel;
    SharedFunction<int()> CellCountDel;
    /// Kept for scripts; the list never asks.
    std::function<Vector2(int index)> GetCellSizeDel;
    SharedFunction<void(int index, host::GameObject* cell)> RecycleCellDel;
    /// As of the last size refresh.
    int CellCount = 0;

protected:
    /// The end is exclusive.
    struct CellRange {
        int start = 0;
        int end = 0;
        bool operator==(const CellRange&) const = default;
    };

    virtual Vector2 CalculateContentSize(int cellCount) = 0;
    /// For a normalized position. The list clamps the answer to its cells.
    virtual CellRange CalculateCurrentActiveCellRange(Vector2 scrollPosition) = 0;
    virtual void LayoutCell(host::GameObject& cell, int index) = 0;
    /// From the content's left and top edges.
    virtual Vector2 GetCellPositionAtIndex(int index) = 0;
    virtual void UpdateCell(host::GameObject& /*cell*/, int /*index*/) {}
    /// Called while there is neither a jump nor a drag.
    virtual void UpdateSnapping() {}

private:
    struct CellData {
        Ref<host::GameObject> Cell;
        int Index;
    };

    void RefreshSize();
    void StepJump();
    void Refresh();
    void ResetVisibleCells(CellRange range, bool keepsCellsInRange);

    bool refreshSize = false;
    bool refreshData = false;
    bool refreshActive = false;
    bool draging = false;
    std::function<void()> refreshCallback;
    CellRange activeRange;
    /// In the order they were added.
    std::vector<CellData> activeCells;
    int jumpIndex = -1;
    float jumpOffset = 0;
    float jumpSpeed = -1;
};

}  // namespace skiff
