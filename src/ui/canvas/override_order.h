#pragma once

#include <unordered_map>
#include <vector>

#include "core/scheduling/task_queue.h"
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
    static constexpr int kDefaultGroupCanvasOrderInterval = 60;
    int groupCanvasOrderInterval = kDefaultGroupCanvasOrderInterval;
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

    RGUIOverrideOrderItem settings;

private:
    void JoinGroup();
    void LeaveGroup();

    float lastCheckTime = 0;
    Handle<RGUICanvas> groupCanvas;
};

}  // namespace skiff
