#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {
namespace host {
class GameObject;
}
namespace lua {
class State;
}
class RGUINode;

/// `ProfileWindow`: the panel from which a tester runs the profilers, built on the boot UI's "profilewindow.prefab".
/// "Toggle" shows its "BackGround": one button per recorder kind, the console line and the report button. Opening it
/// opens the hub, wires the hub to the platform and starts the recorders marked for automatic start when the game
/// starts. Once open it stays open for the process. Main thread only.
class ProfileWindow {
public:
    SKIFF_MEMBER_ENUM(ProfileState, int, None, Collect, Uploading, UploadFail, UploadSucc);

    struct ProfileItem {
        ProfileState state = ProfileState::None;
        WebGLProfileType profileType{};
        std::string name;
        bool isAutoOpen = false;
        bool isSubView = false;
        IButton* button = nullptr;
        IText* text = nullptr;
        std::string startLable;
        std::string stopLabel;
        int sibingIndex = 0;
    };

    /// The window's view; with none, the window does nothing.
    void Initialize(RGUINode* window);
    void Open();
    /// Calls into the Lua state go through `luaState` by name, at every call.
    void StartGame(lua::State* luaState);
    void Update();
    void OnGameStop();

    bool IsOpen() const { return isOpen; }
    /// The root object's call of the scripts' collector, which the hub takes as its Lua collector when the window
    /// opens.
    std::function<double(std::string_view option)> collectgarbageAction;
    const ProfileItem* FindItem(std::string_view name) const { return profileDic.Find(name); }
    void Click(std::string_view name);

private:
    void OnClickProfileBtn(ProfileItem& item);
    void StartProfile(ProfileItem& item);
    void StopProfile(ProfileItem& item);
    void SetConsole(std::string_view text);

    RGUINode* root = nullptr;
    IText* consoleText = nullptr;
    bool isOpen = false;
    IButton* generateReportsBtn = nullptr;
    OrderedMap<std::string, ProfileItem> profileDic;
    /// The answers of stops test this, so that one that comes after a game stop changes no item.
    Ref<RefCounted> run;
};

}  // namespace skiff
