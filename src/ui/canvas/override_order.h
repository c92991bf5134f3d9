#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/scheduling/task_queue.h"
#include "host/base/numeric.h"
#include "host/base/ordered_map.h"
#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvas;
class RGUICanvasScaler;

/// Something that is drawn between the layers of a view, at sorting orders that `RGUIOverrideOrderGroupMgr` deals out.
/// It must leave its group before it is released.
class IRGUIOverrideOrder {
public:
    virtual host::GameObject* GetTarget() const = 0;
    virtual RGUINode* GetRGUINode() const = 0;
    /// Its canvas names the group.
    virtual RGUICanvasScaler* GetCanvasScalerInParent() const = 0;
    /// Takes orders from `order` on, and gives how many.
    virtual int SetOverrideOrder(int order, int orderInterval, int maxOrder) = 0;
    /// For an effect, the canvas above it: effects of one name under one canvas share their orders.
    virtual const RGUICanvas* GetSharedOrderCanvas() const { return nullptr; }

protected:
    ~IRGUIOverrideOrder() = default;
};

/// How a member that draws through renderers of its own (a model, an effect) hands its orders on to them. Its items
/// have a `renderer` handle, an `order` among themselves and a `logicSortingOrder`, the order that it gives them.
namespace override_orders {

/// Gives the items, sorted by `order`, orders from `first` on: an item whose `order` differs from the one before steps
/// up by one, to at most `cap`. `previous` is the `order` taken to stand before the first. Items without a renderer
/// are passed over. Each item's `logicSortingOrder` is its order plus `offset`; `least` becomes the least of them, or
/// 0 for none. Gives the number of steps.
template <class Item>
int Deal(std::span<Item* const> sorted, int first, int cap, int offset, std::optional<int> previous, int& least) {
    int steps = 0;
    int current = first;
    least = kIntMax;
    for (Item* item : sorted) {
        if (!item->renderer) continue;
        if (previous && item->order != *previous) {
            current = std::min(cap, WrapAdd(current, 1));
            ++steps;
        }
        previous = item->order;
        item->logicSortingOrder = WrapAdd(current, offset);
        least = std::min(least, item->logicSortingOrder);
    }
    if (least == kIntMax) least = 0;
    return steps;
}

/// Whether the window of offsets from `last - window` to `last` takes in `offset`, so that the orders already set
/// stand. `kIntMin` marks none: the window wraps, as it always has, to take in no real offset.
inline bool IsInWindow(int offset, int last, int window) {
    return WrapSub(last, window) <= offset && offset <= last;
}

/// Sets each renderer that `rendererOf(item)` gives (null passes the item over) to `offset` plus the item's
/// `logicSortingOrder`, and gives the span of the positive ones, at most `maxSpan`. `onWide(sortingOrder, most, least,
/// logicSortingOrder)` hears each item after which the span reaches `maxSpan`.
template <class Items, class RendererOf, class OnWide>
int Spread(const Items& items, int offset, int maxSpan, RendererOf rendererOf, OnWide onWide) {
    int most = kIntMin;
    int least = kIntMax;
    int span = 0;
    for (const auto& entry : items) {
        const auto& item = [&]() -> const auto& {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) {
                return *entry;
            } else {
                return entry;
            }
        }
        ();
        auto* renderer = rendererOf(item);
        if (!renderer) continue;
        const int sortingOrder = WrapAdd(offset, item.logicSortingOrder);
        renderer->SetSortingOrder(sortingOrder);
        if (item.logicSortingOrder < 1) continue;
        most = std::max(most, item.logicSortingOrder);
        least = std::min(least, item.logicSortingOrder);
        span = WrapSub(most, least);
        if (span >= maxSpan) onWide(sortingOrder, most, least, item.logicSortingOrder);
    }
    return std::min(span, maxSpan);
}

}  // namespace override_orders

/// Gives the members of each view consecutive sorting orders, in the order of the hierarchy, within a window just above
/// the view's own. A group is ordered again in the frame after it changes.
class RGUIOverrideOrderGroupMgr {
public:
    static RGUIOverrideOrderGroupMgr& Instance();

    void Initialize();
    void OnGameStop();
    void Update();

    /// Gives the group's canvas; null, and nothing happens, for a member with no canvas scaler above it.
    RGUICanvas* AddToGroup(IRGUIOverrideOrder* member);
    void RemoveFromGroup(IRGUIOverrideOrder* member);
    void SetGroupCanvasDirty(IRGUIOverrideOrder* member);

    /// The size of the window.
    int GetGroupCanvasOrderInterval() const { return groupCanvasOrderInterval; }
    /// Ignored unless positive.
    void SetGroupCanvasOrderInterval(int interval);

private:
    struct RGUIOverrideOrderGroupItem {
        bool IsValid() const;

        Handle<RGUICanvas> groupCanvas;
        /// The canvas scaler's.
        Handle<RGUINode> node;
        /// The canvas's sorting order when it was last looked at.
        int groupOverrideOrder = 0;
        bool isDirtry = true;
        std::vector<IRGUIOverrideOrder*> orderSet;
    };

    void RefreshOrder(const RGUIOverrideOrderGroupItem& group) const;

    OrderedMap<RGUICanvas*, RGUIOverrideOrderGroupItem> overrideGroupSet;
    /// The key of each member's group.
    std::unordered_map<IRGUIOverrideOrder*, RGUICanvas*> overrideOrderDict;
    /// Kept over a game stop.
    int groupCanvasOrderInterval = 60;
    FrameListenerHandle updateHandler{};
};

struct RGUIOverrideOrderItem {
    static constexpr std::string_view kPoolName = "RGUIOverrideOrderComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("incOrder", incOrder, 1);
        f.Int("orderOffset", orderOffset);
        f.Int("forceOrder", forceOrder);
        f.Bool("isSupportClip", isSupportClip, false);
    }

    /// How many orders it keeps for itself. Its canvas gets the last of them.
    int incOrder = 0;
    /// Added to that order.
    int orderOffset = 0;
    /// When positive, the canvas gets this order instead.
    int forceOrder = 0;
    bool isSupportClip = false;
};
using RGUIOverrideOrderComDataPool = ComDataPool<RGUIOverrideOrderItem>;

/// Lifts its node's canvas above the effects and models that come before it in the view.
class RGUIOverrideOrder final : public RGUICom, public IRGUIOverrideOrder {
public:
    static constexpr ComType kComType = ComType::UIOverrideOrder;

    void ReadInPool(int index) override { settings = RGUIOverrideOrderComDataPool::GetItem(*this, index); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override { LeaveGroup(); }
    void OnUpdate() override { CheckCanvasOrder(); }
    void OnRender() override;
    void Release() override;

    host::GameObject* GetTarget() const override { return GetGameObject(); }
    RGUINode* GetRGUINode() const override { return node; }
    RGUICanvasScaler* GetCanvasScalerInParent() const override;
    int SetOverrideOrder(int order, int orderInterval, int maxOrder) override;

    /// Now and then, joins afresh if it finds itself in no group, or outside its group's window.
    void CheckCanvasOrder();
    bool IsSortingOrderError() const;
    /// What the inspector shows: the settings that the record gave.
    void GetInspectorInfo(int& outIncOrder, int& outOrderOffset, int& outForceOrder) const {
        outIncOrder = settings.incOrder;
        outOrderOffset = settings.orderOffset;
        outForceOrder = settings.forceOrder;
    }

    RGUIOverrideOrderItem settings;

private:
    void JoinGroup();
    void LeaveGroup();

    float lastCheckTime = 0;
    Handle<RGUICanvas> groupCanvas;
};

}  // namespace skiff
