#pragma once

#include "ui/widgets/scroll/cell_template.h"
#include "ui/widgets/scroll/list_view.h"

namespace skiff {

/// Equal pages in one row from the left, or one column from the bottom. Pages shrink with their distance from the
/// view's centre, and the content can snap to the nearest one.
class RGUIPageView final : public RGUIListView {
public:
    static constexpr ComType kComType = ComType::PageView;
    SKIFF_MEMBER_ENUM(PageDirectionEnum, int, Horizontal, Vertical);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIPageViewComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("spacing", spacing);
            f.Float("pageScale", pageScale, 1);
            f.Float("scaleRange", scaleRange);
            f.Float("snapSpeed", snapSpeed, 10);
            f.Floats("pageSize", pageSize, {100, 100});
            f.Bool("snapping", snapping, true);
            f.Enum("pageDirection", pageDirection, PageDirectionEnum::Horizontal);
        }

        float spacing = 0;
        /// The least scale of a far page.
        float pageScale = 0;
        /// The distance at which a page is half its size; 0 or less leaves the scale alone.
        float scaleRange = 0;
        float snapSpeed = 0;
        Vector2 pageSize;
        bool snapping = false;
        PageDirectionEnum pageDirection = PageDirectionEnum::Horizontal;
    };

    void ReadInPool(int index) override;
    void Release() override;

    int GetAxis() const { return ToUnderlying(settings.pageDirection); }
    /// The page nearest the view's middle.
    int GetActiveCellsMiddleIndex();

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Vector2 CalculateContentSize(int cellCount) override;
    CellRange CalculateCurrentActiveCellRange(Vector2 scrollPosition) override;
    void LayoutCell(host::GameObject& cell, int index) override;
    Vector2 GetCellPositionAtIndex(int index) override;
    void UpdateCell(host::GameObject& cell, int index) override;
    void UpdateSnapping() override;

    // Along the page axis.
    float GetStride() const { return settings.pageSize[GetAxis()] + settings.spacing; }
    float GetViewLength() const;
    float GetScrollRange() const;
    /// The room before the first page and after the last, which lets either stand in the middle.
    float GetMargin() const { return (GetViewLength() - settings.pageSize[GetAxis()]) / 2; }
    /// Counts pages up to a distance into the view; a page's share of the gaps is half on each side.
    float GetPageAt(float normalizedPosition, float intoView) const;

    Item settings;
};
using RGUIPageViewComDataPool = ComDataPool<RGUIPageView::Item>;

/// Supplies the page view of its node from one template and a script's callbacks. Pages are made as they come into view
/// and destroyed as they leave it.
class RGUIPageViewSimpleDelegate final : public RGUICom, public host::EndDragHandler {
public:
    static constexpr ComType kComType = ComType::PageViewSimpleDelegate;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIPageViewSimpleDelegateComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("cellAsset", cell.cellAbNameStrId, cell.cellAssetNameStrId);
            f.Bool("highSensitivity", highSensitivity, false);
            f.Link("cell", cell.cellLinkId, fields::Width::Int);
        }

        CellTemplateItem cell;
        /// A drag that ends in motion turns to the neighbouring page.
        bool highSensitivity = false;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override { cellTemplate.Link(*this, settings.cell); }
    void OnAwakeInNodeTree() override;
    void Release() override;
    void OnEndDrag(host::PointerEvent& event) override;

    SharedFunction<int()> NumberOfCellsDel;
    SharedFunction<void(int index, host::GameObject* cell)> CellRefreshDel;
    SharedFunction<void(int index, host::GameObject* cell)> CellRecycleDel;

    struct InspectorInfo {
        host::GameObject* cellPrefab = nullptr;
        std::string bundleName;
        std::string assetName;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    host::GameObject* CreatePage(int index);

    Item settings;
    CellTemplate cellTemplate;
};
using RGUIPageViewSimpleDelegateComDataPool = ComDataPool<RGUIPageViewSimpleDelegate::Item>;

}  // namespace skiff
