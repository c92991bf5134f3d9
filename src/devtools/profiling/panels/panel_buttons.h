#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "host/base/ref.h"

namespace skiff {
namespace host {
class GameObject;
}
class IButton;

/// The buttons that a profiling panel adds below its own button in the profile window, copied from the window's
/// button template. They are nodes of the window, which outlives the panel's recorder: a recorder dropped at a game
/// stop hides its buttons (`Forget`), and their click handlers must test that the recorder is still alive.
class PanelButtons {
public:
    /// Shows the template while copying, so that copies start active, and remembers where the panel's button sits.
    void Begin(host::GameObject* buttonTemplate, IButton* parentButton);
    /// A copy of the template under its parent, placed after the panel's button and the copies before it, with its
    /// label and click handler; null when there is no template or the copy has no button.
    IButton* Add(std::string_view label, std::function<void()> onClick);
    /// Hides the template again.
    void End();

    void SetActive(bool isActive) const;
    bool IsCreated() const { return isCreated; }
    const std::vector<Ref<host::GameObject>>& GetViewList() const { return viewList; }
    /// Hides the copies, takes their handlers away and forgets them, so that the next recorder of the kind makes its
    /// own.
    void Forget();

private:
    host::GameObject* buttonTemplate = nullptr;
    int parentIndex = 0;
    bool isCreated = false;
    std::vector<Ref<host::GameObject>> viewList;
};

/// Sets a label, if there is a button.
void SetLabel(IButton* button, std::string_view label);

}  // namespace skiff
