#pragma once

#include <functional>

#include "object/com.h"

namespace skiff {

/// Tells a script each time that its node is enabled or disabled.
class RGUINodePrefabList final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::NodePrefabList;
    using Callback = std::function<void()>;

    /// Replaces the earlier ones. Either may be empty.
    void RegisterEnableCallback(Callback enableCllback, Callback disableCallback) {
        onEnableCallback = std::move(enableCllback);
        onDisableCallback = std::move(disableCallback);
    }
    void UnRegisterEnableCallback() { RegisterEnableCallback({}, {}); }

    void OnEnableInNodeTree() override { Call(onEnableCallback); }
    void OnDisableInNodeTree() override { Call(onDisableCallback); }
    void Release() override { UnRegisterEnableCallback(); }

private:
    /// A copy, because the callback may unregister itself.
    static void Call(Callback callback) {
        if (callback) callback();
    }

    Callback onEnableCallback;
    Callback onDisableCallback;
};

}  // namespace skiff
