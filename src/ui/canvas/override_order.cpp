/*
 * Deals out sorting orders to the members of each view. A member joins the group of the canvas
 * whose scaler is above it, which marks the group dirty; Update then sorts the dirty groups by
 * hierarchy path and has each member take its orders in turn. RGUIOverrideOrder is such a member,
 * and rejoins when its parent path changes or a periodic check finds its order wrong. The two maps
 * of the manager must change together, since a member's entry in one is the key into the other.
 */
#include "ui/canvas/override_order.h"

#include <map>

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/scheduling/framework_scheduler.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/pipeline/object_names.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_scaler.h"

namespace skiff {
namespace {

constexpr float kCheckInterval = 0.7f;
/// The sort climbs no further above a member.
constexpr size_t kMaxClimb = 500;

/// The sibling indices that lead from `root` down to the member. Empty if it is not below, or too far below.
std::vector<int> FindPath(const IRGUIOverrideOrder& member, const host::Transform* root) {
    const host::GameObject* target = member.GetRGUINode() ? member.GetTarget() : nullptr;
    std::vector<int> path;
    for (const host::Transform* step = target ? target->GetTransform() : nullptr; step != root;
         step = step->GetParent()) {
        // A null step means that the top was passed without meeting the root.
        if (!step || path.size() == kMaxClimb) return {};
        path.push_back(step->GetSiblingIndex());
    }
    // The climb collects the indices from the bottom up, but the comparison of paths has to start
    // at the root.
    std::ranges::reverse(path);
    return path;
}

/// In the order that they are drawn in: a parent before its children, and those before its next sibling.
std::multimap<std::vector<int>, IRGUIOverrideOrder*> SortOrderSet(const std::vector<IRGUIOverrideOrder*>& members,
                                                                  const host::Transform* root) {
    // Paths compare index by index and a prefix comes first, so {0} sorts before {0, 2}, and that
    // before {1}. Members on one object have equal paths, and a multimap keeps them all.
    std::multimap<std::vector<int>, IRGUIOverrideOrder*> sorted;
    for (IRGUIOverrideOrder* member : members) {
        if (std::vector<int> path = FindPath(*member, root); !path.empty()) sorted.emplace(std::move(path), member);
    }
    return sorted;
}

}  // namespace

RGUIOverrideOrderGroupMgr& RGUIOverrideOrderGroupMgr::Instance() {
    static RGUIOverrideOrderGroupMgr instance;
    return instance;
}

void RGUIOverrideOrderGroupMgr::Initialize() {
    updateHandler = Vantrel::Scheduler::AddFrameListener([this] { Update(); });
}

void RGUIOverrideOrderGroupMgr::OnGameStop() {
    overrideGroupSet.clear();
    overrideOrderDict.clear();
    Vantrel::Scheduler::RemoveFrameListener(std::exchange(updateHandler, {}));
}

void RGUIOverrideOrderGroupMgr::SetGroupCanvasOrderInterval(int interval) {
    if (interval > 0) groupCanvasOrderInterval = interval;
}

RGUICanvas* RGUIOverrideOrderGroupMgr::AddToGroup(IRGUIOverrideOrder* member) {
    // A known member stays in its group without a new look at its parents, which is why JoinGroup
    // leaves first.
    if (const auto known = overrideOrderDict.find(member); known != overrideOrderDict.end()) {
        SetGroupCanvasDirty(member);
        return known->second;
    }
    const RGUICanvasScaler* scaler = member->GetCanvasScalerInParent();
    RGUICanvas* canvas = scaler ? scaler->GetCanvas() : nullptr;
    if (!canvas) return nullptr;

    RGUIOverrideOrderGroupItem& group = overrideGroupSet[canvas];
    // Empty only when the line above has just made the group, because RemoveFromGroup erases a
    // group with its last member.
    if (group.orderSet.empty()) {
        group.groupCanvas = canvas;
        group.groupOverrideOrder = canvas->GetSortingOrder();
        group.node = scaler->node;
    }
    group.isDirtry = true;
    group.orderSet.push_back(member);
    return overrideOrderDict[member] = canvas;
}

void RGUIOverrideOrderGroupMgr::RemoveFromGroup(IRGUIOverrideOrder* member) {
    const auto known = overrideOrderDict.extract(member);
    // Makes leaving twice harmless.
    if (!known) return;
    RGUIOverrideOrderGroupItem& group = overrideGroupSet[known.mapped()];
    std::erase(group.orderSet, member);
    group.isDirtry = true;
    if (group.orderSet.empty()) overrideGroupSet.erase(known.mapped());
}

void RGUIOverrideOrderGroupMgr::SetGroupCanvasDirty(IRGUIOverrideOrder* member) {
    if (const auto known = overrideOrderDict.find(member); known != overrideOrderDict.end())
        overrideGroupSet[known->second].isDirtry = true;
}

bool RGUIOverrideOrderGroupMgr::RGUIOverrideOrderGroupItem::IsValid() const {
    return groupCanvas && node && node->GetGameObject();
}

void RGUIOverrideOrderGroupMgr::Update() {
    for (auto entry = overrideGroupSet.begin(); entry != overrideGroupSet.end(); ++entry) {
        RGUIOverrideOrderGroupItem& group = entry->second;
        if (!group.IsValid()) {
            WebGLLogs::LogError(WebGLLogType::Error_One, "出现内存泄漏，请通知主程认真检查!!!");
            // The members must be forgotten along with the group, or their entries would name a
            // key that is gone.
            for (IRGUIOverrideOrder* member : group.orderSet) overrideOrderDict.erase(member);
            overrideGroupSet.erase(entry);
            // The erase invalidates the iterator. Groups further on keep their dirty flags and
            // wait for the next frame.
            return;
        }
        const int order = group.groupCanvas->GetSortingOrder();
        // The window starts at the canvas's own order, so it moves when that does.
        if (std::exchange(group.groupOverrideOrder, order) != order) group.isDirtry = true;
        // The flag is cleared before the refresh, so a change made during it still counts for the
        // next frame.
        if (std::exchange(group.isDirtry, false)) RefreshOrder(group);
    }
}

void RGUIOverrideOrderGroupMgr::RefreshOrder(const RGUIOverrideOrderGroupItem& group) const {
    RGUICanvas& canvas = *group.groupCanvas;
    canvas.SetOverrideSorting(true);
    // With the canvas at 100 and an interval of 60, members get orders from 101 to 159.
    const int maxOrder = WrapAdd(canvas.GetSortingOrder(), groupCanvasOrderInterval - 1);
    int next = WrapAdd(canvas.GetSortingOrder(), 1);

    std::map<std::pair<std::string, const RGUICanvas*>, int> uiEffectDic;
    for (const auto& [path, member] : SortOrderSet(group.orderSet, canvas.GetTransform())) {
        if (const RGUICanvas* sharedUnder = member->GetSharedOrderCanvas()) {
            // Through the name cache: a refresh asks after every effect of the view.
            const std::string& name = ObjectNames::Instance().GetObjectName(*member->GetTarget());
            // The first effect of a name records where it starts. Later ones start there too and
            // leave next alone, so they use up no orders.
            const auto [shared, isFirst] = uiEffectDic.try_emplace({name, sharedUnder}, next);
            if (!isFirst) {
                member->SetOverrideOrder(shared->second, groupCanvasOrderInterval, maxOrder);
                continue;
            }
        }
        const int used = member->SetOverrideOrder(next, groupCanvasOrderInterval, maxOrder);
        // One order stays free after each member: one that starts at 101 and uses 3 puts the next
        // at 105. Once the window is full, the remaining members all start at maxOrder.
        next = std::min(WrapAdd(next, WrapAdd(used, 1)), maxOrder);
    }
}

void RGUIOverrideOrder::JoinGroup() {
    LeaveGroup();
    // Null without a scaler above; IsSortingOrderError then reports an error, so the periodic
    // check tries again.
    groupCanvas = RGUIOverrideOrderGroupMgr::Instance().AddToGroup(this);
}

void RGUIOverrideOrder::LeaveGroup() {
    RGUIOverrideOrderGroupMgr::Instance().RemoveFromGroup(this);
    groupCanvas = nullptr;
}

void RGUIOverrideOrder::OnEnableInNodeTree() {
    JoinGroup();
    RGUIRunners::AddUpdate(this);
}

void RGUIOverrideOrder::OnDisableInNodeTree() {
    LeaveGroup();
    RGUIRunners::RemoveUpdate(this);
}

void RGUIOverrideOrder::OnRender() {
    if (!IsActiveAndEnabled()) return LeaveGroup();
    if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange)) JoinGroup();
}

void RGUIOverrideOrder::Release() {
    LeaveGroup();
    settings = {};
    lastCheckTime = 0;
}

RGUICanvasScaler* RGUIOverrideOrder::GetCanvasScalerInParent() const {
    return static_cast<RGUICanvasScaler*>(node->GetComInParentNodes(RGUICanvasScaler::kComType, true, true));
}

int RGUIOverrideOrder::SetOverrideOrder(int order, int /*orderInterval*/, int maxOrder) {
    RGUICanvas* canvas = node->GetCanvas();
    if (!canvas) return 0;
    canvas->SetOverrideSorting(true);
    // With order 101 and incOrder 3 the top is 103, and 3 is returned. The offset and a forced
    // order change only what the canvas gets, not how many orders are counted as used.
    const int top = std::min(maxOrder, WrapAdd(order, WrapSub(settings.incOrder, 1)));
    canvas->SetSortingOrder(settings.forceOrder > 0 ? settings.forceOrder : WrapAdd(top, settings.orderOffset));
    return WrapAdd(WrapSub(top, order), 1);
}

void RGUIOverrideOrder::CheckCanvasOrder() {
    if (SRPTime::GetFrameTime() - lastCheckTime < kCheckInterval) return;
    lastCheckTime = SRPTime::GetFrameTime();
    if (node->GetCanvas() && IsSortingOrderError()) JoinGroup();
}

bool RGUIOverrideOrder::IsSortingOrderError() const {
    const RGUICanvas* canvas = node->GetCanvas();
    // Also catches a canvas whose root is no longer the one that this member was grouped under.
    if (!canvas || !groupCanvas || groupCanvas != canvas->GetRootCanvas()) return true;
    // A forced order may lie outside the window.
    if (settings.forceOrder > 0) return false;
    // Takes off the offset that SetOverrideOrder added: a canvas at 108 with offset 5, in a group
    // at 100, is 3 above it, which is within 0 to 59 for an interval of 60.
    const int aboveGroup =
        WrapSub(WrapSub(canvas->GetSortingOrder(), settings.orderOffset), groupCanvas->GetSortingOrder());
    return aboveGroup < 0 || aboveGroup >= RGUIOverrideOrderGroupMgr::Instance().GetGroupCanvasOrderInterval();
}

}  // namespace skiff
