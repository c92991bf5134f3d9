#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "devtools/profiling/base_profile.h"
#include "devtools/profiling/panels/panel_buttons.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff {
class RGUIData;

/// `WebGLVerifyPrefabProfile`: the walk that instantiates every template of every UI data file of the index, one a
/// frame, and releases each three seconds later, so that what a template logs as it is made lands in the error log.
/// Driven by its panel's `Update`, so it stands still while the panel is closed.
class WebGLVerifyPrefabProfile {
public:
    struct VertifyItem {
        SKIFF_MEMBER_ENUM(State, int, None, WaitDownloadRGUIData, DownloadingRGUIData, DownloaSuccRGUIData,
                          CreateAndVertifyGo);
        struct GoItem {
            std::string abName;
            std::string assetName;
            Ref<host::GameObject> go;
            float destroyTime = 0;
        };

        void SetRGUIData(const RGUIData& rguiData);

        int rguiDataId = 0;
        State state = State::None;
        std::deque<GoItem> waitCreateGoQueue;
    };

    void Start(IText* text, std::function<void()> callback);
    void Stop();
    void Update();
    void PauseOrNext();
    bool IsOpen() const { return isOpen; }
    void SetSceneFocusTransform(host::Transform* transform) { scenefocusTransform = transform; }
    void ConsoleLog(std::string_view log) const;

    /// The instances made and not yet released, oldest first.
    const std::deque<VertifyItem::GoItem>& GetWaitDestroyGos() const { return waitDestroyGoQuue; }
    /// Empties the files that every walk shares, as a new process starts without them.
    static void ForgetQueue();

private:
    void UpdateDownloadRGUIData();
    void UpdateCreateAndVertifyGo();
    void UpdateDestoryGos();

    bool isOpen = false;
    IText* consoleText = nullptr;
    std::function<void()> completeCallback;
    Ref<host::Transform> sceneObjectLayerRoot;
    Ref<host::Transform> effectLayerRoot;
    Ref<host::Transform> uiLayerRoot;
    Ref<host::Transform> scenefocusTransform;
    /// Shared by every walk: the files that a walk dropped by a game stop had left go first in the next one. `Stop`
    /// empties them.
    static inline std::deque<VertifyItem> verifyQueue;
    static inline std::optional<VertifyItem> verifyingItem;
    std::deque<VertifyItem::GoItem> waitDestroyGoQuue;
    bool isPauseOrNext = false;
};

/// `WebGLVerifySceneProfile`: the walk that loads every main map scene in turn. The scene loader that it asks does
/// nothing here, so the walk stays at its first scene until it is stopped.
class WebGLVerifySceneProfile {
public:
    SKIFF_MEMBER_ENUM(State, int, None, WaitLoadScene, SceneLoading, SceneLoadComplete, SceneEnvLoading,
                      SceneEnvLoaded);

    void Start(IText* text, std::function<void()> callback);
    void Stop();
    void Update();
    void SetSceneFocusTransform(host::Transform* transform) { sceneFocusTransform = transform; }
    void ConsoleLog(std::string_view log) const;
    /// Nothing takes the game back to the scene that it was in.
    void GoBackToOrginalSceneName() {}

    bool IsOpen() const { return isOpen; }
    State GetState() const { return state; }
    int GetVerifyMaxCount() const { return verifyMaxCount; }

private:
    void UpdateLoadScene();
    void UpdateLoadEnv();
    void UpdateCloseScene();
    void End();

    bool isOpen = false;
    IText* consoleText = nullptr;
    std::function<void()> completeCallback;
    State state = State::None;
    int verifyMaxCount = 0;
    int verifyCount = 0;
    float nextCloseSceneTime = 0;
    Ref<host::Transform> sceneFocusTransform;
    std::deque<std::string> waitLoadSceneQueue;
    std::deque<std::string> waitLoadLoadEnvQueue;
    std::deque<std::string> waitCloseSceneQueue;
    std::string orignalSceneAbName;
    Vector3 orignalScenePos;
};

/// `WebGLVerifyProfiles`: the panel of the two content walks, with a button for each and one that pauses the
/// template walk or makes its next instance. One walk runs at a time. Main thread only.
class WebGLVerifyProfiles final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLVerifyProfiles;
    SKIFF_MEMBER_ENUM(ProfileState, int, None, PrefabProfiling, SceneProfiling);

    void SetView(host::GameObject* buttonTemplate, IText* consoleText, IButton* parentButton) override;
    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    std::string_view GetProfileName() const override { return "WebGLVerifyProfiles"; }

    void SetSceneFocusTransform(host::Transform* focusTransform);
    bool IsPrefabVertifying() const { return verifyPrefab.IsOpen(); }
    void OnClickPauseOrNext();
    void OnClickPrefabBtn();
    void OnClickSceneBtn();

    ProfileState GetProfileState() const { return profileState; }
    const WebGLVerifyPrefabProfile& GetPrefabWalk() const { return verifyPrefab; }
    const WebGLVerifySceneProfile& GetSceneWalk() const { return verifyScene; }

private:
    void FreeResources() override;

    bool isOpen = false;
    host::GameObject* btnPrefab = nullptr;
    IText* consoleText = nullptr;
    IButton* parentBtn = nullptr;
    PanelButtons view;
    IButton* pauseOrNextBtn = nullptr;
    IButton* prefabBtn = nullptr;
    IButton* sceneBtn = nullptr;
    ProfileState profileState = ProfileState::None;
    WebGLVerifyPrefabProfile verifyPrefab;
    WebGLVerifySceneProfile verifyScene;
};

}  // namespace skiff
