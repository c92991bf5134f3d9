/*
 * Publishes the scrolling widgets to Lua. BindScrolling is the way in: it runs three Bind
 * functions in turn, which register classes with the given Lua state and name the C++ member
 * behind each property, method or event. Small templates turn a member pointer into a getter or
 * setter, so that a value inside a scroller's settings or hooks can be offered as a property of
 * the scroller itself. Callbacks mostly travel one way, from script to component, through setters
 * paired with a getter that yields null.
 */
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "host/tween/tween.h"
#include "object/com_kinds.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/list_view.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/page_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

using Scroller = RGUIRecyclingScroller;
using SimpleDelegate = RGUIListViewSimpleDelegate;

/// Scripts set callbacks, but cannot read them back.
template <class T>
std::nullptr_t GetNothing(T&) {
    return nullptr;
}

// `Slot` is fixed at compile time, so each callback member gets its own instantiation with no
// state to carry. The parameter type comes from the slot's own `Function`, so a change of
// signature carries over to the setter.
template <class T, auto Slot>
void SetSlot(T& self, typename std::remove_reference_t<decltype(self.*Slot)>::Function function) {
    self.*Slot = std::move(function);
}

template <auto Hook>
void SetHook(Scroller& self, typename std::remove_reference_t<decltype(self.hooks.*Hook)>::Function function) {
    self.hooks.*Hook = std::move(function);
}

template <auto Field>
auto GetSetting(Scroller& self) {
    return self.settings.*Field;
}

// Stores the value and calls nothing on the scroller; whatever depends on it has to notice the
// change itself, as looping does at the next update.
template <auto Field>
void SetSetting(Scroller& self, std::remove_reference_t<decltype(self.settings.*Field)> value) {
    self.settings.*Field = value;
}

/// Unlike other callbacks, this one says whether the script failed.
void SetCellRefreshDel(SimpleDelegate& self, lua::Function function) {
    // Emptied first, so that a null function leaves an unset slot instead of a wrapper around
    // nothing.
    self.cellRefreshDel = nullptr;
    if (!function) return;
    self.cellRefreshDel = [function](RGUIListViewCell& cell, int dataIndex, int cellIndex) {
        lua::ProtectedCall call(function);
        // When no call could be prepared, no script has failed and the answer is true; otherwise
        // it comes from Run.
        if (!call) return true;
        // The pushes set the order of the script's arguments: cell, data index, cell index.
        lua::Push(call.L, &cell);
        lua::Push(call.L, dataIndex);
        lua::Push(call.L, cellIndex);
        return call.Run();
    };
}

// `Defaults` applies to the method named just before it and fills trailing arguments:
// DoVerticalPosition with 0, 1 and 0.5 from a script runs with a null completion, which DoPosition
// leaves unwrapped. `content` has no setter here, so scripts can read it but not replace it.
void BindScrollRect(lua::State& state) {
    using R = RGUIScrollRect;
    lua::Class<R, RGUICom>(state, ComKinds::LuaClass<R>())
        .Property<&R::GetHorizontal, &R::SetHorizontal>("horizontal")
        .Property<&R::GetVertical, &R::SetVertical>("vertical")
        .Field<&R::enableItemSortOptimize>("enableItemSortOptimize")
        .Property<&R::GetHorizontalNormalizedPosition, &R::SetHorizontalNormalizedPosition>(
            "horizontalNormalizedPosition")
        .Property<&R::GetVerticalNormalizedPosition, &R::SetVerticalNormalizedPosition>("verticalNormalizedPosition")
        .Property<&R::GetContent>("content")
        .Event<&R::valueChangedEvent>("onValueChanged")
        .Method<&R::DoHorizontalPosition>("DoHorizontalPosition")
        .Defaults(nullptr)
        .Method<&R::DoVerticalPosition>("DoVerticalPosition")
        .Defaults(nullptr)
        .Method<&R::OnBeginDrag>("OnBeginDrag")
        .Method<&R::OnDrag>("OnDrag")
        .Method<&R::OnEndDrag>("OnEndDrag");
}

// `ScrollPosition` and `ScrollRect` are bound without setters; the jump methods are there to move
// the scroller. The seven defaults of JumpToDataIndex fill its last seven arguments, and
// JumpToDataIndexForce has the same list without the closing false, so a change to one signature
// needs its list changed too.
void BindScroller(lua::State& state) {
    using Item = Scroller::Item;
    using Hooks = Scroller::Hooks;
    lua::Enum<Scroller::TweenType>(state, "RGUIRecyclingScroller.TweenType");
    lua::Class<Scroller, RGUICom>(state, ComKinds::LuaClass<Scroller>())
        .Property<&Scroller::IsActiveAndEnabled>("isActiveAndEnabled")
        .Property<&GetSetting<&Item::spacing>, &SetSetting<&Item::spacing>>("spacing")
        .Property<&GetSetting<&Item::pivot>, &SetSetting<&Item::pivot>>("pivot")
        .Property<&GetSetting<&Item::snapTweenType>, &SetSetting<&Item::snapTweenType>>("snapTweenType")
        // The scroller rebuilds its cells at its next update when a script switches looping.
        .Property<&GetSetting<&Item::loop>, &SetSetting<&Item::loop>>("Loop")
        .Property(
            "padding", [](Scroller& self) { return self.padding; },
            [](Scroller& self, std::shared_ptr<RectOffset> value) {
                // A null value is ignored and the padding in use stays, so this setter cannot
                // leave the scroller without one.
                if (value) self.padding = std::move(value);
            })
        .Property<&Scroller::GetScrollPosition>("ScrollPosition")
        .Property<&Scroller::GetScrollRect>("ScrollRect")
        .Property<&GetNothing<Scroller>, &SetHook<&Hooks::scrollerEndScrolled>>("scrollerEndScrolled")
        .Property<&GetNothing<Scroller>, &SetHook<&Hooks::snapJumpToCenterScrolled>>("snapJumpToCenterScrolled")
        .Method<&Scroller::ReloadData>("ReloadData")
        .Defaults(0)
        .Method<&Scroller::RefreshActiveCellViews>("RefreshActiveCellViews")
        .Method<&Scroller::RefreshAndReloadActiveCellViews>("RefreshAndReloadActiveCellViews")
        .Defaults(-1)
        .Method<&Scroller::SetRefreshOnlyIfEnabled>("SetRefreshOnlyIfEnabled")
        .Method<&Scroller::JumpToDataIndex>("JumpToDataIndex")
        .Defaults(0, 0, true, Scroller::TweenType::immediate, 0, nullptr, false)
        .Method<&Scroller::JumpToDataIndexForce>("JumpToDataIndexForce")
        .Defaults(0, 0, true, Scroller::TweenType::immediate, 0, nullptr)
        .Method<&Scroller::Snap>("Snap")
        .Method<&Scroller::GetCellViewIndexAtPosition>("GetCellViewIndexAtPosition");

    // The class has no members of its own: it is how a script gets at a cell's scene object.
    lua::Class<RGUIListViewCell, RGUICom>(state, ComKinds::LuaClass<RGUIListViewCell>());
    // Two of the callbacks are stored directly by SetSlot. CellRefreshDel needs SetCellRefreshDel
    // instead, because its result has to report how the script call went.
    lua::Class<SimpleDelegate, RGUICom>(state, ComKinds::LuaClass<SimpleDelegate>())
        .Property<&SimpleDelegate::GetCellPrefab, &SimpleDelegate::SetCellPrefab>("CellPrefab")
        .Property<&GetNothing<SimpleDelegate>, &SetSlot<SimpleDelegate, &SimpleDelegate::numberOfCellsDel>>(
            "NumberOfCellsDel")
        .Property<&GetNothing<SimpleDelegate>, &SetSlot<SimpleDelegate, &SimpleDelegate::cellSizeDel>>("CellSizeDel")
        .Property<&GetNothing<SimpleDelegate>, &SetCellRefreshDel>("CellRefreshDel")
        .Method<&SimpleDelegate::GetCellViewSize>("GetCellViewSize");
}

void BindListViews(lua::State& state) {
    // Registered under a literal name, where the other classes here take theirs from ComKinds;
    // scripts that look the class up depend on this exact text. GetCellSizeDel is bound as a
    // field, without the null getter that the SetSlot callbacks have.
    lua::Class<RGUIListView, RGUICom>(state, "DizEredor.WebGL.RGUIListView")
        .Method<&RGUIListView::Reload>("Reload")
        .Defaults(nullptr)
        .Method<&RGUIListView::JumpToIndex>("JumpToIndex")
        .Defaults(0, -1)
        .Method<&RGUIListView::OnBeginDrag>("OnBeginDrag")
        .Method<&RGUIListView::OnEndDrag>("OnEndDrag")
        .Field<&RGUIListView::GetCellSizeDel>("GetCellSizeDel");

    // Names RGUIListView, registered just above, as its base, so Reload and JumpToIndex are not
    // listed again.
    lua::Class<RGUIPageView, RGUIListView>(state, ComKinds::LuaClass<RGUIPageView>())
        .Property<&RGUIPageView::GetActiveCellsMiddleIndex>("ActiveCellsMiddleIndex");
    using Supplier = RGUIPageViewSimpleDelegate;
    lua::Class<Supplier, RGUICom>(state, ComKinds::LuaClass<Supplier>())
        .Property<&GetNothing<Supplier>, &SetSlot<Supplier, &Supplier::NumberOfCellsDel>>("NumberOfCellsDel")
        .Property<&GetNothing<Supplier>, &SetSlot<Supplier, &Supplier::CellRefreshDel>>("CellRefreshDel")
        .Property<&GetNothing<Supplier>, &SetSlot<Supplier, &Supplier::CellRecycleDel>>("CellRecycleDel");

    using Pages = RGUIListViewPageScroll;
    lua::Class<Pages, RGUICom>(state, ComKinds::LuaClass<Pages>())
        .Method<&Pages::JumpToPage>("JumpToPage")
        .Method<&Pages::JumpToPageImmidate>("JumpToPageImmidate")
        .Method<&Pages::GetNowPage>("GetNowPage")
        .Method<&Pages::SetPageCount>("SetPageCount")
        .Method<&Pages::OnBeginDrag>("OnBeginDrag")
        .Method<&Pages::OnEndDrag>("OnEndDrag")
        .Method<&Pages::Release>("Release")
        .Event<&Pages::JumpToPageEvent>("JumpToPageEvent");

    using Loop = RGUILoopScrollView;
    // Move is the one method of this class with a default: its last argument becomes null when a
    // script omits it.
    lua::Class<Loop, RGUICom>(state, ComKinds::LuaClass<Loop>())
        .Method<&Loop::Move>("Move")
        .Defaults(nullptr)
        .Method<&Loop::Snap>("Snap")
        .Method<&Loop::FlushAllChild>("FlushAllChild")
        .Method<&Loop::AddFlushListener>("AddFlushListener")
        .Method<&Loop::GetSingleChildNormalizePos>("GetSingleChildNormalizePos")
        .Method<&Loop::OnBeginDrag>("OnBeginDrag")
        .Method<&Loop::OnEndDrag>("OnEndDrag");
}

}  // namespace

void BindScrolling(lua::State& state) {
    BindScrollRect(state);
    BindScroller(state);
    BindListViews(state);
}

}  // namespace skiff
