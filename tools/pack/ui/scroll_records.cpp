/*
 * Lists the scrolling and paging component kinds and how each is packed: a kind's record is
 * written by running its Item through WriteFields, so the byte layout lives in the Item's Describe
 * and not here.
 */
#include "pack/assets/atlas.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/page_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"

namespace skiff::pack {
namespace {

// ListViewCell is given by type alone, with no writer.
constexpr UiKind kKinds[] = {
    {ComType::PageView, WriteFields<RGUIPageView::Item>},
    {ComType::PageViewSimpleDelegate, WriteFields<RGUIPageViewSimpleDelegate::Item>},
    {ComType::ScrollRect, WriteFields<RGUIScrollRect::Item>},
    {ComType::Scrollbar, WriteFields<RGUIScrollbar::Item>},
    {ComType::RecyclingScroller, WriteFields<RGUIRecyclingScroller::Item>},
    {ComType::ListViewSimpleDelegate, WriteFields<RGUIListViewSimpleDelegate::Item>},
    {ComType::ListViewCell},
    {ComType::ListViewPageScroll, WriteFields<RGUIListViewPageScroll::Item>},
    {ComType::LoopScrollView, WriteFields<RGUILoopScrollView::Item>},
};

}  // namespace

std::span<const UiKind> ScrollKinds() {
    // The table has static storage, so the span stays valid for the whole run.
    return kKinds;
}

}  // namespace skiff::pack
