#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/event.h"
#include "host/base/ref.h"

namespace skiff::host {

class GameObject;
class Transform;
struct SiblingList;

/// Objects are in the scene that was loaded last, or in the one that survives loads.
SKIFF_ENUM(SceneKind, uint8_t, Loaded, Persistent);

/// What the host knows of a scene by its name. Only the loaded scene is known.
struct SceneInfo {
    bool isValid = false;
    bool isLoaded = false;
};

/// The roots of the scene graph, and the loading of the one scene that the client has.
class Scene {
public:
    /// As the next frame begins, destroys the roots that are not persistent and calls `build` to make the new ones,
    /// which are then the scene of that name.
    static void Load(std::function<void()> build, std::string_view name = "Main");
    /// The same with the last function given.
    static void Reload();
    /// Loads a scene that the host build contains, by name, in single mode: as the next frame begins the roots that
    /// are not persistent go. "empty" has one root, "Main". False for a name that the build lacks.
    static bool LoadBuiltin(std::string_view name);
    /// Destroys every object, persistent or not, at once.
    static void DestroyAll();
    static SceneInfo GetSceneByName(std::string_view name);
    /// The name that the loaded scene was loaded under; empty before the first load.
    static std::string_view GetLoadedSceneName();

    static Transform* GetFirstRoot(SceneKind scene);
    static std::vector<Ref<GameObject>> GetRoots(SceneKind scene);

    /// Asks whoever caches assets to drop those that nobody else holds, which frees them.
    static void UnloadUnusedAssets() { OnUnloadUnusedAssets().InvokeGuarded(); }
    static Event<>& OnUnloadUnusedAssets();
    /// Told once a load has made its scene the loaded one, after its roots were built: the scene left, then the new.
    static Event<std::string_view, std::string_view>& OnActiveSceneChanged();

private:
    friend class GameObject;
    friend class Loop;
    friend class Transform;

    static SiblingList& GetRootList(SceneKind scene);
    static void LoadIfRequested();
};

}  // namespace skiff::host
