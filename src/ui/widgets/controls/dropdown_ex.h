#pragma once

#include "ui/widgets/controls/dropdown.h"
#include "ui/widgets/controls/toggle.h"

namespace skiff {

/// A dropdown that switches some nodes on and others off for as long as its list exists: an arrow that flips, say.
/// Until it is first opened, they stay as the template has them.
class RGUIDropdownEx final : public RGUIDropdown {
public:
    static constexpr ComType kComType = ComType::DropDownEx;

    struct Item : RGUIDropdown::Item {
        static constexpr std::string_view kPoolName = "RGUIDropDownExComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            RGUIDropdown::Item::Describe(f);
            f.Links("activeWhileOpen", activeGameObjectLinkIDs);
            f.Links("activeWhileClosed", inactiveGameObjectLinkIDs);
        }

        std::vector<int16_t> activeGameObjectLinkIDs;
        std::vector<int16_t> inactiveGameObjectLinkIDs;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void Release() override;

    void SetShowStatus(bool status);
    /// Shows the nodes of the open state, or those of the closed one, whatever the list does.
    void ShowGameObject(bool value);

    /// The scene objects shown while the list is open, and those shown while it is closed; a node gone is none.
    struct InspectorInfo : RGUIDropdown::InspectorInfo {
        std::vector<host::GameObject*> activeGameObjects;
        std::vector<host::GameObject*> inactiveGameObjects;
    };
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    RGUINode* CreateDropdownList(host::GameObject* templateObject, host::Transform* parent) override;
    void DestroyDropdownList(RGUINode* list) override;

    const Item* item = nullptr;
    SwitchedNodes switchedNodes;
    bool listShowStatus = false;
};
using RGUIDropDownExComDataPool = ComDataPool<RGUIDropdownEx::Item>;

}  // namespace skiff
