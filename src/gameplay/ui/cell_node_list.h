#pragma once

#include <functional>
#include <string_view>

#include "host/scene/component.h"

namespace skiff::Vantrel {

/// Tells the one owner that registered with it when it is enabled or disabled.
class BaseCellNodeList final : public host::Behaviour {
public:
    using Action = std::function<void()>;

    /// Replaces both actions; the key is not used.
    void RegisterEnableCallback(Action enableCllback, Action disableCallback, std::string_view clientKey = {});
    void UnRegisterEnableCallback();

    Action onEnableCallback;
    Action onDisableCallback;

protected:
    void OnEnable() override {
        if (onEnableCallback) onEnableCallback();
    }
    void OnDisable() override {
        if (onDisableCallback) onDisableCallback();
    }
};

}  // namespace skiff::Vantrel
