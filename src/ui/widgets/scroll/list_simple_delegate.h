#pragma once

#include <optional>
#include <string>

#include "ui/widgets/scroll/cell_template.h"
#include "ui/widgets/scroll/recycling_scroller.h"

namespace skiff {

class RGUIListViewCell;

/// Answers the recycling scroller of its node from one cell template and a script's callbacks.
class RGUIListViewSimpleDelegate final : public RGUICom, public IRGUIRecyclingScrollerDelegate {
public:
    static constexpr ComType kComType = ComType::ListViewSimpleDelegate;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIListViewSimpleDelegateComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("cellAsset", cell.cellAbNameStrId, cell.cellAssetNameStrId);
            f.Link("cell", cell.cellLinkId, fields::Width::Int);
            Vector2 cellSize{cellWidth, cellHeight};
            f.Floats("cellSize", cellSize, {100, 100});
            cellWidth = cellSize.x;
            cellHeight = cellSize.y;
        }

        CellTemplateItem cell;
        /// The size of a cell for which `cellSizeDel` gives none.
        float cellWidth = -1;
        float cellHeight = -1;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void Release() override;

    int GetNumberOfCells(RGUIRecyclingScroller& scroller) override;
    float GetCellViewSize(RGUIRecyclingScroller& scroller, int dataIndex) override;
    RGUIRecyclingScrollerCellView* GetCellView(RGUIRecyclingScroller& scroller, int dataIndex, int cellIndex) override;

    host::GameObject* GetCellPrefab() const;
    void SetCellPrefab(host::GameObject* prefab);

    SharedFunction<int()> numberOfCellsDel;
    SharedFunction<std::optional<int>(int dataIndex)> cellSizeDel;
    /// Fills a cell, and gives why it failed, or nothing when it did not.
    SharedFunction<std::optional<std::string>(RGUIListViewCell& cell, int dataIndex, int cellIndex)> cellRefreshDel;

    /// What the inspector shows of the cell template.
    const CellTemplate& GetCellTemplate() const { return cellTemplate; }

    struct InspectorInfo {
        std::string cellAbName;
        std::string cellAssetName;
        host::GameObject* cellPrefab = nullptr;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    void RefreshCell(RGUIListViewCell& cell);

    Item settings;
    CellTemplate cellTemplate;
};
using RGUIListViewSimpleDelegateComDataPool = ComDataPool<RGUIListViewSimpleDelegate::Item>;

}  // namespace skiff
