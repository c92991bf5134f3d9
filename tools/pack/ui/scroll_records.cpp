#include "pack/assets/atlas.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/scroll/page_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"

namespace skiff::pack {
namespace {

using Scroller = RGUIRecyclingScroller;

/// "cellAsset" is another template, as "<bundle>/<name>.prefab". A list gives that or "cell", a link to one of its own
/// nodes.
void WriteCellAsset(UiRecord& record) {
    const Source source = record.source["cellAsset"];
    const auto [bundle, asset] = source ? SplitAssetName(source) : Package::AssetName();
    record.out.Int(record.pools.StringId(bundle)).Int(record.pools.StringId(asset));
}

void WriteCellLinkAndSize(UiRecord& record) {
    record.out.Int(record.LinkId(record.source["cell"]));
    record.Floats<2>("cellSize", {100, 100});
}

void WriteScrollRect(UiRecord& record) {
    record.Link("content");
    record.Bool("horizontal", true);
    record.Bool("vertical", true);
    record.Enum("movementType", RGUIScrollRect::MovementType::Elastic);
    record.Float("elasticity", 0.1f);
    record.Bool("inertia", true);
    record.Float("decelerationRate", 0.135f);
    record.Float("scrollSensitivity", 1);
    record.Link("viewport");
    record.Link("horizontalScrollbar");
    record.Link("verticalScrollbar");
    record.Enum("horizontalScrollbarVisibility", RGUIScrollRect::ScrollbarVisibility::Permanent);
    record.Enum("verticalScrollbarVisibility", RGUIScrollRect::ScrollbarVisibility::Permanent);
    record.Bool("disableBatchOptimize", false);
    record.Bool("disableClipRectOptimize", false);
}

void WriteScrollbar(UiRecord& record) {
    record.Bool("interactable", true);
    record.Enum("direction", RGUIScrollbar::Direction::LeftToRight);
    record.Link("handle");
    record.Int("numberOfSteps");
    record.Float("value");
    record.Float("size", 0.2f);
}

void WriteRecyclingScroller(UiRecord& record) {
    record.Enum("scrollDirection", Scroller::ScrollDirectionEnum::Vertical);
    record.Bool("loop", false);
    record.Enum("scrollbarVisibility", Scroller::ScrollbarVisibilityEnum::OnlyIfNeeded);
    record.Bool("snapping", false);
    record.Bool("snapUseCellSpacing", false);
    record.Enum("snapTweenType", Scroller::TweenType::easeOutQuad);
    record.Enum("textAnchor", TextAnchor::UpperLeft);
    record.Bool("snapJumpToCenter", false);
    record.Bool("isNeedCallSnap", false);
    record.Bool("isValueChanging", false);
    record.Float("spacing");
    record.Float("snapVelocityThreshold", 100);
    record.Float("snapWatchOffset");
    record.Float("snapJumpToOffset");
    record.Float("snapCellCenterOffset");
    record.Float("snapTweenTime", 0.2f);
    record.Float("pivot");
    record.Float("calcSnapTime");
    record.Float("limitCallSanpTime", 0.2f);
    record.out.Int(record.pools.Float4Id(record.source["padding"].Floats<4>({})));
}

void WriteListViewSimpleDelegate(UiRecord& record) {
    WriteCellAsset(record);
    WriteCellLinkAndSize(record);
}

void WriteListViewPageScroll(UiRecord& record) {
    record.Float("touchDelta", 50);
    record.Float("touchSpeed", 500);
    record.Float("duration", 0.2f);
    record.Byte("pageCellNumber", 1);
    const std::vector<Source> toggles = record.source["toggles"].Items();
    record.out.Byte(std::ssize(toggles));
    for (const Source& toggle : toggles) record.out.Short(record.LinkId(toggle));
}

void WriteLoopScrollView(UiRecord& record) {
    WriteCellAsset(record);
    record.Bool("isVertical", false);
    record.Bool("isPage", false);
    record.Float("snapTweenTime", 0.2f);
    record.Float("startSnapSpeed", 400);
    WriteCellLinkAndSize(record);
}

void WritePageView(UiRecord& record) {
    record.Float("spacing");
    record.Float("pageScale", 1);
    record.Float("scaleRange");
    record.Float("snapSpeed", 10);
    record.Floats<2>("pageSize", {100, 100});
    record.Bool("snapping", true);
    record.Enum("pageDirection", RGUIPageView::PageDirectionEnum::Horizontal);
}

void WritePageViewSimpleDelegate(UiRecord& record) {
    WriteCellAsset(record);
    record.Bool("highSensitivity", false);
    record.out.Int(record.LinkId(record.source["cell"]));
}

constexpr UiKind kKinds[] = {
    {ComType::PageView, WritePageView},
    {ComType::PageViewSimpleDelegate, WritePageViewSimpleDelegate},
    {ComType::ScrollRect, WriteScrollRect},
    {ComType::Scrollbar, WriteScrollbar},
    {ComType::RecyclingScroller, WriteRecyclingScroller},
    {ComType::ListViewSimpleDelegate, WriteListViewSimpleDelegate},
    {ComType::ListViewCell},
    {ComType::ListViewPageScroll, WriteListViewPageScroll},
    {ComType::LoopScrollView, WriteLoopScrollView},
};

}  // namespace

std::span<const UiKind> ScrollKinds() {
    return kKinds;
}

}  // namespace skiff::pack
