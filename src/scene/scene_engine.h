#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/base/ref.h"
#include "host/math/vector.h"
#include "render/pipeline/types.h"
#include "scene/data/scene_data.h"

namespace skiff {

namespace host {
class Component;
class Light;
class ReflectionProbe;
class Transform;
}  // namespace host

class BasePipelineContext;
class IRScenes;
class RSceneDownloader;
class RSingleScenes;
class RTransform;

/// The static entry of the scene engine. The root object starts, steps and stops it; it owns the two scene holders
/// (main scenes, and the scene behind the UI), makes the empty host scene that every scene is built in, caches one
/// downloader per scene, says which scene is active, forwards Lua's focus, link, culling and minimap queries to the
/// shown scene, answers the render pipelines' hooks, and holds the game server's messages back while a scene change
/// that the server ordered preloads its resources.
///
/// Its statics live in one struct: `OnGameStop` resets all of them but the scene index, which keeps its data.
class RSceneEngine {
public:
    SKIFF_MEMBER_ENUM(CreateEmptySceneState, int, None, Creating, CreateEnd);
    /// A scene id to its name; nothing when there is none.
    using GetSceneNameDelegate = std::function<std::optional<std::string>(int sceneId)>;
    using Completion = std::function<void(bool isSucc)>;
    using StopSwitch = std::function<void(bool isStop)>;

    /// The scene engine's progress lines; nothing sets it but a debugger.
    static inline bool isLog = false;

    static void Initialize();
    static void Update();
    static void OnGameStop();
    static bool IsInitialized();

    // Scenes, for the load queue.

    /// Completes at once once the empty scene exists; the first call loads it, and completes in the next frame.
    static void TryCreateEmptyCrateHostScene(Completion complete);
    static bool IsEmptySceneCreated();
    static void EnterScene(std::string_view sceneName, const RSceneDataRef& sceneData, bool isUIScene,
                           Completion complete);
    static IRScenes& GetScenes();
    static RSingleScenes& GetMainScenes();
    static RSingleScenes& GetUIScenes();
    /// Looks the scene up first; on a miss a full cache evicts the least recently used downloader that is not
    /// loading, and while all are loading it grows past its limit.
    static RSceneDownloader& GetOrCreateSceneDownloader(std::string_view sceneName);
    static int GetSceneDownloaderCount();
    static bool CheckSceneIsActive(const RSceneData& sceneData);
    static bool IsInUISceneActive();

    // The game server's scene changes.

    /// Holds message 1100 back while the scene it names downloads: true after `setStopProcess(true)`, which is called
    /// with false once the preload has ended. `msgId` is not used.
    static bool TryStopMsgForLoadScene(int msgId, int sceneId, StopSwitch setStopProcess);
    static void SetGetSceneNameAction(GetSceneNameDelegate action);

    // Queries and switches, from Lua.

    /// None, or a destroyed object, clears the focus.
    static void SetFocusTransform(host::Transform* transform);
    static void SetUISceneFocusTransform(host::Transform* transform);
    /// None while nothing is focused or the focus has been destroyed.
    static host::Transform* GetFocusTransform();
    static host::Transform* GetLinkTransform(std::string_view name, bool isUIScene);
    static host::Transform* GetUISceneLinkTransform(std::string_view name);
    static void SetLinkTransformActive(std::string_view name, bool isActive);
    static void SetCullingDistanceFactor(float factor);
    static void SetCullEnable(bool enable, bool immediately);
    static host::ReflectionProbe* GetReflectionProbe();
    static host::Component* GetMinimapCamera();
    static host::Light* GetHeroLight();
    static Vector3 GetShadowLightRotation();
    static Vector2 TransformWorldToMinimapUV(float x, float y, float z);
    static Vector3 TransformMinimapUVToWorld(float u, float v);
    static void SetUnloadUnusedAssetsTime(int seconds);
    static int GetUnloadUnusedAssetsTime();
    static int GetMaxCacheSceneDownloaderCount();
    /// Deactivates the one environment, then activates the other, so that its settings end in force.
    static void SwitchSceneEnvironment(bool isUIScene);
    /// Releases the UI holder, and gets it ready again on its root for a later UI scene.
    static void ReleaseUIScene();
    /// Does nothing, and never completes: UI scenes load through the load queue.
    static void LoadUIScene(std::string_view sceneName, Completion complete);

    // Render hooks.

    static void OnMonitorRenderBegin(const BasePipelineContext& context);
    static void OnCameraRenderBegin(const BasePipelineContext& context);
    static AttributeFlag GetAttributeFlag(const BasePipelineContext& context);
    static Vector4 GetShaderCullingParam();

    static void DebugLog(std::string_view text);
};

}  // namespace skiff
