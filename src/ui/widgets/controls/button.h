#pragma once

#include "host/base/event.h"
#include "object/data/data_pool.h"
#include "object/view_contracts.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {

struct ButtonItem {
    static constexpr std::string_view kPoolName = "RGUIButtonComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("interactable", interactable, true);
    }

    bool interactable = true;
};
using RGUIButtonComDataPool = ComDataPool<ButtonItem>;

/// Tells its listeners of a click with the primary button, or of a submit.
class RGUIButton final : public RGUISelectable,
                         public host::PointerClickHandler,
                         public host::SubmitHandler,
                         public IButton {
public:
    static constexpr ComType kComType = ComType::Button;

    void ReadInPool(int index) override;
    void Release() override;
    void OnPointerClick(host::PointerEvent& event) override;
    void OnSubmit(host::UiEvent&) override { Press(); }

    void Press();
    /// Writes into the first text on or below the node that is switched on, if there is one.
    void SetButtonText(std::string_view text) override;
    host::GameObject* GetGameObject() const override { return RGUISelectable::GetGameObject(); }
    host::Transform* GetTransform() const override { return RGUISelectable::GetTransform(); }

    // These two replace all listeners.
    void AddClickListener(std::function<void()> action) override;
    void SetClickListener(std::function<void()> action) { AddClickListener(std::move(action)); }
    void AddListener(std::function<void()> action);

    struct InspectorInfo {
        bool interactable = true;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info.interactable = IsInteractable(); }

    Event<> onClickEvent;
};

}  // namespace skiff
