#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {

/// The queue through which scripts show scenes: loads run strictly one after another, each through the scene's
/// download, the creation of the empty host scene on the first load, and the switch. An item leaves the queue
/// before its completion runs, so a completion may queue another load; the next one starts after it.
class RSceneLoads {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, Loading, LoadFail, LoadCancel, LoadSucc, LoadSuccAndActiving, Unloaded);
    using Completion = std::function<void(bool isSucc)>;

    /// Shared with the callbacks of its stages.
    struct LoadSceneItem final : RefCounted {
        std::string sceneName;
        bool isUIScene = false;
        LoadState loadState = LoadState::None;
        Completion loadComplete;
    };

    static void Initialize();
    /// Drops the queue without calling anyone; what arrives for it afterwards is ignored.
    static void OnGameStop();

    static void LoadScene(std::string_view sceneName, Completion complete);
    static void LoadUIScene(std::string_view sceneName, Completion complete);

    static int GetQueueCount();
    /// The head's name, or empty.
    static std::string GetLoadingSceneName();
};

}  // namespace skiff
