#pragma once

#include <vector>

#include "host/base/shared_function.h"
#include "host/input/handlers.h"
#include "ui/widgets/scroll/cell_template.h"

namespace skiff {

namespace host {
class Tween;
}

class RGUIRectTransform;
class RGUIScrollRect;

/// Scrolls endlessly through a fixed ring of cells, a few more than fit into the view: as the content moves, cells go
/// from one end of the ring to the other, and the script is told which index each now shows. Indices may be negative.
///
/// The ring is built once, as soon as the cell template is there, for the view's size at that time.
class RGUILoopScrollView final : public RGUICom, public host::BeginDragHandler, public host::EndDragHandler {
public:
    static constexpr ComType kComType = ComType::LoopScrollView;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUILoopScrollViewComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("cellAsset", cell.cellAbNameStrId, cell.cellAssetNameStrId);
            f.Bool("isVertical", isVertical, false);
            f.Bool("isPage", isPage, false);
            f.Float("snapTweenTime", snapTweenTime, 0.2f);
            f.Float("startSnapSpeed", startSnapSpeed, 400);
            f.Link("cell", cell.cellLinkId, fields::Width::Int);
            Vector2 cellSize{prefabWidth, prefabHeight};
            f.Floats("cellSize", cellSize, {100, 100});
            prefabWidth = cellSize.x;
            prefabHeight = cellSize.y;
        }

        CellTemplateItem cell;
        bool isVertical = false;
        /// Whether it snaps to whole cells.
        bool isPage = false;
        float snapTweenTime = 0.2f;
        float startSnapSpeed = 400;
        float prefabWidth = 0;
        float prefabHeight = 0;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

    void OnBeginDrag(host::PointerEvent& event) override;
    void OnEndDrag(host::PointerEvent& event) override;

    /// Replaces the one before.
    void AddFlushListener(std::function<void(host::GameObject* cell, int index)> action) {
        flushAction = std::move(action);
    }
    /// Has the script fill one cell with the data of an index, when it has asked to.
    void FlushItem(host::GameObject* cell, int index) { flushAction(cell, index); }
    void FlushAllChild();
    /// Tweens the normalized position by a number of cells. Disabling the view ends the move without the callback.
    void Move(int stepCount, float duration, std::function<void()> callback);
    void Snap();
    /// One cell, in normalized units.
    float GetSingleChildNormalizePos() const {
        return state.moveDistance > 0 ? GetChildSize() / state.moveDistance : 0;
    }
    /// A cell's length along the ring.
    float GetChildSize() const { return settings.isVertical ? settings.prefabHeight : settings.prefabWidth; }

    struct InspectorInfo : Item {
        std::string cellAbName;
        std::string cellAssetName;
        host::GameObject* cellPrefab = nullptr;
    };
    /// A copy of what the inspector shows: the record's values and the cell template.
    void GetInspectorInfo(InspectorInfo& info) const;

    /// What the inspector shows of the cell template.
    const CellTemplate& GetCellTemplate() const { return cellTemplate; }

private:
    int GetAxis() const { return settings.isVertical ? 1 : 0; }
    bool IsBuilt() const;
    RGUIRectTransform& PrepareContent(RGUIRectTransform& view);
    void BuildRing();
    void TurnRing();
    /// 1 moves the first cell to the end, and -1 the last to the front.
    void RotateOnce(int direction);
    void SampleSpeed();

    struct State {
        /// The ring's length less the view's.
        float moveDistance = 0;
        int firstGoIndex = 0;
        float lastPos = 0;
        float speed = 0;
        float lastCalSpeedTime = 0;
        bool needSnap = false;
        bool drapping = false;
        /// The template was late, so the script has already asked for the cells to be filled.
        bool isFlushOwed = false;
    };

    Item settings;
    State state;
    CellTemplate cellTemplate;
    Handle<RGUIScrollRect> scrollRect;
    Handle<RGUIRectTransform> loopRootRect;
    /// In ring order.
    std::vector<Handle<RGUINode>> goLinkedList;
    std::vector<Handle<host::Tween>> moveTweenerSet;
    SharedFunction<void(host::GameObject*, int)> flushAction;
};
using RGUILoopScrollViewComDataPool = ComDataPool<RGUILoopScrollView::Item>;

}  // namespace skiff
