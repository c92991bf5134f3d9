#pragma once

#include <vector>

#include "host/base/event.h"
#include "host/input/handlers.h"
#include "object/data/data_pool.h"

namespace skiff {

class RGUIRecyclingScroller;
class RGUIToggle;

/// Pages the recycling scroller of its node. A drag that ends far or fast enough turns one page, and any other goes
/// back. Each page may have a toggle, which shows the page and jumps to it.
class RGUIListViewPageScroll final : public RGUICom, public host::BeginDragHandler, public host::EndDragHandler {
public:
    static constexpr ComType kComType = ComType::ListViewPageScroll;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIListViewPageScrollComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("touchDelta", touchDelta, 50);
            f.Float("touchSpeed", touchSpeed, 500);
            f.Float("duration", duration, 0.2f);
            f.Byte("pageCellNumber", pageCellNumber, 1);
            f.Links("toggles", toggleLinkIds, fields::Width::Byte);
        }

        // In pixels, and pixels a second.
        float touchDelta = 0;
        float touchSpeed = 0;
        float duration = 0;
        int pageCellNumber = 0;
        std::vector<int16_t> toggleLinkIds;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void Release() override;

    void OnBeginDrag(host::PointerEvent& event) override;
    void OnEndDrag(host::PointerEvent& event) override;

    // A page that does not exist is ignored.
    void JumpToPage(int page) { Jump(page, true); }
    void JumpToPageImmidate(int page) { Jump(page, false); }
    /// The page of the last jump, finished or not.
    int GetNowPage() const { return currentPage; }
    /// The number of toggles until set.
    void SetPageCount(int count) { pageCount = count; }

    /// After every finished jump.
    Event<> JumpToPageEvent;

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    int GetCurrentPage() const;
    void Jump(int page, bool isTweened);
    void OnJumpComplete(int page);
    ListenerKey GetToggleListenerKey(int page) const;

    Item settings;
    Handle<RGUIRecyclingScroller> scroller;
    std::vector<Handle<RGUIToggle>> pageToggles;
    /// The listener on each page's toggle; its address is the listener's key.
    std::vector<Event<bool>::Function> pageToggleEvents;
    float dragBeginPosition = 0;
    float dragBeginTime = 0;
    int dragBeginPage = 0;
    int pageCount = 0;
    int currentPage = 0;
};
using RGUIListViewPageScrollComDataPool = ComDataPool<RGUIListViewPageScroll::Item>;

}  // namespace skiff
