/*
 * Keeps an on/off state, shows it, and lets a group hold its members to one that is on. Clicks and
 * code both end in `SetIsOn`, which stores the state, lets an active group overrule it or switch
 * the other members off, then updates the animator, graphic and switched nodes, and tells
 * listeners last. A toggle joins its group when enabled and leaves when disabled. The group checks
 * its members once after each enabling, just before canvases render.
 */
#include "ui/widgets/controls/toggle.h"

#include <algorithm>

#include "host/base/log.h"
#include "object/runners.h"
#include "ui/widgets/images/image_graphic.h"
#include "world/animation/animator/animator.h"

namespace skiff {

void SwitchedNodes::Link(const RGUINode& owner, std::span<const int16_t> activeIds,
                         std::span<const int16_t> inactiveIds) {
    // Linking again replaces the nodes instead of adding them a second time.
    Clear();
    for (const int16_t linkId : activeIds) actives.emplace_back(owner.GetLinkEntityNode(linkId));
    for (const int16_t linkId : inactiveIds) deactives.emplace_back(owner.GetLinkEntityNode(linkId));
}

void SwitchedNodes::Apply(bool isOn) const {
    const auto setActive = [](const std::vector<Handle<RGUINode>>& nodes, bool isActive) {
        for (const Handle<RGUINode>& node : nodes) {
            // The handles do not keep nodes alive, so one may be gone or dying by now; it is
            // skipped and the rest still switch.
            if (node && !node->IsDie()) node->SetGoActive(isActive);
        }
    };
    setActive(actives, isOn);
    setActive(deactives, !isOn);
}

void SwitchedNodes::Clear() {
    actives.clear();
    deactives.clear();
}

// Toggle

void RGUIToggle::ReadInPool(int index) {
    TakeRecord(RGUIToggleComDataPool::GetItem(*this, index));
}

void RGUIToggle::TakeRecord(const ToggleItem& item) {
    // The record stays referenced for its link ids and flags. The two fields that change at run
    // time are copied, so the record keeps its starting values.
    record = &item;
    interactable = item.interactable;
    isOn = item.isOn;
}

void RGUIToggle::OnLinkInNodeTree() {
    if (!record) return;
    graphic = node->GetLinkCom<RGUIImage>(record->graphicLinkId);
    group = node->GetLinkCom<RGUIToggleGroup>(record->groupLinkId);
    if (RGUIAnimator* animator = node->GetLinkCom<RGUIAnimator>(record->animatorLinkId)) toggleAnimator = animator;
    switchedNodes.Link(*node, record->activesLinkIds, record->deactivesLinkIds);
}

void RGUIToggle::OnEnableInNodeTree() {
    // The field already holds the right group, so this only registers. If the toggle starts on,
    // the other registered members go off and their listeners are told.
    SetToggleGroup(group.Get(), false);
    // Needed because `SetIsOn` returns early when nothing changes, so the starting state would
    // otherwise not be shown.
    UpdateEffect();
}

void RGUIToggle::OnDisableInNodeTree() {
    // `group` itself is kept, so that enabling the toggle again rejoins it.
    if (group) group->UnregisterToggle(this);
}

void RGUIToggle::Release() {
    record = nullptr;
    isOn = false;
    graphic = nullptr;
    group = nullptr;
    toggleAnimator = nullptr;
    switchedNodes.Clear();
    onValueChanged.Clear();
    RGUISelectable::Release();
}

void RGUIToggle::OnPointerClick(host::PointerEvent& event) {
    if (event.button == host::PointerButton::Left) InternalToggle();
}

void RGUIToggle::InternalToggle() {
    if (TakesInput()) SetIsOn(!isOn, true);
}

void RGUIToggle::SetIsOn(bool value, bool sendCallback) {
    // The new state is stored before the group is asked, so the group already sees it. The early
    // return also ends the calls that go back and forth between group and members.
    if (std::exchange(isOn, value) == value) return;
    if (group && group->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // Switching off the only member that is on, in a group that forbids it, puts `isOn` back
        // to true. The rest then runs as usual, and listeners are told true although false was
        // asked for.
        if (!group->AnyTogglesOn() && !group->IsAllowSwitchOff()) isOn = true;
        // When B goes on while A is on, A is switched off from here. B already counts as on, so
        // the check above lets A go, and A's listeners hear of it before B's.
        if (isOn) group->OnToggleOn(this, sendCallback);
    }
    auto* animator = static_cast<RGUIAnimator*>(toggleAnimator.Get());
    if (record && record->isToggleAnimatorEnabled && animator && animator->IsActiveAndEnabled())
        animator->SetBool(std::string_view(rguiData->GetString(record->animStateNameId)), isOn);
    UpdateEffect();
    // Sends the state as it stands now, which may differ from `value`.
    if (sendCallback) onValueChanged.InvokeGuarded(isOn);
}

RGUIToggleGroup* RGUIToggle::GetGroup() const {
    return group.Get();
}

void RGUIToggle::SetToggleGroup(RGUIToggleGroup* newGroup, bool setMemberValue) {
    // Leaving comes first, even for the same group, so a toggle that registers again moves to the
    // end of the member order.
    if (group) group->UnregisterToggle(this);
    if (setMemberValue) group = newGroup;
    if (!newGroup || !IsActiveAndEnabled()) return;
    newGroup->RegisterToggle(this);
    if (isOn) newGroup->OnToggleOn(this, true);
}

void RGUIToggle::UpdateEffect() {
    if (graphic) graphic->SetIsForceRenderingOff(!isOn, ForceRenderingOffType::Toggle);
    // Without a record there is no flag to forbid it, so the nodes follow the state.
    if (!record || record->isToggleActiveEnabled) switchedNodes.Apply(isOn);
}

ListenerKey RGUIToggle::AddValueChangedListener(std::function<void(bool)> action) {
    return action ? onValueChanged.Add(std::move(action)) : ListenerKey();
}

void RGUIToggle::AddClickListener(std::function<void(bool)> action) {
    // This removes every listener, those from `AddValueChangedListener` included. An empty action
    // therefore just clears them.
    onValueChanged.Clear();
    if (!action) return;
    onValueChanged.Add([action = std::move(action), isRunning = false](bool isNowOn) mutable {
        // Going off is ignored, and tested first so that it cannot set the flag. The flag drops a
        // switch-on that the action itself causes, which would otherwise call it again from
        // within.
        if (!isNowOn || std::exchange(isRunning, true)) return;
        RunGuarded([&] { action(true); });
        isRunning = false;
    });
}

// Group

void RGUIToggleGroup::ReadInPool(int index) {
    settings = RGUIToggleGroupComDataPool::GetItem(*this, index);
}

void RGUIToggleGroup::OnEnableInNodeTree() {
    // The check waits for the canvas pass, so toggles that register in the meantime are counted.
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUIToggleGroup::OnDisableInNodeTree() {
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
}

void RGUIToggleGroup::OnPreWillRenderCanvases() {
    // Removing itself makes this run once per enabling.
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
    if (isUseAutoSelect) EnsureValidState();
}

void RGUIToggleGroup::Release() {
    settings = {};
    toggles.clear();
    isUseAutoSelect = true;
}

void RGUIToggleGroup::RegisterToggle(RGUIToggle* toggle) {
    if (std::ranges::find(toggles, toggle, &Handle<RGUIToggle>::Get) == toggles.end()) toggles.emplace_back(toggle);
}

void RGUIToggleGroup::UnregisterToggle(RGUIToggle* toggle) {
    // Members that no longer exist are swept out along the way.
    std::erase_if(toggles, [toggle](const Handle<RGUIToggle>& member) { return !member || member.Get() == toggle; });
}

void RGUIToggleGroup::OnToggleOn(RGUIToggle* toggle, bool sendCallback) {
    // Listeners may change the membership, so walk a copy of it. Each member's state is asked only when its turn
    // comes: one that a listener switched on meanwhile goes off again.
    const std::vector<Handle<RGUIToggle>> members = toggles;
    for (const Handle<RGUIToggle>& member : members) {
        if (member && member.Get() != toggle) member->SetIsOn(false, sendCallback);
    }
}

RGUIToggle* RGUIToggleGroup::FindToggleOn() const {
    const auto found = std::ranges::find_if(toggles, [](const auto& member) { return member && member->GetIsOn(); });
    return found != toggles.end() ? found->Get() : nullptr;
}

void RGUIToggleGroup::EnsureValidState() {
    // With several on, the earliest registered wins: if A and B joined in that order and both are
    // on, B goes off.
    if (RGUIToggle* first = FindToggleOn()) return OnToggleOn(first, true);
    // With none on, the first member is switched on, unless the group may be all off. Its
    // listeners hear of it only if the settings ask for that.
    if (!settings.allowSwitchOff && !toggles.empty() && toggles.front())
        toggles.front()->SetIsOn(true, settings.needDefaultSelectNotify);
}

void RGUIToggle::GetInspectorInfo(InspectorInfo& info) const {
    const auto nodes = [](std::span<const Handle<RGUINode>> handles) {
        std::vector<RGUINode*> live;
        // A node that is gone stays in the list as null, so positions still match the links.
        for (const Handle<RGUINode>& handle : handles) live.push_back(handle.Get());
        return live;
    };
    const RGUIGraphic* shown = graphic.Get();
    const RGUIToggleGroup* owner = group.Get();
    // Only an animator is ever kept there.
    auto* animator = static_cast<RGUIAnimator*>(toggleAnimator.Get());
    info = {IsInteractable(),
            isOn,
            shown ? shown->node : nullptr,
            owner ? owner->node : nullptr,
            nodes(switchedNodes.GetActives()),
            nodes(switchedNodes.GetDeactives()),
            animator,
            std::string(record && rguiData ? rguiData->GetString(record->animStateNameId) : std::string_view())};
}

}  // namespace skiff
