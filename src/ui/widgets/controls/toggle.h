#pragma once

#include <span>
#include <vector>

#include "host/base/event.h"
#include "object/data/data_pool.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {

class RGUIAnimator;
class RGUIGraphic;
class RGUIToggleGroup;

/// Nodes that are active in one state of a widget, and nodes that are active in the other.
class SwitchedNodes {
public:
    /// Only while `owner`'s instance links.
    void Link(const RGUINode& owner, std::span<const int16_t> activeIds, std::span<const int16_t> inactiveIds);
    void Apply(bool isOn) const;
    void Clear();
    std::span<const Handle<RGUINode>> GetActives() const { return actives; }
    std::span<const Handle<RGUINode>> GetDeactives() const { return deactives; }

private:
    std::vector<Handle<RGUINode>> actives;
    std::vector<Handle<RGUINode>> deactives;
};

struct ToggleItem {
    static constexpr std::string_view kPoolName = "RGUIToggleComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        DescribeHead(f);
        f.Bool("isToggleActiveEnabled", isToggleActiveEnabled, true);
        f.Links("actives", activesLinkIds, fields::Width::Byte);
        f.Bool("isToggleAnimatorEnabled", isToggleAnimatorEnabled, true);
        f.Links("deactives", deactivesLinkIds, fields::Width::Byte);
        f.Link("animator", animatorLinkId);
        f.StringId("animStateName", animStateNameId);
    }
    /// The fields that every kind of toggle starts with.
    template <class Fields>
    void DescribeHead(Fields& f) {
        f.Bool("interactable", interactable, true);
        f.Bool("isOn", isOn, false);
        f.Link("graphic", graphicLinkId);
        f.Link("group", groupLinkId);
    }

    bool interactable = true;
    bool isOn = false;
    int16_t graphicLinkId = -1;
    int16_t groupLinkId = -1;
    bool isToggleActiveEnabled = true;
    std::vector<int16_t> activesLinkIds;
    bool isToggleAnimatorEnabled = true;
    std::vector<int16_t> deactivesLinkIds;
    int16_t animatorLinkId = -1;
    int animStateNameId = -1;
};
using RGUIToggleComDataPool = ComDataPool<ToggleItem>;

/// An on/off switch. It shows its state by a check-mark image, and by activating one list of nodes or another.
class RGUIToggle : public RGUISelectable, public host::PointerClickHandler, public host::SubmitHandler {
public:
    static constexpr ComType kComType = ComType::Toggle;

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override;
    void OnPointerClick(host::PointerEvent& event) override;
    void OnSubmit(host::UiEvent&) override { InternalToggle(); }

    bool GetIsOn() const { return isOn; }
    /// A group may refuse to let its last toggle go off; the listeners then hear true.
    void SetIsOn(bool value, bool sendCallback);
    RGUIToggleGroup* GetGroup() const;
    void SetToggleGroup(RGUIToggleGroup* newGroup, bool setMemberValue);

    /// Gives the key that `RemoveListener` takes.
    ListenerKey AddValueChangedListener(std::function<void(bool)> action);
    ListenerKey AddListener(std::function<void(bool)> action) { return AddValueChangedListener(std::move(action)); }
    void RemoveListener(ListenerKey key) { onValueChanged.Remove(key); }
    /// Replaces all listeners by one that hears only of switching on, and not while it is running.
    void AddClickListener(std::function<void(bool)> action);

    Event<bool> onValueChanged;

    struct InspectorInfo {
        bool interactable = true;
        bool isOn = false;
        RGUINode* graphicNode = nullptr;
        RGUINode* groupNode = nullptr;
        std::vector<RGUINode*> actives;
        std::vector<RGUINode*> deactives;
        RGUIAnimator* animator = nullptr;
        std::string stateName;
    };
    /// A copy of what the inspector shows; a node gone is null.
    void GetInspectorInfo(InspectorInfo& info) const;

protected:
    /// `item` must live as long as the component's file.
    void TakeRecord(const ToggleItem& item);

private:
    void InternalToggle();
    void UpdateEffect();

    const ToggleItem* record = nullptr;
    bool isOn = false;
    Handle<RGUIGraphic> graphic;
    Handle<RGUIToggleGroup> group;
    /// The animator whose bool follows the state.
    Handle<RGUICom> toggleAnimator;
    /// Resolved even when they are not to follow the state, so that the inspector still shows them.
    SwitchedNodes switchedNodes;
};

struct ToggleGroupItem {
    static constexpr std::string_view kPoolName = "RGUIToggleGroupDatas";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("needDefaultSelectNotify", needDefaultSelectNotify, false);
        f.Bool("allowSwitchOff", allowSwitchOff, false);
    }

    /// Whether listeners hear of the toggle that the group switches on by itself.
    bool needDefaultSelectNotify = false;
    bool allowSwitchOff = false;
};
using RGUIToggleGroupComDataPool = ComDataPool<ToggleGroupItem>;

/// Keeps at most one of its enabled toggles on and, unless switching off is allowed, at least one.
class RGUIToggleGroup final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ToggleGroup;

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnPreWillRenderCanvases() override;
    void Release() override;

    void RegisterToggle(RGUIToggle* toggle);
    void UnregisterToggle(RGUIToggle* toggle);
    /// Switches the others off.
    void OnToggleOn(RGUIToggle* toggle, bool sendCallback);
    bool AnyTogglesOn() const { return FindToggleOn() != nullptr; }

    bool IsAllowSwitchOff() const { return settings.allowSwitchOff; }
    /// Whether the group puts its toggles in order before the first UI pass after it is enabled.
    void SetIsAutoSelect(bool value) { isUseAutoSelect = value; }

    using InspectorInfo = ToggleGroupItem;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    RGUIToggle* FindToggleOn() const;
    void EnsureValidState();

    ToggleGroupItem settings;
    std::vector<Handle<RGUIToggle>> toggles;
    bool isUseAutoSelect = true;
};

}  // namespace skiff
